/*
 * Checks that a Lua value stays alive while C++ holds it, through LuaSlot copies and through
 * connections made by LuaSignalHandler. The slot tests leave a value reachable only from slots,
 * then release these and ask collected() whether it is gone, with slot_counts() telling how many
 * shared counts remain. The handler tests build on the same fixture: connect() hands a global
 * function to the handler, emissions append to the script's received table, and received() reads
 * that back as text.
 */
#include <gtest/gtest.h>

#include "lua/lua_slot.h"
#include "tests/lua/script_test_support.h"
#include "tests/support/report_recorder.h"

namespace {

class LuaSlotTest : public ScriptTest {
protected:
	// A slot on the global p_name, which the script then forgets: only the
	// slot (and watched[p_name], weakly) refers to the value afterwards.
	LuaSlot slot_on(const char *p_name) {
		// The slot takes its reference while the stack and the global still hold the value; both
		// let go afterwards. The stack ends at the height it started with.
		lua_getglobal(L, p_name);
		LuaSlot slot(L, -1);
		lua_pop(L, 1);
		lua_pushnil(L);
		lua_setglobal(L, p_name);
		return slot;
	}
};

TEST_F(LuaSlotTest, LastCopyReleasesTheValue) {
	ASSERT_EQ(run("t = {} watched.t = t"), OK);
	LuaSlot *first = new LuaSlot(slot_on("t"));
	LuaSlot second(*first);
	LuaSlot third;
	third = second;
	EXPECT_EQ(slot_counts(), 1); // the copies share one count

	delete first;
	EXPECT_FALSE(collected("t"));
	second.release();
	EXPECT_FALSE(second.is_valid());
	EXPECT_FALSE(collected("t"));

	third.push();
	lua_getfield(L, LUA_GLOBALSINDEX, "watched");
	lua_getfield(L, -1, "t");
	EXPECT_TRUE(lua_rawequal(L, -1, -3)); // push gives the very value back
	// The stack's own references must go, or the value would outlive the last release below.
	lua_settop(L, 0);

	third.release();
	EXPECT_TRUE(collected("t"));
	EXPECT_EQ(slot_counts(), 0);
}

TEST_F(LuaSlotTest, SetReleasesTheOldValueFirst) {
	ASSERT_EQ(run("t1 = {} watched.t1 = t1 t2 = {} watched.t2 = t2"), OK);
	LuaSlot slot = slot_on("t1");
	LuaSlot t2 = slot_on("t2");
	t2.push();
	// slot takes its own reference to the second table, so after the pop and the release below it
	// is the only holder. One count is left, since t1's went with the old value.
	slot.set(L, -1);
	lua_pop(L, 1);
	t2.release();

	EXPECT_TRUE(collected("t1"));
	EXPECT_FALSE(collected("t2"));
	EXPECT_EQ(slot_counts(), 1);
}

TEST_F(LuaSlotTest, NilAndEmptySlots) {
	lua_pushnil(L);
	// luaL_ref answers nil with LUA_REFNIL and stores nothing, yet the slot is valid: holding nil
	// differs from being empty.
	LuaSlot nil_slot(L, -1);
	lua_pop(L, 1);
	EXPECT_TRUE(nil_slot.is_valid());
	EXPECT_EQ(nil_slot.get_ref(), LUA_REFNIL);

	// Copies and releases of an empty slot touch nothing.
	ReportRecorder recorder;
	LuaSlot empty;
	LuaSlot copy(empty);
	copy = empty;
	copy.release();
	empty.release();
	EXPECT_FALSE(copy.is_valid());
	EXPECT_EQ(copy.get_state(), nullptr);
	EXPECT_EQ(slot_counts(), 1); // only the nil slot's
	EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(LuaSlotTest, RefusedCountLeavesTheSlotEmptyAndTheValueFree) {
	ASSERT_EQ(run("t = {} watched.t = t"), OK);
	// A free registry slot, so that taking the reference allocates nothing
	// and the refused allocation is the count's.
	lua_pushboolean(L, 1);
	luaL_unref(L, LUA_REGISTRYINDEX, luaL_ref(L, LUA_REGISTRYINDEX));

	ReportRecorder recorder;
	// Refusal starts at the number of allocations made so far; -1 ends it before the checks.
	pool()->fail_from = pool()->allocations;
	LuaSlot slot = slot_on("t");
	pool()->fail_from = -1;

	EXPECT_FALSE(slot.is_valid());
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !new_count ' failed." });
	// A reference left behind in the registry would keep t alive here.
	EXPECT_TRUE(collected("t"));
	EXPECT_EQ(lua_gettop(L), 0);
}

/* Signal handlers */

class LuaSignalHandlerTest : public LuaSlotTest {
protected:
	IntSignal signal;
	// Null when there is nothing for TearDown to delete; a test that destroys the handler itself
	// must reset it.
	LuaSignalHandler *handler = nullptr;

	void SetUp() override {
		LuaSlotTest::SetUp();
		handler = LuaSignalHandler::create();
		ASSERT_EQ(run("received = {}\n"
					  "function on_value(v) table.insert(received, v) end\n"
					  "watched.on_value = on_value\n"),
				OK);
	}
	void TearDown() override {
		if (handler)
			pool_delete(handler);
		LuaSlotTest::TearDown();
	}

	int connect(const char *p_global, const char *p_type) {
		lua_getglobal(L, p_global);
		int id = handler->connect_signal(L, &signal, p_type, -1);
		lua_pop(L, 1);
		return id;
	}
	std::string received() {
		EXPECT_EQ(run("text = table.concat(received, ',')"), OK);
		return global_string("text");
	}
};

TEST_F(LuaSignalHandlerTest, ConnectionCarriesEmissionsUntilCleared) {
	ASSERT_NE(handler, nullptr);
	int id = connect("on_value", INT_SIGNAL_TYPE);
	ASSERT_GE(id, 0);
	EXPECT_EQ(slot_counts(), 1); // the connection's copy; the local one is gone

	signal.call(7);
	signal.call(8);
	EXPECT_EQ(received(), "7,8");

	// The id is the signal's own: disconnecting it ends the connection.
	signal.disconnect(id);
	signal.call(9);
	EXPECT_EQ(received(), "7,8");
	EXPECT_EQ(slot_counts(), 0);

	connect("on_value", INT_SIGNAL_TYPE);
	handler->clear_connections();
	signal.call(10);
	EXPECT_EQ(received(), "7,8");
	EXPECT_EQ(slot_counts(), 0);
}

TEST_F(LuaSignalHandlerTest, UnknownTypeConnectsNothingAndKeepsNothing) {
	EXPECT_EQ(connect("on_value", "Signal<Method1<int>>"), -1); // no space: another name
	EXPECT_EQ(slot_counts(), 0);
	// With the global gone only the weak entry in watched is left, so a reference kept by the
	// failed connection would show.
	ASSERT_EQ(run("on_value = nil"), OK);
	EXPECT_TRUE(collected("on_value"));
	signal.call(1);
	EXPECT_EQ(received(), "");
}

TEST_F(LuaSignalHandlerTest, DestroyedHandlerDisconnectsEverything) {
	connect("on_value", INT_SIGNAL_TYPE);
	pool_delete(handler);
	handler = nullptr;
	signal.call(3);
	EXPECT_EQ(received(), "");
	EXPECT_EQ(slot_counts(), 0);
}

TEST_F(LuaSignalHandlerTest, HandlerMadeByAScriptLivesWhileTheScriptHoldsIt) {
	set_global_usertype("sig", &signal, INT_SIGNAL_TYPE);
	ASSERT_EQ(run("h = LuaSignalHandler:create()\n"
				  "id = h:connect_signal(sig, 'Signal<Method1<int> >', on_value)\n"
				  "not_a_signal = h:connect_signal({}, 'Signal<Method1<int> >', on_value)\n"),
			OK);
	EXPECT_GE(global_number("id"), 0);
	EXPECT_EQ(global_number("not_a_signal"), -1);
	EXPECT_EQ(TestSignalHandler::created, 2); // the fixture's and the script's

	signal.call(1);
	// A full collection between two emissions: h alone must keep the handler, and with it the
	// connection, alive.
	lua_gc(L, LUA_GCCOLLECT, 0);
	signal.call(2);
	EXPECT_EQ(received(), "1,2");

	ASSERT_EQ(run("h = nil"), OK);
	lua_gc(L, LUA_GCCOLLECT, 0);
	// Only the script's handler has died; the fixture's lives until TearDown.
	EXPECT_EQ(TestSignalHandler::destroyed, 1);
	signal.call(3);
	EXPECT_EQ(received(), "1,2");
	EXPECT_EQ(slot_counts(), 0);
}

TEST_F(LuaSignalHandlerTest, NoCreatorMakesNoHandler) {
	LuaSignalHandler::create_func = nullptr;
	ReportRecorder recorder;
	EXPECT_EQ(LuaSignalHandler::create(), nullptr);
	ASSERT_EQ(run("h = LuaSignalHandler:create()"), OK);
	// One report comes from the C++ call and one from the script's, which gets nil instead of an
	// error.
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !create_func ' failed. returned: 0", "Condition ' !create_func ' failed. returned: 0" }));
	lua_getglobal(L, "h");
	EXPECT_TRUE(lua_isnil(L, -1));
	lua_pop(L, 1);
}

} // namespace
