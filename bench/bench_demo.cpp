// The demo game's scene, run by the real program for a fixed number of
// frames (DEMO_FRAMES) under Xvfb, against the same program, window and
// main loop with an empty scene (DEMO_SCENE=empty) as the baseline: each
// repetition is one run of the program, timed by the demo itself over its
// frame loop (start-up and shutdown left out), so the time per iteration is
// the time per frame. The running program has its second thread (the
// resolver's worker) of its own.
//
// Besides the scene/empty frame-time ratio it prints, from the last run of
// the scene, the frames per second and the share of the run each
// performance-metrics area took: render (the main loop's draw, recording
// the frame: the scene, then the demo's draw hook with the GUI in it),
// physics (the world's steps), scripts (the demo's Lua hooks, the GUI
// left out) and gui (the GUI's input and drawing). gui and part of scripts
// lie inside render. What is left is the OpenGL driver replaying the frame
// at its end, the buffer swap and the event polling, which no area covers.
//
//   xvfb-run -a -s "-screen 0 1024x768x24" out/bench/bench_demo

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "bench/ratio_reporter.h"

namespace {

const int FRAMES = 600;

struct DemoFigures {
	bool ran = false;
	int frames = 0;
	int milliseconds = 0;
	double fps = 0;
	std::map<std::string, double> shares; // area -> percent of the run
};

DemoFigures last_scene; // the last run of the whole scene, for the shares

// One run of the demo with p_scene ("full" or "empty"); its figures from
// the lines it prints.
DemoFigures run_demo(const std::string &p_scene) {
	std::string command = "cd '" QUINDLE_SOURCE_DIR "' && SDL_AUDIODRIVER=dummy DEMO_FRAMES=" + std::to_string(FRAMES) + " DEMO_SCENE=" + p_scene +
			" '" QUINDLE_PATH "' demo '" QUINDLE_DEMO_ASSETS "' 2>&1";
	DemoFigures figures;
	FILE *out = popen(command.c_str(), "r");
	if (!out)
		return figures;
	char line[512];
	while (fgets(line, sizeof(line), out)) {
		char name[64];
		double share = 0;
		if (sscanf(line, "demo: %d frames in %d ms, %lf fps", &figures.frames, &figures.milliseconds, &figures.fps) == 3)
			figures.ran = true;
		else if (sscanf(line, "demo: share %63s %lf%%", name, &share) == 2)
			figures.shares[name] = share;
	}
	figures.ran = pclose(out) == 0 && figures.ran && figures.frames > 0;
	return figures;
}

void run_frames(benchmark::State &p_state, const std::string &p_scene) {
	for (auto _ : p_state) {
		DemoFigures figures = run_demo(p_scene);
		if (!figures.ran) {
			p_state.SkipWithError("the demo did not run (no display, or no build of its assets?)");
			return;
		}
		p_state.SetIterationTime(figures.milliseconds / 1000.0 / figures.frames);
		p_state.counters["fps"] = figures.fps;
		if (p_scene == "full")
			last_scene = figures;
	}
}

void BM_engine_demo_frame(benchmark::State &p_state) {
	run_frames(p_state, "full");
}

void BM_baseline_demo_frame(benchmark::State &p_state) {
	run_frames(p_state, "empty");
}

} // namespace

BENCHMARK(BM_engine_demo_frame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_baseline_demo_frame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
	RepeatedArgs args(argc, argv);
	benchmark::Initialize(&args.argc, args.argv);
	if (benchmark::ReportUnrecognizedArguments(args.argc, args.argv))
		return 1;
	RatioReporter reporter("BM_engine_", "BM_baseline_");
	benchmark::RunSpecifiedBenchmarks(&reporter);
	reporter.print_ratios(std::cout, "demo scene/empty scene frame time ratio");
	if (last_scene.ran) {
		printf("\nlast run of the demo scene: %d frames in %d ms, %.1f fps\n", last_scene.frames, last_scene.milliseconds, last_scene.fps);
		double covered = 0;
		for (const auto &share : last_scene.shares) {
			printf("  %-10s %5.1f%%\n", share.first.c_str(), share.second);
			covered += share.second;
		}
		printf("  %-10s %5.1f%%  (frame replay, swap, events)\n", "rest", 100 - covered);
	}
	benchmark::Shutdown();
	return 0;
}
