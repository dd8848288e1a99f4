#include <gtest/gtest.h>

#include "fileio/iapi_data.h"
#include "tests/lua/bindings/bootstrap_test_support.h"
#include "tests/support/report_recorder.h"

#include <tolua++.h>

// The class model of lua/class.lua, in the state start-up makes.

// The registration hides an error in an embedded script, which would drop
// everything after it: each must have run to its last statement.
TEST_F(BootstrapTest, EmbeddedScriptsRunToTheirEnd) {
	EXPECT_EQ(eval("debug.getinfo(class.create, 'S').source"), "tolua embedded: lua/class.lua");
	EXPECT_EQ(eval("debug.getinfo(print_traceback, 'S').source"), "tolua embedded: lua/globals.lua");
	EXPECT_EQ(eval("getmetatable(class).__call == class.create and class.BaseClass ~= nil"), "true");
	EXPECT_EQ(eval("tostring == variant_tostring and old_tostring ~= variant_tostring"), "true");
	EXPECT_EQ(eval("debug.getinfo(old_tostring, 'S').what"), "C");
}

TEST_F(BootstrapTest, ClassModelBuildsAndFinalizesAlongTheChain) {
	expect_cases({
		{ "finalize runs from the most derived class to BaseClass",
				"log = {}\n"
				"class('FA') class('FB', 'FA') class('FC', FB)\n"
				"function FC.__finalize__(o) table.insert(log, 'C') end\n"
				"function FA.__finalize__(o) table.insert(log, 'A') end\n"
				"obj = FC:new()\n"
				"obj._signal_handler = { clear_connections = function() table.insert(log, 'BaseClass') end }\n"
				"class.finalize(obj)\n",
				"table.concat(log, ',')", "C,A,BaseClass" },
		// At close, a handler's userdata may be collected before the object
		// it served, losing its metatable: the chain still runs to the end.
		{ "a handler already collected is left alone",
				"log = {}\n"
				"class('GA') class('GB', GA)\n"
				"function GB.__finalize__(o) table.insert(log, 'B') end\n"
				"function GA.__finalize__(o) table.insert(log, 'A') end\n"
				"obj = GB:new()\n"
				"obj._signal_handler = newproxy(false)\n"
				"class.finalize(obj)\n",
				"table.concat(log, ',')", "B,A" },
		{ "a global table becomes the class",
				"T = { x = 1 }\nkept = T\nclass('T')\n",
				"T == kept and T.x == 1 and T['.classname'] == 'T' and T.__index == T", "true" },
		{ "declaring a class again keeps its table", "class('R') R.m = 1 first = R class('R')\n", "R == first and R.m", "1" },
		{ "an unknown base name gives a root class", "class('D', 'Nope')\n", "getmetatable(D) == class.BaseClass", "true" },
		{ "the constructor sees every argument, nils included",
				"class('E')\nfunction E:__init__(...) count = select('#', ...) end\nE:new(1, nil, nil)\n", "count", "3" },
		{ "construction runs from the root down",
				"log = {}\n"
				"class('A') class('B', 'A') class('C', B)\n"
				"for _, name in ipairs({ 'A', 'B', 'C' }) do\n"
				"	_G[name].__init__ = function(o) table.insert(log, name) end\n"
				"end\n"
				"C:new()\n",
				"table.concat(log, ',')", "A,B,C" },
		{ "each level maps the arguments for its base",
				"class('PA') class('PB', PA)\n"
				"function PA:__init__(x) a_got = x end\n"
				"function PB:__init__(x) b_got = x end\n"
				"function PB:__parent_args__(x) return x * 2 end\n"
				"PB:new(5)\n",
				"a_got .. ',' .. b_got", "10,5" },
		{ "an own __init_parent__ replaces the base step, its result ignored",
				"class('FBase') function FBase:__init__() self.base_ran = true end\n"
				"class('F', FBase)\n"
				"function F:__init_parent__(args, cls) self.custom = args.n .. ':' .. cls['.classname'] return 'other' end\n"
				"f = F:new(1, 2)\n",
				"type(f) .. ',' .. tostring(f.base_ran) .. ',' .. f.custom", "table,nil,2:F" },
		{ "a pure Lua instance gets a signal handler of its own",
				"class('H') h = H:new()\n", "tolua.type(h._signal_handler)", "LuaSignalHandler" },
		{ "instance_from_script makes an instance of the class a script returns",
				"class('Page') function Page:__init__(page) self.page = page end\n"
				"_global_scripts['res://page.lua'] = Page\n"
				"p = class.instance_from_script('page.lua', 7)\n",
				"getmetatable(p) == Page and p.page", "7" },
	});
}

// The engine constructor of a Lua class runs under the class model's own
// functions: its argument error names the script's line that made the
// object, as the same error does for a constructor the script calls
// itself, and not the class model's line.
TEST_F(BootstrapTest, EngineConstructorsArgumentErrorNamesTheScriptLine) {
	ASSERT_EQ(run("class('Made', Lua__IAPIData)\n"
				  "class('MadeBelow', 'Made')"),
			OK);
	const std::string refused = "error in function 'new'.\n     argument #2 is 'number'; '[no object]' expected.\n";
	EXPECT_EQ(error_of("return Lua__IAPIData:new(5)"), "[string \"chunk\"]:2: " + refused);
	EXPECT_EQ(error_of("local x = 1\nlocal made = Made:new(5)"), "[string \"chunk\"]:3: " + refused);
	EXPECT_EQ(error_of("local made = MadeBelow:new(5)"), "[string \"chunk\"]:2: " + refused);
	// Made without arguments, the object is as before.
	ASSERT_EQ(run("made = Made:new()"), OK);
	EXPECT_EQ(eval("tolua.type(made)"), "Lua__IAPIData");
	ASSERT_EQ(run("made:delete()"), OK);
}

TEST_F(BootstrapTest, HooksThatAreNotFunctionsRaise) {
	ASSERT_EQ(run("class('Bad')"), OK);
	for (const char *hook : { "__init__", "__parent_args__", "__init_parent__" }) {
		SCOPED_TRACE(hook);
		std::string error = error_of(std::string("Bad.") + hook + " = 5\nBad:new()");
		EXPECT_NE(error.find("attempt to call"), std::string::npos) << error;
		ASSERT_EQ(run(std::string("Bad.") + hook + " = nil"), OK);
	}
	std::string error = error_of("class('Bad2') Bad2.__finalize__ = 'x' class.finalize(Bad2:new())");
	EXPECT_NE(error.find("attempt to call"), std::string::npos) << error;
}

/* Classes on engine classes */

// The engine object behind the global p_name.
static IAPI *global_iapi(lua_State *p_state, const char *p_name) {
	lua_getglobal(p_state, p_name);
	IAPI *object = static_cast<IAPI *>(tolua_tousertype(p_state, -1, nullptr));
	lua_pop(p_state, 1);
	return object;
}

TEST_F(BootstrapTest, LuaMethodsAnswerTheEngineObjectsVirtualCalls) {
	ASSERT_EQ(run("class('MyData', Lua__IAPIData)\n"
				  "function MyData:__init__() self.made = true end\n"
				  "function MyData:get(path) return Variant('lua ' .. path) end\n"
				  "d = MyData:new()\n"),
			OK);
	EXPECT_EQ(eval("type(d)"), "userdata");
	EXPECT_EQ(eval("getmetatable(tolua.getpeer(d)) == MyData and d.made"), "true");
	EXPECT_EQ(eval("MyData['.tolua_base'] == Lua__IAPIData and getmetatable(MyData) == class.BaseClass"), "true");
	IAPI *object = global_iapi(L, "d");
	ASSERT_NE(object, nullptr);
	EXPECT_EQ(utf8_of(object->get("x").get_string()), "lua x");
	// What the Lua class lacks is the engine class's own.
	EXPECT_EQ(eval("d:get_type()"), "IAPIData");
	ASSERT_EQ(run("d:delete()"), OK);
}

TEST_F(BootstrapTest, AnExistingObjectKeepsItsOwnSignalHandler) {
	ASSERT_EQ(run("class('MyData', Lua__IAPIData)\n"
				  "function MyData:get(path) return Variant('peer ' .. path) end\n"
				  "obj = Lua__IAPIData:new()\n"
				  "own = obj._signal_handler\n"
				  "inst = instance_script(MyData, obj)\n"
				  "construct_script(MyData, inst)\n"),
			OK);
	EXPECT_EQ(eval("inst == obj and obj._signal_handler == own and own ~= nil"), "true");
	EXPECT_EQ(eval("rawget(tolua.getpeer(obj), '_signal_handler')"), "nil");
	EXPECT_EQ(eval("getmetatable(tolua.getpeer(obj)) == MyData"), "true");
	// Bound to its own userdata, whose peer now carries the class.
	ASSERT_EQ(run("obj:tolua__set_instance(obj)"), OK);
	EXPECT_EQ(utf8_of(global_iapi(L, "obj")->get("k").get_string()), "peer k");
	ASSERT_EQ(run("obj:delete()"), OK);
}

TEST_F(BootstrapTest, TableBoundToAnObjectReadsWhatItLacksThere) {
	ASSERT_EQ(run("class('Wrap')\n"
				  "function Wrap:get(path) return Variant('wrapped ' .. path) end\n"
				  "obj = Lua__IAPIData:new()\n"
				  "w = Wrap:new()\n"
				  "w.own = 1\n"
				  "w:set_c_instance(obj)\n"),
			OK);
	EXPECT_EQ(eval("w['.c_instance'] == obj and Wrap.__index == class.base__index"), "true");
	EXPECT_EQ(eval("w.own"), "1");
	EXPECT_EQ(eval("w.get == Wrap.get"), "true");
	EXPECT_EQ(eval("w.get_ID == obj.get_ID and w.property_changed_signal ~= nil"), "true");
	EXPECT_EQ(eval("w.no_such_key"), "nil");
	// The object's overrides call into the table.
	EXPECT_EQ(utf8_of(global_iapi(L, "obj")->get("k").get_string()), "wrapped k");
	ASSERT_EQ(run("obj:delete()"), OK);
}

// A class named as an engine class is a table of its own: the engine
// class's table, which its constructors and static functions need, is left
// as it was. A global that is no table cannot become a class, and binding a
// table to something that is no engine object cannot work: both raise at the
// script's line and change nothing.
TEST_F(BootstrapTest, DeclarationsOverOtherGlobals) {
	ASSERT_EQ(run("class('Base') function Base:tell() return 'base' end\n"
				  "engine_class = IAPIData engine_mt = getmetatable(IAPIData)\n"
				  "function made_type() local o = Lua__IAPIData:new() local t = o:get_type() o:delete() return t end\n"),
			OK);
	struct Case {
		const char *code;
		const char *error; // "" for none
		const char *still; // an expression that must answer "true" afterwards
	};
	const Case cases[] = {
		{ "class('IAPIData', 'Base')", "",
				"IAPIData ~= engine_class and IAPIData:new():tell() == 'base' and getmetatable(engine_class) == engine_mt"
				" and rawget(engine_class, '.classname') == nil and made_type() == 'IAPIData'" },
		{ "class('print')", "class print: the global print is a function value, not a class", "type(print) == 'function'" },
		{ "answer = 42 class('answer')", "class answer: the global answer is a number value, not a class", "answer == 42" },
		{ "class('Ring') class('Ring', Ring)", "class Ring: the base is Ring itself or derives from it", "getmetatable(Ring) == class.BaseClass" },
		{ "class('Top') class('Below', 'Top') class('Top', 'Below')", "class Top: the base is Top itself or derives from it",
				"getmetatable(Top) == class.BaseClass and Below:new() ~= nil" },
		{ "class('Wrap2') Wrap2:new():set_c_instance(nil)", "set_c_instance: the engine object is a nil value, not an engine object",
				"Wrap2.__index == Wrap2" },
		{ "class('Wrap3') Wrap3:new():set_c_instance(5)", "set_c_instance: the engine object is a number value, not an engine object",
				"Wrap3.__index == Wrap3" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		std::string error = error_of(c.code);
		EXPECT_EQ(error, *c.error ? std::string("[string \"chunk\"]:2: ") + c.error : std::string());
		EXPECT_EQ(eval(c.still), "true");
	}
	// A plain table keeps its fields and becomes the class.
	ASSERT_EQ(run("Plain = { kept = 1 } class('Plain') function Plain:get() return self.kept end"), OK);
	EXPECT_EQ(eval("Plain:new():get()"), "1");
}

TEST_F(BootstrapTest, DestroyingABoundObjectFinalizesItsInstance) {
	ASSERT_EQ(run("class('Fin', Lua__IAPIData)\n"
				  "function Fin:__finalize__() finalized = self end\n"
				  "f = Fin:new()\n"),
			OK);
	ASSERT_EQ(run("f_before = f\nf:delete()"), OK);
	EXPECT_EQ(eval("finalized == f_before"), "true");
}

/* Destroying the engine object of an instance */

// A class on Lua__IAPIData two levels deep whose hooks read the instance's
// Lua fields and its engine object and log what they saw, with
// BaseClass.__finalize__ (which clears the instance's connections) logging
// once it has run through. The hook of Fin keeps the instance in `kept`.
static const char *const finalize_log_classes =
		"class('Fin', Lua__IAPIData)\n"
		"class('SubFin', Fin)\n"
		"function SubFin:__finalize__() table.insert(log, 'SubFin ' .. self.tag) end\n"
		"function Fin:__finalize__() table.insert(log, 'Fin ' .. self:get_type()) kept = self end\n"
		"local base_finalize = class.BaseClass.__finalize__\n"
		"function class.BaseClass.__finalize__(o) base_finalize(o) table.insert(log, 'BaseClass') end\n";

// A Lua-owned SubFin, made the way script instances are: `obj`.
static const char *const lua_owned_instance =
		"obj = Lua__IAPIData()\n"
		"construct_script(SubFin, instance_script(SubFin, obj))\n"
		"obj:tolua__set_instance(obj)\n"
		"obj.tag = 'owned'\n";

// Whichever delete a script calls, the destructor finalizes the instance
// while its userdata is whole: every hook runs once and reads what it needs,
// nothing raises. Afterwards that userdata, and the copy a hook kept, is no
// object any more.
TEST_F(BootstrapTest, DeleteFromLuaFinalizesTheWholeInstanceOnce) {
	ASSERT_EQ(run(finalize_log_classes), OK);
	struct Case {
		const char *make;
		const char *remove;
	};
	const Case cases[] = {
		{ "obj = SubFin:new() obj.tag = 'made'", "obj:delete()" },
		{ "obj = SubFin:new() obj.tag = 'made'", "Lua__IAPIData.delete(obj)" },
		{ "obj = SubFin:new() obj.tag = 'made'", "IObj.delete(obj)" },
		{ lua_owned_instance, "obj:delete()" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.make) + " / " + c.remove);
		ASSERT_EQ(run(std::string("log = {} kept = nil\n") + c.make), OK);
		std::string tag = eval("obj.tag");
		EXPECT_EQ(output_of(c.remove), "");
		EXPECT_EQ(eval("table.concat(log, ', ')"), "SubFin " + tag + ", Fin IAPIData, BaseClass");
		EXPECT_EQ(eval("rawequal(kept, obj)"), "true");
		EXPECT_EQ(error_of("return obj.tag"), "[string \"chunk\"]:2: attempt to use 'tag' of a deleted object (Lua__IAPIData)");
		EXPECT_EQ(error_of("return kept:get_type()"), "[string \"chunk\"]:2: attempt to use 'get_type' of a deleted object (Lua__IAPIData)");
		EXPECT_EQ(error_of("return IObj.get_type(obj)"), "[string \"chunk\"]:2: error in function 'get_type'.\n     argument #1 is 'Lua__IAPIData (deleted object)'; 'const IObj' expected.\n");
	}
}

// Lua collects a Lua-owned instance when the state closes (the registry
// reference of its object keeps it until then): the same finalize, with the
// instance whole.
TEST_F(BootstrapTest, CollectedObjectFinalizesTheWholeInstance) {
	ASSERT_EQ(run(std::string(finalize_log_classes) + "log = {}\n" + lua_owned_instance +
				  "local logging_finalize = class.BaseClass.__finalize__\n"
				  "function class.BaseClass.__finalize__(o) logging_finalize(o) print(table.concat(log, ', ')) end\n"),
			OK);
	testing::internal::CaptureStdout();
	lua_close(L);
	L = nullptr;
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "SubFin owned, Fin IAPIData, BaseClass\n");
}

// A hook that deletes its own object, or calls the collector on it, while
// the object is being destroyed: the object is destroyed once, its hooks
// run once, and the second delete reports.
TEST_F(BootstrapTest, HookThatRemovesItsOwnObjectLeavesOneDestruction) {
	ASSERT_EQ(run(finalize_log_classes), OK);
	struct Case {
		const char *hook;
		std::vector<std::string> reports;
	};
	const Case cases[] = {
		{ "self:delete()", { "delete of an object that is being destroyed: it is destroyed once" } },
		{ "Lua__IAPIData['.collector'](self)", {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.hook);
		ASSERT_EQ(run(std::string("log = {}\n") + lua_owned_instance + "function SubFin:__finalize__() " + c.hook + " table.insert(log, 'SubFin') end\n"), OK);
		ReportRecorder recorder;
		EXPECT_EQ(output_of("obj:delete()"), "");
		EXPECT_EQ(recorder.messages(), c.reports);
		EXPECT_EQ(eval("table.concat(log, ', ')"), "SubFin, Fin IAPIData, BaseClass");
	}
}

// delete leaves an object that handles hold to them, finalizing nothing;
// the last handle destroys it, and that finalizes the instance.
TEST_F(BootstrapTest, HeldObjectIsFinalizedByItsLastHandle) {
	ASSERT_EQ(run(std::string(finalize_log_classes) + "log = {} obj = SubFin:new() obj.tag = 'held'\n"), OK);
	{
		IObjRef handle(global_iapi(L, "obj"));
		ReportRecorder recorder;
		EXPECT_EQ(output_of("obj:delete()"), "");
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "delete of an object that handles hold: the last handle deletes it" });
		EXPECT_EQ(eval("#log .. ' ' .. obj.tag"), "0 held");
		testing::internal::CaptureStdout();
	}
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_EQ(eval("table.concat(log, ', ')"), "SubFin held, Fin IAPIData, BaseClass");
}
