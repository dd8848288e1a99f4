// The XM loader and player: AudioStreamXM over the POSIX file access, the
// input written as a file, loaded whole and played through the software
// server with no device. Ticks run by emitting the mixer's chunk signal, as
// mixing does, with a block mixed now and then so that the voices sound.
// A loaded song is paused, played on, and given its own instruments again
// by an instrument-only load; the stream is destroyed in the end.
//
// A refused module leaves no sample in the store, and after the stream is
// gone none is left either; the pools end as they began.
#include <vector>

#include "audio/audio_mixer.h"
#include "audio/audio_sample_manager_software.h"
#include "audio/audio_server_software.h"
#include "audio/audio_stream_xm.h"
#include "os/memory.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/quiet_audio_server.h"

namespace {

QuietAudioServer *server = nullptr;

int live_samples() {
	int count = 0;
	for (int i = 0; i < AudioSampleManagerSoftware::MAX_SAMPLES; i++)
		count += server->get_sample_manager()->check(i) ? 1 : 0;
	return count;
}

void play_ticks(AudioStreamXM *p_stream, int p_ticks) {
	std::vector<Sint32> block(256 * 2);
	for (int t = 0; t < p_ticks; t++) {
		server->get_mixer()->chunk_signal.call(20000);
		if (t % 100 == 0)
			server->mix(44100, block.data(), 256);
	}
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	server = new QuietAudioServer;
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	String path = write_scratch_file("input.xm", p_data, p_size);
	PoolBalance balance;
	AudioStreamXM *stream = pool_new(AudioStreamXM);
	Error err = stream->load(path);
	FUZZ_CHECK(err == OK || err == ERR_FILE_CORRUPT || err == ERR_FILE_UNRECOGNIZED || err == ERR_OUT_OF_MEMORY);
	if (err != OK) {
		FUZZ_CHECK(live_samples() == 0);
		FUZZ_CHECK(stream->get_song().order_count == 0 && stream->get_song().instrument_count == 0);
	} else {
		stream->play();
		FUZZ_CHECK(stream->get_status() == (stream->get_song().order_count ? AudioStream::PLAY : AudioStream::STOP));
		play_ticks(stream, 1000);
		stream->pause();
		play_ticks(stream, 10);
		stream->play();
		play_ticks(stream, 500);
		FUZZ_CHECK(stream->load_instruments(path) == OK);
		FUZZ_CHECK(stream->get_status() == AudioStream::STOP);
		stream->play();
		play_ticks(stream, 500);
	}
	pool_delete(stream);
	FUZZ_CHECK(live_samples() == 0);
	return 0;
}
