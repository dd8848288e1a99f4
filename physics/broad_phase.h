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
//
// A freed pair's block (with its solver plan) is kept, up to
// SPARE_PAIRS_KEPT of them, and the next pair is constructed in it: in a
// pile, bodies come to touch and part on every step, and the allocator
// would otherwise take and give back two blocks for each. A pair made in a
// kept block is constructed afresh, exactly as a new one; only the plan's
// block comes along, and a plan is written whole before a pass reads it.
// The kept blocks go back to the pool with the broad phase.
#pragma once

#include "collision/volume_separator.h"
#include "physics/narrow_pair.h"
#include "physics/scratch_array.h"
#include "types/list.h"
#include "types/signals/signals.h"

class PhysicsBody;

class BroadPhase : public SignalTarget {
	enum {
		SPARE_PAIRS_KEPT = 1024, // freed pairs' blocks kept for the next pairs
	};
	// A freed pair's block, the pair destroyed, kept with its plan's block.
	struct SparePair {
		SparePair *next;
		void *plan; // the pair's NarrowPair::Plan, or null
	};

	// The pairs in the order of get_pair_list, for a broad phase that keeps
	// them so (see keep_pair_order): each with the number it was made
	// under, numbers rising; a pair that went leaves a null pair until the
	// next copy_pair_order packs the array.
	struct OrderedPair {
		Uint64 number;
		NarrowPair *pair;
	};
	ScratchArray<OrderedPair> ordered_pairs;
	bool order_kept = false; // ordered_pairs holds every pair of the list
	bool order_packed = true; // ordered_pairs holds no null pair

	int hold_depth = 0; // hold_pairs calls not yet released
	ScratchArray<NarrowPair *> held_pairs; // dropped while held: freed at the outermost release
	SparePair *spare_pairs = nullptr; // the last freed first
	int spare_count = 0; // blocks in spare_pairs, at most SPARE_PAIRS_KEPT

	// Destroys the pair and keeps its blocks, or gives them back when
	// enough are kept.
	void free_pair(NarrowPair *p_pair);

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

	// Freed pairs' blocks kept for reuse.
	int get_spare_pair_count() const { return spare_count; }

	// Fills r_pairs (emptied first) with the pairs in the order of
	// get_pair_list, read from an array instead of the list's scattered
	// nodes, when the broad phase keeps one; false when it does not or the
	// pool refuses r_pairs room, and the caller walks the list.
	bool copy_pair_order(ScratchArray<NarrowPair *> &r_pairs);

protected:
	// A new pair (NarrowPair's constructor with these arguments), in a kept
	// block when there is one; null when the pool refuses one.
	NarrowPair *make_pair(PhysicsBody *p_io, PhysicsBody *p_jo, VolumeSeparatorTable *p_separator_table);
	// Frees a pair from make_pair that was never handed out.
	void drop_new_pair(NarrowPair *p_pair);
	// For a broad phase that keeps its pairs' order for copy_pair_order: a
	// pair put at the end of its list is appended under a number above
	// every earlier one, and a pair taken out of the list is dropped under
	// its number. An append the pool refuses ends the keeping for good.
	void keep_pair_order();
	void order_append(Uint64 p_number, NarrowPair *p_pair);
	void order_drop(Uint64 p_number);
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
