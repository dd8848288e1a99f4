// A stored skeleton node or animation player coming back: the creator of
// its type, then the stored properties through set, exactly as the object
// database loads a node; then the skeleton's passes run, and the player
// steps. No renderer: the node computes its bones without a Skeleton
// resource, as in a tool.
//
// Input: a StoredObjectInput (stored_object_input.h); an even first byte
// chooses "SkeletonNode", an odd one "AnimationNode".
//
// Promises checked beyond "no crash":
// - every listed property has a value;
// - a skeleton's passes run, and every bone's world placement reads;
// - whatever loaded is stored and loaded again unchanged;
// - nothing is left in the pools.
//
// Bone counts are held at 1024 here, so an input of a few bytes cannot buy
// a run of gigabytes: the node takes larger ones, up to what the pools hold.
#include <string>
#include <vector>

#include "fileio/iapi_data.h"
#include "scene/nodes/animation_node.h"
#include "scene/nodes/skeleton_node.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/stored_object_input.h"
#include "types/iapi/iapi_persist.h"

namespace {

const int MAX_BONES = 1024;

// A skeleton node that takes at most MAX_BONES bones.
class SmallSkeleton : public SkeletonNode {
public:
	void set(String p_path, const Variant &p_value) override {
		if (p_path == "bone_count" && p_value.get_int() > MAX_BONES)
			return;
		SkeletonNode::set(p_path, p_value);
	}
};

IAPIRef load(const uint8_t *p_data, size_t p_size) {
	return restore_stored(p_data, p_size, "SkeletonNode", "AnimationNode");
}

void run_passes(SkeletonNode *p_node) {
	p_node->process();
	p_node->process();
	for (int i = 0; i < p_node->get_bone_count(); i++)
		p_node->get_bone_final(i);
	FUZZ_CHECK(p_node->get_skeleton().is_null());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	// Never destroyed, like the pools.
	IAPI_Persist *persist = pool_new(IAPI_Persist(nullptr));
	persist->register_type("IAPIData", IAPIData::instance_func);
	persist->register_type("SkeletonNode", create_stored<SmallSkeleton>);
	persist->register_type("AnimationNode", create_stored<AnimationNode>);
	// Setting a node's matrices makes their metrics areas, once for the
	// process: make them here, before any input is counted.
	{
		IRef<SkeletonNode> node = pool_new(SkeletonNode);
		node->set_local_matrix(Matrix4());
		node->set_pose_matrix(Matrix4());
	}
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	PoolBalance balance;
	IAPIRef obj = load(p_data, p_size);
	if (obj.is_null())
		return 0;
	std::vector<std::string> state = property_state(obj);

	IRef<SkeletonNode> skeleton = obj;
	if (!skeleton.is_null())
		run_passes(skeleton.ptr());
	IRef<AnimationNode> player = obj;
	if (!player.is_null()) {
		for (int i = 0; i < 3; i++)
			player->process_signal.call(Node::CALLBACK_FLAG_NORMAL, 1.0f / 30);
	}

	std::string stored = stored_input(p_data[0], obj);
	IAPIRef again = load(reinterpret_cast<const uint8_t *>(stored.data()), stored.size());
	FUZZ_CHECK(!again.is_null());
	FUZZ_CHECK(property_state(again) == state);
	return 0;
}
