// The display texts of the math value types: what Variant shows for a value
// of that type and what tools print about one. Kept here, once, so a value
// reads the same wherever it is shown. Every number goes through
// String::num(value, -1) after widening to double; no brackets, no quoting.
#pragma once

#include "types/math/rect3.h"
#include "types/math/vector3.h"
#include "types/string/rstring.h"

// "x, y, z".
String to_text(const Vector3 &p_vector);
// The position's "x, y, z", then ":", then the size's "x, y, z".
String to_text(const Rect3 &p_rect);
