// The separators for pairs of convex volumes with a known structure.
//
// SphereSeparator and PlaneSeparator compute their contacts directly. The
// three that involve a convex polyhedron are separating-axis tests: an
// AxisSearch over candidate axes built from the polyhedron's face planes,
// edge directions and vertices and from the other volume's features, with
// the polyhedron in the A role, ending in the contact generation. They stop
// at the first axis that separates the pair, so separated pairs are cheap;
// the convex pair test is quadratic in the edges.
//
// The polyhedron, the pill and the plane are reached through a checked cast:
// a volume is script-overridable, and one that answers a type code without
// being of that class (or a subclass) is reported and gives no contact.
// The sphere and plane separators report their own acceptance condition when
// handed a pair they do not take; the other three must only be reached
// through the table, which asks can_separate first.
#pragma once

#include "collision/volume_separator.h"

// Two spheres.
class SphereSeparator : public VolumeSeparator {
public:
	bool can_separate(Volume &p_A, Volume &p_B) override;
	// Along the line of centres (the zero axis when they coincide): one
	// pair, each sphere's point toward the other.
	void separate(Volume &p_A, const Matrix4 &p_A_transform, Volume &p_B, const Matrix4 &p_B_transform, VolumeContactHandler *p_handler) override;
};

// Two convex polyhedra: A's face normals, B's (negated), then every edge
// of A crossed with every edge of B.
class ConvexSeparator : public VolumeSeparator {
public:
	bool can_separate(Volume &p_A, Volume &p_B) override;
	void separate(Volume &p_A, const Matrix4 &p_A_transform, Volume &p_B, const Matrix4 &p_B_transform, VolumeContactHandler *p_handler) override;
};

// A convex polyhedron and a pill, in either order.
class PillConvexSeparator : public VolumeSeparator {
public:
	bool can_separate(Volume &p_A, Volume &p_B) override;
	void separate(Volume &p_A, const Matrix4 &p_A_transform, Volume &p_B, const Matrix4 &p_B_transform, VolumeContactHandler *p_handler) override;
};

// A convex polyhedron and a sphere, in either order.
class SphereConvexSeparator : public VolumeSeparator {
public:
	bool can_separate(Volume &p_A, Volume &p_B) override;
	void separate(Volume &p_A, const Matrix4 &p_A_transform, Volume &p_B, const Matrix4 &p_B_transform, VolumeContactHandler *p_handler) override;
};

// A plane and a volume of any other type, in either order. Every point of
// the other volume's support feature against the plane's normal that lies
// on or behind the plane is one contact, paired with its projection on the
// plane. Two planes are not taken (they go to the general separator).
class PlaneSeparator : public VolumeSeparator {
public:
	bool can_separate(Volume &p_A, Volume &p_B) override;
	void separate(Volume &p_A, const Matrix4 &p_A_transform, Volume &p_B, const Matrix4 &p_B_transform, VolumeContactHandler *p_handler) override;
};
