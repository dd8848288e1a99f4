// What the game module's table binds by hand or through helpers.
#pragma once

#include "game/map_data.h"

struct lua_State;

// data:get_floor(theme): a copy of the slot's record, the script's. The
// engine hands out the record itself, and outside the slots in use one
// record shared by every such lookup: a script's write to it would change
// what every empty slot answers. Slots change through add_floor and clear.
Corvelle::FloorThemeModel script_map_data_get_floor(const Corvelle::MapData *p_self, int p_theme);

// The type name a map's items go to scripts under: the item table keyed by
// position. Scripts only hold it and hand it on; it has no class of its own.
#define SCRIPT_ITEM_MAP_TYPE "std::map<Corvelle::ItemMapPosition,Corvelle::Item>"

// map:get_item_map(): the map's own item table (not a copy, not Lua's),
// under the const form of SCRIPT_ITEM_MAP_TYPE.
int Map_get_item_map(lua_State *p_state);
