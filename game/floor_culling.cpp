#include "game/floor_culling.h"

#include "game/map.h"

#include <algorithm>

namespace Corvelle {

void get_floor_rect(const FloorGrid &p_grid, int p_floor, Vector3 r_points[4]) {
	real_t y = p_grid.floor_height * p_floor;
	real_t w = p_grid.cell_size * p_grid.column_count;
	real_t d = p_grid.cell_size * p_grid.row_count;
	r_points[0] = Vector3(0, y, 0);
	r_points[1] = Vector3(w, y, 0);
	r_points[2] = Vector3(w, y, d);
	r_points[3] = Vector3(0, y, d);
}

bool get_floor_grid(const Map &p_map, int p_floor, FloorGrid &r_grid) {
	Floor *floor = p_map.get_floor(p_floor);
	if (!floor)
		return false;
	FAIL_IF_V(!(p_map.get_cell_size()>0), false);
	r_grid.floor_height = p_map.get_floor_height();
	r_grid.cell_size = p_map.get_cell_size();
	r_grid.column_count = floor->get_column_count();
	r_grid.row_count = floor->get_row_count();
	return true;
}

bool is_floor_visible(const Map &p_map, int p_floor, const ConvexGroup &p_planes) {
	FloorGrid grid;
	if (!get_floor_grid(p_map, p_floor, grid))
		return false;
	Vector3 rect[4];
	get_floor_rect(grid, p_floor, rect);
	return p_planes.intersects(rect, 4);
}

int clip_floor(const FloorGrid &p_grid, int p_floor, const ConvexGroup &p_planes, Vector3 *r_points) {
	Vector3 rect[4];
	get_floor_rect(p_grid, p_floor, rect);
	PolygonClipper clipper;
	for (int i = 0; i < 4; i++)
		clipper.add_point(rect[i]);
	for (int i = 0; i < p_planes.size(); i++)
		clipper.clip(p_planes[i]);

	int count = clipper.get_point_count();
	for (int i = 0; i < count; i++)
		r_points[i] = clipper.get_point(i);
	if (count > 1 && r_points[count - 1] == r_points[0])
		count--;
	return count;
}

namespace {

// The cell a coordinate falls in, truncated toward zero. Clipping keeps
// coordinates inside the floor, but planes from a broken projection can
// carry NaN: such a value, or one beyond any grid, must not reach the int
// conversion, so it is held to -1 .. CELL_LIMIT first.
const real_t CELL_LIMIT = 65536;

int cell_of(real_t p_coord, real_t p_cell_size) {
	real_t c = p_coord / p_cell_size;
	if (!(c > -1))
		return -1;
	if (c > CELL_LIMIT)
		return (int)CELL_LIMIT;
	return (int)c;
}

// One side of the polygon, walked downward from its highest vertex: along
// the point order (step +1) or against it (step -1). `current` and `next`
// only ever move forward, so a floor costs its rows plus its vertices.
struct Chain {
	const Vector3 *points;
	int count;
	int step;
	int current;
	int moves = 0; // bounds the walk: it never passes the whole polygon

	Chain(const Vector3 *p_points, int p_count, int p_start, int p_step) :
			points(p_points), count(p_count), step(p_step), current(p_start) {}

	int after(int p_index) const { return ((p_index + step) % count + count) % count; }
	const Vector3 &cur() const { return points[current]; }
	const Vector3 &next() const { return points[after(current)]; }
	const Vector3 &next_next() const { return points[after(after(current))]; }
	bool can_move() const { return moves < count; }
	void move() {
		current = after(current);
		moves++;
	}

	static real_t x_at(const Vector3 &p_a, const Vector3 &p_b, real_t p_z) {
		real_t dz = p_b.z - p_a.z;
		if (dz == 0)
			return p_a.x;
		return p_a.x + (p_b.x - p_a.x) * (p_z - p_a.z) / dz;
	}

	// x where the chain crosses the row's upper edge.
	real_t x_at_top(real_t p_z_top) {
		while (can_move() && next().z >= p_z_top)
			move();
		return x_at(cur(), next(), p_z_top);
	}

	// x where the chain crosses the row's lower edge, or where it ends
	// inside the row at the polygon's lowest vertex.
	real_t x_at_bottom(real_t p_z_bottom) {
		// Never past the lowest vertex: beyond it the chain climbs the other side.
		while (can_move() && next().z >= p_z_bottom && !(next_next().z > next().z))
			move();
		if (next().z <= p_z_bottom) {
			if (next().z == cur().z)
				return cur().x; // a horizontal edge lying on the row boundary
			return x_at(cur(), next(), p_z_bottom);
		}
		return next().x;
	}
};

} // namespace

void rasterize_floor(const FloorGrid &p_grid, int p_floor, const Vector3 *p_points, int p_count, FloorSpanReceiver &p_receiver) {
	if (p_count <= 0)
		return;
	FAIL_IF(!(p_grid.cell_size>0));

	int highest = 0;
	int lowest = 0;
	for (int i = 1; i < p_count; i++) {
		if (p_points[i].z > p_points[highest].z)
			highest = i;
		if (p_points[i].z < p_points[lowest].z)
			lowest = i;
	}
	const real_t cell = p_grid.cell_size;
	int top_row = cell_of(p_points[highest].z, cell);
	int bottom_row = cell_of(p_points[lowest].z, cell);

	Chain low_x(p_points, p_count, highest, 1);
	Chain high_x(p_points, p_count, highest, -1);
	for (int row = top_row - 1; row >= bottom_row; row--) {
		real_t z_top = (row + 1) * cell;
		real_t z_bottom = row * cell;
		real_t xa_top = low_x.x_at_top(z_top);
		real_t xa_bottom = low_x.x_at_bottom(z_bottom);
		real_t xb_top = high_x.x_at_top(z_top);
		real_t xb_bottom = high_x.x_at_bottom(z_bottom);

		int first = std::max(0, std::min(cell_of(xa_top, cell), cell_of(xa_bottom, cell)));
		int last = std::min(p_grid.column_count - 1, std::max(cell_of(xb_top, cell), cell_of(xb_bottom, cell)));
		p_receiver.receive_span(p_floor, row, first, last);
	}
}

} // namespace Corvelle
