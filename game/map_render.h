// MapRender: the scene node that shows one map. The whole map is one
// spatial object in the renderer's indexer, whose box is the map's volume
// in map-local space (the node's own space; the box does not follow the
// node's transform). When the indexer finds it in view it calls draw_map:
//
//   draw_map      frustum into map space, widened by two cells; the floors
//                 walked outward from the camera's floor (play) or around
//                 the active level (edit)
//   draw_floor    floor culled, its visible part clipped and rasterised
//                 into row spans (floor_culling.h); editor aids on the
//                 active level
//   draw_row_span the stored cells of the row inside the span
//   draw_cell     the cell's floor model, in the editor's materials when
//                 editing; in play, from lod_distance_sq on, the cell's
//                 whole render block instead, once per pass
//
// The node owns the map's collision body: registered with the running
// loop's physics world while the node is in the scene, and taken out of
// whatever world holds it before it is deleted, so a node destroyed inside
// the scene leaves no dead body in the world. On entering the scene the node
// also builds the editor's cursor material. Its spatial object lives exactly
// as long as the node: destruction hands it back to the indexer first, so
// the indexer never calls a dead node.
//
// The virtual slots keep Node's order, then get_static_volume.
#pragma once

#include "game/floor_culling.h"
#include "game/map.h"
#include "render/indexed_spatial_object.h"
#include "scene/nodes/camera_node.h"
#include "scene/nodes/node.h"

namespace Corvelle {

class MapCollision;
class MapData;

class MapRender : public Node {
	IRef<Map> map;
	GoneWatch<MapData> map_data; // where the floor models come from; not owned, null once it went
	IndexedSpatialObject spatial; // none when the indexer gave none, or after its renderer went
	MapCollision *collision = nullptr; // owned; in a world only while the node is in the scene
	Rect3 static_volume; // the map's extent in map-local space, fixed at construction
	IRef<CameraNode> force_camera; // the editor's debug camera; culls instead of the rendering one
	Vector3 camera_pos; // the current camera's origin at the last draw
	int pass = 0; // draws so far; the first draw is pass 1
	int lod_distance_sq = 625; // from this squared distance on, cells draw through their block
	bool map_data_reported = false; // the missing map data was reported: once per node

	void _event(EventType p_event);
	void _set(const String &p_path, const Variant &p_value);

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	IRef<Map> get_map() const { return map; }
	virtual Rect3 get_static_volume() const { return static_volume; }
	// In edit mode the frustum for culling comes from this camera; an empty
	// reference goes back to the rendering camera.
	void debug_set_force_camera(IRef<CameraNode> p_camera) { force_camera = p_camera; }
	int get_pass() const { return pass; }
	Vector3 get_camera_pos() const { return camera_pos; }

	// The indexer's draw callback.
	void draw_map(const SpatialRenderData &p_data);
	// p_planes in map-local space.
	bool is_floor_visible(int p_floor, const ConvexGroup &p_planes) const;
	void draw_floor(int p_floor, const ConvexGroup &p_planes, bool p_show_grid);
	void draw_row_span(int p_floor, int p_row, int p_first_column, int p_last_column);
	void draw_cell(int p_floor, int p_row, int p_column, const Cell &p_cell);
	// Draws the cell's render block when the camera is far enough from the
	// block's centre and the block has a mesh; true when the block stands
	// for the cell in this pass.
	bool draw_bundle(int p_column, int p_row, int p_floor);
	MapCollision *get_collision() const { return collision; }

	MapRender(IRef<Map> p_map, MapData *p_map_data);
	~MapRender() override;
};

} // namespace Corvelle
