// Reads the byte stream from an open FileAccess, at its current position, in
// the file's byte order for integers and little-endian for floats and
// doubles (the mirror of Serializer_File). The file is the caller's.
//
// Past the end of the file the file access yields zeros; the reader notes
// every read that met the end, and a string whose stored length is more than
// the file still holds is refused before anything is allocated or read (its
// 4 length bytes stay consumed), so a forged length costs a report, not
// memory. A string whose bytes are not UTF-8 reads as empty, with a report,
// and counts as a short read.
//
// A script may free the file while the reader lives: every read after that
// is reported, yields zeros and counts as a short read.
#pragma once

#include "fileio/deserializer.h"
#include "os/file_access.h"
#include "types/dvector.h"

class Deserializer_File : public Deserializer {
	GoneWatch<FileAccess> file; // not owned; null once the file was freed
	DVector<Uint8> scratch; // get_string's bytes, reused from string to string
	bool ran_short = false; // a read met the end of the file, a length or a value was refused, or a string was not UTF-8

	// Notes a read that went past the end of the file.
	void check_end();
	// True, with a report and a short read noted, once the file was freed.
	bool lost_file();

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
	// Accepts both string forms: the bytes are decoded up to the first zero.
	String get_string() override;
	Error get_variant(Variant &r_variant) override;

	// The file's length minus the position.
	Sint64 get_bytes_left() override;
	bool has_run_short() override;
	// Bytes and doubles, read with one get_buffer of the file; not 32-bit
	// words, which follow the file's byte order.
	bool get_le_block(void *p_to, int p_count, int p_size) override;

	Deserializer_File(FileAccess *p_file);
};
