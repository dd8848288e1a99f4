// Animation channels. A channel whose target is "node-id/sid" (or with
// ".X", ".Y", ".Z" or ".ANGLE") and names a transform of a node of the
// scene is attached to that node; channels aimed elsewhere (materials,
// nodes outside the scene, matrix elements) are not offered and are passed
// over. A channel that is attached must have consistent sources: key times
// in order, one output per key of the width its target takes.
#include "loader.h"

#include <cmath>

#include "node_animation.h"

namespace ColladaReader {

// Needs the scene nodes, their transforms and nodes_by_id in place first: a channel whose node is
// not yet known is passed over without an error. The first channel that fails stops the whole
// walk.
bool Loader::load_animations(const xmlNode *p_collada) {
	for (const xmlNode *library = xml::first_element(p_collada); library; library = xml::next_element(library)) {
		if (!xml::is(library, "library_animations")) {
			continue;
		}
		for (const xmlNode *c = xml::first_element(library); c; c = xml::next_element(c)) {
			if (xml::is(c, "animation") && !load_animation(c)) {
				return false;
			}
		}
	}
	return true;
}

bool Loader::load_animation(const xmlNode *p_animation) {
	// Nested animations group channels; nesting depth is bounded by libxml2.
	for (const xmlNode *c = xml::first_element(p_animation); c; c = xml::next_element(c)) {
		if (xml::is(c, "animation") && !load_animation(c)) {
			return false;
		}
		if (xml::is(c, "channel") && !load_channel(c)) {
			return false;
		}
	}
	return true;
}

// Turns the member after the dot into an index into the transform's written values: 0 to 2 for X,
// Y and Z, 3 for the angle of a rotation. -1 means the whole transform is animated, and -2 that
// the channel is to be skipped; a matrix or lookat has no members here, so any name gives -2.
static int component_index(TransformType p_type, const std::string &p_member) {
	if (p_member.empty()) {
		return -1;
	}
	if (p_type == TRANSFORM_TRANSLATE || p_type == TRANSFORM_SCALE || p_type == TRANSFORM_ROTATE) {
		if (p_member == "X") {
			return 0;
		}
		if (p_member == "Y") {
			return 1;
		}
		if (p_member == "Z") {
			return 2;
		}
	}
	if (p_type == TRANSFORM_ROTATE && p_member == "ANGLE") {
		return 3;
	}
	return -2; // a member the reader does not offer
}

static const xmlNode *sampler_input(const xmlNode *p_sampler, const char *p_semantic) {
	for (const xmlNode *c = xml::first_element(p_sampler); c; c = xml::next_element(c)) {
		if (xml::is(c, "input") && xml::attribute(c, "semantic") == p_semantic) {
			return c;
		}
	}
	return nullptr;
}

// Works in two stages. Until the target is matched to a transform, anything unknown returns true
// and the channel is ignored; after that, a broken sampler or source returns false and fails the
// load. For "arm/rot.ANGLE" the node id is "arm", the sid "rot" and the member "ANGLE".
bool Loader::load_channel(const xmlNode *p_channel) {
	std::string target = xml::attribute(p_channel, "target");
	size_t slash = target.find('/');
	if (slash == std::string::npos) {
		return true;
	}
	std::unordered_map<std::string, Node *>::const_iterator found = nodes_by_id.find(target.substr(0, slash));
	std::string path = target.substr(slash + 1);
	// A further slash would be a deeper sid path, and parentheses address single elements of an
	// array; neither is followed.
	if (found == nodes_by_id.end() || path.find_first_of("/()") != std::string::npos) {
		return true;
	}
	Node *node = found->second;
	size_t dot = path.find('.');
	std::string sid = path.substr(0, dot);
	std::string member = dot == std::string::npos ? std::string() : path.substr(dot + 1);
	size_t transform = 0;
	// Takes the first transform with this sid should a node repeat one. The position found is
	// stored in the channel, so the node's transforms must not be reordered afterwards.
	while (transform < node->transforms.size() && node->transforms[transform].sid != sid) {
		transform++;
	}
	if (sid.empty() || transform == node->transforms.size()) {
		return true;
	}
	TransformType type = node->transforms[transform].type;
	int component = component_index(type, member);
	if (component == -2) {
		return true;
	}

	const xmlNode *sampler = resolve_url(p_channel, xml::attribute(p_channel, "source"), "sampler");
	if (!sampler) {
		return false;
	}
	const xmlNode *input = sampler_input(sampler, "INPUT");
	const xmlNode *output = sampler_input(sampler, "OUTPUT");
	if (!input || !output) {
		return fail(sampler, "no INPUT and OUTPUT inputs");
	}
	const xmlNode *input_source = resolve_url(input, xml::attribute(input, "source"), "source");
	// Left null when the input source did not resolve, so the single test of output_source below
	// covers both failures.
	const xmlNode *output_source = input_source ? resolve_url(output, xml::attribute(output, "source"), "source") : nullptr;
	Source times, values;
	if (!output_source || !load_float_source(input_source, times) || !load_float_source(output_source, values)) {
		return false;
	}

	std::unique_ptr<AnimationChannel> channel(new AnimationChannel);
	channel->transform = transform;
	channel->component = component;
	// -2 has already returned, so a negative component here means the whole transform. A full
	// rotate takes 4 values per key, while "rot.ANGLE" takes 1.
	channel->width = component < 0 ? transform_value_count(type) : 1;
	if (values.stride != channel->width) {
		return fail(output_source, "stride " + std::to_string(values.stride) + " but \"" + target + "\" takes " +
				std::to_string(channel->width) + " values per key");
	}
	if (values.element_count != times.element_count) {
		return fail(output_source, std::to_string(values.element_count) + " values for " +
				std::to_string(times.element_count) + " key times");
	}
	for (size_t k = 0; k < times.element_count; k++) {
		// Steps by the stride, so only the first value of each element is read as the time.
		float time = times.values[k * times.stride];
		// Equal neighbouring times are accepted; only a step backwards fails. NaN needs the
		// explicit test, since comparing with it is false and would let it through.
		if (!std::isfinite(time) || (k > 0 && time < channel->times.back())) {
			return fail(input_source, "key times are not finite and in order");
		}
		channel->times.push_back(time);
	}
	channel->values = values.values;
	// Starts with no key stepped, which is what remains when the sampler has no INTERPOLATION
	// input.
	channel->step.assign(times.element_count, 0);

	const xmlNode *interpolation = sampler_input(sampler, "INTERPOLATION");
	if (interpolation) {
		const xmlNode *source = resolve_url(interpolation, xml::attribute(interpolation, "source"), "source");
		std::vector<std::string> names;
		bool idref = false;
		if (!source || !load_name_source(source, names, idref)) {
			return false;
		}
		if (names.size() != times.element_count) {
			return fail(source, std::to_string(names.size()) + " interpolations for " + std::to_string(times.element_count) +
					" key times");
		}
		// Curves (BEZIER, HERMITE, ...) are sampled as straight segments.
		for (size_t k = 0; k < names.size(); k++) {
			// The match is exact, so any other name leaves the key unstepped.
			channel->step[k] = names[k] == "STEP";
		}
	}
	// Attached only once every check has passed, so a node never holds a half-filled channel. The
	// node owns it from here, and several channels may target the same transform.
	node->channels.push_back(std::move(channel));
	return true;
}

} // namespace ColladaReader
