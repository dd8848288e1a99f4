// The example game of docs/writing-a-game.md, run as the guide tells a
// reader to run it: quindle on a copy of docs/examples/ with a step's name
// (and the build's demo sounds), CI set, so each run ends by itself. Every
// step ends cleanly; a few runs add the test's own step (examples_check.lua)
// to look at the window's pixels or to press the dialog's button after a
// full garbage collection. The guide shows every file of the example as it
// stands.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const fs::path examples = fs::path(QUINDLE_SOURCE_DIR) / "docs" / "examples";

std::string read_bytes(const fs::path &p_path) {
	std::ifstream file(p_path, std::ios::binary);
	std::stringstream bytes;
	bytes << file.rdbuf();
	return bytes.str();
}

// The files of the example game, as committed (no database a run made).
std::vector<fs::path> example_files() {
	std::vector<fs::path> files;
	for (const fs::directory_entry &entry : fs::directory_iterator(examples)) {
		if (entry.is_regular_file() && entry.path().extension() != ".db")
			files.push_back(entry.path());
	}
	return files;
}

// A copy of the example game in a fresh folder, "game" in it, with the
// test's own step beside the guide's; runs of it there, so the database a
// run writes is the next run's.
class ExampleFolder {
	TempDir dir;

public:
	std::string root;

	ExampleFolder() {
		root = fs::canonical(dir.get_path()).string();
		fs::create_directories(root + "/game");
		for (const fs::path &file : example_files())
			fs::copy(file, root + "/game/" + file.filename().string());
		fs::copy(fs::path(QUINDLE_SOURCE_DIR) / "tests" / "docs" / "examples_check.lua", root + "/game/check.lua");
	}

	// The demo's sounds as the game's own sounds/ folder.
	void add_sounds() const {
		fs::create_directories(root + "/game/sounds");
		for (const char *name : { "chime.wav", "chime.ogg", "song.xm" })
			fs::copy(fs::path(QUINDLE_DEMO_ASSETS) / name, root + "/game/sounds/" + name);
	}

	// quindle game <p_args...>, CI set, the audio going nowhere (or, with
	// p_audio_file, into that file). A window that Xvfb refused to open (it
	// does, now and then, while another client connects) is opened once
	// more.
	Outcome run(const std::vector<std::string> &p_args, const std::string &p_audio_file = "") const {
		ScopedEnv ci("CI", "1");
		ScopedEnv leaks("ASAN_OPTIONS", asan_options_without_leak_check());
		ScopedEnv driver("SDL_AUDIODRIVER", p_audio_file.empty() ? "dummy" : "disk");
		ScopedEnv audio_file("SDL_DISKAUDIOFILE", p_audio_file.empty() ? "/dev/null" : p_audio_file);
		std::vector<std::string> args = { "game" };
		args.insert(args.end(), p_args.begin(), p_args.end());
		Outcome outcome = run_program(QUINDLE_PATH, root, args, 90);
		if (has_line(outcome.out, "running on SDL+"))
			outcome = run_program(QUINDLE_PATH, root, args, 90);
		return outcome;
	}
};

// A run that went as the guide says: the window opened, the game ran its
// two unattended seconds and ended, and nothing was reported on the way.
void expect_clean(const Outcome &p_outcome) {
	EXPECT_EQ(p_outcome.status, 0) << p_outcome.out;
	EXPECT_TRUE(has_line(p_outcome.out, "Hello from the example game!")) << p_outcome.out;
	EXPECT_TRUE(has_line(p_outcome.out, "running on SDL+OpenGL")) << p_outcome.out;
	EXPECT_TRUE(has_line(p_outcome.out, "the game ran 60 steps")) << p_outcome.out;
	// The engine's reports, a script's (ERROR(), a collected handler's) and
	// a Lua error's traceback; the example's own complaints.
	for (const char *fault : { "***ERROR***", "ERROR: ", "stack traceback", "error loading script", "no step ", "no sample ", "no stream " })
		EXPECT_EQ(p_outcome.out.find(fault), std::string::npos) << fault << " in:\n" << p_outcome.out;
}

std::string assets() {
	return QUINDLE_DEMO_ASSETS;
}

struct Step {
	const char *name;
	bool ball; // the ball exists from the physics step on
};

void PrintTo(const Step &p_step, std::ostream *r_out) {
	*r_out << p_step.name;
}

class ExampleStepTest : public ::testing::TestWithParam<Step> {};

} // namespace

// Each step on its own, as "quindle docs/examples <step> <sounds>" runs it.
TEST_P(ExampleStepTest, RunsToItsEndWithoutAReport) {
	ExampleFolder folder;
	Outcome outcome = folder.run({ GetParam().name, assets() });
	expect_clean(outcome);
	// The ball is dropped from y = 2 and has a radius of 0.5; the floor is
	// at y = -1.
	EXPECT_EQ(has_line(outcome.out, "the ball rests at y = -0.50"), GetParam().ball) << outcome.out;
}

INSTANTIATE_TEST_SUITE_P(Guide, ExampleStepTest,
		::testing::Values(Step{ "window", false }, Step{ "camera", false }, Step{ "mesh", false }, Step{ "body", true }, Step{ "dialog", true },
				Step{ "sound", true }),
		[](const ::testing::TestParamInfo<Step> &p_info) { return std::string(p_info.param.name); });

// The light comes from its matrix's +y axis, turned toward the camera: the
// top of the sphere at the middle of the window is lit, its bottom is not.
TEST(ExampleGame, LightFallsOnTheTopOfTheSphere) {
	ExampleFolder folder;
	ScopedEnv step("EXAMPLE_STEP", "light");
	ScopedEnv probes("EXAMPLE_PROBES", "320,185;320,295;40,40");
	Outcome outcome = folder.run({ "check" });
	expect_clean(outcome);
	auto brightness = [&outcome](const std::string &p_point) {
		std::istringstream lines(outcome.out);
		std::string prefix = "check: pixel " + p_point + " ";
		for (std::string line; std::getline(lines, line);) {
			if (line.compare(0, prefix.size(), prefix) == 0) {
				int r = 0, g = 0, b = 0;
				std::istringstream(line.substr(prefix.size())) >> r >> g >> b;
				return r + g + b;
			}
		}
		return -1;
	};
	int top = brightness("320 185"), bottom = brightness("320 295"), background = brightness("40 40");
	ASSERT_GE(top, 0) << outcome.out;
	EXPECT_GT(top, 3 * 150) << "the sphere's top is not lit";
	EXPECT_LT(bottom, 3 * 60) << "the sphere's bottom is lit";
	// The clear colour round it: the sphere is where the camera looks.
	EXPECT_EQ(background, 80 + 80 + 100);
}

// The whole game, three runs in one folder: the first as "quindle
// docs/examples" (every step, the sounds in the game's folder), the second
// pressing the button after a full collection, the third finding both in
// the database.
TEST(ExampleGame, KeepsItsHandlersAndItsProgress) {
	ExampleFolder folder;
	folder.add_sounds();

	std::string audio = folder.root + "/audio.raw";
	Outcome first = folder.run({}, audio);
	expect_clean(first);
	EXPECT_TRUE(has_line(first.out, "run 1, the button pressed 0 times before")) << first.out;
	// What the audio server mixed: the music and the chime, not silence
	// (16-bit frames; the disk driver writes one silent buffer first).
	std::string mixed = read_bytes(audio);
	ASSERT_GT(mixed.size(), 8192u) << first.out;
	size_t loud = 0;
	for (size_t i = 0; i + 1 < mixed.size(); i += 2) {
		int value = int16_t(uint16_t(uint8_t(mixed[i])) | uint16_t(uint8_t(mixed[i + 1])) << 8);
		loud += std::abs(value) > 64;
	}
	EXPECT_GT(loud, mixed.size() / 2 / 10) << "of " << mixed.size() / 2 << " samples";

	ScopedEnv step("EXAMPLE_STEP", "save");
	ScopedEnv click("EXAMPLE_CLICK", "1");
	Outcome second = folder.run({ "check" });
	expect_clean(second);
	EXPECT_TRUE(has_line(second.out, "run 2, the button pressed 0 times before")) << second.out;
	EXPECT_TRUE(has_line(second.out, "Hello from the button! (1)")) << second.out;

	Outcome third = folder.run({ "save" });
	expect_clean(third);
	EXPECT_TRUE(has_line(third.out, "run 3, the button pressed 1 times before")) << third.out;
}

// The guide shows each file of the example game whole, as it is here.
TEST(ExampleGame, GuideShowsEveryFileAsItIs) {
	std::string guide = read_bytes(fs::path(QUINDLE_SOURCE_DIR) / "docs" / "writing-a-game.md");
	ASSERT_FALSE(guide.empty());
	std::vector<fs::path> files = example_files();
	EXPECT_GE(files.size(), 11u);
	for (const fs::path &file : files) {
		std::string text = read_bytes(file);
		EXPECT_NE(guide.find("\n" + text + "```\n"), std::string::npos) << file.filename() << " is not shown in the guide as it is";
		EXPECT_NE(guide.find(file.filename().string()), std::string::npos) << file.filename() << " is not named in the guide";
	}
}
