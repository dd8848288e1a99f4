// The store of the PCM samples the mixer plays. One singleton: the last
// store constructed registers itself, and the mixer, the sample objects and
// the format loaders find it through get_singleton.
#pragma once

#include "types/typedefs.h"

typedef int AudioSampleID;

enum {
	AUDIO_SAMPLE_INVALID_ID = -1,
};

enum AudioSampleFormat {
	AUDIO_SAMPLE_FORMAT_PCM8 = 0, // signed 8-bit
	AUDIO_SAMPLE_FORMAT_PCM16 = 1, // signed 16-bit, machine byte order
};

enum AudioSampleLoopType {
	AUDIO_SAMPLE_LOOP_NONE = 0,
	AUDIO_SAMPLE_LOOP_FORWARD = 1,
	AUDIO_SAMPLE_LOOP_PING_PONG = 2,
};

class AudioSampleManager {
	static AudioSampleManager *singleton;

public:
	static AudioSampleManager *get_singleton();

	// p_length is in frames; stereo data is interleaved, left first.
	virtual AudioSampleID create(int p_format, bool p_stereo, int p_length) = 0;
	// Copies the sample's whole data from p_data.
	virtual void store(AudioSampleID p_id, const void *p_data) = 0;
	// Copies the sample's whole data into p_buffer.
	virtual void fetch(AudioSampleID p_id, void *p_buffer) const = 0;
	virtual void free(AudioSampleID p_id) = 0;
	// True for a live sample; never reports.
	virtual bool check(AudioSampleID p_id) const = 0;
	virtual void set_mix_rate(AudioSampleID p_id, int p_freq) = 0;
	virtual void set_loop_begin(AudioSampleID p_id, int p_frame) = 0;
	virtual void set_loop_end(AudioSampleID p_id, int p_frame) = 0;
	virtual void set_loop_type(AudioSampleID p_id, int p_type) = 0;
	virtual int get_loop_begin(AudioSampleID p_id) const = 0;
	virtual int get_loop_end(AudioSampleID p_id) const = 0;
	virtual int get_loop_type(AudioSampleID p_id) const = 0;
	virtual int get_mix_rate(AudioSampleID p_id) const = 0;
	virtual int get_length(AudioSampleID p_id) const = 0;
	virtual int get_format(AudioSampleID p_id) const = 0;
	virtual bool is_stereo(AudioSampleID p_id) const = 0;

	AudioSampleManager();
	virtual ~AudioSampleManager();
};
