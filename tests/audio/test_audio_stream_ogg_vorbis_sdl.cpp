// The Ogg Vorbis stream heard through SDL's dummy device: the audio thread
// runs the output callback while this thread polls, as in the engine.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "audio/audio_stream_ogg_vorbis.h"
#include "drivers/sdl/audio_server_sdl.h"
#include "tests/audio/audio_file_test.h"
#include "tests/audio/ogg_fixtures.h"

namespace {

class OggStreamSDLTest : public AudioFileTest {};

} // namespace

TEST_F(OggStreamSDLTest, PlaysToItsEndOnTheDummyDevice) {
	OggFixtures &files = OggFixtures::get();
	if (!files.is_ready()) {
		if (getenv("CI"))
			FAIL() << "oggenc could not make the test files";
		GTEST_SKIP() << "oggenc is missing";
	}
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	SharedReportRecorder recorder;
	std::unique_ptr<AudioServer_SDL> server(new AudioServer_SDL(1 << 20));
	ASSERT_TRUE(server->is_active());

	AudioStreamOGGVorbis *stream = pool_new(AudioStreamOGGVorbis);
	stream->set_loop(false);
	ASSERT_EQ(stream->load_stream(String::from_utf8(files.stereo_44100.path.c_str())), OK);
	stream->play();
	ASSERT_EQ(stream->get_status(), AudioStream::PLAY);

	// 0.2 s of sound: the device takes it in well under the bound.
	for (int i = 0; i < 1000 && stream->get_status() == AudioStream::PLAY; i++) {
		stream->poll(0.01f);
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	EXPECT_EQ(stream->get_status(), AudioStream::STOP);
	EXPECT_EQ(stream->get_signal_count(), 0);

	// Once more, destroyed while it plays.
	stream->play();
	stream->poll(0.01f);
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
	pool_delete(stream);
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
	server.reset();
	EXPECT_TRUE(recorder.messages().empty());
}
