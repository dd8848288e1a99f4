/*
 * Builds the surroundings the map file tests run in, and gives them helpers to fill a map, write
 * it to a file and turn the results into comparable text. SetUp() creates the global variables,
 * the Lua state and the loop with its scene tree, and writes two scripts into the resource folder;
 * TearDown() takes these apart in an order that matters. A test can load a pack, give its item
 * scenes scripts, place items on a map and save it. The free functions at the end render values,
 * serialized properties and property paths as strings.
 */
#include "tests/game/map_file_test_support.h"

#include <sstream>

#include "drivers/posix/file_access_posix.h"
#include "fileio/deserializer_buffer.h"
#include "fileio/iapi_db_sql.h"
#include "game/map.h"
#include "game/map_item_scene.h"
#include "lua/bindings/script_interface.h"
#include "lua/lua_manager.h"
#include "lua/lua_signal_handler.h"
#include "lua/script_api.h"
#include "types/global_vars.h"

#include <lua.hpp>

using namespace Corvelle;

// The gameplay script: one property of its own, "laps", a method "start",
// and every set, call and its construction noted in `events`.
static const char *const rules_script =
		"class('Rules')\n"
		"function Rules:__init__() self.laps = 3; table.insert(_G.events, 'init') end\n"
		"function Rules:_set(path, value)\n"
		"  table.insert(_G.events, 'set ' .. path)\n"
		"  if path == 'laps' then self.laps = value end\n"
		"end\n"
		"function Rules:_get(path) if path == 'laps' then return self.laps end end\n"
		"function Rules:_get_property_list(list) list:push_back(IAPI.PropertyInfo(Variant.INT, 'laps')) end\n"
		"function Rules:_get_property_hint(path)\n"
		"  if path == 'laps' then return IAPI.PropertyHint(IAPI.PropertyHint.HINT_RANGE, '1,9') end\n"
		"end\n"
		"function Rules:_get_method_list(list) list:push_back(IAPI.MethodInfo('start')) end\n"
		"function Rules:_call(name, ...)\n"
		"  table.insert(_G.events, name)\n"
		"  if name == 'start' then return 'started' end\n"
		"end\n"
		"return Rules\n";

// An item scene's script: what the editor may change of a crate.
static const char *const crate_script =
		"class('Crate')\n"
		"function Crate:__init__() self.label = 'crate'; self.count = 1 end\n"
		"function Crate:_set(path, value)\n"
		"  if path == 'label' then self.label = value elseif path == 'count' then self.count = value end\n"
		"end\n"
		"function Crate:_get(path)\n"
		"  if path == 'editable_values' then return { 'label', 'count' } end\n"
		"  if path == 'label' then return self.label end\n"
		"  if path == 'count' then return self.count end\n"
		"end\n"
		"return Crate\n";

void MapFileTest::SetUp() {
	PackDatabaseTest::SetUp();
	FileAccessPosix::register_driver();
	// The variables and the resource path are in place before the Lua manager is made and before
	// any script is written or loaded.
	vars = pool_new(GlobalVars);
	vars->set("path/resources", String::from_utf8(res.get_path().c_str()));
	register_script_api_func = register_script_api;
	manager = new LuaManager; // registers "ScriptLua"
	L = manager->get_lua_state();
	ASSERT_NE(L, nullptr);
	// The Rules script inserts into this table from its constructor on, and table.insert fails on
	// nil, so it must exist before such a script runs.
	run("events = {}");
	res.write_file("rules.lua", rules_script);
	res.write_file("crate.lua", crate_script);
	loop = new RecordingLoop;
	loop->set_scene_tree(make<SceneNode>("root"));
}

void MapFileTest::TearDown() {
	// googletest calls TearDown() even when an assertion in SetUp() failed, which is why L and
	// vars are tested below. The loop goes first, so that what its scene tree held can be
	// collected in the rounds that follow.
	delete loop;
	// Scripts of objects that are gone are finalized while the state is
	// whole, not in the arbitrary order of its closing.
	for (int i = 0; L && i < 4; i++)
		lua_gc(L, LUA_GCCOLLECT, 0);
	// The manager goes before the state it keeps references in.
	delete manager;
	if (L)
		lua_close(L);
	register_script_api_func = nullptr;
	LuaSignalHandler::create_func = nullptr; // the registration installed its own
	if (vars)
		pool_delete(vars);
	// The function pointers are global, so they are cleared here rather than left set for the next
	// test.
	FileAccess::create_func = nullptr;
	PackDatabaseTest::TearDown();
}

void MapFileTest::run(const std::string &p_code) {
	// On an error Lua leaves the message on top of the stack, where it is read for the report. A
	// failed ASSERT leaves just this function; the caller carries on.
	ASSERT_EQ(luaL_dostring(L, p_code.c_str()), 0) << lua_tostring(L, -1);
}

std::string MapFileTest::take_events() {
	// Joining and clearing in one step means each call reports what happened since the last one,
	// for example "init,set laps,start". With no events the result is "".
	run("_G.taken = table.concat(events, ','); events = {}");
	lua_getglobal(L, "taken");
	// Copied before the pop, because the characters belong to Lua and may be collected once the
	// value is off the stack.
	std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
	lua_pop(L, 1);
	return text;
}

IRef<Map> MapFileTest::new_map(int p_floors, int p_columns, int p_rows) {
	IRef<Map> map = IRef<Map>(pool_new(Map(2, 2, p_floors, p_columns, p_rows)));
	map->set_item_parent(make("items"));
	return map;
}

IRef<IAPI> MapFileTest::registered_pack(const char *p_path) {
	IRef<IAPI> pack = persist->load(String(p_path));
	// EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value. A
	// failed load therefore returns a null reference to the caller.
	EXPECT_FALSE(pack.is_null()) << p_path;
	if (!pack.is_null())
		pack->call("load_map_data", List<Variant>());
	return pack;
}

void MapFileTest::give_items_scripts(const char *p_path, int p_items) {
	// Items are numbered from 0, so p_items = 2 changes "/items/0" and "/items/1" below p_path.
	// Each scene is loaded, given the crate script and saved back under the same path.
	for (int i = 0; i < p_items; i++) {
		String path = String(p_path) + "/items/" + String::num(i);
		// The captured output is dropped. googletest allows one capture of stdout at a time, so a
		// caller must not have one open.
		testing::internal::CaptureStdout();
		IRef<SceneNode> scene = persist->load(path);
		ASSERT_FALSE(scene.is_null());
		List<Variant> params;
		params.push_back(Variant("crate.lua"));
		scene->call("set_script", params);
		EXPECT_EQ(persist->save(path, scene), OK);
		testing::internal::GetCapturedStdout();
	}
}

void MapFileTest::place_item(const IRef<Map> &p_map, const char *p_path, int p_number, int p_floor, int p_col, int p_row, int p_orientation) {
	IRef<IAPI> pack = persist->load(String(p_path));
	ASSERT_FALSE(pack.is_null());
	IRef<MapItemScene> scene = pool_new(MapItemScene);
	testing::internal::CaptureStdout();
	// The scene made above is handed to the load and becomes the item's node; the returned
	// reference serves to tell whether the load worked.
	IAPIRef loaded = persist->load(db->get_ID(String(p_path) + "/items/" + String::num(p_number)), scene);
	testing::internal::GetCapturedStdout();
	ASSERT_FALSE(loaded.is_null());
	Item item;
	item.node = scene;
	item.content_pack = pack;
	item.orientation = p_orientation;
	// The points come from the pack's own property for this item, for item 2 "items/2/points", not
	// from the scene.
	item.points = pack->get("items/" + String::num(p_number) + "/points").get_int();
	p_map->add_item(p_floor, p_col, p_row, item);
}

String MapFileTest::file_path(const std::string &p_name) const {
	return String::from_utf8((dir / p_name).c_str());
}

// Returns the bytes read back from the file, not a buffer kept in memory. It opens its own stdout
// capture, so it must not be called inside another.
std::string MapFileTest::save(const IRef<Map> &p_map, const std::string &p_name) {
	testing::internal::CaptureStdout();
	EXPECT_EQ(p_map->serialize_to_file(file_path(p_name)), OK);
	testing::internal::GetCapturedStdout();
	return dir.read_file(p_name);
}

// The casts keep the low bits: flags and orientation hold 0 to 255, so flags of 257 would become
// 1.
Cell cell_of(int p_theme, int p_flags, int p_orientation) {
	Cell cell;
	cell.floor_theme = Uint16(p_theme);
	cell.floor_flags = Uint8(p_flags);
	cell.floor_orientation = Uint8(p_orientation);
	return cell;
}

std::string show(const Variant &p_value) {
	std::ostringstream text;
	switch (p_value.get_type()) {
		case Variant::NIL:
			return "nil";
		case Variant::BOOL:
			return p_value.get_bool() ? "true" : "false";
		case Variant::INT:
			return std::to_string(p_value.get_int());
		case Variant::REAL:
			// The stream's default format has six significant digits and drops trailing zeros, so
			// a REAL 2.0 shows as "2", just like an INT 2.
			text << p_value.get_real();
			return text.str();
		case Variant::STRING:
			return "\"" + utf8_of(p_value.get_string()) + "\"";
		case Variant::VECTOR3: {
			Vector3 v = p_value.get_vector3();
			text << "(" << v.x << ", " << v.y << ", " << v.z << ")";
			return text.str();
		}
		case Variant::INT_ARRAY:
		case Variant::REAL_ARRAY:
		case Variant::STRING_ARRAY:
		case Variant::BYTE_ARRAY:
		case Variant::VARIANT_ARRAY:
			text << "[";
			// Elements go through show() again, so nested arrays and quoted strings come out as in
			// [1, "a", [2, 3]].
			for (int i = 0; i < p_value.size(); i++)
				text << (i ? ", " : "") << show(p_value.array_get(i));
			text << "]";
			return text.str();
		default:
			return utf8_of(p_value.get_string());
	}
}

std::vector<std::string> pairs_in(const std::string &p_bytes, std::string *r_type) {
	DeserializerBuffer reader(reinterpret_cast<const Uint8 *>(p_bytes.data()), int(p_bytes.size()));
	// The type stands before the pairs, so it must be read even when the caller does not ask for
	// it.
	std::string type = utf8_of(reader.get_string());
	if (r_type)
		*r_type = type;
	std::vector<std::string> pairs;
	// An empty path ends the list. Each path must be followed by reading its value, or the next
	// path would be read from the wrong place; an INT 3 under "laps" becomes "laps=3". The order
	// of the bytes is kept.
	for (String path = reader.get_string(); !path.empty(); path = reader.get_string()) {
		Variant value;
		reader.get_variant(value);
		pairs.push_back(utf8_of(path) + "=" + show(value));
	}
	return pairs;
}

// Keeps the order in which the map lists its properties, so a test can check the order as well as
// the names.
std::vector<std::string> paths_of(const IRef<Map> &p_map) {
	List<IAPI::PropertyInfo> list;
	p_map->get_property_list(&list);
	std::vector<std::string> paths;
	for (const List<IAPI::PropertyInfo>::Iterator *I = list.begin(); I; I = I->next())
		paths.push_back(utf8_of(I->get().path));
	return paths;
}
