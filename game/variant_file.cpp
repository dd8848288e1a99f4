#include "game/variant_file.h"

#include <cstdio>

#include "fileio/deserializer_file.h"
#include "fileio/serializer_file.h"
#include "game/game_file.h"
#include "os/file_access.h"
#include "os/memory.h"

namespace Corvelle {

// Block type bytes: those of the Variant arrays the blocks are laid out as.
static const Uint8 NAMES_TYPE = Variant::STRING_ARRAY;
static const Uint8 OFFSETS_TYPE = Variant::INT_ARRAY;

// A report naming the variable file's culprit.
static void report_with_number(const char *p_format, Sint64 p_a, Sint64 p_b) {
	char text[192];
	snprintf(text, sizeof(text), p_format, (long long)p_a, (long long)p_b);
	REPORT(text);
}

static void report_with_name(const char *p_format, const String &p_name, Sint64 p_number) {
	String::Shared name = p_name.utf8();
	char text[256];
	snprintf(text, sizeof(text), p_format, name.get_data() ? name.get_data() : "", (long long)p_number);
	REPORT(text);
}

// The names block; empty (reported) when the file does not hold one whole.
static DVector<String> read_names(Deserializer &p_reader) {
	DVector<String> names;
	Uint8 type = p_reader.get_uint8();
	Uint32 count = p_reader.get_uint32();
	if (p_reader.has_run_short()) {
		REPORT("variable file ends before its names block: no variables");
		return names;
	}
	if (type != NAMES_TYPE) {
		report_with_number("variable file names block has type %lld, not %lld (STRING_ARRAY): no variables", type, NAMES_TYPE);
		return names;
	}
	// Every name takes at least its 4 length bytes.
	Sint64 left = p_reader.get_bytes_left();
	if (Sint64(count) * 4 > left) {
		report_with_number("variable file claims %lld names, only %lld bytes left: no variables", count, left);
		return names;
	}
	if (count == 0 || names.resize(int(count)) != OK)
		return names;
	names.write_lock();
	String *elements = names.data();
	for (Uint32 i = 0; elements && i < count; i++)
		elements[i] = p_reader.get_string();
	names.unlock();
	if (p_reader.has_run_short()) {
		REPORT("variable file names block is cut short: no variables");
		names.resize(0);
	}
	return names;
}

// The offsets block, at most p_names entries of it. An offsets block of
// another type reads as positions 0; one with fewer entries than the names
// is reported and gives fewer offsets.
static DVector<int> read_offsets(Deserializer &p_reader, int p_names) {
	DVector<int> offsets;
	if (p_names == 0)
		return offsets;
	Uint8 type = p_reader.get_uint8();
	Uint32 count = p_reader.get_uint32();
	if (p_reader.has_run_short()) {
		REPORT("variable file ends before its offsets block: no variables");
		return offsets;
	}
	if (type != OFFSETS_TYPE) {
		report_with_number("variable file offsets block has type %lld, not %lld (INT_ARRAY): every value is read at position 0", type, OFFSETS_TYPE);
		if (offsets.resize(p_names) == OK)
			for (int i = 0; i < p_names; i++)
				offsets.set(i, 0);
		return offsets;
	}
	Sint64 left = p_reader.get_bytes_left();
	if (Sint64(count) * 4 > left) {
		report_with_number("variable file claims %lld offsets, only %lld bytes left: no variables", count, left);
		return offsets;
	}
	if (count < Uint32(p_names))
		report_with_number("variable file has %lld names but %lld offsets: the names without an offset are left out", p_names, count);
	int used = count < Uint32(p_names) ? int(count) : p_names;
	if (used == 0 || offsets.resize(used) != OK)
		return offsets;
	for (int i = 0; i < used; i++)
		offsets.set(i, int(p_reader.get_uint32()));
	return offsets;
}

// A block laid out as a Variant array: type byte, count, then the elements.
static void write_names(Serializer &p_writer, const DVector<String> &p_names) {
	p_writer.add_uint8(NAMES_TYPE);
	p_writer.add_uint32(Uint32(p_names.size()));
	for (int i = 0; i < p_names.size(); i++)
		p_writer.add_string(p_names[i]);
}

static void write_offsets(Serializer &p_writer, const DVector<int> &p_offsets) {
	p_writer.add_uint8(OFFSETS_TYPE);
	p_writer.add_uint32(Uint32(p_offsets.size()));
	for (int i = 0; i < p_offsets.size(); i++)
		p_writer.add_uint32(Uint32(p_offsets[i]));
}

void VariantFile::clear() {
	vars.clear();
	if (file)
		pool_delete(file);
	file = nullptr;
}

DVector<String> VariantFile::get_var_names() const {
	DVector<String> names;
	if (vars.size() == 0 || names.resize(vars.size()) != OK)
		return names;
	int i = 0;
	for (const String *name = vars.next(nullptr); name; name = vars.next(name))
		names.set(i++, *name);
	return names;
}

Error VariantFile::load(const String &p_path) {
	clear();
	Error err = open_game_file(p_path, FileAccess::READ, file);
	if (err != OK)
		return err;

	Deserializer_File reader(file);
	DVector<String> names = read_names(reader);
	DVector<int> offsets = read_offsets(reader, names.size());
	for (int i = 0; i < offsets.size(); i++) {
		Entry entry;
		entry.offset = offsets[i];
		vars.set(names[i], entry);
	}
	return OK;
}

Error VariantFile::load_var(const String &p_name) const {
	Entry *entry = vars.getptr(p_name);
	FAIL_IF_V(!entry, ERR_DOES_NOT_EXIST);
	FAIL_IF_V(!file, ERR_FILE_CANT_READ);
	// The position is the file's word: one outside it can hold no value.
	if (entry->offset < 0 || Sint64(entry->offset) >= Sint64(file->get_len())) {
		report_with_name("variable file: the value of \"%s\" lies at %lld, outside the file", p_name, entry->offset);
		return ERR_FILE_CORRUPT;
	}
	file->seek(unsigned(entry->offset));
	Deserializer_File reader(file);
	Variant value;
	Error err = reader.get_variant(value);
	if (err != OK)
		return err;
	entry->value = value;
	entry->loaded = true;
	return OK;
}

bool VariantFile::has_var(const String &p_name) const {
	return vars.has(p_name);
}

Variant VariantFile::get_var(const String &p_name) const {
	FAIL_IF_V(!has_var(p_name), Variant());
	const Entry *entry = vars.getptr(p_name);
	if (!entry->loaded && load_var(p_name) != OK) {
		// The text this failure has always been reported with.
		REPORT("Condition ' ((VariantFile*)this)->load_var(p_name) != OK ' failed. returned: Variant()");
		return Variant();
	}
	return entry->value;
}

void VariantFile::set_var(const String &p_name, const Variant &p_value) {
	Entry entry;
	entry.value = p_value;
	entry.loaded = true;
	vars.set(p_name, entry);
}

Error VariantFile::save(const String &p_path) {
	DVector<String> names = get_var_names();
	DVector<int> offsets;
	FAIL_IF_V(names.size() != vars.size() || offsets.resize(names.size()) != OK, ERR_OUT_OF_MEMORY);
	// Everything is read before p_path is opened: it may be the very file
	// the unread values are still in.
	for (int i = 0; i < names.size(); i++) {
		Entry *entry = vars.getptr(names[i]);
		if (!entry->loaded && load_var(names[i]) != OK) {
			report_with_name("variable file: the value of \"%s\" could not be read and is saved as nil (offset %lld)", names[i], entry->offset);
			entry->value = Variant();
			entry->loaded = true;
		}
		// Placeholders until the values' positions are known.
		offsets.set(i, 0);
	}

	// Written beside p_path and put in its place only when whole: until
	// then the earlier file, which may be the one the object reads from,
	// stays as it was.
	GameFileWriter file_writer(p_path);
	Error err = file_writer.open();
	if (err != OK)
		return err;
	FileAccess *fa = file_writer.get();

	Serializer_File writer(fa);
	write_names(writer, names);
	unsigned offsets_pos = fa->get_pos();
	write_offsets(writer, offsets);
	for (int i = 0; i < names.size(); i++) {
		Entry *entry = vars.getptr(names[i]);
		int pos = int(fa->get_pos());
		writer.add_variant(entry->value);
		entry->offset = pos;
		offsets.set(i, pos);
	}
	fa->seek(offsets_pos);
	write_offsets(writer, offsets);
	// Every value is in memory and the earlier file is untouched: a failed
	// save loses nothing.
	if (file_writer.commit("variable file") != OK)
		return ERR_FILE_CANT_WRITE;

	// The file written becomes the object's file, kept open as a loaded
	// one is.
	FileAccess *written;
	if (open_game_file(p_path, FileAccess::READ, written) != OK)
		report_with_name("variable file \"%s\" was written but cannot be read again (%lld values in memory)", p_path, vars.size());
	if (file)
		pool_delete(file);
	file = written;
	return OK;
}

VariantFile::~VariantFile() {
	clear();
}

} // namespace Corvelle
