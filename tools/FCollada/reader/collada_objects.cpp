// Accessors of the handed-over objects. Every indexed getter checks its
// index and answers null (or an empty or identity value) past the end, as
// an outside kit would rather than trusting its caller.
#include "collada_document.h"

#include "node_animation.h"

namespace ColladaReader {

template <typename T>
static const T *element(const std::vector<std::unique_ptr<T>> &p_list, size_t p_index) {
	// The list keeps ownership; callers get a borrowed pointer that lasts only as long as the
	// object holding the list.
	return p_index < p_list.size() ? p_list[p_index].get() : nullptr;
}

Entity::~Entity() {
}

const Input *PolygonGroup::get_input(size_t p_index) const {
	return element(inputs, p_index);
}

const Input *PolygonGroup::find_input(Semantic p_semantic) const {
	// A group may hold several inputs of one semantic, such as two TEXCOORD sets. This stops at
	// the first; the others are reached through get_input and told apart by get_set.
	for (const std::unique_ptr<Input> &input : inputs) {
		if (input->get_semantic() == p_semantic) {
			return input.get();
		}
	}
	return nullptr;
}

const Source *Mesh::get_source(size_t p_index) const {
	return element(sources, p_index);
}

const Source *Mesh::find_source_by_semantic(Semantic p_semantic) const {
	// A source carries the semantic of the first input that read it, so one shared by inputs of
	// two semantics is found under the first alone.
	for (const std::unique_ptr<Source> &source : sources) {
		if (source->get_semantic() == p_semantic) {
			return source.get();
		}
	}
	return nullptr;
}

const PolygonGroup *Mesh::get_polygon_group(size_t p_index) const {
	return element(groups, p_index);
}

const std::string &Skin::get_joint_name(size_t p_index) const {
	// Returned by reference, so the fallback has to be static; a local string would be gone before
	// the caller could read it.
	static const std::string empty;
	return p_index < joint_names.size() ? joint_names[p_index] : empty;
}

const Matrix &Skin::get_inverse_bind_pose(size_t p_index) const {
	static const Matrix identity = matrix_identity();
	return p_index < inverse_bind_poses.size() ? inverse_bind_poses[p_index] : identity;
}

const std::vector<Influence> &Skin::get_influences(size_t p_vertex) const {
	static const std::vector<Influence> none;
	return p_vertex < influences.size() ? influences[p_vertex] : none;
}

size_t EffectStandard::get_texture_count(int p_channel) const {
	// The channel arrives as a plain int, so both ends are tested before it indexes the array: -1
	// and 7 both give 0.
	return p_channel >= 0 && p_channel < CHANNEL_COUNT ? textures[p_channel].size() : 0;
}

const Texture *EffectStandard::get_texture(int p_channel, size_t p_index) const {
	return p_channel >= 0 && p_channel < CHANNEL_COUNT ? element(textures[p_channel], p_index) : nullptr;
}

const EffectStandard *Effect::find_profile(int p_type) const {
	return p_type == PROFILE_COMMON ? common.get() : nullptr;
}

const Geometry *Instance::get_geometry() const {
	// The type tag is what makes the downcast valid, so type and entity must be set together. A
	// controller instance answers null here; its geometry is reached through get_controller and
	// get_base_geometry.
	return type == INSTANCE_GEOMETRY ? static_cast<const Geometry *>(entity) : nullptr;
}

const Controller *Instance::get_controller() const {
	return type == INSTANCE_CONTROLLER ? static_cast<const Controller *>(entity) : nullptr;
}

const MaterialInstance *Instance::get_material_instance(size_t p_index) const {
	return element(material_instances, p_index);
}

const Node *Instance::get_joint(size_t p_index) const {
	return p_index < joints.size() ? joints[p_index] : nullptr;
}

Node::Node() :
		local(matrix_identity()), world(matrix_identity()) {
}

// Defined here, where node_animation.h is included, because the scene header only forward-declares
// AnimationChannel and a unique_ptr needs the complete type to delete it.
Node::~Node() {
}

const Node *Node::get_child(size_t p_index) const {
	// Children are raw pointers: the document data owns the nodes and a parent merely refers to
	// them.
	return p_index < children.size() ? children[p_index] : nullptr;
}

const Instance *Node::get_instance(size_t p_index) const {
	return element(instances, p_index);
}

const Transform *Node::get_transform(size_t p_index) const {
	return p_index < transforms.size() ? &transforms[p_index] : nullptr;
}

} // namespace ColladaReader
