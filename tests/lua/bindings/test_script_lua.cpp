/*
 * Drives ScriptLua and the ScriptInstance it makes from the C++ side and checks what comes back. A
 * typical test writes Lua source into `res`, loads it through a script, asks the script for an
 * instance on an owner, then calls get, set, call and the list methods, which run the class's Lua
 * hooks. Hooks append to the Lua global `events`; take_events() returns those entries joined by
 * commas and empties the table, so each check sees just what happened since the last one. Failures
 * are observed as error codes or default values plus the texts a ReportRecorder gathers while it
 * is in scope.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "lua/lua_variant.h"
#include "lua/script_lua.h"
#include "tests/lua/bindings/script_object_test_support.h"
#include "tests/support/report_recorder.h"
#include "types/iapi/iapi_persist.h"

// A class with every hook. Each hook logs what it got into `events`; the
// instance's fields and the class's defaults are read through self.
static const char *const door_script =
		"class('Door')\n"
		"Door.default_speed = 3\n"
		"function Door:__init__() self.speed = self.default_speed; table.insert(_G.events, 'init ' .. type(self)) end\n"
		"function Door:__finalize__() table.insert(_G.events, 'finalize') end\n"
		"function Door:_set(path, value) table.insert(_G.events, 'set ' .. path .. '=' .. tostring(value)); self.speed = value end\n"
		"function Door:_get(path)\n"
		"  if path == 'speed' then return self.speed end\n"
		"  if path == 'owner type' then return self:get_type() end\n"
		"  if path == 'boom' then error('no such door') end\n"
		"end\n"
		"function Door:_call(name, ...)\n"
		"  local args = { ... }\n"
		"  local text = name\n"
		"  for i = 1, select('#', ...) do text = text .. ' ' .. type(args[i]) .. ':' .. tostring(args[i]) end\n"
		"  table.insert(_G.events, text)\n"
		"  return 'landed'\n"
		"end\n"
		"function Door:_get_property_list(list) list:push_back(IAPI.PropertyInfo(Variant.REAL, 'speed')) end\n"
		"function Door:_get_property_hint(path)\n"
		"  if path == 'speed' then return IAPI.PropertyHint(IAPI.PropertyHint.HINT_RANGE, '0,10') end\n"
		"  if path == 'odd' then return 7 end\n"
		"  if path == 'odder' then return Vector3(1, 2, 3) end\n"
		"end\n"
		"function Door:_get_method_list(list) list:push_back(IAPI.MethodInfo('open')) end\n"
		"return Door\n";

TEST_F(ScriptObjectTest, ScriptPropertiesAndStorageModes) {
	IRef<ScriptLua> script = new_script();
	ASSERT_FALSE(script.is_null());
	EXPECT_EQ(script->get_storage_mode(), int(Script::STORAGE_FILE));
	// parse() refuses even text that load() would accept from a file, where a returned table
	// counts as a class.
	EXPECT_EQ(script->parse("return {}"), FAILED);

	List<IAPI::PropertyInfo> list;
	script->get_property_list(&list);
	struct Property {
		const char *path;
		Variant::Type type;
		int hint;
		const char *hint_text;
	};
	const Property want[] = {
		{ "storage_mode", Variant::INT, IAPI::PropertyHint::HINT_ENUM, "File, Built in" },
		{ "code", Variant::STRING, IAPI::PropertyHint::HINT_NONE, "" },
		{ "file", Variant::STRING, IAPI::PropertyHint::HINT_FILE, "*.lua" },
	};
	// The loop below indexes three entries, so a shorter list has to stop the test here.
	ASSERT_EQ(list.size(), 3);
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(want[i].path);
		EXPECT_EQ(utf8_of(list[i].path), want[i].path);
		EXPECT_EQ(list[i].type, want[i].type);
		EXPECT_EQ(list[i].usage_flags, 7u);
		IAPI::PropertyHint hint = script->get_property_hint(want[i].path);
		EXPECT_EQ(hint.type, want[i].hint);
		EXPECT_EQ(utf8_of(hint.hint), want[i].hint_text);
	}

	// File mode: the file is the script, and text changes nothing.
	res.write_file("a.lua", "_G.a_runs = (_G.a_runs or 0) + 1\nreturn {}\n");
	// The write is dropped without the property vanishing: reading it back gives an empty STRING,
	// whereas an unknown property gives NIL.
	script->set("code", "x = 1");
	EXPECT_EQ(script->get("code").get_type(), Variant::STRING);
	EXPECT_EQ(utf8_of(script->get("code").get_string()), "");

	// Built-in mode: a path is recorded without loading, and the code is
	// the file's bytes, read once and kept.
	script->set("storage_mode", Script::STORAGE_BUILT_IN);
	// The mode has to be set first. In file mode, setting `file` loads the script at once, which
	// would run the chunk and set a_runs to 1.
	script->set("file", "a.lua");
	EXPECT_TRUE(global_nil("a_runs"));
	EXPECT_EQ(utf8_of(script->get("file").get_string()), "a.lua");
	EXPECT_EQ(script->get("storage_mode").get_int(), int(Script::STORAGE_BUILT_IN));
	// Must stay identical to what was written to a.lua above, final newline included, since the
	// code comes back byte for byte.
	const std::string bytes = "_G.a_runs = (_G.a_runs or 0) + 1\nreturn {}\n";
	EXPECT_EQ(utf8_of(script->get("code").get_string()), bytes);
	// With the file gone, the second read can be answered only from the copy kept by the first.
	std::remove((res / "a.lua").c_str());
	EXPECT_EQ(utf8_of(script->get("code").get_string()), bytes);
	// Code taken from a file is not replaced by a later write to `code`.
	script->set("code", "return {}");
	EXPECT_EQ(utf8_of(script->get("code").get_string()), bytes);
	EXPECT_EQ(script->get("nothing").get_type(), Variant::NIL);
}

// Walks load() through what a chunk can produce. A table or a userdata is accepted as the class; a
// chunk that returns nothing gives ERR_BUG, and the remaining failures share FAILED and one
// report. Just the chunk that raises while running prints a traceback.
TEST_F(ScriptObjectTest, LoadKeepsOnlyAClass) {
	struct Case {
		const char *name;
		const char *file; // null: missing
		Error want;
		const char *report; // "" for none
		int tracebacks;
	};
	// Reports quote the failed C++ condition word for word, so rewording that condition in the
	// implementation means changing the expected text here too.
	const char *const not_a_class = "Condition ' !lua_istable(lua_state, -1) && !lua_isuserdata(lua_state, -1) ' failed. returned: FAILED";
	const Case cases[] = {
		{ "class table", "return { kind = 'door' }\n", OK, "", 0 },
		{ "userdata", "return IAPIData()\n", OK, "", 0 },
		{ "returns nothing", "local x = 1\n", ERR_BUG, "Condition ' (lua_type(lua_state, (-1)) == 0) ' failed. returned: ERR_BUG", 0 },
		{ "missing", nullptr, FAILED, not_a_class, 0 },
		{ "syntax error", "return {\n", FAILED, not_a_class, 0 },
		{ "raises", "error('broken door')\n", FAILED, not_a_class, 1 },
		{ "returns a number", "return 5\n", FAILED, not_a_class, 0 },
	};
	int n = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A new file each time: the script `require` caches what loaded.
		std::string file = "case" + std::to_string(n++) + ".lua";
		// The counter advances even when nothing is written, so the fourth case asks for
		// case3.lua, which does not exist.
		if (c.file)
			res.write_file(file, c.file);
		IRef<ScriptLua> script = new_script();
		ReportRecorder recorder;
		// Tracebacks go to standard output and not through the recorder, so the two are gathered
		// separately.
		testing::internal::CaptureStdout();
		Error code = script->load(String::from_utf8(file.c_str()));
		std::string output = testing::internal::GetCapturedStdout();
		EXPECT_EQ(code, c.want);
		EXPECT_EQ(count_of(output, "stack traceback:"), c.tracebacks) << output;
		std::vector<std::string> messages = recorder.messages();
		// Only the last report is compared, which lets a failing load report other things before
		// it. The ASSERT keeps back() from being called on an empty vector.
		if (*c.report) {
			ASSERT_FALSE(messages.empty());
			EXPECT_EQ(messages.back(), c.report);
		} else {
			EXPECT_EQ(messages, std::vector<std::string>());
		}
		// Whichever way load() ends, it must leave nothing on the Lua stack; a leftover would
		// shift the indices of later calls on the same state.
		EXPECT_EQ(lua_gettop(L), 0);
		if (c.want == OK) {
			EXPECT_EQ(utf8_of(script->get_file()), file);
			EXPECT_EQ(script->get_storage_mode(), int(Script::STORAGE_FILE));
			continue;
		}
		// No class is held: nothing can be instanced.
		EXPECT_EQ(utf8_of(script->get_file()), "");
		// Drops the reports of the failed load so that the exact comparison below sees only the
		// one from instance().
		recorder.clear();
		EXPECT_TRUE(script->instance(IAPIRef()).is_null());
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' script_instance == (-2) ' failed. returned: IRef<ScriptInstance>()" });
	}
}

// Loads two files into one script and checks that the class of the first can then be collected. A
// reference left behind by the second load would keep it alive.
TEST_F(ScriptObjectTest, LoadingAnotherFileReleasesTheFirstClass) {
	// Plain class tables (class() would keep them as globals), watched
	// through a table with weak keys.
	const char *const script_text =
			"local C = setmetatable({ name = '%s' }, { __index = class.BaseClass })\n"
			"C.__index = C\n"
			"function C:_get(path) return self.name end\n"
			"_G.watched[C] = '%s'\n"
			"return C\n";
	char text[512];
	// The template takes the name twice: once as the class field that _get returns, once as the
	// label stored under the class in `watched`.
	snprintf(text, sizeof(text), script_text, "first", "first");
	res.write_file("first.lua", text);
	snprintf(text, sizeof(text), script_text, "second", "second");
	res.write_file("second.lua", text);
	// The table must exist before either file loads, because each chunk stores its class in it
	// while running.
	ASSERT_EQ(run("watched = setmetatable({}, { __mode = 'k' })"), OK);

	IRef<ScriptLua> script = loaded_script("first.lua");
	ASSERT_EQ(script->load("second.lua"), OK);
	IAPIRef owner = new_owner();
	// The instance comes from the class loaded last: _get reads `name` through the class and
	// answers "second".
	IRef<ScriptInstance> instance = script->instance(owner);
	ASSERT_FALSE(instance.is_null());
	EXPECT_EQ(utf8_of(instance->get("name").get_string()), "second");

	collect();
	// Joins the labels of the classes still alive. If the first class were still held, its label
	// would appear too, in whichever order pairs() visits them.
	EXPECT_EQ(eval("(function() local n = '' for _, v in pairs(watched) do n = n .. v end return n end)()"), "second");
}

// Takes one instance through construction, each kind of query and its end, with hooks that answer
// normally.
TEST_F(ScriptObjectTest, HooksAnswerTheReflectiveInterface) {
	res.write_file("door.lua", door_script);
	IRef<ScriptLua> script = loaded_script("door.lua");
	IAPIRef owner = new_owner();
	IRef<ScriptInstance> instance = script->instance(owner);
	ASSERT_FALSE(instance.is_null());
	ASSERT_EQ(instance->construct(), OK);
	// The hooks are called on the owner's own userdata, whose peer holds
	// the instance's fields and reads the class's.
	EXPECT_EQ(take_events(), "init userdata");

	ReportRecorder recorder;
	// The value comes from the class: __init__ copied default_speed, 3, into the instance's own
	// `speed`.
	EXPECT_EQ(instance->get("speed").get_real(), 3.0);
	EXPECT_EQ(utf8_of(instance->get("owner type").get_string()), "IAPIData");
	// _get falls off its end for this path. A hook that returns nothing means NIL and is not an
	// error, as the empty recorder confirms below.
	EXPECT_EQ(instance->get("unknown").get_type(), Variant::NIL);

	// The _set hook gets path and value, logs them and stores 7 in `speed`, so the next get must
	// return 7 and no longer the 3 from __init__.
	instance->set("speed", 7);
	EXPECT_EQ(take_events(), "set speed=7");
	EXPECT_EQ(instance->get("speed").get_real(), 7.0);

	// The arguments reach _call after the method name with their types kept: the integer 1 as a
	// Lua number, true as a boolean. The hook's return value becomes the result of call().
	List<Variant> params;
	params.push_back(1);
	params.push_back(true);
	Variant result = instance->call("jump", params);
	EXPECT_EQ(take_events(), "jump number:1 boolean:true");
	EXPECT_EQ(utf8_of(result.get_string()), "landed");

	List<IAPI::PropertyInfo> properties;
	// An entry put in beforehand shows that the hook appends to the caller's list: "before" stays
	// at index 0 and "speed" lands at index 1.
	properties.push_back(IAPI::PropertyInfo(Variant::INT, "before"));
	instance->get_property_list(&properties);
	ASSERT_EQ(properties.size(), 2);
	EXPECT_EQ(utf8_of(properties[1].path), "speed");
	EXPECT_EQ(properties[1].type, Variant::REAL);

	IAPI::PropertyHint hint = instance->get_property_hint("speed");
	EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_RANGE);
	EXPECT_EQ(utf8_of(hint.hint), "0,10");
	// For this path the hook returns nil, which gives the default hint without a report.
	EXPECT_EQ(instance->get_property_hint("nothing").type, IAPI::PropertyHint::HINT_NONE);

	List<IAPI::MethodInfo> methods;
	instance->get_method_list(&methods);
	ASSERT_EQ(methods.size(), 1);
	EXPECT_EQ(utf8_of(methods[0].name), "open");
	// Covers every call made since the recorder was created, so none of the answers above was
	// given along with an error.
	EXPECT_EQ(recorder.messages(), std::vector<std::string>());
	EXPECT_EQ(lua_gettop(L), 0);

	// The last handle finalizes the instance, once.
	instance = IRef<ScriptInstance>();
	EXPECT_EQ(take_events(), "finalize");
	// A later collection must not run __finalize__ a second time on what is left of the instance
	// in Lua.
	collect();
	EXPECT_EQ(take_events(), "");
}

// Separates two situations that give the same default answers: a class without the hook, which is
// silent, and a hook that raises or returns the wrong thing, which reports.
TEST_F(ScriptObjectTest, FailingOrMissingHooksGiveTheDefaults) {
	res.write_file("door.lua", door_script);
	res.write_file("bare.lua", "class('Bare')\nreturn Bare\n");
	IAPIRef owner = new_owner();
	IRef<ScriptLua> door = loaded_script("door.lua");
	// construct() is not called, so `speed` is unset on this instance; the paths asked for below
	// do not read it.
	IRef<ScriptInstance> door_instance = door->instance(owner);
	IRef<ScriptLua> bare = loaded_script("bare.lua");
	IRef<ScriptInstance> bare_instance = bare->instance(new_owner());
	ASSERT_FALSE(door_instance.is_null());
	ASSERT_FALSE(bare_instance.is_null());

	{
		SCOPED_TRACE("no hooks at all");
		ReportRecorder recorder;
		List<Variant> params;
		EXPECT_EQ(bare_instance->get("speed").get_type(), Variant::NIL);
		EXPECT_EQ(bare_instance->call("open", params).get_type(), Variant::NIL);
		EXPECT_EQ(bare_instance->get_property_hint("speed").type, IAPI::PropertyHint::HINT_NONE);
		bare_instance->set("speed", 1);
		// With no hook to fill it, the list comes back as empty as it went in.
		List<IAPI::PropertyInfo> list;
		bare_instance->get_property_list(&list);
		EXPECT_EQ(list.size(), 0);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>());
	}
	{
		SCOPED_TRACE("a raising _get");
		ReportRecorder recorder;
		// The raised message and its traceback are printed, while the recorder gets a single
		// report that the protected call failed; the caller just sees a NIL Variant.
		testing::internal::CaptureStdout();
		Variant value = door_instance->get("boom");
		std::string output = testing::internal::GetCapturedStdout();
		EXPECT_EQ(value.get_type(), Variant::NIL);
		EXPECT_NE(output.find("no such door"), std::string::npos) << output;
		EXPECT_EQ(count_of(output, "stack traceback:"), 1);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' lua_dbcall(lua_state, 2, 1) != 0 ' failed. returned: Variant()" });
	}
	// One path returns a number and the other a userdata of another class, Vector3. Both must be
	// refused by the type check before the value is read as a PropertyHint.
	for (const char *path : { "odd", "odder" }) {
		SCOPED_TRACE(std::string("a hint that is no hint: ") + path);
		ReportRecorder recorder;
		IAPI::PropertyHint hint = door_instance->get_property_hint(path);
		EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_NONE);
		EXPECT_EQ(utf8_of(hint.hint), "");
		EXPECT_EQ(hint.default_value.get_type(), Variant::NIL);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !tolua_isusertype(lua_state, -1, \"IAPI::PropertyHint\", 0, &err) ' failed. returned: IAPI::PropertyHint()" });
	}
	EXPECT_EQ(lua_gettop(L), 0);
}

// A hook that lets go of the last hold on its own instance (the owner's
// set_script(nil) does so): the answer is still read and given, and the
// instance is finalized once, after the hook.
TEST_F(ScriptObjectTest, AHookThatDropsItsOwnInstanceStillAnswers) {
	// Each hook calls leave(), which logs the hook's name, clears the global `holder` and collects
	// repeatedly, so the instance loses its last hold while its own method is still running.
	res.write_file("leaver.lua",
			"class('Leaver')\n"
			"function Leaver:__finalize__() table.insert(_G.events, 'finalize') end\n"
			"local function leave(what) table.insert(_G.events, what) _G.holder = nil for i = 1, 4 do collectgarbage() end end\n"
			"function Leaver:_set(path, value) leave('set') end\n"
			"function Leaver:_get(path) leave('get') return 'left ' .. path end\n"
			"function Leaver:_call(name) leave('call') return 'left ' .. name end\n"
			"function Leaver:_get_property_hint(path) leave('hint') return IAPI.PropertyHint(IAPI.PropertyHint.HINT_RANGE, '0,1') end\n"
			"function Leaver:_get_property_list(list) leave('properties') list:push_back(IAPI.PropertyInfo(Variant.REAL, 'x')) end\n"
			"function Leaver:_get_method_list(list) leave('methods') list:push_back(IAPI.MethodInfo('open')) end\n"
			"return Leaver\n");
	IRef<ScriptLua> script = loaded_script("leaver.lua");
	IAPIRef owner = new_owner();
	struct Case {
		const char *name;
		// Takes a plain pointer because a handle passed in here would itself keep the instance
		// alive and defeat the test.
		std::string (*run)(ScriptInstance *p_instance);
	};
	// set() returns nothing, so its case answers with a fixed word that shows only that the call
	// came back. The list cases answer "none" unless there is exactly one entry, which avoids
	// indexing an empty list.
	const Case cases[] = {
		{ "set", [](ScriptInstance *p_instance) { p_instance->set("x", 1); return std::string("set"); } },
		{ "get", [](ScriptInstance *p_instance) { return utf8_of(p_instance->get("x").get_string()); } },
		{ "call", [](ScriptInstance *p_instance) { return utf8_of(p_instance->call("open", List<Variant>()).get_string()); } },
		{ "hint", [](ScriptInstance *p_instance) { return utf8_of(p_instance->get_property_hint("x").hint); } },
		{ "properties", [](ScriptInstance *p_instance) {
			 List<IAPI::PropertyInfo> list;
			 p_instance->get_property_list(&list);
			 return list.size() == 1 ? utf8_of(list[0].path) : std::string("none");
		 } },
		{ "methods", [](ScriptInstance *p_instance) {
			 List<IAPI::MethodInfo> list;
			 p_instance->get_method_list(&list);
			 return list.size() == 1 ? utf8_of(list[0].name) : std::string("none");
		 } },
	};
	// Matched to `cases` by index, so the two arrays must keep the same order and length.
	const char *const answers[] = { "set", "left x", "left open", "0,1", "x", "open" };
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		const Case &c = cases[i];
		SCOPED_TRACE(c.name);
		IRef<ScriptInstance> instance = script->instance(owner);
		ASSERT_FALSE(instance.is_null());
		// Lua's value is the only hold left.
		push_iobj(L, IObjRef(instance), "");
		lua_setglobal(L, "holder");
		// The pointer and the weak reference are both taken before the handle is let go: one to
		// make the call, the other to see the instance die without holding it.
		ScriptInstance *raw = instance.ptr();
		WeakRef<ScriptInstance> weak(instance);
		instance = IRef<ScriptInstance>();
		// Shows that `holder` alone keeps the instance alive, so the pointer is still valid for
		// the call below.
		ASSERT_FALSE(weak.is_null());

		ReportRecorder recorder;
		// The instance is gone once this returns, so `raw` must not be used after it. For "get"
		// the answer is "left x" and the events read "get,finalize".
		EXPECT_EQ(c.run(raw), answers[i]);
		EXPECT_TRUE(weak.is_null());
		EXPECT_EQ(take_events(), std::string(c.name) + ",finalize");
		EXPECT_EQ(recorder.messages(), std::vector<std::string>());
		EXPECT_EQ(lua_gettop(L), 0);
	}
}

// Drops the owner first and the script second, checking what the instance can still do after each
// step.
TEST_F(ScriptObjectTest, AnInstanceOutlivingItsOwnerOrScript) {
	res.write_file("door.lua", door_script);
	IRef<ScriptLua> script = loaded_script("door.lua");
	IAPIRef owner = new_owner();
	IRef<ScriptInstance> instance = script->instance(owner);
	ASSERT_FALSE(instance.is_null());
	ASSERT_EQ(instance->construct(), OK);
	// Discards the "init" entry so that the last check sees only the finalizer.
	take_events();

	// Without its owner the hooks get the instance table itself.
	WeakRef<IAPI> weak_owner(owner);
	owner = IAPIRef();
	// Letting go of the C++ handle is not enough: the owner's Lua userdata holds it too, until it
	// is collected.
	collect();
	EXPECT_TRUE(weak_owner.is_null());
	// The 3 that __init__ stored is still found, so the fields do not die with the owner.
	EXPECT_EQ(instance->get("speed").get_real(), 3.0);

	// Without its script, nothing can be constructed.
	script = IRef<ScriptLua>();
	ReportRecorder recorder;
	EXPECT_EQ(instance->construct(), FAILED);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' script.is_null() ' failed. returned: FAILED" });
	// __finalize__ is still reached although both the owner and the script handle are gone.
	instance = IRef<ScriptInstance>();
	EXPECT_EQ(take_events(), "finalize");
}

TEST_F(ScriptObjectTest, StoredScriptPathsNameOnlyGameResources) {
	std::filesystem::create_directories(res / "scripts");
	// The chunk logs each time it runs, which lets the end of the test count how often it was
	// executed.
	res.write_file("scripts/a.lua", "_G.events[#_G.events + 1] = 'ran'\nclass('A')\nreturn A\n");
	struct Case {
		const char *path;
		bool loads;
	};
	const Case cases[] = {
		{ "/etc/x.lua", false },
		{ "C:/x.lua", false },
		{ "../x.lua", false },
		{ "res://../x.lua", false },
		{ "http://h/x.lua", false },
		{ "scripts/a.lua", true },
		{ "res://scripts/a.lua", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		IRef<ScriptLua> script = new_script();
		ReportRecorder recorder;
		// A new script is in file mode, so an accepted path is loaded right here, and instance()
		// below works without a separate load().
		script->set("file", c.path);
		if (c.loads) {
			EXPECT_EQ(recorder.messages(), std::vector<std::string>());
			EXPECT_EQ(utf8_of(script->get_file()), c.path);
			EXPECT_FALSE(script->instance(IAPIRef()).is_null());
		} else {
			std::vector<std::string> messages = recorder.messages();
			ASSERT_FALSE(messages.empty());
			EXPECT_EQ(messages.back(), "Condition ' !is_safe_script_path(p_path) ' failed.");
			// A refused path is not recorded either.
			EXPECT_EQ(utf8_of(script->get_file()), "");
		}
	}
	// The script ran once: the second name is the same script, cached.
	EXPECT_EQ(take_events(), "ran");

	// The game's own code loads what it names.
	res.write_file("outside.lua", "_G.events[#_G.events + 1] = 'outside'\nreturn {}\n");
	IRef<ScriptLua> script = new_script();
	// Calling load() directly does not go through the property's path check, and the empty table
	// the chunk returns is enough to count as a class.
	EXPECT_EQ(script->load(String::from_utf8((res / "outside.lua").c_str())), OK);
	EXPECT_EQ(take_events(), "outside");
}
