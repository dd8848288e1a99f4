#include "drivers/opengl/surface_batch.h"

#include <cstring>

typedef RenderListGL::SurfaceElement SurfaceElement;

static bool draws_with(const SurfaceElement *p_a, const SurfaceElement *p_b) {
	if (p_a->surface != p_b->surface || p_a->skeleton != p_b->skeleton || p_a->material != p_b->material)
		return false;
	if (p_a->light_count != p_b->light_count)
		return false;
	for (int i = 0; i < p_a->light_count; i++) {
		if (p_a->lights[i] != p_b->lights[i])
			return false;
	}
	return true;
}

int gather_surface_batch(const RenderListGL &p_list, int p_start, const SurfaceElement **r_batch) {
	const RenderListGL::Element *leading = p_list.get_element(p_start);
	if (!leading || leading->type != RenderListGL::TYPE_SURFACE)
		return 0;
	r_batch[0] = static_cast<const SurfaceElement *>(leading);
	int count = 1;
	for (int i = p_start + 1; i < p_list.get_element_count() && count < MAX_SURFACE_BATCH; i++) {
		const RenderListGL::Element *next = p_list.get_element(i);
		if (next->type != RenderListGL::TYPE_SURFACE || !draws_with(r_batch[0], static_cast<const SurfaceElement *>(next)))
			break;
		r_batch[count++] = static_cast<const SurfaceElement *>(next);
	}
	return count;
}

// One (bone index, weight) pair of the vertex: a bone past the skeleton is
// reported and ends the vertex, as does a weight of 0 once added. The
// condition's text names the pair, as its report does.
#define SKIN_PAIR(m_pair)                                                   \
	CONTINUE_IF(bone_ptr[m_pair<<1] >= skeleton_size);                      \
	out += bones[bone_ptr[m_pair << 1]].transform_copy(position) * (bone_ptr[(m_pair << 1) + 1] / 255.0f); \
	if (bone_ptr[(m_pair << 1) + 1] == 0)                                   \
		continue;

bool skin_vertices(const Uint8 *p_vertices, const Uint8 *p_weights, int p_stride, int p_count, const Skeleton_GL *p_skeleton, Vector3 *r_positions) {
	if (!p_skeleton || !p_skeleton->bones || p_skeleton->bone_count <= 0 || !p_vertices || !p_weights)
		return false;
	if (p_count < 0 || p_count >= MAX_SKINNED_VERTICES)
		return false;
	const Matrix4 *bones = p_skeleton->bones;
	const int skeleton_size = p_skeleton->bone_count;
	for (int v = 0; v < p_count; v++) {
		float xyz[3];
		memcpy(xyz, p_vertices + Sint64(v) * p_stride, sizeof(xyz));
		const Vector3 position(xyz[0], xyz[1], xyz[2]);
		const Uint8 *bone_ptr = p_weights + Sint64(v) * p_stride;
		// Written as it grows: a vertex whose pairs end early keeps what
		// its earlier pairs gave.
		Vector3 &out = r_positions[v];
		out = Vector3();
		SKIN_PAIR(0)
		SKIN_PAIR(1)
		SKIN_PAIR(2)
		SKIN_PAIR(3)
	}
	return true;
}
