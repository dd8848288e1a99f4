/*
 * Keeps a list of small shapes, hands them to the renderer in list order and derives the node's
 * local box from them. Adding and clearing both go through update_bounds, so the box follows the
 * list; draw only reads the list and the material. The constructor ties the reflective property
 * signals to the private handlers, which serve "material" alone.
 */
#include "scene/nodes/primitive_list_node.h"

#include "render/renderer.h"

String PrimitiveListNode::get_type_static() {
	return "PrimitiveListNode";
}

String PrimitiveListNode::get_type() const {
	return get_type_static();
}

bool PrimitiveListNode::is_type(const String &p_type) const {
	return p_type == get_type_static() || VisualNode::is_type(p_type);
}

void PrimitiveListNode::add_primitive(const Primitive &p_primitive) {
	primitives.push_back(p_primitive);
	update_bounds();
}

void PrimitiveListNode::clear_primitive_list() {
	primitives.clear();
	update_bounds();
}

// Measures the whole list afresh, so the box can shrink after a clear, and each add costs a pass
// over all records. An empty list leaves the default box.
void PrimitiveListNode::update_bounds() {
	Rect3 box;
	bool started = false;
	for (const List<Primitive>::Iterator *it = primitives.begin(); it; it = it->next()) {
		const Primitive &p = it->get();
		// A count of 7 reads 4 vertices; 0 or a negative count skips the loop below.
		int used = p.points < Primitive::MAX_POINTS ? p.points : int(Primitive::MAX_POINTS);
		for (int i = 0; i < used; i++) {
			if (started) {
				box.expand_to(p.vertices[i]);
			} else {
				// The first vertex seeds the box: growing a default one instead would pull in its
				// own corner, even for shapes far from there.
				box = Rect3(p.vertices[i], Vector3());
				started = true;
			}
		}
	}
	set_local_AABB(box);
}

void PrimitiveListNode::draw(const SpatialRenderData &p_data) {
	Renderer *renderer = Renderer::get_singleton();
	FAIL_IF(!renderer);
	renderer->render_set_matrix(Renderer::MATRIX_WORLD, get_global_matrix());
	renderer->render_primitive_set_material(material);
	for (const List<Primitive>::Iterator *it = primitives.begin(); it; it = it->next()) {
		const Primitive &p = it->get();
		bool textured = !p.texture.is_null();
		if (textured)
			renderer->render_primitive_change_texture(p.texture);
		// Arrays whose flag is off go as null, so their stored values have no effect.
		renderer->render_primitive(p.points, p.vertices, p.use_normals ? p.normals : nullptr, nullptr,
				p.use_colors ? p.colors : nullptr, textured ? p.uvs : nullptr);
	}
}

void PrimitiveListNode::_set(const String &p_path, const Variant &p_value) {
	if (p_path == "material")
		// Anything but a material reports through the cast and clears it.
		material = IRef<Material>(p_value.get_IOBJ());
}

void PrimitiveListNode::_get(const String &p_path, Variant &r_value) {
	if (p_path == "material")
		r_value = IObjRef(material);
}

void PrimitiveListNode::_get_property_list(List<PropertyInfo> *p_list) {
	p_list->push_back(PropertyInfo(Variant::IOBJ, "material"));
}

void PrimitiveListNode::_get_property_hint(const String &p_path, PropertyHint &r_hint) {
	if (p_path == "material")
		r_hint = PropertyHint(PropertyHint::HINT_IOBJ_TYPE, "Material");
}

PrimitiveListNode::PrimitiveListNode() {
	set_signal.connect(Method2<const String &, const Variant &>(this, &PrimitiveListNode::_set));
	get_signal.connect(Method2<const String &, Variant &>(this, &PrimitiveListNode::_get));
	get_property_list_signal.connect(Method1<List<PropertyInfo> *>(this, &PrimitiveListNode::_get_property_list));
	get_property_hint_signal.connect(Method2<const String &, PropertyHint &>(this, &PrimitiveListNode::_get_property_hint));
}
