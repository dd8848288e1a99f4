/*
 * Gives a node a projection and draws the scene from its global matrix. The render method hands
 * both matrices to the renderer singleton and then lets its spatial indexer draw, while
 * set_as_current passes the main loop a handle so that the loop's own draw can use this camera.
 * Handlers connected to the node's signals in the constructor offer the projection and
 * set_as_current by name, and a projection set that way passes through the public setter, so the
 * finite check covers it too.
 */
#include "scene/nodes/camera_node.h"

#include "render/renderer.h"
#include "render/spatial_indexer.h"
#include "types/math/finite.h"

String CameraNode::get_type_static() {
	return "CameraNode";
}

String CameraNode::get_type() const {
	return get_type_static();
}

bool CameraNode::is_type(const String &p_type) const {
	return p_type == get_type_static() || Node::is_type(p_type);
}

void CameraNode::set_as_current() {
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	FAIL_IF(!SceneMainLoop::get_singleton());
	IObjShared *shared = get_slot();
	FAIL_IF(!shared);
	loop->set_current_camera(IRef<CameraNode>(this));
}

void CameraNode::render() {
	Renderer *renderer = Renderer::get_singleton();
	FAIL_IF(!renderer);
	// Both matrices go in before the indexer renders, since culling and drawing depend on them.
	// Without an indexer they stay set and nothing is drawn.
	renderer->render_set_matrix(Renderer::MATRIX_PROJECTION, projection_matrix);
	renderer->render_set_matrix(Renderer::MATRIX_CAMERA, get_global_matrix());
	SpatialIndexer *indexer = renderer->get_spatial_indexer();
	FAIL_IF(!indexer);
	indexer->render();
}

void CameraNode::set_projection_matrix(const Matrix4 &p_matrix) {
	FAIL_IF(!is_finite(p_matrix));
	projection_matrix = p_matrix;
}

void CameraNode::_set(const String &p_path, const Variant &p_value) {
	if (p_path == "projection_matrix")
		set_projection_matrix(p_value.get_matrix4());
}

void CameraNode::_get(const String &p_path, Variant &r_value) {
	if (p_path == "projection_matrix")
		r_value = projection_matrix;
}

void CameraNode::_get_property_list(List<PropertyInfo> *p_list) {
	p_list->push_back(PropertyInfo(Variant::MATRIX4, "projection_matrix"));
}

// Other method names are passed over, and r_result stays untouched because set_as_current returns
// nothing.
void CameraNode::_call(const String &p_method, const List<Variant> &p_params, Variant &r_result) {
	if (p_method == "set_as_current")
		set_as_current();
}

void CameraNode::_get_method_list(List<MethodInfo> *p_list) {
	p_list->push_back(MethodInfo("set_as_current"));
}

CameraNode::CameraNode() {
	set_signal.connect(Method2<const String &, const Variant &>(this, &CameraNode::_set));
	get_signal.connect(Method2<const String &, Variant &>(this, &CameraNode::_get));
	get_property_list_signal.connect(Method1<List<PropertyInfo> *>(this, &CameraNode::_get_property_list));
	call_signal.connect(Method3<const String &, const List<Variant> &, Variant &>(this, &CameraNode::_call));
	get_method_list_signal.connect(Method1<List<MethodInfo> *>(this, &CameraNode::_get_method_list));
	projection_matrix.set_projection(60, 1.3333334f, 0.1f, 100);
}
