// Ground definitions every engine file includes: fixed-width integer names,
// the real type of the math code, the Error codes and the report facility.
#pragma once

#include <cstddef>
#include <cstdint>

#include "types/error_codes.h"
#include "types/error_macros.h"

typedef uint8_t Uint8;
typedef int8_t Sint8;
typedef uint16_t Uint16;
typedef int16_t Sint16;
typedef uint32_t Uint32;
typedef int32_t Sint32;
typedef uint64_t Uint64;
typedef int64_t Sint64;

// The math value types are made of 32-bit floats.
typedef float real_t;

// The GUI toolkit's report: "GUI: " file ":" line " - " message, as 8-bit
// text ("?" for characters above 127), handed to the error sink. Unlike the
// other reports it builds its message in the static pool.
void print_gui_error(const char *p_file, int p_line, const char *p_message);

// Calls the print sink with the text when one is installed.
void print_text(const String &p_text);
