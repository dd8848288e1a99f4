// The generated wrappers: their argument checks and error texts, overload
// order, indexing, variables and arrays, and how numbers, text and engine
// objects cross.
#include <gtest/gtest.h>

#include "tests/lua/bindings/bindings_test_support.h"
#include "types/iapi/iapi.h"

namespace {

using WrapperTest = BindingsTest;

TEST_F(WrapperTest, BadCallsRaiseTheirTexts) {
	struct Case {
		const char *code;
		const char *raised;
	};
	const Case cases[] = {
		// The first declared constructor reports for all three.
		{ "Vector3:new({})", "error in function 'new'.\n     argument #2 is 'table'; '[no object]' expected.\n" },
		{ "Math:sqrt('x')", "error in function 'sqrt'.\n     argument #2 is 'string'; 'number' expected.\n" },
		{ "Vector3(1, 2, 3):length(1)", "error in function 'length'.\n     argument #2 is 'number'; '[no object]' expected.\n" },
		{ "Vector3.length(nil)", "invalid 'self' in function 'length'" },
		{ "local v = Vector3() v.x = {}", "invalid type in variable assignment.\n     value is 'table'; 'number' expected.\n" },
		{ "return Face3().vertex[3]", "array indexing out of range." },
		{ "return Face3().vertex[-1]", "array indexing out of range." },
		// A number with no int is refused before it becomes one.
		{ "return Face3().vertex[0/0]", "array indexing out of range." },
		{ "return Face3().vertex[1e300]", "array indexing out of range." },
		{ "return Face3().vertex[-1e300]", "array indexing out of range." },
		{ "return Face3().vertex[4294967296]", "array indexing out of range." },
		{ "local f = Face3() f.vertex[-1e300] = Vector3()", "array indexing out of range." },
		{ "local f = Face3() f.vertex[1/0] = Vector3()", "array indexing out of range." },
		{ "return Face3().vertex['a']", "invalid type in array indexing.\n     value is 'string'; 'number' expected.\n" },
		// A class-typed element is checked before it is copied.
		{ "local f = Face3() f.vertex[0] = 5", "invalid type in variable assignment.\n     value is 'number'; 'Vector3' expected.\n" },
		// A nil where the engine needs an object (no default says it may
		// have none) is refused like a missing reference.
		{ "IAPIData():get_property_list(nil)", "error in function 'get_property_list'.\n     argument #2 is 'nil'; 'value' expected.\n" },
		// Hand-written functions report the same way.
		{ "get_registry(1)", "error in function 'get_registry'.\n     argument #1 is 'number'; '[no object]' expected.\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		EXPECT_EQ(raised(c.code), c.raised);
	}
}

// A number that is none of an enumeration's constants never reaches the
// engine cast to it: the check refuses it as it refuses a wrong type.
TEST_F(WrapperTest, EnumerationParametersTakeOnlyTheirConstants) {
	struct Case {
		const char *code;
		const char *raised; // "" for a call that reaches the engine
	};
	const Case cases[] = {
		{ "Image(4, 4, Image.FORMAT_RGBA):resize(8, 8, 77)", "error in function 'resize'.\n     argument #4 is 'number'; 'Image::Interpolation' expected.\n" },
		{ "Image(4, 4, Image.FORMAT_RGBA):resize(8, 8, -1)", "error in function 'resize'.\n     argument #4 is 'number'; 'Image::Interpolation' expected.\n" },
		{ "Image(4, 4, Image.FORMAT_RGBA):resize(8, 8, 0.5)", "error in function 'resize'.\n     argument #4 is 'number'; 'Image::Interpolation' expected.\n" },
		{ "Image(4, 4, Image.FORMAT_RGBA):resize(8, 8, 'x')", "error in function 'resize'.\n     argument #4 is 'string'; 'number' expected.\n" },
		{ "Image(4, 4, Image.FORMAT_RGBA):resize(8, 8, Image.INTERPOLATE_NEAREST)", "" },
		{ "Image(4, 4, Image.FORMAT_RGBA):resize(8, 8, '1')", "" },
		{ "Image(4, 4, Image.FORMAT_RGBA):resize(8, 8)", "" },
		{ "Image(4, 4, Image.FORMAT_RGBA):convert(99)", "error in function 'convert'.\n     argument #2 is 'number'; 'Image::Format' expected.\n" },
		{ "Image(4, 4, Image.FORMAT_RGBA):convert(Image.FORMAT_INDEXED_ALPHA)", "" },
		{ "Face3():get_plane(2)", "error in function 'get_plane'.\n     argument #2 is 'number'; 'ClockDirection' expected.\n" },
		{ "Face3():get_plane(COUNTERCLOCKWISE)", "" },
		{ "ParticleSystemNode():_process_events(-3)", "error in function '_process_events'.\n     argument #2 is 'number'; 'Node::EventType' expected.\n" },
		// An overloaded constructor: none takes the call, the first declared
		// says so, as for any argument.
		{ "Image(4, 4, 99)", "error in function 'new'.\n     argument #2 is 'number'; '[no object]' expected.\n" },
		{ "Image(4, 4, Image.FORMAT_INDEXED_ALPHA)", "" },
		// Variant.Type is open: the engine reports an unknown code itself.
		{ "Variant():create(5, 1)", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		EXPECT_EQ(raised(c.code), c.raised);
	}
}

// Calling a table under a class metatable runs its ".call" with the table
// and the arguments and answers one result, whatever ".call" is; a value,
// or a table without one, cannot be called.
TEST_F(WrapperTest, CallingAClassAnswersItsCallsFirstResult) {
	ASSERT_EQ(run("local class_events = getmetatable(Vector3)\n"
				  "local twice = setmetatable({ ['.call'] = function(class, a) return a * 2, 'more' end }, class_events)\n"
				  "local none = setmetatable({ ['.call'] = function() end }, class_events)\n"
				  "count, first = select('#', twice(4)), twice(4)\n"
				  "empty = select('#', none()) == 1 and none() == nil\n"
				  // C functions of Lua's own, of two results and of none
				  "local pair = setmetatable({ ['.call'] = next }, class_events)\n"
				  "local insert = setmetatable({ ['.call'] = table.insert }, class_events)\n"
				  "c_results = select('#', pair()) == 1 and pair() == '.call' and select('#', insert(7)) == 1 and insert(8) == nil and insert[2] == 8\n"
				  "made = Vector3(1, 2, 3).y + select('#', Vector3(1, 2, 3)) + select('#', Variant())"),
			OK);
	EXPECT_EQ(global_number("count"), 1);
	EXPECT_EQ(global_number("first"), 8);
	EXPECT_TRUE(global_true("empty"));
	EXPECT_TRUE(global_true("c_results"));
	EXPECT_EQ(global_number("made"), 2 + 1 + 1);
	const char *const uncallable[] = {
		"Vector3(1, 2, 3)()",
		"setmetatable({}, getmetatable(Vector3))()",
		"setmetatable({ ['.call'] = 5 }, getmetatable(Vector3))()",
	};
	for (const char *code : uncallable)
		EXPECT_EQ(raised(code), "Attempt to call a non-callable object.") << code;
	EXPECT_EQ(raised("Vector3({})"), "error in function 'new'.\n     argument #2 is 'table'; '[no object]' expected.\n");
}

TEST_F(WrapperTest, NoMixOfTypesReachesTheEngine) {
	// Each passes a value of another type where an engine object is read:
	// each raises, none gets to the method.
	const char *const calls[] = {
		"Vector3.length(Quat())",
		"Matrix4():transform(Quat())",
		"Vector3():dot(Matrix4())",
		"IAPI.get(Vector3(), 'x')",
		"Face3():get_plane('side')",
		"Image():put_pixel(0, 0, Vector3())",
		"List_int_():erase(List_String_.Iterator())",
		"DVector_Variant_():push_back(5)",
		"Variant():set_byte_array(DVector_int_())",
		"Table_String_Variant_():set('k', Quat())",
		"local l = List_Variant_() l:push_back(Variant()) l[0] = Vector3()",
		"Rect3():intersects_convex_poly(Vector3(), 3)",
	};
	for (const char *call : calls) {
		SCOPED_TRACE(call);
		EXPECT_NE(raised(call), "");
	}
}

TEST_F(WrapperTest, FailedConstructionLeavesNoObject) {
	ASSERT_EQ(run("collectgarbage()"), OK);
	size_t blocks = describing_pool()->described.size();
	for (const char *call : { "Vector3:new({})", "Vector3:new_local('x', 1)", "Quat(Vector3())", "Image(1, 2, 3, 4)",
				 "IAPI.PropertyHint({})", "Variant(print)", "Matrix4(1, 2)" }) {
		SCOPED_TRACE(call);
		EXPECT_NE(raised(call), "");
	}
	ASSERT_EQ(run("collectgarbage()"), OK);
	EXPECT_EQ(describing_pool()->described.size(), blocks);
}

TEST_F(WrapperTest, LastDeclaredOverloadIsTriedFirst) {
	ASSERT_EQ(run("by_number = OverloadProbe:pick(5)\n"
				  "by_text = OverloadProbe:pick('a')"),
			OK);
	// Both overloads take a number; the text one, declared last, answers.
	EXPECT_EQ(global_string("by_number"), "text");
	EXPECT_EQ(global_string("by_text"), "text");
	// Only the first declared overload reports.
	EXPECT_EQ(raised("OverloadProbe:pick({})"), "error in function 'pick'.\n     argument #2 is 'table'; 'number' expected.\n");
}

TEST_F(WrapperTest, VariantConstructorTakesWhatEachValueIs) {
	struct Case {
		const char *argument;
		Variant::Type type;
		const char *text;
	};
	const Case cases[] = {
		{ "5", Variant::REAL, "5" },
		{ "2.5", Variant::REAL, "2.5" },
		{ "'caf\\195\\169'", Variant::STRING, "caf\xc3\xa9" },
		{ "true", Variant::BOOL, "true" },
		{ "Vector3(1, 2, 3)", Variant::VECTOR3, "" },
		{ "Variant(7)", Variant::REAL, "7" },
		{ "", Variant::NIL, "" },
		{ "Variant.INT_ARRAY, 3", Variant::INT_ARRAY, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.argument);
		ASSERT_EQ(run(std::string("v = Variant(") + c.argument + ")\n"
							  "kind, text = v:get_type(), v:get_string()"),
				OK);
		EXPECT_EQ(global_number("kind"), c.type);
		if (*c.text) {
			EXPECT_EQ(global_string("text"), c.text);
		}
	}
}

TEST_F(WrapperTest, NumbersTruncateAndKeepTheLowBits) {
	// Color's components are 8-bit: 300 keeps its low byte, -1 is 255, and a
	// number no integer holds is 0.
	ASSERT_EQ(run("c = Color(300, -1, 1e300, 0/0)\n"
				  "r, g, b, a = c.r, c.g, c.b, c.a\n"
				  "c.r = 2.9\n"
				  "r2 = c.r"),
			OK);
	EXPECT_EQ(global_number("r"), 44);
	EXPECT_EQ(global_number("g"), 255);
	EXPECT_EQ(global_number("b"), 0);
	EXPECT_EQ(global_number("a"), 0);
	EXPECT_EQ(global_number("r2"), 2);
}

TEST_F(WrapperTest, ListsReadAndWriteByIndexVectorsOnlyRead) {
	ASSERT_EQ(run("l = List_int_()\n"
				  "l:push_back(1) l:push_back(2)\n"
				  "l[1] = 7\n"
				  "first, second = l[0], l[1]\n"
				  "d = DVector_int_()\n"
				  "d:push_back(5)\n"
				  "element = d[0]\n"
				  "written = pcall(function() d[0] = 9 end)\n"
				  "after = d:get(0)"),
			OK);
	EXPECT_EQ(global_number("first"), 1);
	EXPECT_EQ(global_number("second"), 7);
	EXPECT_EQ(global_number("element"), 5);
	EXPECT_EQ(global_number("after"), 5); // a DVector changes elements with set
}

TEST_F(WrapperTest, ListsOfRecordsHandOutTheirElements) {
	// [i] reads a copy and writes a whole element; a node's get() is the
	// element itself.
	ASSERT_EQ(run("l = List_IAPI__PropertyInfo_()\n"
				  "l:push_back(IAPI.PropertyInfo(Variant.INT, 'speed'))\n"
				  "l:push_back(IAPI.PropertyInfo())\n"
				  "l[1] = IAPI.PropertyInfo(Variant.REAL, 'mass')\n"
				  "local it = l:begin()\n"
				  "it:get().usage_flags = IAPI.PropertyInfo.USAGE_SERIALIZE\n"
				  "path, flags, kind = l[0].path, l[0].usage_flags, l[0].type\n"
				  "second = it:next():get().path\n"
				  "last = it:next():next()"),
			OK);
	EXPECT_EQ(global_string("path"), "speed");
	EXPECT_EQ(global_number("flags"), IAPI::PropertyInfo::USAGE_SERIALIZE);
	EXPECT_EQ(global_number("kind"), Variant::INT);
	EXPECT_EQ(global_string("second"), "mass");
	EXPECT_TRUE(global_nil("last")); // no node after the last
}

TEST_F(WrapperTest, OutParametersComeBackAsResults) {
	ASSERT_EQ(run("local m = Matrix4()\n"
				  "m:set_euler_rotation(0.5, 0.25, 0)\n"
				  "ok, a, b, c = m:get_euler_rotation(0, 0, 0)\n"
				  "value, seed = Math:rand_from_seed(1)"),
			OK);
	EXPECT_TRUE(global_true("ok"));
	EXPECT_NEAR(global_number("a"), 0.5, 1e-5);
	EXPECT_NEAR(global_number("b"), 0.25, 1e-5);
	EXPECT_NE(global_number("seed"), 1);
}

TEST_F(WrapperTest, EngineObjectsCrossAsThemselves) {
	ASSERT_EQ(run("d = IAPIData:new()\n"
				  "v = Variant(d)\n"
				  "same = v:get_IOBJ() == d\n"
				  "d:set('speed', Variant(4))\n"
				  "speed = d:get('speed'):get_real()\n"
				  "list = List_IAPIRef_()\n"
				  "list:push_back(d)\n"
				  "first = list[0] == d\n"
				  "list = nil v = nil"),
			OK);
	EXPECT_TRUE(global_true("same"));
	EXPECT_TRUE(global_true("first"));
	EXPECT_EQ(global_number("speed"), 4);
}

// Reading a key of an engine value: its peer first, then each class from
// its own up to the root, a method or a variable; a key that reads as a
// number is an index (operator[]), even when it is a string.
TEST_F(WrapperTest, IndexingReadsPeerThenClassChain) {
	struct Case {
		const char *code;
		const char *result;
	};
	const Case cases[] = {
		{ "return Vector3(1, 2, 3).y", "2" },
		{ "return Vector3(1, 2, 3).w", "nil" },
		{ "return type(Vector3().dot)", "function" },
		{ "local n = DummyNode() n:set_name('a') return n:get_name()", "a" },
		{ "return type(DummyNode().set_name)", "function" },
		{ "local v = Vector3(1, 2, 3) tolua.setpeer(v, { x = 'peer' }) return v.x", "peer" },
		{ "local v = Vector3(1, 2, 3) tolua.setpeer(v, {}) return v.y", "2" },
		{ "local l = List_int_() l:push_back(7) return l['0']", "7" },
		{ "local l = List_int_() l:push_back(7) return l[' 0']", "7" },
		{ "local l = List_int_() return type(l.size)", "function" },
		{ "return Vector3()['1']", "nil" },
		{ "return Vector3()['inf']", "nil" },
		{ "return Face3(Vector3(4, 0, 0), Vector3(), Vector3()).vertex[0].x", "4" },
		// An array index with a fraction is cut toward zero.
		{ "return Face3(Vector3(4, 0, 0), Vector3(), Vector3()).vertex[-0.5].x", "4" },
		{ "return Face3(Vector3(), Vector3(), Vector3(0, 6, 0)).vertex[2.9].y", "6" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		ASSERT_EQ(run(std::string("result = tostring((function() ") + c.code + " end)())"), OK);
		EXPECT_EQ(global_string("result"), c.result);
	}
}

TEST_F(WrapperTest, ConstantMembersAreReadOnlyViews) {
	ASSERT_EQ(run("m = Matrix4.IDENTITY\n"
				  "kind = tolua.type(m)\n"
				  "identity = m:is_identity()"),
			OK);
	EXPECT_EQ(global_string("kind"), "const Matrix4");
	EXPECT_TRUE(global_true("identity"));
}

TEST_F(WrapperTest, PointerArraysSeeOnlyTheOneValueGiven) {
	// The engine writes up to three faces and flags; the script's one face
	// gets the first, and a count cannot read past the one plane given.
	ASSERT_EQ(run("local f = Face3(Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 2, 0))\n"
				  "local part = Face3()\n"
				  "count, over = f:split_by_plane(Plane(1, 0, 0, 1), part, false)\n"
				  "area = part:has_area()\n"
				  "inside = Rect3(Vector3(0, 0, 0), Vector3(1, 1, 1)):intersects_convex_poly(Plane(1, 0, 0, 5), 40)"),
			OK);
	EXPECT_GE(global_number("count"), 2);
	EXPECT_TRUE(global_true("area"));
	EXPECT_TRUE(global_true("inside"));
}

} // namespace

// Lua strings carry their length: a text with zero bytes reaches a String
// parameter whole (a setter, a constructor, a field) and comes back whole
// from a String result, short texts and ones past the push's stack buffer
// alike.
TEST_F(WrapperTest, TextsWithZeroBytesCrossBothWaysWhole) {
	const char *texts[] = {
		"'a\\0b'",
		"'\\0'",
		"'ab\\0'",
		"'\\0\\0x'",
		"'caf\\195\\169\\0z'",
		"string.rep('x', 600) .. '\\0' .. string.rep('y', 600)",
	};
	const char *crossings[] = {
		"n = Node() n:set_name(s) got = n:get_name()",
		"got = IAPI.MethodInfo(s).name",
		"info = IAPI.MethodInfo() info.name = s got = info.name",
		"got = Variant(s):get_string()",
	};
	for (const char *text : texts) {
		for (const char *crossing : crossings) {
			SCOPED_TRACE(std::string(text) + " through " + crossing);
			ASSERT_EQ(run(std::string("s = ") + text + "\n" + crossing + "\nsame = got == s size = #got"), OK);
			EXPECT_TRUE(global_true("same")) << "size " << global_number("size");
		}
	}
}
