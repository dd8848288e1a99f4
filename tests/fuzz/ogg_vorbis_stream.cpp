// The Ogg Vorbis stream over a file: the input, written as a file, is
// loaded, played through the software server's mix without a device, and
// polled until it stops (without loop) or for a bounded number of rounds
// (with loop), then stopped.
//
// A refused file leaves the stream stopped, unloaded and disconnected; a
// played one ends disconnected; and the pools end as they were.
//
// Tremor itself leaks a few bytes on some files it refuses: fuzz with the
// leak suppressions of ogg_vorbis_stream.supp.
#include <cstdint>
#include <vector>

#include "audio/audio_server_software.h"
#include "audio/audio_stream_ogg_vorbis.h"
#include "os/file_access.h"
#include "os/memory.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/quiet_audio_server.h"

namespace {

QuietAudioServer *server = nullptr;

void play(const String &p_path, bool p_loop) {
	AudioStreamOGGVorbis *stream = pool_new(AudioStreamOGGVorbis);
	stream->set_loop(p_loop);
	if (stream->load_stream(p_path) != OK) {
		FUZZ_CHECK(stream->get_status() == AudioStream::STOP);
		FUZZ_CHECK(stream->get("file").get_string() == "");
		FUZZ_CHECK(stream->get_signal_count() == 0);
		pool_delete(stream);
		return;
	}
	stream->play();
	std::vector<Sint32> block(1024 * 2);
	for (int round = 0; round < 64 && stream->get_status() == AudioStream::PLAY; round++) {
		stream->poll(0.033f);
		server->mix(44100, block.data(), 1024);
	}
	stream->stop();
	FUZZ_CHECK(stream->get_signal_count() == 0);
	pool_delete(stream);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	server = new QuietAudioServer;
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	String path = write_scratch_file("input.ogg", p_data, p_size);
	PoolBalance balance;
	play(path, false);
	play(path, true);
	return 0;
}
