// AnimationNode: plays the animations of an AnimationSet on the nodes,
// bones and properties around it. It has MAX_CHANNELS independent channels
// (AnimationChannel), each a queue whose first animation plays while the
// second waits for its start and then cross-fades in over the set's blend
// time for the pair.
//
// At each normal process step of the scene every channel advances by the
// step times the time scale and writes its animations into their targets,
// so skeleton nodes, which run in the post callback of the same iteration,
// show the poses in that step.
//
// Binding (animation_node_tracks.cpp): a track is bound by its name, a node
// path below this node's parent optionally followed by ":" and a property
// or bone name, to the node's global transform, a bone's pose or a node
// property. Bindings are made the first time an animation name is queued
// or forced and kept for the node's lifetime: they follow no later change
// of the tree or of the set until redo_animation_link rebinds.
//
// Only "animation_set" and "time_scale" are properties: queues, positions
// and bindings are not stored. Scripts poll is_active, get_animation_name
// and get_animation_pos; the node emits nothing when an animation ends.
#pragma once

#include "animation/animation_set.h"
#include "scene/nodes/animation_channel.h"
#include "scene/nodes/node.h"
#include "types/table.h"

class AnimationNode : public Node, private AnimationChannel::Applier {
public:
	enum {
		MAX_CHANNELS = 4,
	};
	enum {
		LINK_NONE = AnimationTrackLink::LINK_NONE,
		LINK_NODE = AnimationTrackLink::LINK_NODE,
		LINK_BONE = AnimationTrackLink::LINK_BONE,
		LINK_PROPERTY = AnimationTrackLink::LINK_PROPERTY,
	};
	typedef AnimationTrackLink TrackLink;
	typedef AnimationChannelLink ChannelLink;
	typedef AnimationQueueItem QueueItem;

private:
	IRef<AnimationSet> animation_set;
	// By track name and by animation name. Entries are overwritten in place
	// and never erased: queued items and channel links point into them.
	Table<String, TrackLink> track_links;
	Table<String, ChannelLink> channel_links;
	AnimationChannel channels[MAX_CHANNELS];
	float time_scale = 1.0;
	String last_animation_name; // given to the last play, refreshed by get_animation_name

	void _set(const String &p_path, const Variant &p_value);
	void _get(const String &p_path, Variant &r_value);
	void _get_property_list(List<PropertyInfo> *p_list);
	void _get_property_hint(const String &p_path, PropertyHint &r_hint);
	void _call(const String &p_method, const List<Variant> &p_params, Variant &r_result);
	void _get_method_list(List<MethodInfo> *p_list);
	void _process(Uint32 p_callback, float p_delta);

	// The binding of the animation's tracks; with p_recreate false an
	// existing one is kept as it is. Null when the pool refused.
	ChannelLink *get_channel_link(const String &p_name, const IRef<Animation> &p_animation, bool p_recreate);
	// The binding of one track name, made (or with p_recreate remade, its
	// blend memory cleared) relative to this node's parent; null for an
	// empty name (reported) or when the pool refused.
	TrackLink *get_track_link(const String &p_name, bool p_recreate);

	// Writes an animation into its targets (AnimationChannel::Applier).
	void apply_animation(const QueueItem *qi, float p_time, float p_weight) override;
	void apply_value_tracks(const QueueItem *qi, float p_time, float p_delta) override;

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// Changing the set leaves queues and bindings as they are.
	void set_animation_set(IRef<AnimationSet> p_animation_set);
	IRef<AnimationSet> get_animation_set() const;

	// Channels are 0 .. MAX_CHANNELS - 1; any other is reported and
	// changes nothing.

	// Replaces what is queued behind the playing animation by p_name, which
	// fades in at once (or starts at once on an idle channel).
	void play(String p_name, int p_channel = 0);
	// Appends p_name; a negative p_in_time waits for what is queued before it.
	void queue(String p_name, float p_in_time = -1, int p_channel = 0);
	// Keeps only the playing animation, without a fade.
	void clear_queue(int p_channel = 0);
	// Puts p_name in front, playing from the channel's position; the
	// animation that was playing comes second.
	void force_animation(String p_name, int p_channel = 0);
	// Some item of the channel, the playing one included, has the name.
	bool is_queued(String p_name, int p_channel = 0) const;
	bool is_active(int p_channel = 0) const;
	// -1 for an idle channel, -2 for a bad one.
	float get_animation_pos(int p_channel = 0) const;
	// The incoming animation's name while a fade runs, else the playing
	// one's; an idle channel gives the last name given or returned.
	String get_animation_name(int p_channel = 0);
	// Applies the playing animation at p_time, weight 1, and plays on from
	// there; a time below 0 or not a number is refused (reported). From a
	// time at or past the length the next step ends the animation (or,
	// looping, starts it again).
	void set_current_animation_time(float p_time, int p_channel = 0);
	// Any number but NaN (reported), stored as it is: 0 freezes the
	// positions while the animations still apply.
	void set_time_scale(float p_time_scale);
	float get_time_scale() const;
	// Binds the tracks of the animation of that name anew.
	void redo_animation_link(String p_name);

	AnimationNode();
	~AnimationNode() override;
};
