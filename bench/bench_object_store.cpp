// The SQL object database on SQLite against raw prepared sqlite3, on the same
// objects, paths, type names and blob bytes, in one run.
//
//   BM_objects_save  N small IAPIData objects saved through IAPI_Persist::save
//                    over IAPI_DB_SQL and SQL_Client_SQLite, into a fresh file
//   BM_raw_save      the same rows, one prepared INSERT per object, each in
//                    its own transaction as a save is
//   BM_objects_load  the N objects loaded by id through IAPI_Persist::load
//   BM_raw_load      one prepared SELECT per id on one open connection, the
//                    same object built from its row by the same readers
//   BM_objects_save_string  one object holding a 10 MB string, saved
//   BM_raw_save_string      the same bytes in one prepared INSERT
//
// After the table the program prints the save, load and round-trip (save +
// load) ratios of the object store to raw sqlite3, by real time and then by
// processor time.
//
// Where the object side's time goes: a save is eight statements (existence
// or path lookup, BEGIN, INSERT, last id, dependency rows, END) written as
// text with blob literals in hex, where raw binds one prepared INSERT; a
// load is three SELECTs (type, creation parameters, data) in one read
// transaction, where raw steps one prepared SELECT. The client keeps its
// statements prepared, their literals bound as parameters, so neither side
// parses SQL once it runs; both build and fill the same objects.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "bench/bench_support.h"
#include "fileio/iapi_data.h"
#include "fileio/deserializer_buffer.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/serializer_array.h"
#include "fileio/sql_client_sqlite.h"
#include "types/iapi/iapi_persist.h"

namespace {

struct Engine {
	IAPI_Persist *persist = nullptr;
	std::string dir;

	Engine() {
		pools();
		persist = pool_new(IAPI_Persist(nullptr));
		persist->register_type("IAPIData", IAPIData::instance_func);
		dir = bench_dir();
	}
};

Engine &engine() {
	static Engine *e = new Engine; // never destroyed: no exit reports in the output
	return *e;
}

// One object in both forms: the engine object, and the bytes raw stores.
struct Sample {
	IAPIRef obj;
	std::string path;
	std::vector<Uint8> creation_params;
	std::vector<Uint8> data;
};

std::vector<Uint8> bytes_of(const SerializerArray &p_array) {
	DVector<Uint8> array = p_array.get_array();
	std::vector<Uint8> bytes(size_t(array.size()));
	array.lock();
	if (array.data())
		std::copy(array.data(), array.data() + array.size(), bytes.begin());
	array.unlock();
	return bytes;
}

// p_count objects of a few INT, REAL and STRING properties and a blob of
// about 100 bytes.
std::vector<Sample> &samples(int p_count) {
	static std::map<int, std::vector<Sample>> made;
	std::vector<Sample> &list = made[p_count];
	if (!list.empty())
		return list;
	engine();
	for (int i = 0; i < p_count; i++) {
		Sample s;
		s.obj = IAPIData::instance_func("IAPIData", Table<String, Variant>());
		s.obj->set("index", Variant(i));
		s.obj->set("health", Variant(100 - i % 7));
		s.obj->set("speed", Variant(1.5 + i));
		s.obj->set("scale", Variant(0.25 * i));
		s.obj->set("name", Variant(String::num(i) + " the object"));
		s.obj->set("kind", Variant("crate"));
		DVector<Uint8> blob;
		blob.resize(100);
		for (int b = 0; b < 100; b++)
			blob.set(b, Uint8(i + b * 31));
		Variant blob_value;
		blob_value.set_byte_array(blob);
		s.obj->set("blob", blob_value);
		s.path = "/bench/object_" + std::to_string(i);
		SerializerArray writer;
		s.obj->serialize_creation_params(&writer);
		s.creation_params = bytes_of(writer);
		writer.clear();
		s.obj->serialize(&writer, IAPI::PropertyInfo::USAGE_DATABASE);
		s.data = bytes_of(writer);
		list.push_back(s);
	}
	return list;
}

// A fresh, empty database file with the object tables.
std::string fresh_file(const char *p_name) {
	std::string file = engine().dir + "/" + p_name;
	std::filesystem::remove(file);
	SQL_Client_SQLite client(String::from_utf8(file.c_str()));
	IAPI_DB_SQL db(&client);
	db.create_schema(IAPI_DB_SQL::SCHEMA_SQLITE);
	return file;
}

/* Saving */

void BM_objects_save(benchmark::State &p_state) {
	std::vector<Sample> &list = samples(int(p_state.range(0)));
	for (auto _ : p_state) {
		p_state.PauseTiming();
		std::string file = fresh_file("objects_save.db");
		for (Sample &s : list)
			s.obj->set_ID(OBJ_INVALID_ID);
		SQL_Client_SQLite *client = new SQL_Client_SQLite(String::from_utf8(file.c_str()));
		IAPI_DB_SQL *db = new IAPI_DB_SQL(client);
		engine().persist->set_db(db);
		p_state.ResumeTiming();

		for (Sample &s : list) {
			Error err = engine().persist->save(String::from_utf8(s.path.c_str()), s.obj);
			if (err != OK)
				p_state.SkipWithError("save failed");
		}

		p_state.PauseTiming();
		engine().persist->set_db(nullptr);
		delete db;
		delete client;
		p_state.ResumeTiming();
	}
	p_state.SetItemsProcessed(p_state.iterations() * p_state.range(0));
}
BENCHMARK(BM_objects_save)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_raw_save(benchmark::State &p_state) {
	std::vector<Sample> &list = samples(int(p_state.range(0)));
	for (auto _ : p_state) {
		p_state.PauseTiming();
		std::string file = fresh_file("raw_save.db");
		p_state.ResumeTiming();

		sqlite3 *db = nullptr;
		sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
		sqlite3_stmt *insert = nullptr;
		sqlite3_prepare_v2(db, "INSERT INTO \"objects\" (\"path\",\"type\",\"creation_params\",\"data\") VALUES(?,?,?,?);", -1, &insert, nullptr);
		for (const Sample &s : list) {
			sqlite3_exec(db, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr);
			sqlite3_bind_text(insert, 1, s.path.c_str(), int(s.path.size()), SQLITE_STATIC);
			sqlite3_bind_text(insert, 2, "IAPIData", 8, SQLITE_STATIC);
			sqlite3_bind_blob(insert, 3, s.creation_params.data(), int(s.creation_params.size()), SQLITE_STATIC);
			sqlite3_bind_blob(insert, 4, s.data.data(), int(s.data.size()), SQLITE_STATIC);
			if (sqlite3_step(insert) != SQLITE_DONE)
				p_state.SkipWithError("insert failed");
			sqlite3_reset(insert);
			sqlite3_exec(db, "END TRANSACTION;", nullptr, nullptr, nullptr);
		}
		sqlite3_finalize(insert);
		sqlite3_close(db);
	}
	p_state.SetItemsProcessed(p_state.iterations() * p_state.range(0));
}
BENCHMARK(BM_raw_save)->Arg(100)->Unit(benchmark::kMillisecond);

/* Loading */

// A file holding the samples, saved once; the ids they got.
const std::string &stored_file(int p_count, std::vector<ObjID> &r_ids) {
	static std::map<int, std::pair<std::string, std::vector<ObjID>>> made;
	auto found = made.find(p_count);
	if (found == made.end()) {
		std::string file = fresh_file(("load_" + std::to_string(p_count) + ".db").c_str());
		SQL_Client_SQLite client(String::from_utf8(file.c_str()));
		IAPI_DB_SQL db(&client);
		std::vector<ObjID> ids;
		for (Sample &s : samples(p_count)) {
			s.obj->set_ID(OBJ_INVALID_ID);
			db.save(s.obj, String::from_utf8(s.path.c_str()));
			ids.push_back(s.obj->get_ID());
		}
		found = made.emplace(p_count, std::make_pair(file, ids)).first;
	}
	r_ids = found->second.second;
	return found->second.first;
}

void BM_objects_load(benchmark::State &p_state) {
	std::vector<ObjID> ids;
	const std::string &file = stored_file(int(p_state.range(0)), ids);
	SQL_Client_SQLite client(String::from_utf8(file.c_str()));
	IAPI_DB_SQL db(&client);
	engine().persist->set_db(&db);
	for (auto _ : p_state) {
		for (ObjID id : ids) {
			IAPIRef obj = engine().persist->load(id);
			if (obj.is_null())
				p_state.SkipWithError("load failed");
			benchmark::DoNotOptimize(obj.get_shared());
		}
	}
	engine().persist->set_db(nullptr);
	p_state.SetItemsProcessed(p_state.iterations() * p_state.range(0));
}
BENCHMARK(BM_objects_load)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_raw_load(benchmark::State &p_state) {
	std::vector<ObjID> ids;
	const std::string &file = stored_file(int(p_state.range(0)), ids);
	sqlite3 *db = nullptr;
	sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
	sqlite3_stmt *select = nullptr;
	sqlite3_prepare_v2(db, "SELECT \"type\",\"creation_params\",\"data\" FROM \"objects\" WHERE \"id\"=?;", -1, &select, nullptr);
	for (auto _ : p_state) {
		for (ObjID id : ids) {
			sqlite3_bind_int(select, 1, id);
			if (sqlite3_step(select) != SQLITE_ROW) {
				p_state.SkipWithError("select failed");
				break;
			}
			// The same object, built and filled by the same readers.
			String type = String::from_utf8(reinterpret_cast<const char *>(sqlite3_column_text(select, 0)));
			Table<String, Variant> params;
			DeserializerBuffer params_reader(static_cast<const Uint8 *>(sqlite3_column_blob(select, 1)), sqlite3_column_bytes(select, 1));
			IAPI::deserialize_creation_params(&params_reader, params);
			IAPIRef obj = IAPIData::instance_func(type, params);
			DeserializerBuffer data_reader(static_cast<const Uint8 *>(sqlite3_column_blob(select, 2)), sqlite3_column_bytes(select, 2));
			if (obj->deserialize(&data_reader) != OK || data_reader.has_run_short())
				p_state.SkipWithError("object failed");
			obj->set_ID(id);
			benchmark::DoNotOptimize(obj.get_shared());
			sqlite3_reset(select);
		}
	}
	sqlite3_finalize(select);
	sqlite3_close(db);
	p_state.SetItemsProcessed(p_state.iterations() * p_state.range(0));
}
BENCHMARK(BM_raw_load)->Arg(100)->Unit(benchmark::kMillisecond);

/* One large string */

// An object holding one string of p_bytes characters (a saved game's text,
// a script's own cache), in both forms.
Sample &string_sample(int p_bytes) {
	static std::map<int, Sample> made;
	auto found = made.find(p_bytes);
	if (found != made.end())
		return found->second;
	engine();
	Sample s;
	s.obj = IAPIData::instance_func("IAPIData", Table<String, Variant>());
	std::string text(size_t(p_bytes), 'x');
	for (size_t i = 0; i < text.size(); i += 61)
		text[i] = char('a' + i % 26);
	s.obj->set("text", Variant(String::from_utf8(text.c_str())));
	s.path = "/bench/text";
	SerializerArray writer;
	s.obj->serialize_creation_params(&writer);
	s.creation_params = bytes_of(writer);
	writer.clear();
	s.obj->serialize(&writer, IAPI::PropertyInfo::USAGE_DATABASE);
	s.data = bytes_of(writer);
	return made.emplace(p_bytes, s).first->second;
}

void BM_objects_save_string(benchmark::State &p_state) {
	Sample &s = string_sample(int(p_state.range(0)));
	for (auto _ : p_state) {
		p_state.PauseTiming();
		std::string file = fresh_file("objects_string.db");
		s.obj->set_ID(OBJ_INVALID_ID);
		SQL_Client_SQLite *client = new SQL_Client_SQLite(String::from_utf8(file.c_str()));
		IAPI_DB_SQL *db = new IAPI_DB_SQL(client);
		engine().persist->set_db(db);
		p_state.ResumeTiming();

		if (engine().persist->save(String::from_utf8(s.path.c_str()), s.obj) != OK)
			p_state.SkipWithError("save failed");

		p_state.PauseTiming();
		engine().persist->set_db(nullptr);
		delete db;
		delete client;
		p_state.ResumeTiming();
	}
	p_state.SetBytesProcessed(p_state.iterations() * p_state.range(0));
}
BENCHMARK(BM_objects_save_string)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// The same bytes the store writes for the object, in one prepared INSERT
// in its own transaction.
void BM_raw_save_string(benchmark::State &p_state) {
	Sample &s = string_sample(int(p_state.range(0)));
	for (auto _ : p_state) {
		p_state.PauseTiming();
		std::string file = fresh_file("raw_string.db");
		p_state.ResumeTiming();

		sqlite3 *db = nullptr;
		sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
		sqlite3_stmt *insert = nullptr;
		sqlite3_prepare_v2(db, "INSERT INTO \"objects\" (\"path\",\"type\",\"creation_params\",\"data\") VALUES(?,?,?,?);", -1, &insert, nullptr);
		sqlite3_exec(db, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr);
		sqlite3_bind_text(insert, 1, s.path.c_str(), int(s.path.size()), SQLITE_STATIC);
		sqlite3_bind_text(insert, 2, "IAPIData", 8, SQLITE_STATIC);
		sqlite3_bind_blob(insert, 3, s.creation_params.data(), int(s.creation_params.size()), SQLITE_STATIC);
		sqlite3_bind_blob(insert, 4, s.data.data(), int(s.data.size()), SQLITE_STATIC);
		if (sqlite3_step(insert) != SQLITE_DONE)
			p_state.SkipWithError("insert failed");
		sqlite3_exec(db, "END TRANSACTION;", nullptr, nullptr, nullptr);
		sqlite3_finalize(insert);
		sqlite3_close(db);
	}
	p_state.SetBytesProcessed(p_state.iterations() * p_state.range(0));
}
BENCHMARK(BM_raw_save_string)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

} // namespace

// The save, load and round-trip ratios of the object store against raw sqlite3.
static void print_store_ratios(const RatioReporter &p_reporter, std::ostream &p_out) {
	p_reporter.print_ratios(p_out, "object store / raw sqlite3 time ratios (1.0: as fast as raw)");
	const std::map<std::string, double> &objects = p_reporter.engine, &raw = p_reporter.baseline;
	auto save = objects.find("save/100"), load = objects.find("load/100");
	auto raw_save = raw.find("save/100"), raw_load = raw.find("load/100");
	if (save != objects.end() && load != objects.end() && raw_save != raw.end() && raw_load != raw.end()) {
		char line[128];
		snprintf(line, sizeof(line), "  %-24s %8.3f\n", "round trip/100", (save->second + load->second) / (raw_save->second + raw_load->second));
		p_out << line;
	}
	// A save waits for the disk, alike on both sides and as long as the
	// disk pleases: the processor time tells the work apart.
	p_reporter.print_ratios(p_out, "object store / raw sqlite3 processor time ratios", true);
}

int main(int argc, char **argv) {
	// The SQLite client prints a diagnostic line per statement.
	return run_benchmarks(argc, argv, "BM_objects_", "BM_raw_", true, print_store_ratios);
}
