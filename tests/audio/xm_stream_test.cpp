/*
 * Takes a test's module from memory to a file, through the stream's load, and out again as the
 * voice calls the mixer logs. play() loads and starts the stream, tick() drives it by chunk
 * signals, and take_calls() empties the log between steps. The helpers use the stream and mixer
 * unchecked, so SetUp must have run.
 */
#include "tests/audio/xm_stream_test.h"

#include "audio/audio_sample_manager.h"
#include "os/memory.h"

void XmStreamTest::SetUp() {
	AudioFileTest::SetUp();
	mixer = pool_new(RecordingAudioMixer);
	server.reset(new CountingAudioServer(1 << 20, mixer));
	stream = pool_new(AudioStreamXM);
}

void XmStreamTest::TearDown() {
	// The stream goes before the server it plays through; the base fixture, set up first, ends
	// last.
	if (stream)
		pool_delete(stream);
	stream = nullptr;
	server.reset();
	AudioFileTest::TearDown();
}

String XmStreamTest::write(const std::string &p_bytes, const std::string &p_name) {
	dir.write_file(p_name, p_bytes);
	return String::from_utf8((dir / p_name).c_str());
}

String XmStreamTest::write(const XmModule &p_module, const std::string &p_name) {
	return write(write_xm(p_module), p_name);
}

Error XmStreamTest::load(const XmModule &p_module) {
	return stream->load(write(p_module));
}

bool XmStreamTest::play(const XmModule &p_module) {
	if (load(p_module) != OK)
		return false;
	stream->play();
	return stream->get_status() == AudioStream::PLAY;
}

void XmStreamTest::renew_stream() {
	pool_delete(stream);
	stream = pool_new(AudioStreamXM);
	// Cleared after the old stream is gone, so a call logged during its deletion does not reach
	// the next comparison.
	mixer->calls.clear();
	mixer->voices.clear();
	mixer->next_voice = 64;
}

void XmStreamTest::tick(int p_count) {
	for (int i = 0; i < p_count; i++)
		mixer->emit_chunk(20000);
}

std::vector<std::string> XmStreamTest::take_calls() {
	std::vector<std::string> calls;
	calls.swap(mixer->calls);
	return calls;
}

std::vector<std::string> XmStreamTest::calls_of_ticks(int p_count) {
	take_calls();
	tick(p_count);
	return take_calls();
}

int XmStreamTest::live_samples() const {
	AudioSampleManager *store = AudioSampleManager::get_singleton();
	int count = 0;
	// Only ids 0 to 255 are looked at; without a store the count is 0.
	for (int i = 0; i < 256; i++)
		count += store && store->check(i) ? 1 : 0;
	return count;
}

XmModule one_instrument_module(int p_channels, int p_rows) {
	XmModule module;
	module.channels = p_channels;
	module.patterns.push_back(XmPattern().with_rows(p_rows));
	XmSample sample = xm_sample(xm_constant(20, 64));
	sample.loop_type = 1;
	// In bytes: 64 frames of 8 bits, so the loop spans the whole sample.
	sample.loop_length = 64;
	module.instruments.push_back(xm_instrument({ sample }));
	return module;
}
