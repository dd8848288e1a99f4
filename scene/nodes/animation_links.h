// The bindings of an animation player: what each track of an animation
// writes into, and the transform last written there.
//
// A track link is made once per track name and shared by every animation
// that has a track of that name, and with it its blend memory: applying the
// playing animation at weight 1 and then the incoming one at a weight that
// grows to 1 is how the player cross-fades. A channel link is made once per
// animation name: entry i points at the track link of the animation's track
// i.
//
// The player keeps both kinds in tables whose entries never move and are
// never erased while it lives (a rebinding overwrites an entry in place), so
// the pointers in `tracks` and in queued items stay valid.
#pragma once

#include "animation/animation.h"
#include "types/iapi/iref.h"
#include "types/math/matrix4.h"
#include "types/math/quat.h"
#include "types/vector.h"

class Node;
class SkeletonNode;

struct AnimationTrackLink {
	enum LinkType {
		LINK_NONE = 0, // nothing: the track is skipped
		LINK_NODE = 1, // the global transform of `node`
		LINK_BONE = 2, // the pose of bone `bone` of `skeleton_node`
		LINK_PROPERTY = 3, // the property `property` of `node`
	};

	// The blend memory: what was last written, per component.
	Vector3 location;
	Quat rotation;
	Vector3 scale;

	int type = LINK_NONE;
	WeakRef<Node> node; // LINK_NODE and LINK_PROPERTY
	WeakRef<SkeletonNode> skeleton_node; // LINK_BONE
	String property; // LINK_PROPERTY
	int bone = -1; // LINK_BONE

	// Blends the components the sample has into the memory: below weight 1
	// each moves toward the sample by the weight (location and scale
	// linearly, rotation by slerp, normalized), from 1 on each is replaced.
	// Gives the transform of the components the sample has (translation,
	// then rotation, then scale, applied in that order from the outside in);
	// a component it lacks stays the identity, though the memory keeps it.
	Matrix4 blend(const Animation::TrackState &p_state, float p_weight);
};

struct AnimationChannelLink {
	Vector<AnimationTrackLink *> tracks; // one per track of the animation, by index
};
