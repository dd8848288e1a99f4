// Test support for the map's property list and file: the content-pack
// database of PackDatabaseTest with the script runtime beside it, so maps
// can load gameplay scripts and item scenes can carry scripts.
//
// MapFileTest adds to PackDatabaseTest:
//   res         the folder "res://" names (settings "path/resources"), with
//               "rules.lua", a gameplay script, and "crate.lua", an item
//               script whose "editable_values" are "label" and "count"
//   a Lua state with the whole script interface and a global `events`,
//               which both scripts append to: "init", "set laps", "unload"
//   a running scene main loop with a root, for skyboxes
#pragma once

#include <string>
#include <vector>

#include "tests/game/support/test_content_pack.h"

struct lua_State;
class GlobalVars;
class LuaManager;

class MapFileTest : public PackDatabaseTest {
protected:
	TempDir res;
	GlobalVars *vars = nullptr;
	LuaManager *manager = nullptr;
	lua_State *L = nullptr;
	RecordingLoop *loop = nullptr;

	void SetUp() override;
	void TearDown() override;

	// Runs p_code in the state; it must not raise.
	void run(const std::string &p_code);
	// `events` joined with ",", and emptied.
	std::string take_events();

	// A map of 2 units per floor and per cell, with an item parent of its
	// own.
	IRef<Corvelle::Map> new_map(int p_floors, int p_columns, int p_rows);
	// Loads the stored pack at p_path and lets it register its floor
	// models, as a map that names it would.
	IRef<IAPI> registered_pack(const char *p_path);
	// Gives each stored item scene of the pack at p_path the item script.
	void give_items_scripts(const char *p_path, int p_items);
	// Places item p_number of the pack at p_path, as a map file would.
	void place_item(const IRef<Corvelle::Map> &p_map, const char *p_path, int p_number, int p_floor, int p_col, int p_row, int p_orientation = 0);
	// Saves the map to p_name in the test folder (OK expected) and returns
	// the file's bytes.
	std::string save(const IRef<Corvelle::Map> &p_map, const std::string &p_name);
	// The engine path of p_name in the test folder.
	String file_path(const std::string &p_name) const;
};

// A cell of floor model p_theme.
Corvelle::Cell cell_of(int p_theme, int p_flags = 0, int p_orientation = 0);
// A value as the tests compare it: nil, true, 3, 2.5, "text", (1, 2, 3),
// [a, b] for every array.
std::string show(const Variant &p_value);
// The pairs of a map file, each as "path=value" (values shown as above),
// after its type name; a file cut short gives what it holds.
std::vector<std::string> pairs_in(const std::string &p_bytes, std::string *r_type = nullptr);
// The paths of a map's property list, in order.
std::vector<std::string> paths_of(const IRef<Corvelle::Map> &p_map);
