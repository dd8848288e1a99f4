/*
 * Turns the channels of a node into a list of sample times and one converted local matrix for
 * each. sample_animation merges the key times of the channels, and at each time lets evaluate
 * overwrite a scratch copy of the static transform values. transform_matrix then rebuilds each
 * transform from that copy, and the product is converted once. The scratch copy is refilled for
 * every time, so the node stays unchanged and no sample depends on the one before.
 */
#include "node_animation.h"

#include <algorithm>

#include "unit_conversion.h"

namespace ColladaReader {

uint32_t transform_value_count(TransformType p_type) {
	switch (p_type) {
		case TRANSFORM_MATRIX:
			return 16;
		case TRANSFORM_TRANSLATE:
		case TRANSFORM_SCALE:
			return 3;
		case TRANSFORM_ROTATE:
			return 4;
		case TRANSFORM_LOOKAT:
			return 9;
	}
	return 0;
}

Matrix transform_matrix(TransformType p_type, const float *p_values) {
	switch (p_type) {
		case TRANSFORM_MATRIX:
			return matrix_from_rows(p_values);
		case TRANSFORM_TRANSLATE:
			return matrix_translation(p_values[0], p_values[1], p_values[2]);
		case TRANSFORM_SCALE:
			return matrix_scale(p_values[0], p_values[1], p_values[2]);
		case TRANSFORM_ROTATE:
			return matrix_rotation(p_values[0], p_values[1], p_values[2], p_values[3]);
		case TRANSFORM_LOOKAT:
			return matrix_look_at(p_values, p_values + 3, p_values + 6);
	}
	return matrix_identity();
}

void AnimationChannel::evaluate(float p_time, float *p_values) const {
	size_t count = times.size();
	// Without keys p_values stays untouched, so the static value the caller put there stands.
	if (count == 0) {
		return;
	}
	size_t key;
	if (p_time <= times.front()) {
		key = 0;
	} else if (p_time >= times.back()) {
		key = count - 1;
	} else {
		// times[key] <= p_time < times[key + 1], so the segment has length.
		key = size_t(std::upper_bound(times.begin(), times.end(), p_time) - times.begin()) - 1;
		// With times {0, 2} and values {10, 20}, time 0.5 finds key 0, t = 0.25 and gives 12.5.
		if (!step[key]) {
			float t = (p_time - times[key]) / (times[key + 1] - times[key]);
			for (uint32_t i = 0; i < width; i++) {
				float from = values[key * width + i];
				float to = values[(key + 1) * width + i];
				p_values[i] = from + (to - from) * t;
			}
			return;
		}
	}
	for (uint32_t i = 0; i < width; i++) {
		p_values[i] = values[key * width + i];
	}
}

void sample_animation(const Node *p_node, std::vector<float> &r_times, std::vector<Matrix> &r_matrices) {
	r_times.clear();
	r_matrices.clear();
	if (!p_node) {
		return;
	}
	for (const std::unique_ptr<AnimationChannel> &channel : p_node->channels) {
		r_times.insert(r_times.end(), channel->times.begin(), channel->times.end());
	}
	// std::unique drops only neighbouring duplicates, hence the sort: {0, 1} and {0.5, 1} become
	// {0, 0.5, 1}.
	std::sort(r_times.begin(), r_times.end());
	r_times.erase(std::unique(r_times.begin(), r_times.end()), r_times.end());

	size_t transform_count = p_node->transforms.size();
	std::vector<float> values(transform_count * 16);
	for (float time : r_times) {
		for (size_t t = 0; t < transform_count; t++) {
			std::copy(p_node->transforms[t].values, p_node->transforms[t].values + 16, &values[t * 16]);
		}
		for (const std::unique_ptr<AnimationChannel> &channel : p_node->channels) {
			// Each transform owns 16 slots, the widest case, so component 3 of transform 2 lands
			// in slot 35.
			float *target = &values[channel->transform * 16];
			if (channel->component < 0) {
				channel->evaluate(time, target);
			} else {
				channel->evaluate(time, target + channel->component);
			}
		}
		Matrix local = matrix_identity();
		for (size_t t = 0; t < transform_count; t++) {
			local = matrix_multiply(local, transform_matrix(p_node->transforms[t].type, &values[t * 16]));
		}
		r_matrices.push_back(p_node->conversion->convert_matrix(local));
	}
}

} // namespace ColladaReader
