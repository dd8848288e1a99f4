/*
 * Makes a uniquely named folder with mkdtemp, and reads and writes files below it in binary mode.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TempDir::TempDir() {
	// mkdtemp writes the final name over the X's, so this has to be a writable array.
	char pattern[] = "/tmp/quindle-test.XXXXXX";
	char *made = mkdtemp(pattern);
	path = made ? made : "/tmp";
}

TempDir::~TempDir() {
	// With an error_code, a failed removal does not throw out of the destructor.
	std::error_code ignored;
	std::filesystem::remove_all(path, ignored);
}

void TempDir::write_file(const std::string &p_name, const std::string &p_bytes) const {
	std::ofstream out(*this / p_name, std::ios::binary);
	out << p_bytes;
}

std::string TempDir::read_file(const std::string &p_name) const {
	std::ifstream in(*this / p_name, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

bool TempDir::exists(const std::string &p_name) const {
	return std::filesystem::exists(*this / p_name);
}
