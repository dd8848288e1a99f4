// An object's streams as a database row or a download holds them: the
// creation parameters (IAPI::deserialize_creation_params), then the
// property data read by an object (IAPI::deserialize of an IAPIData), from
// one DeserializerBuffer over the input.
//
// An object that read its properties gives them back: written and read
// into a second object, it holds the same values there. The pools end as
// they began.
#include "fileio/deserializer_buffer.h"
#include "fileio/serializer_array.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/stored_objects.h"

static IAPI_Persist *persist = nullptr;

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	persist = new IAPI_Persist(nullptr);
	register_stored_types(persist);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size == 0 || p_size > 0x7FFFFFFF)
		return 0;
	PoolBalance balance;
	DeserializerBuffer reader(p_data, int(p_size));
	{
		Table<String, Variant> params;
		if (IAPI::deserialize_creation_params(&reader, params) != OK)
			return 0;
	}
	IAPIRef object = IAPIData::instance_func("IAPIData", Table<String, Variant>());
	if (object->deserialize(&reader) != OK)
		return 0;

	SerializerArray writer;
	FUZZ_CHECK(object->serialize(&writer, IAPI::PropertyInfo::USAGE_SERIALIZE) == OK);
	const DVector<Uint8> &bytes = writer.get_array();
	bytes.lock();
	DeserializerBuffer again(bytes.data(), bytes.size());
	IAPIRef copy = IAPIData::instance_func("IAPIData", Table<String, Variant>());
	Error err = copy->deserialize(&again);
	bytes.unlock();
	FUZZ_CHECK(err == OK);
	FUZZ_CHECK(same_value(Variant(IObjRef(copy)), Variant(IObjRef(object))));
	return 0;
}
