/*
 * Mixes a track's sampled state into the transform its link remembers, and builds from that the
 * matrix to be written.
 */
#include "scene/nodes/animation_links.h"

Matrix4 AnimationTrackLink::blend(const Animation::TrackState &p_state, float p_weight) {
	// With x = 0 remembered from the playing animation and 10 in the incoming sample, a weight of
	// 0.25 gives 2.5.
	if (p_weight < 1) {
		if (p_state.has_location)
			location = Vector3::lerp(location, p_state.location, p_weight);
		if (p_state.has_rotation) {
			rotation.slerp(rotation, p_state.rotation, p_weight);
			rotation.normalize();
		}
		if (p_state.has_scale)
			scale = Vector3::lerp(scale, p_state.scale, p_weight);
	} else {
		if (p_state.has_location)
			location = p_state.location;
		if (p_state.has_rotation)
			rotation = p_state.rotation;
		if (p_state.has_scale)
			scale = p_state.scale;
	}

	Matrix4 matrix;
	if (p_state.has_location)
		matrix.set_translation(location);
	if (p_state.has_rotation)
		matrix.rotate(rotation);
	if (p_state.has_scale)
		matrix.scale(scale);
	return matrix;
}
