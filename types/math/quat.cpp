/*
 * Converts between quaternions, axis-angle pairs, matrices and Euler angles, and combines or
 * interpolates rotations. The in-place methods overwrite the object, while inverse() and
 * get_negated() work on a copy. Methods that would divide by a tiny length or sine switch to the
 * identity or to a limit formula instead. The two-argument slerp and blend pass *this as the
 * source, which works because the result is complete before it is assigned.
 */
#include "types/math/quat.h"

#include <cmath>

#include "types/math/matrix4.h"

static const real_t QUAT_EPSILON = 0.000001f;

void Quat::set(const Vector3 &p_axis, real_t p_angle) {
	real_t l = p_axis.length();
	if (l < QUAT_EPSILON) {
		load_identity();
		return;
	}
	real_t h = -p_angle / 2;
	// Dividing by l here normalizes the axis in the same step: axis (0,0,2) with angle pi gives h
	// = -pi/2, s = -0.5 and the quaternion (0,0,-1,0).
	real_t s = std::sin(h) / l;
	set(p_axis.x * s, p_axis.y * s, p_axis.z * s, std::cos(h));
}

void Quat::set(const Matrix4 &p_matrix) {
	const real_t(*e)[4] = p_matrix.elements;
	real_t trace = e[0][0] + e[1][1] + e[2][2];
	if (trace > 0) {
		// For a rotation matrix trace + 1 is 4w², so s is 2w and f is 1/(4w). The identity has
		// trace 3, hence s = 2 and w = 1.
		real_t s = std::sqrt(trace + 1);
		real_t f = 0.5f / s;
		set((e[1][2] - e[2][1]) * f, (e[2][0] - e[0][2]) * f, (e[0][1] - e[1][0]) * f, s / 2);
		return;
	}
	// Work from the largest diagonal element so that s stays well away
	// from 0.
	int i = 0;
	if (e[0][0] < e[1][1])
		i = 1;
	if (e[i][i] < e[2][2])
		i = 2;
	// i, j, k stay in cyclic order, which keeps the sign of w right in the last difference. The
	// diagonal (1,-1,-1) picks i = 0, s = 2 and yields (1,0,0,0), a half turn about x.
	int j = (i + 1) % 3;
	int k = (j + 1) % 3;
	real_t s = std::sqrt(e[i][i] - (e[j][j] + e[k][k]) + 1);
	if (std::fabs(s) < QUAT_EPSILON) {
		load_identity();
		return;
	}
	real_t f = 0.5f / s;
	real_t q[3];
	q[i] = s / 2;
	q[j] = (e[j][i] + e[i][j]) * f;
	q[k] = (e[k][i] + e[i][k]) * f;
	set(q[0], q[1], q[2], (e[j][k] - e[k][j]) * f);
}

real_t Quat::length() const {
	return std::sqrt(squared());
}

Quat Quat::operator*(const Quat &p_q) const {
	return Quat(
			w * p_q.x + x * p_q.w + y * p_q.z - z * p_q.y,
			w * p_q.y + y * p_q.w + z * p_q.x - x * p_q.z,
			w * p_q.z + z * p_q.w + x * p_q.y - y * p_q.x,
			w * p_q.w - x * p_q.x - y * p_q.y - z * p_q.z);
}

void Quat::abs() {
	set(std::fabs(x), std::fabs(y), std::fabs(z), std::fabs(w));
}

void Quat::cnj() {
	x = -x;
	y = -y;
	z = -z;
}

void Quat::normalize() {
	real_t l = length();
	if (l < QUAT_EPSILON) {
		load_identity();
		return;
	}
	set(x / l, y / l, z / l, w / l);
}

void Quat::set_as_inverse() {
	real_t l = length();
	if (l < QUAT_EPSILON) {
		load_identity();
		return;
	}
	// The result has unit length whatever the input's scale: (0,0,0,2) becomes (0,0,0,1).
	real_t f = 1 / l;
	set(-x * f, -y * f, -z * f, w * f);
}

Quat Quat::inverse() const {
	Quat res = *this;
	res.set_as_inverse();
	return res;
}

Quat Quat::get_negated() const {
	Quat res = inverse();
	res.normalize();
	return res;
}

Quat Quat::ln() const {
	real_t v = std::sqrt(x * x + y * y + z * z);
	// atan2 gives the half angle without needing unit length. (0,0,1,0) becomes (0,0,pi/2,0),
	// which exp() turns back.
	real_t f = v < QUAT_EPSILON ? 0 : real_t(std::atan2(v, w) / v);
	return Quat(x * f, y * f, z * f, 0);
}

Quat Quat::exp() const {
	real_t theta = std::sqrt(x * x + y * y + z * z);
	// sin(theta) / theta tends to 1 near 0, so the small case uses that limit and avoids 0/0.
	real_t f = theta < QUAT_EPSILON ? 1 : real_t(std::sin(theta) / theta);
	return Quat(x * f, y * f, z * f, std::cos(theta));
}

void Quat::slerp(const Quat &p_q, real_t p_t) {
	slerp(*this, p_q, p_t);
}

void Quat::slerp(const Quat &p_from, const Quat &p_to, real_t p_t) {
	Quat to = p_to;
	real_t d = p_from.dot(to);
	// q and -q are the same rotation; flipping the target makes the path the shorter one.
	if (d < 0) {
		to = -to;
		d = -d;
	}
	real_t a, b;
	// Besides avoiding a division by a sine near 0, this keeps acos away from a d that rounding
	// has pushed above 1.
	if (1 - d > QUAT_EPSILON) {
		real_t theta = std::acos(d);
		real_t s = std::sin(theta);
		a = std::sin((1 - p_t) * theta) / s;
		b = std::sin(p_t * theta) / s;
	} else {
		a = 1 - p_t;
		b = p_t;
	}
	*this = p_from * a + to * b;
}

void Quat::blend(const Quat &p_q, real_t p_t) {
	blend(*this, p_q, p_t);
}

void Quat::blend(const Quat &p_from, const Quat &p_to, real_t p_t) {
	real_t d = p_from.dot(p_to);
	real_t ad = std::fabs(d);
	real_t a, b;
	if (1 - ad < QUAT_EPSILON) {
		a = 1 - p_t;
		b = p_t;
	} else {
		real_t theta = std::acos(ad);
		real_t s = std::sin(theta);
		a = std::sin((1 - p_t) * theta) / s;
		b = std::sin(p_t * theta) / s;
	}
	if (d < 0)
		b = -b;
	*this = p_from * a + p_to * b;
}

void Quat::transform(Vector3 &p_v) const {
	Matrix4(*this).transform_no_translation(p_v);
}

Vector3 Quat::get_euler_angles() const {
	// For a unit quaternion the sine is within [-1, 1]; rounding can push
	// it a hair past, where asin would give NaN.
	real_t sine = 2 * (w * y - x * z);
	if (sine > 1)
		sine = 1;
	else if (sine < -1)
		sine = -1;
	// Angles are in radians. Because set() negates the half angle, an axis-angle turn of pi/2
	// about y reads back here as y = -pi/2.
	return Vector3(
			std::atan2(2 * (w * x + y * z), w * w - x * x - y * y + z * z),
			std::asin(sine),
			std::atan2(2 * (x * y + z * w), w * w + x * x - y * y - z * z));
}

void Quat::set_from_axes(const Vector3 &p_x_axis, const Vector3 &p_y_axis, const Vector3 &p_z_axis) {
	// The axes should be perpendicular unit vectors forming a right-handed set, since a quaternion
	// can't hold scale, shear or mirroring.
	Matrix4 m;
	m.set_col(0, p_x_axis.x, p_x_axis.y, p_x_axis.z, 0);
	m.set_col(1, p_y_axis.x, p_y_axis.y, p_y_axis.z, 0);
	m.set_col(2, p_z_axis.x, p_z_axis.y, p_z_axis.z, 0);
	set(m);
}
