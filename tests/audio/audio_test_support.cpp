/*
 * Supplies audio tests with a fixture, a mixer that records instead of playing, an error recorder
 * that can be used across threads, and builders for small samples. Each voice command is written
 * to the mixer's call log as text, and most also update a table of voice states from which the
 * getters answer. The error recorder works by replacing the global error sink for as long as it
 * lives. The sample builders hand their data to the sample manager singleton.
 */
#include "tests/audio/audio_test_support.h"

#include <cstring>

#include "audio/audio_sample_manager.h"

void AudioTest::SetUp() {
	PoolTest::SetUp();
	vars.reset(new GlobalVars);
}

void AudioTest::TearDown() {
	// Undone in the reverse order of SetUp, so the variables go while what PoolTest set up is
	// still there.
	vars.reset();
	PoolTest::TearDown();
}

// Joins numbers for the call log, so { 7, 255 } gives "7, 255". Everything arrives as long, so a
// Uint8 prints as a number and not as a character, and a bool as 1 or 0.
static std::string args(std::initializer_list<long> p_values) {
	std::string text;
	for (long v : p_values) {
		if (!text.empty())
			text += ", ";
		text += std::to_string(v);
	}
	return text;
}

AudioVoiceID RecordingAudioMixer::voice_alloc(AudioSampleID p_sample, int p_offset) {
	// A refused request is still logged, but uses up no ID and creates no state.
	AudioVoiceID voice = refuse_alloc ? AUDIO_VOICE_INVALID_ID : next_voice++;
	calls.push_back("voice_alloc(" + args({ p_sample, p_offset }) + ") -> " + std::to_string(voice));
	if (voice != AUDIO_VOICE_INVALID_ID)
		voices[voice] = VoiceState();
	return voice;
}

void RecordingAudioMixer::voice_stop(AudioVoiceID p_voice) {
	calls.push_back("voice_stop(" + args({ p_voice }) + ")");
	// Looked up with find so that stopping an unknown voice adds no entry. A stopped voice keeps
	// its entry, and its settings can still be read.
	auto it = voices.find(p_voice);
	if (it != voices.end())
		it->second.active = false;
}

void RecordingAudioMixer::voice_set_volume(AudioVoiceID p_voice, Uint8 p_volume) {
	calls.push_back("voice_set_volume(" + args({ p_voice, p_volume }) + ")");
	// Indexing creates a missing entry, so setting a value on an ID that was never handed out
	// makes a state for it. The other setters that store a value do the same.
	voices[p_voice].volume = p_volume;
}

void RecordingAudioMixer::voice_set_pan(AudioVoiceID p_voice, Uint8 p_pan, Uint8 p_depth) {
	calls.push_back("voice_set_pan(" + args({ p_voice, p_pan, p_depth }) + ")");
	voices[p_voice].pan = p_pan;
	voices[p_voice].depth = p_depth;
}

void RecordingAudioMixer::voice_set_speed(AudioVoiceID p_voice, int p_hz) {
	calls.push_back("voice_set_speed(" + args({ p_voice, p_hz }) + ")");
	voices[p_voice].speed = p_hz;
}

void RecordingAudioMixer::voice_set_filter(AudioVoiceID p_voice, bool p_enabled, int p_cutoff, Uint8 p_resonance) {
	// Goes to the log only; no filter state is kept to read back.
	calls.push_back("voice_set_filter(" + args({ p_voice, p_enabled, p_cutoff, p_resonance }) + ")");
}

void RecordingAudioMixer::voice_set_chorus(AudioVoiceID p_voice, Uint8 p_chorus) {
	calls.push_back("voice_set_chorus(" + args({ p_voice, p_chorus }) + ")");
	voices[p_voice].chorus = p_chorus;
}

void RecordingAudioMixer::voice_set_reverb(AudioVoiceID p_voice, Uint8 p_reverb) {
	calls.push_back("voice_set_reverb(" + args({ p_voice, p_reverb }) + ")");
	voices[p_voice].reverb = p_reverb;
}

const RecordingAudioMixer::VoiceState *RecordingAudioMixer::find(AudioVoiceID p_voice) const {
	auto it = voices.find(p_voice);
	return it == voices.end() ? nullptr : &it->second;
}

// Reads the field chosen by the member pointer. An unknown voice gives 0, the same as a field that
// holds 0.
template <class T>
T RecordingAudioMixer::get(AudioVoiceID p_voice, T VoiceState::*p_field) const {
	const VoiceState *v = find(p_voice);
	return v ? v->*p_field : T(0);
}

Uint8 RecordingAudioMixer::voice_get_volume(AudioVoiceID p_voice) const {
	return get(p_voice, &VoiceState::volume);
}

Uint8 RecordingAudioMixer::voice_get_pan(AudioVoiceID p_voice) const {
	return get(p_voice, &VoiceState::pan);
}

Uint8 RecordingAudioMixer::voice_get_depth(AudioVoiceID p_voice) const {
	return get(p_voice, &VoiceState::depth);
}

int RecordingAudioMixer::voice_get_speed(AudioVoiceID p_voice) const {
	return get(p_voice, &VoiceState::speed);
}

Uint8 RecordingAudioMixer::voice_get_chorus(AudioVoiceID p_voice) const {
	return get(p_voice, &VoiceState::chorus);
}

Uint8 RecordingAudioMixer::voice_get_reverb(AudioVoiceID p_voice) const {
	return get(p_voice, &VoiceState::reverb);
}

bool RecordingAudioMixer::voice_is_active(AudioVoiceID p_voice) const {
	const VoiceState *v = find(p_voice);
	return v && v->active;
}

void RecordingAudioMixer::set_mix_rate(int p_mix_rate) {
	mix_rate = p_mix_rate;
}

int RecordingAudioMixer::mix(Sint32 *p_buffer, int p_frames) {
	// Two values go to each frame, so 4 frames fill 8 entries, and the buffer must have room for
	// p_frames * 2.
	blocks++;
	for (int i = 0; i < p_frames * 2; i++)
		p_buffer[i] = level;
	return p_frames;
}

// Shared by all recorders, because the sink is a plain function that is handed no object. Only one
// recorder should therefore live at a time.
std::mutex SharedReportRecorder::mutex;
std::vector<std::string> *SharedReportRecorder::recorded = nullptr;

void SharedReportRecorder::sink(const char *p_file, int p_line, const char *p_message) {
	std::lock_guard<std::mutex> guard(mutex);
	if (recorded)
		recorded->push_back(p_message);
}

std::vector<std::string> SharedReportRecorder::messages() const {
	// Returns a copy made under the lock, so another thread can go on reporting while the caller
	// reads it.
	std::lock_guard<std::mutex> guard(mutex);
	return reports;
}

SharedReportRecorder::SharedReportRecorder() :
		previous(error_sink) {
	std::lock_guard<std::mutex> guard(mutex);
	recorded = &reports;
	error_sink = sink;
}

SharedReportRecorder::~SharedReportRecorder() {
	std::lock_guard<std::mutex> guard(mutex);
	// A report already waiting for the lock then finds recorded null and is dropped, instead of
	// being written to a list that is going away.
	error_sink = previous;
	recorded = nullptr;
}

AudioSampleID make_sample(int p_format, bool p_stereo, const std::vector<int> &p_values, int p_rate) {
	AudioSampleManager *store = AudioSampleManager::get_singleton();
	if (!store)
		return AUDIO_SAMPLE_INVALID_ID;
	// Stereo values are interleaved, so 6 values make 3 frames, or 6 frames in mono.
	int frames = int(p_values.size()) / (p_stereo ? 2 : 1);
	AudioSampleID id = store->create(p_format, p_stereo, frames);
	if (id == AUDIO_SAMPLE_INVALID_ID)
		return id;
	// Any other format is stored as 8-bit values, so p_values must fit the width chosen.
	if (p_format == AUDIO_SAMPLE_FORMAT_PCM16) {
		std::vector<Sint16> data(p_values.begin(), p_values.end());
		store->store(id, data.data());
	} else {
		std::vector<Sint8> data(p_values.begin(), p_values.end());
		store->store(id, data.data());
	}
	store->set_mix_rate(id, p_rate);
	return id;
}

AudioSampleID make_constant_sample(int p_value, int p_frames, int p_rate) {
	return make_sample(AUDIO_SAMPLE_FORMAT_PCM16, false, std::vector<int>(size_t(p_frames), p_value), p_rate);
}

// Even positions are the left side: { 1, 2, 3, 4 } gives { 1, 3 }, and right_of gives { 2, 4 }.
std::vector<Sint32> left_of(const std::vector<Sint32> &p_frames) {
	std::vector<Sint32> side;
	for (size_t i = 0; i < p_frames.size(); i += 2)
		side.push_back(p_frames[i]);
	return side;
}

std::vector<Sint32> right_of(const std::vector<Sint32> &p_frames) {
	std::vector<Sint32> side;
	for (size_t i = 1; i < p_frames.size(); i += 2)
		side.push_back(p_frames[i]);
	return side;
}
