// Hands a file or an address to the operating system's default handler.
// One singleton, registered by the driver's constructor at start-up.
#pragma once

#include "types/string/rstring.h"

class Shell {
	static Shell *singleton;

public:
	static Shell *get_singleton();

	// The path is used as given (no engine prefixes are resolved); the
	// outcome is not reported back.
	virtual void execute(String p_path) = 0;

	Shell();
	virtual ~Shell();
};
