#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/report_recorder.h"
#include "tests/types/iapi/persist_test_support.h"

namespace {

std::string repeat(const std::string &p_part, int p_times) {
	std::string text;
	for (int i = 0; i < p_times; i++)
		text += p_part;
	return text;
}

Image rgb_image_2x1() {
	DVector<Uint8> pixels;
	pixels.resize(6);
	for (int i = 0; i < 6; i++)
		pixels.set(i, Uint8(i + 1));
	return Image(2, 1, Image::FORMAT_RGB, pixels);
}

// An object that claims to be an IAPI without being one: the registry takes
// it, the byte form must not.
class Impostor : public IObj {
public:
	String get_type() const override { return "Impostor"; }
	bool is_type(const String &p_type) const override { return p_type == "Impostor" || p_type == "IAPI" || IObj::is_type(p_type); }
	Error serialize(Serializer *p_serializer, unsigned int p_usage) override { return OK; }
	Error deserialize(Deserializer *p_deserializer) override { return OK; }
	ObjID get_ID() const override { return OBJ_INVALID_ID; }
};

} // namespace

class VariantBytesTest : public PersistTest {
protected:
	MemoryDB db;

	void SetUp() override {
		PersistTest::SetUp();
		persist->set_db(&db);
	}
	void TearDown() override {
		db.clear();
		PersistTest::TearDown();
	}
};

TEST_F(VariantBytesTest, EachTypeHasItsLayoutInBothWritersAndReadsBack) {
	IAPIRef stored = make_data();
	stored->set_ID(12);
	db.add(12, "IAPIData");

	Variant byte_array(Variant::BYTE_ARRAY, 2);
	byte_array.array_set_byte(0, 7);
	byte_array.array_set_byte(1, 8);
	Variant string_array(Variant::STRING_ARRAY, 1);
	string_array.array_set_string(0, "a");
	Variant pair(Variant::VARIANT_ARRAY, 2);
	pair[0] = Variant(1);
	Variant reals(Variant::REAL_ARRAY, 2);
	reals.array_set_real(0, 0.25);
	reals.array_set_real(1, -1.5);
	Variant ints(Variant::INT_ARRAY, 2);
	ints.array_set_int(0, -1);
	ints.array_set_int(1, 0x01020304);

	struct Case {
		const char *name;
		Variant value;
		std::string file_bytes; // through Serializer_File
		std::string array_bytes; // through SerializerArray; "" when the same
		std::string printed;
	};
	const std::string rgb_file = bytes({ 0x46, 3, 0, 0, 0, 'r', 'g', 'b', 2, 0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0, 1, 2, 3, 4, 5, 6 });
	const std::string rgb_array = bytes({ 0x46, 4, 0, 0, 0, 'r', 'g', 'b', 0, 2, 0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0, 1, 2, 3, 4, 5, 6 });
	const Case cases[] = {
		{ "NIL", Variant(), bytes({ 0x00 }), "", "" },
		{ "BOOL true", Variant(true), bytes({ 0x01, 0x01 }), "", "" },
		{ "INT 7", Variant(7), bytes({ 0x02, 7, 0, 0, 0 }), "", "" },
		{ "INT -2", Variant(-2), bytes({ 0x02, 0xFE, 0xFF, 0xFF, 0xFF }), "", "" },
		{ "REAL 0.5", Variant(0.5), bytes({ 0x03, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F }), "", "" },
		{ "STRING abc", Variant("abc"), bytes({ 0x04, 3, 0, 0, 0, 'a', 'b', 'c' }), bytes({ 0x04, 4, 0, 0, 0, 'a', 'b', 'c', 0 }), "" },
		{ "INT_ARRAY", ints, bytes({ 0x14, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1 }), "", "" },
		{ "REAL_ARRAY", reals, bytes({ 0x15, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xD0, 0x3F, 0, 0, 0, 0, 0, 0, 0xF8, 0xBF }), "", "" },
		{ "STRING_ARRAY [a]", string_array, bytes({ 0x16, 1, 0, 0, 0, 1, 0, 0, 0, 'a' }), bytes({ 0x16, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 0 }), "" },
		{ "BYTE_ARRAY [7, 8]", byte_array, bytes({ 0x17, 2, 0, 0, 0, 7, 8 }), "", "" },
		{ "VARIANT_ARRAY [1, NIL]", pair, bytes({ 0x18, 2, 0, 0, 0, 0x02, 1, 0, 0, 0, 0x00 }), "", "" },
		{ "COLOR (1, 2, 3, 4)", Variant(Color(1, 2, 3, 4)), bytes({ 0x32, 1, 2, 3, 4 }), "", "" },
		{ "VECTOR3", Variant(Vector3(1, 2, 3)), bytes({ 0x28, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40 }), "", "" },
		{ "IMAGE 2 x 1 rgb", Variant(rgb_image_2x1()), rgb_file, rgb_array, "" },
		{ "IOBJ stored as 12", Variant(IObjRef(stored)), bytes({ 0x64, 0x01, 0x0C, 0, 0, 0 }), "", "serialize ref iobj\n" },
		{ "IOBJ null", Variant(IObjRef()), bytes({ 0x64, 0x00 }), "", "serialize empty iobj\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string &array_want = c.array_bytes.empty() ? c.file_bytes : c.array_bytes;

		testing::internal::CaptureStdout();
		std::string written = file_bytes([&](Serializer &s) { s.add_variant(c.value); });
		EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
		EXPECT_EQ(hex_bytes(written), hex_bytes(c.file_bytes));
		testing::internal::CaptureStdout();
		EXPECT_EQ(hex_bytes(array_form(c.value)), hex_bytes(array_want));
		testing::internal::GetCapturedStdout();

		// Both string forms read back through both readers to the same value.
		for (const std::string *input : { &c.file_bytes, &array_want }) {
			read_with_both(*input, [&](Deserializer &d, const char *p_reader) {
				SCOPED_TRACE(p_reader);
				Variant back;
				EXPECT_EQ(d.get_variant(back), OK);
				EXPECT_EQ(back.get_type(), c.value.get_type());
				testing::internal::CaptureStdout();
				EXPECT_EQ(hex_bytes(array_form(back)), hex_bytes(array_want));
				testing::internal::GetCapturedStdout();
				EXPECT_EQ(d.get_bytes_left(), 0);
			});
		}
	}
}

// A text with a surrogate half standing alone is written with U+FFFD in
// its place, reported once, and reads back so through both writers and
// both readers, alone or in an array.
TEST_F(VariantBytesTest, ALoneSurrogateReadsBackAsTheReplacementCharacter) {
	const String written_text(u"a\xD800" u"b");
	const String read_text(u"a\uFFFDb");
	Variant strings(Variant::STRING_ARRAY, 2);
	strings.array_set_string(0, "x");
	strings.array_set_string(1, written_text);
	for (const Variant &value : { Variant(written_text), strings }) {
		SCOPED_TRACE(Variant::get_type_string(value.get_type()).utf8().get_data());
		std::string forms[2];
		{
			ReportRecorder recorder;
			forms[0] = file_bytes([&](Serializer &s) { s.add_variant(value); });
			forms[1] = array_form(value);
			EXPECT_EQ(recorder.messages(), std::vector<std::string>(2, "text holds a lone UTF-16 surrogate: written as U+FFFD"));
		}
		for (const std::string &form : forms) {
			read_with_both(form, [&](Deserializer &d, const char *p_reader) {
				SCOPED_TRACE(p_reader);
				ReportRecorder recorder;
				Variant back;
				EXPECT_EQ(d.get_variant(back), OK);
				EXPECT_EQ(recorder.count(), 0u);
				EXPECT_FALSE(d.has_run_short());
				String text = value.get_type() == Variant::STRING ? back.get_string() : back.array_get_string(1);
				EXPECT_TRUE(text == read_text) << utf8_of(text);
			});
		}
	}
}

TEST_F(VariantBytesTest, MathValuesRoundTrip) {
	Matrix4 m;
	m.elements[3][0] = 5;
	m.elements[1][2] = -0.5;
	Plane plane;
	plane.normal = Vector3(0, 1, 0);
	plane.d = 2;
	Rect3 rect;
	rect.pos = Vector3(1, 2, 3);
	rect.size = Vector3(4, 5, 6);
	Quat quat;
	quat.x = 0.5;
	quat.w = -0.25;
	const Variant values[] = { Variant(m), Variant(plane), Variant(rect), Variant(quat) };
	for (const Variant &value : values) {
		SCOPED_TRACE(Variant::get_type_string(value.get_type()).utf8().get_data());
		std::string written = array_form(value);
		read_with_both(written, [&](Deserializer &d, const char *p_reader) {
			SCOPED_TRACE(p_reader);
			Variant back;
			EXPECT_EQ(d.get_variant(back), OK);
			EXPECT_EQ(hex_bytes(array_form(back)), hex_bytes(written));
		});
	}
}

TEST_F(VariantBytesTest, ReadingRefusesWhatCannotBeThereAndLeavesTheTargetAlone) {
	const std::string nine_ints = bytes({ 0x14, 9, 0, 0, 0 }) + repeat(bytes({ 1, 0, 0, 0 }), 8); // one short
	struct Case {
		const char *name;
		std::string input;
		Error want;
		const char *report; // the one report expected, "" for none, "*" for any one or more
		Variant::Type type_after; // INT: the target kept its INT 9
		Sint64 left_after; // bytes the reader has not consumed
	};
	const Case cases[] = {
		{ "type code 5", bytes({ 0x05, 0x02 }), OK, "Invalid Variant Type", Variant::INT, 1 },
		{ "type code 0", bytes({ 0x00 }), OK, "", Variant::INT, 0 },
		{ "image format RGB", bytes({ 0x46, 3, 0, 0, 0, 'R', 'G', 'B', 1, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3 }), ERR_INVALID_DATA, "Invalid Format",
				Variant::INT, 15 },
		{ "INT_ARRAY of 0", bytes({ 0x14, 0, 0, 0, 0 }), OK, "Condition ' p_len <= 0 ' failed.", Variant::NIL, 0 },
		{ "INT_ARRAY of 0x7FFFFFFF", bytes({ 0x14, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0 }), ERR_INVALID_DATA, "*", Variant::INT, 4 },
		{ "INT_ARRAY of 2^31", bytes({ 0x14, 0, 0, 0, 0x80 }), ERR_INVALID_DATA, "*", Variant::INT, 0 },
		{ "INT_ARRAY one element short", nine_ints, ERR_INVALID_DATA, "*", Variant::INT, 32 },
		{ "REAL_ARRAY of 2 over 8 bytes", bytes({ 0x15, 2, 0, 0, 0 }) + repeat(bytes({ 0 }), 8), ERR_INVALID_DATA, "*", Variant::INT, 8 },
		{ "STRING_ARRAY of 3 over 8 bytes", bytes({ 0x16, 3, 0, 0, 0 }) + repeat(bytes({ 0 }), 8), ERR_INVALID_DATA, "*", Variant::INT, 8 },
		{ "BYTE_ARRAY of 1000000 over 2 bytes", bytes({ 0x17, 0x40, 0x42, 0x0F, 0x00, 1, 2 }), ERR_INVALID_DATA, "*", Variant::INT, 2 },
		{ "VARIANT_ARRAY of 0x7FFFFFFF", bytes({ 0x18, 0xFF, 0xFF, 0xFF, 0x7F, 0 }), ERR_INVALID_DATA, "*", Variant::INT, 1 },
		{ "image bytes beyond the stream", bytes({ 0x46, 3, 0, 0, 0, 'r', 'g', 'b', 1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3 }), ERR_INVALID_DATA, "*",
				Variant::INT, 3 },
		{ "image bytes below its pixels", bytes({ 0x46, 3, 0, 0, 0, 'r', 'g', 'b', 2, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3 }), ERR_INVALID_DATA, "*",
				Variant::INT, 3 },
		{ "image sizes whose product wraps", bytes({ 0x46, 3, 0, 0, 0, 'r', 'g', 'b', 0, 0, 0, 0x80, 0, 0, 0, 0x80, 3, 0, 0, 0, 1, 2, 3 }), ERR_INVALID_DATA,
				"*", Variant::INT, 3 },
		{ "IOBJ flag 7", bytes({ 0x64, 0x07, 0x01 }), OK, "", Variant::INT, 1 },
		// A string the stream cannot give is no empty string.
		{ "STRING of a surrogate half", bytes({ 0x04, 3, 0, 0, 0, 0xED, 0xA0, 0x80 }), ERR_INVALID_DATA, "string in the stream is not UTF-8: read as empty",
				Variant::INT, 0 },
		{ "STRING longer than the stream", bytes({ 0x04, 9, 0, 0, 0, 'a', 'b' }), ERR_INVALID_DATA, "*", Variant::INT, 2 },
		{ "STRING_ARRAY whose second string is not UTF-8", bytes({ 0x16, 2, 0, 0, 0, 1, 0, 0, 0, 'a', 2, 0, 0, 0, 0xC0, 0x80 }), ERR_INVALID_DATA,
				"string in the stream is not UTF-8: read as empty", Variant::INT, 0 },
		{ "arrays nested too deep", repeat(bytes({ 0x18, 1, 0, 0, 0 }), Variant::MAX_NESTING + 1) + bytes({ 0x00 }), ERR_INVALID_DATA, "*", Variant::INT, -1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		read_with_both(c.input, [&](Deserializer &d, const char *p_reader) {
			SCOPED_TRACE(p_reader);
			Variant target(9);
			ReportRecorder recorder;
			EXPECT_EQ(d.get_variant(target), c.want);
			if (std::string(c.report) == "*") {
				EXPECT_GE(recorder.count(), 1u);
			} else if (std::string(c.report).empty()) {
				EXPECT_EQ(recorder.messages(), std::vector<std::string>());
			} else {
				EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report });
			}
			EXPECT_EQ(target.get_type(), c.type_after);
			if (c.type_after == Variant::INT) {
				EXPECT_EQ(target.get_int(), 9);
			}
			if (c.left_after >= 0) {
				EXPECT_EQ(d.get_bytes_left(), c.left_after);
			}
		});
	}
}

TEST_F(VariantBytesTest, AnIndexedImageMayLackItsPalette) {
	const std::string input = bytes({ 0x46, 7, 0, 0, 0, 'i', 'n', 'd', 'e', 'x', 'e', 'd', 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 9, 8 });
	read_with_both(input, [&](Deserializer &d, const char *p_reader) {
		SCOPED_TRACE(p_reader);
		Variant back;
		EXPECT_EQ(d.get_variant(back), OK);
		Image image = back.get_image();
		EXPECT_EQ(image.get_format(), Image::FORMAT_INDEXED);
		EXPECT_EQ(image.get_width(), 2);
		EXPECT_EQ(image.get_data().size(), 2);
	});
}

TEST_F(VariantBytesTest, AnUnstoredObjectTravelsWholeAndComesBackAsANewManagedObject) {
	IAPIRef data = make_data({ { "a", Variant(1) }, { "b", Variant("x") } });
	Variant list(Variant::VARIANT_ARRAY, 1);
	list[0] = Variant(IObjRef(data));

	testing::internal::CaptureStdout();
	std::string written = array_form(list);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "serialize bundled iobj\n");

	read_with_both(written, [&](Deserializer &d, const char *p_reader) {
		SCOPED_TRACE(p_reader);
		Variant back;
		EXPECT_EQ(d.get_variant(back), OK);
		ASSERT_EQ(back.get_type(), Variant::VARIANT_ARRAY);
		IAPIRef copy = back.array_get(0).get_IOBJ();
		ASSERT_FALSE(copy.is_null());
		EXPECT_NE(copy.ptr(), data.ptr());
		EXPECT_NE(copy.get_shared(), nullptr);
		EXPECT_EQ(utf8_of(copy->get_type()), "IAPIData");
		EXPECT_EQ(copy->get_ID(), OBJ_INVALID_ID);
		EXPECT_EQ(copy->get("a").get_int(), 1);
		EXPECT_EQ(utf8_of(copy->get("b").get_string()), "x");
		List<IAPI::PropertyInfo> properties;
		copy->get_property_list(&properties);
		EXPECT_EQ(properties.size(), 2);
	});
}

TEST_F(VariantBytesTest, ObjectsThatCannotBeHadReadAsNullOrStopTheRead) {
	// Flag 1 with an id the database does not hold: a null handle.
	{
		ReportRecorder recorder;
		Variant back(9);
		read_with_buffer(bytes({ 0x64, 0x01, 0x05, 0, 0, 0 }), [&](Deserializer &d) { EXPECT_EQ(d.get_variant(back), OK); });
		EXPECT_EQ(back.get_type(), Variant::IOBJ);
		EXPECT_TRUE(back.get_IOBJ().is_null());
		EXPECT_TRUE(recorder.has("Condition ' err!=OK ' failed. returned: res"));
	}
	// Flag 2 of a type nobody registered: ERR_BUG, the rest unread.
	{
		ReportRecorder recorder;
		Variant back(9);
		const std::string input = bytes({ 0x64, 0x02, 5, 0, 0, 0, 'N', 'o', 'p', 'e', 0, 1, 0, 0, 0, 0, 0x02 });
		read_with_buffer(input, [&](Deserializer &d) {
			EXPECT_EQ(d.get_variant(back), ERR_BUG);
			EXPECT_EQ(d.get_bytes_left(), 1);
		});
		EXPECT_EQ(back.get_int(), 9);
		EXPECT_TRUE(recorder.has("Condition ' iapi.is_null() ' failed. returned: ERR_BUG"));
	}
}

TEST_F(VariantBytesTest, AnObjectThatIsNoIAPIIsWrittenAsNull) {
	IObjRef impostor(pool_new(Impostor));
	ASSERT_FALSE(impostor.is_null());
	ReportRecorder recorder;
	testing::internal::CaptureStdout();
	std::string written = array_form(Variant(impostor));
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "serialize bundled iobj\n");
	EXPECT_EQ(hex_bytes(written), "64 00");
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "INVALID IOBJ" });
}

// Values nested past what a reader takes (a long chain of unstored objects,
// unstored objects that hold each other or themselves, arrays in arrays) are
// cut where the reader would refuse them: the holder at the last level a
// reader takes is written as null, with one report, and what was written
// reads back whole, every level up to there with it.
TEST_F(VariantBytesTest, NestingPastTheLimitIsCutWhereTheReaderStops) {
	const char *object_report = "Embedded objects nest too deep (a cycle of unstored objects?): written as null";
	const char *array_report = "Arrays of values nest too deep: written as null";
	const int last = Variant::MAX_NESTING - 1; // the holders a reader takes above a value
	IAPIRef a = make_data(), b = make_data(), self = make_data(), through_array = make_data();
	a->set("next", Variant(IObjRef(b)));
	b->set("next", Variant(IObjRef(a)));
	self->set("next", Variant(IObjRef(self)));
	Variant holder(Variant::VARIANT_ARRAY, 1);
	holder[0] = Variant(IObjRef(through_array));
	through_array->set("next", holder);
	Variant arrays(Variant::VARIANT_ARRAY, 1);
	arrays[0] = Variant(1);
	for (int i = 0; i < Variant::MAX_NESTING + 44; i++) {
		Variant outer(Variant::VARIANT_ARRAY, 1);
		outer[0] = arrays;
		arrays = outer;
	}

	struct Case {
		const char *name;
		Variant value;
		const char *report; // "" for none
	};
	const Case cases[] = {
		{ "a chain that just fits", Variant(IObjRef(make_chain(last))), "" },
		{ "a chain one object longer", Variant(IObjRef(make_chain(last + 1))), object_report },
		{ "a chain far past the limit", Variant(IObjRef(make_chain(Variant::MAX_NESTING + 44))), object_report },
		{ "two objects that hold each other", Variant(IObjRef(a)), object_report },
		{ "an object that holds itself", Variant(IObjRef(self)), object_report },
		{ "an object that holds itself through an array", Variant(IObjRef(through_array)), array_report },
		{ "arrays in arrays", arrays, array_report },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		testing::internal::CaptureStdout();
		std::string written = array_form(c.value);
		testing::internal::GetCapturedStdout();
		if (*c.report)
			EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report });
		else
			EXPECT_EQ(recorder.messages(), std::vector<std::string>());
		read_with_both(written, [&](Deserializer &d, const char *p_reader) {
			SCOPED_TRACE(p_reader);
			ReportRecorder read_recorder;
			testing::internal::CaptureStdout();
			Variant back;
			EXPECT_EQ(d.get_variant(back), OK);
			testing::internal::GetCapturedStdout();
			EXPECT_EQ(read_recorder.messages(), std::vector<std::string>());
			EXPECT_EQ(d.get_bytes_left(), 0);
			EXPECT_EQ(count_levels(back), last);
		});
	}
	a->set("next", Variant());
	self->set("next", Variant());
	through_array->set("next", Variant());
}

// The elements of an array are read in place, the block locked for the
// walk: an array its owner holds locked meanwhile writes its real values,
// and so does one an element reaches again.
TEST_F(VariantBytesTest, ArraysWriteTheirElementsWhileLocked) {
	Variant reals(Variant::REAL_ARRAY, 2);
	reals.array_set_real(0, 0.25);
	reals.array_set_real(1, -1.5);
	std::string want = array_form(reals);
	DVector<double> held = reals.get_real_array();
	held.lock();
	ReportRecorder recorder;
	EXPECT_EQ(hex_bytes(array_form(reals)), hex_bytes(want));
	held.unlock();

	Variant both(Variant::VARIANT_ARRAY, 2);
	both[0] = reals;
	both[1] = reals; // the same block twice
	std::string doubled = array_form(both);
	EXPECT_EQ(doubled.size(), 1 + 4 + 2 * want.size());
	EXPECT_EQ(doubled.substr(5, want.size()), want);
	EXPECT_EQ(doubled.substr(5 + want.size()), want);
	EXPECT_TRUE(recorder.messages().empty());
}

namespace {

// A reader derived from one of the engine's own, as a script's reader is:
// it counts the element slots it is asked for.
template <class Base>
class CountingReader : public Base {
public:
	int bytes = 0, words = 0, doubles = 0;

	Uint8 get_uint8() override {
		bytes++;
		return Base::get_uint8();
	}
	Uint32 get_uint32() override {
		words++;
		return Base::get_uint32();
	}
	double get_double() override {
		doubles++;
		return Base::get_double();
	}

	template <class... A>
	explicit CountingReader(A... p_args) :
			Base(p_args...) {}
};

} // namespace

// The engine's own readers take a numeric array's elements in one block; a
// reader derived from them may have replaced the element slots, so it is
// still asked for every element, one slot call each, as the form defines.
TEST_F(VariantBytesTest, DerivedReadersSeeEveryElement) {
	Variant ints(Variant::INT_ARRAY, 3);
	Variant reals(Variant::REAL_ARRAY, 3);
	Variant byte_array(Variant::BYTE_ARRAY, 3);
	for (int i = 0; i < 3; i++) {
		ints.array_set_int(i, i - 1);
		reals.array_set_real(i, i * 0.5);
		byte_array.array_set_byte(i, Uint8(200 + i));
	}
	DVector<Uint8> pixels;
	pixels.resize(3);
	Variant image(Image(3, 1, Image::FORMAT_GRAYSCALE, pixels));
	struct Case {
		const char *name;
		Variant value;
		int bytes, words, doubles; // the type code is one byte, an array's count one word
	};
	const Case cases[] = {
		{ "INT_ARRAY", ints, 1, 4, 0 },
		{ "REAL_ARRAY", reals, 1, 1, 3 },
		{ "BYTE_ARRAY", byte_array, 4, 1, 0 },
		{ "IMAGE", image, 4, 4, 0 }, // its format name (a counted string), width, height and byte count, then the pixels
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string input = array_form(c.value);
		auto expect_read = [&](Deserializer &p_reader, const int &p_bytes, const int &p_words, const int &p_doubles) {
			Variant back;
			EXPECT_EQ(p_reader.get_variant(back), OK);
			EXPECT_EQ(hex_bytes(array_form(back)), hex_bytes(input));
			EXPECT_EQ(p_bytes, c.bytes);
			EXPECT_EQ(p_words, c.words);
			EXPECT_EQ(p_doubles, c.doubles);
		};
		{
			SCOPED_TRACE("derived from DeserializerBuffer");
			CountingReader<DeserializerBuffer> reader(reinterpret_cast<const Uint8 *>(input.data()), int(input.size()));
			expect_read(reader, reader.bytes, reader.words, reader.doubles);
		}
		{
			SCOPED_TRACE("derived from Deserializer_File");
			dir.write_file("in", input);
			ASSERT_EQ(file->open(path("in"), FileAccess::READ), OK);
			CountingReader<Deserializer_File> reader(file);
			expect_read(reader, reader.bytes, reader.words, reader.doubles);
			file->close();
		}
	}
}

namespace {

// What a script's error is to the engine's code: an exception that unwinds
// through it from a slot call.
struct ScriptError {};

// A writer derived from the engine's, as a script's is, whose chosen slot
// raises at its second call.
class RaisingWriter : public SerializerArray {
	int calls = 0;

	void count() {
		if (++calls == 2)
			throw ScriptError();
	}

public:
	enum Slot {
		UINT8,
		UINT32,
		DOUBLE,
		STRING,
	};
	Slot slot;

	explicit RaisingWriter(Slot p_slot) :
			slot(p_slot) {}
	void add_uint8(Uint8 p_value) override {
		if (slot == UINT8)
			count();
		SerializerArray::add_uint8(p_value);
	}
	void add_uint32(Uint32 p_value) override {
		if (slot == UINT32)
			count();
		SerializerArray::add_uint32(p_value);
	}
	void add_double(double p_value) override {
		if (slot == DOUBLE)
			count();
		SerializerArray::add_double(p_value);
	}
	void add_string(String p_value) override {
		if (slot == STRING)
			count();
		SerializerArray::add_string(p_value);
	}
};

// A reader derived from the engine's whose chosen slot raises at its
// p_raise_at-th call.
class RaisingReader : public DeserializerBuffer {
	int calls = 0;
	int raise_at;

	void count() {
		if (++calls == raise_at)
			throw ScriptError();
	}

public:
	enum Slot {
		UINT8,
		UINT32,
		DOUBLE,
		STRING,
		VARIANT,
	};
	Slot slot;

	RaisingReader(const std::string &p_bytes, Slot p_slot, int p_raise_at) :
			DeserializerBuffer(reinterpret_cast<const Uint8 *>(p_bytes.data()), int(p_bytes.size())), raise_at(p_raise_at), slot(p_slot) {}
	Uint8 get_uint8() override {
		if (slot == UINT8)
			count();
		return DeserializerBuffer::get_uint8();
	}
	Uint32 get_uint32() override {
		if (slot == UINT32)
			count();
		return DeserializerBuffer::get_uint32();
	}
	double get_double() override {
		if (slot == DOUBLE)
			count();
		return DeserializerBuffer::get_double();
	}
	String get_string() override {
		if (slot == STRING)
			count();
		return DeserializerBuffer::get_string();
	}
	Error get_variant(Variant &r_variant) override {
		if (slot == VARIANT)
			count();
		return DeserializerBuffer::get_variant(r_variant);
	}
};

} // namespace

// A script's writer or reader, or the serialize of an object inside an
// array, may raise an error while the array's elements are walked. The
// error goes on to the script, and the array must not stay locked behind
// it: a locked block answers every later get and set of the game's value
// with a report and a zero, and cannot be freed.
TEST_F(VariantBytesTest, AnErrorRaisedWhileElementsAreWalkedLeavesNoArrayLocked) {
	Variant ints(Variant::INT_ARRAY, 3);
	Variant reals(Variant::REAL_ARRAY, 3);
	Variant byte_array(Variant::BYTE_ARRAY, 3);
	Variant strings(Variant::STRING_ARRAY, 3);
	Variant values(Variant::VARIANT_ARRAY, 3);
	for (int i = 0; i < 3; i++) {
		ints.array_set_int(i, i + 1);
		reals.array_set_real(i, i + 0.5);
		byte_array.array_set_byte(i, Uint8(i + 1));
		strings.array_set_string(i, "s");
		values[i] = Variant("v");
	}
	DVector<Uint8> pixels;
	pixels.resize(3);
	Variant image(Image(3, 1, Image::FORMAT_GRAYSCALE, pixels));
	struct Case {
		const char *name;
		Variant value;
		RaisingWriter::Slot write_slot; // raises at its second call, an element's
		RaisingReader::Slot read_slot;
		int read_raise_at; // the call that reads the second element
	};
	// Before the elements: the type code (a byte), an array's count and an
	// image's header (words); the format name of an image is a string.
	const Case cases[] = {
		{ "INT_ARRAY", ints, RaisingWriter::UINT32, RaisingReader::UINT32, 3 },
		{ "REAL_ARRAY", reals, RaisingWriter::DOUBLE, RaisingReader::DOUBLE, 2 },
		{ "BYTE_ARRAY", byte_array, RaisingWriter::UINT8, RaisingReader::UINT8, 3 },
		{ "STRING_ARRAY", strings, RaisingWriter::STRING, RaisingReader::STRING, 2 },
		{ "VARIANT_ARRAY", values, RaisingWriter::STRING, RaisingReader::VARIANT, 2 },
		{ "IMAGE", image, RaisingWriter::UINT8, RaisingReader::UINT8, 3 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		{
			SCOPED_TRACE("writing");
			RaisingWriter writer(c.write_slot);
			EXPECT_THROW(c.value.serialize(&writer), ScriptError);
		}
		{
			SCOPED_TRACE("reading");
			const std::string input = array_form(c.value);
			RaisingReader reader(input, c.read_slot, c.read_raise_at);
			Variant back;
			EXPECT_THROW(back.deserialize(&reader), ScriptError);
		}
		EXPECT_FALSE(ints.get_int_array().is_locked());
		EXPECT_FALSE(reals.get_real_array().is_locked());
		EXPECT_FALSE(byte_array.get_byte_array().is_locked());
		EXPECT_FALSE(strings.get_string_array().is_locked());
		EXPECT_FALSE(values.get_variant_array().is_locked());
		EXPECT_FALSE(image.get_image().get_data().is_locked());
		EXPECT_EQ(recorder.messages(), std::vector<std::string>());
	}
	ints.array_set_int(0, 9);
	EXPECT_EQ(ints.array_get_int(0), 9);
}
