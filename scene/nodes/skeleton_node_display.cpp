// SkeletonNode's debug display: every bone drawn as a line to its parent
// and a small cross, through a spatial object of the renderer's indexer
// whose box is the unit cube around the node while it is inside the scene,
// and the empty box (never drawn) while it is not.
#include "scene/nodes/skeleton_node.h"

#include "render/renderer.h"

static const float CROSS_HALF_SIZE = 0.02f;

void SkeletonNode::set_display(bool p_display) {
	display = p_display;
	if (debug_object.get()) {
		if (!p_display)
			debug_object.remove();
		return;
	}
	if (!p_display)
		return;

	FAIL_IF(!Renderer::get_singleton());
	SpatialObject *visual_debug = debug_object.create();
	FAIL_IF(!visual_debug);
	visual_debug->set_draw_callback(Method1<const SpatialRenderData &>(this, &SkeletonNode::draw_debug));
	visual_debug->set_owner(WeakRef<IAPI>(this).get());
	update_debug_box();
}

void SkeletonNode::update_debug_box() {
	SpatialObject *so = debug_object.get();
	if (!so)
		return;
	Rect3 box;
	if (is_inside_scene_tree()) {
		box = Rect3(Vector3(-1, -1, -1), Vector3(2, 2, 2));
		get_global_matrix().transform_aabb(box);
	}
	so->set_AABB(box);
}

void SkeletonNode::_event(EventType p_event) {
	if (p_event == EVENT_MATRIX_CHANGED || p_event == EVENT_ENTER_SCENE || p_event == EVENT_EXIT_SCENE)
		update_debug_box();
}

void SkeletonNode::draw_debug(const SpatialRenderData &p_data) {
	Renderer *renderer = Renderer::get_singleton();
	FAIL_IF(!renderer);
	if (debug_material.is_null()) {
		debug_material = renderer->create_material();
		FAIL_IF(debug_material.is_null());
		debug_material->set("flags/visible", true);
		debug_material->set("flags/double_sided", true);
		debug_material->set("flags/invert_normals", false);
		debug_material->set("flags/shaded", false);
		debug_material->set("flags/draw_z", false);
		debug_material->set("flags/test_z", false);
		debug_material->set("flags/wireframe", false);
		debug_material->set("layer", 1);
		debug_material->set("vars/transparency", 0.0);
		debug_material->set("vars/shininess", 0.0);
		debug_material->set("vars/line_thickness", 1.0);
	}
	renderer->render_set_matrix(Renderer::MATRIX_WORLD, get_global_matrix());
	renderer->render_primitive_set_material(debug_material);

	const Color colors[2] = { Color(255, 100, 255, 255), Color(255, 100, 255, 255) };
	const Vector3 axes[3] = { Vector3(CROSS_HALF_SIZE, 0, 0), Vector3(0, CROSS_HALF_SIZE, 0), Vector3(0, 0, CROSS_HALF_SIZE) };
	for (int i = 0; i < bones.size(); i++) {
		const Bone &bone = bones.ptr()[i];
		Vector3 p = bone.final.get_translation();
		// A parent outside the list (after a shrinking resize) draws as a root.
		bool has_parent = bone.parent >= 0 && bone.parent < bones.size();
		Vector3 q = has_parent ? bones.ptr()[bone.parent].final.get_translation() : p;
		Vector3 line[2] = { p, q };
		renderer->render_primitive(2, line, nullptr, nullptr, colors, nullptr);
		for (const Vector3 &axis : axes) {
			Vector3 cross[2] = { p + axis, p - axis };
			renderer->render_primitive(2, cross, nullptr, nullptr, colors, nullptr);
		}
	}
}
