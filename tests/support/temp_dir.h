// Test support: a fresh temporary folder for one test, removed afterwards.
#pragma once

#include <string>

class TempDir {
	std::string path;

public:
	const std::string &get_path() const { return path; }
	// p_name below the folder.
	std::string operator/(const std::string &p_name) const { return path + "/" + p_name; }

	void write_file(const std::string &p_name, const std::string &p_bytes) const;
	std::string read_file(const std::string &p_name) const;
	bool exists(const std::string &p_name) const;

	TempDir();
	~TempDir();
};
