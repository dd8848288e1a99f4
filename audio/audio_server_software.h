// The software audio server: owns the sample store and the voice mixer, plays
// samples as effects through FX_MAX effect slots, and produces every block of
// output for the platform driver, which derives from it and supplies lock and
// unlock.
//
// Effect commands cross from the script thread to the audio thread through a
// ring of RING_SIZE entries, without a lock:
//
//   script thread                          audio thread (mix)
//   play_fx   take a slot (PENDING), new     drain the ring: for each entry
//             check, queue CMD_PLAY          whose id still matches its slot
//   change_fx queue CMD_CHANGE                 PLAY   allocate a voice, apply
//   stop_fx   queue CMD_STOP                   CHANGE apply the parameters
//                                              STOP   stop the voice
//                                            mixer voices, output streams,
//                                            master gain, clamp to 24 bits
//
// An effect id is slot + check x 16; taking a slot again gives it a new check,
// so ids handed out before go stale. change_fx and stop_fx look at the id on
// the script thread and queue nothing for a stale one, so their reports come
// at the script's call, and play_fx never takes a slot that a queued command
// still names: a command, once queued, finds its own effect in the slot when
// it runs, never a newer one.
// The ring has one writer and one reader: each side writes only its own
// index, an entry is complete before the write index that publishes it moves
// (release), and each side reads the other's index with acquire. The slot
// fields that both threads touch are atomic. mix allocates nothing and takes
// no lock.
//
// While a server exists, the audio lock of the sample store (audio_lock.h) is
// this server's lock and unlock.
#pragma once

#include <atomic>

#include "audio/audio_server.h"
#include "types/signals/signals.h"

class AudioMixerSoftware;
class AudioSampleManagerSoftware;

class AudioServerSoftware : public AudioServer {
public:
	enum {
		FX_MAX = 16,
		RING_SIZE = 64, // at most RING_SIZE - 1 commands wait at once
		// The last check an effect id carries: 0x7FFFFFF x 16 + 15 is the
		// largest positive int, so every id stays positive.
		CHECK_MAX = 0x7FFFFFF,
	};

	enum Stage {
		STAGE_OFF = 0, // free
		STAGE_PENDING = 1, // play queued
		STAGE_PLAYING = 2, // voice started (it may have ended since)
		STAGE_STOPPED = 3, // stop done
	};

private:
	enum CommandType {
		CMD_PLAY = 0,
		CMD_CHANGE = 1,
		CMD_STOP = 2,
	};

	struct Command {
		int type = CMD_PLAY;
		int fx = AUDIO_FX_INVALID_ID;
		AudioSampleID sample = AUDIO_SAMPLE_INVALID_ID; // CMD_PLAY only
		// CMD_PLAY only: the sample's serial when the play was asked, which
		// tells the audio thread whether the sample has been freed since.
		Uint32 sample_serial = 0;
		FxParams params;
	};

	struct FxSlot {
		std::atomic<int> stage{ STAGE_OFF };
		std::atomic<int> voice{ -1 }; // the mixer voice id, -1 for none
		FxParams params; // the defaults: commands carry the parameters
		// The check counter's value when the slot was last taken; -1 for a
		// slot never taken, which no id handed out carries.
		std::atomic<int> check{ -1 };
		// The sample of the last play command: a change sets the speed from
		// its rate. Audio thread only.
		AudioSampleID sample = AUDIO_SAMPLE_INVALID_ID;
		// Commands in the ring that name this slot: raised by the script
		// thread as it queues one, lowered by the audio thread once it has
		// run it. While it is above 0 play_fx leaves the slot alone.
		std::atomic<int> queued{ 0 };
		// stop_fx has queued a stop for the effect in the slot. Script thread
		// only; play_fx clears it.
		bool stopping = false;
	};

	AudioMixer *mixer; // owned
	AudioSampleManagerSoftware *sample_manager; // owned
	Signal<Method2<Sint32 *, int>> output_stream_signal;
	std::atomic<int> mix_rate{ 44100 }; // Hz, of the last block
	Command ring[RING_SIZE];
	std::atomic<int> ring_read{ 0 };
	std::atomic<int> ring_write{ 0 };
	FxSlot fx[FX_MAX];
	Uint32 check_counter = 1; // 1..CHECK_MAX; script thread only
	Uint8 gain = 0; // master gain, applied after the mix

	// Queues p_command, whose id names slot p_idx; false when the ring is full.
	bool push_command(int p_idx, const Command &p_command);
	void run_command(const Command &p_command);
	void apply_params(int p_idx, AudioSampleID p_sample, const FxParams &p_params);
	void init(int p_sample_pool_size, AudioMixer *p_mixer);

protected:
	// For test servers: the server plays through p_mixer, which it owns from
	// now on, instead of a software mixer of its own.
	AudioServerSoftware(int p_sample_pool_size, AudioMixer *p_mixer);

public:
	AudioMixer *get_mixer() override;
	void request_output_stream(const Method2<Sint32 *, int> &p_method) override;
	void cancel_output_stream(const Method2<Sint32 *, int> &p_method) override;
	int get_stream_mix_rate() const override;
	int play_fx(AudioSampleID p_sample, const FxParams *p_fx_params = nullptr) override;
	// p_sample is the effect id. An id that does not name the slot's effect
	// now, or an effect that got no voice or was stopped, is reported here
	// and nothing is queued; an effect that has ended is left as it is.
	void change_fx(int p_sample, const FxParams *p_fx_params) override;
	Error get_fx_params(int p_fx, FxParams *r_fx_params) const override;
	bool is_fx_active(int p_fx) const override;
	void stop_fx(int p_fx) override;

	// Audio thread: fills p_buffer with p_frames stereo frames (left first),
	// each a 24-bit value held in 32 bits, at p_mix_rate Hz.
	void mix(int p_mix_rate, Sint32 *p_buffer, int p_frames);

	AudioSampleManagerSoftware *get_sample_manager() const { return sample_manager; }
	Uint8 get_gain() const { return gain; }
	// Tests only: reaching the wrap by playing would take 2^27 plays.
	void set_check_counter_for_tests(Uint32 p_check) { check_counter = p_check; }

	// p_sample_pool_size bytes of sample memory; the master gain comes from
	// the setting "audio/sw_gain".
	explicit AudioServerSoftware(int p_sample_pool_size);
	~AudioServerSoftware() override;
};
