/*
 * Ties scripts to the sample store and the audio server by name: call turns method names into
 * load, play, play_multi and stop, and get answers property names with the store's values. load
 * obtains sample_id, play_multi hands it to the server and keeps the returned fx_id, and change,
 * stop and is_playing then address that effect. Store and server are looked up at each use and
 * tested for null, so an object can outlive either.
 */
#include "audio/audio_sample.h"

#include "fileio/audio_loader.h"
#include "fileio/load_failure.h"

String AudioSample::get_type_static() {
	return "AudioSample";
}

String AudioSample::get_type() const {
	return get_type_static();
}

bool AudioSample::is_type(const String &p_type) const {
	return p_type == get_type_static() || IAPI::is_type(p_type);
}

void AudioSample::set(String p_path, const Variant &p_value) {
}

// A held id is not enough: the store must still know it, or even "file" reads as NIL.
Variant AudioSample::get(String p_path) {
	AudioSampleManager *store = AudioSampleManager::get_singleton();
	if (!store || !store->check(sample_id))
		return Variant();
	if (p_path == "length")
		return store->get_length(sample_id);
	if (p_path == "rate (hz)")
		return store->get_mix_rate(sample_id);
	if (p_path == "format")
		return store->get_format(sample_id) == AUDIO_SAMPLE_FORMAT_PCM16 ? "PCM16" : "PCM8";
	if (p_path == "stereo")
		return store->is_stereo(sample_id);
	if (p_path == "loop_type")
		return store->get_loop_type(sample_id);
	if (p_path == "loop_begin")
		return store->get_loop_begin(sample_id);
	if (p_path == "loop_end")
		return store->get_loop_end(sample_id);
	if (p_path == "file")
		return file;
	return Variant();
}

void AudioSample::get_property_list(List<PropertyInfo> *p_list) {
	// instance_func looks up the same "file" key in its creation parameters, so the two names must
	// stay equal.
	if (!file.empty())
		p_list->push_back(PropertyInfo(Variant::STRING, "file", PropertyInfo::USAGE_CREATION_PARAM));
	p_list->push_back(PropertyInfo(Variant::INT, "length"));
	p_list->push_back(PropertyInfo(Variant::INT, "rate (hz)"));
	p_list->push_back(PropertyInfo(Variant::STRING, "format"));
	p_list->push_back(PropertyInfo(Variant::BOOL, "stereo"));
	p_list->push_back(PropertyInfo(Variant::INT, "loop_type"));
	p_list->push_back(PropertyInfo(Variant::INT, "loop_begin"));
	p_list->push_back(PropertyInfo(Variant::INT, "loop_end"));
}

IAPI::PropertyHint AudioSample::get_property_hint(String p_path) const {
	if (p_path == "file")
		return PropertyHint(PropertyHint::HINT_FILE, ".wav;.ogg");
	if (p_path == "length" || p_path == "loop_begin" || p_path == "loop_end")
		return PropertyHint(PropertyHint::HINT_RANGE, "0,10000000");
	if (p_path == "rate (hz)")
		return PropertyHint(PropertyHint::HINT_RANGE, "1,192000");
	if (p_path == "loop_type")
		return PropertyHint(PropertyHint::HINT_ENUM, "Disabled,Forward,Ping-Poing");
	return PropertyHint();
}

Variant AudioSample::call(String p_method, const List<Variant> &p_params) {
	if (p_method == "load") {
		FAIL_IF_V(p_params.size()!=1, Variant());
		// The Error of load is dropped here; a script gets NIL whether or not the file loaded.
		load(p_params[0].get_string());
	} else if (p_method == "play") {
		play();
	} else if (p_method == "play_multi") {
		play_multi();
	} else if (p_method == "stop") {
		stop();
	}
	return Variant();
}

void AudioSample::get_method_list(List<MethodInfo> *p_list) {
	MethodInfo load_method("load");
	load_method.parameters.push_back(MethodInfo::ParamInfo(Variant::STRING, "file", PropertyHint(PropertyHint::HINT_FILE, ".wav;.ogg")));
	p_list->push_back(load_method);
	p_list->push_back(MethodInfo("play"));
	p_list->push_back(MethodInfo("play_multi"));
	p_list->push_back(MethodInfo("stop"));
}

Error AudioSample::load(String p_path) {
	AudioSampleManager *store = AudioSampleManager::get_singleton();
	// The old sample goes before the new one is read, so its pool space is free for the new data,
	// but a failed load does not bring it back. fx_id is left alone, so stop still addresses an
	// effect started from the old sample.
	if (sample_id != AUDIO_SAMPLE_INVALID_ID && store)
		store->free(sample_id);
	sample_id = AUDIO_SAMPLE_INVALID_ID;
	file = String();

	AudioSampleID loaded = AudioLoader::load_sample(p_path);
	if (loaded == AUDIO_SAMPLE_INVALID_ID) {
		// The loaders' reports name the step; this one names the file.
		report_load_failure("sound", p_path, ERR_FILE_CANT_OPEN);
		return ERR_FILE_CANT_OPEN;
	}
	sample_id = loaded;
	file = p_path;
	call_changed_signal("");
	return OK;
}

void AudioSample::play(const AudioServer::FxParams *p_params) {
	AudioSampleID id = sample_id;
	FAIL_IF(id==AUDIO_SAMPLE_INVALID_ID);
	// Comes after the id test, so play with nothing loaded leaves a running effect alone, and
	// before play_multi, which overwrites the fx_id that stop needs.
	stop();
	play_multi(p_params);
}

void AudioSample::play_multi(const AudioServer::FxParams *p_params) {
	AudioSampleID id = sample_id;
	FAIL_IF(id==AUDIO_SAMPLE_INVALID_ID);
	AudioServer *server = AudioServer::get_singleton();
	FAIL_IF(!server);
	// Only the newest effect is remembered: after two calls in a row, the first effect is out of
	// reach of stop, change and is_playing.
	fx_id = server->play_fx(id, p_params);
}

void AudioSample::change(const AudioServer::FxParams *p_params) {
	int sfxid = fx_id;
	FAIL_IF(sfxid==AUDIO_FX_INVALID_ID);
	FAIL_IF(!p_params);
	AudioServer *server = AudioServer::get_singleton();
	FAIL_IF(!server);
	server->change_fx(sfxid, p_params);
}

void AudioSample::stop() {
	AudioServer *server = AudioServer::get_singleton();
	if (fx_id == AUDIO_FX_INVALID_ID || !server)
		return;
	server->stop_fx(fx_id);
	// Forgetting the id makes a second stop do nothing and a later change fail its first test.
	fx_id = AUDIO_FX_INVALID_ID;
}

bool AudioSample::is_playing() const {
	// The server reports an id it cannot index; never having played is no
	// error, just silence.
	AudioServer *server = AudioServer::get_singleton();
	if (fx_id == AUDIO_FX_INVALID_ID || !server)
		return false;
	return server->is_fx_active(fx_id);
}

bool AudioSample::is_loaded() const {
	AudioSampleManager *store = AudioSampleManager::get_singleton();
	return store && store->check(sample_id);
}

IAPIRef AudioSample::instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	IRef<AudioSample> sample;
	sample.create();
	const Variant *path = p_params.getptr("file");
	// A failed load still returns the object, just with no sample held; is_loaded tells the two
	// apart.
	if (!sample.is_null() && path)
		sample->load(path->get_string());
	return sample;
}

AudioSample::~AudioSample() {
	AudioSampleManager *store = AudioSampleManager::get_singleton();
	// The store clears its singleton when destroyed, so a sample object that dies later finds null
	// here and skips the free.
	if (sample_id != AUDIO_SAMPLE_INVALID_ID && store)
		store->free(sample_id);
}
