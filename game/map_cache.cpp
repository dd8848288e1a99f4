// The local map cache of Corvelle::MapServer: one variable file per map in
// the folder "local" of the resources folder. A file's name comes from an
// int only, so nothing read from a cache file or the service can steer
// where a file is written or read.
#include "game/map_server.h"

#include "fileio/deserializer_buffer.h"
#include "fileio/png_mem_compress.h"
#include "fileio/serializer_array.h"
#include "game/map.h"
#include "game/variant_file.h"
#include "os/dir_access.h"
#include "os/memory.h"
#include "types/global_vars.h"

#include <cstring>

namespace Corvelle {

static String get_cache_path(int p_id) {
	return "res://local/map_" + String::num(p_id);
}

// p_value as a Lua long string that the value cannot end early: the
// smallest level n whose closing bracket "]" n*"=" "]" occurs nowhere in
// the value followed by the bracket's own first "]". Level 0 also needs a
// value without "[[", which the script language refuses inside "[[...]]".
// The values come from other players; a plain one keeps the plain "[[v]]".
// Lua drops one line break right after the opening bracket (a "\r\n" or
// "\n\r" pair counts as one), so a value that begins with a line break gets
// its first character repeated there, which Lua drops without touching the
// value's own.
static String long_string(const String &p_value) {
	int len = p_value.length();
	// Level len + 1 can never occur: its bracket is longer than the value.
	int level = len + 1;
	DVector<Uint8> used; // used[n]: level n is closed inside the value
	if (used.resize(len + 2) == OK) {
		used.write_lock();
		Uint8 *flags = used.data();
		if (flags) {
			memset(flags, 0, size_t(len + 2));
			for (int i = 0; i < len; i++) {
				if (p_value[i] == '[' && i + 1 < len && p_value[i + 1] == '[')
					flags[0] = 1;
				if (p_value[i] != ']')
					continue;
				int j = i + 1;
				while (j < len && p_value[j] == '=')
					j++;
				if (j == len || p_value[j] == ']')
					flags[j - i - 1] = 1;
			}
			level = 0;
			while (flags[level])
				level++;
		}
		used.unlock();
	}

	String equals;
	for (int i = 0; i < level; i++)
		equals += String::CharType('=');
	String text = "[" + equals + "[";
	if (len > 0 && (p_value[0] == '\n' || p_value[0] == '\r'))
		text += p_value[0];
	text += p_value;
	text += "]" + equals + "]";
	return text;
}

// Whether p_id names a cache file of its own. The file takes the id's int
// value, and every id that has none reads as one same int: a text or nil
// as 0, a number past the int range or one that is not finite (a NaN an
// arithmetic slip made) as the lowest int. Stored under such an id, maps
// would overwrite each other's file and never load under their own id.
static bool is_cache_id(const Variant &p_id) {
	switch (p_id.get_type()) {
		case Variant::BOOL:
		case Variant::INT:
			return true;
		case Variant::REAL: {
			double value = p_id.get_real();
			return value > -2147483649.0 && value < 2147483648.0;
		}
		default:
			return false;
	}
}

Error MapServer::store_local_map(Table<String, Variant> p_table) {
	FAIL_IF_V(!p_table.has("map"), ERR_INVALID_DATA);
	FAIL_IF_V(!p_table.has("id"), ERR_INVALID_DATA);
	if (!is_cache_id(p_table.get("id"))) {
		REPORT("map not stored in the local cache: its id is not a number within the int range");
		return ERR_INVALID_DATA;
	}
	int id = p_table.get("id").get_int();

	Variant map = p_table.get("map");
	if (map.get_type() == Variant::IOBJ) {
		// Anything but a map (reported by the cast) is a caller's error,
		// and nothing is written for it.
		IRef<Map> map_iobj = map.get_IOBJ();
		FAIL_IF_V(map_iobj.is_null(), ERR_INVALID_DATA);
		FAIL_IF_V(map_iobj->get_id() == -1, ERR_INVALID_DATA);
		p_table.set("id", map_iobj->get_id());
		SerializerArray serializer;
		Error err = map_iobj->serialize(&serializer, IAPI::PropertyInfo::USAGE_SERIALIZE);
		Variant bytes;
		bytes.set_byte_array(serializer.get_array());
		// Cut bytes (a writer that dropped some) must not be kept as the
		// map: a later load would refuse them, or take a part for the whole.
		if (err != OK || serializer.has_failed()) {
			REPORT("map not stored in the local cache: the map could not be written whole");
			return err != OK ? err : ERR_OUT_OF_MEMORY;
		}
		p_table.set("map", bytes);
	} else {
		FAIL_IF_V(p_table.get("id").get_int() == -1, ERR_INVALID_DATA);
	}

	VariantFile vf;
	for (const String *key = p_table.next(nullptr); key; key = p_table.next(key))
		vf.set_var(*key, *p_table.getptr(*key));
	return vf.save(get_cache_path(id));
}

Error MapServer::store_local_map_response(Table<String, Variant> p_table) {
	FAIL_IF_V(status != STATUS_READY, FAILED);
	Variant bytes;
	bytes.set_byte_array(response);
	p_table.set("map", bytes);
	return store_local_map(p_table);
}

Error MapServer::load_local_map(int p_id, IRef<Map> p_map) {
	FAIL_IF_V(p_map.is_null(), ERR_INVALID_DATA);
	VariantFile vf;
	Error err = vf.load(get_cache_path(p_id));
	FAIL_IF_V(err != OK, err);
	FAIL_IF_V(!vf.has_var("map"), FAILED);
	DVector<Uint8> bytes = vf.get_var("map").get_byte_array();

	// The map is replaced by the cached one, but only once the whole cached
	// list has read: a damaged cache file leaves the map as it was. Its
	// packs' and gameplay scripts may raise meanwhile: the lock goes with
	// the scope.
	DVectorReadLock<Uint8> locked(bytes);
	DeserializerBuffer deserializer(locked.data(), bytes.size());
	err = p_map->replace_from(&deserializer, "cached map " + String::num(p_id));
	FAIL_IF_V(err != OK, err);
	return OK;
}

Image MapServer::get_local_screenshot(int p_id) {
	VariantFile vf;
	Error err = vf.load(get_cache_path(p_id));
	FAIL_IF_V(err != OK, Image());
	FAIL_IF_V(!vf.has_var("image"), Image());
	return PNG_MemCompress::uncompress(vf.get_var("image").get_byte_array());
}

String MapServer::get_local_listing(int p_from, int p_count, String p_filter, bool p_desc) {
	static const char *const fields[] = { "id", "name", "designer", "rating", "downloads", "description", "my_rating" };

	DirAccess *da = DirAccess::create();
	FAIL_IF_V(!da, "");
	String text = "return {\n";
	if (!da->change_dir(get_setting_text("path/resources", ".") + "/local/") && !da->list_dir_begin()) {
		String folder = da->get_current_dir();
		for (;;) {
			bool is_dir = false;
			String name = da->get_next(&is_dir);
			if (name.empty())
				break;
			// A save cut off before its rename (a crash) leaves its
			// temporary: not a cached map.
			if (is_dir || (name.length() >= 4 && name.substr(name.length() - 4, 4) == ".tmp"))
				continue;
			String file = folder + "/" + name;
			VariantFile vf;
			CONTINUE_IF(vf.load(file) != OK);
			text += "\t{ ";
			for (const char *field : fields) {
				if (!vf.has_var(field))
					continue;
				text += field;
				text += " = " + long_string(vf.get_var(field).get_string()) + ", ";
			}
			text += "},\n";
		}
		da->list_dir_end();
	}
	pool_delete(da);
	return text + "}";
}

} // namespace Corvelle
