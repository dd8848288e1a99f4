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
