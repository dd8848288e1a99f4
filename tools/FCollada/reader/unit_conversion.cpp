/*
 * Rotates document values to Y up and scales lengths to metres. Both convert_position and
 * convert_matrix take their rotation from convert_direction, so the axis mapping is defined there
 * alone and the three cannot disagree.
 */
#include "unit_conversion.h"

namespace ColladaReader {

void UnitConversion::convert_direction(float *p_value) const {
	float x = p_value[0], y = p_value[1], z = p_value[2];
	switch (up_axis) {
		case UP_Z:
			p_value[0] = x;
			p_value[1] = z;
			p_value[2] = -y;
			break;
		case UP_X:
			p_value[0] = -y;
			p_value[1] = x;
			p_value[2] = z;
			break;
		case UP_Y:
			break;
	}
}

void UnitConversion::convert_position(float *p_value) const {
	convert_direction(p_value);
	for (int i = 0; i < 3; i++) {
		p_value[i] *= meter;
	}
}

Matrix UnitConversion::convert_matrix(const Matrix &p_matrix) const {
	Matrix rotation = matrix_identity();
	Matrix rotation_inverse = matrix_identity();
	// Columns of R are the images of the document's axes.
	for (int axis = 0; axis < 3; axis++) {
		float column[3] = { 0.0f, 0.0f, 0.0f };
		column[axis] = 1.0f;
		convert_direction(column);
		for (int row = 0; row < 3; row++) {
			rotation[axis * 4 + row] = column[row];
			rotation_inverse[row * 4 + axis] = column[row]; // R is orthonormal: R⁻¹ = Rᵀ
		}
	}
	Matrix m = matrix_multiply(matrix_multiply(rotation, p_matrix), rotation_inverse);
	// Conjugation cancels the scale everywhere but in the translation: with UP_Z and meter 0.01, a
	// translation of (1, 2, 3) becomes (0.01, 0.03, -0.02).
	m[12] *= meter;
	m[13] *= meter;
	m[14] *= meter;
	return m;
}

} // namespace ColladaReader
