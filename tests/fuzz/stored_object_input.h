// The input of a target that restores a stored object the way the object
// database loads one:
//   one byte choosing the type,
//   a 32-bit little-endian length, that many bytes of creation-parameter
//   pairs (path, value)* "" in the byte form of the streams (a length past
//   the end takes the rest),
//   then the property data: a type name and (path, value)* "".
// Header-only, kept apart from fuzz_support.h so targets that do not restore
// objects see none of the object model's names.
#pragma once

#include <cstdint>
#include <cstring>

#include "fileio/deserializer_buffer.h"
#include "types/iapi/iapi.h"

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
