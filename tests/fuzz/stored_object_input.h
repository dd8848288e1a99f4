// The input of a target that restores a stored object the way the object
// database loads one:
//   one byte choosing the type,
//   a 32-bit little-endian length, that many bytes of creation-parameter
//   pairs (path, value)* "" in the byte form of the streams (a length past
//   the end takes the rest),
//   then the property data: a type name and (path, value)* "".
// Header-only, kept apart from fuzz_support.h so targets that do not restore
// objects see none of the object model's names.
//
// stored_input() writes an object back in that form, and property_state()
// gives what two objects must share to count as equal, for the targets that
// store what they loaded and load it again.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fileio/deserializer_buffer.h"
#include "fileio/serializer_array.h"
#include "tests/fuzz/fuzz_support.h"
#include "types/iapi/iapi.h"
#include "types/iapi/iapi_persist.h"

struct StoredObjectInput {
	uint8_t kind = 0;
	Table<String, Variant> params; // what the type's creator is given
	const uint8_t *data = nullptr; // the property data
	int data_size = 0;

	// Splits p_data; false for an input shorter than five bytes.
	bool read(const uint8_t *p_data, size_t p_size) {
		if (p_size < 5)
			return false;
		kind = p_data[0];
		uint32_t params_size;
		memcpy(&params_size, p_data + 1, 4);
		size_t left = p_size - 5;
		if (params_size > left)
			params_size = uint32_t(left);
		if (params_size > 0) {
			DeserializerBuffer reader(p_data + 5, int(params_size));
			IAPI::deserialize_creation_params(&reader, params);
		}
		data = p_data + 5 + params_size;
		data_size = int(left - params_size);
		return true;
	}

	// The property data through p_object's deserialize, as a load does.
	void read_properties(IAPI *p_object) const {
		if (data_size <= 0)
			return;
		DeserializerBuffer reader(data, data_size);
		p_object->deserialize(&reader);
	}
};

// Restores p_data as the object database loads an object: the creator
// registered for p_even_type (for an even first byte) or p_odd_type (for an
// odd one) gets the creation parameters, then the object its properties.
// Null for an input too short to read or a creator that gives nothing.
inline IAPIRef restore_stored(const uint8_t *p_data, size_t p_size, const char *p_even_type, const char *p_odd_type) {
	StoredObjectInput input;
	if (!input.read(p_data, p_size))
		return IAPIRef();
	String type = input.kind & 1 ? p_odd_type : p_even_type;
	IAPIRef obj = IAPI_Persist::get_singleton()->instance_type(type, input.params);
	if (!obj.is_null())
		input.read_properties(obj.ptr());
	return obj;
}

// A creator to register for a restored type: a new T, whatever the
// parameters.
template <class T>
IAPIRef create_stored(const String &p_type, const Table<String, Variant> &p_params) {
	IRef<T> object;
	object.create();
	return object;
}

// The bytes p_writer holds.
inline std::string bytes_of(const SerializerArray &p_writer) {
	DVector<Uint8> array = p_writer.get_array();
	std::string bytes(size_t(array.size()), '\0');
	array.lock();
	if (array.data())
		memcpy(&bytes[0], array.data(), size_t(array.size()));
	array.unlock();
	return bytes;
}

// What a save stores of p_obj, as an input whose first byte is p_kind.
inline std::string stored_input(uint8_t p_kind, IAPIRef p_obj) {
	SerializerArray creation, properties;
	p_obj->serialize_creation_params(&creation);
	p_obj->serialize(&properties, IAPI::PropertyInfo::USAGE_SERIALIZE);
	std::string params = bytes_of(creation);
	uint32_t size = uint32_t(params.size());
	std::string input(1, char(p_kind));
	for (int i = 0; i < 4; i++)
		input += char((size >> (8 * i)) & 0xFF);
	return input + params + bytes_of(properties);
}

// "path=<byte form>" of every listed property, in list order: two objects
// that hold the same give the same lines. A listed property without a value
// fails the input.
inline std::vector<std::string> property_state(IAPIRef p_obj) {
	List<IAPI::PropertyInfo> list;
	p_obj->get_property_list(&list);
	std::vector<std::string> state;
	for (const List<IAPI::PropertyInfo>::Iterator *I = list.begin(); I; I = I->next()) {
		Variant value = p_obj->get(I->get().path);
		FUZZ_CHECK(value.get_type() != Variant::NIL);
		SerializerArray writer;
		writer.add_variant(value);
		state.push_back(std::string(I->get().path.utf8().get_data()) + "=" + bytes_of(writer));
	}
	return state;
}
