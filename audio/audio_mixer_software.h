// The software mixer: up to MAX_VOICES voices, each a sample of the sample
// store played at its own rate, volume and pan, mixed into stereo frames of
// 32-bit values.
//
// Mixing runs in chunks of CHUNK_FRAMES frames. mix hands the caller's block
// out of the current chunk and mixes the next one whenever it runs dry, so
// the caller's block size never changes what is heard:
//
//   mix(buffer, frames)
//     chunk empty? -> mix_chunk: clear, emit chunk_signal, every active
//                     voice in index order (mix_voice: gains, increment,
//                     then pieces between loop points and ends)
//     copy what is left of the chunk, up to the frames still wanted
//
// Positions are frames x 8192 (13 fractional bits) and samples are read
// with linear interpolation. A change of volume or pan ramps linearly over
// the next chunk; a new voice starts at its gains at once.
//
// Threads: everything runs on the audio thread, except voice_is_active,
// which the script thread calls without a lock (the effect-slot search), so
// the fields it reads are atomic. Sample data and records are changed by the
// script thread only under the audio lock. Mixing allocates nothing and
// takes no lock.
#pragma once

#include <atomic>

#include "audio/audio_mixer.h"

class AudioSampleManagerSoftware;

class AudioMixerSoftware : public AudioMixer {
public:
	enum {
		MAX_VOICES = 64,
		CHUNK_FRAMES = 256,
		FRACTION_BITS = 13, // of a position or an increment
		// The last check a voice id carries: 0x1FFFFFF x 64 + 63 is the
		// largest positive int, so every id stays positive.
		CHECK_MAX = 0x1FFFFFF,
	};

private:
	struct Voice {
		AudioSampleID sample = AUDIO_SAMPLE_INVALID_ID;
		// The store's serial of that sample when the voice began: the id
		// alone may name a newer sample once the first is freed.
		Uint32 sample_serial = 0;
		Sint64 position = 0; // frames x 8192
		Sint32 increment = 1; // frames x 8192 per output frame; its sign is the direction
		int gain_left = 0, gain_right = 0; // this chunk's, 0..65025
		int previous_gain_left = 0, previous_gain_right = 0; // the last chunk's
		Uint8 volume = 255;
		Uint8 pan = 128; // 0 left, 255 right
		Uint8 depth = 128; // kept with the pan; mixing ignores it
		Uint8 chorus = 0;
		Uint8 reverb = 0;
		Uint32 speed = 1; // Hz
		// Low-pass filter settings: kept and handed back, never applied.
		bool filter_enabled = false;
		int filter_cutoff = 0; // Hz
		Uint8 filter_resonance = 0;
		int filter_coefficients[3] = {}; // scaled by 128
		int filter_previous_coefficients[3] = {};
		int filter_history[4] = {};
		bool first_mix = false; // true until the voice's first chunk
		// What voice_is_active reads from the script thread. check is set
		// before active is published, so a reader that sees a voice active
		// sees its check.
		std::atomic<int> check{ -1 };
		std::atomic<bool> active{ false };
	};

	Voice voices[MAX_VOICES];
	int mix_rate = 44100; // Hz
	Sint32 chunk[CHUNK_FRAMES * 2]; // left, right
	int mix_chunk_left = 0; // frames of the chunk not handed out yet
	Uint32 check_counter = 1; // 1..CHECK_MAX
	bool mixing = false; // while a chunk is mixed (and its signal runs)

	// The index of a current voice id, or -1.
	int voice_index(AudioVoiceID p_voice) const;
	// The voice of a current id; null, with the index report, for any other.
	Voice *current_voice(AudioVoiceID p_voice);
	const Voice *current_voice(AudioVoiceID p_voice) const;
	void set_filter_coefficients(Voice &p_voice, int p_cutoff, Uint8 p_resonance) const;
	void mix_chunk();
	void mix_voice(Voice &p_voice, const AudioSampleManagerSoftware *p_store);

public:
	AudioVoiceID voice_alloc(AudioSampleID p_sample, int p_offset) override;
	// From a handler of chunk_signal a sounding voice is ramped to silence
	// within the chunk being mixed; elsewhere it stops at once. A stale id
	// does nothing.
	void voice_stop(AudioVoiceID p_voice) override;
	void voice_set_volume(AudioVoiceID p_voice, Uint8 p_volume) override;
	void voice_set_pan(AudioVoiceID p_voice, Uint8 p_pan, Uint8 p_depth) override;
	void voice_set_speed(AudioVoiceID p_voice, int p_hz) override;
	void voice_set_filter(AudioVoiceID p_voice, bool p_enabled, int p_cutoff, Uint8 p_resonance) override;
	void voice_set_chorus(AudioVoiceID p_voice, Uint8 p_chorus) override;
	void voice_set_reverb(AudioVoiceID p_voice, Uint8 p_reverb) override;
	Uint8 voice_get_volume(AudioVoiceID p_voice) const override;
	Uint8 voice_get_pan(AudioVoiceID p_voice) const override;
	Uint8 voice_get_depth(AudioVoiceID p_voice) const override;
	int voice_get_speed(AudioVoiceID p_voice) const override;
	Uint8 voice_get_chorus(AudioVoiceID p_voice) const override;
	Uint8 voice_get_reverb(AudioVoiceID p_voice) const override;
	bool voice_is_active(AudioVoiceID p_voice) const override;

	// A rate of 0 or less is refused with a report (the last one stays).
	void set_mix_rate(int p_mix_rate) override;
	int get_mix_rate() const { return mix_rate; }
	// Writes p_frames stereo frames over p_buffer; returns p_frames.
	int mix(Sint32 *p_buffer, int p_frames) override;

	// The check the next allocation takes. Tests only: reaching the wrap by
	// allocating would take 2^25 allocations.
	void set_check_counter_for_tests(Uint32 p_check) { check_counter = p_check; }
	// Whether mono voices are mixed eight frames at a time, where the
	// processor can, or four (the same output either way). Tests only, so
	// that both ways are heard; every mixer shares the choice.
	static void set_wide_vectors_for_tests(bool p_wide);

	AudioMixerSoftware();
};
