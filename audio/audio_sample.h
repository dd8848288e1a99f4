// AudioSample: the engine object through which scripts load a sound file
// into the sample store and play it as an effect on the audio server.
//
// It holds at most one sample of the store and remembers the effect it last
// started. Its properties describe the sample and are read-only: set never
// changes anything. "file" is listed (as the creation parameter) only while
// a file is loaded, so a stored sample is re-created by loading its file
// again; the type is registered as shared, one live object per stored id.
//
// Invariant: `file` is empty exactly while no sample is held (sample_id -1),
// so a failed load never leaves a name that does not match the data.
#pragma once

#include "audio/audio_sample_manager.h"
#include "audio/audio_server.h"
#include "types/iapi/iapi.h"

class AudioSample : public IAPI {
	int fx_id = AUDIO_FX_INVALID_ID; // the effect last started by play or play_multi
	AudioSampleID sample_id = AUDIO_SAMPLE_INVALID_ID; // -1 while nothing is loaded
	String file; // the path last loaded successfully

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// Does nothing: every property is read-only.
	void set(String p_path, const Variant &p_value) override;
	// NIL for every path while no live sample is held.
	Variant get(String p_path) override;
	void get_property_list(List<PropertyInfo> *p_list) override;
	// "load" (one parameter, the path), "play", "play_multi", "stop"; NIL.
	Variant call(String p_method, const List<Variant> &p_params) override;
	void get_method_list(List<MethodInfo> *p_list) override;

	// The editor hints of the properties. This is the sample's own
	// operation, not an override: callers holding the object as an IAPI keep
	// the empty hint of IAPI::get_property_hint, and only those that know
	// the sample (its script method) get these.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
	virtual PropertyHint get_property_hint(String p_path) const;
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

	// Frees the held sample, then asks the format loaders for p_path.
	// ERR_FILE_CANT_OPEN, with nothing held, when none takes the file.
	Error load(String p_path);
	// Stops the effect started before, then plays the sample with
	// p_params (null for the defaults).
	void play(const AudioServer::FxParams *p_params = nullptr);
	// Plays the sample again and lets the effect started before play on.
	void play_multi(const AudioServer::FxParams *p_params = nullptr);
	void change(const AudioServer::FxParams *p_params);
	// Stops the effect last started, and forgets it.
	void stop();
	bool is_playing() const;
	bool is_loaded() const;
	AudioSampleID get_sample_ID() const { return sample_id; }

	// The instance function of "AudioSample": a new, managed sample that
	// has loaded the creation parameter "file" when there is one.
	static IAPIRef instance_func(const String &p_type, const Table<String, Variant> &p_params);

	AudioSample() {}
	// Frees the sample. An effect still playing it is not stopped: its
	// voice ends at the mixer's next chunk, when the store no longer knows
	// the sample.
	~AudioSample() override;
};
