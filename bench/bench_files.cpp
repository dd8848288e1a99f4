// The engine's file paths against what a program would otherwise use, on the
// same files in one run, and how the folder database, object files and
// settings files scale with their size.
//
//   png_load     a noisy 1024x1024 RGBA PNG through ImageLoader_PNG, against
//                a plain libpng decode of the same file into rows
//   md5          MD5Checksum of a 100 MB file, against the md5sum program
//   copy         DirAccess::copy of 100 MiB, against a 64 KiB fread/fwrite loop
//
//   folder_open      opening a folder database of N object files
//   folder_get_ID    looking every path of that database up (and, for the
//                    cache's share, the same in a std::unordered_map)
//   object_load      loading one object file of N properties
//   settings_load    reading a settings file of N entries
//
// After the table the program prints the engine/baseline ratios, then for the
// scaling runs the time per item at the larger size over that at the
// smaller: 1 for a cost linear in the size.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_support.h"
#include "drivers/posix/dir_access_posix.h"
#include "drivers/posix/file_access_posix.h"
#include "fileio/iapi_data.h"
#include "fileio/iapi_db_file.h"
#include "fileio/image_loader_png.h"
#include "fileio/md5_checksum.h"
#include "types/global_vars.h"
#include "types/iapi/iapi_persist.h"

extern char **environ;

namespace {

// The drivers and the object registry, made once.
struct Engine {
	IAPI_Persist *persist;
	Engine() {
		pools();
		FileAccessPosix::register_driver();
		DirAccessPosix::register_driver();
		persist = pool_new(IAPI_Persist(nullptr));
		persist->register_type("IAPIData", IAPIData::instance_func);
	}
};

Engine &engine() {
	static Engine *e = new Engine;
	return *e;
}

String engine_path(const std::string &p_path) {
	return String::from_utf8(p_path.c_str());
}

std::string make_file(const std::string &p_name, size_t p_bytes) {
	std::string path = bench_dir() + "/" + p_name;
	FILE *f = fopen(path.c_str(), "wb");
	std::mt19937 random(12345);
	std::vector<Uint8> block(1 << 16);
	for (size_t done = 0; done < p_bytes; done += block.size()) {
		for (Uint8 &b : block)
			b = Uint8(random());
		fwrite(block.data(), 1, std::min(block.size(), p_bytes - done), f);
	}
	fclose(f);
	return path;
}

/* PNG */

const int PNG_SIDE = 1024;

// Noise, so that decoding is real work: made once with libpng.
const std::string &png_file() {
	static const std::string path = [] {
		std::string file = bench_dir() + "/noise.png";
		FILE *f = fopen(file.c_str(), "wb");
		png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
		png_infop info = png_create_info_struct(png);
		png_init_io(png, f);
		png_set_IHDR(png, info, PNG_SIDE, PNG_SIDE, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
		png_write_info(png, info);
		std::mt19937 random(7);
		std::vector<Uint8> row(PNG_SIDE * 4);
		for (int y = 0; y < PNG_SIDE; y++) {
			for (int x = 0; x < PNG_SIDE * 4; x++)
				row[size_t(x)] = Uint8((x * y) / 64 + (random() & 31));
			png_write_row(png, row.data());
		}
		png_write_end(png, info);
		png_destroy_write_struct(&png, &info);
		fclose(f);
		return file;
	}();
	return path;
}

void BM_engine_png_load(benchmark::State &p_state) {
	engine();
	String path = engine_path(png_file());
	ImageLoader_PNG loader;
	FileAccessPosix file;
	for (auto _ : p_state) {
		Image image;
		if (loader.load_image(path, &image, &file) != OK || image.get_width() != PNG_SIDE || image.get_height() != PNG_SIDE)
			p_state.SkipWithError("load failed");
		benchmark::DoNotOptimize(image);
	}
}
BENCHMARK(BM_engine_png_load)->Unit(benchmark::kMillisecond);

void BM_base_png_load(benchmark::State &p_state) {
	const std::string &path = png_file();
	std::vector<Uint8> pixels(size_t(PNG_SIDE) * PNG_SIDE * 4);
	std::vector<png_bytep> rows(PNG_SIDE);
	for (int y = 0; y < PNG_SIDE; y++)
		rows[size_t(y)] = pixels.data() + size_t(y) * PNG_SIDE * 4;
	for (auto _ : p_state) {
		FILE *f = fopen(path.c_str(), "rb");
		png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
		png_infop info = png_create_info_struct(png);
		png_init_io(png, f);
		png_read_info(png, info);
		png_read_image(png, rows.data());
		png_read_end(png, nullptr);
		png_destroy_read_struct(&png, &info, nullptr);
		fclose(f);
		benchmark::DoNotOptimize(pixels.data());
	}
}
BENCHMARK(BM_base_png_load)->Unit(benchmark::kMillisecond);

/* MD5 and copy */

const size_t BIG_BYTES = 100 * 1000 * 1000;
const size_t COPY_BYTES = 100 << 20;

const std::string &md5_file() {
	static const std::string path = make_file("md5.bin", BIG_BYTES);
	return path;
}

void BM_engine_md5(benchmark::State &p_state) {
	engine();
	String path = engine_path(md5_file());
	for (auto _ : p_state)
		benchmark::DoNotOptimize(MD5Checksum::compute(path));
	p_state.SetBytesProcessed(Sint64(p_state.iterations()) * Sint64(BIG_BYTES));
}
BENCHMARK(BM_engine_md5)->Unit(benchmark::kMillisecond);

void BM_base_md5(benchmark::State &p_state) {
	std::string path = md5_file();
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	char *args[] = { const_cast<char *>("md5sum"), path.data(), nullptr };
	for (auto _ : p_state) {
		pid_t child;
		int status = 1;
		if (posix_spawnp(&child, "md5sum", &actions, nullptr, args, environ) != 0 || waitpid(child, &status, 0) != child || status != 0)
			p_state.SkipWithError("md5sum failed");
	}
	posix_spawn_file_actions_destroy(&actions);
	p_state.SetBytesProcessed(Sint64(p_state.iterations()) * Sint64(BIG_BYTES));
}
BENCHMARK(BM_base_md5)->Unit(benchmark::kMillisecond);

const std::string &copy_source() {
	static const std::string path = make_file("copy_source.bin", COPY_BYTES);
	return path;
}

void BM_engine_copy(benchmark::State &p_state) {
	engine();
	String from = engine_path(copy_source());
	String to = engine_path(bench_dir() + "/copy_engine.bin");
	DirAccess *dir = DirAccess::create();
	for (auto _ : p_state) {
		if (dir->copy(from, to) != OK)
			p_state.SkipWithError("copy failed");
	}
	pool_delete(dir);
	p_state.SetBytesProcessed(Sint64(p_state.iterations()) * Sint64(COPY_BYTES));
}
BENCHMARK(BM_engine_copy)->Unit(benchmark::kMillisecond);

void BM_base_copy(benchmark::State &p_state) {
	std::string from = copy_source();
	std::string to = bench_dir() + "/copy_base.bin";
	std::vector<char> block(65536);
	for (auto _ : p_state) {
		FILE *in = fopen(from.c_str(), "rb");
		FILE *out = fopen(to.c_str(), "wb");
		size_t got;
		while ((got = fread(block.data(), 1, block.size(), in)) > 0)
			fwrite(block.data(), 1, got, out);
		fclose(in);
		if (fclose(out) != 0)
			p_state.SkipWithError("copy failed");
	}
	p_state.SetBytesProcessed(Sint64(p_state.iterations()) * Sint64(COPY_BYTES));
}
BENCHMARK(BM_base_copy)->Unit(benchmark::kMillisecond);

/* The folder database */

// A folder of p_count object files, each a small IAPIData saved by the
// folder database itself; made once per count.
const std::string &folder(int p_count) {
	static std::map<int, std::string> made;
	auto found = made.find(p_count);
	if (found != made.end())
		return found->second;
	engine();
	std::string path = bench_dir() + "/folder_" + std::to_string(p_count);
	mkdir(path.c_str(), 0755);
	IAPI_DB_File db(engine_path(path));
	for (int i = 0; i < p_count; i++) {
		IAPIRef obj = IAPIData::instance_func("IAPIData", Table<String, Variant>());
		obj->set("index", Variant(i));
		obj->set("name", Variant("crate " + String::num(i)));
		db.save(obj, "/level/crates/crate_" + String::num(i));
	}
	return made[p_count] = path;
}

void BM_engine_folder_open(benchmark::State &p_state) {
	String path = engine_path(folder(int(p_state.range(0))));
	for (auto _ : p_state) {
		IAPI_DB_File db(path);
		benchmark::DoNotOptimize(db.get_ID("/level/crates/crate_0"));
	}
	p_state.SetItemsProcessed(p_state.iterations() * p_state.range(0));
}
BENCHMARK(BM_engine_folder_open)->Arg(1000)->Arg(32000)->Unit(benchmark::kMillisecond);

void BM_engine_folder_get_ID(benchmark::State &p_state) {
	int count = int(p_state.range(0));
	IAPI_DB_File db(engine_path(folder(count)));
	std::vector<String> paths;
	for (int i = 0; i < count; i++)
		paths.push_back("/level/crates/crate_" + String::num(i));
	for (auto _ : p_state) {
		for (const String &path : paths)
			benchmark::DoNotOptimize(db.get_ID(path));
	}
	p_state.SetItemsProcessed(p_state.iterations() * count);
}
BENCHMARK(BM_engine_folder_get_ID)->Arg(1000)->Arg(32000);

// The same lookups in a std::unordered_map: its growth from 1,000 to 32,000
// keys is what the cache alone costs.
void BM_base_folder_get_ID(benchmark::State &p_state) {
	int count = int(p_state.range(0));
	std::unordered_map<std::u16string, int> ids;
	std::vector<std::u16string> paths;
	for (int i = 0; i < count; i++) {
		std::string path = "/level/crates/crate_" + std::to_string(i);
		ids[std::u16string(path.begin(), path.end())] = i;
		paths.emplace_back(path.begin(), path.end());
	}
	for (auto _ : p_state) {
		for (const std::u16string &path : paths)
			benchmark::DoNotOptimize(ids.find(path));
	}
	p_state.SetItemsProcessed(p_state.iterations() * count);
}
BENCHMARK(BM_base_folder_get_ID)->Arg(1000)->Arg(32000);

// One object of p_count properties in a folder of its own; its id.
const std::string &object_folder(int p_count, ObjID &r_id) {
	static std::map<int, std::pair<std::string, ObjID>> made;
	auto found = made.find(p_count);
	if (found == made.end()) {
		engine();
		std::string path = bench_dir() + "/object_" + std::to_string(p_count);
		mkdir(path.c_str(), 0755);
		IAPI_DB_File db(engine_path(path));
		IAPIRef obj = IAPIData::instance_func("IAPIData", Table<String, Variant>());
		for (int i = 0; i < p_count; i++)
			obj->set("property/" + String::num(i), Variant(i * 3));
		db.save(obj, "/many");
		found = made.emplace(p_count, std::make_pair(path, obj->get_ID())).first;
	}
	r_id = found->second.second;
	return found->second.first;
}

void BM_engine_object_load(benchmark::State &p_state) {
	ObjID id;
	IAPI_DB_File db(engine_path(object_folder(int(p_state.range(0)), id)));
	for (auto _ : p_state) {
		IAPIRef obj = IAPIData::instance_func("IAPIData", Table<String, Variant>());
		if (db.load(obj, id) != OK)
			p_state.SkipWithError("load failed");
	}
	p_state.SetItemsProcessed(p_state.iterations() * p_state.range(0));
}
BENCHMARK(BM_engine_object_load)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

const std::string &settings_file(int p_count) {
	static std::map<int, std::string> made;
	auto found = made.find(p_count);
	if (found != made.end())
		return found->second;
	std::string path = bench_dir() + "/settings_" + std::to_string(p_count) + ".cfg";
	FILE *f = fopen(path.c_str(), "w");
	for (int i = 0; i < p_count; i++) {
		if (i % 100 == 0)
			fprintf(f, "[section_%d]\n", i / 100);
		fprintf(f, "entry_%d = %d ; a comment\n", i, i * 7);
	}
	fclose(f);
	return made[p_count] = path;
}

void BM_engine_settings_load(benchmark::State &p_state) {
	engine();
	String path = engine_path(settings_file(int(p_state.range(0))));
	for (auto _ : p_state) {
		GlobalVars vars;
		if (vars.load_from_file(path) != OK)
			p_state.SkipWithError("load failed");
	}
	p_state.SetItemsProcessed(p_state.iterations() * p_state.range(0));
}
BENCHMARK(BM_engine_settings_load)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
	// The folder database and the settings print a line per file and entry.
	return run_benchmarks(argc, argv, "BM_engine_", "BM_base_", true, [](const RatioReporter &p_reporter, std::ostream &p_out) {
		p_reporter.print_ratios(p_out, "engine/baseline time ratios (1.0: as fast as the baseline)");
		p_out << "\nGrowth of the time per item (1: linear in the size)\n";
		p_reporter.print_growth(p_out, "folder_open", 1000, 32000);
		p_reporter.print_growth(p_out, "folder_get_ID", 1000, 32000);
		p_out << "  std::unordered_map, the same lookups:\n";
		p_reporter.print_growth(p_out, "folder_get_ID", 1000, 32000, &p_reporter.baseline);
		p_reporter.print_growth(p_out, "object_load", 10000, 100000);
		p_reporter.print_growth(p_out, "settings_load", 10000, 100000);
	});
}
