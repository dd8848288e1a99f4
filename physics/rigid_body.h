// RigidBody: the dynamic body, with mass, inertia, damping and free
// rotation, moved by gravity and by the impulses of its contacts.
//
// The world steps it semi-implicitly: integrate_forces (gravity, damping)
// before the solver, integrate_velocities (rotation, translation) after it,
// so contact impulses act on the velocities that move the body in the same
// step.
//
// The constructor and set_mass follow the mass rule (mass_rule.h). The
// inverse inertia comes from the volume's principal moments at that
// mass, 0 where a moment is 0. A body without a volume is refused by the
// world; made anyway, it is immovable with no inertia and the zero box.
#pragma once

#include "physics/physics_body.h"

class RigidBody : public PhysicsBody {
	friend class NarrowPair; // its solver reads and pushes the body directly
	real_t mass = 0;
	real_t inv_mass = 0; // 0: immovable
	real_t linear_damp = 0.1; // per second
	real_t angular_damp = 0.1; // per second
	Vector3 linear_velocity; // world units per second
	Vector3 angular_velocity; // radians per second about a world axis through the origin
	Vector3 local_inv_inertia; // inverse principal moments, body axes
	Matrix4 inv_inertia_tensor; // world axes, rotation part only; refreshed on integration
	Matrix4 transform; // body to world; its origin is the body's centre
	real_t friction = 1.0;
	real_t bounce = 0.5; // reported, never used by the solver
	IRef<Volume> volume;
	WeakRef<IAPI> owner;

	// R diag(local_inv_inertia) R^T, R the rotation of `transform`.
	void refresh_inv_inertia_tensor();

public:
	real_t get_friction() override;
	real_t get_bounce() override;
	real_t get_inv_mass() override;
	Matrix4 get_inv_inertia_tensor() override;
	// Always FLAG_DYNAMIC.
	int get_flags() override;
	Matrix4 get_transform() override;
	// Replaces the placement only: no transform_changed, velocities kept,
	// the world inertia left until the next integration.
	void set_transform(const Matrix4 &p_transform) override;
	IRef<Volume> get_volume() override;
	Rect3 get_aabb() override;
	Vector3 get_linear_velocity() override;
	Vector3 get_angular_velocity() override;
	// A point or impulse that is not a finite number is refused.
	void apply_impulse(const Vector3 &p_point, const Vector3 &p_impulse) override;
	bool is_pure_collision() override;
	// Does nothing: a rigid body's contacts come from the separators.
	void collide_volume(IRef<Volume> p_volume, const Matrix4 &p_transform, VolumeContactHandler *p_handler, real_t &r_friction, real_t &r_bounce) override;
	IRef<IAPI> get_owner() override;
	void integrate_forces(real_t p_dt) override;
	void integrate_velocities(real_t p_dt) override;
	// Leaves its world first, while whole (PhysicsBody::leave_world).
	~RigidBody() override;

	real_t get_mass() const { return mass; }
	// A mass that is not a finite number is refused: an infinite one would
	// give an immovable body NaN velocities (infinity times 0). So is a mass
	// so small that one over it or over its moments is not finite.
	void set_mass(real_t p_mass);
	// A friction below 0 or not a finite number is refused: the solver
	// would push the other body along the sliding instead of against it,
	// and with a large one fling it off past the float range.
	void set_friction(real_t p_friction);
	void set_bounce(real_t p_bounce);
	// Held weakly: once the owner is gone, get_owner gives null.
	void set_owner(IRef<IAPI> p_owner);

	RigidBody(IRef<Volume> p_volume, real_t p_mass);
};
