// Quat: a rotation quaternion (x, y, z vector part, w scalar part), used by
// animation tracks, the importer, physics and scripts ("Quat"). Products are
// Hamilton products with w last. The rotation a quaternion stands for is
// the one Matrix4::load_rotate builds from it. Nothing keeps it unit length;
// 1e-6 is the one tolerance of the type (zero axes, zero lengths, nearly
// equal orientations).
#pragma once

#include "types/math/vector3.h"

struct Matrix4;

struct Quat {
	real_t x = 0;
	real_t y = 0;
	real_t z = 0;
	real_t w = 1;

	Quat() {}
	Quat(real_t p_x, real_t p_y, real_t p_z, real_t p_w) :
			x(p_x), y(p_y), z(p_z), w(p_w) {}
	Quat(const Vector3 &p_axis, real_t p_angle) { set(p_axis, p_angle); }
	explicit Quat(const Matrix4 &p_matrix) { set(p_matrix); }

	real_t get_x() const { return x; }
	real_t get_y() const { return y; }
	real_t get_z() const { return z; }
	real_t get_w() const { return w; }

	void set(real_t p_x, real_t p_y, real_t p_z, real_t p_w) {
		x = p_x;
		y = p_y;
		z = p_z;
		w = p_w;
	}
	void set(const Quat &p_q) { *this = p_q; }
	// The identity for an axis shorter than 1e-6. The half angle is
	// negated: the result turns by -p_angle about the axis in the
	// convention of Matrix4::load_rotate.
	void set(const Vector3 &p_axis, real_t p_angle);
	void set(const Matrix4 &p_matrix);

	bool is_zero() const { return x == 0 && y == 0 && z == 0 && w == 0; }
	bool is_identity() const { return x == 0 && y == 0 && z == 0 && w == 1; }
	bool cmp(const Quat &p_q) const { return x == p_q.x && y == p_q.y && z == p_q.z && w == p_q.w; }
	bool operator==(const Quat &p_q) const { return cmp(p_q); }

	real_t squared() const { return x * x + y * y + z * z + w * w; }
	real_t length() const;
	real_t dot(const Quat &p_q) const { return x * p_q.x + y * p_q.y + z * p_q.z + w * p_q.w; }

	void add(const Quat &p_q) { *this = *this + p_q; }
	void add(const Quat &p_a, const Quat &p_b) { *this = p_a + p_b; }
	Quat operator+(const Quat &p_q) const { return Quat(x + p_q.x, y + p_q.y, z + p_q.z, w + p_q.w); }
	Quat operator+(real_t p_s) const { return Quat(x + p_s, y + p_s, z + p_s, w + p_s); }
	void sub(const Quat &p_q) { *this = *this - p_q; }
	void sub(const Quat &p_a, const Quat &p_b) { *this = p_a - p_b; }
	Quat operator-(const Quat &p_q) const { return Quat(x - p_q.x, y - p_q.y, z - p_q.z, w - p_q.w); }
	Quat operator-(real_t p_s) const { return Quat(x - p_s, y - p_s, z - p_s, w - p_s); }
	Quat operator-() const { return Quat(-x, -y, -z, -w); }
	// this = this x p_q.
	void mul(const Quat &p_q) { *this = *this * p_q; }
	void mul(const Quat &p_a, const Quat &p_b) { *this = p_a * p_b; }
	Quat operator*(const Quat &p_q) const;
	Quat operator*(real_t p_s) const { return Quat(x * p_s, y * p_s, z * p_s, w * p_s); }

	// In place.
	void abs();
	void neg() { *this = -*this; }
	// The conjugate: x, y, z negated.
	void cnj();
	// A length below 1e-6 gives the identity.
	void normalize();
	// Divides by the length (not its square): the exact inverse of a unit
	// quaternion; the identity below 1e-6.
	void set_as_inverse();
	Quat inverse() const;
	// The inverse rotation, normalized.
	Quat get_negated() const;
	Quat ln() const;
	Quat exp() const;

	void load_zero() { set(0, 0, 0, 0); }
	void load_identity() { set(0, 0, 0, 1); }

	// Moves this toward p_q by the fraction p_t along the shorter arc;
	// nearly equal orientations blend linearly. The result is not
	// normalized.
	void slerp(const Quat &p_q, real_t p_t);
	void slerp(const Quat &p_from, const Quat &p_to, real_t p_t);
	// As slerp, but the shorter arc is taken by negating the weight of the
	// target rather than the target itself.
	void blend(const Quat &p_q, real_t p_t);
	void blend(const Quat &p_from, const Quat &p_to, real_t p_t);

	// p_v becomes Matrix4::load_rotate(this) applied to it.
	void transform(Vector3 &p_v) const;
	Vector3 get_euler_angles() const;
	// The rotation whose matrix has the three axes as columns 0, 1, 2.
	void set_from_axes(const Vector3 &p_x_axis, const Vector3 &p_y_axis, const Vector3 &p_z_axis);

	// Kept for scripts; they do nothing.
	void scalar(real_t p_value) {}
	void get_axes(Vector3 &r_x_axis, Vector3 &r_y_axis, Vector3 &r_z_axis) const {}
};
