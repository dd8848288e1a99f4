// SkeletonNode: the node that owns a bone hierarchy (SkeletonBones). Once
// per step, in the post-process callback (after the animation players of
// the same step posed its bones), it computes the bones' finals, hands the
// skinning matrices to the renderer's Skeleton resource that skinned meshes
// draw with, and moves the child nodes bound to bones: a bound child's pose
// becomes its bone's final, so its global is the node's global x its local
// x the bone's final.
//
// The pass runs only while something changed (a rest, a pose, a parent, a
// bone, a binding) and repeats, with its report, while a binding cannot be
// followed (its bone is gone or its child died).
//
// Without a renderer (headless tools, an import before the window opens)
// the node has no Skeleton resource and no debug display, and still
// computes its bones and moves its children.
//
// Properties: "bone_count", then per bone "bones[i]/name", "/pose",
// "/rest", "/parent_idx", "/on", then "display". A stored node is read back
// in list order, so a bone's rest is set before its parent index, and
// setting the parent computes the rest global inverse from the loaded rest.
//
// The debug display draws every bone as lines through a spatial object of
// the renderer's indexer; the object stays while "display" is on (with the
// empty box outside the scene) and goes when it is switched off or the
// node is destroyed. The node uses it only while that indexer is still
// the renderer's: a renderer that went took its objects with it, and
// "display" switched on again then makes one in the new renderer.
#pragma once

#include "render/material.h"
#include "render/skeleton.h"
#include "render/indexed_spatial_object.h"
#include "scene/nodes/node.h"
#include "scene/nodes/skeleton_bones.h"

class SkeletonNode : public Node {
public:
	typedef SkeletonBones::Bone Bone;
	struct BoundChild {
		WeakRef<Node> child;
		int bone = -1;
	};

private:
	SkeletonBones bones;
	Vector<BoundChild> bound_childs;
	IRef<Skeleton> skeleton; // fed with the skinning matrices; null without a renderer
	IRef<Material> debug_material; // made on the debug display's first draw
	bool display = false;
	IndexedSpatialObject debug_object; // while "display" is on

	void _set(const String &p_path, const Variant &p_value);
	void _get(const String &p_path, Variant &r_value);
	void _get_property_list(List<PropertyInfo> *p_list);
	void _get_property_hint(const String &p_path, PropertyHint &r_hint);
	void _event(EventType p_event);
	void _process(Uint32 p_callback, float p_delta);

	// The bone and variable a "bones[" path names; r_bone is -1 (reported)
	// when the path is malformed or the bone does not exist.
	void read_bone_path(const String &p_path, int &r_bone, String &r_variable) const;

	void set_display(bool p_display);
	void update_debug_box();
	void draw_debug(const SpatialRenderData &p_data);

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// Null until set_bone_count or the first process made one.
	IRef<Skeleton> get_skeleton() const;
	// Resizes the bones (new ones take the defaults) and replaces the
	// Skeleton resource by a new one; a negative count or one the pool
	// cannot hold is reported and changes nothing.
	void set_bone_count(int p_count);
	int get_bone_count() const;
	// See SkeletonBones::add_bone.
	int add_bone(int p_index, String p_name, const Matrix4 &p_rest, int p_parent = -1);
	int get_bone_id(String p_name) const;
	String get_bone_name(int p_bone) const;
	void set_bone_name(int p_bone, String p_name);
	int get_bone_parent(int p_bone) const;
	void set_bone_parent(int p_bone, int p_parent);
	Matrix4 get_bone_rest(int p_bone) const;
	void set_bone_rest(int p_bone, const Matrix4 &p_rest);
	Matrix4 get_bone_pose(int p_bone) const;
	void set_bone_pose(int p_bone, const Matrix4 &p_pose);
	// The bone in world space as of the last pass: the node's global x the
	// bone's final.
	Matrix4 get_bone_final(int p_bone);
	bool is_bone_enabled(int p_bone) const;
	void set_bone_enabled(int p_bone, bool p_enabled);

	// p_child must be named like one of this node's children; binding one
	// child twice makes two bindings.
	void bind_child_to_bone(IRef<Node> p_child, int p_bone);
	void bind_child_to_bone(String p_child_name, String p_bone_name);

	// The pass described above, when something changed.
	void process();

	SkeletonNode();
	~SkeletonNode() override;
};
