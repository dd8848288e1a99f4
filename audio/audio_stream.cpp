/*
 * Turns script calls by name into state changes: call matches the name and runs play, pause or
 * stop, which hand over to the subclass's set_status.
 */
#include "audio/audio_stream.h"

String AudioStream::get_type_static() {
	return "AudioStream";
}

String AudioStream::get_type() const {
	return get_type_static();
}

bool AudioStream::is_type(const String &p_type) const {
	return p_type == get_type_static() || IAPI::is_type(p_type);
}

Variant AudioStream::call(String p_method, const List<Variant> &p_params) {
	// Parameters are ignored, and an unknown name falls through without a report.
	if (p_method == "play")
		play();
	else if (p_method == "pause")
		pause();
	else if (p_method == "stop")
		stop();
	else if (p_method == "needs_presave")
		return Variant(true);
	return Variant();
}

void AudioStream::get_method_list(List<MethodInfo> *p_list) {
	// needs_presave is left out, though call answers it.
	p_list->push_back(MethodInfo("play"));
	p_list->push_back(MethodInfo("pause"));
	p_list->push_back(MethodInfo("stop"));
}
