/*
 * Records what a separator reports and compares it with the pairs a test wants.
 * separates_both_ways drives the rest: it separates in both argument orders, each into its own
 * RecordingContactHandler, and passes the recorded pairs to same_pairs, the second time against
 * the swapped list. StandInVolume supplies a volume whose answers come from a plain list of
 * points.
 */
#include "tests/collision/contact_test_support.h"

#include <cmath>
#include <string>

#include "tests/collision/collision_test_support.h"

void RecordingContactHandler::add_contact(const Vector3 *p_pair, int p_count) {
	// Counted before the test for 0, so calls can show that a separator called at all, even with
	// nothing to report.
	calls++;
	if (p_count == 0)
		return;
	// Copied before on_contact runs, so the callback already sees this pair in pairs: its size is
	// 1 during the first callback.
	pairs.push_back({ p_pair[0], p_pair[1] });
	if (on_contact)
		on_contact();
}

void StandInVolume::project_range(const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max) {
	volume_project_points(points.data(), int(points.size()), p_axis, p_transform, r_min, r_max);
}

void StandInVolume::get_support(const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max) {
	support_calls++;
	int written = 0;
	for (const Vector3 &point : points) {
		// Writing stops at p_max, but the count does not follow it: eight points with room for
		// four write four and, with claimed_count -1, claim eight.
		if (written >= p_max)
			break;
		p_points[written++] = p_transform.transform_copy(point);
	}
	*p_count = claimed_count == -1 ? int(points.size()) : claimed_count;
}

Rect3 StandInVolume::compute_AABB(const Matrix4 &p_transform) {
	Rect3 box;
	for (size_t i = 0; i < points.size(); i++) {
		Vector3 point = p_transform.transform_copy(points[i]);
		// The first point starts a box of zero size, so the box spans the points and nothing else.
		// Without points the default box is returned.
		if (i == 0)
			box = Rect3(point, Vector3());
		else
			box.expand_to(point);
	}
	return box;
}

std::vector<Vector3> StandInVolume::cube_corners(real_t p_half) {
	std::vector<Vector3> corners;
	// Bits 0, 1 and 2 of i choose the signs of x, y and z: 5 gives (+, -, +).
	for (int i = 0; i < 8; i++)
		corners.push_back(Vector3(i & 1 ? p_half : -p_half, i & 2 ? p_half : -p_half, i & 4 ? p_half : -p_half));
	return corners;
}

static std::string text_of(const std::vector<ContactPair> &p_pairs) {
	std::string text;
	for (const ContactPair &pair : p_pairs)
		text += "[" + text_of(pair.A) + " " + text_of(pair.B) + "] ";
	return text.empty() ? "none" : text;
}

::testing::AssertionResult same_pairs(const std::vector<ContactPair> &p_got, const std::vector<ContactPair> &p_want) {
	// A received pair answers for one wanted pair only, so a contact wanted twice must have been
	// reported twice. Taking the first match is enough while different wanted pairs lie more than
	// 2e-5 apart.
	std::vector<bool> used(p_got.size(), false);
	// Differing counts skip the search and go straight to the failure text.
	bool all_found = p_got.size() == p_want.size();
	for (size_t w = 0; w < p_want.size() && all_found; w++) {
		bool found = false;
		for (size_t g = 0; g < p_got.size() && !found; g++) {
			if (!used[g] && near(p_got[g].A, p_want[w].A) && near(p_got[g].B, p_want[w].B)) {
				used[g] = true;
				found = true;
			}
		}
		all_found = found;
	}
	if (all_found)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "got " << text_of(p_got) << "; want " << text_of(p_want);
}

std::vector<ContactPair> swapped(const std::vector<ContactPair> &p_pairs) {
	std::vector<ContactPair> result;
	for (const ContactPair &pair : p_pairs)
		result.push_back(pair.swapped());
	return result;
}

::testing::AssertionResult separates_both_ways(VolumeSeparator &p_separator, Volume &p_A, const Matrix4 &p_A_transform, Volume &p_B, const Matrix4 &p_B_transform, const std::vector<ContactPair> &p_want) {
	RecordingContactHandler forward;
	p_separator.separate(p_A, p_A_transform, p_B, p_B_transform, &forward);
	::testing::AssertionResult forward_ok = same_pairs(forward.pairs, p_want);
	if (!forward_ok)
		return ::testing::AssertionFailure() << "as (A, B): " << forward_ok.message();

	// A fresh handler, so the pairs of the first order do not mix with these.
	RecordingContactHandler backward;
	p_separator.separate(p_B, p_B_transform, p_A, p_A_transform, &backward);
	::testing::AssertionResult backward_ok = same_pairs(backward.pairs, swapped(p_want));
	if (!backward_ok)
		return ::testing::AssertionFailure() << "as (B, A): " << backward_ok.message();
	return ::testing::AssertionSuccess();
}
