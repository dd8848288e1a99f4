// Joints into bones: the bind pose of each joint, the bone list of a
// controller instance and the skeleton node built from it.
#include "tools/FCollada/collada_import.h"

namespace ColladaImport {

/* Bind poses */

void BindPoses::walk() {
	walked = true;
	// An explicit stack in place of recursion; children are pushed in
	// reverse so that they come off in document order.
	std::vector<const ColladaReader::Node *> stack;
	if (root)
		stack.push_back(root);
	while (!stack.empty()) {
		const ColladaReader::Node *node = stack.back();
		stack.pop_back();
		for (size_t i = 0; i < node->get_instance_count(); i++) {
			const ColladaReader::Instance *instance = node->get_instance(i);
			if (instance->get_type() != ColladaReader::INSTANCE_CONTROLLER)
				continue;
			const ColladaReader::Controller *controller = instance->get_controller();
			const ColladaReader::Skin *skin = controller ? controller->get_skin() : nullptr;
			for (size_t j = 0; j < instance->get_joint_count(); j++) {
				const ColladaReader::Node *joint = instance->get_joint(j);
				// Only the first position of a joint in the list counts, and
				// only the first instance (in walk order) that lists it.
				if (!joint || inverse_binds.count(joint))
					continue;
				if (!skin || j >= skin->get_joint_count())
					continue;
				inverse_binds.emplace(joint, skin->get_inverse_bind_pose(j));
			}
		}
		for (size_t i = node->get_child_count(); i > 0; i--)
			stack.push_back(node->get_child(i - 1));
	}
}

Matrix4 BindPoses::get(const ColladaReader::Node *p_joint, bool *r_found) {
	if (!walked)
		walk();
	std::unordered_map<const ColladaReader::Node *, ColladaReader::Matrix>::const_iterator found = inverse_binds.find(p_joint);
	if (r_found)
		*r_found = found != inverse_binds.end();
	if (found == inverse_binds.end())
		return p_joint ? to_matrix4(p_joint->get_world_transform()) : Matrix4();
	ColladaReader::Matrix bind;
	ColladaReader::matrix_invert(found->second, bind);
	return to_matrix4(bind);
}

/* Bones */

static String name_of(const ColladaReader::Node *p_node) {
	return p_node ? to_string(p_node->get_name()) : String();
}

std::vector<ColladaBone> collect_bones(const ColladaReader::Instance *p_instance, BindPoses &p_poses) {
	std::vector<ColladaBone> bones;
	size_t count = p_instance->get_joint_count();
	// Joint names, and the joints under each parent name in joint order.
	std::unordered_map<std::string, bool> joint_names;
	std::unordered_map<std::string, std::vector<size_t>> children_of;
	for (size_t j = 0; j < count; j++) {
		const ColladaReader::Node *joint = p_instance->get_joint(j);
		if (!joint)
			continue;
		joint_names[joint->get_name()] = true;
		const ColladaReader::Node *parent = joint->get_parent(0);
		if (parent)
			children_of[parent->get_name()].push_back(j);
	}

	// Each joint becomes one bone at most: names may repeat or chain back
	// on themselves, and a joint met again is skipped rather than followed.
	std::vector<bool> collected(count, false);
	auto append = [&](size_t p_joint, int p_parent) {
		const ColladaReader::Node *joint = p_instance->get_joint(p_joint);
		ColladaBone bone;
		bone.name = name_of(joint);
		bone.global = p_poses.get(joint);
		bone.parent = p_parent;
		bone.rest = p_parent < 0 ? bone.global : bones[p_parent].global.inverse() * bone.global;
		bones.push_back(bone);
		collected[p_joint] = true;
	};

	// Depth first through an explicit stack: parent chains built from names
	// can be as long as the joint list.
	struct Pending {
		const std::string *name; // the parent name whose children come next
		int bone; // the bone appended for that name
		size_t next; // the next entry of children_of[*name] to look at
	};
	std::vector<Pending> stack;
	for (size_t j = 0; j < count; j++) {
		const ColladaReader::Node *joint = p_instance->get_joint(j);
		if (!joint || collected[j])
			continue;
		const ColladaReader::Node *parent = joint->get_parent(0);
		if (parent && joint_names.count(parent->get_name()))
			continue; // not a root: its parent's collection reaches it
		append(j, -1);
		stack.push_back({ &joint->get_name(), int(bones.size()) - 1, 0 });
		while (!stack.empty()) {
			Pending &top = stack.back();
			std::unordered_map<std::string, std::vector<size_t>>::const_iterator list = children_of.find(*top.name);
			size_t child = count;
			while (list != children_of.end() && top.next < list->second.size()) {
				size_t k = list->second[top.next++];
				if (!collected[k]) {
					child = k;
					break;
				}
			}
			if (child == count) {
				stack.pop_back();
				continue;
			}
			int parent_bone = top.bone; // `top` moves when the stack grows
			append(child, parent_bone);
			stack.push_back({ &p_instance->get_joint(child)->get_name(), int(bones.size()) - 1, 0 });
		}
	}
	return bones;
}

void build_skeleton(const ColladaReader::Instance *p_instance, IRef<SkeletonNode> p_skeleton, BindPoses &p_poses) {
	p_skeleton->set_bone_count(int(p_instance->get_joint_count()));
	const ColladaReader::Entity *ent = p_instance->get_entity();
	if (!ent || ent->get_type() != ColladaReader::ENTITY_CONTROLLER) {
		// The engine's own words for this refusal.
		REPORT("Condition ' ent->GetType() != FCDEntity::CONTROLLER ' failed.");
		return;
	}
	std::vector<ColladaBone> bones = collect_bones(p_instance, p_poses);
	for (size_t i = 0; i < bones.size(); i++)
		p_skeleton->add_bone(int(i), bones[i].name, bones[i].rest, bones[i].parent);
}

} // namespace ColladaImport
