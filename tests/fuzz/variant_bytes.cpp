// The byte form of values: get_variant of a DeserializerBuffer over the
// input, value after value, as database rows, map files and downloads are
// read. An embedded object is made through the registry ("IAPIData" and the
// shared "SharedData" are known); a stored reference finds no database and
// reads as null.
//
// Whatever a value was read as, writing it and reading that back is stable:
// once written and read, the value survives a second writing and reading
// unchanged. The pools end as they began.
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

static Variant read_back(const std::string &p_bytes) {
	DeserializerBuffer reader(reinterpret_cast<const Uint8 *>(p_bytes.data()), int(p_bytes.size()));
	Variant value;
	reader.get_variant(value);
	return value;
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
	}
	return 0;
}
