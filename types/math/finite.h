// Whether values are finite numbers. A NaN or an infinity that gets into a
// placement, a size or a mass spreads to everything computed from it (child
// placements, boxes in the spatial index, the physics solver), where it
// would be reported again every frame or step far from where it came in; so
// setters refuse such values where they enter, with one report, and keep
// what they had.
#pragma once

#include <cmath>

#include "types/math/matrix4.h"
#include "types/math/plane.h"
#include "types/math/quat.h"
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

// All sixteen elements: a NaN in the last row spreads through products as
// surely as one in the translation.
inline bool is_finite(const Matrix4 &p_matrix) {
	for (int column = 0; column < 4; column++)
		for (int row = 0; row < 4; row++)
			if (!std::isfinite(p_matrix.elements[column][row]))
				return false;
	return true;
}

inline bool is_finite(const Quat &p_q) {
	return std::isfinite(p_q.x) && std::isfinite(p_q.y) && std::isfinite(p_q.z) && std::isfinite(p_q.w);
}

inline bool is_finite(const Plane &p_plane) {
	return is_finite(p_plane.normal) && std::isfinite(p_plane.d);
}
