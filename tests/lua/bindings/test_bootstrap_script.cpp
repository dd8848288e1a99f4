#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "fileio/iapi_data.h"
#include "drivers/posix/dir_access_posix.h"
#include "fileio/iapi_db_file.h"
#include "lua/bindings/script_interface.h"
#include "lua/script_api.h"
#include "tests/lua/bindings/bootstrap_test_support.h"
#include "tests/support/report_recorder.h"
#include "types/iapi/iapi_persist.h"
#include "types/signals/signals.h"

#include <tolua++.h>

// The globals of lua/globals.lua, in the state start-up makes.

/* require */

TEST_F(BootstrapTest, RequireLoadsFilesByTheirResourceNames) {
	res.write_file("a.lua", "loads = (loads or 0) + 1 return 5\n");
	EXPECT_EQ(eval("require('a.lua')"), "5");
	EXPECT_EQ(eval("_global_scripts['res://a.lua']"), "5");
	EXPECT_EQ(eval("require('res://a.lua')"), "5");
	EXPECT_EQ(eval("loads"), "1");

	// A missing file: load_file's reason, nothing cached; once the file is
	// there, the next call loads it.
	testing::internal::CaptureStdout();
	ReportRecorder recorder;
	// (In brackets: not a tail call, which would leave no frame of the
	// chunk to name.)
	EXPECT_EQ(eval("(require('later.lua'))"), "Unable to open file res://later.lua");
	testing::internal::GetCapturedStdout();
	// Its reports name the script's line of the require, not the
	// bootstrap's line that opens the file.
	ASSERT_GT(recorder.count(), 0u);
	for (const Report &report : recorder.reports)
		EXPECT_EQ(report.origin, "  called from chunk:1") << report.message;
	EXPECT_EQ(eval("_global_scripts['res://later.lua']"), "nil");
	res.write_file("later.lua", "return 'here'\n");
	EXPECT_EQ(eval("require('later.lua')"), "here");

	// In a fresh environment the script's globals stay its own, while it
	// still reads the state's globals.
	res.write_file("g.lua", "g_global = 1 return print ~= nil\n");
	EXPECT_EQ(eval("require('g.lua', true)"), "true");
	EXPECT_EQ(eval("g_global"), "nil");
}

TEST_F(BootstrapTest, RequireKeepsAnyNameWithADriveColon) {
	FileAccess::create_func = RecordingFileAccess::create_recording;
	ReportRecorder recorder;
	testing::internal::CaptureStdout();
	EXPECT_EQ(eval("require('C:x.lua')"), "Unable to open file res://C:x.lua");
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(RecordingFileAccess::opened, std::vector<std::string>{ "res://C:x.lua" });
}

TEST_F(BootstrapTest, RequireOfAnUnknownLoadModeLoadsNothing) {
	FileAccess::create_func = RecordingFileAccess::create_recording;
	manager->set_load_mode(7);
	EXPECT_EQ(eval("select('#', require('a.lua'))"), "0");
	EXPECT_TRUE(RecordingFileAccess::opened.empty());
}

// A script's set_load_mode takes only the modes: one of 7 made every later
// require answer nothing, with no report.
TEST_F(BootstrapTest, AScriptSetsOnlyAKnownLoadMode) {
	res.write_file("a.lua", "return 'here'\n");
	for (const char *mode : { "7", "-1", "0.5" }) {
		SCOPED_TRACE(mode);
		EXPECT_EQ(raised(std::string("LuaManager:get_singleton():set_load_mode(") + mode + ")"),
				"error in function 'set_load_mode'.\n     argument #2 is 'number'; 'LuaManager::LoadMode' expected.\n");
	}
	EXPECT_EQ(manager->get_load_mode(), LuaManager::MODE_FILESYSTEM);
	EXPECT_EQ(eval("require('a.lua')"), "here");
	ASSERT_EQ(run("LuaManager:get_singleton():set_load_mode(LuaManager.MODE_FILESYSTEM_DATABASE)"), OK);
	EXPECT_EQ(manager->get_load_mode(), LuaManager::MODE_FILESYSTEM_DATABASE);
}

class DatabaseRequireTest : public BootstrapTest {
protected:
	TempDir dir;
	IAPI_DB_File *db = nullptr;

	void SetUp() override {
		BootstrapTest::SetUp();
		DirAccessPosix::register_driver(); // the database scans its folder
		testing::internal::CaptureStdout();
		db = pool_new(IAPI_DB_File(String::from_utf8(dir.get_path().c_str())));
		testing::internal::GetCapturedStdout();
		persist->set_db(db);
		manager->set_load_mode(LuaManager::MODE_DATABASE);
	}

	void TearDown() override {
		if (L)
			lua_close(L);
		L = nullptr;
		persist->set_db(nullptr);
		pool_delete(db);
		DirAccess::create_func = nullptr;
		BootstrapTest::TearDown();
	}

	// Stores an IAPIData with the property "script_code" under p_path.
	void store(const char *p_path, const std::string &p_code) {
		IAPIRef data = persist->instance_type("IAPIData");
		ASSERT_FALSE(data.is_null());
		Variant bytes;
		bytes.set_byte_array(to_dvector(p_code));
		data->set("script_code", bytes);
		ASSERT_EQ(persist->save(p_path, data), OK);
	}
};

TEST_F(DatabaseRequireTest, StoredSourceRunsAndIsCached) {
	store("/scripts/a.lua", "runs = (runs or 0) + 1 return 'stored'\n");
	EXPECT_EQ(eval("require('scripts/a.lua')"), "stored");
	EXPECT_EQ(eval("require('res://scripts/a.lua')"), "stored");
	EXPECT_EQ(eval("runs"), "1");
	EXPECT_EQ(eval("_global_scripts['res://scripts/a.lua']"), "stored");

	store("/fresh.lua", "fresh_global = 1 return print ~= nil\n");
	EXPECT_EQ(eval("require('fresh.lua', true)"), "true");
	EXPECT_EQ(eval("fresh_global"), "nil");
}

TEST_F(DatabaseRequireTest, AScriptNotStoredIsPrintedAndNil) {
	std::string output = output_of("result = require('scripts/a.lua')");
	EXPECT_EQ(output, "script /scripts/a.lua not found in database\n");
	EXPECT_EQ(eval("result"), "nil");
}

// A stored row is outside input, and Lua 5.1 loads precompiled chunks
// unchecked: only source text may run from the database.
TEST_F(DatabaseRequireTest, AStoredPrecompiledChunkNeverRuns) {
	ASSERT_EQ(run("bytecode = string.dump(function() ran = true return 'compiled' end)"), OK);
	lua_getglobal(L, "bytecode");
	size_t size = 0;
	const char *bytes = lua_tolstring(L, -1, &size);
	std::string code(bytes, size);
	lua_pop(L, 1);
	ASSERT_EQ(code.substr(0, 4), "\x1bLua");
	store("/scripts/compiled.lua", code);

	std::string output = output_of("result = require('scripts/compiled.lua')");
	EXPECT_EQ(output.rfind("ERROR: script /scripts/compiled.lua in the database is precompiled: refused\nstack traceback:", 0), 0u) << output;
	EXPECT_EQ(eval("result"), "nil");
	EXPECT_EQ(eval("ran"), "nil");
	EXPECT_EQ(eval("_global_scripts['res://scripts/compiled.lua']"), "nil");
}

/* Errors */

TEST_F(BootstrapTest, PrintTracebackPrintsAndLeavesNoErrorValue) {
	std::string output = output_of("ok, value = xpcall(function() error('failed here') end, print_traceback)");
	EXPECT_NE(output.find("failed here"), std::string::npos) << output;
	EXPECT_NE(output.find("stack traceback:"), std::string::npos) << output;
	EXPECT_EQ(eval("ok"), "false");
	EXPECT_EQ(eval("value"), "nil");

	output = output_of("ERROR('x')");
	EXPECT_EQ(output.rfind("ERROR: x\nstack traceback:", 0), 0u) << output;
}

// An error value that is no text still gets its traceback, which names the
// line that raised it: debug.traceback alone hands such a value back as it
// is, and a game's report was then "nil" or "table: 0x..." and nothing else.
TEST_F(BootstrapTest, PrintTracebackShowsAnErrorValueThatIsNoText) {
	struct Case {
		const char *name;
		const char *raise;
		const char *message;
	};
	const Case cases[] = {
		{ "no value", "error()", "(error object is a nil value)" },
		{ "nil", "error(nil)", "(error object is a nil value)" },
		{ "a table", "error({ code = 42 })", "(error object is a table value)" },
		{ "a boolean", "error(false)", "(error object is a boolean value)" },
		{ "a table with a text", "error(setmetatable({}, { __tostring = function() return 'my error' end }))", "my error" },
		{ "a text that raises", "error(setmetatable({}, { __tostring = function() error('no text') end }))",
				"(error object is a table value)" },
		{ "a text that is no string", "error(setmetatable({}, { __tostring = function() return 5 end }))",
				"(error object is a table value)" },
		{ "an engine object", "error(IAPIData())", "(error object is a userdata value)" },
		{ "a number", "error(7, 0)", "7" },
	};
	for (const Case &c : cases) {
		std::string output = output_of(std::string("local function raise()\n") + c.raise + "\nend\n"
				"ok, value = xpcall(raise, print_traceback)");
		EXPECT_EQ(output.rfind(std::string(c.message) + "\nstack traceback:\n", 0), 0u) << c.name << ": " << output;
		EXPECT_NE(output.find("[string \"chunk\"]:2: in function"), std::string::npos) << c.name << ": " << output;
		EXPECT_EQ(eval("ok"), "false") << c.name;
		EXPECT_EQ(eval("value"), "nil") << c.name;
	}

	// Inside a coroutine as well.
	std::string output = output_of("co = coroutine.create(function() xpcall(function() error({}) end, print_traceback) end)\n"
								   "coroutine.resume(co)");
	EXPECT_EQ(output.rfind("(error object is a table value)\nstack traceback:\n", 0), 0u) << output;
}

// A traceback starts at the frame that raised, the script's, as Lua's own
// interpreter prints one: the handler's and ERROR's own frames, lines of the
// embedded bootstrap script, came first and hid where to look.
TEST_F(BootstrapTest, TracebacksStartAtTheFrameThatRaised) {
	struct Case {
		const char *name;
		const char *code;
		const char *message;
		const char *first_frame;
	};
	const Case cases[] = {
		{ "error()", "local function raise()\nerror('failed here')\nend\nxpcall(raise, print_traceback)",
				"[string \"chunk\"]:2: failed here", "\t[C]: in function 'error'\n\t[string \"chunk\"]:2: in function" },
		{ "a run-time error", "local function raise()\nlocal t = nil\nreturn t.x + 1\nend\nxpcall(raise, print_traceback)",
				"[string \"chunk\"]:3: attempt to index local 't' (a nil value)", "\t[string \"chunk\"]:3: in function" },
		{ "in a coroutine", "co = coroutine.create(function()\nxpcall(function()\nerror('in co')\nend, print_traceback)\nend)\ncoroutine.resume(co)",
				"[string \"chunk\"]:3: in co", "\t[C]: in function 'error'\n\t[string \"chunk\"]:3: in function" },
		{ "ERROR", "local function report()\nERROR('x')\nend\nreport()", "ERROR: x", "\t[string \"chunk\"]:2: in function" },
	};
	for (const Case &c : cases) {
		std::string output = output_of(c.code);
		std::string head = std::string(c.message) + "\nstack traceback:\n" + c.first_frame;
		EXPECT_EQ(output.rfind(head, 0), 0u) << c.name << ": " << output;
		EXPECT_EQ(output.find("globals.lua"), std::string::npos) << c.name << ": " << output;
	}
}

TEST_F(BootstrapTest, TostringGivesTheVariantText) {
	EXPECT_EQ(eval("tostring(Vector3(1, 2, 3)) == variant_tostring(Vector3(1, 2, 3))"), "true");
	EXPECT_EQ(eval("string.sub(old_tostring(Vector3(1, 2, 3)), 1, 9)"), "userdata:");
	std::string printed = output_of("print(Vector3(1, 2, 3), 3)");
	EXPECT_EQ(printed, eval("variant_tostring(Vector3(1, 2, 3))") + "\t" + eval("variant_tostring(3)") + "\n");
}

/* Slots and Lua signals */

TEST_F(BootstrapTest, SlotsCallTheirMethodWithTheBoundValuesLast) {
	ASSERT_EQ(run("function join(...) local t = {} for i = 1, select('#', ...) do t[i] = old_tostring(select(i, ...)) end\n"
				  "	return table.concat(t, ' ') end\n"
				  "function count(...) return select('#', ...) end\n"
				  "obj = { on_x = function(self, ...) assert(self == obj) return join('on_x', ...) end }\n"),
			OK);
	expect_cases({
			{ "a method given by name", "", "LuaSlot(obj, 'on_x')(5)", "on_x 5" },
			{ "a method given as a function", "", "LuaSlot(obj, obj.on_x, 'b')(5)", "on_x 5 b" },
			{ "a static slot", "", "LuaSlot(nil, join, 1, 2)('a')", "a 1 2" },
			{ "bound nils are kept", "", "LuaSlot(nil, count, nil, nil)(1)", "3" },
			{ "a static slot without a method", "", "LuaSlot(nil, nil)(1)", "nil" },
			{ "LuaSlot.new is the same", "", "LuaSlot:new(obj, 'on_x')(6)", "on_x 6" },
			{ "call is __call", "", "LuaSlot.call(LuaSlot(obj, 'on_x'), 7)", "on_x 7" },
	});
}

TEST_F(BootstrapTest, SlotOfACollectedReceiverEndsItsConnection) {
	ASSERT_EQ(run("calls = 0 disconnects = 0\n"
				  "local receiver = { on_x = function() calls = calls + 1 end }\n"
				  "by_name = LuaSlot(receiver, 'on_x')\n"
				  "by_function = LuaSlot(receiver, receiver.on_x)\n"
				  "by_name:set_connection_collector('c')\n"
				  "collector_kept = next(by_name.collector) == receiver\n"
				  "for _, slot in ipairs({ by_name, by_function }) do\n"
				  "	slot.connection = { disconnect = function() disconnects = disconnects + 1 end }\n"
				  "end\n"
				  "by_name(1)\n"),
			OK);
	EXPECT_EQ(eval("calls"), "1");
	EXPECT_EQ(eval("collector_kept"), "true");
	lua_gc(L, LUA_GCCOLLECT, 0);
	EXPECT_EQ(eval("by_name(1)"), "nil");
	EXPECT_EQ(eval("by_function(1)"), "nil");
	EXPECT_EQ(eval("calls .. ',' .. disconnects"), "1,2");
	EXPECT_EQ(eval("next(by_name.collector)"), "nil");
}

// Handlers as scripts write them, then a full collection: a method by name
// and a function the receiver keeps still act; a function written inline,
// which only the slot held, is reported once, naming the signal's type and
// where it was written, and its connection ends; so does the connection of
// a receiver that was collected, without a report.
TEST_F(BootstrapTest, CollectedHandlerIsReportedOnceAndItsConnectionEnds) {
	Signal<Method1<int>> signal;
	set_signal(&signal, "Signal<Method1<int> >");
	ASSERT_EQ(run("log = {}\n"
				  "receiver = { kept = function(self, v) table.insert(log, 'field' .. v) end }\n"
				  "function receiver:by_name(v) table.insert(log, 'name' .. v) end\n"
				  "sig:connect(receiver, 'by_name')\n"
				  "sig:connect(receiver, function(self, v) table.insert(log, 'inline' .. v) end)\n"
				  "sig:connect(receiver, receiver.kept)\n"
				  "sig:connect({}, function(self, v) table.insert(log, 'gone' .. v) end)\n"),
			OK);
	signal.call(1);
	EXPECT_EQ(eval("table.concat(log, ',')"), "name1,inline1,field1,gone1");
	lua_gc(L, LUA_GCCOLLECT, 0);

	testing::internal::CaptureStdout();
	signal.call(2);
	signal.call(3);
	std::string printed = testing::internal::GetCapturedStdout();
	EXPECT_EQ(printed,
			"ERROR: signal Signal<Method1<int> >: the connected method (the function at [string \"chunk\"]:5) "
			"was collected, as nothing but its connection held it; keep it referenced, as a method or a field "
			"of the receiver. The connection is ended.\n");
	EXPECT_EQ(eval("table.concat(log, ',')"), "name1,inline1,field1,gone1,name2,field2,name3,field3");
	EXPECT_EQ(signal.get_connection_count(), 2);
}

// A connection made inside a coroutine belongs to the state, as one made
// outside does: its handler runs on the state's own stack while the
// coroutine waits (which then goes on as it was), and still once the
// coroutine has ended and Lua has collected it.
TEST_F(BootstrapTest, AConnectionMadeInACoroutineOutlivesTheCoroutine) {
	Signal<Method1<int>> signal;
	set_signal(&signal, "Signal<Method1<int> >");
	ASSERT_EQ(run("log = {}\n"
				  "receiver = {}\n"
				  "function receiver:heard(v) table.insert(log, v .. (coroutine.running() and ' in a coroutine' or '')) end\n"
				  "co = coroutine.create(function() sig:connect(receiver, 'heard') local back = coroutine.yield() table.insert(log, back) end)\n"
				  "coroutine.resume(co)\n"),
			OK);
	signal.call(1);
	ASSERT_EQ(run("resumed = coroutine.resume(co, 'back')\n"
				  "co = nil\n"
				  "for i = 1, 4 do collectgarbage('collect') end\n"),
			OK);
	signal.call(2);
	EXPECT_EQ(eval("resumed"), "true");
	EXPECT_EQ(eval("table.concat(log, ',')"), "1,back,2");
	EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(BootstrapTest, CollectedHandlerOfALuaSignalIsReportedOnce) {
	ASSERT_EQ(run("calls = 0\n"
				  "receiver = {}\n"
				  "lua_signal = LuaSignal()\n"
				  "lua_signal:connect(receiver, function() calls = calls + 1 end)\n"
				  "plain = LuaSlot(receiver, function() calls = calls + 1 end)\n"),
			OK);
	lua_gc(L, LUA_GCCOLLECT, 0);
	std::string printed = output_of("lua_signal(1) lua_signal(2) plain() plain()");
	EXPECT_EQ(printed,
			"ERROR: signal LuaSignal: the connected method (the function at [string \"chunk\"]:4) was collected, "
			"as nothing but its connection held it; keep it referenced, as a method or a field of the receiver. "
			"The connection is ended.\n"
			"ERROR: the connected method (the function at [string \"chunk\"]:5) was collected, as nothing but its "
			"connection held it; keep it referenced, as a method or a field of the receiver. The connection is ended.\n");
	EXPECT_EQ(eval("calls"), "0");
}

TEST_F(BootstrapTest, LuaSignalCallsItsSlotsInConnectionOrder) {
	ASSERT_EQ(run("log = {}\n"
				  "sig = LuaSignal()\n"
				  "r = { m = function(self, v) table.insert(log, 'r' .. v) end }\n"
				  "sig:connect(r, 'm')\n"
				  "sig:connect(nil, function(v, extra) table.insert(log, 's' .. v .. extra) end, '!')\n"
				  "sig:connect(r, r.m)\n"
				  "sig(1)\n"
				  "sig:emit(2)\n"),
			OK);
	EXPECT_EQ(eval("table.concat(log, ',')"), "r1,s1!,r1,r2,s2!,r2");
	EXPECT_EQ(eval("getmetatable(LuaSignal:new()) == LuaSignal"), "true");
}

// A Lua signal connects a receiver and its method. A call that gives no
// method (a lone function in the receiver's place, the usual slip, or a
// receiver alone) is refused at connect with one report that names the
// forms and shows where connect was called: nothing is connected, so the
// signal's emissions raise nothing. The right forms connect as before.
TEST_F(BootstrapTest, LuaSignalRefusesAConnectionWithoutAMethod) {
	ASSERT_EQ(run("log = {}\n"
				  "sig = LuaSignal()\n"
				  "r = { m = function(self, v) table.insert(log, 'r' .. v) end }\n"),
			OK);
	const char *refused[] = {
		"sig:connect(function(v) table.insert(log, 'lone' .. v) end)",
		"sig:connect(r)",
		"sig:connect(r, nil, 'extra')",
	};
	const std::string report = "ERROR: LuaSignal:connect was given no method, so nothing was connected: "
							   "connect(receiver, method, ...) takes the receiver first, the method (a function "
							   "or a method name) second, and nil as the receiver of a lone function: "
							   "connect(nil, function).\nstack traceback:\n";
	for (const char *code : refused) {
		SCOPED_TRACE(code);
		std::string printed = output_of(code);
		EXPECT_EQ(printed.substr(0, report.size()), report);
		EXPECT_NE(printed.find("[string \"chunk\"]:1: in main chunk"), std::string::npos) << printed;
		EXPECT_EQ(printed.find("ERROR:", 1), std::string::npos) << printed;
		EXPECT_EQ(eval("#sig.slot_list"), "0");
		EXPECT_EQ(output_of("sig(1)"), "");
		EXPECT_EQ(eval("#log"), "0");
	}
	EXPECT_EQ(output_of("sig:connect(nil, function(v) table.insert(log, 'static' .. v) end)\n"
						"sig:connect(r, 'm')\n"
						"sig:connect(r, r.m)\n"
						"sig(2)\n"),
			"");
	EXPECT_EQ(eval("table.concat(log, ',')"), "static2,r2,r2");
}

// A method that no call can take (a number, a boolean: connect(receiver,
// 5)) raises, at each emission, an error naming the signal's type and the
// line of the connect, not a line of the bootstrap script.
TEST_F(BootstrapTest, AMethodNoCallCanTakeNamesTheConnectingLine) {
	Signal<Method1<int>> signal;
	set_signal(&signal, "Signal<Method1<int> >");
	ASSERT_EQ(run("receiver = {}\n"
				  "lua_signal = LuaSignal()\n"
				  "lua_signal:connect(receiver, 5)\n"
				  "sig:connect(receiver, true)\n"),
			OK);
	EXPECT_EQ(eval("select(2, pcall(lua_signal.emit, lua_signal, 1))"),
			"signal LuaSignal: the method connected at [string \"chunk\"]:3 is a number value, not a function or a method name");

	testing::internal::CaptureStdout();
	signal.call(1);
	std::string printed = testing::internal::GetCapturedStdout();
	const std::string report = "signal Signal<Method1<int> >: the method connected at [string \"chunk\"]:4 is a boolean value,"
							   " not a function or a method name\nstack traceback:\n";
	EXPECT_EQ(printed.substr(0, report.size()), report) << printed;
}

// A method given by name is looked up on the receiver at each emission. A
// name the receiver lacks (a misspelt handler) raises an error naming the
// signal's type, the name and the script line that connected it, not a
// line of the bootstrap script; a method the receiver gains later is
// called from then on.
TEST_F(BootstrapTest, AMethodNameTheReceiverLacksNamesTheConnectingLine) {
	Signal<Method1<int>> signal;
	set_signal(&signal, "Signal<Method1<int> >");
	ASSERT_EQ(run("log = {}\n"
				  "receiver = {}\n"
				  "lua_signal = LuaSignal()\n"
				  "lua_signal:connect(receiver, 'on_presed')\n"
				  "sig:connect(receiver, 'on_presed')\n"
				  "slot = LuaSlot(receiver, 'on_presed')\n"),
			OK);
	const std::string lacks = " has no method \"on_presed\"";
	EXPECT_EQ(eval("select(2, pcall(lua_signal.emit, lua_signal, 1))"),
			"signal LuaSignal: the receiver connected at [string \"chunk\"]:4" + lacks);
	EXPECT_EQ(eval("select(2, pcall(slot, 1))"), "the receiver connected at [string \"chunk\"]:6" + lacks);

	// The engine signal's handler prints the error and its traceback, and
	// the connection stays.
	testing::internal::CaptureStdout();
	signal.call(1);
	std::string printed = testing::internal::GetCapturedStdout();
	const std::string report = "signal Signal<Method1<int> >: the receiver connected at [string \"chunk\"]:5" + lacks
			+ "\nstack traceback:\n";
	EXPECT_EQ(printed.substr(0, report.size()), report) << printed;
	EXPECT_EQ(signal.get_connection_count(), 1);

	ASSERT_EQ(run("function receiver:on_presed(v) table.insert(log, v) end\n"
				  "lua_signal:emit(2)\n"
				  "slot(3)\n"),
			OK);
	signal.call(4);
	EXPECT_EQ(eval("table.concat(log, ',')"), "2,3,4");
}

TEST_F(BootstrapTest, ConnectionsGoThroughTheReceiversHandler) {
	Signal<Method1<int>> signal;
	set_signal(&signal, "Signal<Method1<int> >");
	ASSERT_EQ(run("log = {}\n"
				  "plain = { m = function(self, v) table.insert(log, 'plain' .. v) end }\n"
				  "class('Recv') function Recv:m(v) table.insert(log, 'recv' .. v) end\n"
				  "recv = Recv:new()\n"
				  "plain_id = sig:connect(plain, 'm')\n"
				  "recv_id = sig:connect(recv, 'm')\n"),
			OK);
	EXPECT_EQ(eval("type(plain_id) == 'number' and plain_id >= 0 and recv_id > plain_id"), "true");
	signal.call(1);
	// Finalizing the instance clears its handler: its connection ends.
	ASSERT_EQ(run("class.finalize(recv)"), OK);
	signal.call(2);
	EXPECT_EQ(eval("table.concat(log, ',')"), "plain1,recv1,plain2");
	// The plain receiver's connection belongs to the global handler.
	ASSERT_EQ(run("_global_signal_handler:clear_connections()"), OK);
	signal.call(3);
	EXPECT_EQ(eval("#log"), "3");
	EXPECT_EQ(signal.get_connection_count(), 0);
}

TEST_F(BootstrapTest, ConnectingWithoutSignalMethodOrHandlerGivesMinusOne) {
	Signal<Method1<int>> signal;
	set_signal(&signal, "Signal<Method1<int> >");
	ReportRecorder recorder;
	testing::internal::CaptureStdout();
	expect_cases({
			{ "no signal", "", "global_connect_signal(nil, {}, print)", "-1" },
			{ "no method", "", "global_connect_signal(sig, {}, nil)", "-1" },
			{ "a false method", "", "global_connect_signal(sig, {}, false)", "-1" },
			{ "a false handler is none", "", "global_connect_signal(sig, { _signal_handler = false }, print, 1) >= 0", "true" },
			// tolua.type of these names no signal type
			{ "a table", "", "global_connect_signal({}, {}, print)", "-1" },
			{ "a file", "", "global_connect_signal(io.stdout, {}, print)", "-1" },
			{ "another engine value", "", "global_connect_signal(Vector3(), {}, print)", "-1" },
	});
	testing::internal::GetCapturedStdout();
	// A nil receiver raises at the line of the script's connect.
	std::string error = error_of("sig:connect(nil, print)");
	EXPECT_EQ(error.rfind("[string \"chunk\"]:2: attempt to index local 'receiver' (a nil value): signal Signal<Method1<int> >:", 0), 0u) << error;
}

/* load_gui */

class LoadGuiTest : public BootstrapTest {
protected:
	void SetUp() override {
		BootstrapTest::SetUp();
		// Stand-ins for the GUI classes: a widget keeps its constructor's
		// text, a box records what is added to it.
		ASSERT_EQ(run("class('Widget') function Widget:__init__(text) self.text = text end\n"
					  "class('Box', Widget) function Box:add(...) self.added = self.added or {} table.insert(self.added, { ... }) end\n"
					  "root = {} box = Box:new()\n"),
				OK);
	}
};

TEST_F(LoadGuiTest, NodeIsBuiltAddedRecordedAndConfigured) {
	ASSERT_EQ(run("ok = load_gui(root, { type = { Widget, 'OK' }, name = 'ok', add_args = { 1, self_pos = 2 }, color = 'red' }, box)"), OK);
	EXPECT_EQ(eval("getmetatable(ok) == Widget and ok.text"), "OK");
	EXPECT_EQ(eval("#box.added == 1 and box.added[1][1] == 1 and box.added[1][2] == ok and #box.added[1]"), "2");
	EXPECT_EQ(eval("root.ok == ok and ok.color"), "red");

	// Two objects of one name make a list; a third joins it.
	ASSERT_EQ(run("second = load_gui(root, { type = { Widget, 'two' }, name = 'ok' }, box)\n"
				  "third = load_gui(root, { type = Widget, name = 'ok' }, box)\n"),
			OK);
	EXPECT_EQ(eval("getmetatable(root.ok) == nil and root.ok[1] == ok and root.ok[2] == second and root.ok[3] == third and #root.ok"), "3");
	EXPECT_EQ(eval("#ok"), "0"); // the first object itself is left as it was
	EXPECT_EQ(eval("box.added[2][1] == second and box.added[3][1] == third"), "true");
}

TEST_F(LoadGuiTest, ChildrenAreBuiltBeforeInitRuns) {
	ASSERT_EQ(run("tree = { type = Box, name = 'panel', label = 'x',\n"
				  "	{ type = { Widget, 'child' }, name = 'child' },\n"
				  "	init = function(obj, parent, r, t)\n"
				  "		seen = obj.added and obj.added[1][1] == r.child and obj.label == 'x' and parent == box and r == root and t == tree\n"
				  "	end }\n"
				  "panel = load_gui(root, tree, box)\n"),
			OK);
	EXPECT_EQ(eval("seen"), "true");
	EXPECT_EQ(eval("root.panel == panel and box.added[1][1] == panel and root.child.text"), "child");
	EXPECT_EQ(eval("rawget(panel, 'init') == nil and rawget(panel, 'name') == nil and rawget(panel, 'type') == nil"), "true");
}

TEST_F(LoadGuiTest, OtherNodeForms) {
	expect_cases({
		{ "a node without a type configures the parent",
				"r = load_gui(root, { title = 'T', { type = { Widget, 'c' } } }, box)", "r == box and box.title .. box.added[1][1].text", "Tc" },
		{ "a string is a label",
				"gui = GUI GUI = { Label = Widget } r = load_gui(root, 'Hello', box) GUI = gui", "box.added[1][1] == r and r.text", "Hello" },
		{ "an add function replaces the parent's add",
				"r = load_gui(root, { type = Widget, add = function(o, p, rt, t) custom = o.text == nil and p == box and rt == root end }, box)",
				"custom and box.added == nil", "true" },
		{ "without a parent nothing is added", "r = load_gui(root, { type = { Widget, 'alone' }, name = 'alone' })", "root.alone == r and r.text",
				"alone" },
	}, "root = {} box = Box:new()\n");
}

TEST_F(LoadGuiTest, TreesOfTheWrongShapeRaise) {
	for (const char *code : { "load_gui(root, 5, box)", "load_gui(root, { type = 5 }, box)", "load_gui(root, { type = {} }, box)",
				 "load_gui(root, { type = { Widget }, add_args = 5 }, box)", "load_gui(root, { title = 'no parent' })" }) {
		SCOPED_TRACE(code);
		EXPECT_NE(error_of(code), "");
	}
}

// The GUI module is registered before the bootstrap script runs, which gives
// every container class its add.
TEST_F(BootstrapTest, ContainersAddAFrameTheWayTheyTakeOne) {
	ASSERT_EQ(run("log = {}\n"
				  "add = rawget(GUI.Container, 'add')\n"
				  "many = { add_frame = function(self, f, ...) table.insert(log, 'add_frame ' .. f .. ' ' .. select('#', ...)) end }\n"
				  "one = { set_frame = function(self, f, ...) table.insert(log, 'set_frame ' .. f .. ' ' .. select('#', ...)) end }\n"
				  "r1 = add(many, 'f1', 1, 2)\n"
				  "r2 = add(one, 'f2')\n"),
			OK);
	EXPECT_EQ(eval("table.concat(log, ',')"), "add_frame f1 2,set_frame f2 0");
	EXPECT_EQ(eval("r1 .. r2"), "f1f2");
}
