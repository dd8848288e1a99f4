#include "game/map_collision.h"

#include <cmath>

#include "game/map_data.h"
#include "physics/finite.h"
#include "physics/physics.h"
#include "types/math/math_funcs.h"

namespace Corvelle {

namespace {

// The map's size in cells, read without a report for a map that has no
// floors (it then has no cells).
struct MapSize {
	int floors = 0;
	int columns = 0;
	int rows = 0;

	explicit MapSize(const Map &p_map) {
		floors = p_map.get_floor_count();
		if (floors <= 0) {
			floors = 0;
			return;
		}
		columns = p_map.get_column_count();
		rows = p_map.get_row_count();
	}

	bool has(int p_floor, int p_column, int p_row) const {
		return p_column >= 0 && p_column < columns && p_floor >= 0 && p_floor < floors && p_row >= 0 && p_row < rows;
	}
};

// The index of the cell holding p_coord on an axis of p_count cells of
// p_size units, truncated toward zero as the cell arithmetic has it (so
// -0.5 cell is still cell 0). The quotient is clamped to two cells beyond
// the map first, which changes no answer (a one-cell margin around any
// range still ends outside the map) but keeps every float, however large,
// inside what an int holds. False for a NaN, which names no cell.
bool cell_index(real_t p_coord, real_t p_size, int p_count, int &r_index) {
	real_t cells = p_coord / p_size;
	if (std::isnan(cells))
		return false;
	if (cells < -2)
		cells = -2;
	else if (cells > p_count + 2)
		cells = real_t(p_count + 2);
	r_index = int(cells);
	return true;
}

// The cells from the one holding p_min less one to the one holding p_max
// plus one, as far as they lie in [0, p_count); false when none does.
bool cell_range(real_t p_min, real_t p_max, real_t p_size, int p_count, int &r_first, int &r_last) {
	int first, last;
	if (!cell_index(p_min, p_size, p_count, first) || !cell_index(p_max, p_size, p_count, last))
		return false;
	r_first = first - 1 < 0 ? 0 : first - 1;
	r_last = last + 1 >= p_count ? p_count - 1 : last + 1;
	return r_first <= r_last;
}

} // namespace

Matrix4 MapCollision::get_cell_transform(int p_floor, int p_column, int p_row, int p_orientation) const {
	real_t cell_size = map->get_cell_size();
	Matrix4 cell = orientation_transforms[p_orientation];
	cell.set_translation(cell.get_translation() + Vector3(cell_size * p_column, map->get_floor_height() * p_floor, cell_size * p_row));
	return cell;
}

IRef<Volume> MapCollision::get_cell_volume(const Cell &p_cell) const {
	// The map data may go while a walk over the cells runs (a contact
	// handler's script): the cells left have no volume then.
	if (p_cell.is_empty() || !map_data)
		return IRef<Volume>();
	return map_data->get_floor(p_cell.floor_theme).volume;
}

real_t MapCollision::get_friction() {
	return 1.0;
}

real_t MapCollision::get_bounce() {
	return 0.0;
}

real_t MapCollision::get_inv_mass() {
	return 0.0;
}

Matrix4 MapCollision::get_inv_inertia_tensor() {
	Matrix4 tensor;
	tensor.load_scale(0.0000001f, 0.0000001f, 0.0000001f);
	return tensor;
}

int MapCollision::get_flags() {
	return FLAG_STATIC;
}

Matrix4 MapCollision::get_transform() {
	return transform;
}

void MapCollision::set_transform(const Matrix4 &p_transform) {
	transform = p_transform;
}

IRef<Volume> MapCollision::get_volume() {
	return IRef<Volume>();
}

Rect3 MapCollision::get_aabb() {
	if (map.is_null())
		return Rect3();
	MapSize size(*map.ptr());
	real_t cell_size = map->get_cell_size();
	Rect3 box(Vector3(), Vector3(cell_size * size.columns, map->get_floor_height() * size.floors, cell_size * size.rows));
	transform.transform_aabb(box);
	return box;
}

Vector3 MapCollision::get_linear_velocity() {
	return Vector3();
}

Vector3 MapCollision::get_angular_velocity() {
	return Vector3();
}

void MapCollision::apply_impulse(const Vector3 &p_point, const Vector3 &p_impulse) {
}

bool MapCollision::can_process() {
	return true;
}

bool MapCollision::is_pure_collision() {
	return true;
}

void MapCollision::collide_volume(IRef<Volume> p_volume, const Matrix4 &p_transform, VolumeContactHandler *p_handler, real_t &r_friction, real_t &r_bounce) {
	if (map.is_null()) {
		report_error(__FILE__, __LINE__, "Condition ' !map ' failed.");
		return;
	}
	FAIL_IF(p_volume.is_null());
	if (!map_data) {
		// The world asks once per step for each body near the map: a map
		// without map data (none given, or deleted since) collides with
		// nothing, and says so once.
		if (!map_data_reported)
			report_error(__FILE__, __LINE__, "Condition ' !map_data ' failed.");
		map_data_reported = true;
		return;
	}
	Rect3 box = p_volume->compute_AABB(p_transform);
	Vector3 end = box.pos + box.size;
	MapSize size(*map.ptr());
	real_t cell_size = map->get_cell_size();
	real_t floor_height = map->get_floor_height();
	int first_column, last_column, first_floor, last_floor, first_row, last_row;
	bool candidates = cell_range(box.pos.x, end.x, cell_size, size.columns, first_column, last_column) &&
			cell_range(box.pos.y, end.y, floor_height, size.floors, first_floor, last_floor) &&
			cell_range(box.pos.z, end.z, cell_size, size.rows, first_row, last_row);

	Physics *world = get_world();
	BroadPhase *broad_phase = world ? world->get_broad_phase() : nullptr;
	VolumeSeparatorTable *vs = broad_phase ? broad_phase->get_separator_table() : nullptr;
	FAIL_IF(!vs);
	if (!candidates)
		return;

	for (int column = first_column; column <= last_column; column++) {
		for (int floor = first_floor; floor <= last_floor; floor++) {
			for (int row = first_row; row <= last_row; row++) {
				Cell cell = map->get_cell(floor, column, row);
				IRef<Volume> volume = get_cell_volume(cell);
				if (volume.is_null())
					continue;
				vs->separate(*volume.ptr(), get_cell_transform(floor, column, row, cell.floor_orientation), *p_volume.ptr(), p_transform, p_handler);
			}
		}
	}
}

bool MapCollision::intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) {
	if (map.is_null() || !map_data)
		return false;
	// A point that is not a number has no cell, and an infinite end gives
	// the walk no direction.
	if (!is_finite(p_from) || !is_finite(p_to))
		return false;
	MapSize size(*map.ptr());
	real_t cell_size = map->get_cell_size();
	real_t floor_height = map->get_floor_height();

	// Only the signs of the direction's components matter: they choose the
	// faces the segment can leave a cell through. They are taken from the
	// difference itself, never through its length, whose square overflows
	// for a far end and would leave no direction at all.
	const Vector3 direction = p_to - p_from;
	const real_t heading[3] = { direction.x, direction.y, direction.z };

	int column, floor, row;
	if (!cell_index(p_from.x, cell_size, size.columns, column) || !cell_index(p_from.y, floor_height, size.floors, floor) || !cell_index(p_from.z, cell_size, size.rows, row))
		return false;

	// Each crossing moves one index one cell on, in the direction's sign, so
	// the walk leaves the map within this many cells; the bound only makes
	// sure that rounding at a face can never keep it going.
	int visits_left = size.columns + size.floors + size.rows + 1;
	Vector3 at = p_from;
	while (size.has(floor, column, row)) {
		if (visits_left-- <= 0)
			return false;
		Cell cell = map->get_cell(floor, column, row);
		IRef<Volume> volume = get_cell_volume(cell);
		if (!volume.is_null()) {
			FAIL_INDEX_V(cell.floor_orientation, 4, false);
			Vector3 point, normal;
			if (volume->intersect_segment(get_cell_transform(floor, column, row, cell.floor_orientation), p_from, p_to, point, normal)) {
				r_point = point;
				r_normal = normal;
				return true;
			}
		}

		// Where the segment leaves the cell's box: the nearest crossing of
		// a face it does not move away from, the earlier face on a tie. Face
		// i lies across axis i / 2, facing + for even i.
		const Plane faces[6] = {
			Plane(Vector3(1, 0, 0), cell_size * (column + 1)),
			Plane(Vector3(-1, 0, 0), -cell_size * column),
			Plane(Vector3(0, 1, 0), floor_height * (floor + 1)),
			Plane(Vector3(0, -1, 0), -floor_height * floor),
			Plane(Vector3(0, 0, 1), cell_size * (row + 1)),
			Plane(Vector3(0, 0, -1), -cell_size * row),
		};
		int exit_face = -1;
		real_t exit_distance = 0;
		Vector3 exit_point;
		for (int i = 0; i < 6; i++) {
			if ((i % 2 ? -heading[i / 2] : heading[i / 2]) < 0)
				continue;
			Vector3 crossing;
			if (faces[i].get_intersection_with_segment(at, p_to, &crossing, 0.00001f) != Plane::INTERSECT_POINT)
				continue;
			real_t distance = at.squared_distance_to(crossing);
			if (exit_face < 0 || distance < exit_distance) {
				exit_face = i;
				exit_distance = distance;
				exit_point = crossing;
			}
		}
		if (exit_face < 0)
			return false; // the segment ends inside this cell
		const Vector3 &step = faces[exit_face].normal;
		column += int(std::round(step.x));
		floor += int(std::round(step.y));
		row += int(std::round(step.z));
		at = exit_point;
	}
	return false;
}

bool MapCollision::need_collision_notify() {
	return false;
}

void MapCollision::integrate_forces(real_t p_dt) {
}

void MapCollision::integrate_velocities(real_t p_dt) {
}

MapCollision::~MapCollision() {
	leave_world();
	map = IRef<Map>();
}

MapCollision::MapCollision(IRef<Map> p_map, MapData *p_map_data) :
		map(p_map), map_data(p_map_data) {
	real_t cell_size = map.is_null() ? 0 : map->get_cell_size();
	for (int o = 0; o < 4; o++) {
		orientation_transforms[o].set_translation(Vector3(cell_size / 2, 0, cell_size / 2));
		orientation_transforms[o].rotate_y(real_t(o * Math_PI / 2));
	}
}

} // namespace Corvelle
