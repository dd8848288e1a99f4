#include <gtest/gtest.h>

#include <string>

#include "lua/lua_variant.h"
#include "tests/lua/lua_test_support.h"
#include "tests/support/report_recorder.h"

#include <tolua++.h>

namespace {

// Hands out slots from a small table, like the object registry does.
class SlotOwner : public IObjOwner {
public:
	IObjShared slots[8];

	void lock() override {}
	void unlock() override {}
	IObjShared *register_object(IObj *p_iobj) override {
		for (IObjShared &s : slots) {
			if (!s.iobj) {
				s.iobj = p_iobj;
				s.check++;
				return &s;
			}
		}
		return nullptr;
	}
	void unregister_object(IObjShared *p_slot) override {
		p_slot->iobj = nullptr;
		p_slot->check++;
	}
};

// An object whose type and stored names a test chooses.
class Probe : public IObj {
public:
	static int destroyed;
	String type = "Probe";
	String stored = "Probe";

	String get_type() const override { return type; }
	String persist_as() const override { return stored; }
	Error serialize(Serializer *p_serializer, unsigned int p_usage) override { return OK; }
	Error deserialize(Deserializer *p_deserializer) override { return OK; }
	ObjID get_ID() const override { return OBJ_INVALID_ID; }
	~Probe() override { destroyed++; }
};

int Probe::destroyed = 0;

class LuaVariantTest : public LuaTest {
protected:
	SlotOwner *owner = nullptr;

	void SetUp() override {
		LuaTest::SetUp();
		owner = new SlotOwner;
		Probe::destroyed = 0;
	}
	void TearDown() override {
		// Lua's boxes release their objects while the owner still exists.
		if (L)
			lua_close(L);
		L = nullptr;
		delete owner;
		LuaTest::TearDown();
	}

	// The value p_var makes after a trip through Lua.
	Variant round_trip(const Variant &p_var) {
		push_variant(p_var, L);
		EXPECT_EQ(lua_gettop(L), 1);
		Variant back = get_variant(L, -1);
		EXPECT_EQ(lua_gettop(L), 1);
		lua_settop(L, 0);
		return back;
	}

	// The value the Lua expression p_expr gives.
	Variant from_lua(const std::string &p_expr) {
		EXPECT_EQ(run("return " + p_expr, 1), OK);
		Variant value = get_variant(L, -1);
		lua_settop(L, 0);
		return value;
	}

	std::string tolua_type(int p_index) {
		std::string name = tolua_typename(L, p_index);
		lua_pop(L, 1);
		return name;
	}

	int refcount(IObj *p_obj) {
		WeakRef<IObj> weak(p_obj);
		return weak.is_null() ? 0 : weak.get_shared()->refcount;
	}

	int box_count() {
		lua_getfield(L, LUA_REGISTRYINDEX, "tolua_irefbox");
		int count = 0;
		lua_pushnil(L);
		while (lua_next(L, -2)) {
			count++;
			lua_pop(L, 1);
		}
		lua_pop(L, 1);
		return count;
	}

	// Lua 5.1 needs three full cycles to let a box go: the first finalizes
	// the object's userdata (tolua++ gives every class a __gc), the second
	// clears its weak key (the box, a plain value, is still marked), the
	// third collects the box and runs its collector.
	void collect() {
		for (int i = 0; i < 3; i++)
			lua_gc(L, LUA_GCCOLLECT, 0);
	}
};

} // namespace

/* Values */

TEST_F(LuaVariantTest, NumbersComeBackReal) {
	Variant three = from_lua("3");
	EXPECT_EQ(three.get_type(), Variant::REAL);
	EXPECT_EQ(three.get_real(), 3.0);

	push_variant(Variant(3), L);
	ASSERT_EQ(lua_type(L, -1), LUA_TNUMBER);
	EXPECT_EQ(lua_tonumber(L, -1), 3);
	lua_settop(L, 0);
	Variant back = round_trip(Variant(3));
	EXPECT_EQ(back.get_type(), Variant::REAL);
	EXPECT_EQ(back.get_real(), 3.0);
}

TEST_F(LuaVariantTest, ScalarsAndTextRoundTrip) {
	struct Case {
		const char *name;
		Variant value;
		int lua_type;
	};
	const Case cases[] = {
		{ "nil", Variant(), LUA_TNIL },
		{ "true", Variant(true), LUA_TBOOLEAN },
		{ "false", Variant(false), LUA_TBOOLEAN },
		{ "real", Variant(-2.5), LUA_TNUMBER },
		{ "text", Variant(String::from_utf8("h\xc3\xa9llo \xe2\x82\xac")), LUA_TSTRING },
		{ "empty text", Variant(String()), LUA_TSTRING },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		push_variant(c.value, L);
		EXPECT_EQ(lua_type(L, -1), c.lua_type);
		lua_settop(L, 0);
		Variant back = round_trip(c.value);
		EXPECT_EQ(back.get_type(), c.value.get_type());
		EXPECT_EQ(back.get_string(), c.value.get_string());
	}
	// Lua receives UTF-8.
	push_variant(Variant(String::from_utf8("h\xc3\xa9")), L);
	EXPECT_STREQ(lua_tostring(L, -1), "h\xc3\xa9");
	lua_settop(L, 0);
}

// A Lua string carries its length: zero bytes inside it ("a\0b") are text
// like any other and cross to a Variant and back whole, as U+0000 units,
// short texts and those past the push's stack buffer alike.
TEST_F(LuaVariantTest, ZeroBytesInsideATextCrossBothWays) {
	const std::string cases[] = {
		std::string("a\0b", 3),
		std::string("\0", 1),
		std::string("x\0\0y\0", 6),
		std::string("h\xc3\xa9\0\xe2\x82\xac", 7),
		std::string(600, 'q') + std::string("\0tail", 5),
	};
	for (const std::string &bytes : cases) {
		SCOPED_TRACE(::testing::PrintToString(bytes.substr(0, 16)));
		lua_pushlstring(L, bytes.data(), bytes.size());
		Variant value = get_variant(L, -1);
		lua_settop(L, 0);
		ASSERT_EQ(value.get_type(), Variant::STRING);
		String want;
		ASSERT_FALSE(want.parse_utf8(bytes.data(), int(bytes.size())));
		String text = value.get_string();
		ASSERT_EQ(text.length(), want.length());
		EXPECT_TRUE(text == want);

		push_variant(value, L);
		size_t len = 0;
		const char *back = lua_tolstring(L, -1, &len);
		ASSERT_NE(back, nullptr);
		EXPECT_EQ(std::string(back, len), bytes);
		lua_settop(L, 0);
	}
	// What a script writes with an escape is the same text.
	Variant escaped = from_lua("'a\\0b'");
	EXPECT_EQ(escaped.get_string().length(), 3);
}

TEST_F(LuaVariantTest, NestedTablesBecomeVariantArrays) {
	Variant array = from_lua("{10, 'a', {true}}");
	ASSERT_EQ(array.get_type(), Variant::VARIANT_ARRAY);
	ASSERT_EQ(array.size(), 3);
	EXPECT_EQ(array[0].get_type(), Variant::REAL);
	EXPECT_EQ(array[0].get_real(), 10);
	EXPECT_EQ(array[1].get_type(), Variant::STRING);
	EXPECT_EQ(array[1].get_string(), String("a"));
	ASSERT_EQ(array[2].get_type(), Variant::VARIANT_ARRAY);
	ASSERT_EQ(array[2].size(), 1);
	EXPECT_EQ(array[2][0].get_type(), Variant::BOOL);
	EXPECT_TRUE(array[2][0].get_bool());

	Variant with_keys = from_lua("{1, 2, x = 'ignored'}");
	EXPECT_EQ(with_keys.size(), 2);
}

TEST_F(LuaVariantTest, TableWithoutElementsIsNilWithTheLengthReport) {
	for (const char *expr : { "{x = 1}", "{}" }) {
		SCOPED_TRACE(expr);
		ReportRecorder recorder;
		EXPECT_EQ(from_lua(expr).get_type(), Variant::NIL);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' p_len <= 0 ' failed." });
	}
}

TEST_F(LuaVariantTest, TableInsideItselfStopsWithAReport) {
	ReportRecorder recorder;
	ASSERT_EQ(run("t = {1} t[2] = t return t", 1), OK);
	Variant array = get_variant(L, -1);
	lua_settop(L, 0);
	ASSERT_EQ(array.get_type(), Variant::VARIANT_ARRAY);
	ASSERT_EQ(array.size(), 2);
	EXPECT_EQ(array[0].get_real(), 1);
	EXPECT_EQ(array[1].get_type(), Variant::NIL);
	EXPECT_EQ(recorder.count(), 1u);

	// Deep but finite nesting converts, however deep the stack must grow.
	ASSERT_EQ(run("local t = {'leaf'} for i = 1, 150 do t = {t} end return t", 1), OK);
	Variant deep = get_variant(L, -1);
	lua_settop(L, 0);
	int depth = 0;
	while (deep.get_type() == Variant::VARIANT_ARRAY) {
		Variant inner = deep[0];
		deep = inner;
		depth++;
	}
	EXPECT_EQ(depth, 151);
	EXPECT_EQ(deep.get_string(), String("leaf"));
}

// A table's length is any border n (t[n] set, t[n + 1] nil). Keys 4096,
// 2048, ... 1, set in that order so that none lands in the array part, give
// 13 entries a length of 4096 (up to 2^26 they would make an array of 67
// million): the array never has more than twice the entries.
TEST_F(LuaVariantTest, TablesTooSparseForAnArrayAreNilWithAReport) {
	struct Case {
		const char *expr;
		int size; // -1: NIL with the sparseness report
	};
	const Case cases[] = {
		{ "(function() local t = {} for i = 12, 0, -1 do t[2 ^ i] = i end return t end)()", -1 },
		{ "{1, nil, 3}", 3 }, // a hole or two stay: they are NIL elements
		{ "(function() local t = {1, 2} t[4] = 4 return t end)()", 4 },
		{ "{1, nil, nil, 4, x = 'an entry too'}", 4 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.expr);
		ReportRecorder recorder;
		ASSERT_EQ(run(std::string("t = ") + c.expr, 0), OK);
		lua_getglobal(L, "t");
		int len = int(lua_objlen(L, -1));
		lua_settop(L, 0);
		Variant value = from_lua("t");
		if (c.size < 0) {
			EXPECT_EQ(len, 4096);
			EXPECT_EQ(value.get_type(), Variant::NIL);
			EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "table of length 4096 holds fewer than 2048 entries: too sparse to become an array" });
		} else {
			EXPECT_EQ(len, c.size);
			ASSERT_EQ(value.get_type(), Variant::VARIANT_ARRAY);
			EXPECT_EQ(value.size(), c.size);
			EXPECT_TRUE(recorder.messages().empty());
		}
	}
}

// A table held in many places converts once, and its array is shared: a
// table holding another twice, 20 levels deep, stands for 2^20 paths to its
// leaf but makes 21 arrays, not a million (which would also use up the
// dynamic pool's blocks, so that the deeper arrays came back NIL).
TEST_F(LuaVariantTest, ATableHeldManyTimesConvertsOnce) {
	ASSERT_EQ(run("t = {'leaf'} for i = 1, 20 do t = {t, t} end", 0), OK);
	long before = Memory::get_dynamic_mem_usage();
	ReportRecorder recorder;
	Variant value = from_lua("t");
	long used = Memory::get_dynamic_mem_usage() - before;
	EXPECT_LT(used, 64 * 1024);
	EXPECT_TRUE(recorder.messages().empty());
	for (int depth = 0; depth < 20; depth++) {
		ASSERT_EQ(value.get_type(), Variant::VARIANT_ARRAY);
		ASSERT_EQ(value.size(), 2);
		Variant inner = value[depth % 2];
		value = inner;
	}
	EXPECT_EQ(value[0].get_string(), String("leaf"));
}

TEST_F(LuaVariantTest, ValuesWithoutAVariantAreNil) {
	for (const char *expr : { "print", "coroutine.create(function() end)", "nil" }) {
		SCOPED_TRACE(expr);
		EXPECT_EQ(from_lua(expr).get_type(), Variant::NIL);
	}
	static int anchor;
	lua_pushlightuserdata(L, &anchor);
	EXPECT_EQ(get_variant(L, 1).get_type(), Variant::NIL);
	// Indexes with no value behind them.
	EXPECT_EQ(get_variant(L, 2).get_type(), Variant::NIL);
	EXPECT_EQ(get_variant(L, -2).get_type(), Variant::NIL);
	EXPECT_EQ(lua_gettop(L), 1);
	lua_settop(L, 0);
}

TEST_F(LuaVariantTest, MathValuesAndImagesCrossAsLuaOwnedCopies) {
	Matrix4 moved;
	moved.elements[3][0] = 4; // a translation
	Image image;
	image.create(2, 3, Image::FORMAT_RGB);
	struct Case {
		const char *lua_type;
		Variant value;
	};
	const Case cases[] = {
		{ "Vector3", Variant(Vector3(1, 2, 3)) },
		{ "Matrix4", Variant(moved) },
		{ "Plane", Variant(Plane(Vector3(0, 1, 0), 2)) },
		{ "Rect3", Variant(Rect3(Vector3(1, 1, 1), Vector3(2, 2, 2))) },
		{ "Quat", Variant(Quat(0, 0, 1, 0)) },
		{ "Color", Variant(Color(1, 2, 3, 4)) },
		{ "Image", Variant(image) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.lua_type);
		push_variant(c.value, L);
		ASSERT_EQ(lua_type(L, -1), LUA_TUSERDATA);
		EXPECT_EQ(tolua_type(-1), c.lua_type);
		lua_settop(L, 0);
		Variant back = round_trip(c.value);
		EXPECT_EQ(back.get_type(), c.value.get_type());
		EXPECT_EQ(back.get_string(), c.value.get_string());
	}
	Variant image_back = round_trip(Variant(image));
	EXPECT_EQ(image_back.get_image().get_width(), 2);
	EXPECT_EQ(image_back.get_image().get_height(), 3);
}

TEST_F(LuaVariantTest, ConstMathUserdataIsNotConverted) {
	Vector3 v(1, 2, 3);
	tolua_pushusertype(L, &v, "Vector3");
	EXPECT_EQ(get_variant(L, -1).get_type(), Variant::VECTOR3);
	lua_settop(L, 0);
	// tolua++ gives the live userdata back for the same pointer: another one.
	Vector3 w(1, 2, 3);
	tolua_pushusertype(L, &w, "const Vector3");
	EXPECT_EQ(get_variant(L, -1).get_type(), Variant::NIL);
	lua_settop(L, 0);
}

TEST_F(LuaVariantTest, ArraysCrossAsVariantUserdata) {
	Variant ints(Variant::INT_ARRAY, 3);
	for (int i = 0; i < 3; i++)
		ints.array_set_int(i, i * 10);
	push_variant(ints, L);
	ASSERT_EQ(lua_type(L, -1), LUA_TUSERDATA);
	EXPECT_EQ(tolua_type(-1), "Variant");
	Variant back = get_variant(L, -1);
	lua_settop(L, 0);
	ASSERT_EQ(back.get_type(), Variant::INT_ARRAY);
	ASSERT_EQ(back.size(), 3);
	EXPECT_EQ(back.array_get_int(2), 20);

	// The copy is Lua's own: changing it leaves the engine's value as it was.
	push_variant(ints, L);
	static_cast<Variant *>(tolua_tousertype(L, -1, nullptr))->array_set_int(0, 99);
	lua_settop(L, 0);
	EXPECT_EQ(ints.array_get_int(0), 0);
}

TEST_F(LuaVariantTest, CollectedCopiesGoBackToTheStaticPool) {
	Variant ints(Variant::INT_ARRAY, 4);
	for (int i = 0; i < 50; i++) {
		push_variant(Variant(Vector3(1, 2, 3)), L);
		push_variant(ints, L);
		push_variant(Variant(Color()), L);
		lua_settop(L, 0);
	}
	lua_close(L);
	L = nullptr;
	ints = Variant();
	EXPECT_EQ(Memory::get_static_mem_usage(), 0);
}

TEST_F(LuaVariantTest, IsVariantAcceptsWhatConverts) {
	Probe *probe = pool_new(Probe);
	IObjRef held(probe);
	Vector3 v;
	struct Case {
		const char *name;
		int want;
	};
	const Case cases[] = {
		{ "nil", 1 }, { "boolean", 1 }, { "number", 1 }, { "string", 1 }, { "table", 1 },
		{ "Variant", 1 }, { "object", 1 }, { "function", 0 }, { "light userdata", 0 }, { "other userdata", 0 },
	};
	tolua_usertype(L, "Other");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string name = c.name;
		if (name == "nil")
			lua_pushnil(L);
		else if (name == "boolean")
			lua_pushboolean(L, 0);
		else if (name == "number")
			lua_pushnumber(L, 1);
		else if (name == "string")
			lua_pushstring(L, "s");
		else if (name == "table")
			lua_newtable(L);
		else if (name == "Variant")
			push_variant(Variant(Variant::INT_ARRAY, 1), L);
		else if (name == "object")
			push_iobj(L, held, "");
		else if (name == "function")
			lua_pushcfunction(L, lua_gettop);
		else if (name == "light userdata")
			lua_pushlightuserdata(L, &v);
		else
			tolua_pushusertype(L, &v, "Other");
		tolua_Error error = { -1, -1, nullptr };
		EXPECT_EQ(is_variant(L, 1, &error), c.want);
		if (!c.want && name != "other userdata") {
			EXPECT_EQ(error.index, 1);
			EXPECT_EQ(error.array, 0);
			EXPECT_STREQ(error.type, "Variant");
		}
		lua_settop(L, 0);
	}
	tolua_Error error = { -1, -1, nullptr };
	EXPECT_EQ(is_variant(L, 1, &error), 0); // no value
	EXPECT_STREQ(error.type, "Variant");

	// A type that Variant has a conversion operator for.
	luaL_getmetatable(L, "Variant");
	lua_pushboolean(L, 1);
	lua_setfield(L, -2, ".Other");
	lua_settop(L, 0);
	tolua_pushusertype(L, &v, "Other");
	EXPECT_EQ(is_variant(L, 1, &error), 1);
	lua_settop(L, 0);
}

/* Objects */

TEST_F(LuaVariantTest, ObjectsArePushedUnderTheirFirstBoundName) {
	tolua_usertype(L, "Bound");
	tolua_usertype(L, "Stored");
	tolua_usertype(L, "Lua__Bound");
	struct Case {
		const char *name;
		const char *type;
		const char *stored;
		const char *given;
		const char *pushed;
	};
	const Case cases[] = {
		{ "own class bound", "Bound", "Stored", "", "Bound" },
		{ "script subclass name wins", "Bound", "Stored", "Lua__Bound", "Lua__Bound" },
		{ "unbound script subclass name", "Bound", "Stored", "Lua__Unbound", "Bound" },
		{ "given name when own is unbound", "Unbound", "Stored", "Bound", "Bound" },
		{ "unbound given name", "Unbound", "Stored", "AlsoUnbound", "Stored" },
		{ "persist_as name", "Unbound", "Stored", "", "Stored" },
		{ "neither bound", "Unbound", "AlsoUnbound", "", "IObj" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Probe *probe = pool_new(Probe);
		probe->type = c.type;
		probe->stored = c.stored;
		IObjRef held(probe);
		ReportRecorder recorder;
		push_iobj(L, held, c.given);
		EXPECT_EQ(recorder.count(), std::string(c.name) == "unbound script subclass name" ? 1u : 0u);
		ASSERT_EQ(lua_gettop(L), 1);
		EXPECT_EQ(tolua_type(1), c.pushed);
		EXPECT_EQ(tolua_tousertype(L, 1, nullptr), static_cast<void *>(probe));
		lua_settop(L, 0);
	}
	push_iobj(L, IObjRef(), "Bound");
	EXPECT_TRUE(lua_isnil(L, -1));
	push_iobj(L, static_cast<IObj *>(nullptr), "");
	EXPECT_EQ(lua_gettop(L), 2);
	EXPECT_TRUE(lua_isnil(L, -1));
	lua_settop(L, 0);
}

TEST_F(LuaVariantTest, PushedObjectLivesWhileLuaHoldsItsUserdata) {
	Probe *probe = pool_new(Probe);
	IObjRef held(probe);
	EXPECT_EQ(refcount(probe), 1);

	push_iobj(L, held, "");
	push_iobj(L, held, "");
	EXPECT_TRUE(lua_rawequal(L, 1, 2)); // one userdata
	EXPECT_EQ(box_count(), 1); // one box
	EXPECT_EQ(refcount(probe), 2);
	lua_setglobal(L, "kept");
	lua_settop(L, 0);

	held.unref();
	collect();
	EXPECT_EQ(Probe::destroyed, 0); // the box keeps it
	EXPECT_EQ(refcount(probe), 1);

	ASSERT_EQ(run("kept = nil"), OK);
	collect();
	EXPECT_EQ(Probe::destroyed, 1);
	EXPECT_EQ(box_count(), 0);
}

TEST_F(LuaVariantTest, ReleasedUserdataGivesItsReferenceBack) {
	Probe *probe = pool_new(Probe);
	IObjRef held(probe);
	push_variant(Variant(held), L);
	EXPECT_EQ(refcount(probe), 2);
	lua_settop(L, 0);
	collect();
	EXPECT_EQ(refcount(probe), 1);
	EXPECT_EQ(Probe::destroyed, 0);
}

TEST_F(LuaVariantTest, ObjectFirstRegisteredByToIobjStaysWhileLuaHoldsIt) {
	Probe *probe = pool_new(Probe);
	// A userdata of an object nobody has registered yet, as a wrapper that
	// returns a plain pointer makes it.
	tolua_pushusertype(L, probe, "IObj");
	lua_setglobal(L, "raw");
	lua_getglobal(L, "raw");
	{
		IObjRef ref = to_iobj(L, 1, nullptr);
		ASSERT_FALSE(ref.is_null());
		EXPECT_EQ(ref.ptr(), probe);
		EXPECT_EQ(refcount(probe), 2);
		EXPECT_EQ(box_count(), 1);
	}
	EXPECT_EQ(lua_gettop(L), 1);
	lua_settop(L, 0);
	collect();
	EXPECT_EQ(Probe::destroyed, 0);
	EXPECT_EQ(refcount(probe), 1);

	// A second conversion joins the slot and makes no second box.
	lua_getglobal(L, "raw");
	EXPECT_EQ(to_iobj(L, 1, nullptr).ptr(), probe);
	EXPECT_EQ(box_count(), 1);
	lua_settop(L, 0);

	ASSERT_EQ(run("raw = nil"), OK);
	collect();
	EXPECT_EQ(Probe::destroyed, 1);
}

TEST_F(LuaVariantTest, ToIobjAndIsIobj) {
	Probe *probe = pool_new(Probe);
	Probe *fallback = pool_new(Probe);
	IObjRef held(probe);
	IObjRef fallback_held(fallback);

	push_iobj(L, held, ""); // 1: the object
	lua_getfield(L, LUA_REGISTRYINDEX, "tolua_irefbox");
	lua_pushvalue(L, 1);
	lua_rawget(L, -2); // 3: its box
	lua_remove(L, 2);
	lua_pushnil(L); // 3
	lua_pushnumber(L, 5); // 4
	int top = lua_gettop(L);

	tolua_Error error;
	struct Case {
		int index;
		int is_default;
		int is_iobj;
		IObj *result;
	};
	const Case cases[] = {
		{ 1, 0, 1, probe }, // object userdata
		{ 2, 0, 1, probe }, // its box
		{ 3, 0, 1, nullptr }, // nil
		{ 4, 0, 0, nullptr }, // a number
		{ 5, 1, 1, fallback }, // no value, default allowed
		{ 5, 0, 0, fallback },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.index);
		EXPECT_EQ(is_iobj(L, c.index, c.is_default, &error), c.is_iobj);
		IObjRef ref = to_iobj(L, c.index, fallback);
		EXPECT_EQ(ref.is_null() ? nullptr : ref.ptr(), c.result);
		EXPECT_EQ(lua_gettop(L), top);
	}
	EXPECT_TRUE(to_iobj(L, 5, nullptr).is_null());

	Variant as_variant = get_variant(L, 1);
	ASSERT_EQ(as_variant.get_type(), Variant::IOBJ);
	EXPECT_EQ(as_variant.get_IOBJ().ptr(), probe);
	lua_settop(L, 0);
}
