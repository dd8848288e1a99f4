// The narrow phase's two interfaces and its dispatch table.
//
// A VolumeSeparator decides whether two placed volumes touch and hands each
// contact, as a pair of world-space points, to a VolumeContactHandler the
// caller supplies. Several separators exist, each for some combinations of
// volume types; a VolumeSeparatorTable holds them in registration order and
// gives a pair to the first one that accepts it. Acceptance tests overlap
// (the general separator takes every convex pair), so the order decides.
//
// The contact convention every separator keeps: a pair is (point on A,
// point on B), A and B being the first and second volume handed to
// separate, whatever roles the separator gives them inside. When the
// volumes penetrate, moving A by (B's point - A's point) separates them at
// that contact. Nothing else is passed: consumers derive normal and depth
// from the pair alone.
//
// Volumes are taken by plain reference, not const: their queries refresh
// caches (see volume.h). A null handler is allowed everywhere: there is then
// nobody to tell, and the table, the separators and the contact generation
// return at once without a report. Placements holding a value that is not a
// finite number are reported and give no contact.
//
// Everything here runs on the main thread, and a separator instance must not
// be entered twice at once. The separators keep no state between calls.
#pragma once

#include "collision/volume.h"
#include "types/signals/signal_target.h"

class VolumeContactHandler {
public:
	// One contact: p_pair[0] on volume A, p_pair[1] on volume B, world space.
	// Separators always pass p_count 1; a count of 0 carries nothing and is
	// ignored.
	virtual void add_contact(const Vector3 *p_pair, int p_count) = 0;
	virtual ~VolumeContactHandler() {}
};

class VolumeSeparator : public SignalTarget {
public:
	// True when this separator handles the pair in this order.
	virtual bool can_separate(Volume &p_A, Volume &p_B) = 0;
	// Finds the contacts of the two placed volumes and reports each to the
	// handler, one call per contact.
	virtual void separate(Volume &p_A, const Matrix4 &p_A_transform, Volume &p_B, const Matrix4 &p_B_transform, VolumeContactHandler *p_handler) = 0;
	virtual ~VolumeSeparator() {}

	// The shared separating-axis step. [p_min_A, p_max_A] and [p_min_B,
	// p_max_B] are the projections of the two volumes on the unit p_axis.
	// False when they do not overlap (touching intervals overlap). Otherwise
	// the smaller of the two overlaps is the candidate: toward B it comes
	// with -p_axis, toward A with p_axis, and ties go toward B. A candidate
	// strictly smaller than r_best_depth replaces it and r_best_axis, so
	// r_best_axis always points from B toward A: the way A must move to
	// leave B, by r_best_depth.
	static bool test_axis(const Vector3 &p_axis, real_t p_min_A, real_t p_max_A, real_t p_min_B, real_t p_max_B, real_t &r_best_depth, Vector3 &r_best_axis);

	// Asks p_volume for its support feature along p_axis with room for
	// p_capacity points (1 <= p_capacity <= MAX_SUPPORTS; p_points always
	// holds MAX_SUPPORTS, so a volume that writes past what it was asked for
	// still stays inside the caller's array). A volume is script-overridable
	// and may answer anything: a count above p_capacity is reported and
	// refused. Returns false then, with r_count 0; a volume that writes no
	// count gives 0.
	// True when the basis and the origin of the placement are all finite
	// numbers. A placement that is not is refused by every separator (a NaN
	// would otherwise reach the contacts, or keep an iteration from ever
	// settling).
	static bool is_placement_finite(const Matrix4 &p_transform);

	static bool fetch_support(Volume &p_volume, const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int p_capacity, int &r_count);
};

// The common frame of the separators that test a list of candidate axes.
// One volume takes the A role of test_axis and the other the B role; the
// roles need not follow the caller's A and B, but the contacts always do.
//
//   AxisSearch search(roles...);
//   for each candidate axis: if (!search.test(axis)) return; // separated
//   search.finish(handler);
class AxisSearch {
	Volume &role_A;
	Matrix4 role_A_transform; // copies: a caller may pass Matrix4() itself
	Volume &role_B;
	Matrix4 role_B_transform;
	bool roles_swapped; // the A role is the caller's B

public:
	// Starting values: no axis tested yet.
	real_t best_depth = 1e15f;
	Vector3 best_axis;

	// Projects both volumes on the unit p_axis and runs test_axis; false
	// when the axis separates them, and the search must then stop without
	// contact.
	bool test(const Vector3 &p_axis);
	// Reports when no axis was tested; otherwise asks the A role for its
	// support feature against the best axis and the B role for its feature
	// along it (each the feature nearest the other volume) and hands both,
	// in the caller's A, B order, to the contact generation.
	void finish(VolumeContactHandler *p_handler);

	// p_roles_swapped: p_role_A is the caller's B (and p_role_B its A).
	AxisSearch(Volume &p_role_A, const Matrix4 &p_role_A_transform, Volume &p_role_B, const Matrix4 &p_role_B_transform, bool p_roles_swapped = false);
};

class VolumeSeparatorTable {
public:
	enum {
		MAX_VOLUME_SEPARATORS = 8
	};

private:
	VolumeSeparator *separators[MAX_VOLUME_SEPARATORS]; // not owned; [0, volume_separator_count) are set
	int volume_separator_count = 0;

public:
	// Appends a separator, which must outlive the table's use. A full table
	// or a null separator is reported and nothing is added.
	void register_separator(VolumeSeparator *p_separator);
	int get_separator_count() const { return volume_separator_count; }
	// The first registered separator that accepts (A, B); null, silently,
	// when none does.
	VolumeSeparator *find_separator(Volume &p_A, Volume &p_B);
	// Hands the pair to find_separator's choice; reports when there is none.
	void separate(Volume &p_A, const Matrix4 &p_A_transform, Volume &p_B, const Matrix4 &p_B_transform, VolumeContactHandler *p_handler);

	VolumeSeparatorTable();
};
