/*
 * Keeps a node's spatial object in step with its visibility, bounds and place in the scene. The
 * constructor only connects signals; the object is made on init, or by a later update if there was
 * no indexer then. Scene events and both setters end in update_spatial_bounds, which reads the
 * stored state and sends one box. Drawing runs the other way: the indexer calls _draw, which calls
 * the subclass's draw.
 */
#include "scene/nodes/visual_node.h"

String VisualNode::get_type_static() {
	return "VisualNode";
}

String VisualNode::get_type() const {
	return get_type_static();
}

bool VisualNode::is_type(const String &p_type) const {
	return p_type == get_type_static() || Node::is_type(p_type);
}

DVector<Face3> VisualNode::get_visible_geometry() const {
	return DVector<Face3>();
}

void VisualNode::make_spatial_object() {
	// The object's owner is a handle on this node, which must not be the
	// one that registers it.
	if (!IndexedSpatialObject::current_indexer() || !get_slot())
		return;
	SpatialObject *so = spatial.create();
	// Stops update_spatial_bounds from asking again, and reporting again, at each matrix change.
	// The early return above leaves the flag alone, so a missing indexer is retried.
	spatial_refused = !so;
	FAIL_IF(!so);
	// Through _draw, so that the draw called is the subclass's (or script's).
	so->set_draw_callback(Method1<const SpatialRenderData &>(this, &VisualNode::_draw));
	so->set_owner(IRef<IAPI>(this));
}

void VisualNode::update_spatial_bounds() {
	if (!spatial.get() && !spatial_refused)
		make_spatial_object();
	SpatialObject *so = spatial.get();
	if (!so)
		return;
	Rect3 box;
	if (visible && is_inside_scene_tree()) {
		// Works on a copy, since transform_aabb changes the box in place and local_aabb must stay
		// in node space for the next update. Bounds from -1 to 1 on x, moved by 5, are sent as 4
		// to 6.
		box = local_aabb;
		get_global_matrix().transform_aabb(box);
	}
	so->set_AABB(box);
}

void VisualNode::set_visible(bool p_visible) {
	// Stored before the update, which reads the flag to choose between the placed bounds and the
	// zero box.
	visible = p_visible;
	update_spatial_bounds();
}

void VisualNode::set_local_AABB(const Rect3 &p_aabb) {
	local_aabb = p_aabb;
	update_spatial_bounds();
}

void VisualNode::_init() {
	make_spatial_object();
}

void VisualNode::_event(EventType p_event) {
	if (p_event == EVENT_MATRIX_CHANGED || p_event == EVENT_ENTER_SCENE || p_event == EVENT_EXIT_SCENE)
		update_spatial_bounds();
}

void VisualNode::_draw(const SpatialRenderData &p_data) {
	// A draw that drops the node's last handle finishes on a live node.
	IRef<Node> keep = self_ref();
	draw(p_data);
}

void VisualNode::_set(const String &p_path, const Variant &p_value) {
	if (p_path == "visible") {
		set_visible(p_value.get_bool());
	} else if (p_path == "extra_material") {
		// Anything but an object reports through the conversion and clears it.
		extra_material = IRef<IAPI>(p_value.get_IOBJ());
	}
}

void VisualNode::_get(const String &p_path, Variant &r_value) {
	if (p_path == "visible")
		r_value = visible;
	else if (p_path == "extra_material")
		r_value = IObjRef(extra_material);
}

void VisualNode::_get_property_list(List<PropertyInfo> *p_list) {
	p_list->push_back(PropertyInfo(Variant::BOOL, "visible"));
	p_list->push_back(PropertyInfo(Variant::IOBJ, "extra_material"));
}

void VisualNode::_get_property_hint(const String &p_path, PropertyHint &r_hint) {
	if (p_path == "extra_material")
		r_hint = PropertyHint(PropertyHint::HINT_IOBJ_TYPE, "Material");
}

VisualNode::VisualNode() {
	init_signal.connect(Method(this, &VisualNode::_init));
	event_signal.connect(Method1<EventType>(this, &VisualNode::_event));
	set_signal.connect(Method2<const String &, const Variant &>(this, &VisualNode::_set));
	get_signal.connect(Method2<const String &, Variant &>(this, &VisualNode::_get));
	get_property_list_signal.connect(Method1<List<PropertyInfo> *>(this, &VisualNode::_get_property_list));
	get_property_hint_signal.connect(Method2<const String &, PropertyHint &>(this, &VisualNode::_get_property_hint));
}

VisualNode::~VisualNode() {
	// The object's draw callback points at this node, so it must not outlive it in the indexer.
	spatial.remove();
}
