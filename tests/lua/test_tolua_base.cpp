/*
 * Checks how a C++ object hands its virtual methods over to a Lua instance, using a small class
 * and a script subclass of it bound through tolua++. A script calls tolua__set_instance to bind an
 * instance to the object; from then on each virtual call asks push_lua_method for a Lua version
 * and falls back to the C++ one when there is none. The fixture registers the class, makes one
 * object from the pool and publishes it as the global obj. The tests cover method lookup, errors
 * raised in overrides, pure virtual methods, and the release of the instance and the signal
 * connections when the object is destroyed. The last test covers how arguments are pushed when an
 * earlier value has the same address.
 */
#include <gtest/gtest.h>

#include "lua/tolua_base.h"
#include "tests/lua/script_test_support.h"
#include "tests/support/report_recorder.h"

#include <tolua++.h>

namespace {

// An engine class with an ordinary and a pure virtual method.
class Greeter {
public:
	virtual int greet(int p_times) { return p_times * 10; }
	virtual String name() = 0;
	virtual ~Greeter() {}
};

// Its script subclass, written the way the generated ones are.
class Lua__Greeter : public Greeter, public ToluaBase {
public:
	// Counts destructor runs over all objects of the class, which is why SetUp sets it back to 0.
	static int destroyed;

	int greet(int p_times) override {
		// On success the function and the instance are on the stack, so with p_times pushed
		// lua_call takes 2 arguments; name() below adds nothing and passes 1. lua_call is not
		// protected, so an error in the Lua method passes straight through to the nearest
		// protected call further out.
		if (push_lua_method("greet")) {
			lua_State *state = get_tolua_state();
			lua_pushnumber(state, p_times);
			lua_call(state, 2, 1);
			int result = int(lua_tonumber(state, -1));
			lua_pop(state, 1);
			return result;
		}
		return Greeter::greet(p_times);
	}
	String name() override {
		if (push_lua_method("name")) {
			lua_State *state = get_tolua_state();
			lua_call(state, 1, 1);
			// A result that is neither a string nor a number gives null here and is read as empty
			// text. The String is made before the pop, because Lua keeps the characters valid only
			// while the value is on the stack.
			const char *text = lua_tostring(state, -1);
			String result = String::from_utf8(text ? text : "");
			lua_pop(state, 1);
			return result;
		}
		// Comes back only when no instance is bound; with one bound it raises a Lua error. The
		// empty String is the answer for the unbound object.
		pure_virtual_called("Greeter::name");
		return String();
	}
	~Lua__Greeter() override { destroyed++; }
};

int Lua__Greeter::destroyed = 0;

// The userdata holds a bare address, stored as a Lua__Greeter pointer. It has to be cast back to
// that very class before it is converted to a base, because the two bases lie at different offsets
// in the object.
static Lua__Greeter *greeter_self(lua_State *p_state) {
	return static_cast<Lua__Greeter *>(tolua_tousertype(p_state, 1, nullptr));
}

// obj:greet(n): the bound engine method, a native function.
static int greeter_greet(lua_State *p_state) {
	// This call is virtual, so it enters Lua__Greeter::greet again. If push_lua_method took this
	// bound function for an override, the two would call each other without end; the case bound to
	// its own userdata covers that.
	Greeter *self = greeter_self(p_state);
	lua_pushnumber(p_state, self->greet(int(lua_tonumber(p_state, 2))));
	return 1;
}

// obj:tolua__set_instance(instance)
static int greeter_set_instance(lua_State *p_state) {
	greeter_self(p_state)->tolua__set_instance(p_state, 2);
	return 0;
}

class ToluaBaseTest : public ScriptTest {
protected:
	Lua__Greeter *obj = nullptr;

	void SetUp() override {
		ScriptTest::SetUp();
		Lua__Greeter::destroyed = 0;
		// The type name has to be registered before tolua_cclass can build the class on it. The
		// inner begin and end put the two functions into the class table, the outer pair puts the
		// class among the globals.
		tolua_usertype(L, "Lua__Greeter");
		tolua_module(L, nullptr, 0);
		tolua_beginmodule(L, nullptr);
		tolua_cclass(L, "Lua__Greeter", "Lua__Greeter", "", nullptr);
		tolua_beginmodule(L, "Lua__Greeter");
		tolua_function(L, "greet", greeter_greet);
		tolua_function(L, "tolua__set_instance", greeter_set_instance);
		tolua_endmodule(L);
		tolua_endmodule(L);

		obj = pool_new(Lua__Greeter);
		set_global_usertype("obj", obj, "Lua__Greeter");
	}
	void TearDown() override {
		// Null after destroy(), so the object is not deleted twice. It must go before
		// ScriptTest::TearDown, since its destruction still runs Lua code.
		if (obj)
			pool_delete(obj);
		ScriptTest::TearDown();
	}

	void destroy() {
		pool_delete(obj);
		obj = nullptr;
	}

	// Calls greet as the engine does, inside a protected call; the result,
	// or the error's text in r_error.
	int engine_greet(int p_times, std::string *r_error = nullptr) {
		// lua_cpcall passes a single pointer, so the object, the argument and the result travel in
		// one struct. The result stays 0 if greet raises.
		struct Call {
			Lua__Greeter *obj;
			int times;
			int result;
		} call = { obj, p_times, 0 };
		int status = lua_cpcall(
				L, [](lua_State *p_state) {
					Call *c = static_cast<Call *>(lua_touserdata(p_state, 1));
					c->result = static_cast<Greeter *>(c->obj)->greet(c->times);
					return 0;
				},
				&call);
		// A failed call leaves its error value on top of the stack. The text has to be copied out
		// before lua_settop clears it.
		if (r_error)
			*r_error = status ? lua_tostring(L, -1) : "";
		lua_settop(L, 0);
		return call.result;
	}
};

TEST_F(ToluaBaseTest, OverridesAreLookedUpOnEveryCall) {
	struct Case {
		const char *what;
		const char *bind; // run before the first call
		const char *change; // run between the two calls
		int first, second; // greet(3), twice
	};
	// greet(3) gives 30 from the C++ method, 4 from n + 1 and -3 from -n. The third case gets 30
	// first and -3 after the class has gained the method, so a failed lookup must not be
	// remembered.
	const Case cases[] = {
		{ "never bound", "", "", 30, 30 },
		{ "class defines greet",
				"Class = {} function Class.greet(self, n) return n + 1 end\n"
				"inst = setmetatable({}, { __index = Class }) obj:tolua__set_instance(inst)",
				"", 4, 4 },
		{ "greet added after binding",
				"Class = {} inst = setmetatable({}, { __index = Class }) obj:tolua__set_instance(inst)",
				"function Class.greet(self, n) return -n end", 30, -3 },
		{ "bound to its own userdata: only the native method",
				"obj:tolua__set_instance(obj)", "", 30, 30 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ASSERT_EQ(run(c.bind), OK);
		EXPECT_EQ(engine_greet(3), c.first);
		ASSERT_EQ(run(c.change), OK);
		EXPECT_EQ(engine_greet(3), c.second);
		EXPECT_EQ(lua_gettop(L), 0);
		// The next case needs an object with no instance bound, and the global obj must follow,
		// since its old userdata holds the address of the deleted object.
		destroy();
		obj = pool_new(Lua__Greeter);
		set_global_usertype("obj", obj, "Lua__Greeter");
	}
}

TEST_F(ToluaBaseTest, OverrideGetsTheInstanceFirst) {
	ASSERT_EQ(run("Class = {} function Class.greet(self, n) seen_self = (self == inst) return n end\n"
				  "inst = setmetatable({}, { __index = Class }) obj:tolua__set_instance(inst)"),
			OK);
	engine_greet(1);
	lua_getglobal(L, "seen_self");
	EXPECT_TRUE(lua_toboolean(L, -1));
	lua_pop(L, 1);
}

TEST_F(ToluaBaseTest, OverrideErrorsReachTheNearestProtectedCall) {
	// A field named greet counts as the override even when it is not a function. Calling the
	// number raises an error instead of falling back to the C++ method.
	ASSERT_EQ(run("obj:tolua__set_instance({ greet = 5 })"), OK);
	std::string error;
	engine_greet(3, &error);
	EXPECT_NE(error.find("attempt to call a number value"), std::string::npos) << error;

	ASSERT_EQ(run("obj:tolua__set_instance({ greet = function() error('greet failed') end })"), OK);
	engine_greet(3, &error);
	EXPECT_NE(error.find("greet failed"), std::string::npos) << error;
}

TEST_F(ToluaBaseTest, PureVirtualMethodNeedsALuaMethod) {
	ASSERT_EQ(run("obj:tolua__set_instance({ name = function() return 'from lua' end })"), OK);
	EXPECT_EQ(utf8_of(obj->name()), "from lua");

	ASSERT_EQ(run("obj:tolua__set_instance({})"), OK);
	// With an instance bound, the missing method raises a Lua error, so the call needs a protected
	// call around it; without one Lua would end in its panic function. The call above needs none
	// because its override exists and does not raise.
	int status = lua_cpcall(
			L, [](lua_State *p_state) {
				static_cast<Greeter *>(static_cast<Lua__Greeter *>(lua_touserdata(p_state, 1)))->name();
				return 0;
			},
			obj);
	EXPECT_EQ(status, LUA_ERRRUN);
	EXPECT_STREQ(lua_tostring(L, -1), "pure-virtual method Greeter::name not implemented.");
	lua_settop(L, 0);
}

TEST_F(ToluaBaseTest, UnboundPureVirtualCallReportsOnceAndReturns) {
	ReportRecorder recorder;
	// No protected call is needed, as an unbound object reports instead of raising. The second
	// call is silent: the report is made once for each object.
	EXPECT_EQ(utf8_of(obj->name()), "");
	EXPECT_EQ(utf8_of(obj->name()), "");
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Lua__Greeter has no Lua method for 'name': no Lua class is bound to the object and the method has no engine implementation, so the call is skipped." });
	// Another unbound object is another fault: it reports its own.
	Lua__Greeter other;
	EXPECT_EQ(utf8_of(other.name()), "");
	EXPECT_EQ(recorder.count(), 2u);
}

TEST_F(ToluaBaseTest, DestructionFinalizesReleasesAndDisconnects) {
	IntSignal signal;
	// Clearing the global inst leaves the object's own reference as the one thing that keeps the
	// table alive.
	ASSERT_EQ(run("hits = 0\n"
				  "inst = {} watched.inst = inst obj:tolua__set_instance(inst) inst = nil\n"
				  "function on_value(v) hits = hits + v end"),
			OK);
	lua_getglobal(L, "on_value");
	ASSERT_GE(obj->get_signal_handler()->connect_signal(L, &signal, INT_SIGNAL_TYPE, -1), 0);
	lua_pop(L, 1);
	signal.call(1);
	EXPECT_FALSE(collected("inst")); // the object's reference holds it
	EXPECT_EQ(global_number("finalize_calls"), 0);

	destroy();
	EXPECT_EQ(global_number("finalize_calls"), 1);
	EXPECT_EQ(global_string("finalized"), "inst");
	EXPECT_EQ(TestSignalHandler::destroyed, 1);
	EXPECT_EQ(Lua__Greeter::destroyed, 1);
	EXPECT_TRUE(collected("inst"));
	// The connection must be gone with the object. Were on_value still called, hits would go from
	// 1 to 11.
	signal.call(10);
	EXPECT_EQ(global_number("hits"), 1);
	EXPECT_EQ(slot_counts(), 0);
	EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ToluaBaseTest, RaisingFinalizerStillDestroysTheObject) {
	ASSERT_EQ(run("class.finalize = function() error('finalize failed') end\n"
				  "inst = {} watched.inst = inst obj:tolua__set_instance(inst) inst = nil"),
			OK);
	testing::internal::CaptureStdout();
	// The error of the finalizer is printed with its traceback and goes no further, so the steps
	// after it still run: the instance is released and the signal handler destroyed.
	destroy();
	std::string output = testing::internal::GetCapturedStdout();
	EXPECT_NE(output.find("finalize failed"), std::string::npos) << output;
	EXPECT_NE(output.find("stack traceback:"), std::string::npos) << output;
	EXPECT_EQ(Lua__Greeter::destroyed, 1);
	EXPECT_EQ(TestSignalHandler::destroyed, 1);
	EXPECT_TRUE(collected("inst"));
	EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ToluaBaseTest, RebindingReleasesTheFirstInstance) {
	ASSERT_EQ(run("a = {} watched.a = a obj:tolua__set_instance(a) a = nil\n"
				  "b = {} watched.b = b obj:tolua__set_instance(b) b = nil"),
			OK);
	// Binding b drops the reference to a without finalizing it. The count of 1 after destroy()
	// belongs to b alone.
	EXPECT_TRUE(collected("a"));
	EXPECT_FALSE(collected("b"));
	destroy();
	EXPECT_EQ(global_string("finalized"), "b");
	EXPECT_EQ(global_number("finalize_calls"), 1);
	EXPECT_TRUE(collected("b"));
}

TEST_F(ToluaBaseTest, UnboundObjectFinalizesNothing) {
	destroy();
	EXPECT_EQ(global_number("finalize_calls"), 0);
	EXPECT_EQ(TestSignalHandler::destroyed, 1);
	EXPECT_EQ(Lua__Greeter::destroyed, 1);
}

// An override's argument pushed where a value of an earlier one is still
// listed by its address (a temporary of the caller's, made again at the same
// place): the push leaves the caller's stack as it was and adds exactly one
// value of the type asked for, whichever class the earlier value had.
TEST_F(ToluaBaseTest, ArgumentsPushOneValueOverAnEarlierOneAtTheirAddress) {
	tolua_usertype(L, "Callback");
	tolua_usertype(L, "Point");
	struct Case {
		const char *name;
		const char *earlier; // the type of the value left at the address
		const char *pushed;
		const char *seen; // the type the pushed value has
	};
	const Case cases[] = {
		{ "the same class, without supertypes", "const Callback", "const Callback", "const Callback" },
		{ "another class, without supertypes", "const Point", "const Callback", "const Callback" },
		// The value already of a class derived from the one asked for stays.
		{ "a class with supertypes, then its const form", "Callback", "const Callback", "Callback" },
	};
	// Only its address matters: each push below names this same place, as a temporary made again
	// at the same spot would.
	long place = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		lua_settop(L, 0);
		script_push_argument(L, &place, c.earlier);
		lua_setglobal(L, "earlier");
		lua_pushstring(L, "caller's");
		script_push_argument(L, &place, c.pushed);
		ASSERT_EQ(lua_gettop(L), 2);
		EXPECT_STREQ(lua_tostring(L, 1), "caller's");
		EXPECT_EQ(tolua_tousertype(L, 2, nullptr), &place);
		// tolua++ keeps the type name in the registry under the metatable itself, so looking the
		// metatable up there gives the name of the type the value really has.
		ASSERT_TRUE(lua_getmetatable(L, 2));
		lua_rawget(L, LUA_REGISTRYINDEX);
		EXPECT_STREQ(lua_tostring(L, -1), c.seen);
		lua_pop(L, 1);
		// Pushed again, the same value comes back.
		script_push_argument(L, &place, c.pushed);
		ASSERT_EQ(lua_gettop(L), 3);
		EXPECT_TRUE(lua_rawequal(L, 2, 3));
		lua_settop(L, 0);
		ASSERT_EQ(run("collectgarbage('collect')"), OK);
	}
	script_push_argument(L, nullptr, "const Callback");
	EXPECT_TRUE(lua_isnil(L, -1));
	lua_settop(L, 0);
}

} // namespace
