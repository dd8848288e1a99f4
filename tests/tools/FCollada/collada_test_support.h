// Shared by the reader's tests: the data folder, a throwaway folder for
// documents written by a test, text edits that must hit exactly once, and
// matrix checks.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "collada_reader.h"

namespace collada_test {

// A file of tests/tools/FCollada/data.
std::string data_path(const std::string &p_name);
std::string read_text(const std::string &p_path);
// p_text with its one occurrence of p_from replaced; fails the test when
// p_from is missing, so a table row can never silently test nothing.
std::string replace_once(const std::string &p_text, const std::string &p_from, const std::string &p_to);

// Starts the reader and gives each test its own empty folder.
class ColladaTest : public ::testing::Test {
protected:
	std::string folder;
	void SetUp() override;
	void TearDown() override;
	// Writes p_text to p_name in the test's folder; returns the path.
	std::string write(const std::string &p_name, const std::string &p_text);
};

// The first child (recursively, pre-order) named p_name, or null.
const ColladaReader::Node *find_node(const ColladaReader::Node *p_from, const std::string &p_name);

::testing::AssertionResult matrices_near(const ColladaReader::Matrix &p_a, const ColladaReader::Matrix &p_b, float p_tolerance = 1e-5f);
// The point p through the matrix.
void transform(const ColladaReader::Matrix &p_matrix, float p_x, float p_y, float p_z, float *r_result);

} // namespace collada_test
