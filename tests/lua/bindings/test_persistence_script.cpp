// Persistence from scripts: configuration files read and written through
// their signals, MD5 digests, an SQLite database through the client's
// cursor, objects saved and loaded through the file database, SQL clients
// and byte streams written in Lua, the byte stream over real files, PNG
// coding, whole-file helpers and the loader registries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "drivers/posix/dir_access_posix.h"
#include "tests/lua/bindings/bootstrap_test_support.h"
#include "tests/support/report_recorder.h"

namespace {

// The file database lists its folder through the directory driver.
class PersistenceScriptTest : public BootstrapTest {
protected:
	void SetUp() override {
		BootstrapTest::SetUp();
		DirAccessPosix::register_driver();
	}
	void TearDown() override {
		BootstrapTest::TearDown();
		DirAccess::create_func = nullptr;
	}
};

TEST_F(PersistenceScriptTest, AConfigFileReadsThroughItsSignalsAndWritesInItsSaveOnly) {
	res.write_file("audio.cfg", "[audio]\nsw_bits = 8\n");
	ASSERT_EQ(run("f = FileAccess:create()\n"
				  "cfg = ConfigFile(f)\n"
				  "cfg:set_path('res://audio.cfg')\n"
				  "events = {}\n"
				  "listener = {}\n"
				  "function listener:section(name) table.insert(events, 'section ' .. name) end\n"
				  "function listener:entry(section, key, value) table.insert(events, section .. ' ' .. key .. ' ' .. value) end\n"
				  "function listener:finished() table.insert(events, 'finished') end\n"
				  "cfg.read_section_begin_signal:connect(listener, 'section')\n"
				  "cfg.read_entry_signal:connect(listener, 'entry')\n"
				  "cfg.read_finished_signal:connect(listener, 'finished')\n"
				  "loaded = cfg:load()\n"),
			OK);
	EXPECT_EQ(eval("loaded"), "0");
	EXPECT_EQ(eval("table.concat(events, ', ')"), "section audio, audio sw_bits 8, finished");
	// A ConfigFile is a ConfigApi.
	EXPECT_EQ(eval("ConfigApi.load(cfg)"), "0");

	ASSERT_EQ(run("out = ConfigFile(f)\n"
				  "out:set_path('res://out.cfg')\n"
				  "writer = {}\n"
				  "function writer:write() out:add_entry('k', 'v', 'note') end\n"
				  "out.write_entry_signal:connect(writer, 'write')\n"
				  "saved = out:save()\n"),
			OK);
	EXPECT_EQ(eval("saved"), "0");
	EXPECT_EQ(res.read_file("out.cfg"), "k=v ; note\n");

	ReportRecorder recorder;
	ASSERT_EQ(run("out:add_entry('late', 'x', '')"), OK);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !file->is_open() ' failed." });
	EXPECT_EQ(res.read_file("out.cfg"), "k=v ; note\n");
}

TEST_F(PersistenceScriptTest, DigestsOfBuffersTextsAndFiles) {
	res.write_file("abc.txt", "abc");
	ReportRecorder recorder;
	const std::string abc = "v = DVector_Uint8_() v:push_back(97) v:push_back(98) v:push_back(99)\n";
	expect_cases({
			{ "of a buffer", "", "MD5Checksum:compute(v):as_string()", "900150983cd24fb0d6963f7d28e17f72" },
			{ "of a file", "", "MD5Checksum:compute('res://abc.txt') == MD5Checksum:compute(v)", "true" },
			{ "from its text", "", "MD5Checksum.Digest('900150983cd24fb0d6963f7d28e17f72') == MD5Checksum:compute(v)", "true" },
			{ "of one byte, whatever the count", "", "MD5Checksum:compute(97, 50):as_string()", "0cc175b9c0f1b6a831c399e269772661" },
			{ "a copy", "", "MD5Checksum.Digest(MD5Checksum:compute(v)):as_string()", "900150983cd24fb0d6963f7d28e17f72" },
			{ "its bytes", "", "string.byte(MD5Checksum:compute(v).digest, 1) .. ',' .. #MD5Checksum:compute(v).digest", "144,16" },
			{ "written as bytes", "d = MD5Checksum.Digest() d.digest = '0123456789abcdef'\n", "d:as_string()", "30313233343536373839616263646566" },
			{ "cleared", "d = MD5Checksum:compute(v) d:clear()\n", "tostring(d:is_zero()) .. ',' .. tostring(d == MD5Checksum.Digest())", "true,true" },
			{ "its address", "d = MD5Checksum:compute(v)\n", "type(d['.const _userdata'](d))", "userdata" },
	},
			abc);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{});

	// A text of 31 digits is refused and leaves the digest zero.
	ASSERT_EQ(run(abc + "d = MD5Checksum:compute(v) d:from_string('900150983cd24fb0d6963f7d28e17f7')"), OK);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' p_str.size() != 32 ' failed." });
	EXPECT_EQ(eval("d:is_zero()"), "true");
	EXPECT_EQ(raised("d.digest = 'short'"), "a digest is 16 bytes");
	EXPECT_EQ(raised("d.digest = 7"), "invalid type in variable assignment.\n     value is 'number'; 'string' expected.\n");
	EXPECT_EQ(eval("d:is_zero()"), "true");
	EXPECT_EQ(eval("MD5Checksum.Digest.ZERO:is_zero()"), "true");
}

TEST_F(PersistenceScriptTest, AScriptKeepsATableInSQLite) {
	ASSERT_EQ(run("db = SQL_Client_SQLite('res://script.db')\n"
				  "results = {}\n"
				  "table.insert(results, db:query('CREATE TABLE maps (id INTEGER PRIMARY KEY, name TEXT, size REAL)'))\n"
				  "table.insert(results, db:query(\"INSERT INTO maps (name, size) VALUES ('cave', 1.5)\"))\n"
				  "first = db:get_last_insert_ID('maps', 'id')\n"
				  "table.insert(results, db:query(\"INSERT INTO maps (name, size) VALUES ('tower', 2.5)\"))\n"
				  "table.insert(results, db:transaction_begin())\n"
				  "table.insert(results, db:query(\"INSERT INTO maps (name, size) VALUES ('lost', 0)\"))\n"
				  "table.insert(results, db:transaction_cancel())\n"
				  "table.insert(results, db:query('SELECT id, name, size FROM maps ORDER BY id'))\n"
				  "rows = {}\n"
				  "while not db:cursor_is_at_end() do\n"
				  "	local name, size = Variant(), Variant()\n"
				  "	db:cursor_get_column(1, name) db:cursor_get_column(2, size)\n"
				  "	table.insert(rows, db:cursor_get_column_name(1) .. '=' .. name:get_string() .. ' ' .. size:get_real()\n"
				  "		.. ' ' .. db:cursor_get_column_type(2))\n"
				  "	db:cursor_next()\n"
				  "end\n"
				  "db:cursor_close()\n"),
			OK);
	EXPECT_EQ(eval("table.concat(results, ',')"), "0,0,0,0,0,0,0");
	EXPECT_EQ(eval("first"), "1");
	EXPECT_EQ(eval("table.concat(rows, '; ')"), "name=cave 1.5 3; name=tower 2.5 3");
	EXPECT_EQ(eval("db:get_custom_string(SQL_Client.CUSTOM_CURRENT_TIMESTAMP)"), "current_timestamp");
	// A blob of the one byte the script passes, whatever the count.
	EXPECT_EQ(eval("db:make_blob(255, 40)"), "x'FF'");
	EXPECT_EQ(eval("SQL_Client.query(db, 'SELECT 1')"), "0");
}

TEST_F(PersistenceScriptTest, AnObjectIsSavedAndLoadedThroughTheFileDatabase) {
	ASSERT_EQ(mkdir((res.get_path() + "/objects").c_str(), 0755), 0);
	ASSERT_EQ(run("store = IAPI_DB_File('res://objects')\n"
				  "persist = IAPI_Persist:get_singleton()\n"
				  "persist:set_db(store)\n"
				  "obj = IAPIData()\n"
				  "obj:set('level', Variant(3)) obj:set('name', Variant('cave'))\n"
				  "saved = persist:save('maps/first', obj)\n"
				  "loaded = persist:load('maps/first')\n"
				  "level = loaded:get('level'):get_int() name = loaded:get('name'):get_string()\n"
				  "stored_type = select(2, store:get_type(store:get_ID('maps/first'), ''))\n"
				  "persist:set_db(nil)\n"),
			OK);
	EXPECT_EQ(eval("saved"), "0");
	EXPECT_EQ(eval("level .. ' ' .. name"), "3 cave");
	EXPECT_EQ(eval("stored_type"), "IAPIData");
	EXPECT_EQ(eval("store:get_path(store:get_ID('maps/first'))"), "maps/first");
}

// The front keeps the database a script gave it only as long as the
// database lives: once a script deleted it, or Lua collected a database no
// variable held, saves and loads fail with a report instead of calling it.
TEST_F(PersistenceScriptTest, ADatabaseThatWentIsNoLongerCalled) {
	ASSERT_EQ(mkdir((res.get_path() + "/objects").c_str(), 0755), 0);
	struct Case {
		const char *name;
		const char *setup; // leaves the database gone
	};
	const Case cases[] = {
		{ "deleted", "store = IAPI_DB_File('res://objects') persist:set_db(store) saved = persist:save('x', obj) store:delete()\n" },
		{ "collected", "persist:set_db(IAPI_DB_File('res://objects')) saved = persist:save('x', obj) collectgarbage('collect')\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run(std::string("persist = IAPI_Persist:get_singleton()\n"
								  "obj = IAPIData() obj:set('level', Variant(3))\n") +
							  c.setup),
				OK);
		EXPECT_EQ(eval("saved"), "0");
		EXPECT_EQ(eval("persist:get_db()"), "nil");
		ReportRecorder recorder;
		EXPECT_EQ(eval("persist:save('x', obj)"), std::to_string(ERR_UNCONFIGURED));
		EXPECT_EQ(eval("persist:load('x')"), "nil");
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !db ' failed. returned: ERR_UNCONFIGURED", "Condition ' !db ' failed. returned: IAPIRef()" }));
	}
}

// A script's constructor of a stored type, run by the load between the
// database's answers, that deletes the database: the load fails with a
// report and calls the database no more.
TEST_F(PersistenceScriptTest, ADatabaseDeletedByALoadsConstructorIsNotCalledAgain) {
	ASSERT_EQ(mkdir((res.get_path() + "/objects").c_str(), 0755), 0);
	ASSERT_EQ(run("persist = IAPI_Persist:get_singleton()\n"
				  "store = IAPI_DB_File('res://objects') persist:set_db(store)\n"
				  "class('Crate', Lua__IAPIData)\n"
				  "function Crate:persist_as() return 'Crate' end\n"
				  "LuaIAPIFactory:get_singleton():register_type('Crate', function()\n"
				  "	store:delete()\n"
				  "	return Crate:new()\n"
				  "end)\n"
				  "crate = Crate:new() crate:set('level', Variant(3))\n"
				  "saved = persist:save('x', crate)\n"
				  "id = store:get_ID('x')\n"),
			OK);
	EXPECT_EQ(eval("saved"), "0");
	EXPECT_EQ(eval("select(2, store:get_type(id, ''))"), "Crate");
	ReportRecorder recorder;
	EXPECT_EQ(eval("persist:load(id)"), "nil");
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !db ' failed. returned: IAPIRef()" });
	EXPECT_EQ(eval("persist:get_db()"), "nil");
}

// An object whose property override deletes the database while the
// database saves or loads it: the delete is reported and refused, the save
// or load completes, and the database stays usable.
TEST_F(PersistenceScriptTest, ADatabaseIsNotDeletedInTheMiddleOfItsOwnSaveOrLoad) {
	ASSERT_EQ(mkdir((res.get_path() + "/objects").c_str(), 0755), 0);
	struct Case {
		const char *name;
		const char *store;
	};
	const Case cases[] = {
		{ "files", "store = IAPI_DB_File('res://objects')\n" },
		{ "SQLite", "client = SQL_Client_SQLite('res://objects.db')\n"
					"client:query('CREATE TABLE \"objects\" (\"id\" INTEGER PRIMARY KEY, \"path\" TEXT UNIQUE NOT NULL, \"type\" TEXT, \"creation_params\" BLOB, \"data\" BLOB);')\n"
					"client:query('CREATE TABLE \"dependencies\" (\"id\" INTEGER, \"depends_id\" INTEGER);')\n"
					"store = IAPI_DB_SQL(client)\n" },
	};
	const std::string refused = "delete of an object database in the middle of its own save or load: the database stays";
	ASSERT_EQ(run("class('Careless', Lua__IAPIData)\n"
				  "function Careless:get(name) if deleting then store:delete() end return self:IAPIData__get(name) end\n"
				  "function Careless:set(name, value) if deleting then store:delete() end self:IAPIData__set(name, value) end\n"),
			OK);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run(std::string(c.store) +
							  "persist = IAPI_Persist:get_singleton() persist:set_db(store)\n"
							  "obj = Careless:new() obj:set('level', Variant(3))\n"
							  "deleting = true\n"),
				OK);
		ReportRecorder recorder;
		ASSERT_EQ(run("saved = persist:save('x', obj)\n"
					  "into = Careless:new()\n"
					  "loaded = persist:load(store:get_ID('x'), into)\n"
					  "deleting = false\n"),
				OK);
		EXPECT_EQ(eval("saved"), "0");
		EXPECT_EQ(eval("loaded == into"), "true");
		EXPECT_EQ(eval("into:get('level'):get_int()"), "3");
		EXPECT_EQ(eval("persist:get_db() == store"), "true");
		EXPECT_EQ(eval("store:get_ID('y') == OBJ_INVALID_ID and persist:save('y', IAPIData())"), "0");
		// Each delete the overrides asked for, and nothing else.
		std::vector<std::string> messages = recorder.messages();
		EXPECT_GE(messages.size(), 2u);
		EXPECT_EQ(messages, std::vector<std::string>(messages.size(), refused));
		ASSERT_EQ(run("persist:set_db(nil) store:delete()"), OK);
	}
	ASSERT_EQ(run("client:delete()"), OK);
}

// A database that Lua collects while it saves or loads (the front holds no
// script value of it, and an override collects): it stays until that save
// or load ended, which completes, and goes then.
TEST_F(PersistenceScriptTest, ADatabaseCollectedInTheMiddleOfItsOwnSaveOrLoadGoesWhenItEnds) {
	ASSERT_EQ(mkdir((res.get_path() + "/objects").c_str(), 0755), 0);
	struct Case {
		const char *name;
		const char *make; // an expression: a new database over the same store
	};
	const Case cases[] = {
		{ "files", "IAPI_DB_File('res://objects')" },
		{ "SQLite", "IAPI_DB_SQL(client)" },
	};
	ASSERT_EQ(run("client = SQL_Client_SQLite('res://objects.db')\n"
				  "client:query('CREATE TABLE \"objects\" (\"id\" INTEGER PRIMARY KEY, \"path\" TEXT UNIQUE NOT NULL, \"type\" TEXT, \"creation_params\" BLOB, \"data\" BLOB);')\n"
				  "client:query('CREATE TABLE \"dependencies\" (\"id\" INTEGER, \"depends_id\" INTEGER);')\n"
				  "class('Collecting', Lua__IAPIData)\n"
				  "function Collecting:get(name) if collecting then collectgarbage('collect') end return self:IAPIData__get(name) end\n"
				  "function Collecting:set(name, value) if collecting then collectgarbage('collect') end self:IAPIData__set(name, value) end\n"
				  "persist = IAPI_Persist:get_singleton()\n"),
			OK);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string make = c.make;
		ReportRecorder recorder;
		// Stopped, so that the only collections are the overrides' own.
		ASSERT_EQ(run("collectgarbage('stop')\n"
					  "obj = Collecting:new() obj:set('level', Variant(3))\n"
					  "collecting = true\n"
					  "persist:set_db(" + make + ") saved = persist:save('x', obj) saved_db = persist:get_db()\n"
					  "into = Collecting:new()\n"
					  "persist:set_db(" + make + ") loaded = persist:load('x', into) loaded_db = persist:get_db()\n"
					  "collecting = false\n"
					  "collectgarbage('restart')\n"),
				OK);
		EXPECT_EQ(eval("saved"), "0");
		EXPECT_EQ(eval("saved_db"), "nil");
		EXPECT_EQ(eval("loaded == into"), "true");
		EXPECT_EQ(eval("into:get('level'):get_int()"), "3");
		EXPECT_EQ(eval("loaded_db"), "nil");
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{});
		ASSERT_EQ(run("store = " + make + " id = store:get_ID('x') store:delete()"), OK);
		EXPECT_NE(eval("id"), "-1");
	}
	ASSERT_EQ(run("client:delete()"), OK);
}

// The SQL database keeps its client only as long as the client lives: once
// a script deleted it, Lua collected a client no variable held, or an
// override deleted it in the middle of a save, every call of the database
// reports and fails instead of calling freed memory.
TEST_F(PersistenceScriptTest, AnSQLDatabaseWhoseClientWentFailsItsCalls) {
	const std::string schema =
			"client:query('CREATE TABLE IF NOT EXISTS \"objects\" (\"id\" INTEGER PRIMARY KEY, \"path\" TEXT UNIQUE NOT NULL, \"type\" TEXT, \"creation_params\" BLOB, \"data\" BLOB);')\n"
			"client:query('CREATE TABLE IF NOT EXISTS \"dependencies\" (\"id\" INTEGER, \"depends_id\" INTEGER);')\n";
	struct Case {
		const char *name;
		const char *setup; // leaves store without its client
		bool saved; // whether the save in the setup stored its object
	};
	const Case cases[] = {
		{ "deleted", "store = IAPI_DB_SQL(client) persist:set_db(store)\n"
					 "saved = persist:save('x', obj) client:delete()\n",
				true },
		{ "collected", "store = IAPI_DB_SQL(client) persist:set_db(store) client = nil\n"
					   "saved = persist:save('x', obj) collectgarbage('collect')\n",
				true },
		{ "deleted by the save", "store = IAPI_DB_SQL(client) persist:set_db(store)\n"
								 "class('Dropper', Lua__IAPIData)\n"
								 "function Dropper:get(name) if client then client:delete() client = nil end return self:IAPIData__get(name) end\n"
								 "d = Dropper:new() d:set('level', Variant(1))\n"
								 "persist:save('x', obj) saved = persist:save('y', d)\n",
				false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		ASSERT_EQ(run("persist = IAPI_Persist:get_singleton()\n"
					  "obj = IAPIData() obj:set('level', Variant(3))\n"
					  "client = SQL_Client_SQLite('res://objects.db')\n" +
							  schema + c.setup),
				OK);
		EXPECT_EQ(eval("saved == OK"), c.saved ? "true" : "false");
		std::vector<std::string> failed = {
			"persist:save('z', obj) ~= OK",
			"persist:load('x') == nil",
			"store:get_ID('x') == OBJ_INVALID_ID",
			"store:get_path(1) == ''",
			"store:get_type(1, '') ~= OK",
			"store:set_path(1, 'w') ~= OK",
		};
		for (const std::string &check : failed)
			EXPECT_EQ(eval(check), "true") << check;
		// Each call above told why it failed, at least once.
		std::vector<std::string> messages = recorder.messages();
		EXPECT_GE(std::count(messages.begin(), messages.end(), "the SQL client of an object database went: the call fails"), long(failed.size()));
		ASSERT_EQ(run("persist:set_db(nil) store:delete() store = nil collectgarbage('collect')"), OK);
		// Each case starts from an empty database.
		ASSERT_EQ(std::remove((res.get_path() + "/objects.db").c_str()), 0);
	}
}

// A client written in Lua under the SQL database: what the database asks of
// it, with a caller's text quoted by the SQL standard's rule.
TEST_F(PersistenceScriptTest, AnSQLClientWrittenInLuaServesTheDatabase) {
	ASSERT_EQ(run("class('LoggingClient', Lua__SQL_Client)\n"
				  "function LoggingClient:query(q) table.insert(self.log, q) return OK end\n"
				  "function LoggingClient:cursor_is_at_end() return true end\n"
				  "function LoggingClient:cursor_next() return false end\n"
				  "function LoggingClient:cursor_close() end\n"
				  "client = LoggingClient:new() client.log = {}\n"
				  "db = IAPI_DB_SQL(client)\n"
				  "id = db:get_ID(\"it's\")\n"),
			OK);
	EXPECT_EQ(eval("id"), "-1");
	EXPECT_EQ(eval("client.log[1]"), "SELECT \"id\" FROM \"objects\" WHERE \"path\"='/it''s';");
	EXPECT_EQ(raised("db:save(IAPIData(), 'x')"), "pure-virtual method SQL_Client::transaction_begin not implemented.");
	ASSERT_EQ(run("db = nil collectgarbage() client:delete() client = nil"), OK);
}

TEST_F(PersistenceScriptTest, TheByteStreamOverFilesAndWrittenInLua) {
	ASSERT_EQ(run("f = FileAccess:create()\n"
				  "f:open('res://stream.bin', FileAccess.WRITE)\n"
				  "s = Serializer_File(f)\n"
				  "s:add_int32(-5) s:add_string('cave') s:add_uint8_array(9, 100) s:add_variant(Variant(2.5))\n"
				  "s:add_vector3(Vector3(1, 2, 3))\n"
				  "f:close()\n"
				  "f:open('res://stream.bin', FileAccess.READ)\n"
				  "d = Deserializer_File(f)\n"
				  "n = d:get_int32() text = d:get_string() byte = d:get_uint8_array(0, 100) at = f:get_pos()\n"
				  "v = Variant() got = d:get_variant(v) vec = d:get_vector3()\n"
				  "f:close()\n"),
			OK);
	// The array held the script's one byte: 4 + 4 + 4 + 1 bytes before the
	// variant, and the reader took one byte back.
	EXPECT_EQ(eval("n .. ' ' .. text .. ' ' .. byte .. ' ' .. at"), "-5 cave 9 13");
	EXPECT_EQ(eval("got .. ' ' .. v:get_real() .. ' ' .. vec.x .. vec.y .. vec.z"), "0 2.5 123");

	// A writer in Lua gets the compound values through its element slots.
	ASSERT_EQ(run("class('ListWriter', Lua__Serializer)\n"
				  "function ListWriter:add_float(x) table.insert(self.out, x) end\n"
				  "w = ListWriter:new() w.out = {}\n"
				  "w:add_vector3(Vector3(4, 5, 6))\n"),
			OK);
	EXPECT_EQ(eval("table.concat(w.out, ',')"), "4,5,6");
	EXPECT_EQ(raised("w:add_color(Color(1, 2, 3))"), "pure-virtual method Serializer::add_uint8 not implemented.");
	// A reader in Lua feeds the engine's compound reads.
	ASSERT_EQ(run("class('CountingReader', Lua__Deserializer)\n"
				  "function CountingReader:get_float() self.n = self.n + 1 return self.n end\n"
				  "r = CountingReader:new() r.n = 0\n"
				  "p = r:get_vector3()\n"),
			OK);
	EXPECT_EQ(eval("p.x .. p.y .. p.z"), "123");
	ASSERT_EQ(run("w:delete() r:delete()"), OK);
}

TEST_F(PersistenceScriptTest, PicturesFilesAndLoaders) {
	res.write_file("five.txt", "hello");
	expect_cases({
			{ "a picture round trip",
					"img = Image(2, 3, Image.FORMAT_RGB) img:put_pixel(1, 2, Color(10, 20, 30))\n"
					"bytes = PNG_MemCompress:compress(img) back = PNG_MemCompress:uncompress(bytes)\n",
					"back:get_width() .. 'x' .. back:get_height() .. ' ' .. back:get_pixel(1, 2).g", "2x3 20" },
			{ "damaged bytes give an empty picture", "", "PNG_MemCompress:uncompress(DVector_Uint8_()):empty()", "true" },
			{ "a file as text", "", "FileHelpers:read_file_to_string('res://five.txt')", "hello" },
			{ "a file as bytes", "buf = DVector_Uint8_() got = FileHelpers:read_file_to_buffer('res://five.txt', buf)\n",
					"got .. ' ' .. buf:size() .. ' ' .. buf:get(0)", "0 5 104" },
			{ "bytes to a file", "FileHelpers:write_buffer_to_file('res://copy.txt', buf)\n",
					"FileHelpers:read_file_to_string('res://copy.txt')", "hello" },
			{ "text to a file", "written = FileHelpers:write_string_to_file('res://note.txt', 'a note')\n",
					"written .. ' ' .. FileHelpers:read_file_to_string('res://note.txt')", "0 a note" },
			{ "no picture loader takes it", "", "ImageLoader:load_image('res://five.txt', Image())", "15" },
			{ "nor a line reader", "", "tostring(ImageLoader:open_image('res://five.txt'))", "nil" },
			{ "no sound loader takes it", "", "AudioLoader:load_sample('res://five.txt')", "-1" },
	});
}

TEST_F(PersistenceScriptTest, RequireAnswersItsErrorCodeAsANumber) {
	res.write_file("module.lua", "return 1\n");
	ASSERT_EQ(run("code, text = LuaManager:get_singleton():require('res://module.lua', '')"), OK);
	EXPECT_EQ(eval("type(code) .. ' ' .. code"), "number 0");
}

} // namespace

// A script override that raises in the middle of a load or a save (at its
// second property, so that one has gone through): the error reaches the
// script, no pool handle stays locked, and the object is as it was.
TEST_F(PersistenceScriptTest, AnOverrideThatRaisesDuringALoadOrSaveLeavesNothingHeld) {
	ASSERT_EQ(mkdir((res.get_path() + "/objects").c_str(), 0755), 0);
	struct Case {
		const char *name;
		const char *store;
	};
	const Case cases[] = {
		{ "files", "store = IAPI_DB_File('res://objects')\n" },
		{ "SQLite", "client = SQL_Client_SQLite('res://objects.db')\n"
					"client:query('CREATE TABLE \"objects\" (\"id\" INTEGER PRIMARY KEY, \"path\" TEXT UNIQUE NOT NULL, \"type\" TEXT, \"creation_params\" BLOB, \"data\" BLOB);')\n"
					"client:query('CREATE TABLE \"dependencies\" (\"id\" INTEGER, \"depends_id\" INTEGER);')\n"
					"store = IAPI_DB_SQL(client)\n" },
	};
	// `failing` names the override that raises at its second call.
	ASSERT_EQ(run("class('Touchy', Lua__IAPIData)\n"
				  "function Touchy:get(name)\n"
				  "  gets = gets + 1 if failing == 'get' and gets == 2 then error('get refused') end\n"
				  "  return self:IAPIData__get(name)\n"
				  "end\n"
				  "function Touchy:set(name, value)\n"
				  "  sets = sets + 1 if failing == 'set' and sets == 2 then error('set refused') end\n"
				  "  self:IAPIData__set(name, value)\n"
				  "end\n"
				  "gets, sets = 0, 0\n"),
			OK);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run(std::string(c.store) +
							  "persist = IAPI_Persist:get_singleton() persist:set_db(store)\n"
							  "obj = IAPIData() obj:set('level', Variant(3)) obj:set('name', Variant('cave'))\n"
							  "obj:set('seen', Variant(true))\n"
							  "saved = persist:save('x', obj)\n"
							  "into = Touchy:new() into:set('level', Variant(7)) into:set('name', Variant('hut'))\n"),
				OK);
		EXPECT_EQ(eval("saved"), "0");
		ReportRecorder recorder;
		std::string load_error = error_of("sets = 0 failing = 'set' persist:load(store:get_ID('x'), into)");
		std::string save_error = error_of("gets = 0 failing = 'get' persist:save('y', into)");
		ASSERT_EQ(run("failing = nil"), OK);
		EXPECT_NE(load_error.find("set refused"), std::string::npos) << load_error;
		EXPECT_NE(save_error.find("get refused"), std::string::npos) << save_error;
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{});
		// As it was; the failed save stored nothing; both work again.
		EXPECT_EQ(eval("into:get('level'):get_int() .. ' ' .. into:get('name'):get_string()"), "7 hut");
		EXPECT_EQ(eval("into:get('seen'):get_type()"), "0");
		EXPECT_EQ(eval("store:get_ID('y') == OBJ_INVALID_ID"), "true");
		EXPECT_EQ(eval("persist:load(store:get_ID('x'), into) == into and into:get('name'):get_string()"), "cave");
		EXPECT_EQ(eval("persist:save('y', into)"), "0");
		ASSERT_EQ(run("persist:set_db(nil) store:delete()"), OK);
	}
	ASSERT_EQ(run("client:delete()"), OK);
}

// A file written in Lua that raises in the middle of a string the engine
// reads from it: the reader's own buffer is not left locked, so the strings
// after it, longer ones included, read as ever.
TEST_F(PersistenceScriptTest, AFileThatRaisesInAStringLeavesTheReaderUsable) {
	ASSERT_EQ(run("class('TextFile', Lua__FileAccess)\n"
				  "function TextFile:seek(p) self.at = p end\n"
				  "function TextFile:get_pos() return self.at end\n"
				  "function TextFile:get_len() return #self.bytes end\n"
				  "function TextFile:eof_reached() return self.at >= #self.bytes end\n"
				  "function TextFile:get_8()\n"
				  "  if self.failing and self.at == 6 then error('disk gone') end\n"
				  "  self.at = self.at + 1 return self.bytes:byte(self.at)\n"
				  "end\n"
				  "f = TextFile:new() f.at = 0\n"
				  "f.bytes = '\\4\\0\\0\\0abc\\0\\12\\0\\0\\0longer text\\0'\n"
				  "d = Deserializer_File(f)\n"),
			OK);
	ReportRecorder recorder;
	EXPECT_NE(error_of("f.failing = true d:get_string()").find("disk gone"), std::string::npos);
	ASSERT_EQ(run("f.failing = false f:seek(0) first = d:get_string() second = d:get_string()"), OK);
	EXPECT_EQ(eval("first .. '|' .. second"), "abc|longer text");
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{});
	ASSERT_EQ(run("d = nil f:delete() f = nil"), OK);
}
