// AudioServer: what samples, streams and scripts talk to for sound.
//
// One server exists in a running program (start-up makes the platform's
// driver, which derives from the software server); its constructor makes it
// the singleton. A server made while another is the singleton (a script's)
// leaves the role to that one. Effects are samples of the sample store
// played with a set of parameters and named by effect ids; output streams
// are methods that the server calls once per mixed block to add their
// frames. lock and unlock are the driver's audio lock: the script thread
// holds it while it changes anything the audio thread reads.
#pragma once

#include <atomic>

#include "audio/audio_sample_manager.h"
#include "types/signals/method.h"

class AudioMixer;

enum {
	AUDIO_FX_INVALID_ID = -1,
};

class AudioServer {
	static AudioServer *singleton;

	// Read by the audio thread while the script thread may set them; 0..1.
	std::atomic<float> music_volume;
	std::atomic<float> sfx_volume;

public:
	// How an effect plays. The defaults are what a missing record stands for.
	struct FxParams {
		float volume = 1.0f; // 1.0 = full
		float pan = 0.5f; // 0.0 left, 1.0 right
		float depth = 0.5f; // kept with the pan
		float rate_shift = 1.0f; // speed factor on the sample's own rate
		float cutoff = -1.0f; // low-pass cutoff in Hz; negative = no filter
		float resonance = 0.0f; // 0.0 to 1.0
		float chorus = 0.0f; // send level, 0.0 to 1.0
		float reverb = 0.0f; // send level, 0.0 to 1.0
	};

	// The server made when none existed, while it lives; null otherwise.
	static AudioServer *get_singleton();

	// Volumes are linear, 0..1. A NaN or an infinity is reported and changes
	// nothing; a value outside 0..1 is reported and held at the nearer end.
	void set_music_volume(float p_volume);
	float get_music_volume() const;
	void set_sfx_volume(float p_volume);
	float get_sfx_volume() const;

	virtual AudioMixer *get_mixer() = 0;
	// p_method adds its frames to each mixed block (buffer, frames). The
	// caller holds the audio lock around both calls.
	virtual void request_output_stream(const Method2<Sint32 *, int> &p_method) = 0;
	virtual void cancel_output_stream(const Method2<Sint32 *, int> &p_method) = 0;
	// The rate of the last mixed block, in Hz.
	virtual int get_stream_mix_rate() const = 0;
	// The new effect's id, or AUDIO_FX_INVALID_ID; null params mean the defaults.
	virtual int play_fx(AudioSampleID p_sample, const FxParams *p_fx_params = nullptr) = 0;
	virtual void change_fx(int p_fx, const FxParams *p_fx_params) = 0;
	virtual Error get_fx_params(int p_fx, FxParams *r_fx_params) const = 0;
	virtual bool is_fx_active(int p_fx) const = 0;
	virtual void stop_fx(int p_fx) = 0;
	virtual void lock() = 0;
	virtual void unlock() = 0;

	AudioServer();
	virtual ~AudioServer();
};
