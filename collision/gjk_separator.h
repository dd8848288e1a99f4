// GJK_Separator: the general separator, for any two volumes of which neither
// is concave. It takes every convex pair that no separator registered before
// it takes, two planes included, and the concave separator runs mesh
// triangles through one of its own.
//
// Two stages. First an intersection test on the Minkowski difference A - B
// (Minkowski portal refinement) that needs only the two centres and single
// support points: it decides whether the volumes overlap and yields a
// direction close to the one of least penetration. That direction is then
// the one candidate of an AxisSearch, which settles its sign and the depth,
// and the contact generation builds the contacts from the two features.
//
// Each loop of the portal test is bounded (64 passes to find a portal, 1024
// to refine it). Real shapes find their portal in a handful of passes and
// nearly always refine it in a few dozen, though a few in ten thousand take
// some hundreds; a placement holding a NaN would never finish. Exhausting
// the discovery bound, or the refinement bound before the overlap was found,
// is reported and counts as no overlap; an overlap found before the
// refinement bound runs out stands, with the latest portal normal.
#pragma once

#include "collision/volume_separator.h"

class GJK_Separator : public VolumeSeparator {
public:
	// The pair the portal test works on, with copies of the placements.
	struct Context {
		Volume *A = nullptr;
		Volume *B = nullptr;
		Matrix4 A_transform;
		Matrix4 B_transform;
	};

	// True when the two placed volumes overlap. r_dir (zero on entry) gets the
	// test's last normal on every return except the two degenerate-portal
	// reports: a degenerate first triangle answers false, a degenerate portal
	// while refining answers true with r_dir as it was last written. Touching
	// volumes do not overlap.
	static bool intersect(const Context &p_context, Vector3 &r_dir);

	// True when neither volume is concave.
	bool can_separate(Volume &p_A, Volume &p_B) override;
	void separate(Volume &p_A, const Matrix4 &p_A_transform, Volume &p_B, const Matrix4 &p_B_transform, VolumeContactHandler *p_handler) override;
};
