// Whether values that reach the physics step are finite numbers. A NaN or an
// infinity that gets into a velocity, a placement or a box spreads to every
// body it touches through the solver, and a box made of them would make
// every overlap test answer yes; the world keeps such values out where they
// enter (dt, gravity, contact points, masses) and drops pairs whose boxes
// hold them.
#pragma once

#include <cmath>

#include "types/math/rect3.h"
#include "types/math/vector3.h"

inline bool is_finite(real_t p_value) {
	return std::isfinite(p_value);
}

inline bool is_finite(const Vector3 &p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.y) && std::isfinite(p_v.z);
}

// The position, the size and the far corner (a finite position and size
// can still add up past the float range).
inline bool is_finite(const Rect3 &p_box) {
	return is_finite(p_box.pos) && is_finite(p_box.size) && is_finite(p_box.pos + p_box.size);
}
