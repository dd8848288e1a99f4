#include "physics/character_body.h"

#include <cmath>

#include "physics/finite.h"
#include "physics/mass_rule.h"
#include "physics/physics.h"

// A reversal sharper than this (0.8 pi) on the floor brakes before turning.
static const double BRAKING_ANGLE = 2.5132741228718345;
// cos 60 degrees: a contact normal at least this close to `down` is a floor.
static const real_t FLOOR_COSINE = 0.5f;
// Above this inverse mass a floor counts, but does not carry the body.
static const real_t CARRYING_INV_MASS = 0.00001f;
// Speeds are capped at this, in units per second.
static const real_t MAX_SPEED = 34;
// Hover holds the body between these vertical speeds (units per second).
static const real_t HOVER_SPEED = 4;

CharacterBody::CharacterBody(IRef<Volume> p_volume, real_t p_mass) :
		volume(p_volume) {
	FAIL_IF(p_volume.is_null());
	set_mass(p_mass);
}

CharacterBody::~CharacterBody() {
	leave_world();
	volume.unref();
}

Vector3 CharacterBody::get_gravity() const {
	Physics *world = get_world();
	return world ? world->get_world_settings()->get_gravity() : Vector3();
}

Vector3 CharacterBody::get_orienting_down() const {
	return down == Vector3() ? Vector3(0, -1, 0) : down;
}

void CharacterBody::look_from(const Vector3 &p_origin) {
	Vector3 up = -get_orienting_down();
	// Along up (or without a direction) the look-at has no side to build
	// its basis from, and every column would collapse to zero.
	if (up.cross(facing_vector.get_normalized()).is_almost_zero()) {
		transform.set_translation(p_origin);
		return;
	}
	transform.set_lookat(p_origin, p_origin + facing_vector, up);
}

void CharacterBody::turn_toward(Vector3 &r_x, const Vector3 &p_dir, const Vector3 &p_gravity, real_t p_dt, bool p_brake) {
	if (r_x == Vector3() || walk_max_velocity < 0.00001f)
		return;
	Vector3 side = p_dir.cross(p_gravity).get_normalized();
	real_t angle = std::atan2(r_x.dot(side), r_x.dot(p_dir));
	if (std::fabs(angle) < 0.001f)
		return;
	bool on_floor = is_on_floor();
	if (p_brake && on_floor && std::fabs(angle) > BRAKING_ANGLE)
		r_x *= 0.8f * p_dt;
	real_t factor = on_floor && !jumping ? 1 : jump_accel_dump;
	real_t step = p_dt * factor * std::fabs(angle) * turn_speed;
	if (std::fabs(angle) < step)
		angle = 0;
	else
		angle -= angle > 0 ? step : -step;
	r_x = (p_dir * std::cos(angle) + side * std::sin(angle)) * r_x.length();
}

void CharacterBody::apply_hover(const Vector3 &p_gravity, real_t p_dt) {
	real_t up = -linear_velocity.dot(down);
	if (up >= jump_impulse + HOVER_SPEED)
		return;
	if (up < -HOVER_SPEED) {
		// Falling fast: 40 percent of the fall speed goes at once.
		linear_velocity += down * (0.4f * up);
		return;
	}
	linear_velocity += -down * ((HOVER_SPEED - up + 2 * jump_impulse) * p_dt * inv_mass) - p_gravity * p_dt;
}

real_t CharacterBody::get_friction() {
	return 0;
}

real_t CharacterBody::get_bounce() {
	return 0;
}

real_t CharacterBody::get_inv_mass() {
	return inv_mass;
}

Matrix4 CharacterBody::get_inv_inertia_tensor() {
	Matrix4 zero;
	zero.load_zero();
	return zero;
}

int CharacterBody::get_flags() {
	return influence ? FLAG_INFLUENCE : FLAG_DYNAMIC;
}

Matrix4 CharacterBody::get_transform() {
	return transform;
}

void CharacterBody::set_transform(const Matrix4 &p_transform) {
	FAIL_IF(!is_finite(p_transform.get_translation()));
	position = p_transform.get_translation();
	transform.set_translation(position);
}

IRef<Volume> CharacterBody::get_volume() {
	return volume;
}

Rect3 CharacterBody::get_aabb() {
	if (volume.is_null())
		return Rect3();
	return volume->compute_AABB(transform);
}

Vector3 CharacterBody::get_linear_velocity() {
	return linear_velocity;
}

Vector3 CharacterBody::get_angular_velocity() {
	return Vector3();
}

void CharacterBody::apply_impulse(const Vector3 &p_point, const Vector3 &p_impulse) {
	// A velocity that is not a number never leaves the body again.
	FAIL_IF(!is_finite(p_impulse));
	linear_velocity += p_impulse * inv_mass;
}

void CharacterBody::notify_contact(PhysicsBody *p_other, const Vector3 &p_point, const Vector3 &p_normal) {
	// The other body's operations may run a script that destroys either
	// body.
	BodyWatch self(this);
	BodyWatch other(p_other);
	int flags = p_other->get_flags();
	if (self.is_gone() || other.is_gone() || (flags & FLAG_INFLUENCE))
		return;
	if (down.dot(p_normal.get_normalized()) < FLOOR_COSINE)
		return;
	floor_contact = true;

	real_t other_inv_mass = p_other->get_inv_mass();
	if (self.is_gone() || other.is_gone() || other_inv_mass > CARRYING_INV_MASS)
		return;
	Vector3 velocity = p_other->get_velocity_at_point(p_point);
	if (self.is_gone())
		return;
	Vector3 horizontal = velocity - down * velocity.dot(down);
	if (floor_velocity.length() < horizontal.length())
		floor_velocity = horizontal;
}

bool CharacterBody::is_collidable() {
	return collidable;
}

bool CharacterBody::is_pure_collision() {
	return false;
}

void CharacterBody::collide_volume(IRef<Volume> p_volume, const Matrix4 &p_transform, VolumeContactHandler *p_handler, real_t &r_friction, real_t &r_bounce) {
}

IRef<IAPI> CharacterBody::get_owner() {
	return owner.get();
}

void CharacterBody::integrate_forces(real_t p_dt) {
	if (!get_world() || influence)
		return;

	if (floor_contact) {
		floor_steps++;
		air_time = 0;
		floor_contact = false;
	} else {
		floor_steps = 0;
		air_time += p_dt;
	}

	Vector3 g = get_gravity();
	real_t g_length = g.length();
	down = g_length < 0.00001f ? Vector3() : g / g_length;

	// Last step's ride is over; this step's floor gives this step's.
	platform_velocity = floor_velocity;
	linear_velocity -= carried_velocity;

	// The target flattened onto the plane across gravity.
	Vector3 hdir = g.cross(target_dir.cross(g)).get_normalized();
	Vector3 vertical = down * linear_velocity.dot(down);
	Vector3 h = linear_velocity - vertical;
	walk_velocity = h.length();

	turn_toward(facing_vector, hdir, g, p_dt, false);
	facing_vector.normalize();
	linear_velocity = vertical;
	turn_toward(h, hdir, g, p_dt, true);

	real_t speed = h.length();
	real_t accel = speed <= walk_max_velocity ? walk_accel : -walk_damp;
	real_t a = accel * p_dt;
	if (!is_on_floor() || jumping)
		a *= jump_accel_dump;
	real_t new_speed = std::fabs(speed - walk_max_velocity) < std::fabs(a) ? walk_max_velocity : speed + a;
	if (speed < 0.00001f && walk_max_velocity != 0)
		h = hdir * a; // from standing, the first push goes the target's way
	else
		h = h.get_normalized() * new_speed;

	linear_velocity += h + platform_velocity;
	carried_velocity = platform_velocity;
	floor_velocity = Vector3();
	linear_velocity += g * gravity_factor * p_dt;
}

void CharacterBody::integrate_velocities(real_t p_dt) {
	if (influence)
		return;
	Vector3 g = get_gravity();
	position += linear_velocity * p_dt;
	look_from(position);

	if (hover && jump) {
		apply_hover(g, p_dt);
	} else if (jumping) {
		bool rising = linear_velocity.dot(down) < 0;
		if ((!is_on_floor() || jump) && rising) {
			// Released while rising: the jump is cut short.
			if (!jump)
				linear_velocity += g * 3 * p_dt;
		} else {
			jumping = false;
		}
	}

	if (linear_velocity.squared_length() > MAX_SPEED * MAX_SPEED)
		linear_velocity = linear_velocity.get_normalized() * MAX_SPEED;

	// Last: a receiver may destroy the body.
	transform_changed.call();
}

void CharacterBody::notify_friction_request(bool p_request) {
	friction_request = p_request;
}

bool CharacterBody::has_kinetic_friction() {
	return false;
}

bool CharacterBody::is_cb() {
	return true;
}

void CharacterBody::set_mass(real_t p_mass) {
	FAIL_IF(!is_finite(p_mass));
	real_t new_mass = mass;
	real_t new_inv_mass = inv_mass;
	apply_mass_rule(p_mass, new_mass, new_inv_mass);
	// A mass so small that one over it passes the float range: gravity
	// and the first impulse would make the velocity NaN for good.
	FAIL_IF(!is_finite(new_inv_mass));
	mass = new_mass;
	inv_mass = new_inv_mass;
}

void CharacterBody::set_walk_max_velocity(real_t p_velocity) {
	FAIL_IF(!is_finite(p_velocity));
	walk_max_velocity = p_velocity;
}

real_t CharacterBody::get_max_walk_velocity() const {
	return walk_max_velocity;
}

void CharacterBody::set_walk_accel(real_t p_accel) {
	FAIL_IF(!is_finite(p_accel));
	walk_accel = p_accel;
}

real_t CharacterBody::get_walk_accel() const {
	return walk_accel;
}

void CharacterBody::set_walk_damp(real_t p_damp) {
	FAIL_IF(!is_finite(p_damp));
	walk_damp = p_damp;
}

real_t CharacterBody::get_walk_damp() const {
	return walk_damp;
}

void CharacterBody::set_turn_speed(real_t p_speed) {
	FAIL_IF(!is_finite(p_speed));
	turn_speed = p_speed;
}

real_t CharacterBody::get_turn_speed() const {
	return turn_speed;
}

void CharacterBody::set_jump_impulse(real_t p_impulse) {
	FAIL_IF(!is_finite(p_impulse));
	jump_impulse = p_impulse;
}

real_t CharacterBody::get_jump_impulse() const {
	return jump_impulse;
}

void CharacterBody::set_jump_damp(real_t p_damp) {
	FAIL_IF(!is_finite(p_damp));
	jump_damp = p_damp;
}

real_t CharacterBody::get_jump_damp() const {
	return jump_damp;
}

void CharacterBody::set_jump_accel_dump(real_t p_dump) {
	FAIL_IF(!is_finite(p_dump));
	jump_accel_dump = p_dump;
}

void CharacterBody::set_gravity_factor(real_t p_factor) {
	FAIL_IF(!is_finite(p_factor));
	gravity_factor = p_factor;
}

real_t CharacterBody::get_gravity_factor() const {
	return gravity_factor;
}

void CharacterBody::set_target_dir(const Vector3 &p_dir) {
	// It would turn the facing vector, the velocity and the position into
	// NaN for good.
	FAIL_IF(!is_finite(p_dir));
	target_dir = p_dir;
}

Vector3 CharacterBody::get_target_dir() const {
	return target_dir;
}

void CharacterBody::set_facing_vector(const Vector3 &p_facing) {
	FAIL_IF(!is_finite(p_facing));
	facing_vector = p_facing;
	look_from(transform.get_translation());
}

Vector3 CharacterBody::get_facing_vector() const {
	return facing_vector;
}

real_t CharacterBody::get_walk_velocity() const {
	return walk_velocity;
}

void CharacterBody::set_jump(bool p_jump) {
	if (hover) {
		jump = p_jump;
		return;
	}
	if (p_jump == jump || !get_world())
		return;
	if (jump || jumping || !is_on_floor()) {
		jump = false;
		return;
	}
	linear_velocity += -down * (inv_mass * jump_impulse);
	jumping = true;
	jump = true;
}

bool CharacterBody::is_jump() const {
	return jump;
}

void CharacterBody::set_hover(bool p_hover) {
	hover = p_hover;
}

bool CharacterBody::is_on_floor() const {
	return floor_time > air_time;
}

bool CharacterBody::is_going_up() const {
	return get_world() && linear_velocity.dot(get_gravity()) < 0;
}

void CharacterBody::set_influence(bool p_influence) {
	influence = p_influence;
}

bool CharacterBody::is_influence() const {
	return influence;
}

void CharacterBody::set_collidable(bool p_collidable) {
	collidable = p_collidable;
}

void CharacterBody::spin(real_t p_angle) {
	FAIL_IF(!is_finite(p_angle));
	target_dir.rotate(get_orienting_down(), p_angle);
}

void CharacterBody::reset_velocity() {
	linear_velocity = Vector3();
}

void CharacterBody::set_owner(IRef<IAPI> p_owner) {
	owner = weak_owner(p_owner);
}
