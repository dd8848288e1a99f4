// The XM player clocked by a real device: SDL's dummy driver runs the
// software server's mix on its audio thread, and the mixer's chunk signal
// runs the ticks there, as in the engine.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "audio/audio_stream_xm.h"
#include "drivers/sdl/audio_server_sdl.h"
#include "tests/audio/audio_file_test.h"
#include "tests/audio/xm_writer.h"
#include "tests/support/temp_dir.h"

class XmStreamSDLTest : public AudioFileTest {};

TEST_F(XmStreamSDLTest, PlaysOnTheDummyDevice) {
	// Three orders of one row at speed 1: at 125 BPM the song comes back to
	// its first order every 60 ms.
	XmModule module;
	module.channels = 2;
	module.tempo = 1;
	module.orders = { 0, 0, 0 };
	module.patterns.push_back(XmPattern().with_rows(1).set(0, 0, { 49, 1, 0, 0x4, 0x48 }).set(0, 1, { 56, 1, 0x65 }));
	XmSample sample = xm_sample({ 0, 9000, 18000, 9000, 0, -9000, -18000, -9000 }, true);
	sample.loop_type = 1;
	sample.loop_length = 16;
	module.instruments.push_back(xm_instrument({ sample }));
	TempDir dir;
	dir.write_file("song.xm", write_xm(module));

	setenv("SDL_AUDIODRIVER", "dummy", 1);
	SharedReportRecorder recorder;
	std::unique_ptr<AudioServer_SDL> server(new AudioServer_SDL(1 << 20));
	ASSERT_TRUE(server->is_active());
	AudioStreamXM *stream = pool_new(AudioStreamXM);
	ASSERT_EQ(stream->load(String::from_utf8((dir / "song.xm").c_str())), OK);
	stream->play();
	ASSERT_EQ(stream->get_status(), AudioStream::PLAY);

	for (int i = 0; i < 500 && stream->get_repeats() < 3; i++)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	EXPECT_GE(stream->get_repeats(), 3);

	// Paused, stopped, played again, and destroyed while it plays.
	stream->pause();
	int repeats = stream->get_repeats();
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	EXPECT_EQ(stream->get_repeats(), repeats);
	stream->stop();
	stream->play();
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
	pool_delete(stream);
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
	server.reset();
	EXPECT_TRUE(recorder.messages().empty());
}
