// The demo game as a user runs it, with CI set: it plays its fixed input
// script, saves its map, saves a screenshot and ends by itself. The runs go
// in a copy of demo/ (a run writes its database file into the game folder),
// with SDL's disk audio driver, so what the audio server mixed is in a file.

#include <gtest/gtest.h>

#include <png.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct Picture {
	int width = 0;
	int height = 0;
	std::vector<unsigned char> rgb; // rows top to bottom

	const unsigned char *at(int p_x, int p_y) const { return &rgb[size_t(p_y * width + p_x) * 3]; }
};

bool read_png(const std::string &p_path, Picture &r_picture) {
	png_image image = {};
	image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&image, p_path.c_str()))
		return false;
	image.format = PNG_FORMAT_RGB;
	r_picture.width = int(image.width);
	r_picture.height = int(image.height);
	r_picture.rgb.resize(PNG_IMAGE_SIZE(image));
	return png_image_finish_read(&image, nullptr, r_picture.rgb.data(), 0, nullptr) != 0;
}

std::string read_bytes(const std::string &p_path) {
	std::ifstream file(p_path, std::ios::binary);
	std::stringstream bytes;
	bytes << file.rdbuf();
	return bytes.str();
}

// The value after p_prefix on the line that starts with it; "" when no line does.
std::string line_after(const std::string &p_out, const std::string &p_prefix) {
	std::istringstream lines(p_out);
	for (std::string line; std::getline(lines, line);) {
		if (line.compare(0, p_prefix.size(), p_prefix) == 0)
			return line.substr(p_prefix.size());
	}
	return "";
}

// The demo's folder as committed (no database) copied into a fresh folder,
// and runs of it there: the database a run writes is the next run's.
class DemoFolder {
	TempDir dir;

public:
	std::string root;
	std::string assets;

	// One run; TMPDIR and the disk audio file are in the folder.
	struct Run {
		Outcome outcome;
		std::string screenshot; // the path the demo named
		std::string audio; // the mixed frames: 16-bit stereo, no header
		std::string map_saved, map_loaded; // the map files' bytes
	};

	explicit DemoFolder(const std::string &p_assets) : assets(p_assets) {
		root = fs::canonical(dir.get_path()).string();
		fs::create_directories(root + "/demo");
		fs::create_directories(root + "/tmp");
		for (const fs::directory_entry &entry : fs::directory_iterator(fs::path(QUINDLE_SOURCE_DIR) / "demo")) {
			if (entry.is_regular_file() && entry.path().extension() != ".db")
				fs::copy(entry.path(), root + "/demo/" + entry.path().filename().string());
		}
	}

	// p_wrapper, when given, is the command quindle runs under (its
	// program by absolute path, then its arguments).
	Run run(const std::vector<std::string> &p_wrapper = {}) const {
		ScopedEnv ci("CI", "1");
		ScopedEnv leaks("ASAN_OPTIONS", asan_options_without_leak_check());
		ScopedEnv tmpdir("TMPDIR", root + "/tmp");
		ScopedEnv driver("SDL_AUDIODRIVER", "disk");
		ScopedEnv audio_file("SDL_DISKAUDIOFILE", root + "/audio.raw");
		Run run;
		std::vector<std::string> args = { "demo", assets };
		if (p_wrapper.empty()) {
			run.outcome = run_program(QUINDLE_PATH, root, args, 120);
		} else {
			std::vector<std::string> wrapped(p_wrapper.begin() + 1, p_wrapper.end());
			wrapped.push_back(QUINDLE_PATH);
			wrapped.insert(wrapped.end(), args.begin(), args.end());
			run.outcome = run_program(p_wrapper[0], root, wrapped, 120);
		}
		std::string shot = line_after(run.outcome.out, "demo: screenshot ");
		run.screenshot = shot.substr(0, shot.find(' '));
		run.audio = read_bytes(root + "/audio.raw");
		std::string files = line_after(run.outcome.out, "demo: map files ");
		if (!files.empty()) {
			run.map_saved = read_bytes(files.substr(0, files.find(' ')));
			run.map_loaded = read_bytes(files.substr(files.find(' ') + 1));
		}
		return run;
	}
};

// Two runs in one folder: the first finds an empty database, the second
// the map the first saved.
class DemoRunTest : public ::testing::Test {
protected:
	static DemoFolder *folder;
	static DemoFolder::Run *first;
	static DemoFolder::Run *second;

	static void SetUpTestSuite() {
		folder = new DemoFolder(QUINDLE_DEMO_ASSETS);
		first = new DemoFolder::Run(folder->run());
		second = new DemoFolder::Run(folder->run());
	}
	static void TearDownTestSuite() {
		delete second;
		delete first;
		delete folder;
	}
};

DemoFolder *DemoRunTest::folder = nullptr;
DemoFolder::Run *DemoRunTest::first = nullptr;
DemoFolder::Run *DemoRunTest::second = nullptr;

} // namespace

TEST_F(DemoRunTest, EndsByItselfWithoutAReport) {
	for (const DemoFolder::Run *run : { first, second }) {
		EXPECT_EQ(run->outcome.status, 0) << run->outcome.out;
		EXPECT_TRUE(has_line(run->outcome.out, "Hello from the quindle demo!")) << run->outcome.out;
		EXPECT_TRUE(has_line(run->outcome.out, "running on SDL+OpenGL")) << run->outcome.out;
		EXPECT_EQ(run->outcome.out.find("***ERROR***"), std::string::npos) << run->outcome.out;
		// Nor one of a script: a Lua error, or a handler found collected.
		EXPECT_EQ(run->outcome.out.find("stack traceback:"), std::string::npos) << run->outcome.out;
		EXPECT_EQ(line_after(run->outcome.out, "ERROR: "), "") << run->outcome.out;
	}
}

TEST_F(DemoRunTest, SavedMapLoadsBackWithTheSameBytes) {
	// Within a run: the save button, pressed once by the input script after
	// a full collection of the script's garbage, saved the map to the
	// database; loaded back into a map of its own it writes the same map
	// file.
	ASSERT_TRUE(has_line(first->outcome.out, "demo: map saved")) << first->outcome.out;
	EXPECT_GT(first->map_saved.size(), 100u);
	EXPECT_EQ(first->map_saved, first->map_loaded);
	// The next run starts from the saved map, and saving it again changes
	// nothing.
	EXPECT_FALSE(has_line(first->outcome.out, "demo: the map saved last time is loaded"));
	EXPECT_TRUE(has_line(second->outcome.out, "demo: the map saved last time is loaded")) << second->outcome.out;
	EXPECT_EQ(second->map_saved, first->map_saved);
}

TEST_F(DemoRunTest, ScreenshotIsTheWindowShowingTheMap) {
	const DemoFolder::Run *run = first;
	ASSERT_EQ(run->screenshot, folder->root + "/tmp/quindle-demo-screenshot.png") << run->outcome.out;
	Picture picture;
	ASSERT_TRUE(read_png(run->screenshot, picture));
	// The window the demo opened, as it printed it.
	EXPECT_EQ(line_after(run->outcome.out, "demo: screenshot " + run->screenshot + " "), "400x300");
	EXPECT_EQ(picture.width, 400);
	EXPECT_EQ(picture.height, 300);

	// The camera looks down onto the map: the lower third of the screen is
	// its floor, not the clear colour (80, 80, 100), nor one flat colour.
	int clear = 0, total = 0, red_min = 255, red_max = 0;
	for (int y = picture.height * 2 / 3; y < picture.height; y++) {
		for (int x = 0; x < picture.width; x++) {
			const unsigned char *p = picture.at(x, y);
			clear += std::abs(p[0] - 80) <= 4 && std::abs(p[1] - 80) <= 4 && std::abs(p[2] - 100) <= 4;
			red_min = std::min(red_min, int(p[0]));
			red_max = std::max(red_max, int(p[0]));
			total++;
		}
	}
	EXPECT_LT(clear, total / 20) << clear << " of " << total << " pixels are the clear colour";
	EXPECT_GT(red_max - red_min, 40) << "the floor's texture shows no tiles";
}

TEST_F(DemoRunTest, GuiWindowIsWhereTheDemoPlacedIt) {
	const DemoFolder::Run *run = first;
	// The demo places its dialog at (8, 8), 200 x 126, and says where the
	// toolkit had it when the screenshot was taken.
	ASSERT_EQ(line_after(run->outcome.out, "demo: gui window at "), "8 8 200 126") << run->outcome.out;
	const int left = 8, top = 8, width = 200, height = 126;
	Picture picture;
	ASSERT_TRUE(read_png(run->screenshot, picture));
	auto is_panel_grey = [&](int p_x, int p_y) {
		const unsigned char *p = picture.at(p_x, p_y);
		return std::abs(p[0] - 200) <= 6 && std::abs(p[1] - 200) <= 6 && std::abs(p[2] - 200) <= 6;
	};
	auto is_title_blue = [&](int p_x, int p_y) {
		const unsigned char *p = picture.at(p_x, p_y);
		return p[2] > 200 && p[0] < 80 && p[1] < 100;
	};
	// The default skin's title bar along the top, its grey panel below.
	int blue = 0, grey = 0, inside = 0;
	for (int x = left + 2; x < left + width - 2; x++)
		blue += is_title_blue(x, top + 3);
	for (int y = top + 20; y < top + height - 2; y++) {
		for (int x = left + 2; x < left + width - 2; x++) {
			grey += is_panel_grey(x, y);
			inside++;
		}
	}
	EXPECT_GT(blue, (width - 4) * 9 / 10) << "the title bar is not along the dialog's top";
	EXPECT_GT(grey, inside * 4 / 10) << "the dialog's panel is not below its title";
	// Round it, the scene: neither the title's blue nor the panel's grey.
	for (int y = top; y < top + height; y++) {
		for (int x : { left - 4, left + width + 3 }) {
			EXPECT_FALSE(is_panel_grey(x, y) || is_title_blue(x, y)) << "(" << x << ", " << y << ")";
		}
	}
	for (int x = left; x < left + width; x += 8)
		EXPECT_FALSE(is_panel_grey(x, top + height + 3) || is_title_blue(x, top + height + 3)) << "(" << x << ", " << top + height + 3 << ")";
}

TEST_F(DemoRunTest, SliderSetsTheMusicVolumeAfterACollection) {
	// The slider starts at 80; after the full collection the input script
	// turns the wheel two notches down over it, and its handler sets the
	// music volume from its value.
	for (const DemoFolder::Run *run : { first, second })
		EXPECT_EQ(line_after(run->outcome.out, "demo: music volume "), "0.78") << run->outcome.out;
}

TEST_F(DemoRunTest, BallComesToRestOnTheMap) {
	// The ball's radius is 0.75 and the map's floor is at 0: it rests on the
	// map's collision, the only ground there is.
	std::string rest = line_after(first->outcome.out, "demo: ball rests at ");
	ASSERT_FALSE(rest.empty()) << first->outcome.out;
	EXPECT_NEAR(std::stod(rest), 0.75, 0.05);
}

TEST_F(DemoRunTest, AudioServerMixedSound) {
	const DemoFolder::Run *run = first;
	// 16-bit frames; the disk driver writes one silent buffer first.
	ASSERT_GT(run->audio.size(), 8192u) << run->outcome.out;
	size_t loud = 0;
	for (size_t i = 0; i + 1 < run->audio.size(); i += 2) {
		int value = int16_t(uint16_t(uint8_t(run->audio[i])) | uint16_t(uint8_t(run->audio[i + 1])) << 8);
		loud += std::abs(value) > 64;
	}
	EXPECT_GT(loud, run->audio.size() / 2 / 10) << "of " << run->audio.size() / 2 << " samples";
}

// Assets that are damaged or missing: the engine reports, the demo says
// what it goes without, and the run goes on to its end and its screenshot.
TEST(DemoRunBadAssets, ReportsAndGoesOn) {
	TempDir assets;
	assets.write_file("floor.png", std::string("\x89PNG\r\n\x1a\n", 8) + "not a picture");
	assets.write_file("chime.ogg", "OggS but not much more");
	// song.xm and floor_lod.png are missing.
	DemoFolder folder(fs::canonical(assets.get_path()).string());
	DemoFolder::Run run = folder.run();
	EXPECT_EQ(run.outcome.status, 0) << run.outcome.out;
	EXPECT_NE(run.outcome.out.find("***ERROR***"), std::string::npos) << run.outcome.out;
	EXPECT_NE(run.outcome.out.find("floor.png could not be loaded, showing the error texture"), std::string::npos) << run.outcome.out;
	EXPECT_NE(run.outcome.out.find("chime.ogg could not be loaded"), std::string::npos) << run.outcome.out;
	Picture picture;
	EXPECT_TRUE(read_png(run.screenshot, picture)) << run.outcome.out;
	EXPECT_NE(line_after(run.outcome.out, "demo: ball rests at "), "") << run.outcome.out;
}

// The README's way to play without a display: xvfb-run -a with Xvfb's
// default options, under which the server starts over when its first client
// (SDL's look at the display) leaves, and refuses connections meanwhile.
// The window still opens and the demo plays to its end. On one core, as
// here, the refusal came in about one run of three before quindle asked the
// display again; the suite's own Xvfb (-noreset) never shows it.
TEST(DemoHeadless, PlaysUnderXvfbsDefaultOptions) {
	cpu_set_t cpus;
	ASSERT_EQ(sched_getaffinity(0, sizeof(cpus), &cpus), 0);
	int cpu = 0;
	while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &cpus))
		cpu++;
	DemoFolder folder(QUINDLE_DEMO_ASSETS);
	DemoFolder::Run run = folder.run({ "/usr/bin/taskset", "-c", std::to_string(cpu), "/usr/bin/xvfb-run", "-a" });
	EXPECT_EQ(run.outcome.status, 0) << run.outcome.out;
	EXPECT_TRUE(has_line(run.outcome.out, "running on SDL+OpenGL")) << run.outcome.out;
	EXPECT_EQ(run.outcome.out.find("no display"), std::string::npos) << run.outcome.out;
	Picture picture;
	EXPECT_TRUE(read_png(run.screenshot, picture)) << run.outcome.out;
	EXPECT_EQ(picture.width, 400);
}
