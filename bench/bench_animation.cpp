// Animation::get_track_state against a plain scan, on the same keys and
// times in one run.
//
//   BM_engine_track_state/K  1,000 tracks of K location, rotation and scale
//                            keys each, evenly spaced over the length, each
//                            track evaluated at the same 16 random times
//   BM_scan_track_state/K    the same keys in std::vectors of {offset,
//                            value}; the key pair found by a linear scan
//                            from the first key, then the same Vector3::lerp
//                            and Quat::slerp
//
// The per_track column is the time of one track evaluation; after the table
// the program prints the engine/scan ratio for every K. Expected shape: the
// scan grows with K and the engine's binary search barely does, so the
// ratio falls well below 1 at large K; at K = 4 the two do about the same
// work and the interpolation dominates both.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <iostream>
#include <random>
#include <vector>

#include "animation/animation.h"
#include "bench/bench_pools.h"
#include "bench/ratio_reporter.h"
#include "bench/second_thread.h"

namespace {

const int TRACKS = 1000;
const int TIMES = 16;
const float LENGTH = 10; // seconds

struct ScanLocationKey {
	float offset;
	Vector3 value;
};
struct ScanRotationKey {
	float offset;
	Quat value;
};

struct ScanTrack {
	std::vector<ScanLocationKey> loc_keys;
	std::vector<ScanRotationKey> rot_keys;
	std::vector<ScanLocationKey> scale_keys;
};

// The track data of one K, in both forms, made on first use and kept for
// the whole run.
struct Fixture {
	Animation *animation = nullptr;
	std::vector<ScanTrack> scan;
	std::vector<float> times;

	explicit Fixture(int p_keys) {
		pools();
		animation = pool_new(Animation);
		scan.resize(TRACKS);
		std::mt19937 random(1234);
		std::uniform_real_distribution<float> unit(0, 1);
		for (int t = 0; t < TRACKS; t++) {
			animation->add_track(String::num(t));
			for (int k = 0; k < p_keys; k++) {
				float offset = LENGTH * float(k) / float(p_keys);
				Vector3 location(unit(random), unit(random), unit(random));
				Quat rotation(Vector3(0, 1, 0), unit(random) * 6.28f);
				Vector3 scale(1 + unit(random), 1, 1);
				animation->add_location_key(t, offset, location);
				animation->add_rotation_key(t, offset, rotation);
				animation->add_scale_key(t, offset, scale);
				scan[t].loc_keys.push_back({ offset, location });
				scan[t].rot_keys.push_back({ offset, rotation });
				scan[t].scale_keys.push_back({ offset, scale });
			}
		}
		for (int i = 0; i < TIMES; i++)
			times.push_back(unit(random) * LENGTH);
	}
};

Fixture &fixture(int p_keys) {
	static std::vector<std::pair<int, Fixture *>> made; // never freed: no exit reports in the output
	for (const auto &entry : made) {
		if (entry.first == p_keys)
			return *entry.second;
	}
	made.push_back({ p_keys, new Fixture(p_keys) });
	return *made.back().second;
}

Vector3 interpolate(const Vector3 &p_a, const Vector3 &p_b, float p_t) {
	return Vector3::lerp(p_a, p_b, p_t);
}

Quat interpolate(const Quat &p_a, const Quat &p_b, float p_t) {
	Quat q;
	q.slerp(p_a, p_b, p_t);
	return q;
}

// The value at p_time: the first key after the time found from the front.
template <class K, class V>
void scan_keys(const std::vector<K> &p_keys, float p_time, V &r_value, bool &r_has) {
	r_has = !p_keys.empty();
	if (!r_has)
		return;
	size_t next = 0;
	while (next < p_keys.size() && p_keys[next].offset <= p_time)
		next++;
	if (next == 0) {
		r_value = p_keys[0].value;
	} else if (next == p_keys.size()) {
		r_value = p_keys.back().value;
	} else {
		const K &a = p_keys[next - 1];
		const K &b = p_keys[next];
		r_value = interpolate(a.value, b.value, (p_time - a.offset) / (b.offset - a.offset));
	}
}

void set_per_track(benchmark::State &p_state) {
	p_state.counters["per_track"] = benchmark::Counter(TRACKS * TIMES, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_engine_track_state(benchmark::State &p_state) {
	Fixture &f = fixture(int(p_state.range(0)));
	Animation::TrackState state;
	for (auto _ : p_state) {
		for (float time : f.times) {
			for (int t = 0; t < TRACKS; t++) {
				f.animation->get_track_state(t, time, state);
				benchmark::DoNotOptimize(state);
			}
		}
	}
	set_per_track(p_state);
}

void BM_scan_track_state(benchmark::State &p_state) {
	Fixture &f = fixture(int(p_state.range(0)));
	Animation::TrackState state;
	for (auto _ : p_state) {
		for (float time : f.times) {
			for (const ScanTrack &track : f.scan) {
				scan_keys(track.loc_keys, time, state.location, state.has_location);
				scan_keys(track.rot_keys, time, state.rotation, state.has_rotation);
				scan_keys(track.scale_keys, time, state.scale, state.has_scale);
				benchmark::DoNotOptimize(state);
			}
		}
	}
	set_per_track(p_state);
}

} // namespace

BENCHMARK(BM_engine_track_state)->Arg(4)->Arg(32)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_scan_track_state)->Arg(4)->Arg(32)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char **argv) {
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	pools();
	SecondThread second_thread;

	RatioReporter reporter("BM_engine_", "BM_scan_", isatty(1) ? RatioReporter::OO_Defaults : RatioReporter::OO_Tabular);
	benchmark::RunSpecifiedBenchmarks(&reporter);
	reporter.print_ratios(std::cout, "engine/scan time ratios (below 1: the engine is faster)");

	benchmark::Shutdown();
	return 0;
}
