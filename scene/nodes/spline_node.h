// SplineNode: a node that holds one Spline, its control points in the
// node's own space, for scripts to read and interpolate (a path for a
// camera, a patrol, a moving platform). The points are the stored property
// "spline_points", so they are saved with the scene.
//
// "display" draws the control polygon, the straight segments between the
// points in display_color, from the render-scene signal of the renderer's
// spatial indexer: the drawing is tied to the indexer, not to the scene, so
// it shows whether or not the node is inside the scene. It sets no material:
// the segments take the renderer's current primitive material. Without a
// renderer "display" cannot be turned on: it reports and stays off.
#pragma once

#include "scene/nodes/node.h"
#include "types/math/color.h"
#include "types/math/spline.h"

class SplineNode : public Node {
	Spline spline;
	Color display_color = Color(0, 0, 255, 255);
	bool display = false;

	void set_display(bool p_display);
	void draw_control_polygon();

	void _set(const String &p_path, const Variant &p_value);
	void _get(const String &p_path, Variant &r_value);
	void _get_property_list(List<PropertyInfo> *p_list);

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// The whole spline, points and cached state, is copied in.
	void set_spline(const Spline &p_spline) { spline = p_spline; }
	// The node's own spline, to read and change in place.
	Spline &get_spline() { return spline; }

	SplineNode();
};
