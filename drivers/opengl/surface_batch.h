// The processor-side steps of drawing surfaces, kept apart from GL so they
// can be checked on their own: which consecutive surface elements draw
// together, and the skinning of a surface's vertices.
#pragma once

#include "drivers/opengl/render_list_gl.h"

enum {
	// Instances of one surface drawn with one array setup and one material
	// application.
	MAX_SURFACE_BATCH = 64,
	// Surfaces with this many vertices or more are drawn unskinned.
	MAX_SKINNED_VERTICES = 4096,
};

// The element at p_start and the surface elements right after it that share
// its surface, skeleton and material and, entry by entry, its light table,
// up to MAX_SURFACE_BATCH, into r_batch (the leading element first).
// Returns their number; the replay goes on after the last one.
int gather_surface_batch(const RenderListGL &p_list, int p_start, const RenderListGL::SurfaceElement **r_batch);

// Moves the p_count vertex positions of the records at p_vertices (p_stride
// bytes apart, the position at offset 0) by the bones of p_skeleton, each
// vertex by up to four (bone index, weight) byte pairs at p_weights (in the
// same records): the sum of weight / 255 times the bone's placement of the
// position. A pair of weight 0 ends the vertex's pairs; a bone index past the
// skeleton is reported and ends them too. Normals are not moved.
// Returns false and writes nothing when there is nothing to skin with: no
// skeleton or no bones, no weights, or MAX_SKINNED_VERTICES or more vertices;
// otherwise r_positions gets p_count positions.
bool skin_vertices(const Uint8 *p_vertices, const Uint8 *p_weights, int p_stride, int p_count, const Skeleton_GL *p_skeleton, Vector3 *r_positions);
