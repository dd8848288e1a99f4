// RoomNode: a visual node that wraps the visible geometry of every visual
// node below it into one closed shell, its visibility geometry, takes the
// shell's box as its bounds and draws the shell's edges as lines. The shell
// is made on request, through the call "generate_visibility", and is kept
// as it was until the next request: moving the room or what it holds
// afterwards does not change it. A room only wraps, bounds and draws; it
// builds no volumes, and it is not a stored type.
//
// The shell is in the room's own space: each node's faces are brought
// there by the node's global matrix and then the inverse of the room's, so
// that draw, which places the shell by the room's global matrix, puts it
// over the geometry wherever the room stands.
#pragma once

#include "scene/nodes/visual_node.h"

class RoomNode : public VisualNode {
	DVector<Face3> visibility_faces; // the shell, in the room's space; empty until generated

	void generate_visibility();
	// Appends the faces of every visual node of this subtree, depth first,
	// in the space that p_to_room maps world space to.
	void collect_faces(const Matrix4 &p_to_room, DVector<Face3> &r_faces);

	void _call(const String &p_method, const List<Variant> &p_params, Variant &r_result);
	void _get_method_list(List<MethodInfo> *p_list);

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// The shell's edges, three 2-point lines per triangle, with the
	// renderer's default material; nothing while there is no shell.
	void draw(const SpatialRenderData &p_data) override;

	RoomNode();
};
