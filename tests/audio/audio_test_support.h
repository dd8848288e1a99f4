// Test support for the audio path: a fixture with pools and settings, a
// server whose lock only counts, a mixer that records what is asked of it,
// and a few helpers to fill samples and read mixed blocks.
//
//   AudioTest                  pools + a GlobalVars with the default
//                              settings (settings() changes them)
//   CountingAudioServer        AudioServerSoftware whose lock/unlock count
//                              calls; optionally playing through a mixer
//                              the test gives it (it takes ownership)
//   RecordingAudioMixer        logs every voice operation with its
//                              arguments ("voice_set_pan(64, 127, 127)");
//                              the test emits its chunk signal itself
//   SharedReportRecorder       records reports from any thread (the audio
//                              thread reports too while a device runs)
//   make_sample                a sample of the current store from values
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/audio_mixer.h"
#include "audio/audio_server_software.h"
#include "tests/support/pool_fixture.h"
#include "types/global_vars.h"

class AudioTest : public PoolTest {
	std::unique_ptr<GlobalVars> vars;

protected:
	GlobalVars &settings() { return *vars; }
	void SetUp() override;
	void TearDown() override;
};

// Voice operations in the order they were asked, each as
// "name(arg, arg, ...)"; voice_alloc also records the id it gave.
class RecordingAudioMixer : public AudioMixer {
public:
	struct VoiceState {
		Uint8 volume = 255, pan = 128, depth = 128, chorus = 0, reverb = 0;
		int speed = 1;
		bool active = true;
	};

	std::vector<std::string> calls;
	std::map<AudioVoiceID, VoiceState> voices;
	AudioVoiceID next_voice = 64; // voice_alloc hands out 64, 65, ...
	bool refuse_alloc = false; // voice_alloc returns AUDIO_VOICE_INVALID_ID
	int mix_rate = 0; // the last set_mix_rate
	int blocks = 0; // mix calls
	Sint32 level = 0; // what mix writes into every value

	// Emits the chunk signal as a mixed chunk would.
	void emit_chunk(unsigned int p_microseconds = 5804) { chunk_signal.call(p_microseconds); }
	// Marks a voice as ended, as if its sample had run out.
	void end_voice(AudioVoiceID p_voice) { voices[p_voice].active = false; }

	AudioVoiceID voice_alloc(AudioSampleID p_sample, int p_offset) override;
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
	void set_mix_rate(int p_mix_rate) override;
	int mix(Sint32 *p_buffer, int p_frames) override;

private:
	const VoiceState *find(AudioVoiceID p_voice) const;
	// A field of a voice's state; 0 for a voice never allocated.
	template <class T>
	T get(AudioVoiceID p_voice, T VoiceState::*p_field) const;
};

class CountingAudioServer : public AudioServerSoftware {
public:
	int locks = 0;
	int unlocks = 0;

	void lock() override { locks++; }
	void unlock() override { unlocks++; }

	explicit CountingAudioServer(int p_sample_pool_size = 1 << 20) :
			AudioServerSoftware(p_sample_pool_size) {}
	// Plays through p_mixer (made with pool_new), which the server deletes.
	CountingAudioServer(int p_sample_pool_size, AudioMixer *p_mixer) :
			AudioServerSoftware(p_sample_pool_size, p_mixer) {}
};

// Replaces the error sink for its lifetime, like ReportRecorder, but may be
// reported to from several threads at once. One at a time.
class SharedReportRecorder {
	ErrorSinkFunc previous;
	static std::mutex mutex;
	static std::vector<std::string> *recorded;
	std::vector<std::string> reports;

	static void sink(const char *p_file, int p_line, const char *p_message);

public:
	std::vector<std::string> messages() const;

	SharedReportRecorder();
	~SharedReportRecorder();
};

// A sample of the current store holding p_values (signed 8- or 16-bit
// values, interleaved left first when stereo) at p_rate Hz; -1 when the
// store refused it.
AudioSampleID make_sample(int p_format, bool p_stereo, const std::vector<int> &p_values, int p_rate);
// A mono PCM16 sample of p_frames frames, every one p_value.
AudioSampleID make_constant_sample(int p_value, int p_frames, int p_rate);

// The left or right values of a block of stereo frames.
std::vector<Sint32> left_of(const std::vector<Sint32> &p_frames);
std::vector<Sint32> right_of(const std::vector<Sint32> &p_frames);
