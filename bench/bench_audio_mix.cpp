// The software mixer through AudioServerSoftware::mix against a plain float
// mixing loop, on the same voices: 32 of them (16 mono and 16 stereo 16-bit
// samples of 1 to 3 s, half of them looping, at 0.5x to 2x their rates, with
// pans spread) mixed for 10 s of 44.1 kHz stereo in blocks of 1024 frames.
// Each run reports how many times faster than real time it mixed, and the
// engine's time over the float loop's.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <vector>

#include "audio/audio_mixer.h"
#include "audio/audio_sample_manager.h"
#include "audio/audio_server_software.h"
#include "bench/bench_pools.h"
#include "bench/ratio_reporter.h"
#include "bench/second_thread.h"
#include "types/global_vars.h"

namespace {

const int MIX_RATE = 44100;
const int SECONDS = 10;
const int TOTAL_FRAMES = MIX_RATE * SECONDS; // 441000
// 441000 is not a multiple of 1024, so a run takes 430 full blocks and a last one of 680 frames;
// both mixing loops cut it with std::min.
const int BLOCK = 1024;
const int VOICES = 32;

// A server with no device behind it: the lock is never contended here.
class BenchAudioServer : public AudioServerSoftware {
public:
	void lock() override {}
	void unlock() override {}
	BenchAudioServer() :
			AudioServerSoftware(32 << 20) {}
};

struct VoiceSetup {
	bool stereo;
	int rate; // Hz
	int frames;
	int loop_type; // AUDIO_SAMPLE_LOOP_*
	// Counted in frames, not in values of data, so a stereo voice's loop_begin refers to
	// data[loop_begin * 2].
	int loop_begin, loop_end;
	float speed_factor; // 0.5 .. 2
	Uint8 pan;
	std::vector<Sint16> data; // interleaved when stereo
};

// The same 32 voices for both sides, from a fixed seed.
const std::vector<VoiceSetup> &voice_setups() {
	// Filled on the first call and never changed afterwards, so the returned reference stays valid
	// and both benchmarks read identical samples.
	static std::vector<VoiceSetup> setups;
	if (!setups.empty())
		return setups;
	const int rates[] = { 22050, 32000, 44100, 48000 };
	const int loops[] = { AUDIO_SAMPLE_LOOP_NONE, AUDIO_SAMPLE_LOOP_FORWARD, AUDIO_SAMPLE_LOOP_NONE, AUDIO_SAMPLE_LOOP_PING_PONG };
	Uint32 seed = 2024;
	for (int v = 0; v < VOICES; v++) {
		VoiceSetup s;
		s.stereo = v % 2 == 1;
		s.rate = rates[v % 4];
		// The 17 * v keeps the lengths off whole seconds. Voice 2 has 44100 * 3 + 34 = 132334
		// frames, which puts its loop at 33083 to 115793.
		s.frames = s.rate * (1 + v % 3) + 17 * v; // 1 to 3 s
		// Dividing by 2 gives a mono voice and the stereo voice after it the same loop type.
		// Indexing with v % 4 would make every stereo voice loop and no mono one.
		s.loop_type = loops[(v / 2) % 4];
		s.loop_begin = s.frames / 4;
		s.loop_end = s.frames - s.frames / 8;
		s.speed_factor = 0.5f + 1.5f * float(v) / float(VOICES - 1);
		s.pan = Uint8((v * 255) / (VOICES - 1));
		int channels = s.stereo ? 2 : 1;
		s.data.resize(size_t(s.frames * channels));
		double phase = 0.0, step = 2.0 * 3.14159265358979 * (110.0 + 37.0 * v) / s.rate;
		for (int f = 0; f < s.frames; f++) {
			for (int c = 0; c < channels; c++) {
				seed = seed * 1103515245u + 12345u;
				// The noise lies in -1000 to 999, so together with the sine's 12000 a sample stays
				// far inside the Sint16 range.
				double noise = double(int(seed >> 16) % 2000 - 1000);
				// Adding c shifts the right channel by one radian, so the two channels of a stereo
				// voice differ.
				s.data[size_t(f * channels + c)] = Sint16(std::lround(12000.0 * std::sin(phase + c) + noise));
			}
			phase += step;
		}
		setups.push_back(std::move(s));
	}
	return setups;
}

// A server with its 32 voices playing from their starts.
std::unique_ptr<BenchAudioServer> start_engine() {
	std::unique_ptr<BenchAudioServer> server(new BenchAudioServer);
	AudioSampleManager *store = AudioSampleManager::get_singleton();
	AudioMixer *mixer = server->get_mixer();
	for (const VoiceSetup &s : voice_setups()) {
		AudioSampleID id = store->create(AUDIO_SAMPLE_FORMAT_PCM16, s.stereo, s.frames);
		store->store(id, s.data.data());
		store->set_mix_rate(id, s.rate);
		if (s.loop_type != AUDIO_SAMPLE_LOOP_NONE) {
			store->set_loop_end(id, s.loop_end);
			store->set_loop_begin(id, s.loop_begin);
			store->set_loop_type(id, s.loop_type);
		}
		AudioVoiceID voice = mixer->voice_alloc(id, 0);
		// The playing speed in Hz, cut to a whole number. start_float_voices makes the same cut,
		// so both sides step through the samples at the same rate.
		mixer->voice_set_speed(voice, int(float(s.rate) * s.speed_factor));
		mixer->voice_set_pan(voice, s.pan, 128);
		mixer->voice_set_volume(voice, 160);
	}
	return server;
}

void BM_engine_mix_32_voices_10s(benchmark::State &p_state) {
	pools();
	GlobalVars settings; // the master gain
	std::vector<Sint32> block(BLOCK * 2);
	for (auto _ : p_state) {
		p_state.PauseTiming();
		// Each iteration needs fresh voices: the ones without a loop last about 6 s at most, so
		// they have ended before the 10 s are mixed, and the looping ones have moved on.
		std::unique_ptr<BenchAudioServer> server = start_engine();
		p_state.ResumeTiming();
		for (int done = 0; done < TOTAL_FRAMES; done += BLOCK) {
			int frames = std::min(BLOCK, TOTAL_FRAMES - done);
			server->mix(MIX_RATE, block.data(), frames);
			benchmark::DoNotOptimize(block.data());
		}
		benchmark::ClobberMemory();
		p_state.PauseTiming();
		// Destroyed here, while the clock is stopped; left to the end of the scope, the server's
		// teardown would count as mixing time.
		server.reset();
		p_state.ResumeTiming();
	}
	// Seconds of audio mixed, divided by the elapsed time: an iteration that takes 50 ms gives 10
	// / 0.05 = 200.
	p_state.counters["x_realtime"] = benchmark::Counter(double(SECONDS) * double(p_state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_engine_mix_32_voices_10s)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

// The baseline: what a plain mixer would do with floats.
struct FloatVoice {
	std::vector<float> data; // interleaved when stereo
	bool stereo;
	int frames;
	int loop_type;
	double loop_begin, loop_end; // frames
	// The increment turns negative while a ping-pong voice plays backwards; mix_float_voice reads
	// the direction from its sign.
	double position, increment; // frames, frames per output frame
	float gain_left, gain_right;
	bool active;
};

std::vector<FloatVoice> start_float_voices() {
	std::vector<FloatVoice> voices;
	for (const VoiceSetup &s : voice_setups()) {
		FloatVoice v;
		// Room for the two zeros added below. At the last frame the stereo branch reads up to
		// data[2 * frames + 1], while a mono voice needs only one of them.
		v.data.reserve(s.data.size() + 2);
		for (Sint16 value : s.data)
			v.data.push_back(float(value) / 32768.0f);
		v.data.push_back(0.0f); // the partner of the last frame
		v.data.push_back(0.0f);
		v.stereo = s.stereo;
		v.frames = s.frames;
		v.loop_type = s.loop_type;
		v.loop_begin = s.loop_begin;
		v.loop_end = s.loop_end;
		v.position = 0.0;
		// Voice 0 plays at 22050 * 0.5 = 11025 Hz, so it moves 0.25 source frames for each output
		// frame.
		v.increment = double(int(float(s.rate) * s.speed_factor)) / MIX_RATE;
		float volume = 160.0f / 255.0f;
		// A linear pan: the two gains add up to the volume, with pan 0 wholly left and pan 255
		// wholly right.
		v.gain_left = volume * float(255 - s.pan) / 255.0f;
		v.gain_right = volume * float(s.pan) / 255.0f;
		v.active = true;
		voices.push_back(std::move(v));
	}
	return voices;
}

// Adds one voice to the two channel buffers, so the caller must clear them before the first voice.
// Position, direction and active stay in p_voice, and the next block goes on from there.
void mix_float_voice(FloatVoice &p_voice, float *p_left, float *p_right, int p_frames) {
	FloatVoice &v = p_voice;
	const float *data = v.data.data();
	bool looped = v.loop_type != AUDIO_SAMPLE_LOOP_NONE;
	double end = looped ? v.loop_end : double(v.frames);
	for (int k = 0; k < p_frames; k++) {
		// The bounds are checked before the read, because the step at the end of the previous
		// frame, perhaps in the previous block, may have passed them. One correction is enough: an
		// increment is at most about 2.2 frames, far less than a loop.
		if (v.increment > 0 && v.position >= end) {
			if (!looped) {
				// The rest of the block keeps what the other voices put there, and the caller
				// skips this voice from the next block on.
				v.active = false;
				return;
			}
			if (v.loop_type == AUDIO_SAMPLE_LOOP_PING_PONG) {
				// Reflects the overshoot instead of dropping it: with end at 100, position 100.6
				// becomes 99.4 and the voice runs backwards.
				v.position = 2.0 * end - v.position;
				v.increment = -v.increment;
			} else {
				// Goes back by the loop's length and keeps the fraction: for a loop from 25 to
				// 100, position 100.6 becomes 25.6.
				v.position -= end - v.loop_begin;
			}
		} else if (v.increment < 0 && v.position < v.loop_begin) {
			v.position = 2.0 * v.loop_begin - v.position;
			v.increment = -v.increment;
		}
		int i = int(v.position);
		// The weight of the next frame in the linear interpolation: position 10.25 takes three
		// quarters of frame 10 and one quarter of frame 11.
		float f = float(v.position - i);
		if (v.stereo) {
			float l = data[i * 2] + (data[i * 2 + 2] - data[i * 2]) * f;
			float r = data[i * 2 + 1] + (data[i * 2 + 3] - data[i * 2 + 1]) * f;
			p_left[k] += l * v.gain_left;
			p_right[k] += r * v.gain_right;
		} else {
			float s = data[i] + (data[i + 1] - data[i]) * f;
			p_left[k] += s * v.gain_left;
			p_right[k] += s * v.gain_right;
		}
		v.position += v.increment;
	}
}

void BM_float_mix_32_voices_10s(benchmark::State &p_state) {
	std::vector<float> left(BLOCK), right(BLOCK);
	std::vector<Sint32> block(BLOCK * 2);
	const float master = 0.7f;
	for (auto _ : p_state) {
		p_state.PauseTiming();
		std::vector<FloatVoice> voices = start_float_voices();
		p_state.ResumeTiming();
		for (int done = 0; done < TOTAL_FRAMES; done += BLOCK) {
			int frames = std::min(BLOCK, TOTAL_FRAMES - done);
			// mix_float_voice only adds, so without clearing, the previous block would sound again
			// in this one.
			std::fill(left.begin(), left.end(), 0.0f);
			std::fill(right.begin(), right.end(), 0.0f);
			for (FloatVoice &v : voices) {
				if (v.active)
					mix_float_voice(v, left.data(), right.data(), frames);
			}
			for (int k = 0; k < frames; k++) {
				// The sum of 32 voices can pass 1, so it is clamped before scaling to a signed
				// 24-bit range. A left sum of 0.5 becomes 0.35 after the master gain and is stored
				// as 2936012.
				block[size_t(k * 2)] = Sint32(std::clamp(left[size_t(k)] * master, -1.0f, 1.0f) * 8388607.0f);
				block[size_t(k * 2 + 1)] = Sint32(std::clamp(right[size_t(k)] * master, -1.0f, 1.0f) * 8388607.0f);
			}
			benchmark::DoNotOptimize(block.data());
		}
		benchmark::ClobberMemory();
	}
	p_state.counters["x_realtime"] = benchmark::Counter(double(SECONDS) * double(p_state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_float_mix_32_voices_10s)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

} // namespace

int main(int argc, char **argv) {
	pools();
	SecondThread second_thread;
	// Builds the samples before any benchmark starts, so that neither side pays for the synthesis.
	voice_setups();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	// Both benchmarks have the same name after these prefixes, mix_32_voices_10s, which makes them
	// a pair. The tabular form is added when the output is not a terminal.
	RatioReporter reporter("BM_engine_", "BM_float_", isatty(1) ? RatioReporter::OO_Defaults : RatioReporter::OO_Tabular);
	benchmark::RunSpecifiedBenchmarks(&reporter);
	reporter.print_ratios(std::cout, "engine/float-loop time ratios (the aim: at most 1.5)");
	benchmark::Shutdown();
	return 0;
}
