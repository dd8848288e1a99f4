/*
 * Sets up and tears down the Ogg stream tests and computes the values they expect to hear. SetUp
 * installs the counting file driver and the frame signal before it makes the stream, and TearDown
 * deletes the stream before it checks for open files and removes the rest. Tests load and start a
 * file with play(), then alternate poll and mix, while the heard functions repeat the server's
 * arithmetic on separately decoded frames.
 */
#include "tests/audio/ogg_stream_test.h"

#include <cstdlib>

#include "audio/audio_math.h"
#include "os/memory.h"

int CountingFileAccess::open_files = 0;
long CountingFileAccess::bytes_read = 0;

FileAccess *CountingFileAccess::create() {
	return pool_new(CountingFileAccess);
}

Error CountingFileAccess::open(String p_path, int p_mode) {
	Error err = FileAccessPosix::open(p_path, p_mode);
	// Only a successful open counts, which matches close(), where only an open file is taken off
	// again.
	if (err == OK)
		open_files++;
	return err;
}

void CountingFileAccess::close() {
	if (is_open())
		open_files--;
	FileAccessPosix::close();
}

Uint8 CountingFileAccess::get_8() {
	bytes_read++;
	return FileAccessPosix::get_8();
}

CountingFileAccess::~CountingFileAccess() {
	// Inside a destructor this calls the class's own close(), so a file still open is counted as
	// closed; the base destructor could no longer reach it.
	close();
}

Signal<Method1<float>> *OggStreamTest::current_frame_signal = nullptr;

void OggStreamTest::SetUp() {
	AudioTest::SetUp();
	files = &OggFixtures::get();
	if (!files->is_ready()) {
		// The fixtures are made by oggenc (vorbis-tools, in scripts/install-deps).
		if (getenv("CI"))
			FAIL() << "oggenc could not make the test files";
		// Both macros return from SetUp, yet TearDown still runs, so it has to cope with a null
		// stream and server.
		GTEST_SKIP() << "oggenc is missing";
	}
	CountingFileAccess::open_files = 0;
	CountingFileAccess::bytes_read = 0;
	FileAccess::create_func = CountingFileAccess::create;
	server.reset(new CountingAudioServer);
	frame_signal.reset(new Signal<Method1<float>>);
	current_frame_signal = frame_signal.get();
	AudioStreamOGGVorbis::frame_process_signal_func = get_frame_signal;
	stream = pool_new(AudioStreamOGGVorbis);
}

void OggStreamTest::TearDown() {
	if (stream)
		pool_delete(stream);
	stream = nullptr;
	EXPECT_EQ(CountingFileAccess::open_files, 0);
	AudioStreamOGGVorbis::frame_process_signal_func = nullptr;
	current_frame_signal = nullptr;
	frame_signal.reset();
	server.reset();
	FileAccess::create_func = nullptr;
	AudioTest::TearDown();
}

void OggStreamTest::renew_stream() {
	pool_delete(stream);
	stream = pool_new(AudioStreamOGGVorbis);
}

bool OggStreamTest::play(const OggFile &p_file, bool p_loop) {
	stream->set_loop(p_loop);
	if (stream->load_stream(String::from_utf8(p_file.path.c_str())) != OK)
		return false;
	stream->play();
	return stream->get_status() == AudioStream::PLAY;
}

std::vector<Sint32> OggStreamTest::mix(int p_frames) {
	// The filler makes any value the server leaves unwritten stand out instead of passing as
	// silence.
	std::vector<Sint32> block(size_t(p_frames) * 2, 0x5A5A5A5A);
	server->mix(44100, block.data(), p_frames);
	return block;
}

Sint32 OggStreamTest::heard(Sint32 p_value) const {
	// The clamp is to signed 24 bits. With a gain of 300, 32767 * 255 shifts to 32639, becomes
	// 9791700 and is cut to 8388607.
	Sint32 v = shift_right(p_value, 8) * Sint32(server->get_gain());
	return v > 0x7FFFFF ? 0x7FFFFF : v < -0x800000 ? -0x800000 : v;
}

std::vector<Sint32> OggStreamTest::heard_frames(const std::vector<RingFrame> &p_frames, size_t p_from, size_t p_count, int p_volume) const {
	std::vector<Sint32> out;
	for (size_t k = 0; k < p_count; k++) {
		const RingFrame &f = p_frames[(p_from + k) % p_frames.size()];
		out.push_back(heard(f.left * p_volume));
		out.push_back(heard(f.right * p_volume));
	}
	return out;
}

std::vector<Sint32> OggStreamTest::heard_half_rate(const std::vector<RingFrame> &p_frames, size_t p_from, size_t p_count, int p_volume) const {
	std::vector<Sint32> out;
	for (size_t k = p_from; k < p_from + p_count; k++) {
		// Indices do not wrap here, so p_frames must reach one frame past the last k / 2. Between
		// 100 and 201 the even frame gives 100 + (101 * 4096 >> 13) = 150.
		const RingFrame &a = p_frames[k / 2];
		const RingFrame &b = p_frames[k / 2 + 1];
		Sint32 f = k % 2 ? 8192 : 4096;
		if (f == 8192) {
			out.push_back(heard(b.left * p_volume));
			out.push_back(heard(b.right * p_volume));
			continue;
		}
		out.push_back(heard((a.left + shift_right((b.left - a.left) * f, 13)) * p_volume));
		out.push_back(heard((a.right + shift_right((b.right - a.right) * f, 13)) * p_volume));
	}
	return out;
}

int OggStreamTest::play_out(int p_rounds, int p_block, std::vector<Sint32> *r_heard) {
	for (int round = 0; round < p_rounds && stream->get_status() != AudioStream::STOP; round++) {
		// A stop during this round is seen at the next loop check, so the round's block is still
		// mixed and appended.
		stream->poll(0.033f);
		std::vector<Sint32> block = mix(p_block);
		if (r_heard)
			r_heard->insert(r_heard->end(), block.begin(), block.end());
	}
	return stream->get_status();
}
