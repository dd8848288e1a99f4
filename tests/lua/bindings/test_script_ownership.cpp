// Who frees what the wrappers hand to Lua: objects made by `new` belong to
// the script (Quat here: Vector3 binds no `delete`), those made by calling
// the class or `new_local` and class values returned by value to Lua; engine objects that handles hold belong to the
// handles, whatever Lua does; and a freed address leaves tolua++'s caches.
#include <gtest/gtest.h>

#include "fileio/iapi_data.h"
#include "tests/lua/bindings/bindings_test_support.h"
#include "tests/support/report_recorder.h"

#include <tolua++.h>

namespace {

using OwnershipTest = BindingsTest;

TEST_F(OwnershipTest, NewObjectOutlivesItsValueUntilDeleted) {
	ASSERT_EQ(run("q = Quat:new(1, 2, 3, 4)"), OK);
	void *quat = global_object("q");
	ASSERT_EQ(run("q = nil collectgarbage()"), OK);
	EXPECT_EQ(live_blocks("(Quat)(p_x,p_y,p_z,p_w)"), 1);

	set_global_usertype("q", quat, "Quat");
	ASSERT_EQ(run("y = q.y q:delete()"), OK);
	EXPECT_EQ(global_number("y"), 2);
	EXPECT_EQ(live_blocks("(Quat)(p_x,p_y,p_z,p_w)"), 0);
}

TEST_F(OwnershipTest, LuaOwnedValuesGoBackWhenCollected) {
	ASSERT_EQ(run("called = Vector3(1, 2, 3)\n"
				  "made_local = Vector3:new_local(4, 5, 6)\n"
				  "returned = called:cross(made_local)\n"
				  "copied = Variant(called):get_vector3()"),
			OK);
	EXPECT_EQ(live_blocks("(Vector3)(p_x,p_y,p_z)"), 2);
	EXPECT_EQ(live_blocks("(Vector3)(tolua_ret)"), 2);
	ASSERT_EQ(run("called, made_local, returned, copied = nil collectgarbage()"), OK);
	EXPECT_EQ(live_blocks("(Vector3)(p_x,p_y,p_z)"), 0);
	EXPECT_EQ(live_blocks("(Vector3)(tolua_ret)"), 0);
}

// Vector3, Color and Variant values that Lua owns live inside their
// userdata: one value for every way of naming it, Lua's already, and gone in
// the collection that finds it unreachable.
TEST_F(OwnershipTest, KeptValuesAreTheirUserdata) {
	ASSERT_EQ(run("v = Vector3(1, 2, 3)\n"
				  "same = tolua.cast(v, 'Vector3') == v and tolua.cast(v, 'const Vector3') == v\n"
				  "taken = tolua.takeownership(v) or tolua.takeownership(Color(1, 2, 3))\n"
				  "sum = (v + v).z + Color(1, 2, 3).b + Variant(v):get_vector3().y"),
			OK);
	EXPECT_TRUE(global_true("same"));
	EXPECT_FALSE(global_true("taken"));
	EXPECT_EQ(global_number("sum"), 6 + 3 + 2);
	EXPECT_EQ(live_blocks("(Vector3)(p_x,p_y,p_z)"), 1);
	ASSERT_EQ(run("v = nil collectgarbage()"), OK);
	EXPECT_EQ(live_blocks("(Vector3)(p_x,p_y,p_z)"), 0);
	EXPECT_EQ(live_blocks("(Vector3)(tolua_ret)"), 0);
}

// Vector3 and Color bind no `delete`: a value made by `new` goes back only
// through tolua.takeownership, though their classes have no finalizer (their
// kept values need none). Taken, it is freed once it is unreachable, or when
// the state closes; given back by releaseownership, it is C's again.
TEST_F(OwnershipTest, NewValueTakenByLuaIsFreedThoughItsClassHasNoFinalizer) {
	const char *const collect = "collectgarbage() collectgarbage()";
	ASSERT_EQ(run("v = Vector3:new(1, 2, 3) c = Color:new(1, 2, 3)\n"
				  "taken = tolua.takeownership(v) and tolua.takeownership(c)\n"
				  "again = tolua.takeownership(v)"),
			OK);
	EXPECT_TRUE(global_true("taken"));
	EXPECT_FALSE(global_true("again"));
	ASSERT_EQ(run(collect), OK);
	EXPECT_EQ(live_blocks("(Vector3)(p_x,p_y,p_z)"), 1);
	ASSERT_EQ(run(std::string("y = v.y v, c = nil ") + collect), OK);
	EXPECT_EQ(global_number("y"), 2);
	EXPECT_EQ(live_blocks("(Vector3)(p_x,p_y,p_z)"), 0);
	EXPECT_EQ(live_blocks("(Color)(p_r,p_g,p_b,p_a)"), 0);

	ASSERT_EQ(run("kept = Vector3:new(4, 5, 6) tolua.takeownership(kept)\n"
				  "given = Vector3:new(7, 8, 9) tolua.takeownership(given) tolua.releaseownership(given)\n"
				  "given_address = given given = nil collectgarbage() collectgarbage()"),
			OK);
	EXPECT_EQ(live_blocks("(Vector3)(p_x,p_y,p_z)"), 2);
	Vector3 *given = static_cast<Vector3 *>(global_object("given_address"));
	lua_close(L); // finalizes what Lua still owns
	L = nullptr;
	EXPECT_EQ(live_blocks("(Vector3)(p_x,p_y,p_z)"), 1);
	pool_delete(given);
	L = LuaManager::create_lua_state();
	ASSERT_NE(L, nullptr);
}

// A kept Variant's destructor runs when Lua collects it and when a script
// deletes it, which leaves a dead reference. (The object's own userdata
// lets go of its handle some collections after it goes.)
TEST_F(OwnershipTest, KeptVariantReleasesWhatItHolds) {
	const char *const collect = "for i = 1, 4 do collectgarbage() end";
	ASSERT_EQ(run("v = Variant(IAPIData())"), OK);
	ASSERT_EQ(run(collect), OK);
	EXPECT_EQ(live_blocks("(IAPIData)()"), 1);
	ASSERT_EQ(run(std::string("v = nil ") + collect), OK);
	EXPECT_EQ(live_blocks("(IAPIData)()"), 0);

	ASSERT_EQ(run(std::string("v = Variant(IAPIData()) ") + collect), OK);
	EXPECT_EQ(live_blocks("(IAPIData)()"), 1);
	ASSERT_EQ(run("v:delete()"), OK);
	EXPECT_EQ(live_blocks("(IAPIData)()"), 0);
	EXPECT_EQ(raised("return v:get_int()"), "attempt to use 'get_int' of a deleted object (Variant)");
	EXPECT_EQ(raised("return Variant(1):get_int() + Variant.get_int(v)"),
			"error in function 'get_int'.\n     argument #1 is 'Variant (deleted object)'; 'const Variant' expected.\n");
}

TEST_F(OwnershipTest, DeletedValueIsNotFreedAgainNorUsable) {
	ASSERT_EQ(run("q = Quat(1, 2, 3, 4)\n"
				  "q:delete()\n"
				  "collectgarbage()"),
			OK);
	EXPECT_EQ(live_blocks("(Quat)(p_x,p_y,p_z,p_w)"), 0);
	// Whatever a script does with it, it gets an error naming what it was,
	// not freed memory.
	EXPECT_EQ(raised("return q:length()"), "attempt to use 'length' of a deleted object (Quat)");
	EXPECT_EQ(raised("return Quat.length(q)"), "error in function 'length'.\n     argument #1 is 'Quat (deleted object)'; 'const Quat' expected.\n");
	EXPECT_EQ(raised("return Quat(1, 2, 3, 4):dot(q)"), "error in function 'dot'.\n     argument #2 is 'Quat (deleted object)'; 'const Quat' expected.\n");
}

TEST_F(OwnershipTest, CollectorLeavesAnObjectToItsHandles) {
	ASSERT_EQ(run("d = IAPIData()"), OK); // Lua's, until a handle takes it
	IAPIData *data = static_cast<IAPIData *>(global_object("d"));
	{
		IObjRef handle(data);
		ASSERT_EQ(run("d:set('speed', Variant(4))\n"
					  "d = nil collectgarbage() collectgarbage()"),
				OK);
		EXPECT_EQ(live_blocks("(IAPIData)()"), 1);
		EXPECT_EQ(static_cast<IAPI *>(handle.ptr())->get("speed").get_int(), 4);
	}
	EXPECT_EQ(live_blocks("(IAPIData)()"), 0); // the last handle deleted it
}

// A Lua-owned object that the script hands to an engine handle is the
// handles' from then on: its userdata's box keeps it alive, and Lua's
// collectors, in whatever order they run, free it once.
TEST_F(OwnershipTest, ALuaOwnedObjectGivenToAHandleIsFreedOnceByItsHandles) {
	const char *const cases[] = {
		"d = IAPIData() l = List_IAPIRef_() l:push_back(d)", // a handle in a list Lua owns
		"d = IAPIData() l = List_IAPIRef_() l:push_back(d) l = nil", // the list goes first
		"d = IAPIData() List_IAPIRef_():push_back(d)", // a handle for the length of a call
		"d = IAPIData() v = Variant(d) d = nil", // a Variant's handle outlives the userdata
	};
	for (const char *c : cases) {
		SCOPED_TRACE(c);
		ASSERT_EQ(run(c), OK);
		ASSERT_EQ(run("collectgarbage() collectgarbage()"), OK);
		EXPECT_EQ(live_blocks("(IAPIData)()"), int(global_nil("d") && global_nil("v") ? 0 : 1));
		lua_close(L); // finalizes what is left, in Lua's own order
		L = nullptr;
		EXPECT_EQ(live_blocks("(IAPIData)()"), 0);
		L = LuaManager::create_lua_state();
		ASSERT_NE(L, nullptr);
	}
}

TEST_F(OwnershipTest, DeleteOfAnObjectThatHandlesHoldReportsAndLeavesIt) {
	ASSERT_EQ(run("d = IAPIData:new()"), OK);
	IAPIData *data = static_cast<IAPIData *>(global_object("d"));
	{
		IObjRef handle(data);
		ReportRecorder recorder;
		ASSERT_EQ(run("d:delete()"), OK);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "delete of an object that handles hold: the last handle deletes it" });
		EXPECT_EQ(live_blocks("(IAPIData)()"), 1);
		EXPECT_EQ(handle->get_type(), "IAPIData");
	}
	EXPECT_EQ(live_blocks("(IAPIData)()"), 0);
}

TEST_F(OwnershipTest, FreedAddressGetsAFreshUserdata) {
	struct Case {
		const char *make;
		const char *free;
	};
	const Case cases[] = {
		{ "v = Quat:new(1, 2, 3, 4)", "v:delete()" },
		{ "v = Quat(1, 2, 3, 4)", "kept = nil v = nil collectgarbage()" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.make);
		ASSERT_EQ(run(std::string(c.make) + "\n"
											"tolua.setpeer(v, { tag = 'old' })\n"
											"kept = v"),
				OK);
		void *quat = global_object("v");
		ASSERT_EQ(run(c.free), OK);
		// What a new object at the same address would be pushed as.
		set_global_usertype("w", quat, "Quat");
		ASSERT_EQ(run("fresh = w ~= kept and tolua.getpeer(w) == nil"), OK);
		EXPECT_TRUE(global_true("fresh"));
		ASSERT_EQ(run("w, kept = nil collectgarbage()"), OK);
	}
}

// A kept value enters the table of values by address only once it is handed
// out; from then on a push of its address - the engine calling a script's
// override with it, tolua.cast - gives the value itself. One that went,
// deleted or collected, leaves nothing there: a new value at its address,
// handed out the same way, comes back as itself, alive, whether or not it
// was used before.
TEST_F(OwnershipTest, KeptValueHandedOutComesBackAsItself) {
	ASSERT_EQ(run("keeper = Lua__IAPIData:new()\n"
				  "tolua.setpeer(keeper, { set = function(self, path, value) received = value end })\n"
				  "keeper:tolua__set_instance(keeper)"),
			OK);
	struct Case {
		const char *hand; // gives received the value pushed by its address
		const char *drop;
	};
	const char *const deleted = "v:delete() dead = not pcall(function() return received:get_int() end)\n"
								"v, received = nil collectgarbage() collectgarbage()";
	const char *const collected = "dead = true v, received = nil collectgarbage() collectgarbage()";
	const Case cases[] = {
		{ "IAPI.set(keeper, 'x', v)", deleted },
		{ "IAPI.set(keeper, 'x', v)", collected },
		{ "received = tolua.cast(v, 'const Variant')", deleted },
		{ "received = tolua.cast(v, 'const Variant')", collected },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.hand) + " / " + c.drop);
		for (const char *before : { "", "v:get_int() v:get_type()" }) {
			SCOPED_TRACE(before);
			ASSERT_EQ(run(std::string("v = Variant(7) ") + before + " " + c.hand + " same = received == v"), OK);
			EXPECT_TRUE(global_true("same"));
			void *address = global_object("v");
			describing_pool()->reuse_type = "(Variant)(p_v)";
			ASSERT_EQ(run(c.drop), OK);
			EXPECT_TRUE(global_true("dead"));
			ASSERT_NE(describing_pool()->held, nullptr);

			ASSERT_EQ(run(std::string("received = nil v = Variant(8) ") + before), OK);
			ASSERT_EQ(global_object("v"), address);
			ASSERT_EQ(run(std::string(c.hand) + " same = received == v and received:get_int() == 8"), OK);
			EXPECT_TRUE(global_true("same"));
			ASSERT_EQ(run("v, received = nil collectgarbage() collectgarbage()"), OK);
		}
	}
	EXPECT_EQ(live_blocks("(Variant)(p_v)"), 0);
	ASSERT_EQ(run("keeper:delete()"), OK);
}

TEST_F(OwnershipTest, CollectorCalledByAScriptFreesOnlyWhatLuaOwns) {
	ASSERT_EQ(run("collect = Quat['.collector']\n"
				  "kept = Quat:new(1, 2, 3, 4)\n"
				  "collect(kept)\n" // the script's own: not Lua's to free
				  "collect(Vector3(1, 2, 3))\n" // not a Quat
				  "collect(5)\n"
				  "owned = Quat(5, 6, 7, 8)\n"
				  "collect(owned)\n" // Lua's: freed, and only once
				  "collect(owned)\n"
				  "collectgarbage()"),
			OK);
	EXPECT_EQ(live_blocks("(Quat)(p_x,p_y,p_z,p_w)"), 1);
	ASSERT_EQ(run("y = kept.y kept:delete()"), OK);
	EXPECT_EQ(global_number("y"), 2);
	EXPECT_EQ(live_blocks("(Quat)(p_x,p_y,p_z,p_w)"), 0);
}

TEST_F(OwnershipTest, AllocationFailurePushesNil) {
	describing_pool()->refuse_objects = true;
	Error status = run("made = Vector3:new(1, 2, 3)\n"
					   "called = Vector3(1, 2, 3)\n"
					   "handler = LuaSignalHandler:create()");
	describing_pool()->refuse_objects = false;
	EXPECT_EQ(status, OK);
	for (const char *name : { "made", "called", "handler" })
		EXPECT_TRUE(global_nil(name)) << name;
}

} // namespace
