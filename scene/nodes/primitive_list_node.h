// PrimitiveListNode: a visual node that draws a list of small immediate
// primitives (points, lines, triangles and quads of one to four vertices)
// with one material, in the node's own space: debug drawing, markers, hand
// made shapes from scripts. Scripts fill Primitive records and append them;
// the list is neither a property nor saved.
//
// The node's bounds are the box of every vertex used, kept up to date on
// each change of the list. A record's `points` comes from scripts: the box
// reads at most the four vertex slots a record has, and none of a record
// that uses none; the renderer refuses to draw a record outside 1 to 4 and
// the rest of the list is still drawn.
#pragma once

#include "render/material.h"
#include "render/texture.h"
#include "scene/nodes/visual_node.h"
#include "types/list.h"
#include "types/math/color.h"

class PrimitiveListNode : public VisualNode {
public:
	struct Primitive {
		enum {
			MAX_POINTS = 4,
		};

		int points = 0; // vertices used, 1 to MAX_POINTS
		Vector3 vertices[MAX_POINTS]; // in the node's own space
		bool use_colors = false; // the colours reach the renderer
		Color colors[MAX_POINTS];
		bool use_normals = false; // the normals reach the renderer
		Vector3 normals[MAX_POINTS];
		float uvs[MAX_POINTS * 2] = {}; // u and v per vertex, used with a texture
		IRef<Texture> texture; // null: the coordinates stay home and the texture is not changed
	};

private:
	List<Primitive> primitives; // in the order they were added
	IRef<Material> material;

	void update_bounds();

	void _set(const String &p_path, const Variant &p_value);
	void _get(const String &p_path, Variant &r_value);
	void _get_property_list(List<PropertyInfo> *p_list);
	void _get_property_hint(const String &p_path, PropertyHint &r_hint);

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	void set_material(IRef<Material> p_material) { material = p_material; }
	IRef<Material> get_material() const { return material; }
	// Appends a copy (sharing the texture).
	void add_primitive(const Primitive &p_primitive);
	void clear_primitive_list();

	// World matrix, the material (null when none is set), then each record
	// in order; a record without a texture leaves the one an earlier record
	// set.
	void draw(const SpatialRenderData &p_data) override;

	PrimitiveListNode();
};
