// Geometry: offline tools over a whole triangle soup, for mesh and room
// preparation (never per frame).
//
//  - separate_objects splits the faces into groups connected through shared
//    edges: the mesh node makes one collision volume per group. Only faces
//    whose three edges are all shared ("closed" faces) are returned; an edge
//    shared by more than two faces makes the whole split fail.
//  - wrap_geometry replaces the faces by a closed hull of voxel quads: the
//    faces are rasterized into a grid of about unit-sized cells, the outside
//    is flood-filled from the grid's border, and the boundary between the
//    outside and everything else is emitted. Rooms use it for visibility.
//
// Both report their progress on standard output; wrap_geometry also prints
// its box and cell size through the print sink.
#pragma once

#include "types/dvector.h"
#include "types/math/face3.h"

class Geometry {
public:
	// The groups, each in input order, numbered by their first closed face;
	// empty on failure.
	static DVector<DVector<Face3> > separate_objects(const DVector<Face3> &p_faces);
	// The hull's triangles, two per boundary quad. Boxes of 50 units or more
	// on an axis get a single cell on that axis.
	static DVector<Face3> wrap_geometry(const DVector<Face3> &p_faces);
};
