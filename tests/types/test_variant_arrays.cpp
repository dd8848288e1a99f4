/*
 * Tests Variant's arrays, its copying and its larger payloads, mostly with tables of cases walked
 * in a loop. A typical case builds a value, performs one operation, then compares the type, the
 * printed text from text_of and the messages caught by a ReportRecorder. Refusals are judged by
 * two things together: the report and the state the value is left in. The recorder has to exist,
 * or be cleared, just before the operation, because message lists are compared whole. Later tests
 * also use the fixture's pool to inspect allocation descriptions and make allocations fail, and
 * handle counts to prove ownership.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/report_recorder.h"
#include "tests/types/variant_test_support.h"

namespace {

// Reports are compared as whole strings and quote the condition as it is spelled in the code, so
// respelling that condition, even its spacing, breaks these tests.
const char *BAD_LEN = "Condition ' p_len <= 0 ' failed.";
// This is the form reported by array_set. array_get reports the same condition with " returned:
// Variant()" at the end, so its case spells the text out in full.
const char *ANY_ARRAY = "Condition ' _type != VARIANT_ARRAY && _type != INT_ARRAY && _type != BYTE_ARRAY && _type != REAL_ARRAY && _type != STRING_ARRAY ' failed.";

} // namespace

// The value starts as a STRING, so a create that kept any of the old content would show up in the
// type or the text.
TEST_F(VariantTest, CreateGivesFreshValues) {
	struct Case {
		Variant::Type type;
		int len;
		const char *want;
	};
	const Case cases[] = {
		{ Variant::NIL, 0, "<nil>" },
		{ Variant::BOOL, 0, "false" },
		{ Variant::INT, 0, "0" },
		{ Variant::REAL, 0, "0" },
		{ Variant::STRING, 0, "" },
		{ Variant::INT_ARRAY, 3, "(0, 0, 0)" },
		{ Variant::REAL_ARRAY, 1, "(0)" },
		{ Variant::STRING_ARRAY, 2, "{, }" },
		{ Variant::BYTE_ARRAY, 2, "(0, 0)" },
		{ Variant::VARIANT_ARRAY, 2, "(<nil>, <nil>)" },
		{ Variant::VECTOR3, 0, "0, 0, 0" },
		{ Variant::MATRIX4, 0, "1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1" },
		{ Variant::PLANE, 0, "0, 0, 0, 0" },
		{ Variant::RECT3, 0, "0, 0, 0:0, 0, 0" },
		{ Variant::QUAT, 0, "0, 0, 0, 1" },
		{ Variant::COLOR, 0, "0, 0, 0, 255" },
		{ Variant::IMAGE, 0, "Image: 0x0x0" },
		{ Variant::IOBJ, 0, "<null IObj>" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.want);
		ReportRecorder rec;
		Variant v("something to replace");
		v.create(c.type, c.len);
		EXPECT_EQ(v.get_type(), c.type);
		EXPECT_EQ(text_of(v), c.want);
		// The range check relies on the five array types standing together in the enum, from
		// INT_ARRAY to VARIANT_ARRAY. BYTE_ARRAY made with length 2 must report size 2, while
		// COLOR, outside the range, must report 0.
		EXPECT_EQ(v.size(), c.type >= Variant::INT_ARRAY && c.type <= Variant::VARIANT_ARRAY ? c.len : 0);
		EXPECT_EQ(rec.count(), 0u);
	}
}

// A refused length does not leave the old value in place: the target ends as NIL, whether it held
// an INT or a STRING before.
TEST_F(VariantTest, ArraysNeedElements) {
	ReportRecorder rec;
	for (Variant::Type type : { Variant::INT_ARRAY, Variant::REAL_ARRAY, Variant::STRING_ARRAY, Variant::BYTE_ARRAY, Variant::VARIANT_ARRAY }) {
		for (int len : { 0, -1 }) {
			SCOPED_TRACE(text_of(Variant::get_type_string(type)) + " " + std::to_string(len));
			// One recorder serves the whole test, so it is emptied before each attempt. Otherwise
			// the one-message comparison would also see earlier reports.
			rec.clear();
			Variant v(7);
			v.create(type, len);
			EXPECT_EQ(v.get_type(), Variant::NIL);
			EXPECT_EQ(rec.messages(), std::vector<std::string>{ BAD_LEN });
		}
	}

	// The setters refuse an empty vector the same way.
	struct Setter {
		const char *name;
		// The setters take different vector types, so each is wrapped in a function with one
		// common signature to fit in a table.
		std::function<void(Variant &)> set;
	};
	const Setter setters[] = {
		{ "int", [](Variant &v) { v.set_int_array(DVector<int>()); } },
		{ "real", [](Variant &v) { v.set_real_array(DVector<double>()); } },
		{ "string", [](Variant &v) { v.set_string_array(DVector<String>()); } },
		{ "byte", [](Variant &v) { v.set_byte_array(DVector<Uint8>()); } },
		{ "variant", [](Variant &v) { v.set_variant_array(DVector<Variant>()); } },
	};
	for (const Setter &s : setters) {
		SCOPED_TRACE(s.name);
		rec.clear();
		Variant v("x");
		s.set(v);
		EXPECT_EQ(v.get_type(), Variant::NIL);
		EXPECT_EQ(rec.messages(), std::vector<std::string>{ BAD_LEN });
	}

	rec.clear();
	Variant v(1);
	// The cast makes a type code that create does not know. The length of 1 is valid, so the
	// report must come from the type and not from the length check.
	v.create(Variant::Type(5), 1);
	EXPECT_EQ(v.get_type(), Variant::NIL);
	EXPECT_EQ(rec.messages(), std::vector<std::string>{ "Forgot something?" });
}

TEST_F(VariantTest, ArraySettersShareUntilWritten) {
	DVector<int> source;
	source.push_back(1);
	source.push_back(2);
	Variant v;
	v.set_int_array(source);
	EXPECT_EQ(v.get_type(), Variant::INT_ARRAY);
	EXPECT_EQ(text_of(v), "(1, 2)");
	// Both directions are checked: writing 9 into the source must not reach the value, and writing
	// 5 into the value must leave the source's second element at 2.
	source.set(0, 9);
	EXPECT_EQ(text_of(v), "(1, 2)");
	v.array_set_int(1, 5);
	EXPECT_EQ(source.get(1), 2);

	DVector<Variant> items;
	items.push_back(Variant("a"));
	Variant list;
	list.set_variant_array(items);
	EXPECT_EQ(text_of(list), "(a)");
	// Replacing the string with an INT changes the element's type, so the type of the source's
	// element is enough to show that it was not touched.
	list.array_set(0, Variant(3));
	EXPECT_EQ(items.get(0).get_type(), Variant::STRING);
}

TEST_F(VariantTest, CopiesKeepTheirOwnElements) {
	Variant original(Variant::VARIANT_ARRAY, 2);
	original.array_set(0, Variant(1));
	Variant copy = original;
	copy.array_set(0, Variant("changed"));
	// operator[] hands out a writable reference, so the copy must have its own elements before the
	// reference is given, not only when array_set is called.
	copy[1] = Variant(2.5);
	EXPECT_EQ(text_of(original), "(1, <nil>)");
	EXPECT_EQ(text_of(copy), "(changed, 2.5)");

	// Assignment is checked apart from copy construction, since the target already exists and the
	// two can go through different code.
	Variant assigned;
	assigned = original;
	assigned[0] = Variant(false);
	EXPECT_EQ(text_of(original), "(1, <nil>)");

	Variant bytes(Variant::BYTE_ARRAY, 1);
	Variant bytes_copy(bytes);
	bytes_copy.array_set_byte(0, 9);
	EXPECT_EQ(bytes.array_get_byte(0), 0);
}

TEST_F(VariantTest, ArraySetConverts) {
	struct Case {
		Variant::Type type;
		Variant value;
		const char *want;
		const char *report;
	};
	// The second element keeps its default and so shows that only index 0 was written. A REAL is
	// cut towards zero (2.9 gives 2), and bytes wrap modulo 256: 300 - 256 = 44, and -1 gives 255.
	// Text is not parsed as a number: "7" is reported and the element stays 0.
	const Case cases[] = {
		{ Variant::INT_ARRAY, Variant(2.9), "(2, 0)", "" },
		{ Variant::INT_ARRAY, Variant(true), "(1, 0)", "" },
		{ Variant::INT_ARRAY, Variant("7"), "(0, 0)", "Incompatible Types" },
		{ Variant::BYTE_ARRAY, Variant(300), "(44, 0)", "" },
		{ Variant::BYTE_ARRAY, Variant(-1), "(255, 0)", "" },
		{ Variant::REAL_ARRAY, Variant(3), "(3, 0)", "" },
		{ Variant::STRING_ARRAY, Variant(5), "{5, }", "" },
		{ Variant::STRING_ARRAY, Variant(Vector3(1, 2, 3)), "{1, 2, 3, }", "" },
		{ Variant::VARIANT_ARRAY, Variant(Vector3(1, 2, 3)), "(1, 2, 3, <nil>)", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.want);
		Variant array(c.type, 2);
		ReportRecorder rec;
		array.array_set(0, c.value);
		EXPECT_EQ(text_of(array), c.want);
		// An empty report stands for no message at all, which differs from a list holding one
		// empty message, so the two cases need separate checks.
		if (*c.report)
			EXPECT_EQ(rec.messages(), std::vector<std::string>{ c.report });
		else
			EXPECT_EQ(rec.count(), 0u);
	}
}

TEST_F(VariantTest, ArrayGetGivesElementValues) {
	Variant ints(Variant::INT_ARRAY, 1);
	ints.array_set_int(0, -3);
	Variant bytes(Variant::BYTE_ARRAY, 1);
	bytes.array_set_byte(0, 200);
	Variant reals(Variant::REAL_ARRAY, 1);
	reals.array_set_real(0, 0.25);
	Variant strings(Variant::STRING_ARRAY, 1);
	strings.array_set_string(0, "s");
	Variant variants(Variant::VARIANT_ARRAY, 1);
	variants.array_set(0, Variant(Color(1, 2, 3)));

	struct Case {
		// A pointer lets the table read the arrays built above without copying them, and its const
		// requires array_get to work on a constant value.
		const Variant *array;
		Variant::Type type;
		const char *text;
	};
	// A byte element comes back as an INT, and 200 must stay positive; read as a signed byte it
	// would be -56.
	const Case cases[] = {
		{ &ints, Variant::INT, "-3" },
		{ &bytes, Variant::INT, "200" },
		{ &reals, Variant::REAL, "0.25" },
		{ &strings, Variant::STRING, "s" },
		{ &variants, Variant::COLOR, "1, 2, 3, 255" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		Variant element = c.array->array_get(0);
		EXPECT_EQ(element.get_type(), c.type);
		EXPECT_EQ(text_of(element), c.text);
	}
	EXPECT_EQ(ints.array_get_int(0), -3);
	EXPECT_EQ(reals.array_get_real(0), 0.25);
	EXPECT_EQ(text_of(strings.array_get_string(0)), "s");
	EXPECT_EQ(bytes.array_get_byte(0), 200);
}

// The lambdas share four values by reference, and several cases use the same one. A refused write
// that got through would therefore also upset the text expected by later cases.
TEST_F(VariantTest, ElementAccessRefusals) {
	Variant ints(Variant::INT_ARRAY, 2);
	Variant reals(Variant::REAL_ARRAY, 2);
	Variant variants(Variant::VARIANT_ARRAY, 2);
	Variant number(4);
	struct Case {
		const char *name;
		std::function<std::string()> access; // the text of what the access gave
		const char *want;
		const char *report;
	};
	// Typed getters return a zero or empty value after the report, and their report ends with what
	// was returned. The real getter's zero reads "0.000000" because std::to_string prints six
	// decimals.
	const Case cases[] = {
		{ "set_int on reals", [&] { reals.array_set_int(0, 1); return text_of(reals); }, "(0, 0)", "Condition ' _type != INT_ARRAY ' failed." },
		{ "get_int on a number", [&] { return std::to_string(number.array_get_int(0)); }, "0", "Condition ' _type != INT_ARRAY ' failed. returned: 0" },
		{ "set_real on ints", [&] { ints.array_set_real(0, 1); return text_of(ints); }, "(0, 0)", "Condition ' _type != REAL_ARRAY ' failed." },
		{ "get_real on ints", [&] { return std::to_string(ints.array_get_real(0)); }, "0.000000", "Condition ' _type != REAL_ARRAY ' failed. returned: 0" },
		{ "set_string on ints", [&] { ints.array_set_string(0, "a"); return text_of(ints); }, "(0, 0)", "Condition ' _type != STRING_ARRAY ' failed." },
		{ "get_string on ints", [&] { return text_of(ints.array_get_string(0)); }, "", "Condition ' _type != STRING_ARRAY ' failed. returned: \"\"" },
		{ "set_byte on ints", [&] { ints.array_set_byte(0, 1); return text_of(ints); }, "(0, 0)", "Condition ' _type != BYTE_ARRAY ' failed." },
		{ "get_byte on ints", [&] { return std::to_string(ints.array_get_byte(0)); }, "0", "Condition ' _type != BYTE_ARRAY ' failed. returned: 0" },
		{ "set on a number", [&] { number.array_set(0, Variant(1)); return text_of(number); }, "4", ANY_ARRAY },
		{ "get on a number", [&] { return text_of(number.array_get(0)); }, "<nil>", "Condition ' _type != VARIANT_ARRAY && _type != INT_ARRAY && _type != BYTE_ARRAY && _type != REAL_ARRAY && _type != STRING_ARRAY ' failed. returned: Variant()" },
		// Bad indices are the element vector's to refuse.
		{ "get_int past the end", [&] { return std::to_string(ints.array_get_int(2)); }, "0", "Index p_index out of size (size())." },
		{ "set_int below 0", [&] { ints.array_set_int(-1, 5); return text_of(ints); }, "(0, 0)", "Index p_index out of size (size())." },
		{ "get past the end", [&] { return text_of(variants.array_get(5)); }, "<nil>", "Index p_index out of size (size())." },
		{ "set past the end", [&] { variants.array_set(2, Variant(1)); return text_of(variants); }, "(<nil>, <nil>)", "Index p_index out of size (size())." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder rec;
		// The access runs inside this check, so it has to come before the messages are compared.
		EXPECT_EQ(c.access(), c.want);
		EXPECT_EQ(rec.messages(), std::vector<std::string>{ c.report });
	}
}

TEST_F(VariantTest, IndexedAccessByReference) {
	Variant list(Variant::VARIANT_ARRAY, 3);
	// Taken before the writes, this copy must still print three NILs after elements 1 and 2 of the
	// list change through references.
	Variant before = list;
	list[1] = Variant(5);
	list[2] = Variant("x");
	EXPECT_EQ(text_of(list), "(<nil>, 5, x)");
	EXPECT_EQ(text_of(before), "(<nil>, <nil>, <nil>)");
	EXPECT_EQ(list[1].get_int(), 5);

	// Assigning an element of the value to the value itself: the element
	// stays alive until it has been copied.
	list = list[2];
	EXPECT_EQ(list.get_type(), Variant::STRING);
	EXPECT_EQ(text_of(list), "x");
}

// Every failed indexed access hands out the same static NIL. What one caller
// writes through it must not be what the next failure returns.
TEST_F(VariantTest, FailedIndexedAccessGivesAFreshNil) {
	ReportRecorder rec;
	Variant number(1);
	Variant &first = number[0];
	EXPECT_EQ(first.get_type(), Variant::NIL);
	EXPECT_EQ(rec.messages(), std::vector<std::string>{ "Condition ' _type != VARIANT_ARRAY ' failed. returned: _static_variant" });
	// Leaves a STRING in the shared NIL, so the next failure must reset it before handing it out.
	first = Variant("written by a caller");

	rec.clear();
	Variant list(Variant::VARIANT_ARRAY, 2);
	Variant &second = list[2];
	// The equal addresses prove that both failures gave the same object. The NIL found next is
	// therefore a reset one, not a different variable that was never written.
	EXPECT_EQ(&second, &first);
	EXPECT_EQ(second.get_type(), Variant::NIL);
	EXPECT_EQ(rec.messages(), std::vector<std::string>{ "Index p_idx out of size ((int)memarr_len( varr ))." });
	second = Variant(Vector3(1, 2, 3));

	rec.clear();
	EXPECT_EQ(list[-1].get_type(), Variant::NIL);
	EXPECT_EQ(rec.count(), 1u);
	// Nothing written through the failed references may land in the list.
	EXPECT_EQ(text_of(list), "(<nil>, <nil>)");
}

// A payload allocated by Variant carries a description that starts with its source file and ends
// with the type expression used to construct it. The test looks for one such description per kind
// of payload.
TEST_F(VariantTest, PayloadDescriptions) {
	IRef<Leaf> leaf(pool_new(Leaf));
	Variant ints(Variant::INT_ARRAY, 1);
	struct Case {
		std::function<Variant()> make;
		const char *type;
	};
	const Case cases[] = {
		{ [] { return Variant(Vector3(1, 2, 3)); }, "Vector3(p_v)" },
		{ [] { return Variant(Matrix4()); }, "Matrix4(p_v)" },
		{ [] { return Variant(Plane()); }, "Plane(p_v)" },
		{ [] { return Variant(Rect3()); }, "Rect3(p_v)" },
		{ [] { return Variant(Quat()); }, "Quat(p_v)" },
		{ [] { return Variant(Color()); }, "Color(p_v)" },
		{ [] { return Variant(Image()); }, "Image(p_v)" },
		{ [&] { return Variant(IObjRef(leaf)); }, "IObjRef(p_v)" },
		{ [] { return Variant(Variant::REAL_ARRAY, 1); }, "DVector<double>" },
		{ [] { return Variant(Variant::STRING_ARRAY, 1); }, "DVector<String>" },
		{ [] { return Variant(Variant::BYTE_ARRAY, 1); }, "DVector<Uint8>" },
		{ [] { return Variant(Variant::VARIANT_ARRAY, 1); }, "DVector<Variant>" },
		{ [&] { return Variant(ints); }, "DVector<int>" }, // a copy's own vector object
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.type);
		// Dropping earlier descriptions, such as those of the leaf and the ints array, leaves only
		// what make allocates to be searched.
		pool->descriptions.clear();
		Variant v = c.make();
		std::string want = std::string(", type: ") + c.type;
		bool found = false;
		for (const std::string &d : pool->descriptions) {
			// Only the start and the end are matched, so the part between them, such as a line
			// number, may change. The size comparison comes first because the unsigned subtraction
			// would wrap for a shorter description, and compare would then throw.
			if (d.rfind("types/variant.cpp:", 0) == 0 && d.size() > want.size() && d.compare(d.size() - want.size(), want.size(), want) == 0)
				found = true;
		}
		EXPECT_TRUE(found);
	}
}

TEST_F(VariantTest, SetterWithoutMemoryLeavesNil) {
	IRef<Leaf> leaf(pool_new(Leaf));
	struct Case {
		const char *name;
		std::function<void(Variant &)> set;
	};
	const Case cases[] = {
		{ "vector3", [](Variant &v) { v.set_vector3(Vector3(1, 2, 3)); } },
		{ "matrix4", [](Variant &v) { v.set_matrix4(Matrix4()); } },
		{ "plane", [](Variant &v) { v.set_plane(Plane()); } },
		{ "rect3", [](Variant &v) { v.set_rect3(Rect3()); } },
		{ "quat", [](Variant &v) { v.set_quat(Quat()); } },
		{ "color", [](Variant &v) { v.set_color(Color()); } },
		{ "image", [](Variant &v) { v.set_image(Image()); } },
		{ "iobj", [&](Variant &v) { v.set_iobj(leaf); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Variant v(3);
		ReportRecorder rec;
		// Failure is switched on after the value and the recorder exist and off again before the
		// checks, so only the setter call runs without memory.
		fail_after(0);
		c.set(v);
		stop_failing();
		// The value held INT 3, so NIL means that the old content is gone even though the new
		// payload could not be made.
		EXPECT_EQ(v.get_type(), Variant::NIL);
		EXPECT_TRUE(rec.has("Condition ' !_t.tother ' failed."));
	}
	// A set_iobj that fails must not keep a handle, which leaves only the local one.
	EXPECT_EQ(leaf.get_shared()->refcount, 1);
}

TEST_F(VariantTest, ObjectValuesHoldHandles) {
	IRef<Leaf> leaf(pool_new(Leaf));
	// The raw pointer does not count as a handle. It stays usable through the block and the check
	// after it because leaf still holds the object.
	IObjShared *slot = leaf.get_shared();
	{
		Variant v(leaf); // converted up to IObjRef
		EXPECT_EQ(v.get_type(), Variant::IOBJ);
		EXPECT_EQ(slot->refcount, 2);
		Variant copy = v;
		EXPECT_EQ(slot->refcount, 3);
		const Variant &same = copy;
		// The handle count must come out unchanged at 3: one each for leaf, v and copy.
		copy = same; // assigned to itself
		EXPECT_EQ(slot->refcount, 3);
		IObjRef got = v.get_IOBJ();
		EXPECT_EQ(got.get_shared(), slot);
		EXPECT_EQ(slot->refcount, 4);
		got.unref();
		copy.clear();
		EXPECT_EQ(copy.get_type(), Variant::NIL);
		// The count went to 4 with got, back to 3 at unref and to 2 when copy was cleared, leaving
		// leaf and v.
		EXPECT_EQ(slot->refcount, 2);
		// The value is converted to the general handle first and then narrowed to IRef<Mid>; the
		// result must point at the very same object.
		IRef<Mid> back = IObjRef(v);
		EXPECT_EQ(back.ptr(), leaf.ptr());
	}
	EXPECT_EQ(slot->refcount, 1);

	// A value holding the last handle deletes the object when it lets go.
	Variant last(leaf);
	leaf.unref();
	EXPECT_EQ(Base::destroyed, 0);
	// Overwriting the value with an INT drops the only remaining handle, so the object must be
	// destroyed during this assignment and not when the test ends.
	last = Variant(1);
	EXPECT_EQ(Base::destroyed, 1);
}

TEST_F(VariantTest, CopyAndSelfAssignmentKeepEveryType) {
	IRef<Leaf> leaf(pool_new(Leaf));
	Image image(1, 1, Image::FORMAT_GRAYSCALE);
	Variant strings(Variant::STRING_ARRAY, 1);
	strings.array_set_string(0, "s");
	const Variant values[] = {
		Variant(), Variant(true), Variant(3), Variant(0.5), Variant("t"),
		Variant(Variant::INT_ARRAY, 1), Variant(Variant::REAL_ARRAY, 1), strings,
		Variant(Variant::BYTE_ARRAY, 1), Variant(Variant::VARIANT_ARRAY, 1),
		Variant(Vector3(1, 2, 3)), Variant(Matrix4()), Variant(Plane(1, 0, 0, 1)),
		Variant(Rect3(Vector3(1, 1, 1), Vector3(2, 2, 2))), Variant(Quat()),
		Variant(Color(9, 8, 7)), Variant(image), Variant(IObjRef(leaf)),
	};
	for (const Variant &value : values) {
		SCOPED_TRACE(text_of(value));
		Variant copy(value);
		EXPECT_EQ(copy.get_type(), value.get_type());
		EXPECT_EQ(text_of(copy), text_of(value));

		// Starting from a STRING makes the assignment replace an existing payload, unlike the copy
		// construction above.
		Variant assigned("something else");
		assigned = value;
		EXPECT_EQ(assigned.get_type(), value.get_type());
		EXPECT_EQ(text_of(assigned), text_of(value));

		Variant &alias = assigned;
		// Source and target are the same object here. An assignment that released its payload
		// before copying would lose the text compared next.
		assigned = alias;
		EXPECT_EQ(text_of(assigned), text_of(value));
	}
	// One handle is leaf and the other sits in the table; the copies made in the loop must have
	// released theirs.
	EXPECT_EQ(leaf.get_shared()->refcount, 2); // the table's value only
}
