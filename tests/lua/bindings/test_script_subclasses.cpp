// The generated script subclasses Lua__<Class>: what each carries, how a
// bound one answers the engine's virtual calls from Lua and an unbound one as
// its class does, and what stands in when a Lua method answers wrongly.
#include <gtest/gtest.h>

#include "collision/volume.h"
#include "fileio/deserializer.h"
#include "fileio/iapi_db.h"
#include "fileio/serializer_array.h"
#include "fileio/sql_client.h"
#include "gui/base/frame.h"
#include "main/main.h"
#include "os/dir_access.h"
#include "os/script_calls.h"
#include "render/renderer.h"
#include "tests/lua/bindings/bindings_test_support.h"
#include "tests/lua/bindings/test_classes.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_text.h"
#include "types/iapi/iapi.h"

#include <tolua++.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

std::string printed_text(const char *p_format, ...) {
	char text[128];
	va_list args;
	va_start(args, p_format);
	vsnprintf(text, sizeof(text), p_format, args);
	va_end(args);
	return text;
}

class SubclassTest : public BindingsTest {
protected:
	// p_class(), bound to its own userdata whose peer holds p_methods (a
	// table constructor), as the class model binds one: the global `obj`.
	void make_bound(const std::string &p_class, const std::string &p_methods) {
		ASSERT_EQ(run("obj = " + p_class + "()\n"
													"tolua.setpeer(obj, " +
							  p_methods + ")\n"
										  "obj:tolua__set_instance(obj)"),
				OK);
	}
};

TEST_F(SubclassTest, EachCarriesItsBaseCallsInstanceAndHandler) {
	struct Case {
		const char *subclass;
		std::vector<std::string> base_calls;
	};
	const Case cases[] = {
		{ "Lua__IObj", { "IObj__get_type", "IObj__is_type", "IObj__persist_as", "IObj__init", "IObj__predelete" } },
		{ "Lua__IAPI", { "IAPI__get_property_hint", "IAPI__call", "IAPI__get_method_list", "IAPI__serialize", "IAPI__deserialize", "IAPI__get_dependency_list", "IAPI__get_ID" } },
		{ "Lua__IAPI_Layer", { "IAPI_Layer__predelete", "IAPI_Layer__init" } },
		{ "Lua__IAPI_DB", {} },
		{ "Lua__IAPI_Persist", {} },
		{ "Lua__GlobalVars", { "GlobalVars__set", "GlobalVars__get", "GlobalVars__get_property_list", "GlobalVars__get_property_hint" } },
		{ "Lua__ScriptInstance", {} },
		{ "Lua__Script", {} },
		{ "Lua__IAPIData", { "IAPIData__set", "IAPIData__get", "IAPIData__get_property_list" } },
		{ "Lua__LuaSignalHandler", {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.subclass);
		lua_getglobal(L, c.subclass);
		ASSERT_TRUE(lua_istable(L, -1));
		std::vector<std::string> names = c.base_calls;
		names.push_back("tolua__set_instance");
		for (const std::string &name : names) {
			lua_getfield(L, -1, name.c_str());
			EXPECT_TRUE(lua_iscfunction(L, -1)) << name;
			lua_pop(L, 1);
		}
		lua_getfield(L, -1, ".get");
		ASSERT_TRUE(lua_istable(L, -1));
		lua_getfield(L, -1, "_signal_handler");
		EXPECT_TRUE(lua_iscfunction(L, -1));
		lua_getfield(L, -3, ".set");
		if (lua_istable(L, -1)) {
			lua_getfield(L, -1, "_signal_handler");
			EXPECT_TRUE(lua_isnil(L, -1)); // read-only
			lua_pop(L, 1);
		}
		lua_pop(L, 4);
	}
}

TEST_F(SubclassTest, BoundObjectAnswersTheEngineFromLua) {
	make_bound("Lua__IAPIData", "{ get = function(self, path) return Variant('lua ' .. path) end }");
	ASSERT_EQ(run("obj:set('speed', Variant(4))\n"
				  "own = obj:IAPIData__get('speed'):get_real()\n"
				  "from_script = obj:get('speed'):get_string()"),
			OK);
	IAPI *object = static_cast<IAPI *>(global_object("obj"));
	EXPECT_EQ(object->get("speed").get_string(), "lua speed"); // the engine's call
	EXPECT_EQ(global_number("own"), 4); // the base call bypasses the override
	EXPECT_EQ(global_string("from_script"), "lua speed");
	EXPECT_EQ(object->get_type(), "IAPIData"); // no Lua get_type: the engine's
}

// An override the engine calls runs on the state's own stack, also when a
// coroutine's call reached the engine: a report it causes names the
// override's line, not the coroutine's.
TEST_F(SubclassTest, AReportInAnOverrideACoroutineReachedNamesTheOverride) {
	make_bound("Lua__ResultProbe", "{ target = function()\n"
								   "  Variant(Variant.REAL_ARRAY, 1):array_set_real(5, 0)\n"
								   "end }");
	ReportRecorder recorder;
	ASSERT_EQ(run("local x = 1\n"
				  "coroutine.wrap(function() ResultProbe.target(obj) end)()"),
			OK);
	ASSERT_EQ(recorder.count(), 1u);
	EXPECT_EQ(recorder.reports[0].origin, "  called from chunk:3");
}

// An override a coroutine's call reached runs on the coroutine's stack:
// its error, or a pure method its Lua class lacks, ends that coroutine as
// any Lua function's error does there. Its resume answers false and the
// error, and the script that resumed it goes on; a yield in the override
// is refused as a yield across any engine call is.
TEST_F(SubclassTest, AnErrorInAnOverrideACoroutineReachedEndsThatCoroutine) {
	struct Case {
		const char *name;
		const char *made; // the class and its methods
		const char *methods;
		const char *call; // the engine call the coroutine makes
		const char *error; // what the resume answers with false
	};
	const Case cases[] = {
		{ "an error", "Lua__ResultProbe", "{ target = function() local missing = nil; return missing.x end }", "ResultProbe.target(obj)",
				"attempt to index local 'missing' (a nil value)" },
		{ "a pure method the class lacks", "Lua__IAPI_DB", "{}", "obj:save(nil, 'crate')", "pure-virtual method IAPI_DB::save not implemented." },
		{ "a yield", "Lua__ResultProbe", "{ target = function() coroutine.yield(1) end }", "ResultProbe.target(obj)",
				"attempt to yield across metamethod/C-call boundary" },
	};
	for (const char *resume : { "resume", "wrap" }) {
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(c.name) + " through " + resume);
			make_bound(c.made, c.methods);
			std::string body = std::string("function() ") + c.call + " return 'no error' end";
			std::string code = std::string(resume) == "resume" ? "ok, message = coroutine.resume(coroutine.create(" + body + "))\n"
																: "ok, message = pcall(coroutine.wrap(" + body + "))\n";
			ASSERT_EQ(run(code + "message = tostring(message)\n"
								 "after = 'went on'\n"),
					OK);
			EXPECT_FALSE(global_true("ok"));
			EXPECT_NE(global_string("message").find(c.error), std::string::npos) << global_string("message");
			EXPECT_EQ(global_string("after"), "went on");
			EXPECT_EQ(lua_gettop(L), 0);
			// The state's own stack is whole: calls go on as before.
			ASSERT_EQ(run("kind = type(ResultProbe)"), OK);
			EXPECT_EQ(global_string("kind"), "table");
		}
	}
}

// A Lua method that frees its own object and then answers what the engine
// cannot take, or raises where the frame loop would take the error: the
// override answers its type's empty value, and the class's own answer,
// which would be read from the freed object, is not asked for.
TEST_F(SubclassTest, AMethodThatFreesItsOwnObjectGetsNoAnswerFromIt) {
	struct Case {
		const char *name;
		const char *methods;
		bool in_frame_loop;
		const char *printed; // a part of what the call printed
	};
	const Case cases[] = {
		{ "a wrong answer", "{ get = function(self) self:delete() return 'text' end }", false, "" },
		{ "an error", "{ get = function(self) self:delete() error('raised after the delete') end }", true, "raised after the delete" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		make_bound("Lua__IAPIData", c.methods);
		IAPI *object = static_cast<IAPI *>(global_object("obj"));
		ASSERT_NE(object, nullptr);
		Variant answer;
		std::string printed;
		{
			std::optional<ScriptCalls::FrameLoop> loop;
			if (c.in_frame_loop)
				loop.emplace();
			testing::internal::CaptureStdout();
			answer = object->get("speed");
			printed = testing::internal::GetCapturedStdout();
		}
		EXPECT_EQ(answer.get_type(), Variant::NIL);
		EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
		EXPECT_NE(error_of("return obj:get_type()").find("deleted object"), std::string::npos);
		EXPECT_EQ(lua_gettop(L), 0);
	}
}

TEST_F(SubclassTest, UnboundObjectBehavesAsItsClass) {
	ASSERT_EQ(run("obj = Lua__IAPIData()\n"
				  "function obj_peer_get() return Variant('never') end\n"
				  "obj:set('speed', Variant(4))"),
			OK);
	IAPI *object = static_cast<IAPI *>(global_object("obj"));
	EXPECT_EQ(object->get("speed").get_int(), 4);
	List<IAPI::PropertyInfo> properties;
	object->get_property_list(&properties);
	ASSERT_EQ(properties.size(), 1);
	EXPECT_EQ(properties[0].path, "speed");
}

TEST_F(SubclassTest, SignalHandlerBelongsToTheObject) {
	ASSERT_EQ(run("obj = Lua__IAPIData()\n"
				  "kind = tolua.type(obj._signal_handler)\n"
				  "collectgarbage()"),
			OK);
	EXPECT_EQ(global_string("kind"), "LuaSignalHandler");
	EXPECT_EQ(TestSignalHandler::created, 1);
	EXPECT_EQ(TestSignalHandler::destroyed, 0); // Lua let go of its value
	// Nor is it among what Lua owns.
	ASSERT_EQ(run("handler = obj._signal_handler"), OK);
	void *handler = global_object("handler");
	ASSERT_NE(handler, nullptr);
	lua_getfield(L, LUA_REGISTRYINDEX, "tolua_gc");
	lua_pushlightuserdata(L, handler);
	lua_rawget(L, -2);
	EXPECT_TRUE(lua_isnil(L, -1));
	lua_pop(L, 2);

	ASSERT_EQ(run("obj, handler = nil collectgarbage()"), OK);
	EXPECT_EQ(TestSignalHandler::destroyed, 1); // with its object
}

TEST_F(SubclassTest, PureVirtualWithoutLuaMethodRaisesIntoTheScript) {
	make_bound("Lua__IAPI_DB", "{}");
	EXPECT_EQ(raised("obj:save(nil, 'crate')"), "pure-virtual method IAPI_DB::save not implemented.");
	make_bound("Lua__IAPI_DB", "{ save = function(self, object, path) saved = path return ERR_LOCKED end }");
	ASSERT_EQ(run("result = obj:save(nil, 'crate')"), OK);
	EXPECT_EQ(global_string("saved"), "crate");
	EXPECT_EQ(global_number("result"), ERR_LOCKED);
}

// A text the engine hands over to be filled (IAPI_DB::get_type's type name)
// is answered after the method's result, since a Lua text cannot be
// changed in place: that is what lets a database written in Lua tell the
// type of what it stores. Anything but a text leaves the caller's as it was.
TEST_F(SubclassTest, ATextToFillIsTheLuaMethodsSecondResult) {
	struct Case {
		const char *answer; // what get_type returns
		Error error;
		const char *type;
	};
	const Case cases[] = {
		{ "OK, 'Fish'", OK, "Fish" },
		{ "ERR_DOES_NOT_EXIST", ERR_DOES_NOT_EXIST, "kept" },
		{ "OK, nil", OK, "kept" },
		{ "OK, {}", OK, "kept" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.answer);
		make_bound("Lua__IAPI_DB", std::string("{ get_type = function(self, id, type) seen = type .. ' ' .. id return ") + c.answer + " end }");
		IAPI_DB *db = static_cast<IAPI_DB *>(global_object("obj"));
		String type = "kept";
		EXPECT_EQ(db->get_type(7, type), c.error);
		EXPECT_EQ(type, c.type);
		EXPECT_EQ(global_string("seen"), "kept 7");
	}
}

// A value the engine hands over to be filled (a reader's get_variant, an SQL
// client's cursor_get_column) is answered after the method's result too, as
// a Variant: a reader or a client written in Lua could give the engine no
// value otherwise, and every value it read would arrive empty. nil leaves
// the caller's value as it was; anything else gives the empty value, with a
// report.
TEST_F(SubclassTest, AValueToFillIsTheLuaMethodsSecondResult) {
	struct Case {
		const char *answer; // what the Lua method returns
		Error error;
		const char *value; // the caller's afterwards, printed
		const char *report;
	};
	const Case cases[] = {
		{ "OK, Variant(7)", OK, "7", nullptr },
		{ "OK, Variant('seven')", OK, "seven", nullptr },
		{ "ERR_FILE_CORRUPT", ERR_FILE_CORRUPT, "kept", nullptr },
		{ "OK, nil", OK, "kept", nullptr },
		{ "OK, 7", OK, "<nil>", "Lua method %s returned no Variant: a default value is used." },
	};
	struct Method {
		const char *subclass;
		const char *name;
		const char *qualified;
	};
	const Method methods[] = {
		{ "Lua__Deserializer", "get_variant", "Deserializer::get_variant" },
		{ "Lua__SQL_Client", "cursor_get_column", "SQL_Client::cursor_get_column" },
	};
	for (const Method &m : methods) {
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(m.subclass) + " answering " + c.answer);
			make_bound(m.subclass, std::string("{ ") + m.name + " = function(self, ...) local args = { ... } seen = tostring(args[#args]) return " + c.answer + " end }");
			Variant value(String("kept"));
			ReportRecorder recorder;
			Error err;
			if (std::string(m.subclass) == "Lua__Deserializer")
				err = static_cast<Deserializer *>(global_object("obj"))->get_variant(value);
			else
				err = static_cast<SQL_Client *>(global_object("obj"))->cursor_get_column(0, value);
			EXPECT_EQ(err, c.error);
			EXPECT_EQ(utf8_of(value.get_string()), c.value);
			EXPECT_EQ(global_string("seen"), "kept"); // the caller's value, as it was
			std::vector<std::string> want;
			if (c.report) {
				char text[256];
				snprintf(text, sizeof(text), c.report, m.qualified);
				want.push_back(text);
			}
			EXPECT_EQ(recorder.messages(), want);
		}
	}
}

// A number or bool the engine hands over to be filled (a volume's interval,
// a support query's count, a listing's "is a directory", a window's size) is
// answered after the method's own result, in the order of the parameters,
// as a script's call gets it back: without that a volume written in Lua
// left its interval as it was and fell through every floor. A value of
// another kind, nil, or none leaves the caller's as it was; a count is held
// to the one record the script could write.
TEST_F(SubclassTest, NumbersAndBoolsToFillAreTheLuaMethodsFurtherResults) {
	struct Case {
		const char *name;
		const char *subclass;
		const char *methods; // the peer table
		std::function<std::string(void *)> call; // the engine's call, its outs printed
		const char *outs;
		const char *report;
	};
	auto range = [](void *p_obj) {
		real_t min = 9, max = 9;
		static_cast<Volume *>(p_obj)->project_range(Vector3(1, 0, 0), Matrix4(), min, max);
		return printed_text("%g %g", double(min), double(max));
	};
	auto support = [](int p_max) {
		return [p_max](void *p_obj) {
			Vector3 points[2] = { Vector3(9, 9, 9), Vector3(9, 9, 9) };
			int count = 0;
			static_cast<Volume *>(p_obj)->get_support(Vector3(0, 1, 0), Matrix4(), points, &count, p_max);
			return printed_text("%d %g %g", count, double(points[0].y), double(points[1].y));
		};
	};
	auto next = [](void *p_obj) {
		bool is_dir = false;
		String name = static_cast<DirAccess *>(p_obj)->get_next(&is_dir);
		return utf8_of(name) + (is_dir ? " dir" : " file");
	};
	auto first_byte = [](int p_count) {
		return [p_count](void *p_obj) {
			Uint8 arr[2] = { 9, 9 };
			static_cast<Deserializer *>(p_obj)->get_uint8_array(arr, p_count);
			return printed_text("%d %d", arr[0], arr[1]);
		};
	};
	const Case cases[] = {
		{ "an interval", "Lua__Volume", "{ project_range = function(self, axis, t, min, max) return -1, 2.5 end }", range, "-1 2.5", nullptr },
		{ "what it was", "Lua__Volume", "{ project_range = function(self, axis, t, min, max) return min - 1, max + 1 end }", range, "8 10", nullptr },
		{ "nil for the first", "Lua__Volume", "{ project_range = function() return nil, 3 end }", range, "9 3", nullptr },
		{ "nothing", "Lua__Volume", "{ project_range = function() end }", range, "9 9", nullptr },
		{ "other kinds", "Lua__Volume", "{ project_range = function() return '1', true end }", range, "9 9", nullptr },
		{ "a support point in place", "Lua__Volume", "{ get_support = function(self, axis, t, points, count, max) points.y = 5 return count + 1 end }", support(32), "1 5 9", nullptr },
		{ "a count past the one point", "Lua__Volume", "{ get_support = function(self, axis, t, points) points.y = 5 return 2 end }", support(32), "1 5 9", "Lua method Volume::get_support answered a count of 2 where it has room for 1: 1 is used." },
		{ "a count below 0", "Lua__Volume", "{ get_support = function() return -1 end }", support(32), "0 9 9", "Lua method Volume::get_support answered a count of -1 where it has room for 1: 0 is used." },
		{ "a count past no room", "Lua__Volume", "{ get_support = function() return 1 end }", support(0), "0 9 9", "Lua method Volume::get_support answered a count of 1 where it has room for 0: 0 is used." },
		{ "a directory", "Lua__DirAccess", "{ get_next = function(self, is_dir) return 'maps', not is_dir end }", next, "maps dir", nullptr },
		{ "a file", "Lua__DirAccess", "{ get_next = function() return 'a.lua', false end }", next, "a.lua file", nullptr },
		{ "a listing that says nothing", "Lua__DirAccess", "{ get_next = function() return 'a.lua', 1 end }", next, "a.lua file", nullptr },
		{ "the first of an array", "Lua__Deserializer", "{ get_uint8_array = function(self, first, count) return first + count end }", first_byte(2), "11 9", nullptr },
		{ "an empty array", "Lua__Deserializer", "{ get_uint8_array = function(self, first, count) return 7 end }", first_byte(0), "9 9", nullptr },
		{ "a window's size", "Lua__Renderer", "{ get_viewport_size = function() return 640, 480 end }",
				[](void *p_obj) {
					int width = -1, height = -1;
					static_cast<Renderer *>(p_obj)->get_viewport_size(width, height);
					return printed_text("%d %d", width, height);
				},
				"640 480", nullptr },
		{ "a pointer's position", "Lua__Main", "{ get_mouse_pos = function() return 3, 4 end }",
				[](void *p_obj) {
					int x = -1, y = -1;
					static_cast<Main *>(p_obj)->get_mouse_pos(&x, &y);
					static_cast<Main *>(p_obj)->get_mouse_pos(nullptr, nullptr); // nothing to write
					return printed_text("%d %d", x, y);
				},
				"3 4", nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		make_bound(c.subclass, c.methods);
		ReportRecorder recorder;
		EXPECT_EQ(c.call(global_object("obj")), c.outs);
		std::vector<std::string> want;
		if (c.report)
			want.push_back(c.report);
		EXPECT_EQ(recorder.messages(), want);
		EXPECT_EQ(lua_gettop(L), 0);
		ASSERT_EQ(run("obj = nil collectgarbage()"), OK);
	}
}

// A Lua method that raises answers nothing: the caller's variables stay as
// they were, and the stack is as before.
TEST_F(SubclassTest, AnOverrideThatRaisesFillsNothing) {
	make_bound("Lua__Volume", "{ project_range = function() error('no interval') end,\n"
							  "  get_support = function(self, axis, t, points) points.y = 5 error('no count') end }");
	Volume *volume = static_cast<Volume *>(global_object("obj"));
	ASSERT_NE(volume, nullptr);
	real_t min = 9, max = 9;
	Vector3 point(9, 9, 9);
	int count = 0;
	std::string printed;
	{
		ScriptCalls::FrameLoop loop;
		testing::internal::CaptureStdout();
		volume->project_range(Vector3(1, 0, 0), Matrix4(), min, max);
		volume->get_support(Vector3(0, 1, 0), Matrix4(), &point, &count, 1);
		printed = testing::internal::GetCapturedStdout();
	}
	EXPECT_NE(printed.find("no interval"), std::string::npos) << printed;
	EXPECT_EQ(min, 9);
	EXPECT_EQ(max, 9);
	EXPECT_EQ(count, 0);
	EXPECT_EQ(lua_gettop(L), 0);
}

// A script subclass made directly, with no Lua class bound to it: a pure
// virtual method has nothing to run. The call is skipped and answers its
// type's empty value (an Error result is ERR_UNCONFIGURED, never OK); the
// object reports at its first such call only, however often calls come.
TEST_F(SubclassTest, UnboundPureVirtualCallIsSkippedWithOneReport) {
	struct Case {
		const char *made;
		const char *call; // an expression on `obj`, whose tostring is compared
		const char *answer;
		const char *subclass; // as the report names it
		const char *method;
	};
	const Case cases[] = {
		{ "Lua__IAPI_DB()", "obj:save(nil, 'crate') == ERR_UNCONFIGURED", "true", "Lua__IAPI_DB", "save" },
		{ "GUI.Lua__Frame()", "obj:get_minimum_size().x .. ',' .. obj:get_minimum_size().y", "0,0", "GUI::Lua__Frame", "get_minimum_size" },
		{ "Lua__MainLoop()", "obj:iteration(0.5)", "false", "Lua__MainLoop", "iteration" },
		{ "Lua__DirAccess()", "'[' .. obj:get_current_dir() .. ']'", "[]", "Lua__DirAccess", "get_current_dir" },
		{ "Lua__ConfigApi()", "obj:set_section('video')", "nil", "Lua__ConfigApi", "set_section" },
		{ "Lua__Script()", "obj:instance(nil)", "nil", "Lua__Script", "instance" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.made);
		ReportRecorder recorder;
		ASSERT_EQ(run(std::string("obj = ") + c.made + "\n"
														"first = tostring(" +
							  c.call + ")\n"
									   "second = tostring(" +
							  c.call + ")\n"),
				OK);
		EXPECT_EQ(global_string("first"), c.answer);
		EXPECT_EQ(global_string("second"), c.answer);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ std::string(c.subclass) + " has no Lua method for '" + c.method + "': no Lua class is bound to the object and the method has no engine implementation, so the call is skipped." });
		ASSERT_EQ(run("obj:delete() obj = nil"), OK);
	}

	// The engine's own calls are skipped the same way; another method of the
	// same object adds no report.
	ASSERT_EQ(run("db = Lua__IAPI_DB()"), OK);
	IAPI_DB *db = static_cast<IAPI_DB *>(global_object("db"));
	ReportRecorder recorder;
	EXPECT_EQ(db->save(IAPIRef(), "crate"), ERR_UNCONFIGURED);
	EXPECT_EQ(db->get_ID("crate"), OBJ_INVALID_ID);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Lua__IAPI_DB has no Lua method for 'save': no Lua class is bound to the object and the method has no engine implementation, so the call is skipped." });
	ASSERT_EQ(run("db:delete() db = nil"), OK);
}

TEST_F(SubclassTest, WrongClassValueFromLuaGivesWayToTheEngine) {
	struct Case {
		const char *returned;
		const char *text; // what the engine's get answers
		bool reported;
	};
	const Case cases[] = {
		{ "Variant('lua')", "lua", false },
		{ "nil", "own", true },
		{ "5", "own", true },
		{ "Vector3(1, 2, 3)", "own", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.returned);
		make_bound("Lua__IAPIData", std::string("{ get = function() return ") + c.returned + " end }");
		ASSERT_EQ(run("obj:IAPIData__set('x', Variant('own'))"), OK);
		ReportRecorder recorder;
		EXPECT_EQ(static_cast<IAPI *>(global_object("obj"))->get("x").get_string(), c.text);
		if (c.reported)
			EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Lua method IAPIData::get returned no Variant: the engine's result is used." });
		else
			EXPECT_EQ(recorder.count(), 0u);
	}

	// A pure virtual method has no engine result: a default value stands in.
	make_bound("Lua__IAPI", "{ get = function() return nil end }");
	ReportRecorder recorder;
	EXPECT_EQ(static_cast<IAPI *>(global_object("obj"))->get("x").get_type(), Variant::NIL);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Lua method IAPI::get returned no Variant: a default value is used." });
}

// The Lua method of an override whose result is an enumeration answers a
// number, and one that is none of the enumeration's constants (99, -1, a
// fraction) would hand the engine a value its type does not have. It gives
// way to the engine's own result (without one, to a default value),
// reported, as a wrong class value does; a constant passes, and so does a
// value that is no number, which reads as 0 as for any number result.
TEST_F(SubclassTest, ANumberThatIsNoConstantOfAnEnumerationResultGivesWayToTheEngine) {
	struct Case {
		const char *returned;
		Error result;
		bool reported;
	};
	const Case cases[] = {
		{ "ERR_FILE_CORRUPT", ERR_FILE_CORRUPT, false },
		{ "nil", OK, false },
		{ "99", OK, true },
		{ "-1", OK, true },
		{ "0.5", OK, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.returned);
		make_bound("Lua__IAPIData", std::string("{ serialize = function() return ") + c.returned + " end }");
		SerializerArray out;
		ReportRecorder recorder;
		EXPECT_EQ(static_cast<IAPI *>(global_object("obj"))->serialize(&out, IAPI::PropertyInfo::USAGE_SERIALIZE), c.result);
		if (c.reported)
			EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Lua method IAPIData::serialize returned no Error: the engine's result is used." });
		else
			EXPECT_EQ(recorder.count(), 0u);
	}

	// A pure virtual method has no engine result: a default value stands in.
	make_bound("Lua__IObj", "{ serialize = function() return 1000 end }");
	SerializerArray out;
	ReportRecorder recorder;
	EXPECT_EQ(static_cast<IObj *>(global_object("obj"))->serialize(&out, IAPI::PropertyInfo::USAGE_SERIALIZE), ERR_UNCONFIGURED);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Lua method IObj::serialize returned no Error: a default value is used." });
}

TEST_F(SubclassTest, ObjectFromLuaIsTakenOnlyWhenOfTheType) {
	struct Case {
		const char *returned;
		bool engine_point; // the engine's own point when Lua has no method
		bool null;
		bool reported;
	};
	const Case cases[] = {
		{ nullptr, true, false, false },
		{ "target_point", false, false, false },
		{ "nil", false, true, false },
		{ "Quat()", false, true, true },
		{ "'point'", false, true, true },
	};
	ASSERT_EQ(run("target_point = Vector3(7, 8, 9)"), OK);
	Vector3 *script_point = static_cast<Vector3 *>(global_object("target_point"));
	for (const Case &c : cases) {
		SCOPED_TRACE(c.returned ? c.returned : "(no method)");
		make_bound("Lua__ResultProbe", c.returned ? std::string("{ target = function() return ") + c.returned + " end }" : "{}");
		ResultProbe *probe = static_cast<ResultProbe *>(global_object("obj"));
		ReportRecorder recorder;
		Vector3 *target = probe->target();
		if (c.engine_point)
			EXPECT_EQ(target, &probe->point);
		else if (c.null)
			EXPECT_EQ(target, nullptr);
		else
			EXPECT_EQ(target, script_point);
		if (c.reported)
			EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Lua method ResultProbe::target returned no Vector3: null is used." });
		else
			EXPECT_EQ(recorder.count(), 0u);
	}
}

TEST_F(SubclassTest, ArgumentsReachTheLuaMethod) {
	make_bound("Lua__IAPI", "{ call = function(self, method, params)\n"
							"	seen_method, seen_type, seen_size = method, tolua.type(params), params:size()\n"
							"	return Variant(params[0]:get_real() * 2)\n"
							"end }");
	List<Variant> params;
	params.push_back(Variant(21));
	Variant result = static_cast<IAPI *>(global_object("obj"))->call("double", params);
	EXPECT_EQ(result.get_real(), 42);
	EXPECT_EQ(global_string("seen_method"), "double");
	EXPECT_EQ(global_string("seen_type"), "const List<Variant>");
	EXPECT_EQ(global_number("seen_size"), 1);
}

// A Lua method that keeps an argument (`self.last = pos`) reads it in later
// frames, when the caller's object (here a heap one, changed and freed right
// after the call) is gone: values reach Lua as copies Lua owns, and go with
// the last reference to them. An out parameter stays the caller's own, so
// what the Lua method writes there reaches the engine.
TEST_F(SubclassTest, ValuesAnOverrideKeepsOutliveTheCall) {
	ASSERT_EQ(run("kept = {}\n"
				  "data = Lua__IAPI()\n"
				  "tolua.setpeer(data, {\n"
				  "	set = function(self, path, value) kept.value = value end,\n"
				  "	call = function(self, method, params) kept.params = params return Variant() end })\n"
				  "data:tolua__set_instance(data)\n"
				  "frame = GUI.Lua__Frame()\n"
				  "tolua.setpeer(frame, { mouse_motion = function(self, pos, motion, mask) kept.pos, kept.motion = pos, motion end })\n"
				  "frame:tolua__set_instance(frame)\n"
				  "probe = Lua__SphereVolume(1)\n"
				  "tolua.setpeer(probe, { intersect_segment = function(self, transform, from, to, point, normal)\n"
				  "	kept.transform, kept.from, kept.to = transform, from, to\n"
				  "	point.x, point.y, point.z = 7, 8, 9\n"
				  "	normal.y = 1\n"
				  "	return true\n"
				  "end })\n"
				  "probe:tolua__set_instance(probe)\n"),
			OK);
	IAPI *data = static_cast<IAPI *>(global_object("data"));
	GUI::Frame *frame = static_cast<GUI::Frame *>(global_object("frame"));
	Volume *probe = static_cast<Volume *>(global_object("probe"));
	ASSERT_NE(data, nullptr);
	ASSERT_NE(frame, nullptr);
	ASSERT_NE(probe, nullptr);

	Variant *value = new Variant(21);
	data->set("hp", *value);
	*value = Variant(-1);
	delete value;

	List<Variant> *params = new List<Variant>;
	params->push_back(Variant(42));
	data->call("hit", *params);
	params->clear();
	delete params;

	GUI::Point *pos = new GUI::Point(3, 4);
	GUI::Point *motion = new GUI::Point(-5, 6);
	frame->mouse_motion(*pos, *motion, 0);
	*pos = *motion = GUI::Point(-1, -1);
	delete pos;
	delete motion;

	Matrix4 *transform = new Matrix4;
	transform->set_translation(Vector3(10, 20, 30));
	Vector3 *from = new Vector3(1, 2, 3);
	Vector3 *to = new Vector3(4, 5, 6);
	Vector3 point, normal;
	EXPECT_TRUE(probe->intersect_segment(*transform, *from, *to, point, normal));
	*transform = Matrix4();
	*from = *to = Vector3(-1, -1, -1);
	delete transform;
	delete from;
	delete to;
	EXPECT_EQ(point, Vector3(7, 8, 9));
	EXPECT_EQ(normal, Vector3(0, 1, 0));

	ASSERT_EQ(run("collectgarbage()"), OK);
	const struct {
		const char *what;
		const char *expression;
		const char *expected;
	} kept[] = {
		{ "a variant", "kept.value:get_real()", "21" },
		{ "a list of the caller's", "kept.params:size() .. ' ' .. kept.params[0]:get_real()", "1 42" },
		{ "points of an input event", "kept.pos.x .. ',' .. kept.pos.y .. ' ' .. kept.motion.x .. ',' .. kept.motion.y", "3,4 -5,6" },
		{ "a transform", "kept.transform:get_translation().y", "20" },
		{ "vectors", "kept.from.x .. kept.from.y .. kept.from.z .. ' ' .. kept.to.x .. kept.to.y .. kept.to.z", "123 456" },
		{ "owned by Lua", "tolua.type(kept.pos) .. ', ' .. tolua.type(kept.transform)", "const GUI::Point, const Matrix4" },
	};
	for (const auto &c : kept) {
		SCOPED_TRACE(c.what);
		ASSERT_EQ(run(std::string("seen = tostring(") + c.expression + ")"), OK);
		EXPECT_EQ(global_string("seen"), c.expected);
	}
	// The copies go with the last reference to them.
	EXPECT_EQ(live_blocks("(T)(p_value)"), 7); // a block each
	// A value with a destructor goes in the collection after the one that
	// finalizes it.
	ASSERT_EQ(run("kept = nil collectgarbage() collectgarbage()"), OK);
	EXPECT_EQ(live_blocks("(T)(p_value)"), 0);
	ASSERT_EQ(run("probe:delete()"), OK);
}

} // namespace
