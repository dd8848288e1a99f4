// Classes that exist only for the tests of the script interface. They go
// through the same generator as the engine's packages (test_classes.pkg),
// and show what no engine class of the interface shows yet: two overloads
// that both take a number, and an overridable method that returns an
// object pointer.
#pragma once

#include "types/math/vector3.h"
#include "types/string/rstring.h"

class OverloadProbe {
public:
	static String pick(int p_number) { return "number"; }
	static String pick(String p_text) { return "text"; }
};

class ResultProbe {
public:
	Vector3 point;

	// The engine's answer: its own point.
	virtual Vector3 *target() { return &point; }
	virtual ~ResultProbe() {}
};
