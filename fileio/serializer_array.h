// Writes the byte stream into memory: every write appends its bytes to a
// byte array this writer owns, which holds exactly what was written. The
// owner takes the bytes afterwards (the object databases store them as blobs,
// the map service uploads them) and may clear the array to reuse the writer.
//
// Everything is little-endian. Strings differ from the file form: the length
// counts the UTF-8 bytes plus a terminating zero, which follows them, so
// "abc" is 04 00 00 00 61 62 63 00. Stored database records and map uploads
// carry this form; both readers accept either.
//
// Writes land in a buffer of the static pool that grows by doubling, so that
// a value of many small elements costs no pool call per element; get_array
// brings the array up to date with it. A write the buffer cannot grow for
// reports and is dropped; an array that cannot take the bytes when asked for
// them reports and stays as it was. Either way has_failed() tells, until
// clear(): the bytes are then not what was written, and must not be stored.
#pragma once

#include "fileio/serializer.h"
#include "types/dvector.h"

class SerializerArray : public Serializer {
	mutable DVector<Uint8> data; // what get_array gives: the first `synced` bytes of the buffer
	Uint8 *buffer = nullptr; // every byte written, from the static pool; null until the first write
	int buffer_len = 0; // bytes written
	int buffer_capacity = 0;
	mutable int synced = 0; // bytes of the buffer already copied into data
	mutable bool failed = false; // a write was dropped, or get_array could not take the bytes

	// Appends p_count bytes in one growth.
	void append(const Uint8 *p_bytes, int p_count);

public:
	void add_int8(Sint8 p_value) override;
	void add_uint8(Uint8 p_value) override;
	void add_uint8_array(const Uint8 *p_arr, int p_len) override;
	void add_int16(Sint16 p_value) override;
	void add_uint16(Uint16 p_value) override;
	void add_uint16_array(const Uint16 *p_arr, int p_len) override;
	void add_int32(Sint32 p_value) override;
	void add_uint32(Uint32 p_value) override;
	void add_uint32_array(const Uint32 *p_arr, int p_len) override;
	void add_int64(Sint64 p_value) override;
	void add_uint64(Uint64 p_value) override;
	void add_uint64_array(const Uint64 *p_arr, int p_len) override;
	void add_float(float p_value) override;
	void add_float_array(const float *p_arr, int p_len) override;
	void add_double(double p_value) override;
	void add_double_array(const double *p_arr, int p_len) override;
	void add_string(String p_string) override;
	void add_variant(const Variant &p_variant) override;

	// The bytes written so far (a copy shares the block).
	const DVector<Uint8> &get_array() const;
	void clear();
	// True once a write was dropped or get_array came up short, since
	// construction or the last clear().
	bool has_failed() const { return failed; }

	SerializerArray() {}
	~SerializerArray() override;
	SerializerArray(const SerializerArray &) = delete;
	SerializerArray &operator=(const SerializerArray &) = delete;
};
