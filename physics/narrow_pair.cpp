#include "physics/narrow_pair.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <typeinfo>

#include "physics/finite.h"
#include "physics/narrow_pair_solver.h"
#include "physics/physics_body.h"
#include "physics/rigid_body.h"
#include "physics/static_body.h"

// Two incoming points within this squared distance of a stored contact's, in
// the bodies' own frames, are that contact again (0.002 apart).
static const real_t REPEATED_CONTACT_SQUARED = 0.000004f;

static bool has_response(real_t p_effective_mass) {
	return is_finite(p_effective_mass) && p_effective_mass > MIN_EFFECTIVE_MASS;
}

// Steps shorter than this, in seconds, carry no position correction. The
// correction is a velocity, and it stays in the bodies after the step that
// needed it: over a step of 1e-30 s a resting box's 0.05 overlap would leave
// it at some 1e28 m/s, and a step under 1e-40 s past the float range. The
// loop steps a thirtieth of a second; a step under a millisecond is a
// remainder of clock arithmetic, and the overlap it leaves is measured
// again, and corrected, by the next step, whose contacts are rebuilt from
// scratch. Its contacts still stop every approach.
static const real_t MIN_CORRECTION_STEP = 0.001f;

// The velocity that pushes a contact p_depth deep apart over a step of p_dt.
static inline real_t contact_bias(real_t p_depth, real_t p_dt) {
	if (p_dt < MIN_CORRECTION_STEP)
		return 0;
	return (p_depth - 0.0001f) * 0.35f / p_dt;
}

// Adds p_lambda to the contact's normal impulse, which never goes below 0
// (a NaN gives 0 as well); gives the change.
static inline real_t accumulate_normal(NarrowPair::ContactData &p_contact, real_t p_lambda) {
	real_t accumulated = p_contact.normal_impulse + p_lambda;
	if (!(accumulated > 0))
		accumulated = 0;
	real_t delta = accumulated - p_contact.normal_impulse;
	p_contact.normal_impulse = accumulated;
	return delta;
}

// Adds p_lambda to the contact's friction impulse, kept within the normal
// impulse times p_friction; gives the change. One accumulator, although the
// sliding direction turns from iteration to iteration.
static inline real_t accumulate_tangent(NarrowPair::ContactData &p_contact, real_t p_lambda, real_t p_friction) {
	real_t limit = p_contact.normal_impulse * p_friction;
	real_t tangent = p_contact.tangent_impulse + p_lambda;
	if (tangent < -limit)
		tangent = -limit;
	if (tangent > limit)
		tangent = limit;
	real_t delta = tangent - p_contact.tangent_impulse;
	p_contact.tangent_impulse = tangent;
	return delta;
}

// Exactly RigidBody or StaticBody: what the engine's own bodies answer,
// and that none of their operations runs other code.
static bool is_plain(PhysicsBody *p_body) {
	const std::type_info &type = typeid(*p_body);
	return type == typeid(RigidBody) || type == typeid(StaticBody);
}

NarrowPair::NarrowPair(PhysicsBody *p_io, PhysicsBody *p_jo, VolumeSeparatorTable *p_volume_separator) :
		body_a(p_io), body_b(p_jo) {
	if (body_b->get_serial() < body_a->get_serial()) {
		body_a = p_jo;
		body_b = p_io;
	}
	// A script's answer below may destroy either body: then nothing more is
	// asked of them, and the broad phase drops the pair.
	BodyWatch io_watch(p_io);
	BodyWatch jo_watch(p_jo);
	auto gone = [&]() { return io_watch.is_gone() || jo_watch.is_gone(); };
	bool io_pure = p_io->is_pure_collision();
	if (gone())
		return;
	bool jo_pure = p_jo->is_pure_collision();
	if (gone())
		return;
	if (io_pure && jo_pure)
		REPORT("BUG: Narrow Pair of Pure Collisions!");
	if (!io_pure && !jo_pure) {
		IRef<Volume> volume_a = p_io->get_volume();
		if (gone())
			return;
		IRef<Volume> volume_b = p_jo->get_volume();
		if (gone())
			return;
		if (p_volume_separator && !volume_a.is_null() && !volume_b.is_null())
			separator = p_volume_separator->find_separator(*volume_a.ptr(), *volume_b.ptr());
		if (!separator)
			REPORT("BUG: No Separator for NarrowPair ");
	}
}

NarrowPair::~NarrowPair() {
	contact_callback.clear();
	if (plan)
		pool_delete(plan);
}

bool NarrowPair::read_transforms(Matrix4 &r_transform_a, Matrix4 &r_transform_b) {
	r_transform_a = body_a->get_transform();
	if (removed)
		return false;
	r_transform_b = body_b->get_transform();
	return !removed;
}

bool NarrowPair::read_offsets(const ContactData &p_contact, Vector3 &r_offset_a, Vector3 &r_offset_b) {
	Matrix4 transform_a, transform_b;
	if (!read_transforms(transform_a, transform_b))
		return false;
	r_offset_a = p_contact.point_a - transform_a.get_translation();
	r_offset_b = p_contact.point_b - transform_b.get_translation();
	return true;
}

bool NarrowPair::read_relative_velocity(const Vector3 &p_offset_a, const Vector3 &p_offset_b, Vector3 &r_velocity) {
	Vector3 velocity_b = body_b->get_velocity_at_point(p_offset_b);
	if (removed)
		return false;
	Vector3 velocity_a = body_a->get_velocity_at_point(p_offset_a);
	if (removed)
		return false;
	r_velocity = velocity_b - velocity_a;
	return true;
}

bool NarrowPair::read_response(real_t &r_inv_mass_a, Matrix4 &r_inv_inertia_a, real_t &r_inv_mass_b, Matrix4 &r_inv_inertia_b) {
	r_inv_mass_a = body_a->get_inv_mass();
	if (removed)
		return false;
	r_inv_mass_b = body_b->get_inv_mass();
	if (removed)
		return false;
	r_inv_inertia_a = body_a->get_inv_inertia_tensor();
	if (removed)
		return false;
	r_inv_inertia_b = body_b->get_inv_inertia_tensor();
	return !removed;
}

void NarrowPair::add_contact(const Vector3 *p_pair, int p_count) {
	if (p_count <= 0 || !p_pair || removed)
		return;
	planned = false;
	// A NaN would become the contact's normal and depth, and the solver would
	// hand it to both bodies.
	FAIL_IF(!is_finite(p_pair[0]) || !is_finite(p_pair[1]));
	// So would two finite points further apart than a float reaches (a body
	// placed with an enormous scale): an infinite depth, a zero normal, and
	// pushes of 0 x infinity.
	FAIL_IF(!is_finite((p_pair[1] - p_pair[0]).squared_length()));

	// Both are taken before any exchange: they only recognise repeats.
	Matrix4 transform_a = body_a->get_transform();
	if (removed)
		return;
	Matrix4 transform_b = body_b->get_transform();
	if (removed)
		return;
	Vector3 local_a = p_pair[0];
	transform_a.inverse_transform(local_a);
	Vector3 local_b = p_pair[1];
	transform_b.inverse_transform(local_b);

	for (int i = 0; i < contact_count; i++) {
		if ((local_a - contacts[i].local_a).squared_length() < REPEATED_CONTACT_SQUARED && (local_b - contacts[i].local_b).squared_length() < REPEATED_CONTACT_SQUARED)
			return;
	}

	int slot;
	if (contact_count < MAX_CONTACTS) {
		slot = contact_count++;
	} else {
		slot = reduce((p_pair[0] + p_pair[1]) / 2);
		if (slot < 0)
			return;
	}

	ContactData &contact = contacts[slot];
	contact.point_a = swapped ? p_pair[1] : p_pair[0];
	contact.point_b = swapped ? p_pair[0] : p_pair[1];
	contact.local_a = local_a;
	contact.local_b = local_b;
	contact.midpoint = (contact.point_a + contact.point_b) / 2;
	contact.depth = (contact.point_b - contact.point_a).length();
	contact.normal = Vector3();
	contact.normal_impulse = 0;
	contact.tangent_impulse = 0;
	contact.normal_mass = 0;
}

int NarrowPair::reduce(const Vector3 &p_midpoint) const {
	Vector3 centroid;
	for (int i = 0; i < MAX_CONTACTS; i++)
		centroid += contacts[i].midpoint;
	centroid /= real_t(MAX_CONTACTS);

	// Candidate 0 is the new contact; stored contact 0 is no candidate, so it
	// always stays.
	Vector3 candidates[MAX_CONTACTS];
	candidates[0] = p_midpoint;
	for (int k = 1; k < MAX_CONTACTS; k++)
		candidates[k] = contacts[k].midpoint;

	// The closest two; the first pair found wins a tie.
	real_t best = 1e20f;
	int best_i = 0;
	int best_j = 1;
	for (int i = 0; i < MAX_CONTACTS; i++) {
		for (int j = i + 1; j < MAX_CONTACTS; j++) {
			real_t distance = candidates[i].squared_distance_to(candidates[j]);
			if (distance < best) {
				best = distance;
				best_i = i;
				best_j = j;
			}
		}
	}

	// Of the two, the one nearer the centroid adds least to the spread.
	real_t to_centroid_i = candidates[best_i].squared_distance_to(centroid);
	real_t to_centroid_j = candidates[best_j].squared_distance_to(centroid);
	int discarded = to_centroid_j <= to_centroid_i ? best_j : best_i;
	return discarded == 0 ? -1 : discarded;
}

bool NarrowPair::generate_pure_contacts(PhysicsBody *p_pure, PhysicsBody *p_other, real_t &r_friction) {
	r_friction = p_other->get_friction();
	if (removed)
		return false;
	IRef<Volume> volume = p_other->get_volume();
	if (removed)
		return false;
	Matrix4 transform = p_other->get_transform();
	if (removed)
		return false;
	real_t bounce = 0; // handed to the pure body, never used
	// As body_b, the pure body reports (its point, body_a's point):
	// add_contact exchanges them.
	swapped = p_pure == body_b;
	p_pure->collide_volume(volume, transform, this, r_friction, bounce);
	swapped = false;
	return !removed;
}

bool NarrowPair::generate_contacts(real_t &r_friction) {
	bool pure_a = body_a->is_pure_collision();
	if (removed)
		return false;
	if (pure_a)
		return generate_pure_contacts(body_a, body_b, r_friction);
	bool pure_b = body_b->is_pure_collision();
	if (removed)
		return false;
	if (pure_b)
		return generate_pure_contacts(body_b, body_a, r_friction);

	if (!separator)
		return false;
	IRef<Volume> volume_a = body_a->get_volume();
	if (removed)
		return false;
	IRef<Volume> volume_b = body_b->get_volume();
	if (removed)
		return false;
	Matrix4 transform_a = body_a->get_transform();
	if (removed)
		return false;
	Matrix4 transform_b = body_b->get_transform();
	if (removed || volume_a.is_null() || volume_b.is_null())
		return false;
	// The handles keep both volumes alive whatever the separation runs.
	separator->separate(*volume_a.ptr(), transform_a, *volume_b.ptr(), transform_b, this);
	if (removed)
		return false;
	real_t friction_a = body_a->get_friction();
	if (removed)
		return false;
	real_t friction_b = body_b->get_friction();
	if (removed)
		return false;
	r_friction = friction_a * friction_b;
	return true;
}

void NarrowPair::pre_solve(real_t p_dt) {
	planned = false;
	friction = 1.0;
	contact_count = 0;
	if (removed)
		return;
	real_t step_friction = 1.0;
	if (!generate_contacts(step_friction))
		return;
	friction = step_friction;
	dt = p_dt;

	// The engine's own bodies answer every read here the same way at each
	// contact, and nothing this loop calls on them runs other code (the
	// world's callback only records): their placements, masses, inertias
	// and owners are read at the first contact only.
	bool plain = is_plain(body_a) && is_plain(body_b);
	Matrix4 transform_a, transform_b;
	real_t inv_mass_a = 0, inv_mass_b = 0;
	Matrix4 inv_inertia_a, inv_inertia_b;
	bool owned = false;
	for (int i = 0; i < contact_count; i++) {
		ContactData &contact = contacts[i];
		bool ask = i == 0 || !plain;
		if (ask && !read_transforms(transform_a, transform_b))
			return;
		Vector3 offset_a = contact.point_a - transform_a.get_translation();
		Vector3 offset_b = contact.point_b - transform_b.get_translation();
		contact.normal = (contact.point_a - contact.point_b).get_normalized();

		if (ask && !read_response(inv_mass_a, inv_inertia_a, inv_mass_b, inv_inertia_b))
			return;
		const Vector3 &n = contact.normal;
		real_t effective_mass = inv_mass_a + inv_mass_b + n.dot(inv_inertia_a.transform_copy(offset_a.cross(n)).cross(offset_a)) + n.dot(inv_inertia_b.transform_copy(offset_b.cross(n)).cross(offset_b));
		// 0 marks a contact without response, which solve skips: dividing
		// by it would give the bodies infinite impulses.
		contact.normal_mass = has_response(effective_mass) ? 1 / effective_mass : 0;

		body_a->notify_contact(body_b, offset_b, n);
		if (removed)
			return;
		body_b->notify_contact(body_a, offset_a, -n);
		if (removed)
			return;

		if (ask) {
			owned = !body_a->get_owner().is_null();
			if (removed)
				return;
			if (!owned) {
				owned = !body_b->get_owner().is_null();
				if (removed)
					return;
			}
		}
		if (owned)
			contact_callback.call(body_a, body_b, n);
		if (removed)
			return;
	}
}

// The bodies of the pair as the solver reaches them through their
// operations, which may run a script: every read and push stops as soon as
// one has removed the pair.
class NarrowPair::AskedBodies {
	NarrowPair &pair;
	Matrix4 inv_inertia_a;
	Matrix4 inv_inertia_b;

public:
	bool offsets(const ContactData &p_contact, Vector3 &r_offset_a, Vector3 &r_offset_b) { return pair.read_offsets(p_contact, r_offset_a, r_offset_b); }
	bool relative_velocity(const Vector3 &p_offset_a, const Vector3 &p_offset_b, Vector3 &r_velocity) { return pair.read_relative_velocity(p_offset_a, p_offset_b, r_velocity); }
	// p_impulse acts on body_b at p_offset_b, and its opposite on body_a.
	bool push(const Vector3 &p_offset_a, const Vector3 &p_offset_b, const Vector3 &p_impulse_a, const Vector3 &p_impulse_b) {
		pair.body_a->apply_impulse(p_offset_a, p_impulse_a);
		if (pair.removed)
			return false;
		pair.body_b->apply_impulse(p_offset_b, p_impulse_b);
		return !pair.removed;
	}
	bool response(real_t &r_inv_mass_a, const Matrix4 *&r_inv_inertia_a, real_t &r_inv_mass_b, const Matrix4 *&r_inv_inertia_b) {
		r_inv_inertia_a = &inv_inertia_a;
		r_inv_inertia_b = &inv_inertia_b;
		return pair.read_response(r_inv_mass_a, inv_inertia_a, r_inv_mass_b, inv_inertia_b);
	}

	explicit AskedBodies(NarrowPair &p_pair) :
			pair(p_pair) {}
};

// Moved on before every pass over a pair with a body other than the
// engine's own (whose operations may run a script), so that a plan made
// before it is made again. Only compared for equality: wrapping is harmless.
static std::atomic<Uint64> solver_epoch(0);

Uint64 NarrowPair::get_solver_epoch() {
	return solver_epoch.load(std::memory_order_relaxed);
}

// A fixed body with this far to a contact or less stays without effect on
// the friction's effective mass: the offset's cross product with a unit
// direction cannot overflow, so the zero inertia turns it into exact zeros.
static const real_t STILL_REACH = 1e18f;

static bool is_zero_positive(real_t p_value) {
	return p_value == 0 && !std::signbit(p_value);
}

bool NarrowPair::make_plan() {
	if (!plan) {
		// Kept with the pair from its first plan on; without it the pair's
		// bodies are asked.
		plan = pool_new(Plan);
		if (!plan)
			return false;
	}
	PhysicsBody *bodies[2] = { body_a, body_b };
	SolverBody *planned_bodies[2] = { &plan->a, &plan->b };
	for (int i = 0; i < 2; i++) {
		SolverBody &solver = *planned_bodies[i];
		const std::type_info &type = typeid(*bodies[i]);
		if (type == typeid(RigidBody)) {
			// As RigidBody's operations answer, without the calls.
			RigidBody *rigid = static_cast<RigidBody *>(bodies[i]);
			solver.origin = rigid->transform.get_translation();
			solver.inv_mass = rigid->inv_mass;
			solver.inv_inertia = rigid->inv_inertia_tensor;
			if (rigid->inv_mass != 0) {
				solver.kind = KIND_MOVING;
				solver.linear = &rigid->linear_velocity;
				solver.angular = &rigid->angular_velocity;
				continue;
			}
			// An immovable rigid body takes no impulse: nothing in a pass
			// changes its velocities.
			solver.fixed_linear = rigid->linear_velocity;
			solver.fixed_angular = rigid->angular_velocity;
		} else if (type == typeid(StaticBody)) {
			solver.origin = bodies[i]->get_transform().get_translation();
			solver.inv_mass = bodies[i]->get_inv_mass();
			solver.inv_inertia = bodies[i]->get_inv_inertia_tensor();
			solver.fixed_linear = bodies[i]->get_linear_velocity();
			solver.fixed_angular = bodies[i]->get_angular_velocity();
		} else {
			return false;
		}
		solver.kind = KIND_FIXED;
		solver.linear = &solver.fixed_linear;
		solver.angular = &solver.fixed_angular;
	}

	planned_count = 0;
	for (int i = 0; i < contact_count; i++) {
		const ContactData &contact = contacts[i];
		if (!(contact.normal_mass > 0))
			continue;
		SolverContact &solver = plan->contacts[planned_count++];
		solver.index = i;
		solver.normal = contact.normal;
		solver.normal_mass = contact.normal_mass;
		solver.offset_a = contact.point_a - plan->a.origin;
		solver.offset_b = contact.point_b - plan->b.origin;
		solver.bias = contact_bias(contact.depth, dt);
	}

	// A fixed body is still when its velocity at every contact is exactly
	// +0 (a +0 linear velocity plus a zero angular one crossed with a finite
	// offset) and its inertia and inverse mass are 0: a pass then leaves
	// out its terms, whose sum with the other body's changes no value that
	// the pass goes on to use, only, at most, the sign of a zero.
	for (int i = 0; i < 2; i++) {
		SolverBody &solver = *planned_bodies[i];
		if (solver.kind != KIND_FIXED || solver.inv_mass != 0)
			continue;
		bool still = is_zero_positive(solver.fixed_linear.x) && is_zero_positive(solver.fixed_linear.y) && is_zero_positive(solver.fixed_linear.z) && solver.fixed_angular.x == 0 && solver.fixed_angular.y == 0 && solver.fixed_angular.z == 0;
		for (int c = 0; c < 4 && still; c++) {
			for (int r = 0; r < 3; r++)
				still = still && solver.inv_inertia.elements[c][r] == 0;
		}
		for (int k = 0; k < planned_count && still; k++) {
			const Vector3 &offset = i == 0 ? plan->contacts[k].offset_a : plan->contacts[k].offset_b;
			still = std::fabs(offset.x) <= STILL_REACH && std::fabs(offset.y) <= STILL_REACH && std::fabs(offset.z) <= STILL_REACH;
		}
		if (still)
			solver.kind = KIND_STILL;
	}
	for (int i = 0; i < 2; i++)
		moved[i] = planned_bodies[i]->kind == KIND_MOVING ? planned_bodies[i]->linear : nullptr;
	plan_lane = LANE_ALONE;
	if (plan->a.kind == KIND_STILL && plan->b.kind == KIND_MOVING)
		plan_lane = LANE_STILL_MOVING;
	else if (plan->a.kind == KIND_MOVING && plan->b.kind == KIND_STILL)
		plan_lane = LANE_MOVING_STILL;
	else if (plan->a.kind == KIND_MOVING && plan->b.kind == KIND_MOVING)
		plan_lane = LANE_MOVING_MOVING;
	return true;
}

// Matrix4::transform_copy's arithmetic in the same order, written out: in
// the large side-by-side passes the compiler would call it (and the
// functions it calls) out of line.
static PLANNED_INLINE Vector3 transformed(const Matrix4 &p_matrix, const Vector3 &p_v) {
	const real_t(*e)[4] = p_matrix.elements;
	Vector3 res(
			e[0][0] * p_v.x + e[1][0] * p_v.y + e[2][0] * p_v.z,
			e[0][1] * p_v.x + e[1][1] * p_v.y + e[2][1] * p_v.z,
			e[0][2] * p_v.x + e[1][2] * p_v.y + e[2][2] * p_v.z);
	return res + Vector3(e[3][0], e[3][1], e[3][2]);
}

template <int KIND>
struct NarrowPair::PlannedSide {
	// The velocities a pass works on: a moving body's are taken from the
	// body at the start of the pass and given back at its end (no other
	// code runs between), so the contacts of one pass share them in
	// registers.
	Vector3 linear;
	Vector3 angular;
	const SolverBody &body;

	// As PhysicsBody::get_velocity_at_point; a still body's is exactly +0.
	PLANNED_INLINE Vector3 velocity_at(const Vector3 &p_offset) const {
		if (KIND == KIND_STILL)
			return Vector3();
		return linear + angular.cross(p_offset);
	}
	// As RigidBody::apply_impulse; a body that is not moving takes none.
	PLANNED_INLINE void push(const Vector3 &p_offset, const Vector3 &p_impulse) {
		if (KIND != KIND_MOVING)
			return;
		linear += p_impulse * body.inv_mass;
		angular += transformed(body.inv_inertia, p_offset.cross(p_impulse));
	}
	// The body's share of the effective mass along p_t.
	PLANNED_INLINE Vector3 turning(const Vector3 &p_offset, const Vector3 &p_t) const {
		return transformed(body.inv_inertia, p_offset.cross(p_t)).cross(p_offset);
	}

	explicit PlannedSide(const SolverBody &p_body) :
			linear(*p_body.linear), angular(*p_body.angular), body(p_body) {}
	~PlannedSide() {
		if (KIND == KIND_MOVING) {
			*body.linear = linear;
			*body.angular = angular;
		}
	}
};

void NarrowPair::solve() {
	if (removed)
		return;
	if (planned && plan_epoch == solver_epoch.load(std::memory_order_relaxed)) {
		switch (plan->a.kind * 3 + plan->b.kind) {
			case KIND_MOVING * 3 + KIND_MOVING: solve_planned<KIND_MOVING, KIND_MOVING>(); break;
			case KIND_MOVING * 3 + KIND_FIXED: solve_planned<KIND_MOVING, KIND_FIXED>(); break;
			case KIND_MOVING * 3 + KIND_STILL: solve_planned<KIND_MOVING, KIND_STILL>(); break;
			case KIND_FIXED * 3 + KIND_MOVING: solve_planned<KIND_FIXED, KIND_MOVING>(); break;
			case KIND_STILL * 3 + KIND_MOVING: solve_planned<KIND_STILL, KIND_MOVING>(); break;
			default: solve_planned<KIND_FIXED, KIND_FIXED>(); break;
		}
		return;
	}
	if (plan_plain()) {
		solve();
		return;
	}
	bool plain = is_plain(body_a) && is_plain(body_b);
	if (!plain)
		solver_epoch.fetch_add(1, std::memory_order_relaxed);

	bool collidable = body_a->is_collidable();
	if (removed || !collidable) {
		planned = false;
		return;
	}
	collidable = body_b->is_collidable();
	if (removed || !collidable) {
		planned = false;
		return;
	}
	AskedBodies asked(*this);
	solve_contacts(asked);
}

bool NarrowPair::plan_plain() {
	if (removed || !is_plain(body_a) || !is_plain(body_b))
		return false;
	// The engine's own bodies answer without running anything else.
	if (!body_a->is_collidable() || !body_b->is_collidable() || !make_plan())
		return false;
	planned = true;
	plan_epoch = solver_epoch.load(std::memory_order_relaxed);
	return true;
}

// One planned pair's pass, a contact at a time.
template <int KIND_A, int KIND_B>
struct NarrowPair::PlannedLane {
	NarrowPair &pair;
	PlannedSide<KIND_A> a;
	PlannedSide<KIND_B> b;
	bool rubs; // the pair's friction is worth applying

	PLANNED_INLINE void solve_contact(int p_index) {
		const SolverContact &solver = pair.plan->contacts[p_index];
		ContactData &contact = pair.contacts[solver.index];
		const Vector3 &n = contact.normal;
		const Vector3 &offset_a = solver.offset_a;
		const Vector3 &offset_b = solver.offset_b;
		real_t friction = pair.friction;

		// b's velocity less a's; a still a's is +0, and x - (+0) is x.
		Vector3 velocity = KIND_A == KIND_STILL ? b.velocity_at(offset_b) : b.velocity_at(offset_b) - a.velocity_at(offset_a);
		real_t delta = accumulate_normal(contact, (solver.bias - n.dot(velocity)) * contact.normal_mass);
		a.push(offset_a, n * -delta);
		b.push(offset_b, n * delta);

		// Friction only in an iteration that changed the normal impulse.
		if (delta == 0 || !rubs)
			return;
		velocity = KIND_A == KIND_STILL ? b.velocity_at(offset_b) : b.velocity_at(offset_b) - a.velocity_at(offset_a);
		Vector3 sliding = velocity - n * n.dot(velocity);
		real_t speed = sliding.length();
		if (speed <= 0.00001f)
			return;
		Vector3 t = sliding / speed;

		// A still body adds exact zeros of either sign to the other's terms
		// (and 0 to its inverse mass), which changes no sum that is not 0,
		// and a sum of 0 has no response either way.
		real_t tangent_mass;
		if (KIND_A == KIND_STILL)
			tangent_mass = b.body.inv_mass + t.dot(b.turning(offset_b, t));
		else if (KIND_B == KIND_STILL)
			tangent_mass = a.body.inv_mass + t.dot(a.turning(offset_a, t));
		else
			tangent_mass = a.body.inv_mass + b.body.inv_mass + t.dot(a.turning(offset_a, t) + b.turning(offset_b, t));
		if (!has_response(tangent_mass))
			return;
		real_t delta_t = accumulate_tangent(contact, -speed / tangent_mass, friction);
		a.push(offset_a, t * -delta_t);
		b.push(offset_b, t * delta_t);
	}

	explicit PlannedLane(NarrowPair &p_pair) :
			pair(p_pair), a(p_pair.plan->a), b(p_pair.plan->b), rubs(std::fabs(p_pair.friction) >= 0.00001f) {}
};

template <int KIND_A, int KIND_B>
void NarrowPair::solve_planned() {
	PlannedLane<KIND_A, KIND_B> lane(*this);
	for (int i = 0; i < planned_count; i++)
		lane.solve_contact(i);
}

// The two passes a contact at a time each, alternating: each contact's
// work waits on the one before it in its own pair (they push the same
// bodies), and the processor overlaps the two chains.
template <class First, class Second>
void NarrowPair::solve_side_by_side(NarrowPair &p_first, int p_first_count, NarrowPair &p_second, int p_second_count) {
	First first(p_first);
	Second second(p_second);
	int count = p_first_count > p_second_count ? p_first_count : p_second_count;
	for (int i = 0; i < count; i++) {
		if (i < p_first_count)
			first.solve_contact(i);
		if (i < p_second_count)
			second.solve_contact(i);
	}
}

int NarrowPair::planned_lane() const {
	if (removed || !planned || plan_epoch != solver_epoch.load(std::memory_order_relaxed))
		return LANE_NONE;
	return planned_count ? plan_lane : LANE_EMPTY;
}

template <class Lane>
void NarrowPair::solve_four_side_by_side(NarrowPair *const *p_pairs) {
	Lane first(*p_pairs[0]);
	Lane second(*p_pairs[1]);
	Lane third(*p_pairs[2]);
	Lane fourth(*p_pairs[3]);
	int counts[4];
	int count = 0;
	for (int k = 0; k < 4; k++) {
		counts[k] = p_pairs[k]->planned_count;
		count = std::max(count, counts[k]);
	}
	for (int i = 0; i < count; i++) {
		if (i < counts[0])
			first.solve_contact(i);
		if (i < counts[1])
			second.solve_contact(i);
		if (i < counts[2])
			third.solve_contact(i);
		if (i < counts[3])
			fourth.solve_contact(i);
	}
}


bool NarrowPair::shares_moved(const NarrowPair &p_pair, const Vector3 *const *p_moved, int p_count) {
	for (const Vector3 *own : p_pair.moved) {
		if (!own)
			continue;
		for (int i = 0; i < p_count; i++) {
			if (p_moved[i] == own)
				return true;
		}
	}
	return false;
}

#ifndef __SSE2__
void NarrowPair::solve_group(int p_lane, NarrowPair *const *p_pairs, int p_count) {
	if (p_count < 4) {
		for (int k = 0; k < p_count; k++)
			p_pairs[k]->solve();
		return;
	}
	switch (p_lane) {
		case LANE_STILL_MOVING: solve_four_side_by_side<PlannedLane<KIND_STILL, KIND_MOVING>>(p_pairs); break;
		case LANE_MOVING_STILL: solve_four_side_by_side<PlannedLane<KIND_MOVING, KIND_STILL>>(p_pairs); break;
		default: solve_four_side_by_side<PlannedLane<KIND_MOVING, KIND_MOVING>>(p_pairs); break;
	}
}
#endif

// In a large world the pairs, their plans and their bodies' velocities are
// far apart in memory, and a pass over them waits on each in turn: while a
// group is solved, the next pairs are fetched, and the plans and velocities
// of the pairs right after the group. Fetching changes no value.
static const int PREFETCH_PAIRS = 4;

void NarrowPair::prefetch_ahead(NarrowPair *const *p_pairs, int p_from, int p_count) {
	int end = std::min(p_from + 2 * PREFETCH_PAIRS, p_count);
	for (int k = p_from + PREFETCH_PAIRS; k < end; k++)
		__builtin_prefetch(&p_pairs[k]->planned);
	end = std::min(p_from + PREFETCH_PAIRS, p_count);
	for (int k = p_from; k < end; k++) {
		const NarrowPair *pair = p_pairs[k];
		if (!pair->plan)
			continue;
		const char *plan = reinterpret_cast<const char *>(pair->plan);
		for (size_t offset = 0; offset < sizeof(Plan); offset += 64)
			__builtin_prefetch(plan + offset);
		for (const Vector3 *own : pair->moved) {
			if (own)
				__builtin_prefetch(own);
		}
	}
}

int NarrowPair::solve_from(NarrowPair *const *p_pairs, int p_index, int p_count, Passes *p_passes) {
	typedef PlannedLane<KIND_STILL, KIND_MOVING> StillMoving;
	typedef PlannedLane<KIND_MOVING, KIND_STILL> MovingStill;
	typedef PlannedLane<KIND_MOVING, KIND_MOVING> MovingMoving;
	// The planned pairs from p_index on with the same kinds of bodies, up
	// to four, until one of other kinds, one not planned, or one with a
	// moved body that the group has already; planned pairs without
	// contacts are passed over.
	NarrowPair *group[4];
	const Vector3 *moved[8]; // by the group's pairs
	int moved_count = 0;
	int size = 0;
	int lane = LANE_NONE;
	int next = p_index; // the first pair neither taken nor passed over
	for (; next < p_count && size < 4; next++) {
		NarrowPair *pair = p_pairs[next];
		int pair_lane = pair->planned_lane();
		// The step's first pass makes the plans here, so that it runs
		// side by side too.
		if (pair_lane == LANE_NONE && pair->plan_plain())
			pair_lane = pair->planned_lane();
		if (pair_lane == LANE_EMPTY)
			continue;
		if (pair_lane == LANE_NONE || pair_lane == LANE_ALONE || (size && pair_lane != lane) || shares_moved(*pair, moved, moved_count))
			break;
		group[size] = pair;
		for (const Vector3 *own : pair->moved) {
			if (own)
				moved[moved_count++] = own;
		}
		lane = pair_lane;
		size++;
	}
	if (size >= 2) {
		prefetch_ahead(p_pairs, next, p_count);
#ifdef __SSE2__
		QuadRecord quad;
		QuadRow rows[MAX_CONTACTS];
		make_quad(lane, group, size, quad, rows);
		if (p_passes && p_passes->keep_quad(quad, rows, p_index, next))
			return next;
		run_quad(quad, rows);
		give_impulses(quad, rows);
#else
		solve_group(lane, group, size);
#endif
		return next;
	}
	if (size == 0) {
		// p_pairs[next], if any, is planned to run alone, or its bodies
		// are asked.
		if (next == p_count)
			return next;
		if (!p_pairs[next]->is_removed())
			p_pairs[next]->solve();
		return next + 1;
	}

	// One planned pair, then one of other kinds or none: the two side by
	// side when the second is planned and shares no moved body.
	NarrowPair &first = *group[0];
	int second_lane = next < p_count ? p_pairs[next]->planned_lane() : LANE_NONE;
	if (second_lane >= LANE_COUNT || second_lane == LANE_NONE || shares_moved(*p_pairs[next], moved, moved_count)) {
		first.solve();
		return next;
	}
	NarrowPair &second = *p_pairs[next];
	int first_count = first.planned_count;
	int second_count = second.planned_count;
	switch (lane * LANE_COUNT + second_lane) {
		case LANE_STILL_MOVING * LANE_COUNT + LANE_MOVING_STILL: solve_side_by_side<StillMoving, MovingStill>(first, first_count, second, second_count); break;
		case LANE_STILL_MOVING * LANE_COUNT + LANE_MOVING_MOVING: solve_side_by_side<StillMoving, MovingMoving>(first, first_count, second, second_count); break;
		case LANE_MOVING_STILL * LANE_COUNT + LANE_STILL_MOVING: solve_side_by_side<MovingStill, StillMoving>(first, first_count, second, second_count); break;
		case LANE_MOVING_STILL * LANE_COUNT + LANE_MOVING_MOVING: solve_side_by_side<MovingStill, MovingMoving>(first, first_count, second, second_count); break;
		case LANE_MOVING_MOVING * LANE_COUNT + LANE_STILL_MOVING: solve_side_by_side<MovingMoving, StillMoving>(first, first_count, second, second_count); break;
		default: solve_side_by_side<MovingMoving, MovingStill>(first, first_count, second, second_count); break;
	}
	return next + 1;
}

void NarrowPair::solve_pass(NarrowPair *const *p_pairs, int p_count) {
	int i = 0;
	while (i < p_count)
		i = solve_from(p_pairs, i, p_count, nullptr);
}


template <class Bodies>
void NarrowPair::solve_contacts(Bodies &p_bodies) {
	for (int i = 0; i < contact_count; i++) {
		ContactData &contact = contacts[i];
		if (!(contact.normal_mass > 0))
			continue;
		const Vector3 &n = contact.normal;
		Vector3 offset_a, offset_b, velocity;
		if (!p_bodies.offsets(contact, offset_a, offset_b) || !p_bodies.relative_velocity(offset_a, offset_b, velocity))
			return;

		real_t delta = accumulate_normal(contact, (contact_bias(contact.depth, dt) - n.dot(velocity)) * contact.normal_mass);
		if (!p_bodies.push(offset_a, offset_b, n * -delta, n * delta))
			return;

		// Friction only in an iteration that changed the normal impulse.
		if (delta == 0 || !(std::fabs(friction) >= 0.00001f))
			continue;
		if (!p_bodies.relative_velocity(offset_a, offset_b, velocity))
			return;
		Vector3 sliding = velocity - n * n.dot(velocity);
		real_t speed = sliding.length();
		if (speed <= 0.00001f)
			continue;
		Vector3 t = sliding / speed;

		real_t inv_mass_a, inv_mass_b;
		const Matrix4 *inv_inertia_a, *inv_inertia_b;
		if (!p_bodies.response(inv_mass_a, inv_inertia_a, inv_mass_b, inv_inertia_b))
			return;
		real_t tangent_mass = inv_mass_a + inv_mass_b + t.dot(inv_inertia_a->transform_copy(offset_a.cross(t)).cross(offset_a) + inv_inertia_b->transform_copy(offset_b.cross(t)).cross(offset_b));
		if (!has_response(tangent_mass))
			continue;
		real_t delta_t = accumulate_tangent(contact, -speed / tangent_mass, friction);
		if (!p_bodies.push(offset_a, offset_b, t * -delta_t, t * delta_t))
			return;
	}
}
