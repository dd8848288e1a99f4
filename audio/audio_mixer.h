// AudioMixer: the voices that play samples of the sample store.
//
// A voice id names one use of a voice: it is index + check x 64, where the
// check is taken anew at every allocation, so an id handed out before goes
// stale once its voice is reused. Every operation but mix and set_mix_rate
// takes a voice id; the software mixer runs on the audio thread, where the
// server's effect commands and the module player's ticks reach it.
//
// chunk_signal is emitted once per mixed chunk, before the voices are mixed,
// with the chunk's length in microseconds: players that drive voices in time
// (the module player) connect their clock to it, and a voice they stop from
// there is ramped out within that chunk.
#pragma once

#include "audio/audio_sample_manager.h"
#include "types/signals/signals.h"

typedef int AudioVoiceID;

enum {
	AUDIO_VOICE_INVALID_ID = -1,
};

class AudioMixer {
public:
	Signal<Method1<unsigned int>> chunk_signal;

	// A voice playing p_sample from its start, or AUDIO_VOICE_INVALID_ID.
	// p_offset is taken for the module player and ignored.
	virtual AudioVoiceID voice_alloc(AudioSampleID p_sample, int p_offset) = 0;
	virtual void voice_stop(AudioVoiceID p_voice) = 0;
	virtual void voice_set_volume(AudioVoiceID p_voice, Uint8 p_volume) = 0;
	virtual void voice_set_pan(AudioVoiceID p_voice, Uint8 p_pan, Uint8 p_depth) = 0;
	// Playback rate in Hz.
	virtual void voice_set_speed(AudioVoiceID p_voice, int p_hz) = 0;
	virtual void voice_set_filter(AudioVoiceID p_voice, bool p_enabled, int p_cutoff, Uint8 p_resonance) = 0;
	virtual void voice_set_chorus(AudioVoiceID p_voice, Uint8 p_chorus) = 0;
	virtual void voice_set_reverb(AudioVoiceID p_voice, Uint8 p_reverb) = 0;
	virtual Uint8 voice_get_volume(AudioVoiceID p_voice) const = 0;
	virtual Uint8 voice_get_pan(AudioVoiceID p_voice) const = 0;
	virtual Uint8 voice_get_depth(AudioVoiceID p_voice) const = 0;
	virtual int voice_get_speed(AudioVoiceID p_voice) const = 0;
	virtual Uint8 voice_get_chorus(AudioVoiceID p_voice) const = 0;
	virtual Uint8 voice_get_reverb(AudioVoiceID p_voice) const = 0;
	// True while the id names a playing voice; safe from any thread.
	virtual bool voice_is_active(AudioVoiceID p_voice) const = 0;

	// The server's side: the output rate in Hz before each block, then the
	// block itself, p_frames stereo frames written over p_buffer.
	virtual void set_mix_rate(int p_mix_rate) = 0;
	virtual int mix(Sint32 *p_buffer, int p_frames) = 0;

	virtual ~AudioMixer() {}
};
