#include "audio/audio_server_software.h"

#include <cstdio>
#include <cstring>

#include "audio/audio_lock.h"
#include "audio/audio_math.h"
#include "audio/audio_mixer_software.h"
#include "audio/audio_sample_manager_software.h"
#include "types/global_vars.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define MASTER_GAIN_QUADS 1
#else
#define MASTER_GAIN_QUADS 0
#endif

namespace {

// The voices' 16-bit levels times their gains, shifted back by 8, then
// the master gain: 24-bit values, clamped. The product cannot overflow: a
// 32-bit value shifted by 8 times at most 255 stays below 2^31.
void apply_master_gain(Sint32 *p_values, int p_count, Sint32 p_master) {
	int i = 0;
#if MASTER_GAIN_QUADS
	// Four at a time. SSE2 multiplies only the even 32-bit lanes, into 64
	// bits: the low halves of the even and the odd lanes' products are the
	// products of the plain loop.
	const __m128i master = _mm_set1_epi32(p_master);
	const __m128i high = _mm_set1_epi32(0x7FFFFF);
	const __m128i low = _mm_set1_epi32(-0x800000);
	for (; i + 4 <= p_count; i += 4) {
		__m128i v = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p_values + i)), 8);
		__m128i even = _mm_mul_epu32(v, master);
		__m128i odd = _mm_mul_epu32(_mm_srli_epi64(v, 32), master);
		v = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(3, 1, 2, 0)), _mm_shuffle_epi32(odd, _MM_SHUFFLE(3, 1, 2, 0)));
		__m128i above = _mm_cmpgt_epi32(v, high);
		v = _mm_or_si128(_mm_and_si128(above, high), _mm_andnot_si128(above, v));
		__m128i below = _mm_cmplt_epi32(v, low);
		v = _mm_or_si128(_mm_and_si128(below, low), _mm_andnot_si128(below, v));
		_mm_storeu_si128(reinterpret_cast<__m128i *>(p_values + i), v);
	}
#endif
	for (; i < p_count; i++) {
		Sint32 v = shift_right(p_values[i], 8) * p_master;
		if (v > 0x7FFFFF)
			v = 0x7FFFFF;
		else if (v < -0x800000)
			v = -0x800000;
		p_values[i] = v;
	}
}

// The server whose lock the sample store's audio lock takes.
AudioServerSoftware *lock_owner = nullptr;

void lock_owner_lock() {
	if (lock_owner)
		lock_owner->lock();
}

void lock_owner_unlock() {
	if (lock_owner)
		lock_owner->unlock();
}

} // namespace

AudioServerSoftware::AudioServerSoftware(int p_sample_pool_size) {
	init(p_sample_pool_size, pool_new(AudioMixerSoftware));
}

AudioServerSoftware::AudioServerSoftware(int p_sample_pool_size, AudioMixer *p_mixer) {
	init(p_sample_pool_size, p_mixer);
}

void AudioServerSoftware::init(int p_sample_pool_size, AudioMixer *p_mixer) {
	sample_manager = pool_new(AudioSampleManagerSoftware( p_sample_pool_size ));
	mixer = p_mixer;
	FAIL_IF(!sample_manager);
	FAIL_IF(!mixer);

	// Read as a real and cut to 8 bits without clamping: the default 0.7
	// gives 178, and 1.5 gives 126.
	GlobalVars *vars = GlobalVars::get_singleton();
	Variant setting = vars ? vars->get("audio/sw_gain") : Variant();
	gain = level_to_byte(setting.get_real() * 255.0);

	lock_owner = this;
	audio_lock_func = lock_owner_lock;
	audio_unlock_func = lock_owner_unlock;
}

AudioServerSoftware::~AudioServerSoftware() {
	// First of all: from here on lock and unlock are no longer ours to call.
	if (lock_owner == this) {
		lock_owner = nullptr;
		audio_lock_func = nullptr;
		audio_unlock_func = nullptr;
	}
	if (mixer)
		pool_delete(mixer);
	if (sample_manager)
		pool_delete(sample_manager);
}

AudioMixer *AudioServerSoftware::get_mixer() {
	return mixer;
}

void AudioServerSoftware::request_output_stream(const Method2<Sint32 *, int> &p_method) {
	output_stream_signal.connect(p_method);
}

void AudioServerSoftware::cancel_output_stream(const Method2<Sint32 *, int> &p_method) {
	output_stream_signal.disconnect(p_method);
}

int AudioServerSoftware::get_stream_mix_rate() const {
	return mix_rate.load(std::memory_order_relaxed);
}

bool AudioServerSoftware::push_command(int p_idx, const Command &p_command) {
	int write = ring_write.load(std::memory_order_relaxed);
	int next = (write + 1) % RING_SIZE;
	if (next == ring_read.load(std::memory_order_acquire))
		return false;
	ring[write] = p_command;
	// Counted before the entry is published, so the audio thread, which
	// lowers the count only after taking the entry, never sees it below 0.
	fx[p_idx].queued.fetch_add(1, std::memory_order_relaxed);
	ring_write.store(next, std::memory_order_release);
	return true;
}

int AudioServerSoftware::play_fx(AudioSampleID p_sample, const FxParams *p_fx_params) {
	FAIL_IF_V(!sample_manager || !mixer, AUDIO_FX_INVALID_ID);
	FAIL_IF_V(!sample_manager->check(p_sample), AUDIO_FX_INVALID_ID);
	if ((ring_write.load(std::memory_order_relaxed) + 1) % RING_SIZE == ring_read.load(std::memory_order_acquire)) {
		REPORT("AudioServerSoftware::play_fx: ringbuffer full.");
		return AUDIO_FX_INVALID_ID;
	}

	// A pending slot is never taken: its play command is still on its way.
	// Nor is a slot that any queued command names: that command would meet
	// the new effect, or be dropped on the audio thread with a report no
	// script line goes with.
	int idx = -1;
	for (int i = 0; i < FX_MAX; i++) {
		if (fx[i].queued.load(std::memory_order_acquire) > 0)
			continue;
		int stage = fx[i].stage.load(std::memory_order_acquire);
		if (stage == STAGE_OFF || stage == STAGE_STOPPED || (stage == STAGE_PLAYING && !mixer->voice_is_active(fx[i].voice.load(std::memory_order_relaxed)))) {
			idx = i;
			break;
		}
	}
	if (idx == -1) {
		REPORT("AudioServerSoftware::play_fx: out of FX slots.");
		return AUDIO_FX_INVALID_ID;
	}

	Uint32 check = check_counter;
	check_counter = check_counter >= CHECK_MAX ? 1 : check_counter + 1;
	fx[idx].check.store(int(check), std::memory_order_relaxed);
	fx[idx].stage.store(STAGE_PENDING, std::memory_order_release);
	fx[idx].stopping = false;

	Command command;
	command.type = CMD_PLAY;
	command.fx = int(check * FX_MAX + Uint32(idx));
	command.sample = p_sample;
	command.sample_serial = sample_manager->get_serial(p_sample);
	if (p_fx_params)
		command.params = *p_fx_params;
	push_command(idx, command); // there is room: only this thread writes
	return command.fx;
}

void AudioServerSoftware::change_fx(int p_sample, const FxParams *p_fx_params) {
	FAIL_IF(p_sample<0);
	FAIL_IF(p_fx_params==0);
	// The id is examined here, on the script's call, so that a wrong one is
	// reported where the script's line is known: on the audio thread the
	// report would name no script. Play and stop commands that have not run
	// yet show as a pending stage and as stopping.
	int idx = p_sample % FX_MAX;
	int check = p_sample / FX_MAX;
	const FxSlot &slot = fx[idx];
	FAIL_IF(check!=fx[idx].check);
	int stage = slot.stage.load(std::memory_order_acquire);
	if (slot.stopping || stage == STAGE_OFF || stage == STAGE_STOPPED) {
		REPORT("CMD_STAGE wrongly issued\n");
		return;
	}
	// An effect whose sample has run out plays no more: there is nothing to
	// change, as stop_fx finds nothing to stop.
	if (stage == STAGE_PLAYING && !(mixer && mixer->voice_is_active(slot.voice.load(std::memory_order_relaxed))))
		return;
	Command command;
	command.type = CMD_CHANGE;
	command.fx = p_sample;
	command.params = *p_fx_params;
	if (!push_command(idx, command))
		REPORT("AudioServerSoftware::change_fx: ringbuffer full.");
}

void AudioServerSoftware::stop_fx(int p_fx) {
	if (!is_fx_active(p_fx))
		return;
	Command command;
	command.type = CMD_STOP;
	command.fx = p_fx;
	if (!push_command(p_fx % FX_MAX, command)) {
		REPORT("AudioServerSoftware::stop_fx: ringbuffer full.");
		return;
	}
	fx[p_fx % FX_MAX].stopping = true;
}

bool AudioServerSoftware::is_fx_active(int p_fx) const {
	// The remainder keeps the id's sign: a negative id gives a negative slot.
	int idx = p_fx % FX_MAX;
	int check = p_fx / FX_MAX;
	FAIL_INDEX_V(idx, FX_MAX, false);
	int slot_check = fx[idx].check.load(std::memory_order_acquire);
	if (slot_check != check) {
		printf("id %i(#%i): check mismatch %i/%i\n", p_fx, idx, slot_check, check);
		return false;
	}
	switch (fx[idx].stage.load(std::memory_order_acquire)) {
		case STAGE_OFF:
		case STAGE_STOPPED:
			return false;
		case STAGE_PLAYING:
			return mixer && mixer->voice_is_active(fx[idx].voice.load(std::memory_order_relaxed));
		default:
			return true;
	}
}

Error AudioServerSoftware::get_fx_params(int p_fx, FxParams *r_fx_params) const {
	FAIL_IF_V(!r_fx_params, ERR_INVALID_PARAMETER);
	int idx = p_fx % FX_MAX;
	int check = p_fx / FX_MAX;
	FAIL_INDEX_V(idx, FX_MAX, ERR_INVALID_PARAMETER);
	FAIL_IF_V(fx[idx].check!=check, ERR_INVALID_PARAMETER);
	FAIL_IF_V(fx[idx].stage==STAGE_OFF, ERR_INVALID_PARAMETER);
	FAIL_IF_V(fx[idx].voice==AUDIO_VOICE_INVALID_ID, ERR_INVALID_PARAMETER);
	*r_fx_params = fx[idx].params;
	return OK;
}

void AudioServerSoftware::apply_params(int p_idx, AudioSampleID p_sample, const FxParams &p_params) {
	AudioVoiceID voice = fx[p_idx].voice.load(std::memory_order_relaxed);
	mixer->voice_set_volume(voice, level_to_byte(p_params.volume * get_sfx_volume() * 255.0f));
	mixer->voice_set_pan(voice, level_to_byte(p_params.pan * 255.0f), level_to_byte(p_params.depth * 255.0f));
	// A sample freed since has ended the voice, or will at its next chunk.
	if (sample_manager->check(p_sample)) {
		float rate = float(sample_manager->get_mix_rate(p_sample));
		mixer->voice_set_speed(voice, level_to_int(p_params.rate_shift * rate));
	}
	// A NaN cutoff fails the test too: the filter stays as it was.
	if (p_params.cutoff >= 0)
		mixer->voice_set_filter(voice, true, level_to_int(p_params.cutoff), level_to_byte(p_params.resonance * 255.0f));
	mixer->voice_set_chorus(voice, level_to_byte(p_params.chorus * 255.0f));
	mixer->voice_set_reverb(voice, level_to_byte(p_params.reverb * 255.0f));
}

void AudioServerSoftware::run_command(const Command &p_command) {
	int idx = p_command.fx % FX_MAX;
	FxSlot &slot = fx[idx];
	switch (p_command.type) {
		case CMD_PLAY: {
			AudioVoiceID old_voice = slot.voice.load(std::memory_order_relaxed);
			if (mixer->voice_is_active(old_voice))
				mixer->voice_stop(old_voice);
			slot.sample = p_command.sample;
			// The sample was freed after the play was asked (its id may
			// name another sample by now): the effect ends before it
			// begins, without a report, as a voice of a freed sample does.
			if (sample_manager->get_serial(p_command.sample) != p_command.sample_serial) {
				slot.voice.store(AUDIO_VOICE_INVALID_ID, std::memory_order_relaxed);
				slot.stage.store(STAGE_OFF, std::memory_order_release);
				break;
			}
			AudioVoiceID voice = mixer->voice_alloc(p_command.sample, 0);
			slot.voice.store(voice, std::memory_order_relaxed);
			if (voice == AUDIO_VOICE_INVALID_ID) {
				REPORT("Likely out of voices\n");
				slot.stage.store(STAGE_OFF, std::memory_order_release);
				break;
			}
			slot.stage.store(STAGE_PLAYING, std::memory_order_release);
			apply_params(idx, p_command.sample, p_command.params);
		} break;
		case CMD_CHANGE:
			// change_fx has turned away the effects that were stopped or got
			// no voice when it was called; here only a play queued before it
			// can have found no voice since. A voice that has ended since
			// the call is left alone: the mixer would report every setter.
			if (slot.stage.load(std::memory_order_relaxed) != STAGE_PLAYING)
				REPORT("CMD_STAGE wrongly issued\n");
			else if (mixer->voice_is_active(slot.voice.load(std::memory_order_relaxed)))
				apply_params(idx, slot.sample, p_command.params);
			break;
		case CMD_STOP: {
			AudioVoiceID voice = slot.voice.load(std::memory_order_relaxed);
			if (mixer->voice_is_active(voice))
				mixer->voice_stop(voice);
			slot.stage.store(STAGE_STOPPED, std::memory_order_release);
		} break;
		default:
			break;
	}
}

void AudioServerSoftware::mix(int p_mix_rate, Sint32 *p_buffer, int p_frames) {
	FAIL_IF(!p_buffer);
	if (p_frames <= 0)
		return;
	if (!mixer) {
		memset(p_buffer, 0, sizeof(Sint32) * 2 * size_t(p_frames));
		return;
	}
	// The mixer refuses a rate of 0 or less with a report and goes on at
	// the last good one.
	mixer->set_mix_rate(p_mix_rate);
	if (p_mix_rate > 0)
		mix_rate.store(p_mix_rate, std::memory_order_relaxed);

	for (;;) {
		int read = ring_read.load(std::memory_order_relaxed);
		if (read == ring_write.load(std::memory_order_acquire))
			break;
		// Copied out, so that the entry can go back to the writer at once.
		Command command = ring[read];
		ring_read.store((read + 1) % RING_SIZE, std::memory_order_release);
		int idx = command.fx % FX_MAX;
		int check = command.fx / FX_MAX;
		CONTINUE_IF(idx<0);
		CONTINUE_IF(idx>=FX_MAX);
		// The script thread queues only the ids of the slots' effects and
		// takes no slot a queued command names, so the check matches; it
		// stays as a guard.
		FxSlot &slot = fx[idx];
		if (check == slot.check.load(std::memory_order_relaxed))
			run_command(command);
		else
			REPORT("Condition ' check!=fx[idx].check ' failed. Continuing..:");
		// Only now, with the slot left as the command made it, may play_fx
		// take it.
		slot.queued.fetch_sub(1, std::memory_order_release);
	}

	mixer->mix(p_buffer, p_frames);
	output_stream_signal.call(p_buffer, p_frames);

	apply_master_gain(p_buffer, p_frames * 2, gain);
}
