// BroadPhaseBasic: the broad phase of this engine, over an octree of body
// boxes and the separator table.
//
//   add_body       files the body's box in the octree and follows the
//                  body's transform_changed to move it (a box flat on some
//                  axis, such as a floor of triangles lying in one plane,
//                  is filed a little thick: the octree keeps no flat box);
//   update_pairs   each body that can move (inverse mass not 0, not pure
//                  collision) asks what touches its box (the grid, which
//                  answers as the octree does, when all it finds are the
//                  body's pairs; else the octree, in its order); every
//                  touching body it has a separator for, or that is pure
//                  collision, gets a pair (one per two bodies, announced
//                  through new_pair); pairs neither confirmed by this pass
//                  nor still touching go;
//   sweep_fast_bodies  a body that covers a third of its own extent in one
//                  step casts its leading point along its motion and, about
//                  to cross a surface, gets the velocity that ends its step
//                  just in front of it. That cast starts 0.01 ahead of the
//                  body, so it misses a wall the body already touches (as it
//                  does after being stopped) and sees no face inside one;
//                  so the body is then also kept out of every immovable
//                  body: on segments from its centre (kept out of every
//                  wall) to its leading point, along the leading point's
//                  path and along the centre's, the first face met against
//                  the motion fast enough to be passed in this step loses
//                  the speed into it that would take the body past it, as a
//                  contact would;
//   the queries    the nearest body hit by a segment (through the octree),
//                  and the contacts of a placed volume with every body.
//
// Pairs are keyed by the bodies' serial numbers, the older body first, so
// the key order is the same in every run whatever the addresses are.
//
// Every body operation is virtual and may run a script that removes bodies
// (or destroys them). While a walk over the bodies or over a query's results
// runs, a removed body's record stays where it is, marked dead (its `body`
// null), and goes when the outermost walk ends; its pairs go at once, held
// by the base class until no walk needs them. Each walk reads a body again
// only after checking that its record is still alive.
#pragma once

#include "collision/concave_separator.h"
#include "collision/gjk_separator.h"
#include "collision/sat_separators.h"
#include "physics/broad_phase.h"
#include "physics/broad_phase_grid.h"
#include "physics/scratch_array.h"
#include "types/math/octree.h"
#include "types/table.h"

class BroadPhaseBasic : public BroadPhase {
public:
	enum {
		MAX_QUERY_RESULTS = 128, // octree results per query; further bodies are not seen by it
		MAX_SWEEP_ROUNDS = 4, // walls one body is kept out of in one step (a corner takes two)
		PARTNERS_KEPT = 16, // pairs of one body whose other bodies its record lists
		SPARE_ENTRIES_KEPT = 1024, // entries of pairs that went, kept for the next pairs
		PREFETCH_BODY_LINES = 6, // cache lines of a body the sweep reads
	};

	struct PairData;

	// The octree value of one added body, and the receiver of the body's
	// transform_changed: one receiver per body, as a receiver keeps a record
	// per signal and a single one for every body would search a list as
	// long as the world on each connect and disconnect.
	struct BodyData : public SignalTarget {
		BroadPhaseBasic *broad_phase = nullptr;
		PhysicsBody *body = nullptr; // null once removed while a walk ran
		Uint64 serial = 0; // the body's, kept here where the octree's walks already look
		int grid_slot = -1; // its box's slot in `grid`; -1 when the grid refused one
		bool shapeless = false; // its box, as last filed, touches nothing: the sweep passes it by
		List<BodyData *>::Iterator *bodies_node = nullptr; // its entry in `bodies`
		List<PairData *> pairs; // every pair that holds the body
		// While `pairs` holds at most PARTNERS_KEPT, the first pairs.size()
		// are its pairs' other bodies with the entries, in no order: looking
		// a result up here reads no pair.
		struct Partner {
			BodyData *body;
			PairData *entry;
		} partners[PARTNERS_KEPT];
		// While update_pairs reads the results of one body's query with more
		// pairs: the query's number when this body has a pair with the
		// asking body, and that pair's entry.
		Uint64 partner_query = 0;
		PairData *partner_entry = nullptr;

		void moved() { broad_phase->_body_moved(this); }
	};

	// Two serial numbers, the lower first.
	struct PairKey {
		Uint64 first = 0;
		Uint64 second = 0;

		Uint32 hash() const;
		bool operator==(const PairKey &p_other) const { return first == p_other.first && second == p_other.second; }
		bool operator<(const PairKey &p_other) const { return first < p_other.first || (first == p_other.first && second < p_other.second); }
	};

	struct PairData {
		int slot = -1; // in `entries` and `entry_stamps`; -1 while in neither
		Uint64 number = 0; // the pair's in the order kept for copy_pair_order
		NarrowPair *pair = nullptr; // owned
		List<NarrowPair *>::Iterator *element = nullptr; // the pair's node in pair_list
		PairKey key;
		BodyData *first = nullptr; // the records of the two bodies, in key order
		BodyData *second = nullptr;
		List<PairData *>::Iterator *first_node = nullptr; // this entry in first->pairs
		List<PairData *>::Iterator *second_node = nullptr;
	};

private:
	class Walk;

	Octree<BodyData> octree;
	// The same filed boxes, for the query that only confirms a body's
	// pairs; kept beside the octree wherever it files, moves or erases.
	BroadPhaseGrid<BodyData> grid;
	List<BodyData *> bodies; // in the order they were added
	Table<PairKey, PairData *> pair_table;
	List<NarrowPair *> pair_list; // in creation order
	// The pair table's entries, in no order, and beside each the pass_stamp
	// of the last update_pairs that found it: prune reads the stamps in a
	// row, and only the entries it looks at. An entry's `slot` is its index
	// in both; the last entry takes the place of one that goes.
	ScratchArray<PairData *> entries;
	ScratchArray<int> entry_stamps;
	Table<PhysicsBody *, BodyData *> body_index; // each added body's record

	// The table holds the seven members below in the order the constructor
	// registers them, which decides the dispatch.
	VolumeSeparatorTable separator_table;
	SphereSeparator sphere_separator;
	PlaneSeparator plane_separator;
	ConvexSeparator convex_separator;
	SphereConvexSeparator sphere_convex_separator;
	PillConvexSeparator pill_convex_separator;
	ConcaveSeparator concave_separator;
	GJK_Separator gjk_separator;

	int pass_stamp = 0; // update_pairs calls so far
	Uint64 pairs_made = 0; // numbers the pairs in the order kept for copy_pair_order
	Uint64 partner_queries = 0; // queries update_pairs has read so far
	// Entries whose stamp is pass_stamp; when all are, prune has nothing to
	// look at.
	int confirmed = 0;
	int walk_depth = 0; // walks running now
	int dead_bodies = 0; // records marked dead and still in `bodies`

	// The entries of pairs that went, for the next pairs (bodies come to
	// touch and part on every step of a pile); freed with the broad phase.
	ScratchArray<PairData *> spare_entries;
	// An unconfirmed pair prune looks at; the list keeps its block between
	// passes.
	struct Stale {
		PairKey key;
		NarrowPair *pair;
		bool operator<(const Stale &p_other) const { return key < p_other.key; }
	};
	ScratchArray<Stale> stale_pairs;
	bool pruning = false; // prune runs: an inner one lists apart

	static PairKey key_of(Uint64 p_a, Uint64 p_b);
	// Files the body's new box.
	void _body_moved(BodyData *p_data);
	// Makes the pair of the two bodies when they qualify, or confirms it.
	void find_pair(BodyData *p_data, BodyData *p_other);
	// Confirms the pairs of the body with the query's results when every
	// one is a pair the body has, which asks nobody anything; false, with
	// nothing confirmed, when a result is new to it.
	bool confirm_known_pairs(BodyData *p_data, BodyData *const *p_results, int p_count);
	void confirm(PairData *p_entry);
	// Asks the processor for what the body's query reads first.
	void prefetch_query(BodyData *p_data);
	// Keep `partners` with `pairs`, called once the entry is in (or out of)
	// the body's `pairs`.
	static void add_partner(BodyData *p_data, BodyData *p_other, PairData *p_entry);
	static void remove_partner(BodyData *p_data);
	// Drops the unconfirmed pairs whose boxes no longer touch.
	void prune();
	// Unlinks the entry everywhere and discards its pair.
	void destroy_pair(PairData *p_entry);
	// A fresh entry, a kept one when there is one; null when the pool
	// refuses one.
	PairData *new_entry();
	void free_entry(PairData *p_entry);
	// Puts the entry in `entries` with stamp 0; false, with nothing
	// listed, when the pool refuses the room.
	bool list_entry(PairData *p_entry);
	void unlist_entry(PairData *p_entry);
	// Frees the records marked dead once no walk runs.
	void bury_dead_bodies();
	// After the leading point's sweep: keeps a fast body that is about to
	// get into an immovable body (or further into one it touches) out of it,
	// removing its speed into the face it meets as a contact would.
	void keep_out_of_immovable_bodies(BodyData *p_data, real_t p_dt, real_t p_inv_mass);
	// The first point of the volume's support feature along the axis; false
	// when asking removed the body.
	bool support_point(BodyData *p_data, Volume &p_volume, const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 &r_point);
	struct WallFilter;
	struct AnyHit;
	// The nearest hit of the segment among the bodies the mask and the
	// filter let through (is_candidate before the body's segment test,
	// is_stop on the normal it gives), the point and normal written as
	// intersect_segment writes them. The caller holds a walk; a filter
	// checks that its own calls left the body it asks about alive.
	template <class Filter>
	BodyData *cast_segment(const Vector3 &p_from, const Vector3 &p_to, int p_flags_mask, const Filter &p_filter, Vector3 &r_point, Vector3 &r_normal);
	// Whether a query with the mask sees the live body: collidable, with a
	// flag in common; false too when asking removed it.
	bool is_seen(BodyData *p_data, int p_flags_mask);

	static BroadPhase *create_func();

public:
	// Installs this broad phase's creator as BroadPhase::create_func.
	static void register_driver();

	VolumeSeparatorTable *get_separator_table() override;
	// A body added twice is refused: one record per body.
	void add_body(PhysicsBody *p_body) override;
	// Destroys the body's pairs, forgets it and clears its transform_changed
	// of every receiver, ours and anyone else's.
	void remove_body(PhysicsBody *p_body) override;
	List<NarrowPair *> *get_pair_list() override;
	void sweep_fast_bodies(real_t p_dt) override;
	void update_pairs() override;
	PhysicsBody *intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal, int p_flags_mask) override;
	// A null array or count is refused and nothing is written; a null
	// volume gives 0 contacts. The motion is not used.
	void intersect_volume_and_fetch_contacts(IRef<Volume> p_volume, const Matrix4 &p_transform, const Vector3 &p_motion, ContactData *p_contacts, int *p_count, int p_max, int p_flags_mask) override;
	~BroadPhaseBasic() override;

	// The pair of the two bodies, in either order; null when there is none.
	NarrowPair *get_pair(PhysicsBody *p_a, PhysicsBody *p_b) const;
	int get_pass_stamp() const { return pass_stamp; }
	int get_body_count() const { return body_index.size(); }

	BroadPhaseBasic();
};
