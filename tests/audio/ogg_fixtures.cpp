/*
 * Builds Ogg Vorbis files by writing WAVs into a temporary folder and running the external oggenc
 * on them, then decodes each through ov_read to get the frames a test compares against. The set is
 * made once, on the first call of get(), and its first file doubles as the probe for oggenc: if
 * that fails, the others are not tried. Page helpers work on the raw bytes of a file, finding
 * pages by their headers and renewing a checksum after an edit.
 */
#include "tests/audio/ogg_fixtures.h"

#include <spawn.h>
#include <sys/wait.h>
#include <tremor/ivorbisfile.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/audio/wav_fixture.h"

extern char **environ;

bool encode_ogg(const std::string &p_wav_path, const std::string &p_ogg_path) {
	std::vector<std::string> args = { "oggenc", "-Q", "-o", p_ogg_path, p_wav_path };
	std::vector<char *> argv;
	// The pointers lead into the strings of args, so args must stay unchanged until the spawn has
	// returned.
	for (std::string &a : args)
		argv.push_back(&a[0]);
	argv.push_back(nullptr);
	pid_t pid;
	if (posix_spawnp(&pid, "oggenc", nullptr, nullptr, argv.data(), environ) != 0)
		return false;
	int status = 0;
	// Waiting for the child also ensures that oggenc has finished writing before anyone opens the
	// file.
	if (waitpid(pid, &status, 0) != pid)
		return false;
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<RingFrame> decode_ring_frames(const std::string &p_path, int *r_holes) {
	std::vector<RingFrame> frames;
	FILE *f = fopen(p_path.c_str(), "rb");
	if (!f)
		return frames;
	OggVorbis_File vf;
	if (ov_open(f, &vf, nullptr, 0) < 0) {
		// A failed ov_open leaves the file with the caller; after a successful one ov_clear closes
		// it.
		fclose(f);
		return frames;
	}
	int channels = ov_info(&vf, -1)->channels;
	std::vector<Sint16> buffer(4096 * size_t(channels));
	int section = 0;
	for (;;) {
		long bytes = ov_read(&vf, reinterpret_cast<char *>(buffer.data()), int(buffer.size() * 2), &section);
		if (bytes == 0)
			break;
		if (bytes < 0) {
			if (r_holes)
				(*r_holes)++;
			continue;
		}
		// bytes counts both sides: 8192 bytes of stereo are 4096 values, or 2048 frames.
		for (long k = 0; k < bytes / 2 / channels; k++) {
			const Sint16 *values = &buffer[size_t(k * channels)];
			frames.push_back({ values[0], values[channels > 1 ? 1 : 0] });
		}
	}
	ov_clear(&vf); // closes f
	return frames;
}

std::vector<std::pair<size_t, size_t>> ogg_pages(const std::string &p_bytes) {
	std::vector<std::pair<size_t, size_t>> pages;
	size_t at = 0;
	while (at + 27 <= p_bytes.size() && p_bytes.compare(at, 4, "OggS") == 0) {
		size_t segments = Uint8(p_bytes[at + 26]);
		size_t length = 27 + segments;
		// The segment table must lie inside the data before its bytes are summed. A page with one
		// segment of 30 bytes is 27 + 1 + 30 = 58 bytes long.
		if (at + length > p_bytes.size())
			break;
		for (size_t s = 0; s < segments; s++)
			length += Uint8(p_bytes[at + 27 + s]);
		if (at + length > p_bytes.size())
			break;
		pages.push_back({ at, length });
		at += length;
	}
	return pages;
}

void reseal_page(std::string &p_bytes, size_t p_offset, size_t p_length) {
	// The checksum is defined over the page with its own four bytes, 22 to 25, set to zero.
	for (int i = 0; i < 4; i++)
		p_bytes[p_offset + 22 + size_t(i)] = 0;
	// The Ogg checksum: CRC-32, polynomial 0x04C11DB7, unreflected, from 0.
	Uint32 crc = 0;
	for (size_t i = 0; i < p_length; i++) {
		crc ^= Uint32(Uint8(p_bytes[p_offset + i])) << 24;
		for (int bit = 0; bit < 8; bit++)
			crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
	}
	// Stored lowest byte first, as Ogg does.
	for (int i = 0; i < 4; i++)
		p_bytes[p_offset + 22 + size_t(i)] = char((crc >> (8 * i)) & 0xFF);
}

OggFile OggFixtures::make(const std::string &p_name, int p_channels, int p_rate, const std::vector<int> &p_values) {
	OggFile made;
	dir.write_file(p_name + ".wav", make_wav16(p_channels, p_rate, p_values));
	if (!encode_ogg(dir / (p_name + ".wav"), dir / (p_name + ".ogg")))
		return made;
	made.path = dir / (p_name + ".ogg");
	made.frames = decode_ring_frames(made.path);
	return made;
}

std::string OggFixtures::read_file(const std::string &p_path) const {
	std::ifstream in(p_path, std::ios::binary);
	std::stringstream bytes;
	bytes << in.rdbuf();
	return bytes.str();
}

OggFixtures::OggFixtures() {
	mono_22050 = make("mono_22050", 1, 22050, noise_values(4410, 1, 12000));
	if (!is_ready())
		return;
	std::vector<int> left = noise_values(8820, 2, 12000);
	std::vector<int> right = noise_values(8820, 3, 6000);
	std::vector<int> stereo;
	for (size_t i = 0; i < left.size(); i++) {
		stereo.push_back(left[i]);
		stereo.push_back(right[i]);
	}
	stereo_44100 = make("stereo_44100", 2, 44100, stereo);
	three_channels = make("three_channels", 3, 44100, noise_values(8820 * 3, 4, 12000));
	mono_22050_long = make("mono_22050_long", 1, 22050, noise_values(44100, 5, 20000));
	silent_22050 = make("silent_22050", 1, 22050, std::vector<int>(4410, 0));
	silent_48000 = make("silent_48000", 2, 48000, std::vector<int>(9600 * 2, 0));
	no_frames = make("no_frames", 1, 22050, {});
}

OggFixtures &OggFixtures::get() {
	static OggFixtures fixtures;
	return fixtures;
}
