// CharacterBody: the walking body game scripts steer. A script sets the
// direction it wants to go (target_dir), the walking speed
// (walk_max_velocity) and the jump request; the body accelerates, turns,
// brakes, jumps, hovers, falls and rides moving floors by itself in the
// world's step:
//
//   pre_solve (the pairs)   notify_contact: a contact with a body within 60
//                           degrees of straight below (along gravity) is a
//                           floor contact; an immovable floor's horizontal
//                           velocity there is remembered as the floor's;
//   integrate_forces        floor bookkeeping, gravity's direction (`down`),
//                           the horizontal velocity turned and accelerated
//                           toward the target, the floor's velocity added
//                           for this step (and last step's taken away), and
//                           gravity;
//   the solver              contacts push the body (never turn it: it has
//                           no inverse inertia and impulses ignore their
//                           point; its friction is 0);
//   integrate_velocities    the move, the transform rebuilt from the
//                           position and the facing vector, the jump and
//                           hover rules, the speed cap of 34.
//
// The body is on the floor while less than `floor_time` (0.1 s) has passed
// since its last floor contact; only then does it walk, turn and jump at
// full strength. Contacts arrive before integrate_forces, so a contact
// counts from the step it happens in, with the `down` of the step before:
// a new body, whose `down` is zero until its first step, finds no floor in
// that first step.
//
// `down` stays zero in a world without gravity. Where it only orients (the
// up of the body's transform, the axis of spin) the body then uses world
// down, (0, -1, 0), so its transform keeps a basis; a facing vector
// parallel to up leaves the rotation as it was.
//
// An influence body is frozen (no integration at all) and flagged
// FLAG_INFLUENCE; other characters never stand on it.
#pragma once

#include "physics/physics_body.h"

class CharacterBody : public PhysicsBody {
	Vector3 position; // the body's centre, world space
	real_t walk_max_velocity = 0; // units per second the body accelerates to
	real_t walk_accel = 9.0; // units per second squared, toward walk_max_velocity
	real_t walk_damp = 14.0; // units per second squared, when faster than walk_max_velocity
	real_t turn_speed = 10.0; // turning rate factor, per second
	real_t walk_velocity = 0; // horizontal speed measured at the last step
	real_t jump_accel_dump = 0.1; // on acceleration and turning while off the floor or jumping
	Vector3 linear_velocity; // units per second
	Vector3 target_dir = Vector3(0, 0, -1); // where the script wants to go
	Vector3 facing_vector = Vector3(0, 0, -1); // where the body faces
	real_t jump_impulse = 10.0; // divided by the mass into a speed
	real_t jump_damp = 5.0; // kept for scripts; the controller does not read it
	bool influence = false; // frozen, flagged FLAG_INFLUENCE
	bool jump = false; // the jump request is held
	bool jumping = false; // a jump is in progress
	bool hover = false;
	real_t gravity_factor = 1.0;
	bool collidable = true;
	Vector3 carried_velocity; // the floor velocity added last step, taken away this step
	Vector3 platform_velocity; // the floor velocity added this step
	Vector3 floor_velocity; // fastest horizontal velocity of an immovable floor touched in this step's contacts
	int floor_steps = 0; // consecutive steps with a floor contact
	bool floor_contact = false; // a floor contact came since the last step
	real_t air_time = 10000000000.0; // seconds since the last floor contact
	real_t floor_time = 0.1; // seconds: on the floor while air_time is below it
	Vector3 down; // unit direction of gravity, refreshed each step; zero without gravity or before the first step
	Matrix4 transform; // body to world, rebuilt each step
	IRef<Volume> volume;
	real_t mass = 0;
	real_t inv_mass = 0; // 0: immovable
	bool friction_request = false; // kept for scripts; nothing in the world reads it
	WeakRef<IAPI> owner;

	// The world's gravity, zero outside a world.
	Vector3 get_gravity() const;
	// `down` where it only orients: world down while `down` is zero.
	Vector3 get_orienting_down() const;
	// The transform at p_origin, facing facing_vector with up = -down; a
	// facing vector parallel to up keeps the rotation the body had.
	void look_from(const Vector3 &p_origin);
	// Turns r_x toward the horizontal unit direction p_dir; with p_brake, a
	// sharp reversal on the floor first slows it down.
	void turn_toward(Vector3 &r_x, const Vector3 &p_dir, const Vector3 &p_gravity, real_t p_dt, bool p_brake);
	void apply_hover(const Vector3 &p_gravity, real_t p_dt);

public:
	// 0, 0: a character slides along everything.
	real_t get_friction() override;
	real_t get_bounce() override;
	real_t get_inv_mass() override;
	// The zero matrix: contacts never turn the body.
	Matrix4 get_inv_inertia_tensor() override;
	// FLAG_DYNAMIC, or FLAG_INFLUENCE.
	int get_flags() override;
	Matrix4 get_transform() override;
	// Takes only the origin: the body's orientation is its own.
	void set_transform(const Matrix4 &p_transform) override;
	IRef<Volume> get_volume() override;
	Rect3 get_aabb() override;
	Vector3 get_linear_velocity() override;
	// Always zero.
	Vector3 get_angular_velocity() override;
	// inv_mass x impulse, wherever it acts; an impulse that is not a finite
	// number is refused.
	void apply_impulse(const Vector3 &p_point, const Vector3 &p_impulse) override;
	// Floor detection.
	void notify_contact(PhysicsBody *p_other, const Vector3 &p_point, const Vector3 &p_normal) override;
	bool is_collidable() override;
	bool is_pure_collision() override;
	// Does nothing: the body's contacts come from the separators.
	void collide_volume(IRef<Volume> p_volume, const Matrix4 &p_transform, VolumeContactHandler *p_handler, real_t &r_friction, real_t &r_bounce) override;
	IRef<IAPI> get_owner() override;
	void integrate_forces(real_t p_dt) override;
	void integrate_velocities(real_t p_dt) override;
	// Leaves its world first, while whole (PhysicsBody::leave_world).
	~CharacterBody() override;
	virtual void notify_friction_request(bool p_request);
	// False.
	virtual bool has_kinetic_friction();
	// True: tells a character body from the other bodies.
	virtual bool is_cb();

	// The mass rule (mass_rule.h); a mass that is not a finite number, or
	// so small that one over it is not, is refused.
	void set_mass(real_t p_mass);
	// How the character walks, turns, jumps and falls. Each goes into its
	// velocity and position every step, so a value that is not a finite
	// number, which would leave them NaN for good, is refused.
	void set_walk_max_velocity(real_t p_velocity);
	real_t get_max_walk_velocity() const;
	void set_walk_accel(real_t p_accel);
	real_t get_walk_accel() const;
	void set_walk_damp(real_t p_damp);
	real_t get_walk_damp() const;
	void set_turn_speed(real_t p_speed);
	real_t get_turn_speed() const;
	void set_jump_impulse(real_t p_impulse);
	real_t get_jump_impulse() const;
	void set_jump_damp(real_t p_damp);
	real_t get_jump_damp() const;
	void set_jump_accel_dump(real_t p_dump);
	void set_gravity_factor(real_t p_factor);
	real_t get_gravity_factor() const;
	// A direction that is not a finite number is refused.
	void set_target_dir(const Vector3 &p_dir);
	Vector3 get_target_dir() const;
	// Turns the transform at once; a vector that is not a finite number is
	// refused.
	void set_facing_vector(const Vector3 &p_facing);
	Vector3 get_facing_vector() const;
	real_t get_walk_velocity() const;
	// On the floor, a new request jumps; any other change drops the request
	// (in hover mode the request is only stored).
	void set_jump(bool p_jump);
	bool is_jump() const;
	void set_hover(bool p_hover);
	bool is_on_floor() const;
	// Registered, and moving against gravity.
	bool is_going_up() const;
	void set_influence(bool p_influence);
	bool is_influence() const;
	void set_collidable(bool p_collidable);
	// Turns target_dir about `down` by p_angle radians; an angle that is
	// not a finite number is refused.
	void spin(real_t p_angle);
	void reset_velocity();
	// Held weakly: once the owner is gone, get_owner gives null.
	void set_owner(IRef<IAPI> p_owner);

	// A body without a volume is reported here and refused by the world.
	CharacterBody(IRef<Volume> p_volume, real_t p_mass);
};
