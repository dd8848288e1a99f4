// CameraNode: the node the scene is seen through. Its placement is its
// global matrix (it looks along its local -Z, Y up); it adds a projection,
// by default a 60 degree perspective of aspect 4:3 from 0.1 to 100.
//
// One camera at a time is the loop's current one (set_as_current), held
// weakly: the loop's draw renders through it until another is made current
// or it is destroyed. render() works on any camera, current or not, inside
// the scene or not: projection, then the camera's placement (not inverted:
// the renderer derives the view), then the renderer's spatial indexer
// culls and draws.
#pragma once

#include "scene/nodes/node.h"

class CameraNode : public Node {
	Matrix4 projection_matrix;

	void _set(const String &p_path, const Variant &p_value);
	void _get(const String &p_path, Variant &r_value);
	void _get_property_list(List<PropertyInfo> *p_list);
	void _call(const String &p_method, const List<Variant> &p_params, Variant &r_result);
	void _get_method_list(List<MethodInfo> *p_list);

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	Matrix4 get_projection_matrix() const { return projection_matrix; }
	// Nothing is told of the change.
	// A matrix that is not finite is refused (reported, the old one kept).
	void set_projection_matrix(const Matrix4 &p_matrix);
	// Refused (reported) without a loop, and for a camera no handle holds:
	// the loop keeps a weak handle, which needs the camera's slot.
	void set_as_current();
	void render();

	CameraNode();
};
