// Shell over xdg-open: the path reaches the desktop's handler as one
// argument, never through a command interpreter.
#pragma once

#include "os/shell.h"

class ShellPosix : public Shell {
public:
	// Starts "xdg-open <path>" (found on PATH) without waiting for it and
	// without leaving a zombie; a missing xdg-open changes nothing.
	void execute(String p_path) override;
};
