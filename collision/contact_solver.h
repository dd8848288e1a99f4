// Contact generation: turns the two support features a separator chose (a
// vertex, an edge, or a face polygon of 3 or more points in order around
// the face) into contact pairs for the handler. It knows nothing of volume
// types, only of feature sizes:
//
//   A \ B    1              2                 n
//   1        (A0, B0)       A0 to segment     A0 onto B's plane
//   2        segment to B0  segment/segment   A's segment clipped by B
//   n        B0 onto A's    B's segment       A's polygon clipped by B
//            plane          clipped by A
//
// Clipped points are kept only on, under, or at most 0.00001 above the
// clipping polygon's plane, each paired with its projection onto that plane.
// A polygon's plane is that of its first three points, taken clockwise.
// Projections onto a plane are not checked against the polygon.
//
// Clipping uses one workspace for the whole program, made on the first call
// that clips. So the function is not reentrant: it must not run on two
// threads at once, and a handler must not call it from add_contact (such a
// call is reported and gives nothing).
#pragma once

#include "collision/volume_separator.h"

class ContactSolver {
public:
	// p_A and p_B are the features of the separator caller's A and B, in
	// world space; every pair goes to the handler as (point on A, point on
	// B) with count 1. A count of 0 or less is reported and gives nothing.
	static void generate_contacts(VolumeContactHandler *p_handler, const Vector3 *p_A, int p_A_count, const Vector3 *p_B, int p_B_count);
};
