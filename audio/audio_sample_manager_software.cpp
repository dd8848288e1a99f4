/*
 * Keeps sample records in a fixed array whose index is the sample id, with the audio bytes in pool
 * blocks. create claims the first inactive record and a zeroed block, store fills the block, and
 * the setters adjust rate and loop. No frame count is stored: get_length derives it from the block
 * size, and the loop setters clamp against it. Changes to a live record or its data are made under
 * the audio lock, while the plain getters read without it.
 */
#include "audio/audio_sample_manager_software.h"

#include <cstring>

#include "audio/audio_lock.h"

// Bytes on each side of the data. Four hold one whole stereo PCM16 frame, the largest frame a
// sample can have.
enum { GUARD_BYTES = 4 };

AudioSampleManagerSoftware::AudioSampleManagerSoftware(int p_pool_size) :
		pool(p_pool_size) {
}

AudioSampleManagerSoftware::~AudioSampleManagerSoftware() {
	for (int i = 0; i < MAX_SAMPLES; i++) {
		if (sample_data[i].active)
			pool.free(sample_data[i].pool_id);
	}
}

// Relies on the pool reporting the size that create asked for, both guards included. The id must
// already be checked, since nothing is tested here.
int AudioSampleManagerSoftware::data_size(AudioSampleID p_id) const {
	return pool.get_size(sample_data[p_id].pool_id) - 2 * GUARD_BYTES;
}

AudioSampleID AudioSampleManagerSoftware::create(int p_format, bool p_stereo, int p_len) {
	FAIL_IF_V(p_len<=0, AUDIO_SAMPLE_INVALID_ID);
	// Computed in 64 bits because frames x channels x bytes can pass the int range: 1,000,000,000
	// stereo PCM16 frames need 4,000,000,000 bytes. Any format other than PCM16 counts as one byte
	// per value.
	Uint64 size = Uint64(p_len) * (p_stereo ? 2 : 1) * (p_format == AUDIO_SAMPLE_FORMAT_PCM16 ? 2 : 1);

	int smpid = -1;
	for (int i = 0; i < MAX_SAMPLES; i++) {
		if (!sample_data[i].active) {
			smpid = i;
			break;
		}
	}
	FAIL_IF_V(smpid==-1, AUDIO_SAMPLE_INVALID_ID);
	// More than the pool's byte count can name is refused like a full pool.
	if (size + 2 * GUARD_BYTES > 0x7FFFFFFF)
		return AUDIO_SAMPLE_INVALID_ID;

	// Held until return, because the allocation may move blocks the mixer reads and the record
	// must be complete before the mixer sees it.
	AudioLockGuard lock;
	PoolAllocator::ID id = pool.alloc(int(size) + 2 * GUARD_BYTES);
	if (id == POOL_ALLOCATOR_INVALID_ID)
		return AUDIO_SAMPLE_INVALID_ID;
	// The record is touched only once the block exists, so a full pool leaves it inactive and free
	// for the next create.
	Sample &sd = sample_data[smpid];
	sd.stereo = p_stereo;
	sd.format = p_format;
	sd.loop_type = AUDIO_SAMPLE_LOOP_NONE;
	sd.loop_begin = 0;
	sd.pool_id = id;
	// 0 is never a live sample's serial.
	serial_counter = serial_counter == 0xFFFFFFFF ? 1 : serial_counter + 1;
	sd.serial = serial_counter;
	sd.active = true;
	// Zeroes guards and data alike, so a sample that is played before store runs is silent.
	memset(pool.get(id), 0, size_t(size) + 2 * GUARD_BYTES);
	return smpid;
}

void AudioSampleManagerSoftware::store(AudioSampleID p_id, const void *p_data) {
	FAIL_INDEX(p_id, MAX_SAMPLES);
	FAIL_IF(!sample_data[p_id].active);
	AudioLockGuard lock;
	Uint8 *block = static_cast<Uint8 *>(pool.get(sample_data[p_id].pool_id));
	// The amount copied comes from the block, not the caller, so p_data must hold the whole
	// sample: 100 stereo PCM16 frames are 400 bytes.
	int size = data_size(p_id);
	memcpy(block + GUARD_BYTES, p_data, size_t(size));
	memset(block, 0, GUARD_BYTES);
	memset(block + GUARD_BYTES + size, 0, GUARD_BYTES);
}

void AudioSampleManagerSoftware::fetch(AudioSampleID p_id, void *p_buffer) const {
	FAIL_INDEX(p_id, MAX_SAMPLES);
	FAIL_IF(!sample_data[p_id].active);
	AudioLockGuard lock;
	const Uint8 *block = static_cast<const Uint8 *>(pool.get(sample_data[p_id].pool_id));
	memcpy(p_buffer, block + GUARD_BYTES, size_t(data_size(p_id)));
}

void AudioSampleManagerSoftware::free(AudioSampleID p_id) {
	FAIL_INDEX(p_id, MAX_SAMPLES);
	FAIL_IF(!sample_data[p_id].active);
	AudioLockGuard lock;
	pool.free(sample_data[p_id].pool_id);
	sample_data[p_id].pool_id = POOL_ALLOCATOR_INVALID_ID;
	// Makes the record available to create again and check false at once; the old serial stays in
	// the record until create replaces it.
	sample_data[p_id].active = false;
}

bool AudioSampleManagerSoftware::check(AudioSampleID p_id) const {
	return p_id >= 0 && p_id < MAX_SAMPLES && sample_data[p_id].active;
}

void AudioSampleManagerSoftware::set_mix_rate(AudioSampleID p_id, int p_freq) {
	FAIL_INDEX(p_id, MAX_SAMPLES);
	Sample &sd = sample_data[p_id];
	FAIL_IF(!sd.active);
	FAIL_IF(p_freq<=0);
	// Accepted rates run from 1 to 16777214 Hz; a refused one leaves the previous rate in place.
	FAIL_IF(p_freq>=0xFFFFFF);
	AudioLockGuard lock;
	sd.mix_rate = p_freq;
}

// Clamps the start to 0..length - 1, which leaves room for a loop of at least one frame, then
// pushes the end along if it is no longer behind the start. With length 100 and a loop of 10..20,
// a start of 50 moves the end to 51, and a start of 500 becomes 99 with the end at 100.
void AudioSampleManagerSoftware::set_loop_begin(AudioSampleID p_id, int p_frame) {
	FAIL_INDEX(p_id, MAX_SAMPLES);
	Sample &sd = sample_data[p_id];
	FAIL_IF(!sd.active);
	int length = get_length(p_id);
	if (p_frame > length - 1)
		p_frame = length - 1;
	if (p_frame < 0)
		p_frame = 0;
	{
		AudioLockGuard lock;
		sd.loop_begin = p_frame;
	}
	if (sd.loop_begin >= sd.loop_end)
		set_loop_end(p_id, sd.loop_begin + 1);
}

// Mirror of set_loop_begin: the end is exclusive and clamped to 1..length, and a start at or past
// it is pulled back. With a loop of 10..20, an end of 5 moves the start to 4. The two setters call
// each other at most once per change, because the value passed on is already in range and restores
// begin < end.
void AudioSampleManagerSoftware::set_loop_end(AudioSampleID p_id, int p_frame) {
	FAIL_INDEX(p_id, MAX_SAMPLES);
	Sample &sd = sample_data[p_id];
	FAIL_IF(!sd.active);
	int length = get_length(p_id);
	if (p_frame > length)
		p_frame = length;
	if (p_frame < 1)
		p_frame = 1;
	{
		AudioLockGuard lock;
		sd.loop_end = p_frame;
	}
	if (sd.loop_begin >= sd.loop_end)
		set_loop_begin(p_id, sd.loop_end - 1);
}

void AudioSampleManagerSoftware::set_loop_type(AudioSampleID p_id, int p_type) {
	FAIL_INDEX(p_id, MAX_SAMPLES);
	Sample &sd = sample_data[p_id];
	FAIL_IF(!sd.active);
	AudioLockGuard lock;
	sd.loop_type = p_type;
}

int AudioSampleManagerSoftware::get_loop_begin(AudioSampleID p_id) const {
	FAIL_INDEX_V(p_id, MAX_SAMPLES, -1);
	const Sample &sd = sample_data[p_id];
	FAIL_IF_V(!sd.active, -1);
	return sd.loop_begin;
}

int AudioSampleManagerSoftware::get_loop_end(AudioSampleID p_id) const {
	FAIL_INDEX_V(p_id, MAX_SAMPLES, -1);
	const Sample &sd = sample_data[p_id];
	FAIL_IF_V(!sd.active, -1);
	return sd.loop_end;
}

int AudioSampleManagerSoftware::get_loop_type(AudioSampleID p_id) const {
	FAIL_INDEX_V(p_id, MAX_SAMPLES, AUDIO_SAMPLE_LOOP_NONE);
	const Sample &sd = sample_data[p_id];
	FAIL_IF_V(!sd.active, AUDIO_SAMPLE_LOOP_NONE);
	return sd.loop_type;
}

int AudioSampleManagerSoftware::get_mix_rate(AudioSampleID p_id) const {
	FAIL_INDEX_V(p_id, MAX_SAMPLES, -1);
	const Sample &sd = sample_data[p_id];
	FAIL_IF_V(!sd.active, -1);
	return sd.mix_rate;
}

// Undoes the size calculation of create: 400 data bytes of stereo PCM16 become 200 values, then
// 100 frames.
int AudioSampleManagerSoftware::get_length(AudioSampleID p_id) const {
	FAIL_INDEX_V(p_id, MAX_SAMPLES, -1);
	FAIL_IF_V(!sample_data[p_id].active, -1);
	const Sample &sd = sample_data[p_id];
	int length = data_size(p_id);
	if (sd.format == AUDIO_SAMPLE_FORMAT_PCM16)
		length /= 2;
	if (sd.stereo)
		length /= 2;
	return length;
}

int AudioSampleManagerSoftware::get_format(AudioSampleID p_id) const {
	FAIL_INDEX_V(p_id, MAX_SAMPLES, AUDIO_SAMPLE_FORMAT_PCM8);
	const Sample &sd = sample_data[p_id];
	FAIL_IF_V(!sd.active, AUDIO_SAMPLE_FORMAT_PCM8);
	return sd.format;
}

bool AudioSampleManagerSoftware::is_stereo(AudioSampleID p_id) const {
	FAIL_INDEX_V(p_id, MAX_SAMPLES, false);
	const Sample &sd = sample_data[p_id];
	FAIL_IF_V(!sd.active, false);
	return sd.stereo;
}

// Skips the leading guard, so index 0 is the first frame and index -1 still falls inside the
// block. Null for an id that is not live.
const void *AudioSampleManagerSoftware::get_data_ptr(AudioSampleID p_id) const {
	FAIL_INDEX_V(p_id, MAX_SAMPLES, 0);
	FAIL_IF_V(!sample_data[p_id].active, 0);
	return static_cast<const Uint8 *>(pool.get(sample_data[p_id].pool_id)) + GUARD_BYTES;
}
