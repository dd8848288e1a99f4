// Writes the byte stream straight into an open FileAccess, at its current
// position, with nothing buffered. The file is the caller's: it opens,
// closes and frees it, and a write error is whatever the file access makes
// of it.
//
// Integers go through the file's own multi-byte stores and so follow its
// byte-order switch (little-endian unless set_endian_swap was set; nothing in
// the engine sets it), while floats and doubles are split here and are
// always little-endian. Strings are the length of their UTF-8 bytes and the
// bytes, with no terminator.
//
// A script may free the file while the writer lives: every write after that
// is reported and goes nowhere.
#pragma once

#include "fileio/serializer.h"
#include "os/file_access.h"

class Serializer_File : public Serializer {
	GoneWatch<FileAccess> file; // not owned; null once the file was freed

	// True, with a report, once the file was freed.
	bool lost_file();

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

	Serializer_File(FileAccess *p_file);
};
