#include "lua/lua_variant.h"

#include "lua/lua_kept_values.h"
#include "lua/tolua_base.h"
#include "types/table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <lua.hpp>
#include <tolua++.h>

/* Userdata type names */

// The names get_variant knows, in the order it tries them.
enum KnownType {
	KNOWN_VARIANT,
	KNOWN_VECTOR3,
	KNOWN_MATRIX4,
	KNOWN_PLANE,
	KNOWN_RECT3,
	KNOWN_QUAT,
	KNOWN_COLOR,
	KNOWN_IMAGE,
	KNOWN_COUNT,
	KNOWN_NONE = KNOWN_COUNT,
};

static const char *const known_names[KNOWN_COUNT] = {
	"Variant", "Vector3", "Matrix4", "Plane", "Rect3", "Quat", "Color", "Image"
};

static Uint32 name_hash(const char *p_name) {
	Uint32 h = 5381;
	for (const unsigned char *c = reinterpret_cast<const unsigned char *>(p_name); *c; c++)
		h = h * 33 + *c;
	return h;
}

// A userdata's type name is matched by hash first; the text is compared only
// when a hash matches. Exact: "const Vector3" is none of them.
static KnownType find_known_type(const char *p_name) {
	static Uint32 known_hashes[KNOWN_COUNT];
	static bool hashed = false;
	if (!hashed) {
		for (int i = 0; i < KNOWN_COUNT; i++)
			known_hashes[i] = name_hash(known_names[i]);
		hashed = true;
	}
	Uint32 h = name_hash(p_name);
	for (int i = 0; i < KNOWN_COUNT; i++) {
		if (known_hashes[i] == h && strcmp(known_names[i], p_name) == 0)
			return KnownType(i);
	}
	return KNOWN_NONE;
}

// The tolua++ type name of the value, cut to the buffer (tolua_typename
// pushes it; it is popped again).
static void type_name_of(lua_State *p_state, int p_index, char *r_buffer, size_t p_size) {
	const char *name = tolua_typename(p_state, p_index);
	strncpy(r_buffer, name ? name : "", p_size - 1);
	r_buffer[p_size - 1] = '\0';
	lua_pop(p_state, 1);
}

static bool is_registered(lua_State *p_state, const char *p_name) {
	lua_getfield(p_state, LUA_REGISTRYINDEX, p_name);
	bool registered = !lua_isnil(p_state, -1);
	lua_pop(p_state, 1);
	return registered;
}

static int absolute_index(lua_State *p_state, int p_index) {
	if (p_index < 0 && p_index > LUA_REGISTRYINDEX)
		return lua_gettop(p_state) + p_index + 1;
	return p_index;
}

static bool has_value(lua_State *p_state, int p_index) {
	return lua_type(p_state, p_index) != LUA_TNONE;
}

// Lua strings carry their length and may hold zero bytes ("a\0b"); they
// cross both ways with it, each zero byte as the unit U+0000.
String lua_to_string(lua_State *p_state, int p_index) {
	size_t len = 0;
	const char *text = lua_tolstring(p_state, p_index, &len);
	if (!text)
		return String();
	String result;
	if (len > size_t(INT32_MAX) || result.parse_utf8(text, int(len)))
		result = String(text);
	return result;
}

void lua_push_string(lua_State *p_state, const String &p_text) {
	// Most texts fit here, and need no block of the pool.
	char bytes[512];
	Uint64 size = p_text.utf8_to(bytes, sizeof(bytes)); // terminator included
	if (size <= sizeof(bytes)) {
		lua_pushlstring(p_state, bytes, size_t(size - 1));
		return;
	}
	String::Shared utf8 = p_text.utf8();
	lua_pushlstring(p_state, utf8.get_data(), size_t(utf8.get_size()));
}

/* Copies owned by Lua */

// Pushes p_copy under p_type and hands it to Lua, which frees it through the
// type's collector; nil when the pool gave no block. Vector3, Color and
// Variant are kept inside their userdata (lua_kept_values.h), as the script
// interface keeps them.
static void push_owned(lua_State *p_state, void *p_copy, const char *p_type) {
	if (!p_copy) {
		lua_pushnil(p_state);
		return;
	}
	tolua_pushusertype(p_state, p_copy, p_type);
	tolua_register_gc(p_state, lua_gettop(p_state));
}

void push_variant(const Variant &p_var, lua_State *p_state) {
	const Variant &var = p_var;
	switch (var.get_type()) {
		case Variant::NIL:
			lua_pushnil(p_state);
			break;
		case Variant::BOOL:
			lua_pushboolean(p_state, var.get_bool());
			break;
		case Variant::INT:
			lua_pushnumber(p_state, double(var.get_int()));
			break;
		case Variant::REAL:
			lua_pushnumber(p_state, var.get_real());
			break;
		case Variant::STRING:
			lua_push_string(p_state, var.get_string());
			break;
		case Variant::VECTOR3:
			script_push_value(p_state, "Vector3", Vector3, Vector3(var.operator Vector3()));
			break;
		case Variant::MATRIX4:
			push_owned(p_state, pool_new(Matrix4(var.operator Matrix4())), "Matrix4");
			break;
		case Variant::PLANE:
			push_owned(p_state, pool_new(Plane(var.operator Plane())), "Plane");
			break;
		case Variant::RECT3:
			push_owned(p_state, pool_new(Rect3(var.operator Rect3())), "Rect3");
			break;
		case Variant::QUAT:
			push_owned(p_state, pool_new(Quat(var.operator Quat())), "Quat");
			break;
		case Variant::COLOR:
			script_push_value(p_state, "Color", Color, Color(var.operator Color()));
			break;
		case Variant::IMAGE:
			push_owned(p_state, pool_new(Image(var.operator Image())), "Image");
			break;
		case Variant::IOBJ:
			push_iobj(p_state, var.get_IOBJ(), "");
			break;
		default:
			// Arrays stay Variants: scripts read them through Variant's methods.
			script_push_value(p_state, "Variant", Variant, Variant(var));
			break;
	}
}

/* Lua values into Variants */

// Tables met on the way down from the outermost one, and the tables
// converted so far. A table that contains itself would otherwise be copied
// without end, and one held in many places (t = {u, u, u}, u = {v, v, v},
// ...) converted once for every way to it; converted once, its array is
// shared wherever it is met again.
namespace {
struct TablePath {
	enum { MAX_DEPTH = 200 };
	const void *tables[MAX_DEPTH];
	int depth = 0;
	Table<const void *, Variant> converted;

	bool contains(const void *p_table) const {
		for (int i = 0; i < depth; i++) {
			if (tables[i] == p_table)
				return true;
		}
		return false;
	}
};
} // namespace

static Variant table_to_variant(lua_State *p_state, int p_index, TablePath &p_path);

static Variant value_to_variant(lua_State *p_state, int p_index, TablePath &p_path) {
	switch (lua_type(p_state, p_index)) {
		case LUA_TBOOLEAN:
			return Variant(bool(lua_toboolean(p_state, p_index)));
		case LUA_TNUMBER:
			return Variant(double(lua_tonumber(p_state, p_index)));
		case LUA_TSTRING:
			return Variant(lua_to_string(p_state, p_index));
		case LUA_TTABLE:
			return table_to_variant(p_state, p_index, p_path);
		case LUA_TUSERDATA:
			break;
		default: // none, nil, light userdata, function, thread
			return Variant();
	}

	char name[128];
	type_name_of(p_state, p_index, name, sizeof(name));
	void *data = tolua_tousertype(p_state, p_index, nullptr);
	KnownType known = find_known_type(name);
	if (known != KNOWN_NONE && !data)
		return Variant();
	switch (known) {
		case KNOWN_VARIANT:
			return *static_cast<Variant *>(data);
		case KNOWN_VECTOR3:
			return Variant(*static_cast<Vector3 *>(data));
		case KNOWN_MATRIX4:
			return Variant(*static_cast<Matrix4 *>(data));
		case KNOWN_PLANE:
			return Variant(*static_cast<Plane *>(data));
		case KNOWN_RECT3:
			return Variant(*static_cast<Rect3 *>(data));
		case KNOWN_QUAT:
			return Variant(*static_cast<Quat *>(data));
		case KNOWN_COLOR:
			return Variant(*static_cast<Color *>(data));
		case KNOWN_IMAGE:
			return Variant(*static_cast<Image *>(data));
		default:
			break;
	}
	tolua_Error error;
	if (is_iobj(p_state, p_index, 0, &error))
		return Variant(to_iobj(p_state, p_index, nullptr));
	return Variant();
}

// Whether the table at p_index holds at least p_count entries (keys of any
// kind), counting no further than that.
static bool holds_entries(lua_State *p_state, int p_index, int p_count) {
	int count = 0;
	lua_pushnil(p_state);
	while (count < p_count && lua_next(p_state, p_index)) {
		lua_pop(p_state, 1); // the value
		if (++count == p_count)
			lua_pop(p_state, 1); // the key lua_next would go on from
	}
	return count >= p_count;
}

static Variant elements_to_variant(lua_State *p_state, int p_index, TablePath &p_path) {
	int len = int(lua_objlen(p_state, p_index));
	// The length is a border: any n with t[n] set and t[n + 1] nil. Sparse
	// keys (1, 2, 4, ... 2^26) make it far larger than what the table
	// holds; at least half of the positions 1..n must hold a value, as Lua
	// asks of its own array part, so the array never outgrows the entries.
	if (len > 0 && !holds_entries(p_state, p_index, len / 2 + len % 2)) {
		char text[128];
		snprintf(text, sizeof(text), "table of length %i holds fewer than %i entries: too sparse to become an array", len, len / 2 + len % 2);
		REPORT(text);
		return Variant();
	}
	Variant array(Variant::VARIANT_ARRAY, len); // reports a length of 0 or less
	if (array.get_type() != Variant::VARIANT_ARRAY)
		return array;

	for (int i = 1; i <= len; i++) {
		lua_rawgeti(p_state, p_index, i);
		array[i - 1] = value_to_variant(p_state, lua_gettop(p_state), p_path);
		lua_pop(p_state, 1);
	}
	return array;
}

static Variant table_to_variant(lua_State *p_state, int p_index, TablePath &p_path) {
	const void *table = lua_topointer(p_state, p_index);
	const Variant *converted = p_path.converted.getptr(table);
	if (converted)
		return *converted;
	FAIL_IF_V(p_path.contains(table), Variant());
	FAIL_IF_V(p_path.depth >= TablePath::MAX_DEPTH, Variant());
	// Every level holds one element on the stack, or a key and a value
	// while the entries are counted.
	FAIL_IF_V(!lua_checkstack(p_state, 2), Variant());

	p_path.tables[p_path.depth++] = table;
	Variant array = elements_to_variant(p_state, p_index, p_path);
	p_path.depth--;
	p_path.converted.set(table, array);
	return array;
}

Variant get_variant(lua_State *p_state, int p_index) {
	if (!has_value(p_state, p_index))
		return Variant();
	int top = lua_gettop(p_state);
	TablePath path;
	Variant result = value_to_variant(p_state, absolute_index(p_state, p_index), path);
	lua_settop(p_state, top);
	return result;
}

int is_variant(lua_State *p_state, int p_index, tolua_Error *r_error) {
	if (!has_value(p_state, p_index)) {
		r_error->index = p_index;
		r_error->array = 0;
		r_error->type = "Variant";
		return 0;
	}
	switch (lua_type(p_state, p_index)) {
		case LUA_TNIL:
		case LUA_TBOOLEAN:
		case LUA_TNUMBER:
		case LUA_TSTRING:
		case LUA_TTABLE:
			return 1;
		case LUA_TUSERDATA: {
			if (tolua_isusertype(p_state, p_index, "Variant", 0, r_error))
				return 1;
			if (is_iobj(p_state, p_index, 0, r_error))
				return 1;
			// A type that Variant converts to has its conversion operator
			// bound as ".<type>" in Variant's metatable.
			char name[128] = ".";
			type_name_of(p_state, p_index, name + 1, sizeof(name) - 1);
			int top = lua_gettop(p_state);
			luaL_getmetatable(p_state, "Variant");
			bool converts = false;
			if (lua_istable(p_state, -1)) {
				lua_pushstring(p_state, name);
				lua_rawget(p_state, -2);
				converts = !lua_isnil(p_state, -1);
			}
			lua_settop(p_state, top);
			if (converts)
				return 1;
		} break;
		default:
			break;
	}
	r_error->index = p_index;
	r_error->array = 0;
	r_error->type = "Variant";
	return 0;
}

/* Engine objects */

// Gives the userdata on the stack top its box unless it has one: a Lua-owned
// copy of p_obj kept in "tolua_irefbox" under the userdata.
static void ensure_box(lua_State *p_state, const IObjRef &p_obj) {
	int userdata = lua_gettop(p_state);
	lua_getfield(p_state, LUA_REGISTRYINDEX, "tolua_irefbox");
	if (!lua_istable(p_state, -1)) {
		lua_settop(p_state, userdata);
		FAIL_ALWAYS();
	}
	int boxes = lua_gettop(p_state);
	lua_pushvalue(p_state, userdata);
	lua_rawget(p_state, boxes);
	bool boxed = !lua_isnil(p_state, -1);
	lua_pop(p_state, 1);
	if (!boxed) {
		const IObjRef &var = p_obj;
		IObjRef *box = pool_new(IRef<IObj>(var));
		if (box) {
			lua_pushvalue(p_state, userdata);
			tolua_pushusertype(p_state, box, "IRef<IObj>");
			tolua_register_gc(p_state, lua_gettop(p_state));
			lua_rawset(p_state, boxes);
			// From here on handles own the object, and the box keeps one
			// for as long as the userdata lives: a userdata Lua owned
			// (made by new_local) gives its ownership up. Lua finalizes
			// the two in no fixed order, and the box's may free the object
			// before the userdata's collector would look at it.
			lua_pushstring(p_state, "tolua_gc");
			lua_rawget(p_state, LUA_REGISTRYINDEX);
			if (lua_istable(p_state, -1)) {
				lua_pushlightuserdata(p_state, *static_cast<void **>(lua_touserdata(p_state, userdata)));
				lua_pushnil(p_state);
				lua_rawset(p_state, -3);
				// The userdata of a script subclass's object that is its
				// own instance (tolua_base.h): its collector, which tolua++
				// runs for the addresses in this table, decides whether
				// the object goes with it.
				ToluaBase *base = dynamic_cast<ToluaBase *>(p_obj.ptr());
				if (base && base->box_made(p_state, userdata, box) && lua_getmetatable(p_state, userdata)) {
					lua_pushlightuserdata(p_state, *static_cast<void **>(lua_touserdata(p_state, userdata)));
					lua_insert(p_state, -2);
					lua_rawset(p_state, -3);
				}
			}
		}
	}
	lua_settop(p_state, userdata);
}

void push_iobj(lua_State *p_state, const IObjRef &p_obj, const char *p_type) {
	if (p_obj.is_null()) {
		lua_pushnil(p_state);
		return;
	}
	IObj *obj = p_obj.ptr();
	const char *given = p_type ? p_type : "";

	String::Shared own = obj->get_type().ascii();
	String::Shared stored;
	// tolua++ cannot push under a name that has no metatable, so a script
	// subclass name that was never bound falls through to the other rules.
	bool script_subclass = strncmp(given, "Lua__", 5) == 0;
	if (script_subclass && !is_registered(p_state, given)) {
		REPORT("push_iobj: script subclass type is not bound");
		script_subclass = false;
	}
	const char *type;
	if (script_subclass)
		type = given;
	else if (is_registered(p_state, own.get_data()))
		type = own.get_data();
	else if (given[0] && is_registered(p_state, given))
		type = given;
	else {
		stored = obj->persist_as().ascii();
		type = is_registered(p_state, stored.get_data()) ? stored.get_data() : "IObj";
	}

	tolua_pushusertype(p_state, obj, type);
	ensure_box(p_state, p_obj);
}

void push_iobj(lua_State *p_state, IObj *p_obj, const char *p_type) {
	push_iobj(p_state, IObjRef(p_obj), p_type);
}

int is_iobj(lua_State *p_state, int p_index, int p_default, tolua_Error *r_error) {
	if (p_default && !has_value(p_state, p_index))
		return 1;
	// tolua++'s check pushes values of its own and then reads the index
	// again: a relative one would name something else.
	p_index = absolute_index(p_state, p_index);
	if (lua_isnil(p_state, p_index))
		return 1;
	if (tolua_isusertype(p_state, p_index, "IObj", 0, r_error))
		return 1;
	return tolua_isusertype(p_state, p_index, "IRef<IObj>", 0, r_error);
}

IObjRef to_iobj(lua_State *p_state, int p_index, IObj *p_default) {
	if (!has_value(p_state, p_index))
		return IObjRef(p_default);
	int top = lua_gettop(p_state);
	p_index = absolute_index(p_state, p_index);
	IObjRef result;
	tolua_Error error;
	if (lua_type(p_state, p_index) == LUA_TUSERDATA) {
		if (tolua_isusertype(p_state, p_index, "IRef<IObj>", 0, &error)) {
			IObjRef *box = static_cast<IObjRef *>(tolua_tousertype(p_state, p_index, nullptr));
			if (box)
				result = *box;
		} else if (tolua_isusertype(p_state, p_index, "IObj", 0, &error)) {
			IObj *obj = static_cast<IObj *>(tolua_tousertype(p_state, p_index, nullptr));
			bool had_slot = !WeakRef<IObj>(obj).is_null();
			result = IObjRef(obj);
			// The new slot's only other holder is the caller's handle: the
			// box makes Lua's userdata one too, as push_iobj would have.
			if (!had_slot && !result.is_null()) {
				lua_pushvalue(p_state, p_index);
				ensure_box(p_state, result);
			}
		}
	}
	lua_settop(p_state, top);
	return result;
}
