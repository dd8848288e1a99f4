#include "physics/static_body.h"

#include "physics/finite.h"

#include <cmath>

// Basis vectors whose images are within this cosine of each other (or of
// opposite each other) turn about no axis that can be told.
static const real_t PARALLEL_COSINE = 0.99999f;

// The angular velocity that turns the unit vector along p_from into the one
// along p_to in p_dt, about their common normal.
static Vector3 arc_velocity(Vector3 p_from, Vector3 p_to, real_t p_dt) {
	p_from.normalize();
	p_to.normalize();
	real_t c = p_from.dot(p_to);
	if (std::fabs(c) > PARALLEL_COSINE)
		return Vector3();
	Vector3 axis = p_from.cross(p_to).get_normalized();
	Vector3 side = axis.cross(p_from).get_normalized();
	real_t angle = std::atan2(side.dot(p_to), c);
	return axis * angle / p_dt;
}

StaticBody::StaticBody(IRef<Volume> p_volume) :
		volume(p_volume) {
	FAIL_IF(p_volume.is_null());
}

StaticBody::~StaticBody() {
	leave_world();
	volume.unref();
}

void StaticBody::compute_move_velocities() {
	if (last_dt == 0)
		return;
	linear_velocity = (target_transform.get_translation() - prev_transform.get_translation()) / last_dt;
	// The arcs of the three basis vectors, summed: each axis the move turns
	// about is counted by the two basis vectors it moves.
	angular_velocity = arc_velocity(prev_transform.get_x(), target_transform.get_x(), last_dt) + arc_velocity(prev_transform.get_y(), target_transform.get_y(), last_dt) + arc_velocity(prev_transform.get_z(), target_transform.get_z(), last_dt);
	at_rest = false;
}

real_t StaticBody::get_friction() {
	return friction;
}

real_t StaticBody::get_bounce() {
	return bounce;
}

real_t StaticBody::get_inv_mass() {
	return 0;
}

Matrix4 StaticBody::get_inv_inertia_tensor() {
	Matrix4 zero;
	zero.load_zero();
	return zero;
}

int StaticBody::get_flags() {
	return (collidable ? FLAG_STATIC : FLAG_INFLUENCE) | extra_flags;
}

Matrix4 StaticBody::get_transform() {
	return transform;
}

void StaticBody::set_transform(const Matrix4 &p_transform) {
	FAIL_IF(!is_finite(p_transform));
	target_transform = p_transform;
	transform_pending = true;
	at_rest = false;
}

IRef<Volume> StaticBody::get_volume() {
	return volume;
}

Rect3 StaticBody::get_aabb() {
	if (volume.is_null())
		return Rect3();
	return volume->compute_AABB(transform);
}

Vector3 StaticBody::get_linear_velocity() {
	if (transform_pending && !at_rest)
		compute_move_velocities();
	return linear_velocity;
}

Vector3 StaticBody::get_angular_velocity() {
	if (transform_pending && !at_rest)
		compute_move_velocities();
	return angular_velocity;
}

void StaticBody::apply_impulse(const Vector3 &p_point, const Vector3 &p_impulse) {
}

bool StaticBody::is_collidable() {
	return collidable;
}

bool StaticBody::can_process() {
	return transform_pending;
}

bool StaticBody::is_pure_collision() {
	return false;
}

void StaticBody::collide_volume(IRef<Volume> p_volume, const Matrix4 &p_transform, VolumeContactHandler *p_handler, real_t &r_friction, real_t &r_bounce) {
}

IRef<IAPI> StaticBody::get_owner() {
	return owner.get();
}

void StaticBody::integrate_forces(real_t p_dt) {
	last_dt = p_dt;
	if (first_step) {
		// Where the body stands when it is first processed is where its
		// first move starts.
		prev_transform = transform;
		first_step = false;
		return;
	}
	if (p_dt != 0 && !at_rest)
		compute_move_velocities();
}

void StaticBody::settle(const Matrix4 &p_transform) {
	transform = p_transform;
	prev_transform = p_transform;
	linear_velocity = Vector3();
	angular_velocity = Vector3();
	transform_pending = false;
	at_rest = true;
	// Last: a receiver may destroy the body.
	transform_changed.call();
}

void StaticBody::integrate_velocities(real_t p_dt) {
	// The whole move, in one step.
	settle(target_transform);
}

void StaticBody::teleport(const Matrix4 &p_transform) {
	FAIL_IF(!is_finite(p_transform));
	settle(p_transform);
}

void StaticBody::set_collidable(bool p_collidable) {
	collidable = p_collidable;
}

void StaticBody::set_extra_flags(int p_flags) {
	extra_flags = p_flags;
}

void StaticBody::set_friction(real_t p_friction) {
	FAIL_IF(!(p_friction>=0) || !is_finite(p_friction));
	friction = p_friction;
}

void StaticBody::set_bounce(real_t p_bounce) {
	FAIL_IF(!is_finite(p_bounce));
	bounce = p_bounce;
}

void StaticBody::set_owner(IRef<IAPI> p_owner) {
	owner = weak_owner(p_owner);
}
