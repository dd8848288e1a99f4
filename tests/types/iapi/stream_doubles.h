// Test doubles for the byte-stream interfaces, written from outside the
// engine as a script's writer or reader would be: a Serializer that writes
// down every call it gets, and a Deserializer that answers get_string and
// get_variant from a script of values prepared by the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/deserializer.h"
#include "fileio/serializer.h"
#include "types/variant.h"

// "int 1", "String abc", "void": the value's type name and, for scalars, its
// text.
std::string describe_value(const Variant &p_value);

// Every call becomes one line of `log`: "string a", "variant int 1",
// "uint32 5", ... The log may be shared with other recorders (reports), so
// a test sees the order of everything.
class RecordingSerializer : public Serializer {
	std::vector<std::string> own_log;

	void record(const std::string &p_line) { log->push_back(p_line); }

public:
	std::vector<std::string> *log = &own_log;

	void add_int8(Sint8 p_value) override { record("int8 " + std::to_string(p_value)); }
	void add_uint8(Uint8 p_value) override { record("uint8 " + std::to_string(p_value)); }
	void add_uint8_array(const Uint8 *p_arr, int p_len) override { record("uint8_array " + std::to_string(p_len)); }
	void add_int16(Sint16 p_value) override { record("int16 " + std::to_string(p_value)); }
	void add_uint16(Uint16 p_value) override { record("uint16 " + std::to_string(p_value)); }
	void add_uint16_array(const Uint16 *p_arr, int p_len) override { record("uint16_array " + std::to_string(p_len)); }
	void add_int32(Sint32 p_value) override { record("int32 " + std::to_string(p_value)); }
	void add_uint32(Uint32 p_value) override { record("uint32 " + std::to_string(p_value)); }
	void add_uint32_array(const Uint32 *p_arr, int p_len) override { record("uint32_array " + std::to_string(p_len)); }
	void add_int64(Sint64 p_value) override { record("int64 " + std::to_string(p_value)); }
	void add_uint64(Uint64 p_value) override { record("uint64 " + std::to_string(p_value)); }
	void add_uint64_array(const Uint64 *p_arr, int p_len) override { record("uint64_array " + std::to_string(p_len)); }
	void add_float(float p_value) override { record("float " + std::to_string(p_value)); }
	void add_float_array(const float *p_arr, int p_len) override { record("float_array " + std::to_string(p_len)); }
	void add_double(double p_value) override { record("double " + std::to_string(p_value)); }
	void add_double_array(const double *p_arr, int p_len) override { record("double_array " + std::to_string(p_len)); }
	void add_string(String p_string) override { record("string " + std::string(p_string.utf8().get_data())); }
	void add_variant(const Variant &p_variant) override { record("variant " + describe_value(p_variant)); }

	const std::vector<std::string> &calls() const { return *log; }
};

// One answer of the script: a string for get_string or a value for
// get_variant.
struct ScriptStep {
	bool is_string;
	String text;
	Variant value;
};
ScriptStep script_string(const char *p_text);
ScriptStep script_value(const Variant &p_value);

// Answers from `script` in order; a read of the wrong kind fails the test,
// and reads past the end give "" or NIL and count as running short. Any
// element slot fails the test: the code under test should not use one.
class ScriptedDeserializer : public Deserializer {
	size_t next = 0;
	bool ran_short = false;

	const ScriptStep *take(bool p_string);
	void unexpected(const char *p_slot) { ADD_FAILURE() << "unexpected read: " << p_slot; }

public:
	std::vector<ScriptStep> script;

	Sint8 get_int8() override {
		unexpected("int8");
		return 0;
	}
	Uint8 get_uint8() override {
		unexpected("uint8");
		return 0;
	}
	void get_uint8_array(Uint8 *, int) override { unexpected("uint8_array"); }
	Sint16 get_int16() override {
		unexpected("int16");
		return 0;
	}
	Uint16 get_uint16() override {
		unexpected("uint16");
		return 0;
	}
	void get_uint16_array(Uint16 *, int) override { unexpected("uint16_array"); }
	Sint32 get_int32() override {
		unexpected("int32");
		return 0;
	}
	Uint32 get_uint32() override {
		unexpected("uint32");
		return 0;
	}
	void get_uint32_array(Uint32 *, int) override { unexpected("uint32_array"); }
	Sint64 get_int64() override {
		unexpected("int64");
		return 0;
	}
	Uint64 get_uint64() override {
		unexpected("uint64");
		return 0;
	}
	void get_uint64_array(Uint64 *, int) override { unexpected("uint64_array"); }
	float get_float() override {
		unexpected("float");
		return 0.0f;
	}
	void get_float_array(float *, int) override { unexpected("float_array"); }
	double get_double() override {
		unexpected("double");
		return 0.0;
	}
	void get_double_array(double *, int) override { unexpected("double_array"); }
	String get_string() override;
	Error get_variant(Variant &r_variant) override;

	bool has_run_short() override { return ran_short; }
	// Script steps not read yet.
	size_t steps_left() const { return script.size() - next; }

	ScriptedDeserializer(std::initializer_list<ScriptStep> p_script) :
			script(p_script) {}
};
