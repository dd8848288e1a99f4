// The editor's aids over the active level of a map: the grid with the
// cursor and the selection, and the outline of the part of the floor the
// culling kept. All are renderer primitives drawn in map-local space placed
// by the map node's global matrix, and all read the map's editor state.
// They draw only when the map's drawing asks for them (edit mode, active
// level, grid shown); nothing here checks the mode itself.
#pragma once

#include "render/material.h"
#include "types/math/matrix4.h"
#include "types/math/vector3.h"

namespace Corvelle {

class Map;

// A new material for the cursor and the selection (drawn over everything,
// both sides, unshaded, see-through, on a late layer), handed to the map as
// its cursor material. Null (reported) without a renderer.
IRef<Material> make_cursor_material(Map &p_map);

// The grid of floor p_floor, one texture repeat per cell, then the cursor
// and, on the selection's floor, the selection.
void draw_grid(const Map &p_map, const Matrix4 &p_global, int p_floor);

// The cursor quad, at the height the grid set; nothing without a cursor
// material.
void draw_cursor(const Map &p_map);

// Each edge of the polygon as a red two-point line in the indicator
// material; the points carry their floor's height.
void draw_clip_outline(const Matrix4 &p_global, const Vector3 *p_points, int p_count);

} // namespace Corvelle
