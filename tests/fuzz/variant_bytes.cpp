// The byte form of values: get_variant of a DeserializerBuffer over the
// input, value after value, as database rows, map files and downloads are
// read. An embedded object is made through the registry ("IAPIData" and the
// shared "SharedData" are known); a stored reference finds no database and
// reads as null.
//
// Whatever a value was read as, writing it and reading that back is stable:
// once written and read, the value survives a second writing and reading
// unchanged. Every text a value holds reads back unit for unit: a text read
// from the stream exactly, and any text of 16-bit units built from the
// input with each surrogate half standing alone as U+FFFD, the one unit
// UTF-8 gives it. The pools end as they began.
#include <string>
#include <vector>

#include "fileio/deserializer_buffer.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/stored_objects.h"

static IAPI_Persist *persist = nullptr;

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	persist = new IAPI_Persist(nullptr);
	register_stored_types(persist);
	return 0;
}

static Variant read_back(const std::string &p_bytes, Error *r_err = nullptr) {
	DeserializerBuffer reader(reinterpret_cast<const Uint8 *>(p_bytes.data()), int(p_bytes.size()));
	Variant value;
	Error err = reader.get_variant(value);
	if (r_err)
		*r_err = err;
	return value;
}

static std::u16string units_of(const String &p_text) {
	return std::u16string(p_text.c_str(), size_t(p_text.length()));
}

// The texts of a value, in order, arrays walked; objects keep theirs.
static void collect_texts(const Variant &p_value, std::vector<std::u16string> &r_texts) {
	switch (p_value.get_type()) {
		case Variant::STRING:
			r_texts.push_back(units_of(p_value.get_string()));
			break;
		case Variant::STRING_ARRAY:
			for (int i = 0; i < p_value.size(); i++)
				r_texts.push_back(units_of(p_value.array_get_string(i)));
			break;
		case Variant::VARIANT_ARRAY:
			for (int i = 0; i < p_value.size(); i++)
				collect_texts(p_value.array_get(i), r_texts);
			break;
		default:
			break;
	}
}

static std::vector<std::u16string> texts_of(const Variant &p_value) {
	std::vector<std::u16string> texts;
	collect_texts(p_value, texts);
	return texts;
}

static bool is_high(char16_t p_unit) {
	return p_unit >= 0xD800 && p_unit <= 0xDBFF;
}

static bool is_low(char16_t p_unit) {
	return p_unit >= 0xDC00 && p_unit <= 0xDFFF;
}

// Any 16-bit units but zero (which ends a text), taken two bytes each from
// the front of the input, written and read back as a STRING value.
static void check_units_read_back(const uint8_t *p_data, size_t p_size) {
	std::u16string units;
	for (size_t i = 0; i + 1 < p_size && units.size() < 64; i += 2) {
		char16_t unit = char16_t(p_data[i] | p_data[i + 1] << 8);
		if (unit != 0)
			units += unit;
	}
	if (units.empty())
		return;
	std::u16string want = units;
	for (size_t i = 0; i < want.size(); i++) {
		if (is_high(want[i]) && i + 1 < want.size() && is_low(want[i + 1]))
			i++; // a pair is a character
		else if (is_high(want[i]) || is_low(want[i]))
			want[i] = 0xFFFD;
	}
	Error err;
	Variant back = read_back(byte_form(Variant(String(units.c_str()))), &err);
	FUZZ_CHECK(err == OK);
	FUZZ_CHECK(back.get_type() == Variant::STRING);
	FUZZ_CHECK(units_of(back.get_string()) == want);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size == 0 || p_size > 0x7FFFFFFF)
		return 0;
	PoolBalance balance;
	DeserializerBuffer reader(p_data, int(p_size));
	for (int i = 0; i < 16 && reader.get_bytes_left() > 0; i++) {
		Variant value;
		Error err = reader.get_variant(value);
		Variant once = read_back(byte_form(value));
		FUZZ_CHECK(same_value(read_back(byte_form(once)), once));
		if (err != OK)
			break;
		// A text that came out of UTF-8 has no surrogate half standing
		// alone: it goes back in and out unchanged.
		FUZZ_CHECK(texts_of(once) == texts_of(value));
	}
	check_units_read_back(p_data, p_size);
	return 0;
}
