/*
 * Checks how a Variant is built, read, converted and turned into text, and which error reports
 * those steps raise. Most tests walk a local table of cases: SCOPED_TRACE names the row, a fresh
 * ReportRecorder is set up, the operation runs, and both the result and the recorded messages are
 * compared. The place where the recorder is created matters, because work done before it in an
 * iteration is not meant to count towards that row. Several tests also compare the value's text
 * before and after a read, to show that reading leaves it alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tests/support/report_recorder.h"
#include "tests/types/variant_test_support.h"

namespace {

// Both texts are compared whole with the recorded messages, so rewording a report in the code
// under test means changing it here too.
const char *INCOMPATIBLE = "Incompatible Types";
const char *TOO_LARGE = "Value too large!";

} // namespace

TEST_F(VariantTest, IntegerConstruction) {
	struct Case {
		const char *name;
		// A callable rather than a finished Variant, because the constructor itself raises the
		// report and must run while the loop's recorder exists.
		std::function<Variant()> make;
		int want;
		const char *report; // "" for none
	};
	// An oversized value keeps its low 32 bits, read as signed: 0x100000005 becomes 5, and
	// -2147483649 becomes 2147483647. Whether that is reported depends on the source type:
	// 0xFFFFFFFF gives -1 from both Uint32 and unsigned long, but only the unsigned long is
	// reported. The "long" rows past 32 bits need a 64-bit long to exercise that overload.
	const Case cases[] = {
		{ "Uint32 0xFFFFFFFF", [] { return Variant(Uint32(0xFFFFFFFFu)); }, -1, "" },
		{ "Uint32 0x80000000", [] { return Variant(Uint32(0x80000000u)); }, INT32_MIN, "" },
		{ "unsigned long 0xFFFFFFFF", [] { return Variant(0xFFFFFFFFul); }, -1, TOO_LARGE },
		{ "unsigned long long 0x7FFFFFFF", [] { return Variant(0x7FFFFFFFull); }, INT32_MAX, "" },
		{ "unsigned long long 0x80000000", [] { return Variant(0x80000000ull); }, INT32_MIN, TOO_LARGE },
		{ "long -5", [] { return Variant(-5l); }, -5, "" },
		{ "long 2147483648", [] { return Variant(2147483648l); }, INT32_MIN, TOO_LARGE },
		{ "long -2147483648", [] { return Variant(-2147483648l); }, INT32_MIN, "" },
		{ "long -2147483649", [] { return Variant(-2147483649l); }, INT32_MAX, TOO_LARGE },
		{ "long long 0x100000005", [] { return Variant(0x100000005ll); }, 5, TOO_LARGE },
		{ "Sint64 -7", [] { return Variant(Sint64(-7)); }, -7, "" },
		{ "Uint64 9", [] { return Variant(Uint64(9)); }, 9, "" },
		{ "Sint8 -3", [] { return Variant(Sint8(-3)); }, -3, "" },
		{ "Uint8 200", [] { return Variant(Uint8(200)); }, 200, "" },
		{ "Sint16 -300", [] { return Variant(Sint16(-300)); }, -300, "" },
		{ "Uint16 65535", [] { return Variant(Uint16(65535)); }, 65535, "" },
		{ "int -9", [] { return Variant(-9); }, -9, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder rec;
		Variant v = c.make();
		// Whatever the width of the source integer, the stored type is INT; there is no separate
		// wide or unsigned kind in these rows.
		EXPECT_EQ(v.get_type(), Variant::INT);
		EXPECT_EQ(v.get_int(), c.want);
		if (*c.report)
			EXPECT_EQ(rec.messages(), std::vector<std::string>{ c.report });
		else
			EXPECT_EQ(rec.count(), 0u);
	}
}

// Both values are 2 to the power 40, too large for 32 bits either way. Different line numbers in
// the two reports show that the signed and unsigned paths each have their own check, so a report
// tells which one was hit.
TEST_F(VariantTest, SignedAndUnsignedOverflowReportApart) {
	ReportRecorder rec;
	Variant a(Sint64(1) << 40);
	Variant b(Uint64(1) << 40);
	// ASSERT rather than EXPECT, since the next line indexes two reports and would read out of
	// bounds if fewer were recorded.
	ASSERT_EQ(rec.count(), 2u);
	EXPECT_NE(rec.reports[0].line, rec.reports[1].line);
}

TEST_F(VariantTest, OtherScalarsAndText) {
	EXPECT_EQ(Variant(true).get_type(), Variant::BOOL);
	Variant f(1.5f);
	EXPECT_EQ(f.get_type(), Variant::REAL);
	EXPECT_EQ(f.get_real(), 1.5);
	// 0.1 has no exact binary form, so a value narrowed to float on the way would no longer equal
	// the double 0.1. The 1.5 above is exact in both and could not show that.
	EXPECT_EQ(Variant(0.1).get_real(), 0.1);

	// 8-bit text is widened byte by byte, never decoded as UTF-8 and never
	// taken for a pointer that converts to BOOL.
	Variant narrow("\xc3\xa9");
	EXPECT_EQ(narrow.get_type(), Variant::STRING);
	// The two bytes are the UTF-8 form of one accented letter, so decoding them would give length
	// 1 instead of 2.
	EXPECT_EQ(narrow.get_string().length(), 2);
	EXPECT_TRUE(narrow.get_string() == String("\xc3\xa9"));
	Variant wide(u"\u00e9t\u00e9");
	EXPECT_EQ(wide.get_type(), Variant::STRING);
	EXPECT_EQ(wide.get_string().length(), 3);
	EXPECT_EQ(Variant(String("abc")).get_type(), Variant::STRING);
	EXPECT_EQ(Variant("").get_type(), Variant::STRING);
}

TEST_F(VariantTest, ScalarGetters) {
	enum Getter { GET_BOOL, GET_INT, GET_REAL, GET_NUMBER };
	const double nan = std::numeric_limits<double>::quiet_NaN();
	struct Case {
		Variant value;
		Getter getter;
		// A double holds every bool and 32-bit int exactly, so one field serves all four getters.
		// Don't expect NaN here: it never compares equal to itself, so such a row would always
		// fail.
		double want;
		const char *report;
	};
	// An unset value reads as 0 everywhere, but only get_bool and get_real report it. Reals lose
	// their fraction towards zero for get_int, so -2.7 gives -2, and 2147483647.9 still fits as
	// 2147483647.
	const Case cases[] = {
		{ Variant(), GET_BOOL, 0, INCOMPATIBLE },
		{ Variant(), GET_INT, 0, "" },
		{ Variant(), GET_REAL, 0, INCOMPATIBLE },
		{ Variant(true), GET_INT, 1, "" },
		{ Variant(true), GET_REAL, 1, "" },
		{ Variant(false), GET_REAL, 0, "" },
		{ Variant(3), GET_BOOL, 1, "" },
		{ Variant(0), GET_BOOL, 0, "" },
		{ Variant(-4), GET_REAL, -4, "" },
		{ Variant(-2.7), GET_INT, -2, "" },
		{ Variant(2.7), GET_INT, 2, "" },
		{ Variant(0.5), GET_BOOL, 1, "" },
		{ Variant(0.0), GET_BOOL, 0, "" },
		{ Variant(-2.7), GET_REAL, -2.7, "" },
		// No 32-bit integer part: the lowest int, not undefined behaviour.
		{ Variant(1e20), GET_INT, INT32_MIN, "" },
		{ Variant(-3e9), GET_INT, INT32_MIN, "" },
		{ Variant(nan), GET_INT, INT32_MIN, "" },
		{ Variant(2147483647.9), GET_INT, INT32_MAX, "" },
		{ Variant("1"), GET_INT, 0, INCOMPATIBLE },
		{ Variant("1"), GET_BOOL, 0, INCOMPATIBLE },
		{ Variant(Vector3(1, 2, 3)), GET_REAL, 0, INCOMPATIBLE },
		{ Variant(Variant::INT_ARRAY, 2), GET_INT, 0, INCOMPATIBLE },
		// The numeric reading of properties takes an unset value as 0.
		{ Variant(), GET_NUMBER, 0, "" },
		{ Variant(true), GET_NUMBER, 1, "" },
		{ Variant(7), GET_NUMBER, 7, "" },
		{ Variant(-2.5), GET_NUMBER, -2.5, "" },
		{ Variant("2"), GET_NUMBER, 0, INCOMPATIBLE },
		{ Variant(Quat()), GET_NUMBER, 0, INCOMPATIBLE },
	};
	for (const Case &c : cases) {
		// The getter appears in the trace as its enum number, so "getter 2" means GET_REAL.
		SCOPED_TRACE(text_of(Variant::get_type_string(c.value.get_type()) + " " + c.value.get_string() + " getter " + String::num(c.getter, 0)));
		std::string before = text_of(c.value);
		// Created after the trace and the "before" text, so that only the getter's own reports are
		// counted.
		ReportRecorder rec;
		double got = 0;
		switch (c.getter) {
			case GET_BOOL:
				got = c.value.get_bool();
				break;
			case GET_INT:
				got = c.value.get_int();
				break;
			case GET_REAL:
				got = c.value.get_real();
				break;
			case GET_NUMBER:
				got = c.value.get_number_checked();
				break;
		}
		EXPECT_EQ(got, c.want);
		if (*c.report)
			EXPECT_EQ(rec.messages(), std::vector<std::string>{ c.report });
		else
			EXPECT_EQ(rec.count(), 0u);
		EXPECT_EQ(text_of(c.value), before); // no getter changes the value
	}
}

TEST_F(VariantTest, ConversionOperators) {
	Variant minus_one(-1);
	// The stored 32-bit -1 must be sign-extended before it becomes unsigned; zero-extension would
	// give 4294967295 instead.
	EXPECT_EQ(Uint64(minus_one), 18446744073709551615ull);
	EXPECT_EQ(Sint64(minus_one), -1);
	EXPECT_EQ(Uint32(minus_one), 0xFFFFFFFFu);
	EXPECT_EQ(Uint16(minus_one), 65535);
	// Narrowing keeps the low 8 bits: 300 - 256 = 44, and for the signed case below 200 - 256 =
	// -56.
	EXPECT_EQ(Uint8(Variant(300)), 44);
	EXPECT_EQ(Sint8(Variant(200)), -56);
	EXPECT_EQ(double(Variant(true)), 1.0);
	EXPECT_EQ(float(Variant(0.25)), 0.25f);
	EXPECT_TRUE(bool(Variant(2)));
	EXPECT_EQ(Vector3(Variant(Vector3(1, 2, 3))), Vector3(1, 2, 3));
	EXPECT_TRUE(String(Variant(7)) == "7");
}

TEST_F(VariantTest, TypedGettersOnAnotherType) {
	struct Case {
		const char *name;
		Variant value;
		// Must call the getter exactly once, since one report is expected per row. Predicates that
		// look at several fields therefore copy the result into a local first; four separate
		// get_quat() calls would record four reports.
		std::function<bool(const Variant &)> gives_default;
		const char *report;
	};
	// Not every fallback is all zeros: the matrix is the identity, the quaternion has w = 1 and
	// the colour has alpha 255. The expected text spells out the failed condition and the returned
	// expression, so changing either in a getter's report breaks its row.
	const Case cases[] = {
		{ "vector3", Variant(4), [](const Variant &v) { return v.get_vector3() == Vector3(0, 0, 0); },
				"Condition ' _type!=VECTOR3 ' failed. returned: Vector3()" },
		{ "matrix4", Variant(4), [](const Variant &v) { return v.get_matrix4() == Matrix4::IDENTITY; },
				"Condition ' _type!=MATRIX4 ' failed. returned: Matrix4()" },
		{ "plane", Variant(Vector3()), [](const Variant &v) { Plane p = v.get_plane(); return p.normal == Vector3() && p.d == 0; },
				"Condition ' _type!=PLANE ' failed. returned: Plane()" },
		{ "rect3", Variant(), [](const Variant &v) { return v.get_rect3() == Rect3(); },
				"Condition ' _type!=RECT3 ' failed. returned: Rect3()" },
		{ "quat", Variant("q"), [](const Variant &v) { Quat q = v.get_quat(); return q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1; },
				"Condition ' _type!=QUAT ' failed. returned: Quat()" },
		{ "color", Variant(1.0), [](const Variant &v) { Color c = v.get_color(); return c.r == 0 && c.g == 0 && c.b == 0 && c.a == 255; },
				"Condition ' _type!=COLOR ' failed. returned: Color()" },
		{ "image", Variant(Color()), [](const Variant &v) { Image i = v.get_image(); return i.empty() && i.get_width() == 0 && i.get_height() == 0; },
				"Condition ' _type!=IMAGE ' failed. returned: Image()" },
		{ "iobj", Variant(Image()), [](const Variant &v) { return v.get_IOBJ().is_null(); },
				"Condition ' _type!=IOBJ ' failed. returned: IObjRef()" },
		{ "byte array", Variant(Variant::INT_ARRAY, 1), [](const Variant &v) { return v.get_byte_array().size() == 0; },
				"Condition ' _type!=BYTE_ARRAY ' failed. returned: DVector<Uint8>()" },
		{ "string array", Variant(), [](const Variant &v) { return v.get_string_array().size() == 0; },
				"Condition ' _type!=STRING_ARRAY ' failed. returned: DVector<String>()" },
		{ "int array", Variant(Variant::BYTE_ARRAY, 1), [](const Variant &v) { return v.get_int_array().size() == 0; },
				"Condition ' _type!=INT_ARRAY ' failed. returned: DVector<int>()" },
		{ "real array", Variant(2.0), [](const Variant &v) { return v.get_real_array().size() == 0; },
				"Condition ' _type!=REAL_ARRAY ' failed. returned: DVector<double>()" },
		{ "variant array", Variant(Variant::STRING_ARRAY, 1), [](const Variant &v) { return v.get_variant_array().size() == 0; },
				"Condition ' _type!=VARIANT_ARRAY ' failed. returned: DVector<Variant>()" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string before = text_of(c.value);
		Variant::Type type = c.value.get_type();
		ReportRecorder rec;
		EXPECT_TRUE(c.gives_default(c.value));
		EXPECT_EQ(rec.messages(), std::vector<std::string>{ c.report });
		EXPECT_EQ(c.value.get_type(), type);
		EXPECT_EQ(text_of(c.value), before);
	}
}

TEST_F(VariantTest, ArrayGettersShareUntilWritten) {
	// Both elements start at 0, which is what the check on the original value below relies on.
	Variant bytes(Variant::BYTE_ARRAY, 2);
	DVector<Uint8> array = bytes.get_byte_array();
	array.set(0, 7); // copy-on-write: the value keeps its own elements
	EXPECT_EQ(bytes.array_get_byte(0), 0);
	EXPECT_EQ(array.get(0), 7);
}

TEST_F(VariantTest, DisplayText) {
	Matrix4 moved;
	// The translation shows up as the 4th, 8th and 12th numbers of the expected text, which fixes
	// the order as row by row with the translation in the last column.
	moved.set_translation(Vector3(5, 6, 7));
	Image image(2, 1, Image::FORMAT_RGB);
	Variant ints(Variant::INT_ARRAY, 2);
	ints.array_set_int(0, 1);
	ints.array_set_int(1, 2);
	Variant mixed(Variant::VARIANT_ARRAY, 2);
	mixed.array_set(0, Variant(1));
	mixed.array_set(1, Variant(true));
	Variant nested(Variant::VARIANT_ARRAY, 2);
	// An array inside an array is printed by the same rules, giving "((1, true), s)". Strings are
	// not quoted, and only the string array uses braces instead of parentheses.
	nested.array_set(0, mixed);
	nested.array_set(1, Variant("s"));
	Variant strings(Variant::STRING_ARRAY, 2);
	strings.array_set_string(0, "a");
	strings.array_set_string(1, "b");
	Variant reals(Variant::REAL_ARRAY, 2);
	reals.array_set_real(0, 0.5);
	reals.array_set_real(1, -2);
	Variant bytes(Variant::BYTE_ARRAY, 2);
	// Element 0 is left unset on purpose, so "(0, 255)" also covers the initial value.
	bytes.array_set_byte(1, 255);
	Leaf *stored = pool_new(Leaf);
	// Only this leaf is given an id. The other one must print as "Leaf:-1", and it is passed as an
	// IRef<Leaf> directly instead of through an IObjRef, so both ways of building the value are
	// covered.
	stored->id = 7;
	IRef<Leaf> stored_ref(stored);
	IRef<Leaf> unstored_ref(pool_new(Leaf));

	struct Case {
		Variant value;
		const char *want;
	};
	const Case cases[] = {
		{ Variant(), "<nil>" },
		{ Variant(true), "true" },
		{ Variant(false), "false" },
		{ Variant(7), "7" },
		{ Variant(-12), "-12" },
		{ Variant(2.5), "2.5" },
		{ Variant("text, as is"), "text, as is" },
		{ ints, "(1, 2)" },
		{ reals, "(0.5, -2)" },
		{ bytes, "(0, 255)" },
		{ strings, "{a, b}" },
		{ mixed, "(1, true)" },
		{ nested, "((1, true), s)" },
		{ Variant(Vector3(1, 2.5f, -3)), "1, 2.5, -3" },
		{ Variant(Rect3(Vector3(1, 2, 3), Vector3(4, 5, 6))), "1, 2, 3:4, 5, 6" },
		{ Variant(Plane(0, 1, 0, 2)), "0, 1, 0, 2" },
		{ Variant(Quat(0.5f, 0, 0, 1)), "0.5, 0, 0, 1" },
		{ Variant(Color(1, 2, 3, 4)), "1, 2, 3, 4" },
		{ Variant(Matrix4()), "1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1" },
		{ Variant(moved), "1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1" },
		{ Variant(image), "Image: 2x1x2" },
		{ Variant(IObjRef()), "<null IObj>" },
		{ Variant(IObjRef(stored_ref)), "Leaf:7" },
		{ Variant(unstored_ref), "Leaf:-1" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.want);
		ReportRecorder rec;
		EXPECT_EQ(text_of(c.value), c.want);
		EXPECT_EQ(rec.count(), 0u);
	}
}

TEST_F(VariantTest, TypeNames) {
	struct Case {
		// A plain int, so that numbers outside the enumeration can be passed too.
		int type;
		const char *want;
	};
	// The type numbers have gaps between groups. A number in a gap (5), below the range (-1) or
	// past the end (101) gives an empty name.
	const Case cases[] = {
		{ 0, "void" }, { 1, "bool" }, { 2, "int" }, { 3, "real_t" }, { 4, "String" },
		{ 20, "int[]" }, { 21, "real_t[]" }, { 22, "String[]" }, { 23, "byte[]" }, { 24, "Variant[]" },
		{ 40, "Vector3" }, { 41, "Matrix4" }, { 42, "Plane" }, { 43, "Rect3" }, { 44, "Quat" },
		{ 50, "Color" }, { 70, "Image" }, { 100, "IObj" },
		{ 5, "" }, { -1, "" }, { 101, "" },
	};
	for (const Case &c : cases)
		EXPECT_EQ(text_of(Variant::get_type_string(c.type)), c.want) << c.type;
	// Two names for one value, so type 43 can only have one text, and a switch listing both as
	// case labels would not compile.
	EXPECT_EQ(Variant::AABB, Variant::RECT3);
}

TEST_F(VariantTest, TextualizeAndParseLeaveTheValue) {
	Variant v(42);
	EXPECT_TRUE(v.textualize().empty());
	// The text differs from the stored 42, so a parse that kept it would show up either as a
	// changed type or as a changed number.
	v.parse("13");
	EXPECT_EQ(v.get_type(), Variant::INT);
	EXPECT_EQ(v.get_int(), 42);
}
