// String against std::u16string and Table<String,int> against
// std::unordered_map<std::u16string,int>, on the same data and sizes in one
// run. Each engine benchmark BM_engine_X has its baseline BM_std_X; after the
// usual table the program prints every engine/std time ratio.
//
// Table<int,int> against std::unordered_map<int,int> too: the tables of
// object ids, handles and counters.
//
// Expected shape: a String copy is one count increment, far below a
// u16string copy; the table keeps 8 buckets whatever its size, but past 16
// entries its private index keeps lookups and insertions constant time per
// key, as the std map's are, and a walk steps from entry to entry of the
// table's own slabs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <utility>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_support.h"
#include "bench/second_thread.h"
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

std::vector<std::u16string> make_std_keys(int p_count, const char *p_prefix = "property/") {
	std::vector<std::u16string> keys;
	for (int i = 0; i < p_count; i++) {
		std::string k = p_prefix + std::to_string(i);
		keys.push_back(std::u16string(k.begin(), k.end()));
	}
	return keys;
}

std::vector<String> make_keys(int p_count, const char *p_prefix = "property/") {
	std::vector<String> keys;
	for (const std::u16string &k : make_std_keys(p_count, p_prefix))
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

// Table sizes: the small tables the engine is made of, and the large ones it
// builds for object databases, property bags and settings.
static void table_sizes(benchmark::internal::Benchmark *p_bench) {
	for (int size : { 8, 64, 512, 4096, 16384 })
		p_bench->Arg(size);
}

static void BM_engine_Table_insert(benchmark::State &p_state) {
	pools();
	std::vector<String> keys = make_keys(int(p_state.range(0)));
	for (auto _ : p_state) {
		Table<String, int> table;
		for (size_t i = 0; i < keys.size(); i++)
			table.set(keys[i], int(i));
		benchmark::DoNotOptimize(table);
	}
	p_state.SetItemsProcessed(p_state.iterations() * p_state.range(0));
}
BENCHMARK(BM_engine_Table_insert)->Apply(table_sizes);

static void BM_std_Table_insert(benchmark::State &p_state) {
	std::vector<std::u16string> keys = make_std_keys(int(p_state.range(0)));
	for (auto _ : p_state) {
		std::unordered_map<std::u16string, int> table;
		for (size_t i = 0; i < keys.size(); i++)
			table[keys[i]] = int(i);
		benchmark::DoNotOptimize(table);
	}
	p_state.SetItemsProcessed(p_state.iterations() * p_state.range(0));
}
BENCHMARK(BM_std_Table_insert)->Apply(table_sizes);

// Lookups go through keys made apart from the stored ones (no shared text
// block), as a caller's keys usually are; the missing keys differ from every
// stored one only in their text.
static void engine_lookup(benchmark::State &p_state, const char *p_prefix) {
	pools();
	int count = int(p_state.range(0));
	Table<String, int> table;
	std::vector<String> stored = make_keys(count);
	for (int i = 0; i < count; i++)
		table.set(stored[i], i);
	std::vector<String> probes = make_keys(count, p_prefix);
	for (auto _ : p_state) {
		for (const String &k : probes)
			benchmark::DoNotOptimize(table.getptr(k));
	}
	p_state.SetItemsProcessed(p_state.iterations() * count);
}

static void std_lookup(benchmark::State &p_state, const char *p_prefix) {
	int count = int(p_state.range(0));
	std::unordered_map<std::u16string, int> table;
	std::vector<std::u16string> stored = make_std_keys(count);
	for (int i = 0; i < count; i++)
		table[stored[i]] = i;
	std::vector<std::u16string> probes = make_std_keys(count, p_prefix);
	for (auto _ : p_state) {
		for (const std::u16string &k : probes)
			benchmark::DoNotOptimize(table.find(k));
	}
	p_state.SetItemsProcessed(p_state.iterations() * count);
}

static void BM_engine_Table_lookup(benchmark::State &p_state) {
	engine_lookup(p_state, "property/");
}
BENCHMARK(BM_engine_Table_lookup)->Apply(table_sizes);

static void BM_std_Table_lookup(benchmark::State &p_state) {
	std_lookup(p_state, "property/");
}
BENCHMARK(BM_std_Table_lookup)->Apply(table_sizes);

static void BM_engine_Table_missing(benchmark::State &p_state) {
	engine_lookup(p_state, "properly/");
}
BENCHMARK(BM_engine_Table_missing)->Apply(table_sizes);

static void BM_std_Table_missing(benchmark::State &p_state) {
	std_lookup(p_state, "properly/");
}
BENCHMARK(BM_std_Table_missing)->Apply(table_sizes);

// A whole next() walk, each key looked at: its time per entry must not grow
// with the size (printed after the ratios, the engine's first).
static void BM_engine_Table_walk(benchmark::State &p_state) {
	pools();
	int count = int(p_state.range(0));
	Table<String, int> table;
	for (const String &k : make_keys(count))
		table.set(k, 1);
	for (auto _ : p_state) {
		int seen = 0;
		for (const String *k = table.next(nullptr); k; k = table.next(k))
			seen += k->length();
		benchmark::DoNotOptimize(seen);
	}
	p_state.SetItemsProcessed(p_state.iterations() * count);
}
BENCHMARK(BM_engine_Table_walk)->Arg(1024)->Arg(16384);

static void BM_std_Table_walk(benchmark::State &p_state) {
	int count = int(p_state.range(0));
	std::unordered_map<std::u16string, int> table;
	for (const std::u16string &k : make_std_keys(count))
		table[k] = 1;
	for (auto _ : p_state) {
		size_t seen = 0;
		for (const auto &entry : table)
			seen += entry.first.size();
		benchmark::DoNotOptimize(seen);
	}
	p_state.SetItemsProcessed(p_state.iterations() * count);
}
BENCHMARK(BM_std_Table_walk)->Arg(1024)->Arg(16384);

// Integer keys: ids 1..n as the engine hands them out, looked up in a fixed
// shuffled order (the same on both sides), so neither side gets a sweep
// through memory in insertion order.
namespace {

std::vector<int> int_keys(int p_count) {
	std::vector<int> keys;
	for (int i = 1; i <= p_count; i++)
		keys.push_back(i);
	return keys;
}

std::vector<int> shuffled(std::vector<int> p_keys) {
	Uint32 seed = 2463534242u;
	for (size_t i = p_keys.size(); i > 1; i--) {
		seed ^= seed << 13;
		seed ^= seed >> 17;
		seed ^= seed << 5;
		std::swap(p_keys[i - 1], p_keys[seed % i]);
	}
	return p_keys;
}

} // namespace

static void BM_engine_Table_int_lookup(benchmark::State &p_state) {
	pools();
	int count = int(p_state.range(0));
	Table<int, int> table;
	for (int k : int_keys(count))
		table.set(k, k);
	std::vector<int> probes = shuffled(int_keys(count));
	for (auto _ : p_state) {
		for (int k : probes)
			benchmark::DoNotOptimize(table.getptr(k));
	}
	p_state.SetItemsProcessed(p_state.iterations() * count);
}
BENCHMARK(BM_engine_Table_int_lookup)->Apply(table_sizes);

static void BM_std_Table_int_lookup(benchmark::State &p_state) {
	int count = int(p_state.range(0));
	std::unordered_map<int, int> table;
	for (int k : int_keys(count))
		table[k] = k;
	std::vector<int> probes = shuffled(int_keys(count));
	for (auto _ : p_state) {
		for (int k : probes)
			benchmark::DoNotOptimize(table.find(k));
	}
	p_state.SetItemsProcessed(p_state.iterations() * count);
}
BENCHMARK(BM_std_Table_int_lookup)->Apply(table_sizes);

static void BM_engine_Table_int_walk(benchmark::State &p_state) {
	pools();
	int count = int(p_state.range(0));
	Table<int, int> table;
	for (int k : int_keys(count))
		table.set(k, k);
	for (auto _ : p_state) {
		int seen = 0;
		for (const int *k = table.next(nullptr); k; k = table.next(k))
			seen += *k;
		benchmark::DoNotOptimize(seen);
	}
	p_state.SetItemsProcessed(p_state.iterations() * count);
}
BENCHMARK(BM_engine_Table_int_walk)->Apply(table_sizes);

static void BM_std_Table_int_walk(benchmark::State &p_state) {
	int count = int(p_state.range(0));
	std::unordered_map<int, int> table;
	for (int k : int_keys(count))
		table[k] = k;
	for (auto _ : p_state) {
		int seen = 0;
		for (const auto &entry : table)
			seen += entry.first;
		benchmark::DoNotOptimize(seen);
	}
	p_state.SetItemsProcessed(p_state.iterations() * count);
}
BENCHMARK(BM_std_Table_int_walk)->Apply(table_sizes);

int main(int argc, char **argv) {
	pools();
	SecondThread second_thread;
	return run_benchmarks(argc, argv, "BM_engine_", "BM_std_", false, [](const RatioReporter &p_reporter, std::ostream &p_out) {
		p_reporter.print_ratios(p_out, "engine/std time ratios (below 1: the engine is faster)");
		// 16 for a walk quadratic in the size; both sides lose some to the cache.
		p_out << "\nTable walk growth (1: linear in the size, 16: quadratic)\n";
		p_reporter.print_growth(p_out, "Table_walk", 1024, 16384);
		p_reporter.print_growth(p_out, "Table_walk", 1024, 16384, &p_reporter.baseline);
		p_reporter.print_growth(p_out, "Table_int_walk", 512, 16384);
		p_reporter.print_growth(p_out, "Table_int_walk", 512, 16384, &p_reporter.baseline);
	});
}
