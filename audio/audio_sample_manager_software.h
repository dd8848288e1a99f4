// The sample store of the software mixer: at most MAX_SAMPLES samples whose
// data lives in one fixed area managed by a PoolAllocator.
//
// A sample's block is 4 guard bytes, the data, 4 guard bytes; the guards are
// zero after every store, so the mixer may read one value past either end.
// An allocation may compact the area and move other samples' data, so the
// mixer takes a sample's address afresh for every chunk, and every change
// made from the script thread runs under the audio lock.
#pragma once

#include "audio/audio_sample_manager.h"
#include "types/pool_allocator.h"

class AudioSampleManagerSoftware : public AudioSampleManager {
public:
	enum { MAX_SAMPLES = 256 };

private:
	struct Sample {
		PoolAllocator::ID pool_id = POOL_ALLOCATOR_INVALID_ID;
		bool active = false;
		bool stereo = false;
		int format = AUDIO_SAMPLE_FORMAT_PCM8;
		int loop_type = AUDIO_SAMPLE_LOOP_NONE;
		int loop_begin = 0; // frames
		int loop_end = 0; // frames
		int mix_rate = 1; // Hz
		// Which use of the record this is: a record freed and taken again
		// gets a new serial, so a voice of the freed sample can tell.
		Uint32 serial = 0;
	};

	PoolAllocator pool;
	Sample sample_data[MAX_SAMPLES];
	Uint32 serial_counter = 0; // the serial of the last sample created

	int data_size(AudioSampleID p_id) const; // bytes between the guards

public:
	AudioSampleID create(int p_format, bool p_stereo, int p_length) override;
	void store(AudioSampleID p_id, const void *p_data) override;
	void fetch(AudioSampleID p_id, void *p_buffer) const override;
	void free(AudioSampleID p_id) override;
	bool check(AudioSampleID p_id) const override;
	void set_mix_rate(AudioSampleID p_id, int p_freq) override;
	void set_loop_begin(AudioSampleID p_id, int p_frame) override;
	void set_loop_end(AudioSampleID p_id, int p_frame) override;
	void set_loop_type(AudioSampleID p_id, int p_type) override;
	int get_loop_begin(AudioSampleID p_id) const override;
	int get_loop_end(AudioSampleID p_id) const override;
	int get_loop_type(AudioSampleID p_id) const override;
	int get_mix_rate(AudioSampleID p_id) const override;
	int get_length(AudioSampleID p_id) const override;
	int get_format(AudioSampleID p_id) const override;
	bool is_stereo(AudioSampleID p_id) const override;

	// The first data byte (after the leading guard), valid until the next
	// create; for the mixer.
	const void *get_data_ptr(AudioSampleID p_id) const;
	// The serial of a live sample, 0 for any other id: ids are reused, so
	// the mixer keeps this beside the id of the sample a voice plays.
	Uint32 get_serial(AudioSampleID p_id) const { return check(p_id) ? sample_data[p_id].serial : 0; }

	// p_pool_size bytes of sample memory from the static pool.
	explicit AudioSampleManagerSoftware(int p_pool_size);
	~AudioSampleManagerSoftware() override;
};
