// The animated values of a node's transforms. Each channel drives one
// transform of its node, as a whole or one component of it (".X", ".Y",
// ".Z", ".ANGLE"), with keys as written in document units: the node's local
// matrix is recomposed from all its transforms at a time and only then
// converted, exactly like the static one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "collada_scene.h"

namespace ColladaReader {

struct AnimationChannel {
	size_t transform = 0; // index into the node's transforms
	int component = -1; // -1: the whole transform, else one of its values
	uint32_t width = 1; // values per key
	std::vector<float> times; // non-decreasing
	std::vector<float> values; // times.size() * width
	std::vector<char> step; // per key: hold this key's value until the next

	// The channel's value at p_time into p_values (width floats): linear
	// between keys, the earlier key on a STEP segment, clamped outside.
	void evaluate(float p_time, float *p_values) const;
};

// How many values a transform element holds: 16, 3, 4, 3 or 9.
uint32_t transform_value_count(TransformType p_type);
// The element's matrix in document terms (not converted).
Matrix transform_matrix(TransformType p_type, const float *p_values);

} // namespace ColladaReader
