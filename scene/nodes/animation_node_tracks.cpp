// AnimationNode's track binding and application.
//
// A track name is a node path, found from this node's parent, optionally
// followed by ":" and a property name: "Body" binds Body's transform,
// "Body:visible" its property "visible", "Skel:arm_l" the pose of the bone
// arm_l when Skel is a skeleton node. A track whose target is missing is
// bound to nothing and skipped without a report.
//
// Applying writes into nodes whose handlers may call back into this node:
// the loops below read the bindings afresh at each track and key, and the
// items they apply are copies that keep their animations alive. Links stay
// where they are (their tables never erase), so a rebinding during an
// application only changes what the next track reads.
#include "scene/nodes/animation_node.h"

#include "scene/nodes/skeleton_node.h"

AnimationNode::TrackLink *AnimationNode::get_track_link(const String &p_name, bool p_recreate) {
	FAIL_IF_V(p_name=="", 0);
	if (!p_recreate) {
		TrackLink *existing = track_links.getptr(p_name);
		if (existing)
			return existing;
	}

	int colon = p_name.find(":");
	String path = colon == -1 ? p_name : p_name.left(colon);
	String property = colon == -1 ? String() : p_name.get_slice(":", 1);
	IRef<Node> parent = get_parent();
	IRef<Node> target = parent.is_null() ? IRef<Node>() : parent->get_node(path);

	TrackLink link;
	if (target.is_null()) {
		link.type = LINK_NONE;
	} else if (target->is_type("SkeletonNode") && !property.empty()) {
		IRef<SkeletonNode> skeleton = target;
		int bone = skeleton.is_null() ? -1 : skeleton->get_bone_id(property);
		if (bone != -1) {
			link.type = LINK_BONE;
			link.skeleton_node = skeleton;
			link.bone = bone;
		}
	} else if (property.empty()) {
		link.type = LINK_NODE;
		link.node = target;
	} else {
		link.type = LINK_PROPERTY;
		link.node = target;
		link.property = property;
	}

	// Overwritten in place: every pointer to the entry now sees the new
	// binding, with its blend memory cleared.
	track_links.set(p_name, link);
	TrackLink *tlret = track_links.getptr(p_name);
	FAIL_IF_V(!tlret, 0);
	return tlret;
}

AnimationNode::ChannelLink *AnimationNode::get_channel_link(const String &p_name, const IRef<Animation> &p_animation, bool p_recreate) {
	ChannelLink *link = channel_links.getptr(p_name);
	if (link && !p_recreate)
		return link;
	if (!link) {
		channel_links.set(p_name, ChannelLink());
		link = channel_links.getptr(p_name);
		if (!link)
			return nullptr;
	}
	int count = p_animation->get_track_count();
	if (link->tracks.resize(count) != OK)
		return nullptr;
	for (int i = 0; i < count && i < link->tracks.size(); i++)
		link->tracks.set(i, get_track_link(p_animation->get_track_name(i), p_recreate));
	return link;
}

void AnimationNode::redo_animation_link(String p_name) {
	FAIL_IF(animation_set.is_null());
	IRef<Animation> animation = animation_set->get_animation(p_name);
	Animation *anim = animation.is_null() ? nullptr : animation.ptr();
	FAIL_IF(!anim);
	get_channel_link(p_name, animation, true);
}

void AnimationNode::apply_animation(const QueueItem *qi, float p_time, float p_weight) {
	Animation *a = qi->animation.is_null() ? nullptr : qi->animation.ptr();
	FAIL_IF(!a);
	FAIL_IF(a->get_track_count()!=qi->chanlink->tracks.size());

	for (int i = 0; i < qi->chanlink->tracks.size(); i++) {
		TrackLink *tl = qi->chanlink->tracks[i];
		if (!tl || tl->type == LINK_NONE)
			continue;
		Animation::TrackState state;
		Error err = a->get_track_state(i, p_time, state);
		CONTINUE_IF(err);
		if (!state.has_location && !state.has_rotation && !state.has_scale)
			continue;
		Matrix4 m = tl->blend(state, p_weight);

		switch (tl->type) {
			case LINK_NODE: {
				IRef<Node> node = tl->node.get();
				CONTINUE_IF(tl->node.is_null());
				node->set_global_matrix(m);
			} break;
			case LINK_BONE: {
				IRef<SkeletonNode> skeleton = tl->skeleton_node.get();
				CONTINUE_IF(tl->skeleton_node.is_null());
				skeleton->set_bone_pose(tl->bone, m);
			} break;
			case LINK_PROPERTY: {
				IRef<Node> node = tl->node.get();
				CONTINUE_IF(tl->node.is_null());
				String property = tl->property; // the handlers may rebind tl
				node->set(property, Variant(m));
			} break;
		}
	}
}

void AnimationNode::apply_value_tracks(const QueueItem *qi, float p_time, float p_delta) {
	Animation *a = qi->animation.is_null() ? nullptr : qi->animation.ptr();
	FAIL_IF(!a);
	FAIL_IF(a->get_track_count()!=qi->chanlink->tracks.size());

	for (int i = 0; i < qi->chanlink->tracks.size(); i++) {
		if (!qi->chanlink->tracks[i] || qi->chanlink->tracks[i]->type == LINK_NONE)
			continue;
		Animation::ValueTrackState vts;
		Error err = a->get_value_track_state(i, p_time + p_delta, p_delta, vts);
		CONTINUE_IF(err);
		if (!vts.has_frames)
			continue;
		int count = a->get_value_frames_count(i);
		// A negative frame counts back from the end: the step wrapped past it.
		for (int j = vts.start_frame; j < vts.end_frame; j++) {
			if (i >= qi->chanlink->tracks.size() || !qi->chanlink->tracks[i])
				break;
			TrackLink *tl = qi->chanlink->tracks[i];
			Animation::Value v = a->get_value_frame(i, j >= 0 ? j : count + j);
			switch (tl->type) {
				case LINK_NODE: {
					IRef<Node> node = tl->node.get();
					CONTINUE_IF(tl->node.is_null());
					node->set(v.name, v.value);
				} break;
				case LINK_PROPERTY: {
					IRef<Node> node = tl->node.get();
					CONTINUE_IF(tl->node.is_null());
					String property = tl->property;
					node->set(property, v.value);
				} break;
				case LINK_BONE: {
					// Value keys cannot drive a bone.
					CONTINUE_IF(true);
				} break;
			}
		}
	}
}
