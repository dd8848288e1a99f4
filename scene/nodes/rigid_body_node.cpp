#include "scene/nodes/rigid_body_node.h"

#include "physics/mass_rule.h"
#include "scene/nodes/scene_physics.h"
#include "types/math/finite.h"

String RigidBodyNode::get_type_static() {
	return "RigidBodyNode";
}

String RigidBodyNode::get_type() const {
	return get_type_static();
}

bool RigidBodyNode::is_type(const String &p_type) const {
	return p_type == get_type_static() || Node::is_type(p_type);
}

/* The body */

void RigidBodyNode::destroy_body() {
	if (!body)
		return;
	// The body's destructor takes it out of its world.
	pool_delete(body);
	body = nullptr;
}

void RigidBodyNode::set_volume(IRef<Volume> p_volume) {
	destroy_body();
	volume = p_volume;
	// The body's mass needs the volume's inertia.
	if (volume.is_null())
		return;

	RigidBody *made = pool_new(RigidBody(volume, mass));
	FAIL_IF(!made);
	made->set_node_part(true);
	made->set_friction(friction);
	made->set_bounce(bounce);
	// The first copy back to the node must not pull it to the origin.
	made->set_transform(get_global_matrix());
	body = made;
	if (is_inside_scene_tree())
		scene_physics_register(body);
}

// Values that are not finite are refused before they are kept: the node
// hands them to every body it makes. A mass its body refuses (one too small
// to invert) is not kept either: the node keeps the one its body has.
void RigidBodyNode::set_mass(real_t p_mass) {
	FAIL_IF(!is_finite(p_mass));
	if (body) {
		body->set_mass(p_mass);
		// The body reports a refusal and keeps its mass, which then differs
		// from the one the mass rule gives.
		real_t taken, inv_mass;
		apply_mass_rule(p_mass, taken, inv_mass);
		if (body->get_mass() != taken)
			return;
	}
	mass = p_mass;
}

// The body refuses a friction below 0 too: the node refuses what the body
// would, so that it answers what its body has and hands no refused value to
// the next body it makes.
void RigidBodyNode::set_friction(real_t p_friction) {
	FAIL_IF(!(p_friction>=0) || !is_finite(p_friction));
	friction = p_friction;
	if (body)
		body->set_friction(p_friction);
}

void RigidBodyNode::set_bounce(real_t p_bounce) {
	FAIL_IF(!is_finite(p_bounce));
	bounce = p_bounce;
	if (body)
		body->set_bounce(p_bounce);
}

void RigidBodyNode::_event(EventType p_event) {
	if (!body)
		return;
	switch (p_event) {
		case EVENT_MATRIX_CHANGED:
			if (!following)
				body->set_transform(get_global_matrix());
			break;
		case EVENT_ENTER_SCENE:
			scene_physics_register(body);
			break;
		case EVENT_EXIT_SCENE:
			scene_physics_remove(body);
			break;
		default:
			break;
	}
}

void RigidBodyNode::_process(Uint32 p_callback, float p_delta) {
	if (p_callback != CALLBACK_FLAG_POST || !body)
		return;
	// The process signal holds this node while handlers of the matrix
	// event run.
	following = true;
	set_global_matrix(body->get_transform());
	following = false;
}

/* Properties */

void RigidBodyNode::_set(const String &p_path, const Variant &p_value) {
	// A stored node comes back through this property, so it makes the
	// body; other value types are ignored.
	if (p_path == "volume" && p_value.get_type() == Variant::IOBJ)
		set_volume(IRef<Volume>(p_value.get_IOBJ()));
}

void RigidBodyNode::_get(const String &p_path, Variant &r_value) {
	if (p_path == "volume")
		r_value = IObjRef(volume);
}

void RigidBodyNode::_get_property_list(List<PropertyInfo> *p_list) {
	p_list->push_back(PropertyInfo(Variant::IOBJ, "volume"));
}

void RigidBodyNode::_get_property_hint(const String &p_path, PropertyHint &r_hint) {
	if (p_path == "volume")
		r_hint = PropertyHint(PropertyHint::HINT_IOBJ_TYPE, "Volume");
}

void RigidBodyNode::_get_method_list(List<MethodInfo> *p_list) {
	// Listed for editors; no call handler answers it.
	p_list->push_back(MethodInfo("show_collision"));
}

/* Life */

RigidBodyNode::RigidBodyNode() {
	set_matrix_mode(MATRIX_MODE_GLOBAL);
	// set_process_flags updates the process connections.
	set_process_flags(MODE_FLAG_GAME | CALLBACK_FLAG_POST);
	set_signal.connect(Method2<const String &, const Variant &>(this, &RigidBodyNode::_set));
	get_signal.connect(Method2<const String &, Variant &>(this, &RigidBodyNode::_get));
	get_property_list_signal.connect(Method1<List<PropertyInfo> *>(this, &RigidBodyNode::_get_property_list));
	get_property_hint_signal.connect(Method2<const String &, PropertyHint &>(this, &RigidBodyNode::_get_property_hint));
	get_method_list_signal.connect(Method1<List<MethodInfo> *>(this, &RigidBodyNode::_get_method_list));
	event_signal.connect(Method1<EventType>(this, &RigidBodyNode::_event));
	process_signal.connect(Method2<Uint32, float>(this, &RigidBodyNode::_process));
}

RigidBodyNode::~RigidBodyNode() {
	destroy_body();
	volume.unref();
}
