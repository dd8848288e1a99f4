// Writes the first saved inputs of the fuzz targets: small valid inputs
// made by the tests' own fixture writers, one file each, into
// <folder>/<target>/. scripts/fuzz seeds runs it over corpus/; what fuzzing
// adds later is kept beside them.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/fileio/png_fixtures.h"

namespace {

std::filesystem::path root;

void write_seed(const char *p_target, const char *p_name, const std::string &p_bytes) {
	std::filesystem::path folder = root / p_target;
	std::filesystem::create_directories(folder);
	std::ofstream out(folder / p_name, std::ios::binary | std::ios::trunc);
	out << p_bytes;
}

void png_seeds() {
	struct Seed {
		const char *name;
		PngFixture fixture;
	};
	const Seed seeds[] = {
		{ "gray-3x2.png", { 3, 2, PNG_COLOR_TYPE_GRAY, 8, false, counting_bytes(3 * 2) } },
		{ "gray-alpha-2x2.png", { 2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, counting_bytes(2 * 2 * 2) } },
		{ "rgb-4x3-interlaced.png", { 4, 3, PNG_COLOR_TYPE_RGB, 8, true, counting_bytes(4 * 3 * 3) } },
		{ "rgba-2x2.png", { 2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, counting_bytes(2 * 2 * 4) } },
		{ "palette-5x2.png", { 5, 2, PNG_COLOR_TYPE_PALETTE, 8, false, counting_bytes(5 * 2) } },
		{ "gray-16-bit-2x1.png", { 2, 1, PNG_COLOR_TYPE_GRAY, 16, false, counting_bytes(2 * 2) } },
	};
	for (const Seed &seed : seeds) {
		std::string png = make_png(seed.fixture);
		write_seed("png_file", seed.name, png);
		write_seed("png_memory", seed.name, png);
	}
}

} // namespace

int main(int p_argc, char **p_argv) {
	if (p_argc != 2) {
		fprintf(stderr, "usage: %s FOLDER\n", p_argv[0]);
		return 2;
	}
	root = p_argv[1];
	png_seeds();
	return 0;
}
