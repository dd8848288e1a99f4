/*
 * Checks what happens when a Lua function registered under a type name is run to make an object
 * for the engine. The tests register from a Lua chunk, then mostly create through the fixture's
 * create(), which passes the name and a small parameter table to the persistence front. Outcomes
 * are read from the returned handle, from globals the constructor set, from captured output and
 * from recorded reports. Lifetimes matter throughout, so many tests force a collection before they
 * look.
 */
#include <gtest/gtest.h>

#include "lua/lua_iapi_factory.h"
#include "tests/lua/bindings/script_object_test_support.h"
#include "tests/support/report_recorder.h"
#include "types/iapi/iapi_persist.h"

// Object types that scripts register through LuaIAPIFactory:register_type.
class LuaIAPIFactoryTest : public ScriptObjectTest {
protected:
	void SetUp() override {
		ScriptObjectTest::SetUp();
		// The base SetUp has to come first, since run needs its Lua state. watched has weak keys:
		// a function stored there disappears from it once nothing else refers to it.
		ASSERT_EQ(run("factory = LuaIAPIFactory:get_singleton()\n"
					  "class('Crate', Lua__IAPIData)\n"
					  "watched = setmetatable({}, { __mode = 'k' })\n"),
				OK);
	}

	// instance_type(p_type) with {size = 4}, and what it printed.
	IAPIRef create(const char *p_type, std::string *r_output = nullptr) {
		// params is local, so it is destroyed when create returns; KeptParametersDieWithTheCall
		// relies on that.
		Table<String, Variant> params;
		params.set("size", 4);
		// A Lua error in a constructor goes to standard output, not to the reports, hence the
		// capture. Google Test allows one such capture at a time, so a caller must not hold its
		// own around create.
		testing::internal::CaptureStdout();
		IAPIRef made = persist->instance_type(p_type, params);
		std::string output = testing::internal::GetCapturedStdout();
		if (r_output)
			*r_output = output;
		return made;
	}
};

TEST_F(LuaIAPIFactoryTest, TheConstructorMakesTheObject) {
	EXPECT_NE(LuaIAPIFactory::get_singleton(), nullptr);
	ASSERT_EQ(run("factory:register_type('Crate', function(type, params)\n"
				  "  _G.got = type .. ' ' .. tostring(params:get('size'))\n"
				  "  _G.last = Crate:new()\n"
				  "  return _G.last\n"
				  "end)\n"),
			OK);
	ReportRecorder recorder;
	IAPIRef crate = create("Crate");
	ASSERT_FALSE(crate.is_null());
	EXPECT_EQ(global_string("got"), "Crate 4");
	// The engine sees the bound base type, not the script's class name Crate.
	EXPECT_TRUE(crate->is_type("IAPIData"));
	EXPECT_EQ(recorder.messages(), std::vector<std::string>());

	// The object is the script's: the engine's handle going does not take
	// it from under Lua.
	WeakRef<IAPI> weak(crate);
	// The global last still refers to the object, so a live weak reference after the collection
	// shows that Lua's side alone keeps it.
	crate = IAPIRef();
	collect();
	EXPECT_FALSE(weak.is_null());
	EXPECT_EQ(eval("last:get_type()"), "IAPIData");
	EXPECT_EQ(lua_gettop(L), 0);
}

// The parameters are the caller's, often a temporary gone once the object
// is made: a constructor that keeps them finds a dead reference afterwards,
// and so does what it took from them, never freed memory. A script's own
// table, handed to instance_type, stays the script's.
TEST_F(LuaIAPIFactoryTest, KeptParametersDieWithTheCall) {
	ASSERT_EQ(run("factory:register_type('Crate', function(type, params)\n"
				  "  _G.kept = params\n"
				  "  _G.kept_size = params:getptr('size')\n"
				  "  _G.seen = tostring(params:get('size'))\n"
				  "  return Crate:new()\n"
				  "end)\n"),
			OK);
	EXPECT_FALSE(create("Crate").is_null());
	EXPECT_EQ(global_string("seen"), "4");
	collect();
	EXPECT_EQ(error_of("return kept:get('size')"), "[string \"chunk\"]:2: attempt to use 'get' of a deleted object (Table<String,Variant>)");
	// kept_size came from getptr and refers into the table, so it must be invalidated along with
	// it.
	EXPECT_NE(error_of("return kept_size:get_type()").find("deleted object"), std::string::npos);

	ASSERT_EQ(run("own = Table_String_Variant_()\n"
				  "own:set('size', Variant(9))\n"
				  "made = IAPI_Persist:get_singleton():instance_type('Crate', own)\n"),
			OK);
	// Lua's and yields its last operand only if the earlier ones hold, so 9 proves that an object
	// was made, that the constructor got the script's own table, and that the table is still
	// readable.
	EXPECT_EQ(eval("made ~= nil and kept == own and tostring(own:get('size'))"), "9");
	EXPECT_EQ(lua_gettop(L), 0);
}

// A registration made inside a coroutine belongs to the state: once the
// coroutine has ended and Lua has collected it, the constructor runs on the
// state's own stack.
TEST_F(LuaIAPIFactoryTest, ARegistrationMadeInACoroutineOutlivesTheCoroutine) {
	ASSERT_EQ(run("local co = coroutine.create(function()\n"
				  "  factory:register_type('Crate', function()\n"
				  "    _G.made_on = coroutine.running() and 'a coroutine' or 'the state'\n"
				  "    return Crate:new()\n"
				  "  end)\n"
				  "end)\n"
				  "coroutine.resume(co)\n"),
			OK);
	// co was local to the finished chunk, so this collection can take the coroutine before the
	// constructor is first run.
	collect();
	IAPIRef crate = create("Crate");
	EXPECT_FALSE(crate.is_null());
	EXPECT_EQ(global_string("made_on"), "the state");
	EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaIAPIFactoryTest, ConstructorsThatGiveNoObjectGiveNull) {
	const char *const not_an_object = "Condition ' !is_iobj(ls, -1) ' failed. returned: IRef<IAPI>()";
	struct Case {
		const char *name;
		const char *registration;
		const char *report; // "" for none
		const char *printed; // "" for nothing
	};
	// An error is printed and not reported, a missing result is null in silence, and a value that
	// is no IAPI object is reported. The Vector3 row shows that being an engine type is not
	// enough.
	const Case cases[] = {
		{ "raises", "factory:register_type('Crate', function() error('crate jammed') end)", "", "crate jammed" },
		{ "returns nothing", "factory:register_type('Crate', function() end)", "", "" },
		{ "returns a table", "factory:register_type('Crate', function() return {} end)", not_an_object, "" },
		{ "returns a Vector3", "factory:register_type('Crate', function() return Vector3(1, 2, 3) end)", not_an_object, "" },
		{ "returns a number", "factory:register_type('Crate', function() return 5 end)", not_an_object, "" },
		// No constructor: each creation calls nil.
		{ "has no constructor", "factory:register_type('Crate')", "", "attempt to call a nil value" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run(c.registration), OK);
		// From the second row on, run replaces an existing registration, which makes a report of
		// its own. Starting the recorder afterwards keeps that one out of messages.
		ReportRecorder recorder;
		std::string output;
		EXPECT_TRUE(create("Crate", &output).is_null());
		std::vector<std::string> messages = recorder.messages();
		if (*c.report) {
			EXPECT_EQ(messages, std::vector<std::string>{ c.report });
		} else {
			EXPECT_EQ(messages, std::vector<std::string>());
		}
		if (*c.printed) {
			EXPECT_NE(output.find(c.printed), std::string::npos) << output;
			// The traceback must appear exactly once, so an error printed by two layers would fail
			// here.
			EXPECT_EQ(count_of(output, "stack traceback:"), 1) << output;
		} else {
			EXPECT_EQ(output, "");
		}
		EXPECT_EQ(lua_gettop(L), 0);
	}
}

TEST_F(LuaIAPIFactoryTest, ARegistrationAgainReplacesTheConstructor) {
	// Once this chunk ends, the local f is held strongly only by the registration, which makes
	// watched a test of whether the factory let go of it.
	ASSERT_EQ(run("local function f() _G.made_by = 'f'; return Crate:new() end\n"
				  "watched[f] = true\n"
				  "factory:register_type('Crate', f)\n"),
			OK);
	ReportRecorder recorder;
	ASSERT_EQ(run("factory:register_type('Crate', function() _G.made_by = 'g'; return Crate:new() end)"), OK);
	// The report does not stop the registration: the constructor that runs below is the new one.
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' type_info_table.has(p_type) ' failed." });

	EXPECT_FALSE(create("Crate").is_null());
	EXPECT_EQ(global_string("made_by"), "g");
	// Nothing holds the first constructor any more.
	collect();
	EXPECT_EQ(eval("next(watched)"), "nil");
}

TEST_F(LuaIAPIFactoryTest, NothingIsCreatedOnceTheFactoryIsGone) {
	ASSERT_EQ(run("factory:register_type('Crate', function() return Crate:new() end)"), OK);
	ASSERT_FALSE(create("Crate").is_null());
	collect();

	delete manager;
	// With the pointer cleared, a later delete through it does nothing.
	manager = nullptr;
	EXPECT_EQ(LuaIAPIFactory::get_singleton(), nullptr);
	ReportRecorder recorder;
	EXPECT_TRUE(create("Crate").is_null());
	std::vector<std::string> messages = recorder.messages();
	ASSERT_FALSE(messages.empty());
	EXPECT_EQ(messages.front(), "Condition ' !instance ' failed. returned: IRef<IAPI>()");
}

TEST_F(LuaIAPIFactoryTest, OneFactoryAtATime) {
	ReportRecorder recorder;
	LuaIAPIFactory *first = LuaIAPIFactory::get_singleton();
	{
		// The second factory reports but leaves the singleton alone, both when constructed and
		// when destroyed at the end of this block.
		LuaIAPIFactory second;
		EXPECT_EQ(LuaIAPIFactory::get_singleton(), first);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' instance != 0 ' failed." });
	}
	EXPECT_EQ(LuaIAPIFactory::get_singleton(), first);
	EXPECT_EQ(recorder.messages().back(), "Condition ' instance != this ' failed.");
}
