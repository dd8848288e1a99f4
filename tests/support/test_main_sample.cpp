// A test program for the test main's own tests (test_test_main.cpp): tests
// that leave state behind, fail, crash, one that is disabled, and one that
// prints the display it was given.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {
bool marked = false;
} // namespace

TEST(Sample, LeavesAMark) {
	marked = true;
}

// Passes only in a process that did not run LeavesAMark first.
TEST(Sample, SeesNoMark) {
	EXPECT_FALSE(marked);
}

TEST(Sample, Fails) {
	EXPECT_TRUE(false) << "this test fails on purpose";
}

TEST(Sample, Crashes) {
	abort();
}

TEST(Sample, DISABLED_NeverRuns) {
	abort();
}

TEST(Other, Passes) {
	SUCCEED();
}

TEST(Other, PrintsItsDisplay) {
	const char *display = getenv("DISPLAY");
	printf("DISPLAY=%s\n", display ? display : "(none)");
}
