/*
 * Ties one static physics body to a volume and keeps it matched to the node. The set_volume method
 * builds the body from the node's stored settings; afterwards friction, bounce, collidable and
 * flags are written both to their field and to the live body, and _event passes on matrix changes
 * and scene entry and exit. The fields outlast the body, so a replacement starts with the same
 * settings. A separate debug object, switched by the display property, takes its box from
 * push_debug_aabb and draws through _debug_draw.
 */
#include "scene/nodes/collision_node.h"

#include "collision/convex_polygon_volume.h"
#include "render/renderer.h"
#include "scene/nodes/scene_physics.h"
#include "types/math/finite.h"

// Names count by position: the empty second entry keeps Dynamic third and Influence fourth, so
// dropping it would shift both.
static const char *const FLAGS_HINT = "Static,,Dynamic,Influence";

String CollisionNode::get_type_static() {
	return "CollisionNode";
}

String CollisionNode::get_type() const {
	return get_type_static();
}

bool CollisionNode::is_type(const String &p_type) const {
	return p_type == get_type_static() || Node::is_type(p_type);
}

/* The body */

void CollisionNode::destroy_body() {
	if (!body)
		return;
	// The body's destructor takes it out of its world.
	pool_delete(body);
	// Null is how the rest of the class knows there is no body. Left dangling, the pointer would
	// be freed again by the destructor after set_volume was given a null volume.
	body = nullptr;
}

void CollisionNode::set_volume(IRef<Volume> p_volume) {
	// The old body goes before its volume is replaced, and it goes even when the same volume is
	// set again.
	destroy_body();
	volume = p_volume;
	if (volume.is_null())
		return;

	StaticBody *made = pool_new(StaticBody(volume));
	FAIL_IF(!made);
	made->set_node_part(true);
	made->set_friction(friction);
	made->set_bounce(bounce);
	made->set_collidable(collidable);
	made->set_extra_flags(flags);
	// In place before the broad phase files its box, so the body never
	// stands at the origin for a step.
	made->teleport(get_global_matrix());
	IRef<Node> owner = get_owner();
	if (!owner.is_null())
		made->set_owner(IRef<IAPI>(owner));
	// Stored only once it is configured and placed. Outside the scene it stays unregistered until
	// EVENT_ENTER_SCENE.
	body = made;
	if (is_inside_scene_tree())
		scene_physics_register(body);
	push_debug_aabb();
}

// Values that are not finite are refused before they are kept: the node
// hands them to every body it makes. A friction below 0 too, which the body
// refuses: the node answers what its body has.
void CollisionNode::set_friction(real_t p_friction) {
	// The negated comparison also catches NaN, for which every comparison is false; infinity
	// passes it and is stopped by is_finite. So 0 is taken, while -0.5 is refused.
	FAIL_IF(!(p_friction>=0) || !is_finite(p_friction));
	friction = p_friction;
	if (body)
		body->set_friction(p_friction);
}

void CollisionNode::set_bounce(real_t p_bounce) {
	FAIL_IF(!is_finite(p_bounce));
	bounce = p_bounce;
	if (body)
		body->set_bounce(p_bounce);
}

void CollisionNode::_event(EventType p_event) {
	switch (p_event) {
		case EVENT_MATRIX_CHANGED:
			if (body) {
				if (teleports)
					body->teleport(get_global_matrix());
				else
					body->set_transform(get_global_matrix());
			}
			push_debug_aabb();
			break;
		case EVENT_ENTER_SCENE:
			if (body)
				scene_physics_register(body);
			push_debug_aabb();
			break;
		case EVENT_EXIT_SCENE: {
			// The body leaves the world but is not destroyed, so entering a scene again registers
			// the same one with its settings intact.
			if (body)
				scene_physics_remove(body);
			SpatialObject *so = debug_object.get();
			if (so)
				so->set_AABB(Rect3());
		} break;
		default:
			break;
	}
}

/* The debug display */

void CollisionNode::set_display(bool p_display) {
	// Display has no flag of its own: it is on exactly while get() returns an object. Setting the
	// state it already has therefore changes nothing and makes no second object.
	if (p_display == (debug_object.get() != nullptr))
		return;
	if (!p_display) {
		debug_object.remove();
		return;
	}

	// The object's owner is a handle on this node, which must not be the
	// one that registers it.
	IRef<IAPI> self = WeakRef<IAPI>(this).get();
	SpatialObject *visual_debug = self.is_null() ? nullptr : debug_object.create();
	FAIL_IF(!visual_debug);
	visual_debug->set_draw_callback(Method1<const SpatialRenderData &>(this, &CollisionNode::_debug_draw));
	visual_debug->set_owner(self);
}

void CollisionNode::push_debug_aabb() {
	SpatialObject *so = debug_object.get();
	if (so && !volume.is_null())
		so->set_AABB(volume->compute_AABB(get_global_matrix()));
}

void CollisionNode::_debug_draw(const SpatialRenderData &p_data) {
	Renderer *renderer = Renderer::get_singleton();
	if (!renderer)
		return;
	// The volume's vertices are in node-local coordinates, so the world matrix must be set before
	// the triangles are sent.
	renderer->render_set_matrix(Renderer::MATRIX_WORLD, get_global_matrix());
	if (volume.is_null() || volume->get_type() != ConvexPolygonVolume::get_type_static())
		return;
	// A script's volume may answer the name without being one.
	ConvexPolygonVolume *convex = dynamic_cast<ConvexPolygonVolume *>(volume.ptr());
	if (!convex)
		return;

	renderer->render_primitive_set_material(renderer->get_indicator_material());
	const Color color(60, 100, 150, 100);
	const Color colors[3] = { color, color, color };
	for (int f = 0; f < convex->get_face_count(); f++) {
		int count = convex->get_face_index_count(f);
		if (count < 3)
			continue;
		// The three corners share the face plane's normal, which shades the face flat.
		Vector3 normal = convex->get_face_plane(f).normal;
		const Vector3 normals[3] = { normal, normal, normal };
		Vector3 points[3];
		// This corner stays fixed for the whole face. With count 5, j runs over 1, 2, 3 and gives
		// the triangles 0 1 2, 0 2 3 and 0 3 4: count - 2 of them.
		points[0] = convex->get_vertex(convex->get_face_index(f, 0));
		// A fan around the face's first vertex.
		for (int j = 1; j < count - 1; j++) {
			points[1] = convex->get_vertex(convex->get_face_index(f, j));
			points[2] = convex->get_vertex(convex->get_face_index(f, j + 1));
			renderer->render_primitive(3, points, normals, nullptr, colors, nullptr);
		}
	}
}

/* Properties */

void CollisionNode::_set(const String &p_path, const Variant &p_value) {
	// Each path takes only the value types listed; others are ignored.
	Variant::Type type = p_value.get_type();
	if (p_path == "volume") {
		if (type == Variant::IOBJ)
			set_volume(IRef<Volume>(p_value.get_IOBJ()));
	} else if (p_path == "flags") {
		if (type == Variant::INT || type == Variant::REAL) {
			flags = p_value.get_int();
			if (body)
				body->set_extra_flags(flags);
		}
	} else if (p_path == "friction") {
		// An INT is ignored here, unlike for flags, which take both number types. The setter still
		// refuses bad values.
		if (type == Variant::REAL)
			set_friction(p_value.get_real());
	} else if (p_path == "collidable") {
		if (type == Variant::BOOL) {
			collidable = p_value.get_bool();
			if (body)
				body->set_collidable(collidable);
		}
	} else if (p_path == "teleports") {
		// The body is not touched: the switch is read at the next matrix change.
		if (type == Variant::BOOL)
			teleports = p_value.get_bool();
	} else if (p_path == "display") {
		set_display(p_value.get_bool());
	}
}

void CollisionNode::_get(const String &p_path, Variant &r_value) {
	if (p_path == "volume")
		r_value = IObjRef(volume);
	else if (p_path == "flags")
		r_value = flags;
	else if (p_path == "friction")
		r_value = friction;
	else if (p_path == "collidable")
		r_value = collidable;
	else if (p_path == "teleports")
		r_value = teleports;
	else if (p_path == "display")
		r_value = debug_object.get() != nullptr;
}

// These names must match the strings tested in _set and _get, which pass over a path they do not
// know.
void CollisionNode::_get_property_list(List<PropertyInfo> *p_list) {
	p_list->push_back(PropertyInfo(Variant::IOBJ, "volume"));
	p_list->push_back(PropertyInfo(Variant::INT, "flags"));
	p_list->push_back(PropertyInfo(Variant::REAL, "friction"));
	p_list->push_back(PropertyInfo(Variant::BOOL, "collidable"));
	p_list->push_back(PropertyInfo(Variant::BOOL, "teleports"));
	p_list->push_back(PropertyInfo(Variant::BOOL, "display", PropertyInfo::USAGE_EDITING));
}

void CollisionNode::_get_property_hint(const String &p_path, PropertyHint &r_hint) {
	if (p_path == "volume")
		r_hint = PropertyHint(PropertyHint::HINT_IOBJ_TYPE, "Volume");
	else if (p_path == "flags")
		r_hint = PropertyHint(PropertyHint::HINT_FLAGS, FLAGS_HINT);
}

/* Life */

CollisionNode::CollisionNode() {
	set_signal.connect(Method2<const String &, const Variant &>(this, &CollisionNode::_set));
	get_signal.connect(Method2<const String &, Variant &>(this, &CollisionNode::_get));
	get_property_list_signal.connect(Method1<List<PropertyInfo> *>(this, &CollisionNode::_get_property_list));
	get_property_hint_signal.connect(Method2<const String &, PropertyHint &>(this, &CollisionNode::_get_property_hint));
	event_signal.connect(Method1<EventType>(this, &CollisionNode::_event));
}

CollisionNode::~CollisionNode() {
	// The body was built on the volume, so it goes before the node releases its handle. The debug
	// object carries a callback into this node and must not outlive it.
	destroy_body();
	debug_object.remove();
	volume.unref();
}
