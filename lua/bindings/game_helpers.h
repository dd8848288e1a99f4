// What the game module's table binds by hand.
#pragma once

struct lua_State;

// The type name a map's items go to scripts under: the item table keyed by
// position. Scripts only hold it and hand it on; it has no class of its own.
#define SCRIPT_ITEM_MAP_TYPE "std::map<Corvelle::ItemMapPosition,Corvelle::Item>"

// map:get_item_map(): the map's own item table (not a copy, not Lua's),
// under the const form of SCRIPT_ITEM_MAP_TYPE.
int Map_get_item_map(lua_State *p_state);
