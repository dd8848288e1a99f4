/*
 * Builds, combines, inverts and applies 4x4 transforms passed around as plain 16-float arrays. The
 * builders for translation, scale, rotation and look-at start from the identity and overwrite only
 * the elements they need, so the rest of the matrix stays valid. Inversion, rotation and look-at
 * work in double and round to float when they store the result, while multiplying and transforming
 * points stay in float. Degenerate input never divides by zero: it falls back to the identity, or
 * to a bare translation for look-at. The functions share no mutable state, so they may be called
 * in any order.
 */
#include "collada_math.h"

#include <cmath>

namespace ColladaReader {

static const float DEGREES_TO_RADIANS = 3.14159265358979323846f / 180.0f;

Matrix matrix_identity() {
	// The empty braces zero all 16 elements; only the diagonal (0, 5, 10, 15) is then set.
	Matrix m = {};
	m[0] = m[5] = m[10] = m[15] = 1.0f;
	return m;
}

Matrix matrix_multiply(const Matrix &p_a, const Matrix &p_b) {
	Matrix r;
	for (int c = 0; c < 4; c++) {
		for (int row = 0; row < 4; row++) {
			float sum = 0.0f;
			for (int k = 0; k < 4; k++) {
				// k walks along a row of p_a and down a column of p_b. For row 0 of column 3 the
				// sum is a[0]*b[12] + a[4]*b[13] + a[8]*b[14] + a[12]*b[15], which is how the
				// translation of p_b gets turned by p_a before p_a's own is added.
				sum += p_a[k * 4 + row] * p_b[c * 4 + k];
			}
			r[c * 4 + row] = sum;
		}
	}
	return r;
}

bool matrix_invert(const Matrix &p_matrix, Matrix &r_inverse) {
	// Cofactor expansion in double precision: inverse bind poses of deep
	// skeletons are products of several of these, so float rounding here
	// would show up as visible drift.
	const Matrix &m = p_matrix;
	// The unscaled inverse is finished here before r_inverse is written, so the caller may pass
	// the same matrix as input and output.
	double inv[16];
	inv[0] = double(m[5]) * m[10] * m[15] - double(m[5]) * m[11] * m[14] - double(m[9]) * m[6] * m[15] + double(m[9]) * m[7] * m[14] + double(m[13]) * m[6] * m[11] - double(m[13]) * m[7] * m[10];
	inv[4] = -double(m[4]) * m[10] * m[15] + double(m[4]) * m[11] * m[14] + double(m[8]) * m[6] * m[15] - double(m[8]) * m[7] * m[14] - double(m[12]) * m[6] * m[11] + double(m[12]) * m[7] * m[10];
	inv[8] = double(m[4]) * m[9] * m[15] - double(m[4]) * m[11] * m[13] - double(m[8]) * m[5] * m[15] + double(m[8]) * m[7] * m[13] + double(m[12]) * m[5] * m[11] - double(m[12]) * m[7] * m[9];
	inv[12] = -double(m[4]) * m[9] * m[14] + double(m[4]) * m[10] * m[13] + double(m[8]) * m[5] * m[14] - double(m[8]) * m[6] * m[13] - double(m[12]) * m[5] * m[10] + double(m[12]) * m[6] * m[9];
	inv[1] = -double(m[1]) * m[10] * m[15] + double(m[1]) * m[11] * m[14] + double(m[9]) * m[2] * m[15] - double(m[9]) * m[3] * m[14] - double(m[13]) * m[2] * m[11] + double(m[13]) * m[3] * m[10];
	inv[5] = double(m[0]) * m[10] * m[15] - double(m[0]) * m[11] * m[14] - double(m[8]) * m[2] * m[15] + double(m[8]) * m[3] * m[14] + double(m[12]) * m[2] * m[11] - double(m[12]) * m[3] * m[10];
	inv[9] = -double(m[0]) * m[9] * m[15] + double(m[0]) * m[11] * m[13] + double(m[8]) * m[1] * m[15] - double(m[8]) * m[3] * m[13] - double(m[12]) * m[1] * m[11] + double(m[12]) * m[3] * m[9];
	inv[13] = double(m[0]) * m[9] * m[14] - double(m[0]) * m[10] * m[13] - double(m[8]) * m[1] * m[14] + double(m[8]) * m[2] * m[13] + double(m[12]) * m[1] * m[10] - double(m[12]) * m[2] * m[9];
	inv[2] = double(m[1]) * m[6] * m[15] - double(m[1]) * m[7] * m[14] - double(m[5]) * m[2] * m[15] + double(m[5]) * m[3] * m[14] + double(m[13]) * m[2] * m[7] - double(m[13]) * m[3] * m[6];
	inv[6] = -double(m[0]) * m[6] * m[15] + double(m[0]) * m[7] * m[14] + double(m[4]) * m[2] * m[15] - double(m[4]) * m[3] * m[14] - double(m[12]) * m[2] * m[7] + double(m[12]) * m[3] * m[6];
	inv[10] = double(m[0]) * m[5] * m[15] - double(m[0]) * m[7] * m[13] - double(m[4]) * m[1] * m[15] + double(m[4]) * m[3] * m[13] + double(m[12]) * m[1] * m[7] - double(m[12]) * m[3] * m[5];
	inv[14] = -double(m[0]) * m[5] * m[14] + double(m[0]) * m[6] * m[13] + double(m[4]) * m[1] * m[14] - double(m[4]) * m[2] * m[13] - double(m[12]) * m[1] * m[6] + double(m[12]) * m[2] * m[5];
	inv[3] = -double(m[1]) * m[6] * m[11] + double(m[1]) * m[7] * m[10] + double(m[5]) * m[2] * m[11] - double(m[5]) * m[3] * m[10] - double(m[9]) * m[2] * m[7] + double(m[9]) * m[3] * m[6];
	inv[7] = double(m[0]) * m[6] * m[11] - double(m[0]) * m[7] * m[10] - double(m[4]) * m[2] * m[11] + double(m[4]) * m[3] * m[10] + double(m[8]) * m[2] * m[7] - double(m[8]) * m[3] * m[6];
	inv[11] = -double(m[0]) * m[5] * m[11] + double(m[0]) * m[7] * m[9] + double(m[4]) * m[1] * m[11] - double(m[4]) * m[3] * m[9] - double(m[8]) * m[1] * m[7] + double(m[8]) * m[3] * m[5];
	inv[15] = double(m[0]) * m[5] * m[10] - double(m[0]) * m[6] * m[9] - double(m[4]) * m[1] * m[10] + double(m[4]) * m[2] * m[9] + double(m[8]) * m[1] * m[6] - double(m[8]) * m[2] * m[5];

	// Expands along elements 0 to 3, reusing the cofactors already stored in inv[0], inv[4],
	// inv[8] and inv[12]. A scale of (2, 3, 4) gives inv[0] = 12 and a determinant of 2 * 12 = 24,
	// so r_inverse[0] becomes 12 / 24 = 0.5.
	double det = double(m[0]) * inv[0] + double(m[1]) * inv[4] + double(m[2]) * inv[8] + double(m[3]) * inv[12];
	// Only an exact zero counts as singular; a tiny determinant still goes through the division.
	// The finite test catches NaN or infinity coming from the input.
	if (det == 0.0 || !std::isfinite(det)) {
		r_inverse = matrix_identity();
		return false;
	}
	for (int i = 0; i < 16; i++) {
		r_inverse[i] = float(inv[i] / det);
	}
	return true;
}

void matrix_transform_point(const Matrix &p_matrix, const float *p_point, float *r_result) {
	// The local copy lets p_point and r_result be the same array; writing x straight away would
	// spoil the y and z sums. The bottom row of the matrix is not read and there is no divide by
	// w, so this suits affine matrices only.
	float out[3];
	for (int row = 0; row < 3; row++) {
		out[row] = p_matrix[row] * p_point[0] + p_matrix[4 + row] * p_point[1] + p_matrix[8 + row] * p_point[2] + p_matrix[12 + row];
	}
	r_result[0] = out[0];
	r_result[1] = out[1];
	r_result[2] = out[2];
}

Matrix matrix_translation(float p_x, float p_y, float p_z) {
	Matrix m = matrix_identity();
	m[12] = p_x;
	m[13] = p_y;
	m[14] = p_z;
	return m;
}

Matrix matrix_scale(float p_x, float p_y, float p_z) {
	Matrix m = matrix_identity();
	m[0] = p_x;
	m[5] = p_y;
	m[10] = p_z;
	return m;
}

Matrix matrix_rotation(float p_x, float p_y, float p_z, float p_degrees) {
	double len = std::sqrt(double(p_x) * p_x + double(p_y) * p_y + double(p_z) * p_z);
	// The formula below holds only for a unit axis, and a zero axis would divide by zero here.
	if (len == 0.0 || !std::isfinite(len)) {
		return matrix_identity();
	}
	double x = p_x / len, y = p_y / len, z = p_z / len;
	double a = double(p_degrees) * DEGREES_TO_RADIANS;
	double c = std::cos(a), s = std::sin(a), t = 1.0 - c;
	Matrix m = matrix_identity();
	// Column 0 is the image of the X axis, and so on.
	m[0] = float(t * x * x + c);
	// With 90 degrees about Z, c is about 0, s and t about 1, so m[0] is 0 and m[1] is 1: the X
	// axis lands on Y. Swapping the signs of the s terms between mirrored elements would turn the
	// rotation the other way.
	m[1] = float(t * x * y + s * z);
	m[2] = float(t * x * z - s * y);
	m[4] = float(t * x * y - s * z);
	m[5] = float(t * y * y + c);
	m[6] = float(t * y * z + s * x);
	m[8] = float(t * x * z + s * y);
	m[9] = float(t * y * z - s * x);
	m[10] = float(t * z * z + c);
	return m;
}

// Scales the vector to unit length in place. On false the vector is left as it was, and the caller
// must not use it as a direction.
static bool normalize(double *p_v) {
	double len = std::sqrt(p_v[0] * p_v[0] + p_v[1] * p_v[1] + p_v[2] * p_v[2]);
	if (len == 0.0 || !std::isfinite(len)) {
		return false;
	}
	p_v[0] /= len;
	p_v[1] /= len;
	p_v[2] /= len;
	return true;
}

static void cross(const double *p_a, const double *p_b, double *r) {
	r[0] = p_a[1] * p_b[2] - p_a[2] * p_b[1];
	r[1] = p_a[2] * p_b[0] - p_a[0] * p_b[2];
	r[2] = p_a[0] * p_b[1] - p_a[1] * p_b[0];
}

Matrix matrix_look_at(const float *p_eye, const float *p_target, const float *p_up) {
	Matrix m = matrix_translation(p_eye[0], p_eye[1], p_eye[2]);
	// Points from the target back to the eye, because the object looks along its -Z. Eye (0, 0, 5)
	// and target (0, 0, 0) give z = (0, 0, 1); with up (0, 1, 0), x comes out as (1, 0, 0) and y
	// as (0, 1, 0).
	double z[3] = { double(p_eye[0]) - p_target[0], double(p_eye[1]) - p_target[1], double(p_eye[2]) - p_target[2] };
	double up[3] = { p_up[0], p_up[1], p_up[2] };
	double x[3], y[3];
	// Eye on the target, or an up along the line of sight, leaves no
	// orientation to take: the object keeps its own axes.
	if (!normalize(z)) {
		return m;
	}
	cross(up, z, x);
	if (!normalize(x)) {
		return m;
	}
	// Both operands are unit length and perpendicular, so y needs no normalising. Taking y from
	// this product rather than from p_up lets the caller pass an up that is neither unit length
	// nor square to the line of sight.
	cross(z, x, y);
	for (int i = 0; i < 3; i++) {
		m[i] = float(x[i]);
		m[4 + i] = float(y[i]);
		m[8 + i] = float(z[i]);
	}
	return m;
}

Matrix matrix_from_rows(const float *p_rows) {
	Matrix m;
	for (int row = 0; row < 4; row++) {
		for (int c = 0; c < 4; c++) {
			// Transposes while copying: the fourth number of the text, p_rows[3], is the X
			// translation and lands in m[12].
			m[c * 4 + row] = p_rows[row * 4 + c];
		}
	}
	return m;
}

} // namespace ColladaReader
