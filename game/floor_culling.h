// Floor culling and rasterisation for the map's drawing. Everything works in
// map-local space (x along the columns, y along the floors, z along the
// rows), where cell (floor, row, column) covers
//   x in [cell_size * column, cell_size * (column + 1)]
//   z in [cell_size * row,    cell_size * (row + 1)]
// at height floor_height * floor. Planes are the view volume brought into
// that space; a point p is inside plane (n, d) when n.p <= d.
//
// Flow for one floor: is_floor_visible culls the floor's rectangle as a
// whole; clip_floor cuts the rectangle down to the part under every plane;
// rasterize_floor walks that convex polygon row by row, from the top row
// down, and hands each row's span of columns to a FloorSpanReceiver. None of
// it touches the renderer, so the whole path runs without GL.
#pragma once

#include "types/math/convex_group.h"
#include "types/math/polygon_clipper.h"

namespace Corvelle {

class Map;

// The sizes of one floor of a map, all the rasteriser needs of it.
struct FloorGrid {
	float floor_height = 0; // world units per floor
	float cell_size = 0; // world units per cell side; above 0
	int column_count = 0;
	int row_count = 0;
};

// Receives the spans of one floor, topmost row first. A span may name
// columns that hold no cell; first_column > last_column means none.
class FloorSpanReceiver {
public:
	virtual void receive_span(int p_floor, int p_row, int p_first_column, int p_last_column) = 0;
	virtual ~FloorSpanReceiver() {}
};

// The floor's rectangle, in this corner order: (0, y, 0), (W, y, 0),
// (W, y, D), (0, y, D), with y = floor_height * floor, W = cell_size *
// column_count and D = cell_size * row_count. The rasteriser relies on that
// order (it makes the chain that follows the points the low-x side).
void get_floor_rect(const FloorGrid &p_grid, int p_floor, Vector3 r_points[4]);

// False when some plane has the whole rectangle outside it. A floor the map
// does not have is reported by the map's floor lookup and is not visible.
// Conservative: a rectangle that only passes a corner of the frustum counts.
bool is_floor_visible(const Map &p_map, int p_floor, const ConvexGroup &p_planes);

// The grid of the map's floor p_floor; false (reported) when there is no
// such floor or the map's cell size is not positive.
bool get_floor_grid(const Map &p_map, int p_floor, FloorGrid &r_grid);

enum {
	CLIPPED_FLOOR_MAX = 128, // points a clipped floor can have (the clipper's capacity)
};

// The floor's rectangle clipped to the inside of every plane, into
// r_points (room for CLIPPED_FLOOR_MAX), a closing point equal to the first
// dropped. Returns the number of points (0: nothing of the floor is inside).
int clip_floor(const FloorGrid &p_grid, int p_floor, const ConvexGroup &p_planes, Vector3 *r_points);

// Rasterises the convex polygon p_points (in the rectangle's winding, as
// clip_floor leaves it) into row spans, for rows top_row - 1 down to
// bottom_row, where top_row and bottom_row are the rows of the polygon's
// highest and lowest z, truncated. So the row that holds the top itself is
// not visited unless the top lies on a row boundary; the callers' planes
// are widened by two cells, which keeps that from hiding a cell in view.
// Columns are clamped to the floor.
void rasterize_floor(const FloorGrid &p_grid, int p_floor, const Vector3 *p_points, int p_count, FloorSpanReceiver &p_receiver);

} // namespace Corvelle
