/*
 * Gives scripts a map's floor record and its item table: the first helper takes typed C++
 * arguments, the second checks its own on the Lua stack.
 */
#include "lua/bindings/game_helpers.h"

#include "game/map.h"

#include <tolua++.h>

Corvelle::FloorThemeModel script_map_data_get_floor(const Corvelle::MapData *p_self, int p_theme) {
	return p_self->get_floor(p_theme);
}

int Map_get_item_map(lua_State *p_state) {
	tolua_Error error;
	if (!tolua_isusertype(p_state, 1, "const Corvelle::Map", 0, &error) || !tolua_isnoobj(p_state, 2, &error)) {
		tolua_error(p_state, "#ferror in function 'get_item_map'.", &error);
		return 0;
	}
	const Corvelle::Map *self = static_cast<const Corvelle::Map *>(tolua_tousertype(p_state, 1, nullptr));
	if (!self) {
		tolua_error(p_state, "invalid 'self' in function 'get_item_map'", nullptr);
		return 0;
	}
	// The cast only suits tolua++'s untyped pointer; the "const" in the type name carries the
	// restriction instead.
	tolua_pushusertype(p_state, const_cast<Corvelle::ItemMap *>(&self->get_item_map()), "const " SCRIPT_ITEM_MAP_TYPE);
	return 1;
}
