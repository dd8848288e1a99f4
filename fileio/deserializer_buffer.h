// Reads the byte stream from a caller's buffer in memory (database blobs,
// downloaded maps). The buffer is neither copied nor owned and must outlive
// the reader.
//
// Every read checks the bytes remaining first. A value that does not fit
// reports, yields 0 (or the empty string) and leaves the cursor where it
// was, except that a refused string length stays consumed; the reader
// remembers that it ran short. A string whose bytes are not UTF-8 is read
// past, reported, yields the empty string and counts as running short, as
// does a value that get_variant refused. The remaining count never goes
// below 0 and the cursor never passes the end of the buffer.
#pragma once

#include "fileio/deserializer.h"

class DeserializerBuffer : public Deserializer {
	const Uint8 *buffer; // the next byte to read
	int buffer_len; // bytes remaining after the cursor, >= 0
	bool ran_short = false;

	// Takes p_count bytes at the cursor, which must fit.
	const Uint8 *take(int p_count);

public:
	Sint8 get_int8() override;
	Uint8 get_uint8() override;
	void get_uint8_array(Uint8 *p_arr, int p_count) override;
	Sint16 get_int16() override;
	Uint16 get_uint16() override;
	void get_uint16_array(Uint16 *p_arr, int p_count) override;
	Sint32 get_int32() override;
	Uint32 get_uint32() override;
	void get_uint32_array(Uint32 *p_arr, int p_count) override;
	Sint64 get_int64() override;
	Uint64 get_uint64() override;
	void get_uint64_array(Uint64 *p_arr, int p_count) override;
	float get_float() override;
	void get_float_array(float *p_arr, int p_count) override;
	double get_double() override;
	void get_double_array(double *p_arr, int p_count) override;
	// Accepts both string forms: the counted bytes are decoded up to the
	// first zero among them, and the cursor moves past all of them.
	String get_string() override;
	Error get_variant(Variant &r_variant) override;

	Sint64 get_bytes_left() override;
	bool has_run_short() override;
	// Copies the bytes out of the buffer, when they are all there.
	bool get_le_block(void *p_to, int p_count, int p_size) override;

	// A length of 0 or less reports and leaves a reader with no bytes.
	DeserializerBuffer(const Uint8 *p_buffer, int p_len);
};
