// BroadPhase: the part of a world that knows which bodies are close. It
// keeps the world's bodies in a spatial index, holds one NarrowPair for
// every pair of bodies that may touch (announcing each new one through
// `new_pair`), sweeps fast bodies so they cannot pass through thin
// obstacles, and answers the world's segment and volume queries.
//
// A broad phase is made through `create`, which calls the creator that
// start-up installed (BroadPhaseBasic's); the virtual operations keep the
// order below (slots 0 to 8).
//
// Pairs outlive their removal while a step walks them: between hold_pairs
// and the matching release_pairs, a pair the broad phase drops is marked
// removed (NarrowPair::is_removed) and freed only at the outermost release,
// so a body removed by a script in the middle of a step never leaves the
// step holding a freed pair.
#pragma once

#include "collision/volume_separator.h"
#include "physics/narrow_pair.h"
#include "types/list.h"
#include "types/signals/signals.h"

class PhysicsBody;

class BroadPhase : public SignalTarget {
	int hold_depth = 0; // hold_pairs calls not yet released
	List<NarrowPair *> held_pairs; // dropped while held: freed at the outermost release

public:
	// One result of the volume query.
	struct ContactData {
		Vector3 separation;
		PhysicsBody *body = nullptr; // the body touched
	};

	typedef BroadPhase *(*CreateFunc)();
	// Filled at start-up; null until then.
	static CreateFunc create_func;
	// A new broad phase from create_func, owned by the caller (pool_delete);
	// null, reported, without a creator.
	static BroadPhase *create();

	// Emitted once for every pair the broad phase makes.
	Signal<Method1<NarrowPair *>> new_pair;

	virtual VolumeSeparatorTable *get_separator_table() = 0;
	virtual void add_body(PhysicsBody *p_body) = 0;
	// Also destroys every pair that holds the body.
	virtual void remove_body(PhysicsBody *p_body) = 0;
	// In creation order: the order the world steps them in.
	virtual List<NarrowPair *> *get_pair_list() = 0;
	virtual void sweep_fast_bodies(real_t p_dt) = 0;
	virtual void update_pairs() = 0;
	// The nearest body the segment hits whose flags share a bit with the
	// mask; r_point is the hit, or p_to when there is none.
	virtual PhysicsBody *intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal, int p_flags_mask) = 0;
	// Up to p_max contacts of the volume placed at p_transform with the
	// bodies, their number in *p_count.
	virtual void intersect_volume_and_fetch_contacts(IRef<Volume> p_volume, const Matrix4 &p_transform, const Vector3 &p_motion, ContactData *p_contacts, int *p_count, int p_max, int p_flags_mask) = 0;
	virtual ~BroadPhase();

	void hold_pairs();
	void release_pairs();

protected:
	// Marks the pair removed; frees it now, or at the outermost release
	// while pairs are held. The caller has unlinked it everywhere.
	void discard_pair(NarrowPair *p_pair);
};

// Collects the contacts of the volume query into the caller's array: each
// as the separation between the queried volume's point and the body's,
// `body` being the body under test. Contacts past the array's room are
// dropped without a word.
class SimpleContactHandler : public VolumeContactHandler {
public:
	PhysicsBody *body = nullptr; // the body being tested
	bool body_is_pure = false; // its points then come second
	BroadPhase::ContactData *contacts;
	int *count;
	int maximum;

	void add_contact(const Vector3 *p_pair, int p_count) override;

	// Sets *p_count to 0.
	SimpleContactHandler(BroadPhase::ContactData *p_contacts, int *p_count, int p_maximum);
};
