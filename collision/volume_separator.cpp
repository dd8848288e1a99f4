/*
 * Picks a separator for a pair of volumes and provides the steps separators build on. An
 * AxisSearch projects both volumes on each candidate axis and lets test_axis keep the shallowest
 * overlap in best_depth and best_axis. Its finish then asks both volumes for the features facing
 * each other along that axis and passes them to ContactSolver. The axes have to be tested before
 * finish, because finish reads what the tests left behind.
 */
#include "collision/volume_separator.h"

#include "collision/contact_solver.h"

#include <cmath>

bool VolumeSeparator::test_axis(const Vector3 &p_axis, real_t p_min_A, real_t p_max_A, real_t p_min_B, real_t p_max_B, real_t &r_best_depth, Vector3 &r_best_axis) {
	if (p_min_B > p_max_A || p_max_B < p_min_A)
		return false;

	// Both overlaps go through A's centre and half length rather than its
	// ends: the rounding differs, and ties between the two must fall as
	// they always have.
	real_t center_A = (p_max_A + p_min_A) * 0.5f;
	real_t half_A = (p_max_A - p_min_A) * 0.5f;
	real_t depth_toward_B = (center_A + half_A) - p_min_B;
	real_t depth_toward_A = p_max_B - (center_A - half_A);

	real_t depth;
	Vector3 direction;
	// With A at [0, 4] and B at [3, 10], the overlaps are 4 - 3 = 1 toward B and 10 - 0 = 10
	// toward A, so the depth is 1 and A has to move along -p_axis.
	if (depth_toward_B <= depth_toward_A) {
		depth = depth_toward_B;
		direction = -p_axis;
	} else {
		depth = depth_toward_A;
		direction = p_axis;
	}

	// Strict, so among axes of equal depth the one tested first stays; the order in which a
	// separator lists its axes can therefore change the contact.
	if (depth < r_best_depth) {
		r_best_depth = depth;
		r_best_axis = direction;
	}
	return true;
}

bool VolumeSeparator::is_placement_finite(const Matrix4 &p_transform) {
	// The bottom row takes no part in placing points.
	for (int column = 0; column < 4; column++) {
		// The outer index is the column, so the fourth pass checks the origin after the three
		// basis vectors.
		for (int row = 0; row < 3; row++) {
			if (!std::isfinite(p_transform.elements[column][row]))
				return false;
		}
	}
	return true;
}

// Refuses, after a report, a count the volume had no room for.
static void check_support_count(int count, int capacity, bool &r_fits) {
	// FAIL_IF leaves the function when its condition holds, so the refusal must be written before
	// it.
	r_fits = false;
	FAIL_IF(count>capacity);
	r_fits = true;
}

bool VolumeSeparator::fetch_support(Volume &p_volume, const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int p_capacity, int &r_count) {
	int count = 0;
	p_volume.get_support(p_axis, p_transform, p_points, &count, p_capacity);
	bool fits;
	check_support_count(count, p_capacity, fits);
	r_count = fits ? count : 0;
	return fits;
}

AxisSearch::AxisSearch(Volume &p_role_A, const Matrix4 &p_role_A_transform, Volume &p_role_B, const Matrix4 &p_role_B_transform, bool p_roles_swapped) :
		role_A(p_role_A), role_A_transform(p_role_A_transform), role_B(p_role_B), role_B_transform(p_role_B_transform), roles_swapped(p_roles_swapped) {}

bool AxisSearch::test(const Vector3 &p_axis) {
	// A volume without vertices leaves its interval unwritten.
	real_t min_A = 0, max_A = 0, min_B = 0, max_B = 0;
	role_A.project_range(p_axis, role_A_transform, min_A, max_A);
	role_B.project_range(p_axis, role_B_transform, min_B, max_B);
	return VolumeSeparator::test_axis(p_axis, min_A, max_A, min_B, max_B, best_depth, best_axis);
}

void AxisSearch::finish(VolumeContactHandler *p_handler) {
	if (!p_handler)
		return;
	{
		// Widened for the check: the float start value is not exactly 1e15.
		double best_depth = this->best_depth == 1e15f ? 1e15 : this->best_depth;
		// The start value is still there when no axis has improved on it; best_axis then gives no
		// direction to ask for supports.
		FAIL_IF(best_depth==1e15);
	}

	Vector3 points_A[Volume::MAX_SUPPORTS];
	Vector3 points_B[Volume::MAX_SUPPORTS];
	int count_A, count_B;
	// best_axis points from B toward A, so A's side facing B lies along its negative and B's side
	// facing A along the axis itself.
	if (!VolumeSeparator::fetch_support(role_A, -best_axis, role_A_transform, points_A, Volume::MAX_SUPPORTS, count_A))
		return;
	if (!VolumeSeparator::fetch_support(role_B, best_axis, role_B_transform, points_B, Volume::MAX_SUPPORTS, count_B))
		return;

	if (roles_swapped)
		ContactSolver::generate_contacts(p_handler, points_B, count_B, points_A, count_A);
	else
		ContactSolver::generate_contacts(p_handler, points_A, count_A, points_B, count_B);
}

VolumeSeparatorTable::VolumeSeparatorTable() {
	for (VolumeSeparator *&separator : separators)
		separator = nullptr;
}

void VolumeSeparatorTable::register_separator(VolumeSeparator *p_separator) {
	FAIL_IF(!p_separator);
	// The slots run from 0 to 7, so the ninth separator is refused before the write below could go
	// past the array.
	FAIL_IF(volume_separator_count >=MAX_VOLUME_SEPARATORS);
	separators[volume_separator_count++] = p_separator;
}

VolumeSeparator *VolumeSeparatorTable::find_separator(Volume &p_A, Volume &p_B) {
	for (int i = 0; i < volume_separator_count; i++) {
		if (separators[i]->can_separate(p_A, p_B))
			return separators[i];
	}
	return nullptr;
}

void VolumeSeparatorTable::separate(Volume &p_A, const Matrix4 &p_A_transform, Volume &p_B, const Matrix4 &p_B_transform, VolumeContactHandler *p_handler) {
	// Tested before the lookup, so without a handler even a pair that no separator accepts passes
	// without a report.
	if (!p_handler)
		return;
	VolumeSeparator *separator = find_separator(p_A, p_B);
	if (!separator) {
		REPORT("No Separator Found");
		return;
	}
	separator->separate(p_A, p_A_transform, p_B, p_B_transform, p_handler);
}
