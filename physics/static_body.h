// StaticBody: the immovable body of a world (level geometry, platforms,
// trigger zones). It has no mass, takes no impulses and is never moved by
// contacts. It is placed in two ways:
//
//   teleport       at once: the body is there, with no velocity, and its
//                  box follows (transform_changed);
//   set_transform  kinematically: the move waits for the next step, which
//                  carries it out whole. Between that step's two
//                  integrations the body reports the velocities of the move
//                  (the solver reads them there), so bodies it pushes move
//                  with it and characters standing on it are carried.
//
// A body that can process is one with a move pending; the world skips an
// idle one. A new body starts pending: its first step moves it from the
// identity to where set_transform asked (the identity if it was never
// asked), unless it was teleported first, as collision nodes do.
//
// The move velocities need the step's dt, which the body learns in
// integrate_forces: before that (the contact stage of the step of a body's
// first move) it reports no velocity. While a move is pending every query
// computes them again from the two transforms.
//
// A body that is not collidable is an influence zone: flagged
// FLAG_INFLUENCE instead of FLAG_STATIC, its pairs still make contacts and
// notifications but apply no impulses.
#pragma once

#include "physics/physics_body.h"

class StaticBody : public PhysicsBody {
	bool transform_pending = true; // a move waits for the next step
	bool at_rest = false; // the velocities are known to be zero: false while a requested move is incomplete
	bool first_step = true; // no step has processed the body yet
	real_t last_dt = 0; // of the latest integrate_forces, seconds
	Vector3 linear_velocity; // of the pending move, units per second
	Vector3 angular_velocity; // of the pending move, radians per second
	Matrix4 prev_transform; // where the pending move starts
	Matrix4 transform; // where the body is
	Matrix4 target_transform; // where set_transform asked it to go
	IRef<Volume> volume;
	bool collidable = true;
	real_t friction = 1.0;
	real_t bounce = 0.0;
	int extra_flags = 0; // or-ed into get_flags
	WeakRef<IAPI> owner;

	// The velocities of the move from prev_transform to target_transform
	// in last_dt; nothing before the body has seen a dt.
	void compute_move_velocities();
	// The body is at p_transform, without velocity or pending move.
	void settle(const Matrix4 &p_transform);

public:
	real_t get_friction() override;
	real_t get_bounce() override;
	// Always 0.
	real_t get_inv_mass() override;
	// All sixteen elements 0.
	Matrix4 get_inv_inertia_tensor() override;
	// FLAG_STATIC, or FLAG_INFLUENCE when not collidable, with the extra
	// flags.
	int get_flags() override;
	Matrix4 get_transform() override;
	// Asks for a move in the next step; nothing moves yet.
	void set_transform(const Matrix4 &p_transform) override;
	IRef<Volume> get_volume() override;
	Rect3 get_aabb() override;
	Vector3 get_linear_velocity() override;
	Vector3 get_angular_velocity() override;
	// Does nothing: the body is immovable.
	void apply_impulse(const Vector3 &p_point, const Vector3 &p_impulse) override;
	bool is_collidable() override;
	// While a move is pending.
	bool can_process() override;
	bool is_pure_collision() override;
	// Does nothing: the body's contacts come from the separators.
	void collide_volume(IRef<Volume> p_volume, const Matrix4 &p_transform, VolumeContactHandler *p_handler, real_t &r_friction, real_t &r_bounce) override;
	IRef<IAPI> get_owner() override;
	void integrate_forces(real_t p_dt) override;
	// Completes the pending move.
	void integrate_velocities(real_t p_dt) override;
	// Leaves its world first, while whole (PhysicsBody::leave_world).
	~StaticBody() override;

	// Places the body at once, without velocity, and ends a pending move.
	void teleport(const Matrix4 &p_transform);
	void set_collidable(bool p_collidable);
	void set_extra_flags(int p_flags);
	// As RigidBody's: below 0 or not a finite number is refused.
	void set_friction(real_t p_friction);
	void set_bounce(real_t p_bounce);
	// Held weakly: once the owner is gone, get_owner gives null.
	void set_owner(IRef<IAPI> p_owner);

	// A body without a volume is reported here and refused by the world.
	explicit StaticBody(IRef<Volume> p_volume);
};
