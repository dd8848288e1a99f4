// MapCollision: the physics body of a map. It is static and pure collision:
// the world never hands it to a separator as one volume, but asks the body
// to collide another volume with its cells and to intersect segments with
// them. Its shape is every non-empty cell whose floor model has a collision
// volume, placed at the cell and turned by the cell's orientation, in the
// map's own space: `transform` only carries the bounding box.
//
//   collide_volume     the cells of the volume's box and one cell around
//                      it, each handed with the volume to the separator
//                      table of the world the body is registered in;
//   intersect_segment  the cells along the segment, one face crossing at a
//                      time, until a cell's volume is hit.
//
// To the world it is immovable (inverse mass 0, no velocity, FLAG_STATIC), so
// characters stand on it, and it has no owner: touching it tells no script.
//
// Coordinates from the physics step are clamped to the map before they name
// cells: a NaN names none, and an infinite or huge value names a cell past
// the map, so no float reaches an int conversion it does not fit.
//
// The map's render node makes the body, registers it while the node is in
// the scene and deletes it.
#pragma once

#include "game/map.h"
#include "physics/physics_body.h"

namespace Corvelle {

class MapData;

class MapCollision : public PhysicsBody {
	IRef<Map> map;
	GoneWatch<MapData> map_data; // the floor models and their volumes; not owned, null once it went
	bool map_data_reported = false; // the missing map data was reported: once per body
	Matrix4 transform; // carries only the bounding box
	// Entry o: a turn of o quarter turns about +y at (cell_size / 2, 0,
	// cell_size / 2). Built from the cell size the map had when the body was
	// made, and kept.
	Matrix4 orientation_transforms[4];

	// The placement of the cell's volume: its orientation entry moved to
	// the cell.
	Matrix4 get_cell_transform(int p_floor, int p_column, int p_row, int p_orientation) const;
	// The collision volume of the cell; null for an empty cell or a floor
	// model without one.
	IRef<Volume> get_cell_volume(const Cell &p_cell) const;

public:
	real_t get_friction() override;
	real_t get_bounce() override;
	real_t get_inv_mass() override;
	Matrix4 get_inv_inertia_tensor() override;
	int get_flags() override;
	Matrix4 get_transform() override;
	void set_transform(const Matrix4 &p_transform) override;
	IRef<Volume> get_volume() override;
	// The map's box, carried by `transform`.
	Rect3 get_aabb() override;
	Vector3 get_linear_velocity() override;
	Vector3 get_angular_velocity() override;
	// Does nothing: the map never moves.
	void apply_impulse(const Vector3 &p_point, const Vector3 &p_impulse) override;
	bool can_process() override;
	bool is_pure_collision() override;
	// The contacts of the volume at p_transform with the cells near it, each
	// pair as (point on the cell, point on the volume). The friction and
	// bounce are left as the caller set them.
	void collide_volume(IRef<Volume> p_volume, const Matrix4 &p_transform, VolumeContactHandler *p_handler, real_t &r_friction, real_t &r_bounce) override;
	// The hit of the first cell along the segment whose volume the segment
	// enters. A segment starting outside the map hits nothing.
	bool intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) override;
	bool need_collision_notify() override;
	void integrate_forces(real_t p_dt) override;
	void integrate_velocities(real_t p_dt) override;
	// Leaves its world first, while whole (PhysicsBody::leave_world).
	~MapCollision() override;

	MapCollision(IRef<Map> p_map, MapData *p_map_data);
};

} // namespace Corvelle
