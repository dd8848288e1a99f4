// The fixture of the Ogg Vorbis stream tests: pools and settings, the POSIX
// file driver behind a counting wrapper (open files, bytes read), the
// software server driven through mix with no device, a frame-process signal
// standing in for the scene main loop's, and one unmanaged stream.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/audio_stream_ogg_vorbis.h"
#include "drivers/posix/file_access_posix.h"
#include "tests/audio/audio_test_support.h"
#include "tests/audio/ogg_fixtures.h"

// The POSIX driver, counting what every instance does.
class CountingFileAccess : public FileAccessPosix {
public:
	static int open_files; // opened and not yet closed, over all instances
	static long bytes_read; // get_8 calls, over all instances

	static FileAccess *create();
	Error open(String p_path, int p_mode) override;
	void close() override;
	Uint8 get_8() override;
	~CountingFileAccess() override;
};

class OggStreamTest : public AudioTest {
protected:
	OggFixtures *files = nullptr;
	std::unique_ptr<CountingAudioServer> server;
	std::unique_ptr<Signal<Method1<float>>> frame_signal;
	AudioStreamOGGVorbis *stream = nullptr; // pool_new'd, deleted at the end

	static Signal<Method1<float>> *current_frame_signal;
	static Signal<Method1<float>> *get_frame_signal() { return current_frame_signal; }

	void SetUp() override;
	void TearDown() override;

	// A new stream in place of the fixture's, the old one destroyed.
	void renew_stream();
	// Loads p_file with loop off (or on) and plays it; false on any failure.
	bool play(const OggFile &p_file, bool p_loop = false);
	// One block of p_frames mixed by the server at 44100 Hz.
	std::vector<Sint32> mix(int p_frames);
	// What the server makes of a stream value: its master gain, clamped.
	Sint32 heard(Sint32 p_value) const;
	// The heard stereo values of ring frames p_frames[p_from], ... for
	// p_count frames, at p_volume; indices wrap around the file.
	std::vector<Sint32> heard_frames(const std::vector<RingFrame> &p_frames, size_t p_from, size_t p_count, int p_volume = 255) const;
	// What a 22050 Hz stream gives on a 44100 Hz server as output frames
	// p_from..p_from+p_count-1: frame 2m+1 is ring frame m+1, frame 2m lies
	// halfway between ring frames m and m+1.
	std::vector<Sint32> heard_half_rate(const std::vector<RingFrame> &p_frames, size_t p_from, size_t p_count, int p_volume = 255) const;
	// The stream's status after polls and blocks of p_block frames, until
	// it stops or p_rounds rounds have passed; the blocks are appended to
	// r_heard when given.
	int play_out(int p_rounds, int p_block, std::vector<Sint32> *r_heard = nullptr);
};
