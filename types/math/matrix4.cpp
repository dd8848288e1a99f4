/*
 * Implements the 4x4 transform on a few shared primitives. The operators + and - build on the
 * in-place add and sub, while both mul forms build on operator*. The axis rotations share
 * rotate_columns and the box transforms share transform_corners. load_translate, load_scale and
 * load_rotate restart from the identity, whereas translate, scale and rotate compose onto what is
 * there. inverse and the billboard rely on set_as_inverse. set_euler_rotation and
 * get_euler_rotation are a pair: a changed sign or order in one needs the matching change in the
 * other.
 */
#include "types/math/matrix4.h"

#include <cmath>

#include "types/math/math_funcs.h"
#include "types/math/quat.h"
#include "types/math/rect3.h"

const Matrix4 Matrix4::IDENTITY;

Matrix4::Matrix4(real_t p_11, real_t p_12, real_t p_13, real_t p_14,
		real_t p_21, real_t p_22, real_t p_23, real_t p_24,
		real_t p_31, real_t p_32, real_t p_33, real_t p_34,
		real_t p_41, real_t p_42, real_t p_43, real_t p_44) {
	set(p_11, p_12, p_13, p_14, p_21, p_22, p_23, p_24, p_31, p_32, p_33, p_34, p_41, p_42, p_43, p_44);
}

Matrix4::Matrix4(const Quat &p_quat) {
	load_rotate(p_quat);
}

void Matrix4::set(real_t p_11, real_t p_12, real_t p_13, real_t p_14,
		real_t p_21, real_t p_22, real_t p_23, real_t p_24,
		real_t p_31, real_t p_32, real_t p_33, real_t p_34,
		real_t p_41, real_t p_42, real_t p_43, real_t p_44) {
	const real_t values[16] = { p_11, p_12, p_13, p_14, p_21, p_22, p_23, p_24, p_31, p_32, p_33, p_34, p_41, p_42, p_43, p_44 };
	// i / 4 is the column and i % 4 the row: value 12, passed as p_41, lands in elements[3][0],
	// the x translation.
	for (int i = 0; i < 16; i++)
		elements[i / 4][i % 4] = values[i];
}

real_t Matrix4::get(int p_column, int p_row) const {
	FAIL_INDEX_V(p_column, 4, 0);
	FAIL_INDEX_V(p_row, 4, 0);
	return elements[p_column][p_row];
}

void Matrix4::set(int p_column, int p_row, real_t p_value) {
	FAIL_INDEX(p_column, 4);
	FAIL_INDEX(p_row, 4);
	elements[p_column][p_row] = p_value;
}

void Matrix4::set_col(int col, real_t p_a, real_t p_b, real_t p_c, real_t p_d) {
	FAIL_INDEX(col, 4);
	elements[col][0] = p_a;
	elements[col][1] = p_b;
	elements[col][2] = p_c;
	elements[col][3] = p_d;
}

void Matrix4::clear_translation() {
	set_translation(Vector3());
}

void Matrix4::clear_rotation_scaling() {
	for (int c = 0; c < 3; c++)
		for (int r = 0; r < 3; r++)
			elements[c][r] = c == r ? 1 : 0;
}

bool Matrix4::is_zero() const {
	for (int c = 0; c < 4; c++)
		for (int r = 0; r < 4; r++)
			if (elements[c][r] != 0)
				return false;
	return true;
}

bool Matrix4::is_identity() const {
	return cmp(IDENTITY);
}

// Compares exactly, without a tolerance: -0 equals 0, and a matrix holding a NaN does not even
// equal itself.
bool Matrix4::cmp(const Matrix4 &p_m) const {
	for (int c = 0; c < 4; c++)
		for (int r = 0; r < 4; r++)
			if (elements[c][r] != p_m.elements[c][r])
				return false;
	return true;
}

void Matrix4::load_zero() {
	for (int c = 0; c < 4; c++)
		for (int r = 0; r < 4; r++)
			elements[c][r] = 0;
}

void Matrix4::add(const Matrix4 &p_m) {
	for (int c = 0; c < 4; c++)
		for (int r = 0; r < 4; r++)
			elements[c][r] += p_m.elements[c][r];
}

void Matrix4::add(const Matrix4 &p_a, const Matrix4 &p_b) {
	*this = p_a + p_b;
}

Matrix4 Matrix4::operator+(const Matrix4 &p_m) const {
	Matrix4 res = *this;
	res.add(p_m);
	return res;
}

void Matrix4::sub(const Matrix4 &p_m) {
	for (int c = 0; c < 4; c++)
		for (int r = 0; r < 4; r++)
			elements[c][r] -= p_m.elements[c][r];
}

void Matrix4::sub(const Matrix4 &p_a, const Matrix4 &p_b) {
	*this = p_a - p_b;
}

Matrix4 Matrix4::operator-(const Matrix4 &p_m) const {
	Matrix4 res = *this;
	res.sub(p_m);
	return res;
}

// Element (c, r) is row r of this matrix dotted with column c of p_m. The product is built in a
// separate matrix, which is what lets mul assign it over either of its operands.
Matrix4 Matrix4::operator*(const Matrix4 &p_m) const {
	Matrix4 res;
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++) {
			real_t sum = 0;
			for (int k = 0; k < 4; k++)
				sum += elements[k][r] * p_m.elements[c][k];
			res.elements[c][r] = sum;
		}
	}
	return res;
}

void Matrix4::mul(const Matrix4 &p_m) {
	*this = *this * p_m;
}

void Matrix4::mul(const Matrix4 &p_a, const Matrix4 &p_b) {
	*this = p_a * p_b;
}

void Matrix4::transpose() {
	for (int c = 0; c < 4; c++) {
		// Starts past the diagonal so that each pair is swapped once; a full loop would swap every
		// pair back.
		for (int r = c + 1; r < 4; r++) {
			real_t t = elements[c][r];
			elements[c][r] = elements[r][c];
			elements[r][c] = t;
		}
	}
}

// The smallest box holding the eight corners of p_box after p_xform.
template <class XForm>
static void transform_corners(Rect3 &p_box, XForm p_xform) {
	Rect3 res;
	// Bit 2 of i picks the far x, bit 1 the far y and bit 0 the far z: i = 5 is the corner far in
	// x and z and near in y.
	for (int i = 0; i < 8; i++) {
		Vector3 corner(
				p_box.pos.x + ((i & 4) ? p_box.size.x : 0),
				p_box.pos.y + ((i & 2) ? p_box.size.y : 0),
				p_box.pos.z + ((i & 1) ? p_box.size.z : 0));
		p_xform(corner);
		// The result starts as a box of no size at the first corner. Expanding a default box
		// instead would bring that box's own position into the result.
		if (i == 0)
			res = Rect3(corner, Vector3());
		else
			res.expand_to(corner);
	}
	p_box = res;
}

void Matrix4::transform_aabb(Rect3 &p_box) const {
	transform_corners(p_box, [this](Vector3 &p_v) { transform(p_v); });
}

void Matrix4::transform_aabb_no_translation(Rect3 &p_box) const {
	transform_corners(p_box, [this](Vector3 &p_v) { transform_no_translation(p_v); });
}

void Matrix4::inverse_transform_aabb(Rect3 &p_box) const {
	transform_corners(p_box, [this](Vector3 &p_v) { inverse_transform(p_v); });
}

// Carries two points across and rebuilds the plane from them: normal * d, which lies on the plane
// when the normal is unit length, and the same point one normal further. With normal (0, 1, 0), d
// = 2 and a move of 3 in y, they become (0, 5, 0) and (0, 6, 0), so d becomes 5. Fits rotations,
// translations and uniform scales, which keep the normal perpendicular to the plane.
void Matrix4::transform(Plane &p_plane) const {
	Vector3 point = p_plane.normal * p_plane.d;
	Vector3 tip = point + p_plane.normal;
	transform(point);
	transform(tip);
	p_plane.normal = tip - point;
	p_plane.normal.normalize();
	p_plane.d = p_plane.normal.dot(point);
}

void Matrix4::load_translate(real_t p_x, real_t p_y, real_t p_z) {
	load_identity();
	set_translation(Vector3(p_x, p_y, p_z));
}

void Matrix4::translate(real_t p_x, real_t p_y, real_t p_z) {
	// The offset is measured along the matrix's own axes, so a matrix scaled by 2 moves twice as
	// far. Element [3][3] is not touched, which agrees with a full product as long as the bottom
	// row of columns 0 to 2 is zero.
	for (int r = 0; r < 3; r++)
		elements[3][r] += p_x * elements[0][r] + p_y * elements[1][r] + p_z * elements[2][r];
}

void Matrix4::load_scale(real_t p_x, real_t p_y, real_t p_z) {
	load_identity();
	elements[0][0] = p_x;
	elements[1][1] = p_y;
	elements[2][2] = p_z;
}

void Matrix4::scale(real_t p_x, real_t p_y, real_t p_z) {
	// Scales whole columns, bottom row included. Column 3 is left alone, so the translation stays
	// where it is.
	for (int r = 0; r < 4; r++) {
		elements[0][r] *= p_x;
		elements[1][r] *= p_y;
		elements[2][r] *= p_z;
	}
}

// this = this x R, where R turns the plane of axes p_a and p_b: its column
// p_a is (.., cos, .., sin ..) at rows p_a and p_b, its column p_b the
// perpendicular (-sin, cos). Only columns p_a and p_b change.
static void rotate_columns(real_t (*e)[4], int p_a, int p_b, real_t p_angle) {
	real_t c = std::cos(p_angle);
	real_t s = std::sin(p_angle);
	for (int r = 0; r < 4; r++) {
		// Both old values are read before either is written, since each new one needs both.
		real_t a = e[p_a][r];
		real_t b = e[p_b][r];
		e[p_a][r] = c * a + s * b;
		e[p_b][r] = -s * a + c * b;
	}
}

void Matrix4::rotate_x(real_t p_angle) {
	rotate_columns(elements, 1, 2, p_angle);
}

void Matrix4::rotate_y(real_t p_angle) {
	// Ry's column 0 is (cos, 0, -sin): the plane z -> x.
	rotate_columns(elements, 2, 0, p_angle);
}

void Matrix4::rotate_z(real_t p_angle) {
	rotate_columns(elements, 0, 1, p_angle);
}

void Matrix4::load_rotate_euler(const Vector3 &p_angles) {
	load_identity();
	rotate_euler(p_angles);
}

void Matrix4::rotate_euler(const Vector3 &p_angles) {
	rotate_x(p_angles.x);
	rotate_y(p_angles.y);
	rotate_z(p_angles.z);
}

void Matrix4::set_euler_rotation(real_t p_a, real_t p_b, real_t p_c) {
	load_identity();
	rotate_z(-p_c);
	rotate_y(-p_a);
	rotate_x(-p_b);
}

bool Matrix4::get_euler_rotation(real_t &r_a, real_t &r_b, real_t &r_c) const {
	const real_t(*e)[4] = elements;
	// Rounding can push the sine a hair past 1; asin would then give NaN
	// and neither branch below would answer.
	real_t sine = e[0][2];
	if (sine > 1)
		sine = 1;
	else if (sine < -1)
		sine = -1;
	real_t a = real_t(std::asin(sine));
	const double half_pi = Math_PI / 2;
	r_a = a;
	if (a > -half_pi && a < half_pi) {
		// cos a is positive here. Column 0 is (cos a cos c, -cos a sin c, sin a), and the third
		// elements of columns 1 and 2 are -cos a sin b and cos a cos b, so the common factor cos a
		// drops out of each atan2.
		r_b = std::atan2(-e[1][2], e[2][2]);
		r_c = std::atan2(-e[0][1], e[0][0]);
		return true;
	}
	// With cos a at 0 the elements used above vanish, and column 1 is what still holds the angles:
	// (sin(b + c), cos(b + c), 0) at a = pi/2 and (sin(c - b), cos(c - b), 0) at -pi/2. Since c is
	// given as 0, r_b receives b + c or b - c.
	r_c = 0;
	if (a >= half_pi)
		r_b = std::atan2(e[1][0], e[1][1]);
	else
		r_b = -std::atan2(e[1][0], e[1][1]);
	return false;
}

// Each term is a product of two components, so a quaternion of length l gives the rotation scaled
// by l squared: (0, 0, 0, 2) puts 4 on the diagonal. Callers wanting a pure rotation pass a unit
// quaternion.
void Matrix4::load_rotate(const Quat &p_quat) {
	real_t x = p_quat.x, y = p_quat.y, z = p_quat.z, w = p_quat.w;
	load_identity();
	real_t(*e)[4] = elements;
	e[0][0] = x * x - y * y - z * z + w * w;
	e[1][1] = w * w + y * y - x * x - z * z;
	e[2][2] = w * w + z * z - x * x - y * y;
	e[0][1] = 2 * (w * z + x * y);
	e[1][0] = 2 * (x * y - w * z);
	e[0][2] = 2 * (x * z - y * w);
	e[2][0] = 2 * (x * z + y * w);
	e[1][2] = 2 * (w * x + y * z);
	e[2][1] = 2 * (y * z - w * x);
}

void Matrix4::rotate(const Quat &p_quat) {
	mul(Matrix4(p_quat));
}

void Matrix4::load_rotate(const Vector3 &p_axis, real_t p_angle) {
	real_t x = p_axis.x, y = p_axis.y, z = p_axis.z;
	real_t c = std::cos(p_angle);
	real_t s = std::sin(p_angle);
	load_identity();
	real_t(*e)[4] = elements;
	// For the z axis and a quarter turn, c is 0 and s is 1: e[0][1] becomes 1 and e[1][0] becomes
	// -1, so x turns to y and y to -x.
	e[0][0] = x * x + (1 - x * x) * c;
	e[0][1] = (1 - c) * x * y + z * s;
	e[0][2] = (1 - c) * x * z - y * s;
	e[1][0] = (1 - c) * x * y - z * s;
	e[1][1] = y * y + (1 - y * y) * c;
	e[1][2] = (1 - c) * y * z + x * s;
	e[2][0] = (1 - c) * x * z + y * s;
	e[2][1] = (1 - c) * y * z - x * s;
	e[2][2] = z * z + (1 - z * z) * c;
}

void Matrix4::rotate(const Vector3 &p_axis, real_t p_angle) {
	Matrix4 r;
	r.load_rotate(p_axis, p_angle);
	mul(r);
}

void Matrix4::set_lookat(const Vector3 &p_eye, const Vector3 &p_target, const Vector3 &p_up) {
	// z points from the target back to the eye, which makes the camera look along -z. The result
	// places the camera in the world; the view matrix is its inverse.
	Vector3 z = p_eye - p_target;
	z.normalize();
	// p_up need not be perpendicular to the view, because y is computed again from z and x. It
	// must not be parallel to it, though: the cross product would be zero and give no x axis.
	Vector3 x = p_up.cross(z);
	x.normalize();
	Vector3 y = z.cross(x);
	y.normalize();
	set_col(0, x.x, x.y, x.z, 0);
	set_col(1, y.x, y.y, y.z, 0);
	set_col(2, z.x, z.y, z.z, 0);
	set_col(3, p_eye.x, p_eye.y, p_eye.z, 1);
}

void Matrix4::set_projection(real_t p_fovy, real_t p_aspect, real_t p_near, real_t p_far) {
	double h = p_fovy / 2 * Math_PI / 180;
	double s = std::sin(h);
	real_t depth = p_far - p_near;
	// Tested before anything is written, so a refused call leaves the matrix intact.
	if (depth == 0 || s == 0 || p_aspect == 0)
		return;
	// The cotangent of half the field of view: 90 degrees gives 1.
	real_t c = real_t(std::cos(h) / s);
	load_identity();
	elements[0][0] = c / p_aspect;
	elements[1][1] = c;
	elements[2][2] = -(p_far + p_near) / depth;
	// Puts -z into w, so that the later division by w shrinks things with distance. With near 1
	// and far 3, elements [2][2] and [3][2] are -2 and -3: z = -1 gives -1 / 1 = -1 and z = -3
	// gives 3 / 3 = 1.
	elements[2][3] = -1;
	elements[3][2] = -2 * p_far * p_near / depth;
	elements[3][3] = 0;
}

// Left and right, bottom and top, near and far must differ pairwise, as each difference is a
// divisor.
void Matrix4::set_frustum(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_near, real_t p_far) {
	load_zero();
	real_t(*e)[4] = elements;
	e[0][0] = 2 * p_near / (p_right - p_left);
	// The shift of an off-centre frustum, 0 when left is -right. It sits in the z column rather
	// than the translation so that it grows with depth and survives the division by w.
	e[2][0] = (p_right + p_left) / (p_right - p_left);
	e[1][1] = 2 * p_near / (p_top - p_bottom);
	e[2][1] = (p_top + p_bottom) / (p_top - p_bottom);
	e[2][2] = -(p_far + p_near) / (p_far - p_near);
	e[3][2] = -2 * p_far * p_near / (p_far - p_near);
	e[2][3] = -1;
}

void Matrix4::set_orthogonal(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_near, real_t p_far) {
	load_zero();
	real_t(*e)[4] = elements;
	e[0][0] = 2 / (p_right - p_left);
	e[1][1] = 2 / (p_top - p_bottom);
	e[2][2] = -2 / (p_far - p_near);
	// Moves the middle of the range to 0: left 0 and right 800 give a scale of 0.0025 and an
	// offset of -1, so 0 maps to -1 and 800 to 1.
	e[3][0] = -(p_right + p_left) / (p_right - p_left);
	e[3][1] = -(p_top + p_bottom) / (p_top - p_bottom);
	e[3][2] = -(p_far + p_near) / (p_far - p_near);
	e[3][3] = 1;
}

bool Matrix4::set_as_inverse() {
	// Worked on the flat storage a[i][j] = m[4i + j]. That array is the
	// transpose of the matrix, and inverting the transpose gives the
	// transpose of the inverse, so the result lands in the right layout.
	real_t(*a)[4] = elements;
	int pivot_row[4];
	int pivot_col[4];
	real_t det = 1;

	for (int k = 0; k < 4; k++) {
		// If the remaining block is all zeros, no entry beats 0 and the pivot stays at (k, k); the
		// product below then becomes 0 and the inversion fails.
		real_t best = 0;
		pivot_row[k] = k;
		pivot_col[k] = k;
		for (int i = k; i < 4; i++) {
			for (int j = k; j < 4; j++) {
				real_t f = std::fabs(a[i][j]);
				if (f > best) {
					best = f;
					pivot_row[k] = i;
					pivot_col[k] = j;
				}
			}
		}
		// The running product of pivots is tested at each step, so the scale of the matrix counts
		// as well: a uniform scale of 0.004 ends near 6.4e-8 and is refused.
		det *= a[pivot_row[k]][pivot_col[k]];
		// Written so that a determinant that is not a number fails too: a
		// matrix holding a NaN has no inverse, and NaN is below nothing.
		if (!(std::fabs(det) >= 0.0000001f))
			return false;

		// Bring the pivot to (k, k). The values moved away are negated; the
		// matching swaps at the end negate them back.
		int i = pivot_row[k];
		if (i != k) {
			for (int j = 0; j < 4; j++) {
				real_t t = a[k][j];
				a[k][j] = a[i][j];
				a[i][j] = -t;
			}
		}
		int j = pivot_col[k];
		if (j != k) {
			for (int r = 0; r < 4; r++) {
				real_t t = a[r][k];
				a[r][k] = a[r][j];
				a[r][j] = -t;
			}
		}

		real_t pivot = a[k][k];
		// Turns column k into the negated multipliers that the next loop applies to row k. Row k
		// is divided only after that loop, which needs its undivided values. The slots cleared by
		// the elimination hold the inverse, so no second matrix is needed.
		for (int r = 0; r < 4; r++)
			if (r != k)
				a[r][k] /= -pivot;
		for (int r = 0; r < 4; r++) {
			if (r == k)
				continue;
			for (int c = 0; c < 4; c++)
				if (c != k)
					a[r][c] += a[r][k] * a[k][c];
		}
		for (int c = 0; c < 4; c++)
			if (c != k)
				a[k][c] /= pivot;
		a[k][k] = 1 / pivot;
	}

	// Undo the pivoting: a row swap of the input is a column swap of the
	// inverse and the other way round. (Step 3 never swaps.)
	for (int k = 2; k >= 0; k--) {
		// Swaps are undone last to first, within a step too: the columns were swapped after the
		// rows, so pivot_col is handled before pivot_row.
		int j = pivot_col[k];
		if (j != k) {
			for (int c = 0; c < 4; c++) {
				real_t t = a[k][c];
				a[k][c] = -a[j][c];
				a[j][c] = t;
			}
		}
		int i = pivot_row[k];
		if (i != k) {
			for (int r = 0; r < 4; r++) {
				real_t t = a[r][k];
				a[r][k] = -a[r][i];
				a[r][i] = t;
			}
		}
	}
	return true;
}

// The success flag is not passed on, so where the matrix may be singular, call set_as_inverse and
// check its answer.
Matrix4 Matrix4::inverse() const {
	Matrix4 res = *this;
	res.set_as_inverse();
	return res;
}

void Matrix4::orthonormalize() {
	// The rows of the upper 3x3.
	Vector3 v[3];
	for (int i = 0; i < 3; i++)
		v[i] = Vector3(elements[0][i], elements[1][i], elements[2][i]);

	for (int i = 0; i < 3; i++) {
		// Removes the part lying along the earlier rows, which must already be unit length; that
		// is why each row is normalized before the next begins. Row 0 keeps its direction: (2, 0,
		// 0) and (1, 1, 0) become (1, 0, 0) and (0, 1, 0).
		for (int j = 0; j < i; j++)
			v[i] -= v[j] * v[i].dot(v[j]);
		real_t l = v[i].length();
		if (l > 0.00001f)
			v[i] /= l;
		else
			REPORT("Null length in vector");
	}

	for (int i = 0; i < 3; i++) {
		elements[0][i] = v[i].x;
		elements[1][i] = v[i].y;
		elements[2][i] = v[i].z;
	}
	// Resets the bottom row to 0, 0, 0, 1.
	elements[0][3] = 0;
	elements[1][3] = 0;
	elements[2][3] = 0;
	elements[3][3] = 1;
}

// p_model is read after this matrix has been overwritten, and so is p_view when p_scale is given;
// neither may then be this matrix.
void Matrix4::set_spherical_billboard(const Matrix4 *p_inv_view, const Matrix4 &p_view, const Matrix4 &p_model, const Vector3 *p_scale) {
	if (p_inv_view)
		*this = *p_inv_view;
	else {
		*this = p_view;
		set_as_inverse();
	}
	for (int r = 0; r < 4; r++)
		elements[3][r] = p_model.elements[3][r];
	if (p_scale) {
		// In view space the camera is the origin, so the length of the model's translation is its
		// distance: at 10 units, a p_scale of 0.1 gives a factor of 1.
		real_t distance = (p_view * p_model).get_translation().length();
		scale(*p_scale * distance);
	}
}

void Matrix4::set_cylindrical_billboard(const Matrix4 &p_view, const Matrix4 &p_model, const Matrix4 &p_matrix, real_t p_value) {
}

// Replaces the whole matrix, translation included; the vectors count by direction alone.
void Matrix4::rebuild_from_rotated_vector_and_roll(const Vector3 &p_first, const Vector3 &p_second, real_t p_roll) {
	Vector3 first = p_first.get_normalized();
	Vector3 second = p_second.get_normalized();

	// A turn about first leaves first in place, so the roll, applied after the alignment, cannot
	// disturb it.
	Matrix4 roll;
	roll.load_rotate(first, p_roll);

	// Rotating about second x first turns second toward first.
	Vector3 axis = second.cross(first);
	real_t cosine = second.dot(first);
	// Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN.
	if (cosine > 1)
		cosine = 1;
	else if (cosine < -1)
		cosine = -1;
	Matrix4 align;
	// The cross product's length is the sine of the angle, near 0 for equal and for opposite
	// directions alike; the sign of the cosine tells these apart.
	if (axis.length() > 0.00001f) {
		align.load_rotate(axis.get_normalized(), std::acos(cosine));
	} else if (cosine < 0) {
		// Opposite directions: any half turn about an axis perpendicular
		// to them will do.
		align.load_rotate(first.get_orthogonal_vector().get_normalized(), real_t(Math_PI));
	}
	// Equal directions keep align at the identity.

	mul(roll, align);
}
