// Classes that exist only for the tests of the script interface. They go
// through the same generator as the engine's packages (test_classes.pkg),
// and show what no engine class of the interface shows yet: two overloads
// that both take a number, overloads with every kind of argument check, and
// an overridable method that returns an object pointer.
#pragma once

#include "types/iapi/iapi.h"
#include "types/math/vector3.h"
#include "types/string/rstring.h"
#include "types/variant.h"

class OverloadProbe {
public:
	static String pick(int p_number) { return "number"; }
	static String pick(String p_text) { return "text"; }

	// One overload of each kind of argument check, tried from the last:
	// each answers its own name.
	static String kind(int p_a, int p_b) { return "two numbers"; }
	static String kind(String p_text, int p_count = 2) { return "text"; }
	static String kind(IAPI *p_object = nullptr) { return "object"; }
	static String kind(const Vector3 &p_vector) { return "vector"; }
	static String kind(Variant::Type p_type) { return "type"; }
	static String kind(bool p_flag) { return "bool"; }
};

class ResultProbe {
public:
	Vector3 point;

	// The engine's answer: its own point.
	virtual Vector3 *target() { return &point; }
	virtual ~ResultProbe() {}
};
