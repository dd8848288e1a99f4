/*
 * Runs a queue of animations through waiting, cross-fading and ending, while the owner's Applier
 * does the writing. pos belongs to the first item and blend_left to the second. get_queue_in_time
 * measures the queue for an item about to be added, so it must be called before the push; step
 * then counts that time down.
 */
#include "scene/nodes/animation_channel.h"

const AnimationChannel::QueueItem *AnimationChannel::get_second() const {
	const List<QueueItem>::Iterator *first = queue.begin();
	const List<QueueItem>::Iterator *second = first ? first->next() : nullptr;
	return second ? &second->get() : nullptr;
}

AnimationChannel::QueueItem *AnimationChannel::get_second() {
	List<QueueItem>::Iterator *first = queue.begin();
	List<QueueItem>::Iterator *second = first ? first->next() : nullptr;
	return second ? &second->get() : nullptr;
}

String AnimationChannel::get_last_name() const {
	String name;
	for (const List<QueueItem>::Iterator *item = queue.begin(); item; item = item->next())
		name = item->get().name;
	return name;
}

bool AnimationChannel::has_item(const String &p_name) const {
	for (const List<QueueItem>::Iterator *item = queue.begin(); item; item = item->next()) {
		if (item->get().name == p_name)
			return true;
	}
	return false;
}

float AnimationChannel::get_queue_in_time(float p_in_time) {
	// Written so that NaN counts as "after what is queued": a NaN in_time
	// would be neither waiting nor started, and the item would never play.
	if (p_in_time >= 0)
		return p_in_time;

	float in_time = 0;
	if (queue.empty()) {
		pos = 0;
		blend_left = -1;
	} else if (queue.size() == 1) {
		// With a length of 2 s and pos at 0.5 the new item waits 1.5 s.
		in_time = queue.begin()->get().animation->get_length() - pos;
	} else {
		const List<QueueItem>::Iterator *last = queue.begin();
		while (last->next())
			last = last->next();
		in_time = last->get().animation->get_length();
	}
	// pos can lie past the end after a seek: length 2 and pos 3 give -1, which step would take for
	// an item already started.
	return in_time >= 0 ? in_time : 0;
}

void AnimationChannel::clear_queue() {
	while (queue.size() > 1) {
		List<QueueItem>::Iterator *last = queue.begin();
		while (last->next())
			last = last->next();
		queue.erase(last);
	}
	blend_left = -1;
}

float AnimationChannel::get_position() const {
	if (queue.empty())
		return -1;
	const QueueItem *second = get_second();
	if (blend_left >= 0 && second)
		return second->blend_time - blend_left;
	return pos;
}

void AnimationChannel::step(float p_delta, Applier &p_applier) {
	if (queue.empty())
		return;
	{
		QueueItem current = queue.begin()->get();
		p_applier.apply_animation(&current, pos, 1);
		p_applier.apply_value_tracks(&current, pos, p_delta);
	}

	QueueItem *next = get_second();
	if (next && next->in_time >= 0) {
		next->in_time -= p_delta;
		if (next->in_time < 0) {
			// in_time is below 0 here, so adding it takes off the overshoot: 0.02 s to wait, a
			// step of 0.03 and a blend time of 0.5 leave 0.49 of the fade.
			blend_left = next->blend_time + next->in_time;
			next->in_time = -1;
		}
	}

	next = get_second();
	if (next && next->in_time < 0) {
		QueueItem incoming = *next;
		// A blend time of 0 would divide by zero in the weight; such an item is skipped here,
		// takes over below and is first applied in the next step.
		if (incoming.blend_time > 0 && blend_left >= 0) {
			float weight = 1 - blend_left / incoming.blend_time;
			if (weight > 0) {
				float time = incoming.blend_time - blend_left;
				p_applier.apply_animation(&incoming, time, weight);
				p_applier.apply_value_tracks(&incoming, time, p_delta);
			}
		}

		// Handlers may have ended the fade meanwhile (clear_queue), or put
		// another animation in front: then this step goes on as playing.
		next = get_second();
		if (next && next->in_time < 0) {
			blend_left -= p_delta;
			if (blend_left < 0) {
				queue.erase(queue.begin());
				// The fade has already brought this item to about its blend time, so it goes on
				// from there instead of starting over.
				pos = queue.begin()->get().blend_time;
				blend_left = -1;
				return;
			}
		}
	}

	if (queue.empty())
		return;
	pos += p_delta;
	const QueueItem &current = queue.begin()->get();
	if (pos >= current.animation->get_length()) {
		pos = 0;
		if (!current.animation->has_loop())
			queue.erase(queue.begin());
	}
}
