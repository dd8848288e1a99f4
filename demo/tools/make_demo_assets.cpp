// Writes the demo game's assets into the folder named on the command line:
//   floor.png   64x64 RGB stone tiles, the texture of the map's floor
//   floor_lod.png  the floor models' far look: an atlas of 16 x 16 tiles
//               of 16 pixels, tile 0 the stone floor's colour, tile 1 the
//               blocks'
//   song.xm     a short looping tune in two channels, the demo's music
//   chime.wav   a half-second chime, which the build encodes to chime.ogg
// Everything is computed here, so the demo ships no binary made elsewhere and
// a build always gives the same bytes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <png.h>

#include "tests/audio/xm_writer.h"

namespace {

const double PI = 3.14159265358979323846;

bool write_file(const std::string &p_path, const std::string &p_bytes) {
	FILE *f = fopen(p_path.c_str(), "wb");
	if (!f) {
		fprintf(stderr, "make_demo_assets: cannot write %s\n", p_path.c_str());
		return false;
	}
	bool written = fwrite(p_bytes.data(), 1, p_bytes.size(), f) == p_bytes.size();
	written = fclose(f) == 0 && written;
	if (!written)
		fprintf(stderr, "make_demo_assets: cannot write %s\n", p_path.c_str());
	return written;
}

// Same seed, same noise: the tiles look worn but the file never changes.
unsigned next_noise(unsigned &r_state) {
	r_state = r_state * 1664525u + 1013904223u;
	return r_state >> 24;
}

bool write_png(const std::string &p_path, int p_size, const std::vector<uint8_t> &p_rgb) {
	png_image image = {};
	image.version = PNG_IMAGE_VERSION;
	image.width = uint32_t(p_size);
	image.height = uint32_t(p_size);
	image.format = PNG_FORMAT_RGB;
	if (!png_image_write_to_file(&image, p_path.c_str(), 0, p_rgb.data(), 0, nullptr)) {
		fprintf(stderr, "make_demo_assets: cannot write %s: %s\n", p_path.c_str(), image.message);
		return false;
	}
	return true;
}

// Four 16x16 tiles a side, with dark mortar lines between them, each tile its own shade of warm grey, so the camera's motion over
// the floor shows.
bool write_floor_png(const std::string &p_path) {
	const int size = 64;
	const int tile = 16;
	std::vector<uint8_t> pixels(size * size * 3);
	unsigned noise = 12345;
	for (int y = 0; y < size; y++) {
		for (int x = 0; x < size; x++) {
			int tile_shade = ((x / tile) * 7 + (y / tile) * 13) % 5 * 10;
			bool mortar = x % tile == 0 || y % tile == 0;
			int grain = int(next_noise(noise) % 16);
			int base = mortar ? 60 : 150 + tile_shade + grain;
			uint8_t *p = &pixels[size_t(y * size + x) * 3];
			p[0] = uint8_t(base);
			p[1] = uint8_t(base * 9 / 10);
			p[2] = uint8_t(base * 3 / 4);
		}
	}
	return write_png(p_path, size, pixels);
}

bool write_floor_lod_png(const std::string &p_path) {
	const int size = 256;
	const int tile = 16;
	const uint8_t colors[2][3] = { { 160, 144, 120 }, { 150, 70, 50 } };
	std::vector<uint8_t> pixels(size * size * 3, 96);
	for (int y = 0; y < size; y++) {
		for (int x = 0; x < size; x++) {
			int index = (y / tile) * (size / tile) + x / tile;
			if (index > 1)
				continue;
			for (int c = 0; c < 3; c++)
				pixels[size_t(y * size + x) * 3 + c] = colors[index][c];
		}
	}
	return write_png(p_path, size, pixels);
}

// One period of a soft square wave (32 frames), looped: at the sample's
// middle C it sounds at 261 Hz.
XmSample looped_wave(int p_amplitude, bool p_triangle) {
	std::vector<int> values;
	for (int i = 0; i < 32; i++) {
		int v = p_triangle ? (i < 16 ? i * 2 * p_amplitude / 16 - p_amplitude : (32 - i) * 2 * p_amplitude / 16 - p_amplitude)
						   : (i < 16 ? p_amplitude : -p_amplitude);
		values.push_back(v);
	}
	XmSample sample = xm_sample(values);
	sample.loop_type = 1;
	sample.loop_start = 0;
	sample.loop_length = 32;
	return sample;
}

std::string make_song() {
	XmModule module;
	module.name = "quindle demo tune";
	module.channels = 2;
	module.tempo = 6;
	module.bpm = 125;
	module.orders = { 0 };
	module.instruments.push_back(xm_instrument({ looped_wave(40, false) })); // 1: lead
	module.instruments.push_back(xm_instrument({ looped_wave(60, true) })); // 2: bass

	// Notes are 1-based semitones from C-0: 49 is C-4. A pentatonic line
	// over a bass that walks the root and the fifth.
	const int lead[] = { 61, 64, 66, 68, 71, 68, 66, 64, 61, 64, 66, 71, 73, 71, 68, 66 };
	const int bass[] = { 37, 44, 37, 44, 42, 49, 42, 49 };
	XmPattern pattern;
	pattern.rows = 32;
	for (int i = 0; i < 16; i++)
		pattern.set(i * 2, 0, XmEvent{ lead[i], 1, 0x10 + 40 });
	for (int i = 0; i < 8; i++)
		pattern.set(i * 4, 1, XmEvent{ bass[i], 2, 0x10 + 48 });
	module.patterns.push_back(pattern);
	return write_xm(module);
}

void put16(std::string &r_out, uint32_t p_value) {
	r_out += char(p_value & 0xFF);
	r_out += char((p_value >> 8) & 0xFF);
}

void put32(std::string &r_out, uint32_t p_value) {
	put16(r_out, p_value & 0xFFFF);
	put16(r_out, p_value >> 16);
}

// A 16-bit mono PCM WAV at 22050 Hz: two partials that fade out over half
// a second, a bell-like sound for the body's landing and the save button.
std::string make_chime() {
	const int rate = 22050;
	const int frames = rate / 2;
	std::string data;
	for (int i = 0; i < frames; i++) {
		double t = double(i) / rate;
		double envelope = std::exp(-t * 8.0);
		double v = 0.6 * std::sin(2 * PI * 880.0 * t) + 0.3 * std::sin(2 * PI * 1320.0 * t);
		put16(data, uint32_t(int16_t(std::lround(v * envelope * 20000.0))));
	}
	std::string wav = "RIFF";
	put32(wav, uint32_t(36 + data.size()));
	wav += "WAVEfmt ";
	put32(wav, 16);
	put16(wav, 1); // PCM
	put16(wav, 1); // mono
	put32(wav, rate);
	put32(wav, rate * 2);
	put16(wav, 2);
	put16(wav, 16);
	wav += "data";
	put32(wav, uint32_t(data.size()));
	return wav + data;
}

} // namespace

int main(int argc, char **argv) {
	if (argc != 2) {
		fprintf(stderr, "usage: make_demo_assets <folder>\n");
		return 2;
	}
	std::string dir = argv[1];
	bool made = write_floor_png(dir + "/floor.png");
	made = write_floor_lod_png(dir + "/floor_lod.png") && made;
	made = write_file(dir + "/song.xm", make_song()) && made;
	made = write_file(dir + "/chime.wav", make_chime()) && made;
	return made ? 0 : 1;
}
