#include "game/map_overlays.h"

#include "game/map.h"
#include "render/renderer.h"

namespace Corvelle {

IRef<Material> make_cursor_material(Map &p_map) {
	Renderer *renderer = Renderer::get_singleton();
	FAIL_IF_V(!renderer, IRef<Material>());
	IRef<Material> material = renderer->create_material();
	FAIL_IF_V(material.is_null(), IRef<Material>());
	material->set("flags/visible", true);
	material->set("flags/double_sided", true);
	material->set("flags/shaded", false);
	material->set("flags/test_z", 8); // always: the cursor shows through what stands on the cell
	material->set("vars/transparency", 0.9);
	material->set("vars/shininess", 0.0);
	material->set("vars/line_thickness", 1.0);
	material->set("layer", 100);
	p_map.edit_set_cursor_material(material);
	return material;
}

namespace {

// A quad on the plane y = 0 from (p_x0, p_z0) to (p_x1, p_z1), one colour,
// no texture coordinates.
void draw_flat_quad(Renderer *p_renderer, real_t p_x0, real_t p_z0, real_t p_x1, real_t p_z1, const Color &p_color) {
	const Vector3 points[4] = { Vector3(p_x0, 0, p_z0), Vector3(p_x1, 0, p_z0), Vector3(p_x1, 0, p_z1), Vector3(p_x0, 0, p_z1) };
	const Color colors[4] = { p_color, p_color, p_color, p_color };
	p_renderer->render_primitive(4, points, nullptr, nullptr, colors, nullptr);
}

} // namespace

void draw_cursor(const Map &p_map) {
	Renderer *renderer = Renderer::get_singleton();
	FAIL_IF(!renderer);
	const Map::Edit &edit = p_map.get_edit_data();
	if (edit.cursor_material.is_null())
		return;
	// The start steps by the cell size truncated to whole units (integer
	// arithmetic, the halving truncating toward zero) while the extent uses
	// the exact size: with a fractional cell size the two differ, and that
	// placement is kept as the editor has always shown it.
	const real_t cell = p_map.get_cell_size();
	const int step = (int)cell;
	// In 64 bits: the cell and cursor are a script's, anywhere in an int.
	real_t x0 = real_t((Sint64(edit.current_col) - edit.cursor_width / 2) * step);
	real_t z0 = real_t((Sint64(edit.current_row) - edit.cursor_height / 2) * step);
	renderer->render_primitive_set_material(edit.cursor_material);
	draw_flat_quad(renderer, x0, z0, x0 + cell * edit.cursor_width, z0 + cell * edit.cursor_height, edit.cursor_color);
}

void draw_grid(const Map &p_map, const Matrix4 &p_global, int p_floor) {
	Renderer *renderer = Renderer::get_singleton();
	FAIL_IF(!renderer);
	const Map::Edit &edit = p_map.get_edit_data();
	const real_t cell = p_map.get_cell_size();
	const int columns = p_map.get_column_count();
	const int rows = p_map.get_row_count();

	Matrix4 lift;
	lift.load_translate(0, p_map.get_floor_height() * p_floor, 0);
	renderer->render_set_matrix(Renderer::MATRIX_WORLD, p_global * lift);

	renderer->render_primitive_set_material(edit.grid_material);
	// A map has no grid texture until a script sets one, and the renderer
	// refuses a null one with a report: drawn every frame in edit mode, that
	// would repeat the report each frame for what changes nothing.
	if (!edit.grid_texture.is_null())
		renderer->render_primitive_change_texture(edit.grid_texture);
	const real_t w = cell * columns;
	const real_t d = cell * rows;
	const Vector3 points[4] = { Vector3(0, 0, 0), Vector3(w, 0, 0), Vector3(w, 0, d), Vector3(0, 0, d) };
	const Color colors[4] = { edit.grid_color, edit.grid_color, edit.grid_color, edit.grid_color };
	// One repeat of the grid texture per cell.
	const float uvs[8] = { 0, 0, (float)columns, 0, (float)columns, (float)rows, 0, (float)rows };
	renderer->render_primitive(4, points, nullptr, nullptr, colors, uvs);

	draw_cursor(p_map);

	if (p_floor != edit.selection_floor || edit.selection_start_col == -1 || edit.selection_end_col == -1)
		return;
	// The selection shares the cursor's material; without one it keeps the
	// grid's, which is then still in effect.
	if (!edit.cursor_material.is_null())
		renderer->render_primitive_set_material(edit.cursor_material);
	draw_flat_quad(renderer, cell * edit.selection_start_col, cell * edit.selection_start_row,
			cell * (Sint64(edit.selection_end_col) + 1), cell * (Sint64(edit.selection_end_row) + 1), edit.selection_color);
}

void draw_clip_outline(const Matrix4 &p_global, const Vector3 *p_points, int p_count) {
	Renderer *renderer = Renderer::get_singleton();
	FAIL_IF(!renderer);
	if (p_count <= 0)
		return;
	renderer->render_set_matrix(Renderer::MATRIX_WORLD, p_global);
	renderer->render_primitive_set_material(renderer->get_indicator_material());
	const Color red(255, 0, 0, 255);
	const Color colors[2] = { red, red };
	for (int i = 0; i < p_count; i++) {
		const Vector3 line[2] = { p_points[i == 0 ? p_count - 1 : i - 1], p_points[i] };
		renderer->render_primitive(2, line, nullptr, nullptr, colors, nullptr);
	}
}

} // namespace Corvelle
