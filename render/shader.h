// Shader: the source of one vertex and one fragment program and, once both
// are there, the program a driver builds from them. The fixed-function
// drawing never binds it; materials carry it for scripts and later passes.
// Stages are numbered 0 (vertex) and 1 (fragment).
//
// The virtual slots keep this order after the sixteen of IAPI: scripts
// derive from the class.
#pragma once

#include "types/iapi/iapi.h"

class Shader : public IAPI {
protected:
	String text; // kept for drivers that want a description; unused so far

public:
	static String get_type_static() { return "Shader"; }
	String get_type() const override { return get_type_static(); }
	bool is_type(const String &p_type) const override { return p_type == get_type_static() || IAPI::is_type(p_type); }

	virtual int get_parameter() const = 0;
	virtual void set_parameter(int p_parameter) = 0;
	// Sets the stage's source and rebuilds the program.
	virtual Error set_code(const String &p_code, int p_stage) = 0;
	// Reads the stage's source from a file, then as set_code.
	virtual Error load(const String &p_path, int p_stage) = 0;
	virtual String get_code(int p_stage) const = 0;
	virtual Error link() = 0;
};
