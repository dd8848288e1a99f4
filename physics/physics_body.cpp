#include "physics/physics_body.h"

#include <atomic>

#include "physics/physics.h"
#include "types/gone_notice.h"

// Bodies are made on the main thread, but nothing is lost by making the
// counter safe for a script's own thread too.
static std::atomic<Uint64> next_serial(0);

PhysicsBody::PhysicsBody() :
		serial(next_serial.fetch_add(1)) {}

PhysicsBody::~PhysicsBody() {
	watches.end();
	// The world removes the body from its broad phase, its pairs and the
	// step's contact list; nothing there calls back into this half-destroyed
	// object. A concrete class has left already (see leave_world).
	leave_world();
	// A script may hold a body that its maker frees (a collision node on a
	// new volume or on its own end): its value dies here.
	notify_object_gone(this, "PhysicsBody");
}

void PhysicsBody::leave_world() {
	if (_ps)
		_ps->remove_body(this);
	if (_ps)
		_ps->Physics::remove_body(this);
}

Vector3 PhysicsBody::get_velocity_at_point(const Vector3 &p_point) {
	return get_linear_velocity() + get_angular_velocity().cross(p_point);
}

void PhysicsBody::notify_contact(PhysicsBody *p_other, const Vector3 &p_point, const Vector3 &p_normal) {
}

bool PhysicsBody::is_collidable() {
	return true;
}

bool PhysicsBody::can_process() {
	return true;
}

bool PhysicsBody::intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) {
	FAIL_IF_V(is_pure_collision(), false);
	IRef<Volume> v = get_volume();
	FAIL_IF_V(v.is_null(), false);
	return v->intersect_segment(get_transform(), p_from, p_to, r_point, r_normal);
}

IRef<IAPI> PhysicsBody::get_owner() {
	return IRef<IAPI>();
}

bool PhysicsBody::need_collision_notify() {
	return false;
}

WeakRef<IAPI> PhysicsBody::weak_owner(const IRef<IAPI> &p_owner) {
	return p_owner.is_null() ? WeakRef<IAPI>() : WeakRef<IAPI>(p_owner);
}

BodyWatch::BodyWatch(PhysicsBody *p_body) :
		GoneWatchBase(Method()) {
	if (p_body)
		watch(p_body, &p_body->watches);
}
