#include "fileio/serializer_array.h"

#include <cstring>

#include "fileio/little_endian.h"
#include "os/memory.h"
#include "types/variant.h"

void SerializerArray::append(const Uint8 *p_bytes, int p_count) {
	// A negative count would shrink the array and lose what was written.
	if (p_count < 0 || p_count > 0x7FFFFFFF - buffer_len)
		failed = true;
	FAIL_IF(p_count<0);
	if (p_count == 0)
		return;
	FAIL_IF(p_count > 0x7FFFFFFF - buffer_len);
	if (buffer_len + p_count > buffer_capacity) {
		Sint64 capacity = buffer_capacity ? buffer_capacity : 256;
		while (capacity < Sint64(buffer_len) + p_count)
			capacity *= 2;
		if (capacity > 0x7FFFFFFF)
			capacity = 0x7FFFFFFF;
		Uint8 *grown = static_cast<Uint8 *>(buffer ? Memory::realloc_static(buffer, int(capacity)) : Memory::alloc_static(int(capacity), "SerializerArray buffer"));
		if (!grown)
			failed = true;
		FAIL_IF(!grown);
		buffer = grown;
		buffer_capacity = int(capacity);
	}
	memcpy(buffer + buffer_len, p_bytes, size_t(p_count));
	buffer_len += p_count;
}

const DVector<Uint8> &SerializerArray::get_array() const {
	if (synced == buffer_len)
		return data;
	Error err = data.resize(buffer_len);
	if (err)
		failed = true;
	FAIL_IF_V(err, data);
	data.write_lock();
	Uint8 *to = data.data();
	if (to) {
		memcpy(to + synced, buffer + synced, size_t(buffer_len - synced));
		synced = buffer_len;
	}
	data.unlock();
	if (!to)
		failed = true;
	return data;
}

void SerializerArray::clear() {
	data.clear();
	buffer_len = 0;
	synced = 0;
	failed = false;
}

SerializerArray::~SerializerArray() {
	if (buffer)
		Memory::free_static(buffer);
}

void SerializerArray::add_int8(Sint8 p_value) {
	add_uint8(Uint8(p_value));
}

void SerializerArray::add_uint8(Uint8 p_value) {
	append(&p_value, 1);
}

void SerializerArray::add_uint8_array(const Uint8 *p_arr, int p_len) {
	append(p_arr, p_len);
}

void SerializerArray::add_int16(Sint16 p_value) {
	add_uint16(Uint16(p_value));
}

void SerializerArray::add_uint16(Uint16 p_value) {
	Uint8 bytes[2];
	encode_le16(bytes, p_value);
	append(bytes, 2);
}

void SerializerArray::add_uint16_array(const Uint16 *p_arr, int p_len) {
	for (int i = 0; i < p_len; i++)
		add_uint16(p_arr[i]);
}

void SerializerArray::add_int32(Sint32 p_value) {
	add_uint32(Uint32(p_value));
}

void SerializerArray::add_uint32(Uint32 p_value) {
	Uint8 bytes[4];
	encode_le32(bytes, p_value);
	append(bytes, 4);
}

void SerializerArray::add_uint32_array(const Uint32 *p_arr, int p_len) {
	for (int i = 0; i < p_len; i++)
		add_uint32(p_arr[i]);
}

void SerializerArray::add_int64(Sint64 p_value) {
	add_uint64(Uint64(p_value));
}

void SerializerArray::add_uint64(Uint64 p_value) {
	Uint8 bytes[8];
	encode_le64(bytes, p_value);
	append(bytes, 8);
}

void SerializerArray::add_uint64_array(const Uint64 *p_arr, int p_len) {
	for (int i = 0; i < p_len; i++)
		add_uint64(p_arr[i]);
}

void SerializerArray::add_float(float p_value) {
	Uint8 bytes[4];
	encode_le32(bytes, float_bits(p_value));
	append(bytes, 4);
}

void SerializerArray::add_float_array(const float *p_arr, int p_len) {
	for (int i = 0; i < p_len; i++)
		add_float(p_arr[i]);
}

void SerializerArray::add_double(double p_value) {
	Uint8 bytes[8];
	encode_le64(bytes, double_bits(p_value));
	append(bytes, 8);
}

void SerializerArray::add_double_array(const double *p_arr, int p_len) {
	for (int i = 0; i < p_len; i++)
		add_double(p_arr[i]);
}

void SerializerArray::add_string(String p_string) {
	String::Shared utf8 = utf8_for_stream(p_string);
	// The terminator is counted and written: get_data() always ends in one.
	int len = utf8.length() + 1;
	add_uint32(Uint32(len));
	append(reinterpret_cast<const Uint8 *>(utf8.get_data()), len);
}

void SerializerArray::add_variant(const Variant &p_variant) {
	p_variant.serialize(this);
}
