// Test support for the Ogg Vorbis stream: Ogg files made at test time from
// hand-written WAVs by oggenc (vorbis-tools), and what Tremor's own ov_read
// makes of them, which is what a stream's ring must hold.
//
//   OggFixtures::get()   the standard files, encoded once per test program
//                        into a folder of their own
//   decode_ring_frames   a file decoded as the ring holds it: one channel on
//                        both sides, of more the first two
//   ogg_pages, reseal_page   page surgery: change a byte, then make the page
//                        well-formed again (or leave it damaged)
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"
#include "types/typedefs.h"

struct RingFrame {
	Sint16 left = 0;
	Sint16 right = 0;
};

struct OggFile {
	std::string path; // empty when it could not be made
	std::vector<RingFrame> frames; // as the ring holds them
};

// Runs oggenc -Q on p_wav_path; false when oggenc is missing or failed.
bool encode_ogg(const std::string &p_wav_path, const std::string &p_ogg_path);

// Holes the decoder reported on the way (negative reads) are counted in
// r_holes when given; an open that fails gives no frame.
std::vector<RingFrame> decode_ring_frames(const std::string &p_path, int *r_holes = nullptr);

// (offset, length) of every page, read from the page headers; stops at the
// first place that does not hold a whole page.
std::vector<std::pair<size_t, size_t>> ogg_pages(const std::string &p_bytes);
// Computes the page's checksum anew, after a change inside it.
void reseal_page(std::string &p_bytes, size_t p_offset, size_t p_length);

class OggFixtures {
	TempDir dir;

	OggFile make(const std::string &p_name, int p_channels, int p_rate, const std::vector<int> &p_values);
	OggFixtures();

public:
	OggFile mono_22050; // 0.2 s of noise
	OggFile stereo_44100; // 0.2 s, other noise on each side
	OggFile three_channels; // 0.2 s at 44100 Hz
	OggFile mono_22050_long; // 2 s of noise: several audio pages
	OggFile silent_22050; // 0.2 s of silence, mono
	OggFile silent_48000; // 0.2 s of silence, stereo
	OggFile no_frames; // from a WAV without data: headers only

	// False when oggenc is not there (then every path is empty).
	bool is_ready() const { return !mono_22050.path.empty(); }
	// The engine path of p_name in the fixtures' folder, for files a test
	// writes beside them.
	std::string path_of(const std::string &p_name) const { return dir / p_name; }
	void write_file(const std::string &p_name, const std::string &p_bytes) const { dir.write_file(p_name, p_bytes); }
	std::string read_file(const std::string &p_path) const;

	static OggFixtures &get();
};
