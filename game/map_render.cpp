#include "game/map_render.h"

#include "game/map_collision.h"
#include "game/map_data.h"
#include "game/map_overlays.h"
#include "physics/physics.h"
#include "render/renderer.h"
#include "scene/main/scene_main_loop.h"

#include <algorithm>

namespace Corvelle {

String MapRender::get_type_static() {
	return "MapRender";
}

String MapRender::get_type() const {
	return get_type_static();
}

bool MapRender::is_type(const String &p_type) const {
	return p_type == get_type_static() || Node::is_type(p_type);
}

// The body leaves the world it is in, if any.
static void take_out_of_world(MapCollision *p_body) {
	if (p_body && p_body->get_world())
		p_body->get_world()->remove_body(p_body);
}

void MapRender::_event(EventType p_event) {
	if (p_event == EVENT_ENTER_SCENE) {
		make_cursor_material(*map.ptr());
		SceneMainLoop *loop = SceneMainLoop::get_singleton();
		Physics *physics = loop ? loop->get_physics() : nullptr;
		FAIL_IF(!physics);
		if (collision && !collision->get_world())
			physics->register_body(collision);
	} else if (p_event == EVENT_EXIT_SCENE) {
		take_out_of_world(collision);
	}
}

void MapRender::_set(const String &p_path, const Variant &p_value) {
	SpatialObject *so = p_path == "visible" ? spatial.get() : nullptr;
	if (so)
		so->set_AABB(bool(p_value) ? static_volume : Rect3());
}

namespace {

// Hands every span of a floor to the node.
class SpanDrawer : public FloorSpanReceiver {
	MapRender *node;

public:
	explicit SpanDrawer(MapRender *p_node) :
			node(p_node) {}
	void receive_span(int p_floor, int p_row, int p_first_column, int p_last_column) override {
		node->draw_row_span(p_floor, p_row, p_first_column, p_last_column);
	}
};

} // namespace

void MapRender::draw_map(const SpatialRenderData &p_data) {
	Matrix4 to_map = get_global_matrix().inverse();

	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	IRef<CameraNode> camera = loop ? loop->get_current_camera() : IRef<CameraNode>();
	if (!camera.is_null())
		camera_pos = camera->get_global_matrix().get_translation();
	pass++;

	const Map::Edit &edit = map->get_edit_data();
	ConvexGroup planes;
	if (edit.edit_mode && !force_camera.is_null())
		planes.create_from_projection(force_camera->get_projection_matrix() * force_camera->get_global_matrix().inverse());
	else
		planes = p_data.frustum_planes;

	// Two cells of margin on every side: the rasteriser skips the partial
	// top row of a clipped floor, and cells reach past their squares.
	const real_t margin = 2 * map->get_cell_size();
	for (int i = 0; i < planes.size(); i++) {
		Plane plane = planes[i];
		to_map.transform(plane);
		plane.d += margin;
		planes.set(i, plane);
	}

	const int floor_count = map->get_floor_count();
	if (edit.edit_mode) {
		// Only floors that exist are walked, in 64 bits: a script may give a
		// level and counts far beyond them, or at the int limits.
		const Sint64 active = edit.active_level;
		const Sint64 lowest = std::max(active - edit.floors_below_count, Sint64(0));
		for (Sint64 f = std::min(active - 1, Sint64(floor_count) - 1); f >= lowest; f--)
			draw_floor(int(f), planes, false);
		draw_floor(int(active), planes, edit.grid_visible); // reports an active level outside the floors
		const Sint64 highest = std::min(active + edit.floors_above_count, Sint64(floor_count) - 1);
		for (Sint64 f = std::max(active + 1, Sint64(0)); f <= highest; f++)
			draw_floor(int(f), planes, false);
		return;
	}

	if (floor_count <= 0)
		return;
	// Walk away from the camera's floor both ways; a floor out of view ends
	// its direction, since the floors beyond it are hidden behind it in y.
	real_t level = camera_pos.y / map->get_floor_height();
	int start = level > floor_count - 1 ? floor_count - 1 : (level > 0 ? (int)level : 0);
	for (int f = start; f >= 0; f--) {
		if (!is_floor_visible(f, planes))
			break;
		draw_floor(f, planes, false);
	}
	for (int f = start + 1; f < floor_count; f++) {
		if (!is_floor_visible(f, planes))
			break;
		draw_floor(f, planes, false);
	}
}

bool MapRender::is_floor_visible(int p_floor, const ConvexGroup &p_planes) const {
	return Corvelle::is_floor_visible(*map.ptr(), p_floor, p_planes);
}

void MapRender::draw_floor(int p_floor, const ConvexGroup &p_planes, bool p_show_grid) {
	if (!is_floor_visible(p_floor, p_planes))
		return;
	FloorGrid grid;
	if (!get_floor_grid(*map.ptr(), p_floor, grid))
		return;
	Vector3 points[CLIPPED_FLOOR_MAX];
	int count = clip_floor(grid, p_floor, p_planes, points);
	if (count == 0)
		return;

	SpanDrawer drawer(this);
	rasterize_floor(grid, p_floor, points, count, drawer);

	if (p_show_grid) {
		Matrix4 global = get_global_matrix();
		draw_grid(*map.ptr(), global, p_floor);
		draw_clip_outline(global, points, count);
	}
}

void MapRender::draw_row_span(int p_floor, int p_row, int p_first_column, int p_last_column) {
	Floor *floor = map->get_floor(p_floor);
	if (!floor)
		return;
	Row *row = floor->get_row(p_row);
	if (!row)
		return;
	// The row keeps its cells sorted by column: start at the first column of
	// the span and stop past the last, touching no cell outside it.
	int start = row->find(p_first_column);
	if (start < 0)
		return;
	for (int i = start; i < row->size(); i++) {
		Cell cell = (*row)[i];
		if (cell.col > p_last_column)
			break;
		draw_cell(p_floor, p_row, cell.col, cell);
	}
}

void MapRender::draw_cell(int p_floor, int p_row, int p_column, const Cell &p_cell) {
	if (p_cell.is_empty())
		return;
	const Map::Edit &edit = map->get_edit_data();
	if (!edit.edit_mode && draw_bundle(p_column, p_row, p_floor))
		return;
	Renderer *renderer = Renderer::get_singleton();
	FAIL_IF(!renderer);
	if (!map_data) {
		// A node made without map data, or whose map data a script deleted,
		// draws its near cells no more: said once, not for every such cell
		// of every frame.
		if (!map_data_reported)
			report_error(__FILE__, __LINE__, "Condition ' !map_data ' failed.");
		map_data_reported = true;
		return;
	}

	renderer->render_set_matrix(Renderer::MATRIX_WORLD, get_global_matrix() * map->get_position_for_item(p_floor, p_column, p_row, p_cell.floor_orientation));

	IRef<Material> material;
	if (edit.edit_mode && p_floor == edit.current_floor) {
		material = edit.current_floor_material;
		if (p_row == edit.current_row && p_column == edit.current_col && !edit.current_cell_material.is_null())
			material = edit.current_cell_material;
	}

	const FloorThemeModel &model = map_data->get_floor(p_cell.floor_theme);
	IRef<Mesh> mesh = edit.edit_mode && !model.editor_model.is_null() ? model.editor_model : model.model;
	if (mesh.is_null())
		return;
	renderer->render_mesh(mesh, IRef<Skeleton>(), material);
}

bool MapRender::draw_bundle(int p_column, int p_row, int p_floor) {
	// The block's first cell on each axis, then its centre.
	const int size = Map::BUNDLE_SIZE;
	const int c0 = p_column - p_column % size;
	const int f0 = p_floor - p_floor % size;
	const int r0 = p_row - p_row % size;
	const real_t cell = map->get_cell_size();
	const Vector3 centre((c0 + size / 2) * cell, (f0 + size / 2) * map->get_floor_height(), (r0 + size / 2) * cell);
	if (camera_pos.squared_distance_to(centre) < lod_distance_sq)
		return false;
	if (map->get_bundle_count() == 0)
		return false;

	const int index = map->get_bundle_idx(p_floor, p_row, p_column);
	const Map::BundleBlock block = map->get_bundle(index);
	if (block.last_pass == pass)
		return true;
	if (block.mesh.is_null()) {
		REPORT("Mesh not found.");
		return false;
	}
	Renderer *renderer = Renderer::get_singleton();
	FAIL_IF_V(!renderer, false);
	map->set_bundle_last_pass(index, pass);
	renderer->render_set_matrix(Renderer::MATRIX_WORLD, get_global_matrix());
	renderer->render_mesh(block.mesh, IRef<Skeleton>(), IRef<Material>());
	return true;
}

MapRender::MapRender(IRef<Map> p_map, MapData *p_map_data) :
		map(p_map), map_data(p_map_data) {
	FAIL_IF(map.is_null());
	if (!map_data) {
		// Said here, where the script's line shows, and not again when the
		// node draws.
		report_error(__FILE__, __LINE__, "Condition ' !map_data ' failed.");
		map_data_reported = true;
	}
	static_volume = Rect3(Vector3(), Vector3(map->get_cell_size() * map->get_column_count(), map->get_floor_height() * map->get_floor_count(), map->get_cell_size() * map->get_row_count()));
	collision = pool_new(MapCollision(map, map_data));
	if (collision)
		collision->set_node_part(true);
	event_signal.connect(Method1<EventType>(this, &MapRender::_event));

	SpatialObject *so = spatial.create();
	FAIL_IF(!so);
	so->set_draw_callback(Method1<const SpatialRenderData &>(this, &MapRender::draw_map));
	so->set_AABB(static_volume);
	set_signal.connect(Method2<const String &, const Variant &>(this, &MapRender::_set));
}

MapRender::~MapRender() {
	// First of all: the indexer must never call back into a node being torn
	// down, and must not keep an object whose callback belongs to it. The
	// object goes back to its indexer with its callback; an indexer that
	// is no longer the renderer's holds no connection to this node past its
	// end, which takes every connection of its own.
	spatial.remove();
	if (collision) {
		take_out_of_world(collision);
		pool_delete(collision);
		collision = nullptr;
	}
}

} // namespace Corvelle
