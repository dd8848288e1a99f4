// The result codes of engine operations. 0 is success; every other value names
// what went wrong. Scripts see the same names and values as global constants,
// so the spellings below (ERROR_QUERY_FAILED, ERR_CANT_AQUIRE_RESOURCE) are
// part of the script interface and must not be "corrected".
#pragma once

enum Error {
	OK = 0,
	FAILED = 1,
	ERR_UNAVAILABLE = 2,
	ERR_UNCONFIGURED = 3,
	ERR_UNAUTHORIZED = 4,
	ERR_PARAMETER_RANGE_ERROR = 5,
	ERR_OUT_OF_MEMORY = 6,
	ERR_FILE_NOT_FOUND = 7,
	ERR_FILE_BAD_DRIVE = 8,
	ERR_FILE_BAD_PATH = 9,
	ERR_FILE_NO_PERMISSION = 10,
	ERR_FILE_ALREADY_IN_USE = 11,
	ERR_FILE_CANT_OPEN = 12,
	ERR_FILE_CANT_WRITE = 13,
	ERR_FILE_CANT_READ = 14,
	ERR_FILE_UNRECOGNIZED = 15,
	ERR_FILE_CORRUPT = 16,
	ERR_FILE_EOF = 17,
	ERR_CANT_OPEN = 18,
	ERROR_QUERY_FAILED = 19,
	ERR_ALREADY_IN_USE = 20,
	ERR_LOCKED = 21,
	ERR_TIMEOUT = 22,
	ERR_CANT_AQUIRE_RESOURCE = 23,
	ERR_INVALID_DATA = 24,
	ERR_INVALID_PARAMETER = 25,
	ERR_ALREADY_EXISTS = 26,
	ERR_DOES_NOT_EXIST = 27,
	ERR_DATABASE_CANT_READ = 28,
	ERR_DATABASE_CANT_WRITE = 29,
	ERR_COMPILATION_FAILED = 30,
	ERR_LINK_FAILED = 31,
	ERR_BUG = 32,
	ERR_OMFG_THIS_IS_VERY_VERY_BAD = 33,
	ERR_WTF = 33,
};

static_assert(sizeof(Error) == 4, "Error is a 32-bit signed code");
