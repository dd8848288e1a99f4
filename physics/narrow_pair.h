// NarrowPair: the contacts of two bodies the broad phase found close, and
// the sequential-impulse solver that resolves them.
//
// Every step of the world, for every pair:
//   pre_solve(dt)  the contacts are rebuilt from scratch: from the
//                  separator the table chose for the two volumes, or from
//                  the pure-collision body's own collide_volume; each one
//                  gets its normal and effective mass, both bodies hear of
//                  it (notify_contact), and when either body has an owner
//                  the world's contact callback records it;
//   solve()        run `iterations` times: per contact, an accumulated
//                  normal impulse that never goes below 0, with a bias that
//                  pushes penetrating bodies apart (none in a step under a
//                  millisecond), then friction along the
//                  current sliding direction, bounded by the normal impulse.
// There is no restitution and no warm starting. The world runs its passes
// over all its pairs through Passes, which gives the results of solve_pass,
// which gives the results of solve() on each pair in turn.
//
// `body_a` is always the older body (the lower serial); a contact's normal
// points from body_a into body_b. At most MAX_CONTACTS contacts are kept;
// further ones replace the stored contact that crowds its neighbours most,
// never the first.
//
// The bodies' operations are virtual and may run a script, which may remove
// bodies from the world. The broad phase then marks the pair removed and
// keeps its memory until the step has finished with it; the pair stops
// touching its bodies as soon as it sees the mark.
#pragma once

#include "collision/volume_separator.h"
#include "physics/scratch_array.h"
#include "types/signals/method.h"

class PhysicsBody;
class BroadPhase;

class NarrowPair : public VolumeContactHandler {
	friend class BroadPhase;

public:
	enum {
		MAX_CONTACTS = 8,
	};

	struct ContactData {
		Vector3 point_a; // on body_a, world space
		Vector3 point_b; // on body_b, world space
		Vector3 local_a; // the first incoming point in body_a's frame: recognises repeats
		Vector3 local_b; // the second incoming point in body_b's frame
		Vector3 midpoint; // (point_a + point_b) / 2
		real_t depth = 0; // |point_b - point_a|
		Vector3 normal; // unit, from point_b to point_a; set by pre_solve
		real_t normal_impulse = 0; // accumulated, never negative
		real_t tangent_impulse = 0; // accumulated along the current sliding direction
		real_t normal_mass = 0; // 1 / effective mass along the normal; 0: no response, skipped
	};

	// Set by the world when the pair is made; called with (body_a, body_b,
	// normal) for each contact of a step whose bodies have an owner.
	Method3<PhysicsBody *, PhysicsBody *, const Vector3 &> contact_callback;

private:
	int contact_count = 0; // valid entries of `contacts`
	ContactData contacts[MAX_CONTACTS];
	real_t friction = 1.0; // of the current step
	PhysicsBody *body_a;
	PhysicsBody *body_b;
	VolumeSeparator *separator = nullptr; // null when a pure-collision body makes the contacts
	bool swapped = false; // set while body_b, pure collision, delivers (its point, body_a's point)
	real_t dt = 0; // of the latest pre_solve
	bool removed = false; // the broad phase has dropped the pair: touch neither body again
	// What a pass reads of every pair first, together: whether the plan
	// holds and which lane it runs in.
	bool planned = false; // the plan holds this step's state
	int plan_lane = 0; // the Lane of the planned bodies' kinds
	int planned_count = 0; // valid entries of the plan's contacts
	Uint64 plan_epoch = 0; // solver_epoch when the plan was made
	// The velocities a planned pass moves, body_a's then body_b's; null for
	// a body it does not move. Two pairs that name one are never side by side.
	const Vector3 *moved[2] = { nullptr, nullptr };

	// The contact that a new one (whose midpoint is p_midpoint) replaces
	// when all are taken; -1 drops the new one.
	int reduce(const Vector3 &p_midpoint) const;
	// Fills `contacts` for the step and gives the pair's friction; false
	// when the step makes none (no separator) or the pair was removed.
	bool generate_contacts(real_t &r_friction);
	// The contacts the pure-collision body reports for the other's volume,
	// with the other's friction unless the pure body overwrites it.
	bool generate_pure_contacts(PhysicsBody *p_pure, PhysicsBody *p_other, real_t &r_friction);

	// Each reads both bodies and stops as soon as a read has removed the
	// pair, answering false: the other body may be gone by then.
	bool read_transforms(Matrix4 &r_transform_a, Matrix4 &r_transform_b);
	bool read_offsets(const ContactData &p_contact, Vector3 &r_offset_a, Vector3 &r_offset_b);
	bool read_relative_velocity(const Vector3 &p_offset_a, const Vector3 &p_offset_b, Vector3 &r_velocity);
	bool read_response(real_t &r_inv_mass_a, Matrix4 &r_inv_inertia_a, real_t &r_inv_mass_b, Matrix4 &r_inv_inertia_b);

	class AskedBodies;
	// One solver pass over the contacts of a pair that has a body other
	// than the engine's own: every read and push asks the bodies.
	template <class Bodies>
	void solve_contacts(Bodies &p_bodies);

	// A pair of the engine's own bodies (exactly RigidBody or StaticBody)
	// is read once per step, at its first pass, into a plan that the later
	// passes reuse: what no pass changes (placements, masses, inertias, a
	// fixed body's velocities, the contacts' offsets and biases) is taken
	// and computed once, with the same arithmetic each pass used to repeat.
	// Only a script can change those values while the passes run, and a
	// script runs only through a body that is not one of the engine's own:
	// each pass over such a body moves `solver_epoch` on, and a plan made
	// before that is made again.
	enum BodyKind {
		KIND_MOVING, // a rigid body that impulses move (inverse mass not 0)
		KIND_FIXED, // one they never move: its velocities are read once
		KIND_STILL, // fixed, without velocity or inertia: adds nothing to a pass
	};
	struct SolverBody {
		Vector3 *linear = nullptr; // the rigid body's own when moving, else &fixed_linear
		Vector3 *angular = nullptr;
		Vector3 fixed_linear;
		Vector3 fixed_angular;
		Vector3 origin;
		real_t inv_mass = 0;
		Matrix4 inv_inertia;
		int kind = KIND_FIXED;
	};
	// Laid out as three rows of four numbers: the four-lane pass loads each
	// row of four pairs' contacts at once and turns them into columns.
	struct SolverContact {
		Vector3 normal; // the contact's, copied: no pass changes it
		real_t bias = 0; // the push-apart velocity of the penetration
		Vector3 offset_a; // from body_a's origin to point_a
		real_t normal_mass = 0; // the contact's, copied
		Vector3 offset_b;
		int index = 0; // into `contacts`; only contacts with a response are planned
	};
	// In a block of its own, made at the first plan: with it the pair
	// would be too large for the allocator's quick sizes, and pairs are
	// made as often as bodies come to touch.
	struct Plan {
		SolverBody a;
		SolverBody b;
		SolverContact contacts[MAX_CONTACTS]; // the first planned_count are valid
	};
	Plan *plan = nullptr;

	// One body's side of a planned pass, by its kind.
	template <int KIND>
	struct PlannedSide;
	// One planned pair's pass, a contact at a time.
	template <int KIND_A, int KIND_B>
	struct PlannedLane;
	template <class First, class Second>
	static void solve_side_by_side(NarrowPair &p_first, int p_first_count, NarrowPair &p_second, int p_second_count);
	// The planned passes solve_pass can run side by side with another.
	enum Lane {
		LANE_NONE, // not planned for this step, removed, or with a fixed body
		LANE_STILL_MOVING,
		LANE_MOVING_STILL,
		LANE_MOVING_MOVING,
		LANE_COUNT,
		LANE_EMPTY, // planned without contacts: a pass changes nothing
		LANE_ALONE, // planned with a fixed body: run by itself
	};
	int planned_lane() const;
	template <class Lane>
	static void solve_four_side_by_side(NarrowPair *const *p_pairs);
	// Asks the processor for what the pass reads next, from p_from on.
	static void prefetch_ahead(NarrowPair *const *p_pairs, int p_from, int p_count);
	// Two to four planned pairs of p_lane, side by side.
	static void solve_group(int p_lane, NarrowPair *const *p_pairs, int p_count);
	// The same four passes, each number of the four pairs in one lane of
	// the processor's four-wide registers: every lane computes exactly what
	// PlannedLane computes for its pair. What the passes read of the pairs
	// is laid out in a QuadRecord and its rows, lane k for the k-th pair; a
	// lane without a pair repeats the first pair's bodies, and a lane past
	// its pair's contacts holds zeros, and neither is ever given back.
	struct QuadBody {
		alignas(16) real_t inertia[4][3][4]; // [column][row][lane] of the inverse inertia
		alignas(16) real_t inv_mass[4];
		Vector3 *linear_of[4]; // the velocities the pass moves; unused for a still body
		Vector3 *angular_of[4];
	};
	struct QuadRecord {
		QuadBody a;
		QuadBody b;
		alignas(16) real_t friction[4]; // 0 in a lane without a pair
		alignas(16) int counts[4]; // planned contacts of each lane's pair
		int lane = LANE_NONE; // the pairs' Lane
		int pair_count = 0; // lanes from this on have no pair
		int row_count = 0; // the most contacts of the four
		int first_row = 0; // into the rows a Passes keeps
		// The next quad a Passes keeps has the same lane and moves none of
		// this one's bodies: the later passes run the two side by side.
		bool joins_next = false;
		bool joined = false; // the second of two run side by side
	};
	// The i-th planned contact of each of the four pairs, and the impulses
	// the passes accumulate for it; they go back into the pairs' contacts
	// once the passes are done.
	struct QuadRow {
		enum {
			NORMAL_X,
			NORMAL_Y,
			NORMAL_Z,
			BIAS,
			OFFSET_A_X,
			OFFSET_A_Y,
			OFFSET_A_Z,
			NORMAL_MASS,
			OFFSET_B_X,
			OFFSET_B_Y,
			OFFSET_B_Z,
			NORMAL_IMPULSE,
			TANGENT_IMPULSE,
			VALUES,
		};
		alignas(16) real_t lanes[VALUES][4];
		ContactData *contact_of[4]; // null in a lane past its pair's contacts
	};
	// Fills p_quad and its first p_quad.row_count rows (room for
	// MAX_CONTACTS) from two to four planned pairs of p_lane.
	static void make_quad(int p_lane, NarrowPair *const *p_pairs, int p_count, QuadRecord &r_quad, QuadRow *r_rows);
	// One pass over a quad: the pairs' velocities and the rows' impulses move.
	static void run_quad(const QuadRecord &p_quad, QuadRow *p_rows);
	// The rows' impulses into the pairs' contacts.
	static void give_impulses(const QuadRecord &p_quad, const QuadRow *p_rows);
	template <int KIND>
	struct QuadSide;
	template <int KIND_A, int KIND_B>
	struct QuadPass;
	template <int KIND_A, int KIND_B>
	static void run_quad_of(const QuadRecord &p_quad, QuadRow *p_rows);
	// Two quads of one lane that move no body in common, a contact of each
	// in turn: each quad's contacts wait on the one before (they push the
	// same bodies), and the processor overlaps the two chains.
	template <int KIND_A, int KIND_B>
	static void run_quads_of(const QuadRecord &p_first, QuadRow *p_first_rows, const QuadRecord &p_second, QuadRow *p_second_rows);
	static void run_quads(const QuadRecord &p_first, QuadRow *p_first_rows, const QuadRecord &p_second, QuadRow *p_second_rows);
	// Whether a body one quad moves is one the other moves.
	static bool quads_share_moved(const QuadRecord &p_first, const QuadRecord &p_second);
	// Whether a body that a planned pass moves in p_pair is one of the p_count
	// in p_moved.
	static bool shares_moved(const NarrowPair &p_pair, const Vector3 *const *p_moved, int p_count);
	// Moved on before every pass over a pair with a body other than the
	// engine's own; a plan made at another epoch is made again.
	static Uint64 get_solver_epoch();
	// False when either body is not one of the engine's own.
	bool make_plan();
	// Makes the plan when both bodies are the engine's own and collidable,
	// as solve() would before its pass; false, having changed nothing,
	// when they are not. Between this and the pass only planned passes may
	// run: they change no value a plan reads.
	bool plan_plain();
	template <int KIND_A, int KIND_B>
	void solve_planned();

public:
	// One contact from a separator or a pure-collision body: p_pair[0] on
	// the first volume, p_pair[1] on the second. A count of 0 adds nothing.
	void add_contact(const Vector3 *p_pair, int p_count) override;
	void pre_solve(real_t p_dt);
	void solve();
	// One solver pass over p_count pairs: solve() on each pair that is not
	// removed, in their order. Up to four pairs in a row whose plans hold
	// and that share no body the pass moves are run side by side, which
	// changes no value: none reads what another writes. Planned pairs
	// without contacts between them are passed over: their pass does
	// nothing.
	static void solve_pass(NarrowPair *const *p_pairs, int p_count);

	// The solver stage of a step: p_iterations passes over the step's pairs
	// as solve_pass makes them, with the same results. The first pass keeps
	// what it finds for the others: which planned pairs run side by side,
	// and their bodies' masses and inertias and their contacts' normals,
	// offsets, biases and impulses, laid out in the order a pass reads them,
	// where a pass would otherwise go through every pair and its plan again.
	// A pass over a body that is not one of the engine's own (which may run
	// a script) makes plans again, and the passes from then on are made as
	// solve_pass makes them. p_pairs names each pair once, as the world's
	// list does: what is kept of a pair is its only copy during the passes.
	// The world keeps one for its storage, which stays between steps.
	class Passes {
		friend class NarrowPair;
		struct Entry {
			int begin; // the pairs [begin, end) of one turn or of several
			int end;
			int quad; // into `quads` for a group, -1 for pairs solved one by one
		};
		ScratchArray<Entry> entries;
		ScratchArray<QuadRecord> quads;
		ScratchArray<QuadRow> rows;
		bool kept = false; // `entries` hold this step's first pass, and the rows its impulses
		int kept_to = 0; // the pairs before this are in `entries`

		// Keeps a group of pairs [p_begin, p_end) and solves it from where
		// it is kept; false, having solved nothing, when the pool refuses.
		bool keep_quad(const QuadRecord &p_quad, const QuadRow *p_rows, int p_begin, int p_end);
		void keep_pairs(int p_begin, int p_end);
		// The kept impulses into the pairs' contacts; nothing is kept then.
		void stop();

	public:
		void solve(NarrowPair *const *p_pairs, int p_count, int p_iterations);
	};

private:
	// One turn of a pass from the p_index-th pair: a group side by side, a
	// pair alone, or two side by side; gives the index of the first pair it
	// left. With p_passes, a group of two to four is kept there and solved
	// from there.
	static int solve_from(NarrowPair *const *p_pairs, int p_index, int p_count, Passes *p_passes);

public:
	PhysicsBody *get_body_a() const { return body_a; }
	PhysicsBody *get_body_b() const { return body_b; }
	int get_contact_count() const { return contact_count; }
	// p_index is not checked: 0 <= p_index < get_contact_count().
	const ContactData &get_contact(int p_index) const { return contacts[p_index]; }
	real_t get_friction() const { return friction; }
	VolumeSeparator *get_separator() const { return separator; }
	bool is_removed() const { return removed; }

	// p_io and p_jo in the broad phase's order; the bodies are ordered by
	// age, then the separator is looked up in the broad phase's order. When
	// a body's answer destroyed either body, the pair is left without a
	// separator, for its maker to drop.
	NarrowPair(PhysicsBody *p_io, PhysicsBody *p_jo, VolumeSeparatorTable *p_volume_separator);
	~NarrowPair() override;
	NarrowPair(const NarrowPair &) = delete;
	NarrowPair &operator=(const NarrowPair &) = delete;
};
