// One channel of an animation player: a queue of animations, of which the
// first plays and the second may wait for its start and then cross-fade in.
//
// A channel is idle (empty queue), playing (one item, or a second item
// whose in_time still counts down) or fading (the second item started and
// blend_left has not yet dropped below 0). Each step (step()):
//
//   apply the first item at pos, weight 1, with its value keys over the step
//   -> a waiting second item counts its in_time down; when it runs out the
//      fade starts with blend_left = its blend time - the overshoot
//   -> a started second item is applied at blend_time - blend_left with
//      weight 1 - blend_left / blend_time; blend_left counts down, and
//      when it drops below 0 the first item goes and the second plays on
//      from its blend time (the channel does not advance in that step)
//   -> otherwise pos advances; at the first item's length it goes back to
//      0, and the item goes unless its animation loops.
//
// Positions used for applying are those from before the step's advance.
//
// Applying writes into nodes, whose handlers may call back into the player
// and change this queue. The step therefore applies copies of the items
// (which keep their animations alive) and looks at the queue afresh after
// every application, never through a link it held across one: what a
// handler did takes effect at once, as if it had been done between steps.
#pragma once

#include "animation/animation.h"
#include "scene/nodes/animation_links.h"
#include "types/list.h"

struct AnimationQueueItem {
	AnimationChannelLink *chanlink = nullptr; // the binding of the animation's tracks
	String name;
	IRef<Animation> animation; // kept alive even if its set drops it
	// While the item is second: seconds left before its fade-in starts;
	// -1 once started. The first item of an idle channel starts at once.
	float in_time = 0;
	float blend_time = 0; // length of its fade-in, seconds
};

class AnimationChannel {
public:
	typedef AnimationQueueItem QueueItem;

	// What writes an animation into the scene.
	class Applier {
	public:
		// The item's transform tracks at p_time, blended in with p_weight.
		virtual void apply_animation(const QueueItem *qi, float p_time, float p_weight) = 0;
		// The item's value keys that a step of p_delta from p_time passes.
		virtual void apply_value_tracks(const QueueItem *qi, float p_time, float p_delta) = 0;

	protected:
		~Applier() {}
	};

	List<QueueItem> queue; // the first item plays
	float pos = 0; // seconds into the playing animation
	float blend_left = -1; // seconds left of the fade that runs; negative when none does

	const QueueItem *get_second() const;
	QueueItem *get_second();
	// The name of the last item, "" for an idle channel.
	String get_last_name() const;
	bool has_item(const String &p_name) const;

	// The in_time a new item gets behind what is queued: p_in_time when it
	// is >= 0; otherwise 0 on an idle channel (which is also reset to pos 0
	// and no fade), the rest of the playing animation behind one item, or
	// the whole last animation behind more; never below 0.
	float get_queue_in_time(float p_in_time);
	// Keeps only the playing item and drops any fade.
	void clear_queue();
	// While fading (blend_left >= 0) the incoming item's position, blend
	// time - blend_left; otherwise pos; -1 when idle.
	float get_position() const;

	void step(float p_delta, Applier &p_applier);
};
