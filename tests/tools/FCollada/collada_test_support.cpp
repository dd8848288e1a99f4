/*
 * Helpers that the reader's tests build on. A test gets a fresh temporary folder from SetUp, edits
 * a stock document in memory with read_text and replace_once, saves it through write and loads it
 * from the returned path. TearDown then removes the folder with everything in it. The free
 * functions below look up nodes and compare matrices in what was loaded.
 */
#include "collada_test_support.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <ftw.h>
#include <unistd.h>

namespace collada_test {

std::string data_path(const std::string &p_name) {
	return std::string(COLLADA_TEST_DATA) + "/" + p_name;
}

std::string read_text(const std::string &p_path) {
	std::ifstream file(p_path, std::ios::binary);
	std::ostringstream text;
	text << file.rdbuf();
	EXPECT_TRUE(file.good() || file.eof()) << p_path;
	return text.str();
}

std::string replace_once(const std::string &p_text, const std::string &p_from, const std::string &p_to) {
	size_t at = p_text.find(p_from);
	EXPECT_NE(at, std::string::npos) << "missing: " << p_from;
	if (at == std::string::npos) {
		return p_text;
	}
	// Searching again from at + 1 also catches an overlapping second match. This failure is not
	// fatal: the first match is still replaced.
	EXPECT_EQ(p_text.find(p_from, at + 1), std::string::npos) << "more than once: " << p_from;
	return p_text.substr(0, at) + p_to + p_text.substr(at + p_from.size());
}

void ColladaTest::SetUp() {
	ColladaReader::initialize();
	const char *tmp = std::getenv("TMPDIR");
	std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/collada_test_XXXXXX";
	// mkdtemp overwrites the six X's in place, so it needs the string's own writable buffer.
	char *made = mkdtemp(&pattern[0]);
	ASSERT_NE(made, nullptr);
	folder = made;
}

static int remove_entry(const char *p_path, const struct stat *, int, struct FTW *) {
	return ::remove(p_path);
}

void ColladaTest::TearDown() {
	if (!folder.empty()) {
		// FTW_DEPTH visits a folder's contents before the folder, because remove() fails on a
		// folder that is not empty. FTW_PHYS keeps the walk from following symbolic links out of
		// the folder.
		nftw(folder.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
	}
}

std::string ColladaTest::write(const std::string &p_name, const std::string &p_text) {
	std::string path = folder + "/" + p_name;
	std::ofstream file(path, std::ios::binary);
	file << p_text;
	EXPECT_TRUE(file.good()) << path;
	return path;
}

const ColladaReader::Node *find_node(const ColladaReader::Node *p_from, const std::string &p_name) {
	for (size_t i = 0; p_from && i < p_from->get_child_count(); i++) {
		const ColladaReader::Node *child = p_from->get_child(i);
		if (child->get_name() == p_name) {
			return child;
		}
		if (const ColladaReader::Node *found = find_node(child, p_name)) {
			return found;
		}
	}
	return nullptr;
}

::testing::AssertionResult matrices_near(const ColladaReader::Matrix &p_a, const ColladaReader::Matrix &p_b, float p_tolerance) {
	for (int i = 0; i < 16; i++) {
		// Written as a negated <= so that a NaN on either side counts as a mismatch.
		if (!(std::fabs(p_a[i] - p_b[i]) <= p_tolerance)) {
			std::ostringstream text;
			text << "element " << i << ": " << p_a[i] << " vs " << p_b[i] << "\n  got:";
			for (float v : p_a) {
				text << " " << v;
			}
			text << "\n want:";
			for (float v : p_b) {
				text << " " << v;
			}
			return ::testing::AssertionFailure() << text.str();
		}
	}
	return ::testing::AssertionSuccess();
}

void transform(const ColladaReader::Matrix &p_matrix, float p_x, float p_y, float p_z, float *r_result) {
	float point[3] = { p_x, p_y, p_z };
	ColladaReader::matrix_transform_point(p_matrix, point, r_result);
}

} // namespace collada_test
