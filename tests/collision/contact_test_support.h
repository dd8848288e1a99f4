// Test support for the narrow phase and everything built on it (the concave
// separator, narrow pairs, the broad phase):
//  - RecordingContactHandler keeps every pair it is given, in order;
//  - StandInVolume is a volume whose type code, concavity and support
//    answer a test chooses, honest or not;
//  - ContactPair and same_pairs compare what a handler received within 1e-5.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "collision/volume_separator.h"

struct ContactPair {
	Vector3 A; // the point on the caller's A
	Vector3 B; // the point on the caller's B

	ContactPair swapped() const { return { B, A }; }
};

class RecordingContactHandler : public VolumeContactHandler {
public:
	std::vector<ContactPair> pairs;
	int calls = 0; // add_contact calls, those with a count of 0 included
	// Called after each recorded pair, to let a test act from inside
	// add_contact.
	std::function<void()> on_contact;

	// Reads one pair unless the count is 0.
	void add_contact(const Vector3 *p_pair, int p_count) override;
};

// Points given in local space; project_range, get_support, compute_AABB and
// get_center answer from them at the placement, so the volume behaves as
// the convex hull of its points, except that get_support gives every point
// whatever the axis.
class StandInVolume : public Volume {
public:
	int type = SPHERE;
	bool concave = false;
	std::vector<Vector3> points; // local space
	// What get_support claims; -1 claims the number of points. It never
	// writes more than it was given room for, so a claim above the room is
	// a lie the caller must catch without anything being overwritten.
	int claimed_count = -1;
	int support_calls = 0;

	String get_type() const override { return "StandInVolume"; }
	void set(String p_path, const Variant &p_value) override {}
	Variant get(String p_path) override { return Variant(); }
	void get_property_list(List<PropertyInfo> *p_list) override {}

	bool is_concave() override { return concave; }
	int get_volume_type() override { return type; }
	void project_range(const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max) override;
	void get_support(const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max) override;
	bool intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) override { return false; }
	Vector3 get_local_inertia(real_t p_mass) override { return Vector3(p_mass, p_mass, p_mass); }
	Rect3 compute_AABB(const Matrix4 &p_transform) override;
	Vector3 get_center(const Matrix4 &p_transform) override { return p_transform.get_translation(); }

	// The eight corners of the cube (+-p_half)^3.
	static std::vector<Vector3> cube_corners(real_t p_half);

	StandInVolume(int p_type = SPHERE, bool p_concave = false) :
			type(p_type), concave(p_concave) {}
};

// The same pairs within 1e-5, in any order.
::testing::AssertionResult same_pairs(const std::vector<ContactPair> &p_got, const std::vector<ContactPair> &p_want);
// Each pair with its two points exchanged.
std::vector<ContactPair> swapped(const std::vector<ContactPair> &p_pairs);

// What p_separator reports for (A, B), compared with p_want, and for (B, A),
// compared with p_want swapped: the pairs follow the caller's order.
::testing::AssertionResult separates_both_ways(VolumeSeparator &p_separator, Volume &p_A, const Matrix4 &p_A_transform, Volume &p_B, const Matrix4 &p_B_transform, const std::vector<ContactPair> &p_want);
