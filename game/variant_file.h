// VariantFile: a small keyed store of named Variant values kept in one file,
// written whole and read lazily. load reads only the names and where each
// value lies; a value is read from the file the first time it is asked for.
// The local map cache keeps one map per file this way, so that listing the
// cache reads a few small fields of each file and never the map bytes.
//
// The file, all integers little-endian:
//
//   0                names    u8 22 (STRING_ARRAY), u32 N, N strings
//                             (u32 byte length, UTF-8 bytes, no terminator)
//   P                offsets  u8 20 (INT_ARRAY), u32 N, N u32: the file
//                             position of the value of name i
//   P + 5 + 4N       values   N values in the Variant byte form, value i at
//                             offsets[i], in the order of the names
//
// The offsets block always takes 5 + 4N bytes, which is what lets save write
// it first as a placeholder and then again, at the same place, with the real
// positions. The two blocks are written and read field by field, not as
// Variant values: a store of no names still has both blocks (a Variant array
// cannot be empty).
//
// A file comes from the disk's cache and is not trusted: every count in it is
// held against the bytes the file has left, and a position outside the file
// makes get_var report and answer nil. Within the file nothing is verified: a
// wrong position gives whatever value the bytes there decode to.
#pragma once

#include "types/string/rstring.h"
#include "types/table.h"
#include "types/variant.h"

class FileAccess;

namespace Corvelle {

class VariantFile {
	struct Entry {
		int offset = -1; // where the value begins in `file`; -1 while only in memory
		Variant value; // meaningful only when loaded
		bool loaded = false;
	};

	// get_var caches what it reads here, so it changes on reads.
	mutable Table<String, Entry> vars;
	// The file last loaded or saved, kept open for the lazy reads; owned.
	// Null when there is none.
	FileAccess *file = nullptr;

	// Reads the value of p_name from `file` into its entry.
	Error load_var(const String &p_name) const;
	// Empties the table and lets the file go.
	void clear();
	// Every name, in the table's order.
	DVector<String> get_var_names() const;

public:
	// Replaces the whole content by the file's names (values unread). A file
	// that opens always loads; what its blocks cannot hold is left out, with
	// a report.
	Error load(const String &p_path);
	bool has_var(const String &p_name) const;
	// The value, read from the file on first use; nil (reported) for a name
	// that is not there or a value that cannot be read.
	Variant get_var(const String &p_name) const;
	// Adds or replaces a variable in memory.
	void set_var(const String &p_name, const Variant &p_value);
	// Writes every variable to p_path, also those never read, even when
	// p_path is the file they were loaded from; from then on the object's
	// file is the one written. The file is written beside p_path and put in
	// its place only when whole: a write the disk refused returns
	// ERR_FILE_CANT_WRITE (reported), keeps every variable in memory and
	// leaves an earlier file at p_path as it was.
	Error save(const String &p_path);

	VariantFile() {}
	~VariantFile();

	VariantFile(const VariantFile &) = delete;
	VariantFile &operator=(const VariantFile &) = delete;
};

} // namespace Corvelle
