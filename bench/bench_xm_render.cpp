// The XM player rendering a module through AudioStreamXM and
// AudioServerSoftware::mix, with no device, against two reference module
// players rendering the same module in the same process: libopenmpt and
// libxmp, each with linear interpolation, as the engine's mixer has.
//
// The module comes from the tests' XM writer: 16 channels of looped 16-bit
// samples, 16 orders of 64 rows at speed 6 and 125 BPM (122.88 s), with
// notes, volume slides, vibrato and portamento on most rows. Each side
// loads the module file and renders that length at 44100 Hz in blocks of
// 1024 stereo frames: the engine into its 32-bit mix, the players into
// 16-bit samples (their own mix and conversion included). Each run reports
// how many times faster than real time it rendered, and the engine's time
// over each player's, in real time and in the main thread's processor time.
#include <benchmark/benchmark.h>

#include <libopenmpt/libopenmpt.h>
#include <unistd.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_server_software.h"
#include "audio/audio_stream_xm.h"
#include "bench/bench_pools.h"
#include "bench/ratio_reporter.h"
#include "bench/second_thread.h"
#include "drivers/posix/file_access_posix.h"
#include "tests/audio/xm_writer.h"
#include "types/global_vars.h"

namespace {

const int MIX_RATE = 44100;
const int BLOCK = 1024;
const int CHANNELS = 16;
const int ORDERS = 16;
const int ROWS = 64;
const int SPEED = 6;
const int BPM = 125;
// Rows x ticks x tick length: 1024 x 6 x 20 ms.
const double SECONDS = double(ORDERS * ROWS * SPEED) * 2.5 / BPM;
const int TOTAL_FRAMES = int(SECONDS * MIX_RATE);

std::string folder; // of the module file
std::string module_path;

// A server with no device behind it: the lock is never contended here.
class BenchAudioServer : public AudioServerSoftware {
public:
	void lock() override {}
	void unlock() override {}
	BenchAudioServer() :
			AudioServerSoftware(32 << 20) {}
};

// Eight instruments of one looped 16-bit sample each: mixtures of a sine
// and a saw, 1 to 3 periods of 256 to 1120 frames, some with a volume
// envelope and a fadeout.
std::vector<XmInstrument> bench_instruments() {
	std::vector<XmInstrument> instruments;
	for (int i = 0; i < 8; i++) {
		int period = 256 + 128 * i;
		int frames = period * (1 + i % 3);
		std::vector<int> values;
		for (int f = 0; f < frames; f++) {
			double phase = 2.0 * 3.14159265358979 * f / period;
			double saw = 2.0 * (f % period) / period - 1.0;
			values.push_back(int(std::lround(14000.0 * std::sin(phase) + 6000.0 * saw * (i % 2))));
		}
		XmSample sample = xm_sample(values, true);
		sample.loop_type = i == 5 ? 2 : 1;
		sample.loop_length = uint32_t(frames * 2);
		sample.volume = 40 + 3 * i;
		sample.panning = 32 + 24 * i;
		sample.relative_note = 24 - 8 * (i % 4);
		sample.finetune = 10 * (i % 3) - 10;
		XmInstrument instrument = xm_instrument({ sample });
		if (i % 2) {
			instrument.volume_envelope.points = { { 0, 64 }, { 8, 48 }, { 40, 32 }, { 80, 20 } };
			instrument.volume_envelope.type = 3;
			instrument.volume_envelope.sustain = 2;
			instrument.fadeout = 0x200;
		}
		instruments.push_back(instrument);
	}
	return instruments;
}

XmModule bench_module() {
	XmModule module;
	module.channels = CHANNELS;
	module.tempo = SPEED;
	module.bpm = BPM;
	module.orders.clear();
	Uint32 seed = 2024;
	auto next = [&seed](int p_range) {
		seed = seed * 1103515245u + 12345u;
		return int((seed >> 16) % Uint32(p_range));
	};
	for (int p = 0; p < ORDERS; p++) {
		module.orders.push_back(p);
		XmPattern pattern = XmPattern().with_rows(ROWS);
		for (int row = 0; row < ROWS; row++) {
			for (int channel = 0; channel < CHANNELS; channel++) {
				XmEvent e;
				if ((row + channel) % 4 == 0) {
					e.note = 25 + (p * 7 + row + channel * 3) % 48;
					e.instrument = 1 + channel % 8;
				}
				switch (next(8)) {
					case 0:
					case 1:
						e.effect = 0xA;
						e.parameter = next(2) ? 0x01 : 0x10;
						break;
					case 2:
					case 3:
						e.effect = 0x4;
						e.parameter = 0x34 + next(4);
						break;
					case 4:
						e.effect = e.note ? 0x3 : 0x1;
						e.parameter = 0x08;
						break;
					case 5:
						e.effect = 0x2;
						e.parameter = 0x04;
						break;
					case 6:
						e.volume = 0x61 + next(3);
						e.effect = 0x6;
						e.parameter = 0x01;
						break;
					default:
						e.effect = 0x5;
						e.parameter = 0x10;
						break;
				}
				if (row % 16 == 15 && channel % 5 == 0)
					e.note = 97;
				pattern.set(row, channel, e);
			}
		}
		module.patterns.push_back(pattern);
	}
	module.instruments = bench_instruments();
	return module;
}

void BM_engine_xm_render(benchmark::State &p_state, const char * /* the player it is read against */) {
	pools();
	GlobalVars settings; // the master gain
	FileAccessPosix::register_driver();
	std::vector<Sint32> block(BLOCK * 2);
	for (auto _ : p_state) {
		p_state.PauseTiming();
		std::unique_ptr<BenchAudioServer> server(new BenchAudioServer);
		p_state.ResumeTiming();
		AudioStreamXM *stream = pool_new(AudioStreamXM);
		if (stream->load(String::from_utf8(module_path.c_str())) != OK) {
			p_state.SkipWithError("the module did not load");
			pool_delete(stream);
			break;
		}
		stream->play();
		for (int done = 0; done < TOTAL_FRAMES; done += BLOCK) {
			int frames = TOTAL_FRAMES - done < BLOCK ? TOTAL_FRAMES - done : BLOCK;
			server->mix(MIX_RATE, block.data(), frames);
			benchmark::DoNotOptimize(block.data());
		}
		benchmark::ClobberMemory();
		pool_delete(stream);
		p_state.PauseTiming();
		server.reset();
		p_state.ResumeTiming();
	}
	p_state.counters["x_realtime"] = benchmark::Counter(SECONDS * double(p_state.iterations()), benchmark::Counter::kIsRate);
}

enum Player {
	LIBOPENMPT,
	LIBXMP,
};

// The module file's bytes, read as the engine reads its file: within the
// timed run.
std::vector<char> read_module() {
	std::ifstream in(module_path, std::ios::binary);
	return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Renders the song with libopenmpt: linear interpolation (a filter of 2
// taps), its other settings as they come. Answers the frames rendered.
int render_libopenmpt(std::vector<Sint16> &r_block) {
	std::vector<char> bytes = read_module();
	openmpt_module *module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
	if (!module)
		return 0;
	openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);
	int done = 0;
	while (done < TOTAL_FRAMES) {
		int frames = std::min(BLOCK, TOTAL_FRAMES - done);
		size_t got = openmpt_module_read_interleaved_stereo(module, MIX_RATE, size_t(frames), r_block.data());
		benchmark::DoNotOptimize(r_block.data());
		if (got == 0)
			break;
		done += int(got);
	}
	openmpt_module_destroy(module);
	return done;
}

// Renders the song with libxmp: linear interpolation, 16-bit stereo.
int render_libxmp(std::vector<Sint16> &r_block) {
	std::vector<char> bytes = read_module();
	xmp_context context = xmp_create_context();
	int done = 0;
	if (xmp_load_module_from_memory(context, bytes.data(), long(bytes.size())) == 0) {
		if (xmp_start_player(context, MIX_RATE, 0) == 0) {
			xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
			while (done < TOTAL_FRAMES) {
				int frames = std::min(BLOCK, TOTAL_FRAMES - done);
				if (xmp_play_buffer(context, r_block.data(), frames * 4, 0) != 0)
					break;
				benchmark::DoNotOptimize(r_block.data());
				done += frames;
			}
			xmp_end_player(context);
		}
		xmp_release_module(context);
	}
	xmp_free_context(context);
	return done;
}

void BM_player_xm_render(benchmark::State &p_state, Player p_player) {
	std::vector<Sint16> block(BLOCK * 2);
	int rendered = TOTAL_FRAMES;
	for (auto _ : p_state)
		rendered = std::min(rendered, p_player == LIBOPENMPT ? render_libopenmpt(block) : render_libxmp(block));
	// A player that stopped early would look fast.
	if (rendered < TOTAL_FRAMES)
		p_state.SkipWithError("the player did not render the whole song");
	p_state.counters["x_realtime"] = benchmark::Counter(SECONDS * double(p_state.iterations()), benchmark::Counter::kIsRate);
}

// Each engine run has its twin under the player's name, so that each ratio
// is read from two medians of the same run.
BENCHMARK_CAPTURE(BM_engine_xm_render, vs_libopenmpt, "libopenmpt")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK_CAPTURE(BM_player_xm_render, vs_libopenmpt, LIBOPENMPT)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK_CAPTURE(BM_engine_xm_render, vs_libxmp, "libxmp")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK_CAPTURE(BM_player_xm_render, vs_libxmp, LIBXMP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

// The engine's render is only worth timing if it sounds: the first ten
// seconds must not be silent.
bool engine_sounds() {
	GlobalVars settings;
	FileAccessPosix::register_driver();
	std::unique_ptr<BenchAudioServer> server(new BenchAudioServer);
	AudioStreamXM *stream = pool_new(AudioStreamXM);
	bool loaded = stream->load(String::from_utf8(module_path.c_str())) == OK;
	stream->play();
	std::vector<Sint32> block(BLOCK * 2);
	Sint32 peak = 0;
	for (int done = 0; loaded && done < 10 * MIX_RATE; done += BLOCK) {
		server->mix(MIX_RATE, block.data(), BLOCK);
		for (Sint32 value : block)
			peak = std::max(peak, std::abs(value));
	}
	pool_delete(stream);
	return peak > 0x10000;
}

} // namespace

int main(int argc, char **argv) {
	pools();
	SecondThread second_thread;
	char pattern[] = "/tmp/quindle-bench-xm.XXXXXX";
	const char *made = mkdtemp(pattern);
	if (!made) {
		perror("mkdtemp");
		return 1;
	}
	folder = made;
	module_path = folder + "/bench.xm";
	{
		std::ofstream out(module_path, std::ios::binary);
		out << write_xm(bench_module());
	}
	if (!engine_sounds()) {
		fprintf(stderr, "the engine renders the module as silence\n");
		return 1;
	}
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	RatioReporter reporter("BM_engine_", "BM_player_", isatty(1) ? RatioReporter::OO_Defaults : RatioReporter::OO_Tabular);
	benchmark::RunSpecifiedBenchmarks(&reporter);
	reporter.print_ratios(std::cout, "engine/player time ratios (the aim: at most 1.0)");
	reporter.print_ratios(std::cout, "engine/player processor time ratios, the main thread's (the aim: at most 1.0)", true);
	benchmark::Shutdown();
	std::error_code ignored;
	std::filesystem::remove_all(folder, ignored);
	return 0;
}
