// The fixture of the XM tests: pools and settings, the POSIX file driver
// over a temporary folder the modules are written to, a server that plays
// through a RecordingAudioMixer (so the player is checked call by call,
// without any PCM), and one unmanaged AudioStreamXM.
//
// Ticks are driven by emitting the mixer's chunk signal: at 125 BPM a tick
// is 20000 us, so tick() runs exactly one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/audio_stream_xm.h"
#include "tests/audio/audio_file_test.h"
#include "tests/audio/xm_writer.h"
#include "tests/support/temp_dir.h"

class XmStreamTest : public AudioFileTest {
protected:
	TempDir dir;
	RecordingAudioMixer *mixer = nullptr; // the server's
	std::unique_ptr<CountingAudioServer> server;
	AudioStreamXM *stream = nullptr; // pool_new'd, deleted at the end

	void SetUp() override;
	void TearDown() override;

	// Writes the bytes (or the module) to p_name in the folder; the path.
	String write(const std::string &p_bytes, const std::string &p_name = "song.xm");
	String write(const XmModule &p_module, const std::string &p_name = "song.xm");
	// Writes and loads the whole module.
	Error load(const XmModule &p_module);
	// Loads and plays; false when either fails.
	bool play(const XmModule &p_module);
	// A new stream in place of the fixture's, and a mixer that starts its
	// log and its voice ids over.
	void renew_stream();

	// p_count ticks at 125 BPM, one chunk signal of 20000 us each.
	void tick(int p_count = 1);
	// The voice calls logged since the last take, and forgets them.
	std::vector<std::string> take_calls();
	// The logged calls of p_count ticks.
	std::vector<std::string> calls_of_ticks(int p_count = 1);
	// Samples alive in the store.
	int live_samples() const;
};

// A module of p_channels channels, one pattern of p_rows rows and one
// instrument playing a looped 8-bit sample of 64 frames on every note.
XmModule one_instrument_module(int p_channels = 1, int p_rows = 64);
