// PhysicsBody: everything the world, the broad phase and the narrow pairs
// know of a simulated object: its material, mass properties, placement,
// volume, velocities, impulse response, contact notices and integration.
// RigidBody (rigid_body.h) is the dynamic body, StaticBody (static_body.h)
// the immovable one and CharacterBody (character_body.h) the walking one;
// the game's map collision implements the same interface.
//
// The virtual operations keep the order below (slots 0 to 23) because
// scripts derive from the body classes and override them by slot.
//
// A pure-collision body (the map) never moves and makes its own contacts:
// collide_volume reports the contacts of a volume placed at a transform
// against itself, each pair as (point on this body, point on the volume),
// and may overwrite the friction and bounce it is handed.
//
// Bodies belong to their creators. A world (Physics) and its broad phase
// only point at them: the world records itself in `_ps` while the body is
// registered, and a registered body that is destroyed leaves its world
// first. Each concrete class leaves it at the start of its own destructor
// (leave_world), while the body is whole: a script world's remove_body may
// ask the body anything. PhysicsBody's destructor leaves it only for a
// class that did not, and then no world may ask the body anything: only
// PhysicsBody's part of it is left. Every body takes a serial number when it is made; pairs of bodies
// are ordered by it (the older body first), never by address, so a scene
// steps the same way in every run.
#pragma once

#include "collision/volume.h"
#include "types/gone_notice.h"
#include "types/list.h"
#include "types/signals/signals.h"

class BodyWatch;
class Physics;
class VolumeContactHandler;

class PhysicsBody {
	friend class BodyWatch;
	friend class Physics;

	Physics *_ps = nullptr; // the world that registered the body; written by the world only
	List<PhysicsBody *>::Iterator *_ps_node = nullptr; // the body's entry in that world's list
	Uint64 serial; // from a process-wide counter: a later body has a higher one
	GoneWatchList watches; // the watches naming the body, told when it is destroyed
	bool node_part = false; // made and freed by a node (a collision node, a map's render node)

public:
	enum {
		FLAG_STATIC = 1,
		FLAG_DYNAMIC = 4,
		FLAG_INFLUENCE = 8, // takes part in contacts, but a character never stands on it
		FLAGS_ALL = -1,
	};

	// Emitted after integration or a teleport has moved the body; the broad
	// phase keeps the body's box current through it. set_transform alone
	// does not emit it.
	Signal<Method> transform_changed;

	Physics *get_world() const { return _ps; }
	Uint64 get_serial() const { return serial; }

	// The body of a node (a collision or rigid body node, a map's render
	// node): scripts reach it through the node or a world's query, and the
	// node frees it, so a script's delete of it is refused.
	void set_node_part(bool p_part) { node_part = p_part; }
	bool is_node_part() const { return node_part; }

	virtual real_t get_friction() = 0;
	virtual real_t get_bounce() = 0;
	virtual real_t get_inv_mass() = 0; // 0: immovable
	virtual Matrix4 get_inv_inertia_tensor() = 0;
	virtual int get_flags() = 0;
	virtual Matrix4 get_transform() = 0;
	virtual void set_transform(const Matrix4 &p_transform) = 0;
	virtual IRef<Volume> get_volume() = 0;
	// The body's box in world space.
	virtual Rect3 get_aabb() = 0;
	virtual Vector3 get_linear_velocity() = 0;
	virtual Vector3 get_angular_velocity() = 0;
	// p_point is relative to the body's origin, in world axes.
	virtual Vector3 get_velocity_at_point(const Vector3 &p_point);
	virtual void apply_impulse(const Vector3 &p_point, const Vector3 &p_impulse) = 0;
	// Called by a narrow pair for every contact of a step: the other body,
	// the contact point relative to the other body's origin, and the normal
	// pointing from this body toward the other. Does nothing by default.
	virtual void notify_contact(PhysicsBody *p_other, const Vector3 &p_point, const Vector3 &p_normal);
	// A pair whose bodies are not both collidable applies no impulses.
	virtual bool is_collidable();
	// The world integrates only bodies that can process.
	virtual bool can_process();
	virtual bool is_pure_collision() = 0;
	virtual void collide_volume(IRef<Volume> p_volume, const Matrix4 &p_transform, VolumeContactHandler *p_handler, real_t &r_friction, real_t &r_bounce) = 0;
	// The volume's own segment test at the body's placement. A pure-collision
	// body must bring its own.
	virtual bool intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal);
	// The object told of contacts; none by default.
	virtual IRef<IAPI> get_owner();
	// Nothing in the world reads it.
	virtual bool need_collision_notify();
	virtual void integrate_forces(real_t p_dt) = 0;
	virtual void integrate_velocities(real_t p_dt) = 0;
	virtual ~PhysicsBody();

	PhysicsBody();
	PhysicsBody(const PhysicsBody &) = delete;
	PhysicsBody &operator=(const PhysicsBody &) = delete;

	// Takes the body out of its world, if any, through the world's
	// remove_body, which a script may override: and when that override
	// fails or never calls the world's own removal, through the world's own,
	// for the world must not keep the address of a body that goes. A
	// concrete class's destructor calls it first (a script subclass's too).
	void leave_world();

protected:
	// The weak handle bodies keep their owner in; a null owner gives the
	// empty handle, as a weak handle made from a null one would report.
	static WeakRef<IAPI> weak_owner(const IRef<IAPI> &p_owner);
};

// Tells whether a body was destroyed while the watch lived. A body's
// operations are virtual, a script may override them, and a script may
// destroy bodies: code that calls one body's operations and then touches
// that body (or another) again keeps a watch on each and checks it after
// every call. Watches live on the stack, inside one call; the body keeps
// them as any watched object keeps its GoneWatches.
class BodyWatch : public GoneWatchBase {
public:
	bool is_gone() const { return !get_object(); }

	explicit BodyWatch(PhysicsBody *p_body);
};
