// Turns document values into Y up and metres. The document's up axis picks a
// right-handed rotation R (Z_UP: (x, y, z) -> (x, z, -y); X_UP:
// (x, y, z) -> (-y, x, z)) and its unit a scale s (metres per unit):
// positions become s·R·p, directions R·d, and a matrix M becomes R·M·R⁻¹
// with its translation times s. That last form is conjugation by s·R, so a
// product of converted matrices is the converted product: node transforms
// may be converted one by one or after composing, with the same result.
#pragma once

#include "collada_math.h"

namespace ColladaReader {

enum UpAxis {
	UP_X,
	UP_Y,
	UP_Z,
};

struct UnitConversion {
	UpAxis up_axis = UP_Y;
	float meter = 1.0f; // metres per document unit, above 0

	bool is_identity() const { return up_axis == UP_Y && meter == 1.0f; }
	// p_value holds x, y, z, converted in place.
	void convert_position(float *p_value) const;
	void convert_direction(float *p_value) const;
	Matrix convert_matrix(const Matrix &p_matrix) const;
};

} // namespace ColladaReader
