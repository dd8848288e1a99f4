// String against std::u16string and Table<String,int> against
// std::unordered_map<std::u16string,int>, on the same data and sizes in one
// run. Each engine benchmark BM_engine_X has its baseline BM_std_X; after the
// usual table the program prints every engine/std time ratio.
//
// Expected shape: a String copy is one count increment, far below a
// u16string copy; the table keeps 8 buckets whatever its size, so its
// lookups grow linearly with the key count while the std map's do not.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_pools.h"
#include "bench/ratio_reporter.h"
#include "types/string/rstring.h"
#include "types/table.h"

namespace {

const int TEXT_UNITS = 1000;

// 1,000 units of varied text, with the searched word only at the very end.
std::u16string make_std_text() {
	std::u16string text;
	for (int i = 0; text.size() < TEXT_UNITS - 6; i++)
		text += char16_t('a' + (i * 7) % 23);
	text += u"needle";
	return text;
}

String make_text() {
	return String(make_std_text().c_str());
}

std::vector<std::u16string> make_std_keys(int p_count) {
	std::vector<std::u16string> keys;
	for (int i = 0; i < p_count; i++) {
		std::string k = "property/" + std::to_string(i);
		keys.push_back(std::u16string(k.begin(), k.end()));
	}
	return keys;
}

std::vector<String> make_keys(int p_count) {
	std::vector<String> keys;
	for (const std::u16string &k : make_std_keys(p_count))
		keys.push_back(String(k.c_str()));
	return keys;
}

} // namespace

static void BM_engine_String_copy(benchmark::State &p_state) {
	pools();
	String text = make_text();
	for (auto _ : p_state) {
		String copy = text;
		benchmark::DoNotOptimize(copy);
	}
}
BENCHMARK(BM_engine_String_copy);

static void BM_std_String_copy(benchmark::State &p_state) {
	std::u16string text = make_std_text();
	for (auto _ : p_state) {
		std::u16string copy = text;
		benchmark::DoNotOptimize(copy);
	}
}
BENCHMARK(BM_std_String_copy);

static void BM_engine_String_append(benchmark::State &p_state) {
	pools();
	for (auto _ : p_state) {
		String text;
		for (int i = 0; i < TEXT_UNITS; i++)
			text += String::CharType('a' + i % 26);
		benchmark::DoNotOptimize(text);
	}
}
BENCHMARK(BM_engine_String_append);

static void BM_std_String_append(benchmark::State &p_state) {
	for (auto _ : p_state) {
		std::u16string text;
		for (int i = 0; i < TEXT_UNITS; i++)
			text += char16_t('a' + i % 26);
		benchmark::DoNotOptimize(text);
	}
}
BENCHMARK(BM_std_String_append);

static void BM_engine_String_find(benchmark::State &p_state) {
	pools();
	String text = make_text();
	String needle("needle");
	for (auto _ : p_state)
		benchmark::DoNotOptimize(text.find(needle));
}
BENCHMARK(BM_engine_String_find);

static void BM_std_String_find(benchmark::State &p_state) {
	std::u16string text = make_std_text();
	std::u16string needle = u"needle";
	for (auto _ : p_state)
		benchmark::DoNotOptimize(text.find(needle));
}
BENCHMARK(BM_std_String_find);

static void BM_engine_Table_insert(benchmark::State &p_state) {
	pools();
	std::vector<String> keys = make_keys(int(p_state.range(0)));
	for (auto _ : p_state) {
		Table<String, int> table;
		for (size_t i = 0; i < keys.size(); i++)
			table.set(keys[i], int(i));
		benchmark::DoNotOptimize(table);
	}
}
BENCHMARK(BM_engine_Table_insert)->Arg(8)->Arg(64)->Arg(512);

static void BM_std_Table_insert(benchmark::State &p_state) {
	std::vector<std::u16string> keys = make_std_keys(int(p_state.range(0)));
	for (auto _ : p_state) {
		std::unordered_map<std::u16string, int> table;
		for (size_t i = 0; i < keys.size(); i++)
			table[keys[i]] = int(i);
		benchmark::DoNotOptimize(table);
	}
}
BENCHMARK(BM_std_Table_insert)->Arg(8)->Arg(64)->Arg(512);

static void BM_engine_Table_lookup(benchmark::State &p_state) {
	pools();
	std::vector<String> keys = make_keys(int(p_state.range(0)));
	Table<String, int> table;
	for (size_t i = 0; i < keys.size(); i++)
		table.set(keys[i], int(i));
	for (auto _ : p_state) {
		for (const String &k : keys)
			benchmark::DoNotOptimize(table.getptr(k));
	}
}
BENCHMARK(BM_engine_Table_lookup)->Arg(8)->Arg(64)->Arg(512);

static void BM_std_Table_lookup(benchmark::State &p_state) {
	std::vector<std::u16string> keys = make_std_keys(int(p_state.range(0)));
	std::unordered_map<std::u16string, int> table;
	for (size_t i = 0; i < keys.size(); i++)
		table[keys[i]] = int(i);
	for (auto _ : p_state) {
		for (const std::u16string &k : keys)
			benchmark::DoNotOptimize(table.find(k));
	}
}
BENCHMARK(BM_std_Table_lookup)->Arg(8)->Arg(64)->Arg(512);

int main(int argc, char **argv) {
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	RatioReporter reporter("BM_engine_", "BM_std_", isatty(1) ? RatioReporter::OO_Defaults : RatioReporter::OO_Tabular);
	benchmark::RunSpecifiedBenchmarks(&reporter);
	reporter.print_ratios(std::cout, "engine/std time ratios (below 1: the engine is faster)");
	benchmark::Shutdown();
	return 0;
}
