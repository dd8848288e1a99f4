// Vector3: a point, direction or size in 3-D space, three real_t components.
// A plain value with no invariant: nothing keeps it normalized, and
// operations that need unit length say so. Every operation here is also what
// scripts call under the same name on "Vector3".
#pragma once

#include <cmath>

#include "types/typedefs.h"

struct Vector3 {
	real_t x = 0;
	real_t y = 0;
	real_t z = 0;

	Vector3() {}
	Vector3(real_t p_x, real_t p_y, real_t p_z) :
			x(p_x), y(p_y), z(p_z) {}

	real_t get_x() const { return x; }
	real_t get_y() const { return y; }
	real_t get_z() const { return z; }
	void set_x(real_t p_x) { x = p_x; }
	void set_y(real_t p_y) { y = p_y; }
	void set_z(real_t p_z) { z = p_z; }
	void set(real_t p_x, real_t p_y, real_t p_z) {
		x = p_x;
		y = p_y;
		z = p_z;
	}
	void set(const Vector3 &p_v) { *this = p_v; }
	// Axis 0, 1, 2 is x, y, z; any other axis is reported and ignored.
	void set(int p_axis, real_t p_value);

	void zero() { x = y = z = 0; }
	bool is_zero() const { return x == 0 && y == 0 && z == 0; }
	// Squared length below 1e-10.
	bool is_almost_zero() const;

	bool cmp(const Vector3 &p_v) const { return x == p_v.x && y == p_v.y && z == p_v.z; }
	bool operator==(const Vector3 &p_v) const { return cmp(p_v); }
	// Each component strictly less: a partial order, not a sort key.
	bool operator<(const Vector3 &p_v) const { return x < p_v.x && y < p_v.y && z < p_v.z; }

	Vector3 operator+(const Vector3 &p_v) const { return Vector3(x + p_v.x, y + p_v.y, z + p_v.z); }
	Vector3 operator-(const Vector3 &p_v) const { return Vector3(x - p_v.x, y - p_v.y, z - p_v.z); }
	Vector3 operator*(const Vector3 &p_v) const { return Vector3(x * p_v.x, y * p_v.y, z * p_v.z); }
	Vector3 operator/(const Vector3 &p_v) const { return Vector3(x / p_v.x, y / p_v.y, z / p_v.z); }
	Vector3 operator*(real_t p_s) const { return Vector3(x * p_s, y * p_s, z * p_s); }
	Vector3 operator/(real_t p_s) const { return Vector3(x / p_s, y / p_s, z / p_s); }
	Vector3 operator-() const { return Vector3(-x, -y, -z); }
	Vector3 &operator+=(const Vector3 &p_v) {
		x += p_v.x;
		y += p_v.y;
		z += p_v.z;
		return *this;
	}
	Vector3 &operator-=(const Vector3 &p_v) {
		x -= p_v.x;
		y -= p_v.y;
		z -= p_v.z;
		return *this;
	}
	Vector3 &operator*=(const Vector3 &p_v) {
		x *= p_v.x;
		y *= p_v.y;
		z *= p_v.z;
		return *this;
	}
	Vector3 &operator/=(const Vector3 &p_v) {
		x /= p_v.x;
		y /= p_v.y;
		z /= p_v.z;
		return *this;
	}
	Vector3 &operator*=(real_t p_s) {
		x *= p_s;
		y *= p_s;
		z *= p_s;
		return *this;
	}
	Vector3 &operator/=(real_t p_s) {
		x /= p_s;
		y /= p_s;
		z /= p_s;
		return *this;
	}

	// In place.
	void add(const Vector3 &p_v) { *this += p_v; }
	void sub(const Vector3 &p_v) { *this -= p_v; }
	void neg();
	void abs();

	// Past about 1.8e19 a component's square overflows real_t: only then is
	// the length taken from the components scaled by the largest, so that a
	// finite vector has a finite length (and normalizes) whatever its size.
	// Every other length is the plain square root, as it always was.
	real_t length() const {
		real_t squared = squared_length();
		if (std::isinf(squared))
			return scaled_length();
		return std::sqrt(squared);
	}
	real_t squared_length() const { return x * x + y * y + z * z; }
	real_t distance_to(const Vector3 &p_v) const { return (*this - p_v).length(); }
	real_t squared_distance_to(const Vector3 &p_v) const { return (*this - p_v).squared_length(); }

	// A zero vector is left as it is rather than turned into NaNs.
	void normalize() {
		real_t l = length();
		if (l == 0)
			return;
		x /= l;
		y /= l;
		z /= l;
	}
	Vector3 get_normalized() const {
		Vector3 v = *this;
		v.normalize();
		return v;
	}
	// |squared length - 1| <= 1e-6.
	bool is_normalized() const;

	real_t dot(const Vector3 &p_v) const { return x * p_v.x + y * p_v.y + z * p_v.z; }
	// this x p_v.
	Vector3 cross(const Vector3 &p_v) const { return Vector3(y * p_v.z - z * p_v.y, z * p_v.x - x * p_v.z, x * p_v.y - y * p_v.x); }
	void set_as_cross_of(const Vector3 &p_a, const Vector3 &p_b) { *this = p_a.cross(p_b); }
	void set_as_cross_with(const Vector3 &p_v) { *this = cross(p_v); }
	// (b - a) x (c - a), normalized; left unnormalized at length 0.
	void set_as_normal_of(const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c);

	static Vector3 lerp(const Vector3 &p_a, const Vector3 &p_b, real_t p_t) { return p_a + (p_b - p_a) * p_t; }

	// Component-wise, in place.
	void min(const Vector3 &p_v) {
		if (p_v.x < x)
			x = p_v.x;
		if (p_v.y < y)
			y = p_v.y;
		if (p_v.z < z)
			z = p_v.z;
	}
	void max(const Vector3 &p_v) {
		if (p_v.x > x)
			x = p_v.x;
		if (p_v.y > y)
			y = p_v.y;
		if (p_v.z > z)
			z = p_v.z;
	}
	// Negative components become 0.
	void adjust_min_bounds();
	// (x/z, y/z, 1), in place.
	void cartesianize();

	// this - 2(this.n)n, n taken as unit length.
	Vector3 reflect(const Vector3 &p_normal) const;
	// This vector is the normal of the surface slid along; a zero normal
	// gives (0, 0, 0).
	Vector3 slide(const Vector3 &p_v) const;
	// p_v * (this.p_v) / |p_v|^2: not a number for a zero p_v.
	Vector3 project(const Vector3 &p_v) const;
	// The cross product is exactly zero.
	bool is_colinear_with(const Vector3 &p_v) const;
	real_t cos_with(const Vector3 &p_v) const;
	real_t angle_with(const Vector3 &p_v) const;
	// (-y, x, 0), or (z, 0, 0) when x and y are both 0.
	Vector3 get_orthogonal_vector() const;

	// Turns the vector about p_axis by p_angle radians within the plane
	// perpendicular to the axis, keeping its length; a component along the
	// axis is not kept.
	void rotate(const Vector3 &p_axis, real_t p_angle);
	// Each component to the nearest multiple of p_step (halves up).
	void snap(real_t p_step);
	// this = the cubic Hermite blend of p_p0, p_p1 with tangents p_t0, p_t1.
	void cubic(const Vector3 &p_p0, const Vector3 &p_t0, const Vector3 &p_t1, const Vector3 &p_p1, real_t p_t);

private:
	// The length of a vector whose squared length overflowed.
	real_t scaled_length() const;
};

inline Vector3 operator*(real_t p_s, const Vector3 &p_v) {
	return p_v * p_s;
}
