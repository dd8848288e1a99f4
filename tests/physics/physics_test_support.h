// Test support for the physics world and its bodies:
//  - PhysicsTest: the volume fixture (pools, registry, stored volume types)
//    with BroadPhaseBasic installed as the broad-phase creator;
//  - volume makers (box, sphere, plane) and placements;
//  - RecordingOwner: an owner whose `call` logs each call and its arguments,
//    with a hook to act from inside a notification;
//  - PureStandIn: a pure-collision body (the shape of the game's map
//    collision) that reports the contacts a test chooses;
//  - ProbeBody: a body with chosen mass response that adds inv_mass x
//    impulse without testing for 0, as a character body does;
//  - ScriptedBody: a rigid body whose slots first run a test's hook, as a
//    script override would (the hook may destroy the body).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "physics/broad_phase_basic.h"
#include "physics/physics.h"
#include "physics/rigid_body.h"
#include "tests/collision/collision_test_support.h"
#include "tests/collision/contact_test_support.h"

class PhysicsTest : public VolumeTest {
protected:
	void SetUp() override;
	void TearDown() override;
};

IRef<Volume> box_volume(const Vector3 &p_half_widths);
IRef<Volume> box_volume(real_t p_half_width = 0.5f);
IRef<Volume> sphere_volume(real_t p_radius = 0.5f);
// The floor y = 0 (or the plane given).
IRef<Volume> plane_volume(const Plane &p_plane = Plane(Vector3(0, 1, 0), 0.0f));

// A rigid body placed at p_at.
RigidBody *make_body(IRef<Volume> p_volume, real_t p_mass, const Vector3 &p_at = Vector3());

// Relative comparison within 1e-4 (absolute near 0).
::testing::AssertionResult near_relative(real_t p_got, real_t p_want);
// Every one of the 16 values equal, bit for bit.
bool same_bits(const Matrix4 &p_a, const Matrix4 &p_b);

class RecordingOwner : public IAPI {
public:
	struct Call {
		std::string method;
		// The arguments; an object argument is kept as NIL here and its
		// object, uncounted, in `objects`: counted references would let two
		// owners that name each other keep each other alive.
		std::vector<Variant> arguments;
		std::vector<Variant::Type> types; // of each argument as it came
		std::vector<IObj *> objects; // per argument: the object an object argument held, else null
	};
	std::vector<Call> calls;
	// Runs after a call is logged, to act from inside a notification.
	std::function<void(RecordingOwner *)> on_call;

	String get_type() const override { return "RecordingOwner"; }
	void set(String p_path, const Variant &p_value) override {}
	Variant get(String p_path) override { return Variant(); }
	void get_property_list(List<PropertyInfo> *p_list) override {}
	Variant call(String p_method, const List<Variant> &p_params) override;

	static IRef<RecordingOwner> make();
};

// Reports `contacts` to every collide_volume, each pair as (point on this
// body, point on the volume), and overwrites the friction it is handed when
// `friction` is 0 or more. Immovable, static, without a volume, and with
// the box a test gives it.
class PureStandIn : public PhysicsBody {
public:
	std::vector<ContactPair> contacts; // A: on this body, B: on the volume
	real_t friction = -1; // below 0: leave the friction it is handed
	Rect3 aabb = Rect3(Vector3(-1, -1, -1), Vector3(2, 2, 2));
	Matrix4 transform;
	int collide_calls = 0;

	real_t get_friction() override { return 1; }
	real_t get_bounce() override { return 0; }
	real_t get_inv_mass() override { return 0; }
	Matrix4 get_inv_inertia_tensor() override;
	int get_flags() override { return FLAG_STATIC; }
	Matrix4 get_transform() override { return transform; }
	void set_transform(const Matrix4 &p_transform) override { transform = p_transform; }
	IRef<Volume> get_volume() override { return IRef<Volume>(); }
	Rect3 get_aabb() override { return aabb; }
	Vector3 get_linear_velocity() override { return Vector3(); }
	Vector3 get_angular_velocity() override { return Vector3(); }
	void apply_impulse(const Vector3 &p_point, const Vector3 &p_impulse) override {}
	bool is_pure_collision() override { return true; }
	void collide_volume(IRef<Volume> p_volume, const Matrix4 &p_transform, VolumeContactHandler *p_handler, real_t &r_friction, real_t &r_bounce) override;
	void integrate_forces(real_t p_dt) override {}
	void integrate_velocities(real_t p_dt) override {}
};

// A body with zero inverse inertia whose inverse mass a test sets; it adds
// inv_mass x impulse to its velocity without testing for 0, so an infinite
// impulse turns it NaN even when it is immovable.
class ProbeBody : public PhysicsBody {
public:
	real_t inv_mass = 1;
	Vector3 linear_velocity;
	Matrix4 transform;
	IRef<Volume> volume;
	int flags = FLAG_DYNAMIC;
	bool processes = true; // false: the world never integrates it (a fixed floor)

	real_t get_friction() override { return 1; }
	real_t get_bounce() override { return 0; }
	real_t get_inv_mass() override { return inv_mass; }
	Matrix4 get_inv_inertia_tensor() override;
	int get_flags() override { return flags; }
	Matrix4 get_transform() override { return transform; }
	void set_transform(const Matrix4 &p_transform) override { transform = p_transform; }
	IRef<Volume> get_volume() override { return volume; }
	Rect3 get_aabb() override { return volume->compute_AABB(transform); }
	Vector3 get_linear_velocity() override { return linear_velocity; }
	Vector3 get_angular_velocity() override { return Vector3(); }
	void apply_impulse(const Vector3 &p_point, const Vector3 &p_impulse) override { linear_velocity += p_impulse * inv_mass; }
	bool is_pure_collision() override { return false; }
	void collide_volume(IRef<Volume> p_volume, const Matrix4 &p_transform, VolumeContactHandler *p_handler, real_t &r_friction, real_t &r_bounce) override {}
	bool can_process() override { return processes; }
	void integrate_forces(real_t p_dt) override;
	void integrate_velocities(real_t p_dt) override;

	explicit ProbeBody(IRef<Volume> p_volume) :
			volume(p_volume) {}
};

// A rigid body standing for a script subclass: each overridden slot first
// calls *hook with the body and the slot's name. A hook that destroys the
// body returns true, and the slot then returns at once with a default, as
// a script that removed its own body would.
class ScriptedBody : public RigidBody {
	bool fire(const char *p_slot);

public:
	typedef std::function<bool(ScriptedBody *, const std::string &)> Hook;
	Hook *hook = nullptr; // outside the body: the hook may destroy it

	real_t get_friction() override;
	real_t get_inv_mass() override;
	Matrix4 get_transform() override;
	Rect3 get_aabb() override;
	IRef<Volume> get_volume() override;
	Vector3 get_linear_velocity() override;
	Vector3 get_velocity_at_point(const Vector3 &p_point) override;
	void apply_impulse(const Vector3 &p_point, const Vector3 &p_impulse) override;
	void notify_contact(PhysicsBody *p_other, const Vector3 &p_point, const Vector3 &p_normal) override;
	bool is_collidable() override;
	bool can_process() override;
	bool is_pure_collision() override;
	IRef<IAPI> get_owner() override;
	int get_flags() override;
	void integrate_forces(real_t p_dt) override;
	void integrate_velocities(real_t p_dt) override;

	ScriptedBody(IRef<Volume> p_volume, real_t p_mass) :
			RigidBody(p_volume, p_mass) {}
};
