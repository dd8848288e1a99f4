// The plain build of a fuzz target: runs every file of the folders named on
// the command line through the target once, in name order, and exits 0 when
// none failed. A failing input ends the process (a sanitizer report, or the
// target's own check), naming the file. The first folder, the target's
// saved corpus, must hold inputs: a replay of nothing proves nothing.
// Folders after it (the regressions) may be missing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *p_argc, char ***p_argv);

int main(int p_argc, char **p_argv) {
	if (p_argc < 2) {
		fprintf(stderr, "usage: %s CORPUS [MORE_FOLDERS...]\n", p_argv[0]);
		return 2;
	}
	if (LLVMFuzzerInitialize)
		LLVMFuzzerInitialize(&p_argc, &p_argv);

	for (int a = 1; a < p_argc; a++) {
		std::filesystem::path folder = p_argv[a];
		std::error_code error;
		std::vector<std::filesystem::path> files;
		for (const std::filesystem::directory_entry &entry : std::filesystem::directory_iterator(folder, error)) {
			if (entry.is_regular_file())
				files.push_back(entry.path());
		}
		std::sort(files.begin(), files.end());
		if (a == 1 && files.empty()) {
			fprintf(stderr, "%s: no inputs in %s\n", p_argv[0], folder.c_str());
			return 1;
		}
		for (const std::filesystem::path &file : files) {
			fprintf(stderr, "%s\n", file.c_str());
			std::ifstream in(file, std::ios::binary);
			std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
			// A copy of exactly the input's size, as libFuzzer gives it, so
			// a read one byte past the end is caught by the sanitizers.
			std::vector<uint8_t> input(bytes);
			LLVMFuzzerTestOneInput(input.data(), input.size());
		}
		printf("%s: %zu inputs from %s\n", p_argv[0], files.size(), folder.c_str());
	}
	return 0;
}
