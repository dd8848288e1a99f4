// Animations: the sampled transforms of a document's nodes become the
// location and rotation tracks of one Animation, each key relative to the
// node's bind pose.
//
// Tracks are named by the path of node names from the visual scene's root
// (whose own name is left out): "Box/Lid" for the node Lid below Box, and
// "Body:Hip" for the joint Hip of Body's first controller instance. A plain
// node gets a track when it has transforms and either keys or a bind pose;
// a joint gets its track through the controller instance that lists it,
// never by itself.
#include "tools/FCollada/collada.h"

#include <cstdio>

#include "tools/FCollada/collada_import.h"

namespace {

struct TrackCollection {
	IRef<Animation> animation;
	ColladaImport::BindPoses poses;

	// The track of p_node named p_track; returns its last key time, or -1
	// when it made no track.
	float import_track(const ColladaReader::Node *p_node, const String &p_track);
	// The tracks of p_node and its subtree; returns the latest key time.
	float collect(const ColladaReader::Node *p_node, const String &p_prefix, bool p_root);

	explicit TrackCollection(const ColladaReader::Node *p_root) :
			poses(p_root) {}
};

void print_matrix(const char *p_format, const Matrix4 &p_matrix) {
	printf(p_format, Variant(p_matrix).get_string().utf8().get_data());
}

float TrackCollection::import_track(const ColladaReader::Node *p_node, const String &p_track) {
	// The check asks for the node's own name, not the track's: a joint named
	// like a node that already has its track is left out.
	if (animation->has_track(ColladaImport::to_string(p_node->get_name()))) {
		// The engine's own words for this refusal.
		REPORT("Condition ' p_anim->has_track(p_scene->GetName().c_str()) ' failed. returned: -1");
		return -1;
	}
	printf("adding track %s\n", p_track.utf8().get_data());

	bool found = false;
	Matrix4 rest = poses.get(p_node, &found);
	const ColladaReader::Node *parent = p_node->get_parent(0);
	if (parent) {
		rest = poses.get(parent).inverse() * rest;
		print_matrix("has rest:\n %s\n", rest);
	}

	std::vector<float> times;
	std::vector<ColladaReader::Matrix> samples;
	ColladaReader::sample_animation(p_node, times, samples);
	printf("matlist %i, keylist %i\n", int(times.size()), int(samples.size()));
	std::vector<Matrix4> matrices;
	for (const ColladaReader::Matrix &sample : samples)
		matrices.push_back(ColladaImport::to_matrix4(sample));
	if (times.empty()) {
		if (!found)
			return -1;
		// A joint at rest: one key holding where its first transform puts
		// it, or the rest itself.
		printf("has %i transforms\n", int(p_node->get_transform_count()));
		times.push_back(0);
		if (p_node->get_transform_count() > 0) {
			matrices.push_back(ColladaImport::to_matrix4(p_node->get_transform(0)->get_matrix()));
			print_matrix("transform local %s\n", matrices.back());
		} else {
			matrices.push_back(rest);
		}
	}

	int track = animation->add_track(p_track);
	Matrix4 from_rest = rest.inverse();
	for (size_t i = 0; i < times.size() && i < matrices.size(); i++) {
		Matrix4 local = from_rest * matrices[i];
		animation->add_location_key(track, times[i], local.get_translation());
		animation->add_rotation_key(track, times[i], Quat(local));
	}
	return times.back();
}

float TrackCollection::collect(const ColladaReader::Node *p_node, const String &p_prefix, bool p_root) {
	float length = 0;
	String prefix = p_prefix;
	if (!p_root) {
		String name = ColladaImport::to_string(p_node->get_name());
		prefix = prefix.empty() ? name : prefix + "/" + name;
	}
	// The joints of the first controller instance only.
	for (size_t i = 0; i < p_node->get_instance_count(); i++) {
		const ColladaReader::Instance *instance = p_node->get_instance(i);
		if (instance->get_type() != ColladaReader::INSTANCE_CONTROLLER)
			continue;
		for (size_t j = 0; j < instance->get_joint_count(); j++) {
			const ColladaReader::Node *joint = instance->get_joint(j);
			if (!joint)
				continue;
			float last = import_track(joint, prefix + ":" + ColladaImport::to_string(joint->get_name()));
			if (last > length)
				length = last;
		}
		break;
	}
	if (!p_node->is_joint() && p_node->get_transform_count() > 0) {
		float last = import_track(p_node, prefix);
		if (last > length)
			length = last;
	}
	for (size_t i = 0; i < p_node->get_child_count(); i++) {
		float last = collect(p_node->get_child(i), prefix, false);
		if (last > length)
			length = last;
	}
	return length;
}

} // namespace

IRef<Animation> Collada::import_animation(String p_path) {
	ColladaReader::Document document;
	bool load_success = ColladaImport::load_document(document, p_path);
	FAIL_IF_V(!load_success, IRef<Animation>());

	const ColladaReader::Node *root = document.get_visual_scene_root();
	FAIL_IF_V(!root, IRef<Animation>());

	TrackCollection collection(root);
	collection.animation.create();
	if (collection.animation.is_null())
		return IRef<Animation>();
	float length = collection.collect(root, String(), true);
	collection.animation->set_length(length);
	return collection.animation;
}
