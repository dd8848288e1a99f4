#include "physics/rigid_body.h"

#include "physics/finite.h"
#include "physics/mass_rule.h"
#include "physics/physics.h"

RigidBody::RigidBody(IRef<Volume> p_volume, real_t p_mass) :
		volume(p_volume) {
	refresh_inv_inertia_tensor();
	FAIL_IF(p_volume.is_null());
	set_mass(p_mass);
}

RigidBody::~RigidBody() {
	leave_world();
	volume.unref();
}

void RigidBody::set_mass(real_t p_mass) {
	FAIL_IF(volume.is_null());
	FAIL_IF(!is_finite(p_mass));
	real_t new_mass = mass;
	real_t new_inv_mass = inv_mass;
	real_t requested = apply_mass_rule(p_mass, new_mass, new_inv_mass);

	// For an immovable body the zero test asks the volume at the requested
	// (negative) mass and the division at the stored one.
	Vector3 tested = volume->get_local_inertia(requested);
	Vector3 inertia = requested == new_mass ? tested : volume->get_local_inertia(new_mass);
	Vector3 new_local_inv_inertia;
	new_local_inv_inertia.x = tested.x == 0 ? 0 : 1 / inertia.x;
	new_local_inv_inertia.y = tested.y == 0 ? 0 : 1 / inertia.y;
	new_local_inv_inertia.z = tested.z == 0 ? 0 : 1 / inertia.z;
	// A mass so small that one over it, or over its moments, passes the
	// float range: the first impulse would make the velocities, and with
	// them the placement, infinite or NaN for good.
	FAIL_IF(!is_finite(new_inv_mass) || !is_finite(new_local_inv_inertia));
	mass = new_mass;
	inv_mass = new_inv_mass;
	local_inv_inertia = new_local_inv_inertia;
	refresh_inv_inertia_tensor();
}

void RigidBody::refresh_inv_inertia_tensor() {
	const Vector3 &d = local_inv_inertia;
	const real_t scale[3] = { d.x, d.y, d.z };
	// elements[column][row]: R_ik is transform.elements[k][i].
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			real_t sum = 0;
			for (int k = 0; k < 3; k++)
				sum += transform.elements[k][i] * scale[k] * transform.elements[k][j];
			inv_inertia_tensor.elements[j][i] = sum;
		}
	}
	inv_inertia_tensor.set_translation(Vector3());
}

real_t RigidBody::get_friction() {
	return friction;
}

real_t RigidBody::get_bounce() {
	return bounce;
}

real_t RigidBody::get_inv_mass() {
	return inv_mass;
}

Matrix4 RigidBody::get_inv_inertia_tensor() {
	return inv_inertia_tensor;
}

int RigidBody::get_flags() {
	return FLAG_DYNAMIC;
}

Matrix4 RigidBody::get_transform() {
	return transform;
}

void RigidBody::set_transform(const Matrix4 &p_transform) {
	FAIL_IF(!is_finite(p_transform));
	transform = p_transform;
}

IRef<Volume> RigidBody::get_volume() {
	return volume;
}

Rect3 RigidBody::get_aabb() {
	if (volume.is_null())
		return Rect3();
	return volume->compute_AABB(transform);
}

Vector3 RigidBody::get_linear_velocity() {
	return linear_velocity;
}

Vector3 RigidBody::get_angular_velocity() {
	return angular_velocity;
}

void RigidBody::apply_impulse(const Vector3 &p_point, const Vector3 &p_impulse) {
	// A velocity that is not a number would carry the placement and box
	// with it, and the world could only report it at every step after.
	FAIL_IF(!is_finite(p_point) || !is_finite(p_impulse));
	if (inv_mass == 0)
		return;
	linear_velocity += p_impulse * inv_mass;
	angular_velocity += inv_inertia_tensor.transform_copy(p_point.cross(p_impulse));
}

bool RigidBody::is_pure_collision() {
	return false;
}

void RigidBody::collide_volume(IRef<Volume> p_volume, const Matrix4 &p_transform, VolumeContactHandler *p_handler, real_t &r_friction, real_t &r_bounce) {
}

IRef<IAPI> RigidBody::get_owner() {
	return owner.get();
}

void RigidBody::integrate_forces(real_t p_dt) {
	Physics *world = get_world();
	if (world)
		linear_velocity += world->get_world_settings()->get_gravity() * mass * inv_mass * p_dt;
	real_t linear_keep = 1 - p_dt * linear_damp;
	real_t angular_keep = 1 - p_dt * angular_damp;
	// Damping that would reverse the motion stops it instead.
	linear_velocity *= linear_keep > 0 ? linear_keep : 0;
	angular_velocity *= angular_keep > 0 ? angular_keep : 0;
}

void RigidBody::integrate_velocities(real_t p_dt) {
	// Turned about the world axis through the origin, after the orientation
	// it already has.
	Vector3 axis = angular_velocity.get_normalized();
	real_t angle = angular_velocity.length() * p_dt;
	Matrix4 rotation;
	rotation.load_rotate(axis, angle);
	Vector3 origin = transform.get_translation();
	Matrix4 basis = transform;
	basis.set_translation(Vector3());
	transform = rotation * basis;
	transform.set_translation(origin + linear_velocity * p_dt);

	refresh_inv_inertia_tensor();
	transform_changed.call();
}

void RigidBody::set_friction(real_t p_friction) {
	FAIL_IF(!(p_friction>=0) || !is_finite(p_friction));
	friction = p_friction;
}

void RigidBody::set_bounce(real_t p_bounce) {
	FAIL_IF(!is_finite(p_bounce));
	bounce = p_bounce;
}

void RigidBody::set_owner(IRef<IAPI> p_owner) {
	owner = weak_owner(p_owner);
}
