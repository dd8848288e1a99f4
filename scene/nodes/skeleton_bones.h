// SkeletonBones: the bone hierarchy of a skeleton node. Each bone has a rest
// transform relative to its parent bone and an animated pose applied inside
// it; a pass computes every bone's final transform in the skeleton's own
// space:
//
//   local = rest x pose (rest alone while the bone is disabled)
//   final = final(parent) x local, or local for a root
//
// and the skinning matrix final x rest_global_inverse, which takes a vertex
// bound in the rest placement to where the posed bone carries it.
//
// Invariants: the pass walks the bones once in index order. A parent is -1
// or an index below the bone's own when set through set_bone_parent, so its
// final is ready when its children are reached; add_bone takes any valid
// parent, so a parent with a higher index (or the bone itself) contributes
// the final of the previous pass, and a parent that a shrinking resize left
// outside the list counts as a root, reported at every pass. No pass
// recurses, whatever the indices say.
//
// The bones are dirty when the finals no longer follow them. Setting a
// rest, a pose or a parent, or adding a bone, makes them dirty; names,
// enabled flags and the count do not (a changed enabled flag shows at the
// next pass something else causes). Changes are counted rather than
// flagged, so a change made while the owner is still busy with a pass (by
// a handler of a node it moves) is never taken for part of that pass.
#pragma once

#include "types/math/matrix4.h"
#include "types/string/rstring.h"
#include "types/vector.h"

class SkeletonBones {
public:
	struct Bone {
		String name;
		bool enabled = true; // the pose applies only while true
		int parent = -1; // -1 for a root
		Matrix4 rest; // relative to the parent bone
		Matrix4 pose; // applied inside the rest transform
		Matrix4 final; // in the skeleton's space, as of the last pass
		Matrix4 rest_global_inverse; // inverse of the rest placement in the skeleton's space
	};

private:
	Vector<Bone> bones;
	Uint32 changes = 1; // counts what made the finals stale; wraps
	Uint32 computed = 0; // `changes` when the finals were last computed

	// inverse(rest) for a root, else inverse(inverse(rest_global_inverse(parent)) x rest).
	void compute_rest_global_inverse(int p_bone);
	// False, reported, for a parent index outside the list.
	bool parent_in_list(int parent) const;

public:
	int size() const { return bones.size(); }
	// The bones, contiguous; null when there are none.
	const Bone *ptr() const { return bones.ptr(); }

	// New bones take the defaults, surplus bones go. A count the pool cannot
	// hold is reported by the container and leaves the bones as they were.
	// Does not set dirty.
	Error resize(int p_count);

	// Fills the existing slot p_index and returns p_index; -1 (reported) for
	// a taken name, a parent given to the first bone, a parent outside the
	// list or a slot that does not exist.
	int add_bone(int p_index, const String &p_name, const Matrix4 &p_rest, int p_parent = -1);
	// The first bone with the name, -1 when none has it.
	int get_bone_id(const String &p_name) const;

	// Getters of a bone outside the list report and give "", -1, the
	// identity or false; setters report and change nothing.
	String get_bone_name(int p_bone) const;
	void set_bone_name(int p_bone, const String &p_name);
	int get_bone_parent(int p_bone) const;
	// The parent must be -1 or a bone below p_bone; the rest global inverse
	// follows the new parent.
	void set_bone_parent(int p_bone, int p_parent);
	Matrix4 get_bone_rest(int p_bone) const;
	// Keeps the rest global inverse: only set_bone_parent (or add_bone)
	// recomputes it.
	void set_bone_rest(int p_bone, const Matrix4 &p_rest);
	Matrix4 get_bone_pose(int p_bone) const;
	void set_bone_pose(int p_bone, const Matrix4 &p_pose);
	bool is_bone_enabled(int p_bone) const;
	void set_bone_enabled(int p_bone, bool p_enabled);

	bool is_dirty() const { return changes != computed; }
	void set_dirty() { changes++; }
	// Computes every final; the bones are clean until the next change.
	void update_finals();
	// final x rest_global_inverse of a bone inside the list.
	Matrix4 get_skinning_matrix(int p_bone) const;
};
