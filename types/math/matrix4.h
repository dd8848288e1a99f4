// Matrix4: the engine's 4x4 transform (placement, camera, projection, body
// transforms, the matrices handed to OpenGL). 16 real_t stored column after
// column, elements[column][row], which is the layout OpenGL loads directly.
//
// Vectors are columns: a point p maps to M.(p, 1) with w not divided out.
// Columns 0, 1, 2 are the images of the x, y, z axes and column 3 (storage
// positions 12-14) is the translation. A x B applies B first, and every
// in-place composition (translate, scale, rotate_*) post-multiplies, so its
// argument acts in the matrix's local frame. Angles are radians, except the
// field of view of set_projection (degrees); rotations are right-handed.
// No invariant: any 16 values are a Matrix4. Scripts see it as "Matrix4".
#pragma once

#include "types/math/plane.h"
#include "types/math/vector3.h"

struct Quat;
struct Rect3;

struct Matrix4 {
	real_t elements[4][4];

	static const Matrix4 IDENTITY;

	Matrix4() { load_identity(); }
	// Sixteen values in storage order (column after column).
	Matrix4(real_t p_11, real_t p_12, real_t p_13, real_t p_14,
			real_t p_21, real_t p_22, real_t p_23, real_t p_24,
			real_t p_31, real_t p_32, real_t p_33, real_t p_34,
			real_t p_41, real_t p_42, real_t p_43, real_t p_44);
	// The rotation of the quaternion, as load_rotate(q).
	explicit Matrix4(const Quat &p_quat);

	// One element; a column or row outside 0..3 is reported, get answers 0
	// and set changes nothing.
	real_t get(int p_column, int p_row) const;
	void set(int p_column, int p_row, real_t p_value);
	void set(real_t p_11, real_t p_12, real_t p_13, real_t p_14,
			real_t p_21, real_t p_22, real_t p_23, real_t p_24,
			real_t p_31, real_t p_32, real_t p_33, real_t p_34,
			real_t p_41, real_t p_42, real_t p_43, real_t p_44);
	void set(const Matrix4 &p_m) { *this = p_m; }
	// Writes rows 0..3 of column col; a bad column is reported and ignored.
	void set_col(int col, real_t p_a, real_t p_b, real_t p_c, real_t p_d);

	// The images of the x, y and z axes (columns 0, 1, 2).
	Vector3 get_x() const { return Vector3(elements[0][0], elements[0][1], elements[0][2]); }
	Vector3 get_y() const { return Vector3(elements[1][0], elements[1][1], elements[1][2]); }
	Vector3 get_z() const { return Vector3(elements[2][0], elements[2][1], elements[2][2]); }

	Vector3 get_translation() const { return Vector3(elements[3][0], elements[3][1], elements[3][2]); }
	void set_translation(const Vector3 &p_v) {
		elements[3][0] = p_v.x;
		elements[3][1] = p_v.y;
		elements[3][2] = p_v.z;
	}
	void clear_translation();
	// The upper-left 3x3 becomes the identity; translation and bottom row stay.
	void clear_rotation_scaling();

	bool is_zero() const;
	bool is_identity() const;
	bool cmp(const Matrix4 &p_m) const;
	bool operator==(const Matrix4 &p_m) const { return cmp(p_m); }

	void load_zero();
	void load_identity() {
		for (int c = 0; c < 4; c++)
			for (int r = 0; r < 4; r++)
				elements[c][r] = c == r ? 1 : 0;
	}

	void add(const Matrix4 &p_m);
	void add(const Matrix4 &p_a, const Matrix4 &p_b);
	Matrix4 operator+(const Matrix4 &p_m) const;
	void sub(const Matrix4 &p_m);
	void sub(const Matrix4 &p_a, const Matrix4 &p_b);
	Matrix4 operator-(const Matrix4 &p_m) const;
	// this = this x p_m.
	void mul(const Matrix4 &p_m);
	// this = p_a x p_b (either may be this matrix).
	void mul(const Matrix4 &p_a, const Matrix4 &p_b);
	Matrix4 operator*(const Matrix4 &p_m) const;

	void transpose();

	// M.(v, 1), in place.
	void transform(Vector3 &p_v) const { p_v = transform_copy(p_v); }
	Vector3 transform_copy(const Vector3 &p_v) const {
		Vector3 res = p_v;
		transform_no_translation(res);
		return res + get_translation();
	}
	// The upper 3x3 only, in place.
	void transform_no_translation(Vector3 &p_v) const {
		const real_t(*e)[4] = elements;
		p_v = Vector3(
				e[0][0] * p_v.x + e[1][0] * p_v.y + e[2][0] * p_v.z,
				e[0][1] * p_v.x + e[1][1] * p_v.y + e[2][1] * p_v.z,
				e[0][2] * p_v.x + e[1][2] * p_v.y + e[2][2] * p_v.z);
	}
	// R^T.(v - t): the inverse only for rigid (orthonormal) matrices. In place.
	void inverse_transform(Vector3 &p_v) const {
		p_v -= get_translation();
		inverse_transform_no_translation(p_v);
	}
	void inverse_transform_no_translation(Vector3 &p_v) const {
		// R^T.v: each result component is a column dotted with v.
		p_v = Vector3(get_x().dot(p_v), get_y().dot(p_v), get_z().dot(p_v));
	}
	// The box becomes the smallest box holding its eight transformed corners.
	void transform_aabb(Rect3 &p_box) const;
	void transform_aabb_no_translation(Rect3 &p_box) const;
	void inverse_transform_aabb(Rect3 &p_box) const;
	// Moves the plane with the matrix (the normal is renormalized).
	void transform(Plane &p_plane) const;

	void load_translate(real_t p_x, real_t p_y, real_t p_z);
	void load_translate(const Vector3 &p_v) { load_translate(p_v.x, p_v.y, p_v.z); }
	void translate(real_t p_x, real_t p_y, real_t p_z);
	void translate(const Vector3 &p_v) { translate(p_v.x, p_v.y, p_v.z); }
	void translate_neg(const Vector3 &p_v) { translate(-p_v.x, -p_v.y, -p_v.z); }
	void load_scale(real_t p_x, real_t p_y, real_t p_z);
	void load_scale(const Vector3 &p_v) { load_scale(p_v.x, p_v.y, p_v.z); }
	void scale(real_t p_x, real_t p_y, real_t p_z);
	void scale(const Vector3 &p_v) { scale(p_v.x, p_v.y, p_v.z); }
	void rotate_x(real_t p_angle);
	void rotate_y(real_t p_angle);
	void rotate_z(real_t p_angle);
	// Rx(v.x) x Ry(v.y) x Rz(v.z): a point turns about z first.
	void load_rotate_euler(const Vector3 &p_angles);
	void rotate_euler(const Vector3 &p_angles);

	// The whole matrix becomes Rz(-c) x Ry(-a) x Rx(-b): the first angle is
	// about y, the second about x.
	void set_euler_rotation(real_t p_a, real_t p_b, real_t p_c);
	// Reads back the angles of set_euler_rotation, in the order it takes
	// them. At a = +-pi/2 (gimbal lock) only b +- c is recoverable: c comes
	// back 0 and the answer is false.
	bool get_euler_rotation(real_t &r_a, real_t &r_b, real_t &r_c) const;

	// The rotation of q, which is not normalized first.
	void load_rotate(const Quat &p_quat);
	void rotate(const Quat &p_quat);
	// Rotation by p_angle about p_axis, taken as unit length.
	void load_rotate(const Vector3 &p_axis, real_t p_angle);
	void rotate(const Vector3 &p_axis, real_t p_angle);

	// A camera at p_eye looking along -z toward p_target.
	void set_lookat(const Vector3 &p_eye, const Vector3 &p_target, const Vector3 &p_up);
	// p_fovy in degrees. A zero depth range, field of view or aspect keeps
	// the matrix as it was.
	void set_projection(real_t p_fovy, real_t p_aspect, real_t p_near, real_t p_far);
	void set_frustum(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_near, real_t p_far);
	void set_orthogonal(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_near, real_t p_far);

	// Inverts in place (Gauss-Jordan with full pivoting). False for a
	// singular or nearly singular matrix, or one holding a NaN; the content
	// is then unusable, so a caller that needs the old value keeps a copy.
	bool set_as_inverse();
	Matrix4 inverse() const;

	// Gram-Schmidt over the rows of the upper 3x3; keeps the translation.
	void orthonormalize();

	// A matrix that faces the camera and stands where p_model stands; with
	// p_scale, scaled by the camera distance so it keeps its size on screen.
	// p_inv_view, when given, saves inverting p_view.
	void set_spherical_billboard(const Matrix4 *p_inv_view, const Matrix4 &p_view, const Matrix4 &p_model, const Vector3 *p_scale);
	// Kept for scripts; it does nothing.
	void set_cylindrical_billboard(const Matrix4 &p_view, const Matrix4 &p_model, const Matrix4 &p_matrix, real_t p_value);

	// The rotation that takes p_second's direction onto p_first's, followed
	// by a roll of p_roll radians about p_first.
	void rebuild_from_rotated_vector_and_roll(const Vector3 &p_first, const Vector3 &p_second, real_t p_roll);
};
