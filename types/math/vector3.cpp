/*
 * Works out the longer Vector3 operations on top of the inline dot, cross, length and normalize.
 * Those that change the vector in place read each old component they still need before overwriting
 * it. Divisors are not tested in cos_with and project, so a zero vector gives NaN there.
 */
#include "types/math/vector3.h"

#include <cmath>

void Vector3::set(int p_axis, real_t p_value) {
	FAIL_INDEX(p_axis, 3);
	if (p_axis == 0)
		x = p_value;
	else if (p_axis == 1)
		y = p_value;
	else
		z = p_value;
}

bool Vector3::is_almost_zero() const {
	return squared_length() < 1e-10;
}

void Vector3::neg() {
	x = -x;
	y = -y;
	z = -z;
}

void Vector3::abs() {
	x = std::fabs(x);
	y = std::fabs(y);
	z = std::fabs(z);
}

real_t Vector3::scaled_length() const {
	real_t largest = std::fmax(std::fabs(x), std::fmax(std::fabs(y), std::fabs(z)));
	// An infinite component: the length is infinite too.
	if (std::isinf(largest))
		return largest;
	// Ratios never exceed 1, so their squares cannot overflow. For (3e20, 4e20, 0) they are 0.75,
	// 1 and 0, and the result is 4e20 * 1.25 = 5e20.
	real_t sx = x / largest;
	real_t sy = y / largest;
	real_t sz = z / largest;
	// At most sqrt(3) times the largest component: infinite only when the
	// length itself is past what real_t holds.
	return largest * std::sqrt(sx * sx + sy * sy + sz * sz);
}

bool Vector3::is_normalized() const {
	return std::fabs(squared_length() - 1) <= 1e-6;
}

void Vector3::set_as_normal_of(const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c) {
	*this = (p_b - p_a).cross(p_c - p_a);
	normalize();
}

void Vector3::adjust_min_bounds() {
	if (x < 0)
		x = 0;
	if (y < 0)
		y = 0;
	if (z < 0)
		z = 0;
}

void Vector3::cartesianize() {
	x /= z;
	y /= z;
	// Overwritten last, because x and y are divided by the old z.
	z = 1;
}

Vector3 Vector3::reflect(const Vector3 &p_normal) const {
	return *this - p_normal * (2 * dot(p_normal));
}

Vector3 Vector3::slide(const Vector3 &p_v) const {
	real_t l = length();
	if (l == 0)
		return Vector3();
	Vector3 u = *this / l;
	return p_v.cross(p_v.cross(u)) * (-l * (1 + u.dot(p_v)));
}

Vector3 Vector3::project(const Vector3 &p_v) const {
	return p_v * (dot(p_v) / p_v.squared_length());
}

bool Vector3::is_colinear_with(const Vector3 &p_v) const {
	return cross(p_v).is_zero();
}

real_t Vector3::cos_with(const Vector3 &p_v) const {
	return dot(p_v) / (length() * p_v.length());
}

real_t Vector3::angle_with(const Vector3 &p_v) const {
	return std::acos(cos_with(p_v));
}

Vector3 Vector3::get_orthogonal_vector() const {
	if (x != 0 || y != 0)
		return Vector3(-y, x, 0);
	return Vector3(z, 0, 0);
}

void Vector3::rotate(const Vector3 &p_axis, real_t p_angle) {
	// Build an orthonormal pair (q, p) spanning the plane perpendicular to
	// the axis, find this vector's angle in it and turn that angle.
	Vector3 q = cross(p_axis);
	q.normalize();
	Vector3 p = q.cross(p_axis);
	p.normalize();
	// Turning (1, 0, 0) about (0, 0, 1) gives q = (0, -1, 0) and p = (-1, 0, 0), so the starting
	// angle is pi; adding pi/2 yields (0, 1, 0).
	real_t a = std::atan2(dot(q), dot(p)) + p_angle;
	real_t l = length();
	*this = (q * std::sin(a) + p * std::cos(a)) * l;
}

void Vector3::snap(real_t p_step) {
	real_t h = p_step / 2;
	x = x + h - std::fmod(x + h, p_step);
	y = y + h - std::fmod(y + h, p_step);
	z = z + h - std::fmod(z + h, p_step);
}

void Vector3::cubic(const Vector3 &p_p0, const Vector3 &p_t0, const Vector3 &p_t1, const Vector3 &p_p1, real_t p_t) {
	real_t t2 = p_t * p_t;
	real_t t3 = t2 * p_t;
	// The weights give exactly p_p0 at t = 0 and p_p1 at t = 1. At 0.5 the points weigh 0.5 each
	// and the tangents 0.125 and -0.125. p_t is not clamped.
	real_t h00 = 2 * t3 - 3 * t2 + 1;
	real_t h01 = 3 * t2 - 2 * t3;
	real_t h10 = t3 - 2 * t2 + p_t;
	real_t h11 = t3 - t2;
	*this = p_p0 * h00 + p_t0 * h10 + p_t1 * h11 + p_p1 * h01;
}
