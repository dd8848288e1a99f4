// Physics: a world of the engine's rigid-body simulation. It holds the
// registered bodies, the gravity, the number of solver iterations and one
// broad phase, and `process` advances everything by one step:
//
//   1. contacts: every pair of the broad phase rebuilds its contacts
//      (pre_solve); contacts of owned bodies are recorded;
//   2. forces: every body that can process integrates gravity and damping;
//   3. the broad phase sweeps fast bodies against thin obstacles;
//   4. `iterations` passes of the solver over every pair;
//   5. every body that can process integrates its velocities (and moves);
//   6. the owners of the recorded contacts hear "collision_notify";
//   7. the broad phase refreshes its pairs: a pair made here first gives
//      contacts in the next step.
//
// The scene's main loop owns one world (DEFAULT_MAX_ITERATIONS iterations)
// and steps it at 1/30 s; scripts may make more. The world does not own its
// bodies; each registered body points back at it (`_ps`).
//
// Anything a step calls on a body or an owner may run a script that removes
// bodies, destroys them or removes them from inside a notification: such a
// body is skipped for the rest of the step, its pairs are held until the
// step ends, its recorded contacts are dropped, and no loop of the step
// walks freed memory. A step started from inside a step is refused.
#pragma once

#include "physics/broad_phase.h"
#include "physics/physics_body.h"
#include "physics/scratch_array.h"

class PhysicsWorldSettings {
	bool world_part = false; // a world's own settings, which go with the world

public:
	Vector3 gravity = Vector3(0, -9.8f, 0); // world units per second squared

	// A world's own settings are marked so, and a copy never is: a script
	// reaches them through get_world_settings, and its delete of them is
	// refused.
	struct WorldPart {};
	explicit PhysicsWorldSettings(WorldPart) :
			world_part(true) {}
	PhysicsWorldSettings() = default;
	PhysicsWorldSettings(const PhysicsWorldSettings &p_other) :
			gravity(p_other.gravity) {}
	PhysicsWorldSettings &operator=(const PhysicsWorldSettings &p_other) {
		gravity = p_other.gravity;
		return *this;
	}
	bool is_world_part() const { return world_part; }

	// A gravity that is not finite is refused: it would make every body's
	// velocity NaN.
	void set_gravity(const Vector3 &p_gravity);
	Vector3 get_gravity() const { return gravity; }
};

class Physics : public SignalTarget {
public:
	enum {
		DEFAULT_MAX_ITERATIONS = 10,
	};

	// One contact as a pair reports it: `normal` points from body_a into
	// body_b.
	struct Collision {
		PhysicsBody *body_a = nullptr; // both null once a body has left during the step
		PhysicsBody *body_b = nullptr;
		Vector3 normal;
	};

	// Held for scripts; the world never calls it.
	Method3<PhysicsBody *, PhysicsBody *, const Vector3 &> collision_notify;

private:
	PhysicsWorldSettings world_settings{ PhysicsWorldSettings::WorldPart() };
	List<PhysicsBody *> body_list; // in registration order; a null entry is a body that left during a step
	int iterations = 0; // solver passes per step
	List<Collision> collision_list; // this step's recorded contacts; empty between steps
	BroadPhase *broad_phase = nullptr; // owned; null when none could be made

	bool processing = false; // a step is running
	int asking = 0; // registrations and queries running (a body's answer may start another)
	bool body_left = false; // a body left during this step: body_list holds null entries
	ScratchArray<NarrowPair *> step_pairs; // the pairs this step walks
	NarrowPair::Passes solver_passes; // the solver stage's storage, kept between steps

	struct Asking;

	void _pair_created(NarrowPair *p_pair);
	void _contact_found(PhysicsBody *p_body_a, PhysicsBody *p_body_b, const Vector3 &p_normal);

	// Without a broad phase every operation reports and does nothing.
	bool lacks_broad_phase() const;
	// Integrates every body that can process, forces or velocities.
	void integrate(bool p_velocities, real_t p_dt);
	void notify_owners();
	// Takes the entries of the bodies that left during the step out of
	// body_list, once the step is over.
	void drop_left_bodies();

public:
	// The broad phase is handed the body; a pure-collision body needs no
	// volume, any other one does. A body destroyed by its own answers is
	// not registered.
	virtual void register_body(PhysicsBody *p_body);
	virtual void remove_body(PhysicsBody *p_body);
	// dt is in seconds: a dt that is not a finite number above 0 is refused.
	virtual void process(real_t p_dt);
	virtual PhysicsBody *intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal, int p_flags_mask = PhysicsBody::FLAGS_ALL);
	virtual void intersect_volume_and_fetch_contacts(IRef<Volume> p_volume, const Matrix4 &p_transform, const Vector3 &p_motion, BroadPhase::ContactData *p_contacts, int *p_count, int p_max, int p_flags_mask = PhysicsBody::FLAGS_ALL);
	// The world lets go of its bodies (each `_ps` becomes null) and destroys
	// its broad phase; the bodies live on.
	virtual ~Physics();

	// The sum of the separations of the volume's contacts, up to 32 of them.
	Vector3 intersect_volume_and_fetch_separation(IRef<Volume> p_volume, const Matrix4 &p_transform, const Vector3 &p_motion, int p_flags_mask = PhysicsBody::FLAGS_ALL);

	PhysicsWorldSettings *get_world_settings() { return &world_settings; }
	BroadPhase *get_broad_phase() { return broad_phase; }
	const List<PhysicsBody *> &get_body_list() const { return body_list; }
	const List<Collision> &get_collision_list() const { return collision_list; }
	int get_iterations() const { return iterations; }
	// True from the start of `process` to its end: whatever the step calls
	// (a body's hook, an owner's notification) sees it set.
	bool is_processing() const { return processing; }
	// True while register_body or a query (intersect_segment,
	// intersect_volume_and_fetch_contacts) runs: the bodies' answers (a
	// script's overrides) see it set.
	bool is_asking_bodies() const { return asking > 0; }

	explicit Physics(int p_iterations);
	Physics(const Physics &) = delete;
	Physics &operator=(const Physics &) = delete;
};
