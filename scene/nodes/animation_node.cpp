/*
 * Turns requests by animation name into queue items and advances them with the scene. play, queue
 * and force_animation look the name up in the set, fetch its track binding and put an item into a
 * channel, so a set must be assigned first. _process later steps the channels, which call back
 * into this node's apply methods to write the targets. The constructor connects the private
 * handlers to the signals inherited from Node, through which properties, script calls and
 * processing arrive. The channels share the time scale, the bindings and the last animation name.
 */
#include "scene/nodes/animation_node.h"

#include <cmath>

String AnimationNode::get_type_static() {
	return "AnimationNode";
}

String AnimationNode::get_type() const {
	return get_type_static();
}

bool AnimationNode::is_type(const String &p_type) const {
	return p_type == get_type_static() || Node::is_type(p_type);
}

void AnimationNode::set_animation_set(IRef<AnimationSet> p_animation_set) {
	animation_set = p_animation_set;
}

IRef<AnimationSet> AnimationNode::get_animation_set() const {
	return animation_set;
}

void AnimationNode::play(String p_name, int p_channel) {
	FAIL_INDEX(p_channel, MAX_CHANNELS);
	// Clearing first leaves at most the playing item, so queue takes the blend time from that
	// animation to p_name, and the new item is second at once.
	clear_queue(p_channel);
	queue(p_name, 0, p_channel);
	last_animation_name = p_name;
}

void AnimationNode::queue(String p_name, float p_in_time, int p_channel) {
	FAIL_INDEX(p_channel, MAX_CHANNELS);
	FAIL_IF(animation_set.is_null());
	IRef<Animation> anim = animation_set->get_animation(p_name);
	FAIL_IF(anim.is_null());

	AnimationChannel &channel = channels[p_channel];
	// Read before the push, while the last item is still the one p_name will follow; the set's
	// blend time depends on this pair.
	String previous = channel.get_last_name();
	QueueItem qi;
	qi.name = p_name;
	qi.animation = anim;
	// Also has to come before the push, since it measures what is queued without the new item.
	qi.in_time = channel.get_queue_in_time(p_in_time);
	// Behind nothing there is no animation to fade from, so the first item of an idle channel gets
	// 0.
	qi.blend_time = previous.empty() ? 0 : animation_set->get_blend_time(previous, p_name);
	qi.chanlink = get_channel_link(p_name, anim, false);
	// The item is pushed only once its link is known, because applying it reads chanlink without a
	// null check.
	FAIL_IF(!qi.chanlink);
	channel.queue.push_back(qi);
}

void AnimationNode::clear_queue(int p_channel) {
	FAIL_INDEX(p_channel, MAX_CHANNELS);
	channels[p_channel].clear_queue();
}

void AnimationNode::force_animation(String p_name, int p_channel) {
	FAIL_INDEX(p_channel, MAX_CHANNELS);
	FAIL_IF(animation_set.is_null());
	IRef<Animation> anim = animation_set->get_animation(p_name);
	FAIL_IF(anim.is_null());
	// Comes after the lookup, so an unknown name leaves the channel's queue and fade as they were.
	clear_queue(p_channel);
	// in_time and blend_time keep their default of 0: they matter for a second item, and this one
	// goes in front.
	QueueItem qi;
	qi.name = p_name;
	qi.animation = anim;
	qi.chanlink = get_channel_link(p_name, anim, false);
	FAIL_IF(!qi.chanlink);
	channels[p_channel].queue.push_front(qi);
}

bool AnimationNode::is_queued(String p_name, int p_channel) const {
	FAIL_INDEX_V(p_channel, MAX_CHANNELS, false);
	FAIL_IF_V(animation_set.is_null(), false);
	return channels[p_channel].has_item(p_name);
}

bool AnimationNode::is_active(int p_channel) const {
	FAIL_INDEX_V(p_channel, MAX_CHANNELS, false);
	return !channels[p_channel].queue.empty();
}

float AnimationNode::get_animation_pos(int p_channel) const {
	FAIL_INDEX_V(p_channel, MAX_CHANNELS, -2);
	return channels[p_channel].get_position();
}

String AnimationNode::get_animation_name(int p_channel) {
	FAIL_INDEX_V(p_channel, MAX_CHANNELS, "");
	// The name is shared by all channels, so an idle channel may answer with one that was played
	// or asked for on another.
	if (channels[p_channel].queue.empty())
		return last_animation_name;
	if (channels[p_channel].blend_left >= 0) {
		// get_second gives null below two items, so the size is checked before its name is read.
		FAIL_IF_V(channels[p_channel].queue.size() < 2, "");
		last_animation_name = channels[p_channel].get_second()->name;
	} else {
		last_animation_name = channels[p_channel].queue.begin()->get().name;
	}
	return last_animation_name;
}

void AnimationNode::set_current_animation_time(float p_time, int p_channel) {
	FAIL_INDEX(p_channel, MAX_CHANNELS);
	// A NaN position never comes back: every later step keeps it NaN, so
	// the channel would never end.
	FAIL_IF(std::isnan(p_time));
	// Nor is a time before the start taken: no track can be sampled there,
	// and every step would report each track until the position came back
	// to 0 (from far enough back, never).
	FAIL_IF(p_time<0);
	AnimationChannel &channel = channels[p_channel];
	if (channel.queue.empty())
		return;
	// A copy: the targets' handlers may change the queue.
	QueueItem current = channel.queue.begin()->get();
	// Written at once, so the targets show the new time without waiting for a step. Only the
	// transform tracks are applied; value keys are left to the steps.
	apply_animation(&current, p_time, 1);
	channel.pos = p_time;
}

void AnimationNode::set_time_scale(float p_time_scale) {
	// A NaN scale would make every position NaN for good: no later scale
	// could bring a channel back, and nothing would ever end.
	FAIL_IF(std::isnan(p_time_scale));
	// Nor an endless one: a step of no time (a paused main loop) would make
	// the position NaN.
	FAIL_IF(std::isinf(p_time_scale));
	time_scale = p_time_scale;
}

float AnimationNode::get_time_scale() const {
	return time_scale;
}

void AnimationNode::_process(Uint32 p_callback, float p_delta) {
	// Waits and fades are counted with the scaled time as well: at scale 2 a step of 1/30 s takes
	// 1/15 s off a fade, so a blend time of 0.5 s lasts about 0.25 s of scene time.
	float delta = p_delta * time_scale;
	for (int i = 0; i < MAX_CHANNELS; i++)
		channels[i].step(delta, *this);
}

/* Properties and calls */

void AnimationNode::_set(const String &p_path, const Variant &p_value) {
	// Goes through the setters, so a time scale from a script or a stored scene meets the same NaN
	// and infinity checks as one set from code.
	if (p_path == "animation_set")
		set_animation_set(p_value.get_IOBJ());
	else if (p_path == "time_scale")
		set_time_scale(p_value.get_number_checked());
}

void AnimationNode::_get(const String &p_path, Variant &r_value) {
	// For a path that is neither of the two, r_value stays as it came.
	if (p_path == "animation_set")
		r_value = IObjRef(animation_set);
	else if (p_path == "time_scale")
		r_value = time_scale;
}

void AnimationNode::_get_property_list(List<PropertyInfo> *p_list) {
	p_list->push_back(PropertyInfo(Variant::IOBJ, "animation_set"));
	p_list->push_back(PropertyInfo(Variant::REAL, "time_scale"));
}

// The range is only a hint: set_time_scale itself also takes 0 or 20.
void AnimationNode::_get_property_hint(const String &p_path, PropertyHint &r_hint) {
	if (p_path == "animation_set")
		r_hint = PropertyHint(PropertyHint::HINT_IOBJ_TYPE, "AnimationSet");
	else if (p_path == "time_scale")
		r_hint = PropertyHint(PropertyHint::HINT_RANGE, "0.01,16,0.01");
}

static const char *const PLAY_METHOD_PREFIX = "play:";
// Has to match the number of characters in PLAY_METHOD_PREFIX, or _call no longer recognizes the
// names that _get_method_list offers.
static const int PLAY_METHOD_PREFIX_LENGTH = 5;

// "play" queues behind what plays; "play:<name>" replaces it on channel 0.
void AnimationNode::_call(const String &p_method, const List<Variant> &p_params, Variant &r_result) {
	if (p_method == "play") {
		// The three parameters are read by index below, so a shorter call is refused before
		// anything is queued.
		FAIL_IF(p_params.size()<3);
		queue(p_params[0].get_string(), p_params[1].get_real(), p_params[2].get_int());
	} else if (p_method.left(PLAY_METHOD_PREFIX_LENGTH) == PLAY_METHOD_PREFIX) {
		play(p_method.right(PLAY_METHOD_PREFIX_LENGTH - 1), 0);
	}
}

void AnimationNode::_get_method_list(List<MethodInfo> *p_list) {
	MethodInfo play_method("play");
	// The order here is the order in which _call reads the parameters: name, in_time, channel.
	play_method.parameters.push_back(MethodInfo::ParamInfo(Variant::STRING, "name"));
	play_method.parameters.push_back(MethodInfo::ParamInfo(Variant::REAL, "in_time"));
	play_method.parameters.push_back(MethodInfo::ParamInfo(Variant::INT, "channel"));
	p_list->push_back(play_method);
	if (animation_set.is_null())
		return;
	List<String> names;
	// Asked of the set at each call, so the list follows a changed set; an animation "walk"
	// appears as "play:walk".
	animation_set->get_animation_list(&names);
	for (const List<String>::Iterator *name = names.begin(); name; name = name->next())
		p_list->push_back(MethodInfo(PLAY_METHOD_PREFIX + name->get()));
}

AnimationNode::AnimationNode() {
	// The game and editor bits are both set, so animations run in the editor as well as in a game.
	set_process_flags(MODE_FLAG_GAME | MODE_FLAG_EDITOR | CALLBACK_FLAG_NORMAL);
	// A new property needs its branch in _set, _get and _get_property_list, and in
	// _get_property_hint if it has a hint.
	set_signal.connect(Method2<const String &, const Variant &>(this, &AnimationNode::_set));
	get_signal.connect(Method2<const String &, Variant &>(this, &AnimationNode::_get));
	get_property_list_signal.connect(Method1<List<PropertyInfo> *>(this, &AnimationNode::_get_property_list));
	get_property_hint_signal.connect(Method2<const String &, PropertyHint &>(this, &AnimationNode::_get_property_hint));
	call_signal.connect(Method3<const String &, const List<Variant> &, Variant &>(this, &AnimationNode::_call));
	get_method_list_signal.connect(Method1<List<MethodInfo> *>(this, &AnimationNode::_get_method_list));
	process_signal.connect(Method2<Uint32, float>(this, &AnimationNode::_process));
}

// Members are destroyed in reverse order of declaration, so the channels, whose items point into
// the link tables, go before those tables.
AnimationNode::~AnimationNode() {
}
