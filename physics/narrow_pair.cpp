#include "physics/narrow_pair.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <typeinfo>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "physics/finite.h"
#include "physics/physics_body.h"
#include "physics/rigid_body.h"
#include "physics/static_body.h"

// Two incoming points within this squared distance of a stored contact's, in
// the bodies' own frames, are that contact again (0.002 apart).
static const real_t REPEATED_CONTACT_SQUARED = 0.000004f;

// At or below this effective mass (or not a number at all) a contact has
// no response to give: two immovable bodies without rotational response.
static const real_t MIN_EFFECTIVE_MASS = 1e-12f;

static bool has_response(real_t p_effective_mass) {
	return is_finite(p_effective_mass) && p_effective_mass > MIN_EFFECTIVE_MASS;
}

// The velocity that pushes a contact p_depth deep apart over a step of p_dt.
static inline real_t contact_bias(real_t p_depth, real_t p_dt) {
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
	bool io_pure = p_io->is_pure_collision();
	bool jo_pure = p_jo->is_pure_collision();
	if (io_pure && jo_pure)
		REPORT("BUG: Narrow Pair of Pure Collisions!");
	if (!io_pure && !jo_pure) {
		IRef<Volume> volume_a = p_io->get_volume();
		IRef<Volume> volume_b = p_jo->get_volume();
		if (p_volume_separator && !volume_a.is_null() && !volume_b.is_null())
			separator = p_volume_separator->find_separator(*volume_a.ptr(), *volume_b.ptr());
		if (!separator)
			REPORT("BUG: No Separator for NarrowPair ");
	}
	if (body_b->get_serial() < body_a->get_serial()) {
		body_a = p_jo;
		body_b = p_io;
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

// Each is called several times per contact in the solver's innermost loop,
// where a call costs as much as the arithmetic: they are always inlined.
#define PLANNED_INLINE inline __attribute__((always_inline))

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

#ifdef __SSE2__
// Four numbers, one per lane; lane k belongs to the k-th pair of a quad.
// Every operation here is the scalar one in each lane, with the same IEEE
// rounding (SSE2 is what x86-64 computes floats with anyway).
typedef __m128 Lanes;

struct Lanes3 {
	Lanes x, y, z;
};

static PLANNED_INLINE Lanes3 lanes_add(const Lanes3 &p_a, const Lanes3 &p_b) {
	return { _mm_add_ps(p_a.x, p_b.x), _mm_add_ps(p_a.y, p_b.y), _mm_add_ps(p_a.z, p_b.z) };
}
static PLANNED_INLINE Lanes3 lanes_sub(const Lanes3 &p_a, const Lanes3 &p_b) {
	return { _mm_sub_ps(p_a.x, p_b.x), _mm_sub_ps(p_a.y, p_b.y), _mm_sub_ps(p_a.z, p_b.z) };
}
static PLANNED_INLINE Lanes3 lanes_scale(const Lanes3 &p_a, Lanes p_s) {
	return { _mm_mul_ps(p_a.x, p_s), _mm_mul_ps(p_a.y, p_s), _mm_mul_ps(p_a.z, p_s) };
}
static PLANNED_INLINE Lanes3 lanes_divide(const Lanes3 &p_a, Lanes p_s) {
	return { _mm_div_ps(p_a.x, p_s), _mm_div_ps(p_a.y, p_s), _mm_div_ps(p_a.z, p_s) };
}
// As Vector3::dot.
static PLANNED_INLINE Lanes lanes_dot(const Lanes3 &p_a, const Lanes3 &p_b) {
	return _mm_add_ps(_mm_add_ps(_mm_mul_ps(p_a.x, p_b.x), _mm_mul_ps(p_a.y, p_b.y)), _mm_mul_ps(p_a.z, p_b.z));
}
// As Vector3::cross.
static PLANNED_INLINE Lanes3 lanes_cross(const Lanes3 &p_a, const Lanes3 &p_b) {
	return {
		_mm_sub_ps(_mm_mul_ps(p_a.y, p_b.z), _mm_mul_ps(p_a.z, p_b.y)),
		_mm_sub_ps(_mm_mul_ps(p_a.z, p_b.x), _mm_mul_ps(p_a.x, p_b.z)),
		_mm_sub_ps(_mm_mul_ps(p_a.x, p_b.y), _mm_mul_ps(p_a.y, p_b.x)),
	};
}
static PLANNED_INLINE Lanes lanes_negate(Lanes p_a) {
	return _mm_xor_ps(p_a, _mm_set1_ps(-0.0f));
}
// p_a where p_mask is set, else p_b.
static PLANNED_INLINE Lanes lanes_select(Lanes p_mask, Lanes p_a, Lanes p_b) {
	return _mm_or_ps(_mm_and_ps(p_mask, p_a), _mm_andnot_ps(p_mask, p_b));
}
static PLANNED_INLINE Lanes3 lanes_select(Lanes p_mask, const Lanes3 &p_a, const Lanes3 &p_b) {
	return { lanes_select(p_mask, p_a.x, p_b.x), lanes_select(p_mask, p_a.y, p_b.y), lanes_select(p_mask, p_a.z, p_b.z) };
}
// Lane k of the result is p_vectors[k].
static PLANNED_INLINE Lanes3 lanes_gather(const Vector3 *const *p_vectors) {
	return {
		_mm_setr_ps(p_vectors[0]->x, p_vectors[1]->x, p_vectors[2]->x, p_vectors[3]->x),
		_mm_setr_ps(p_vectors[0]->y, p_vectors[1]->y, p_vectors[2]->y, p_vectors[3]->y),
		_mm_setr_ps(p_vectors[0]->z, p_vectors[1]->z, p_vectors[2]->z, p_vectors[3]->z),
	};
}
static PLANNED_INLINE void lanes_scatter(const Lanes3 &p_lanes, Vector3 *const *p_vectors, int p_count) {
	alignas(16) real_t x[4], y[4], z[4];
	_mm_store_ps(x, p_lanes.x);
	_mm_store_ps(y, p_lanes.y);
	_mm_store_ps(z, p_lanes.z);
	for (int k = 0; k < p_count; k++)
		*p_vectors[k] = Vector3(x[k], y[k], z[k]);
}

// A body of each of four pairs, as a quad's pass reads it: the velocities
// in registers, the rest from the record.
template <int KIND>
struct NarrowPair::QuadSide {
	Lanes3 linear;
	Lanes3 angular;
	const QuadBody &body;

	// As PlannedSide::velocity_at: a still body's is exactly +0.
	PLANNED_INLINE Lanes3 velocity_at(const Lanes3 &p_offset) const {
		if (KIND == KIND_STILL) {
			Lanes zero = _mm_setzero_ps();
			return { zero, zero, zero };
		}
		return lanes_add(linear, lanes_cross(angular, p_offset));
	}
	PLANNED_INLINE Lanes inv_mass() const {
		return _mm_load_ps(body.inv_mass);
	}
	// Row p_row of `transformed`: the upper 3x3, then the translation added.
	PLANNED_INLINE Lanes transformed_row(int p_row, const Lanes3 &p_v) const {
		const real_t(*e)[3][4] = body.inertia;
		return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(e[0][p_row]), p_v.x), _mm_mul_ps(_mm_load_ps(e[1][p_row]), p_v.y)), _mm_mul_ps(_mm_load_ps(e[2][p_row]), p_v.z)), _mm_load_ps(e[3][p_row]));
	}
	// As `transformed`; the rows written out, so that the result stays in
	// registers.
	PLANNED_INLINE Lanes3 transformed(const Lanes3 &p_v) const {
		return { transformed_row(0, p_v), transformed_row(1, p_v), transformed_row(2, p_v) };
	}
	// As PlannedSide::push, in the lanes p_mask selects (all when MASKED is
	// false); a body that is not moving takes none.
	template <bool MASKED>
	PLANNED_INLINE void push(const Lanes3 &p_offset, const Lanes3 &p_impulse, Lanes p_mask) {
		if (KIND != KIND_MOVING)
			return;
		Lanes3 new_linear = lanes_add(linear, lanes_scale(p_impulse, inv_mass()));
		Lanes3 new_angular = lanes_add(angular, transformed(lanes_cross(p_offset, p_impulse)));
		linear = MASKED ? lanes_select(p_mask, new_linear, linear) : new_linear;
		angular = MASKED ? lanes_select(p_mask, new_angular, angular) : new_angular;
	}
	// As PlannedSide::turning.
	PLANNED_INLINE Lanes3 turning(const Lanes3 &p_offset, const Lanes3 &p_t) const {
		return lanes_cross(transformed(lanes_cross(p_offset, p_t)), p_offset);
	}

	explicit QuadSide(const QuadBody &p_body) :
			body(p_body) {
		if (KIND == KIND_STILL)
			return;
		linear = lanes_gather(body.linear_of);
		angular = lanes_gather(body.angular_of);
	}
	// A moving body's velocities go back to the body at the end of the
	// pass, from the lanes that have a pair.
	void store(int p_count) const {
		if (KIND != KIND_MOVING)
			return;
		lanes_scatter(linear, body.linear_of, p_count);
		lanes_scatter(angular, body.angular_of, p_count);
	}
};

void NarrowPair::make_quad(int p_lane, NarrowPair *const *p_pairs, int p_count, QuadRecord &r_quad, QuadRow *r_rows) {
	r_quad.lane = p_lane;
	r_quad.pair_count = p_count;
	r_quad.row_count = 0;
	const SolverBody *sides[2][4];
	for (int k = 0; k < 4; k++) {
		// A lane without a pair repeats the first pair's bodies, with no
		// contacts: what it computes is never stored.
		const NarrowPair &pair = *p_pairs[k < p_count ? k : 0];
		sides[0][k] = &pair.plan->a;
		sides[1][k] = &pair.plan->b;
		r_quad.friction[k] = k < p_count ? pair.friction : 0;
		r_quad.counts[k] = k < p_count ? pair.planned_count : 0;
		r_quad.row_count = std::max(r_quad.row_count, r_quad.counts[k]);
	}
	QuadBody *bodies[2] = { &r_quad.a, &r_quad.b };
	for (int side = 0; side < 2; side++) {
		QuadBody &body = *bodies[side];
		// The inertia's columns turned into rows of four.
		for (int c = 0; c < 4; c++) {
			Lanes column[4];
			for (int k = 0; k < 4; k++)
				column[k] = _mm_loadu_ps(sides[side][k]->inv_inertia.elements[c]);
			_MM_TRANSPOSE4_PS(column[0], column[1], column[2], column[3]);
			for (int r = 0; r < 3; r++)
				_mm_store_ps(body.inertia[c][r], column[r]);
		}
		for (int k = 0; k < 4; k++) {
			const SolverBody &planned = *sides[side][k];
			body.inv_mass[k] = planned.inv_mass;
			body.linear_of[k] = planned.linear;
			body.angular_of[k] = planned.angular;
		}
	}

	// Each planned contact is three groups of four numbers (normal and bias,
	// offset_a and normal mass, offset_b and index), turned into rows; a
	// lane past its pair's contacts gets zeros.
	static_assert(offsetof(SolverContact, bias) == 3 * sizeof(real_t) && offsetof(SolverContact, offset_a) == 4 * sizeof(real_t) && offsetof(SolverContact, normal_mass) == 7 * sizeof(real_t) && offsetof(SolverContact, offset_b) == 8 * sizeof(real_t), "a planned contact is three groups of four numbers");
	static_assert(QuadRow::BIAS == 3 && QuadRow::NORMAL_MASS == 7 && QuadRow::OFFSET_B_Z == 10, "a row holds the groups in their order");
	for (int i = 0; i < r_quad.row_count; i++) {
		QuadRow &row = r_rows[i];
		Lanes groups[3][4];
		alignas(16) real_t impulses[2][4];
		for (int k = 0; k < 4; k++) {
			if (i >= r_quad.counts[k]) {
				for (int g = 0; g < 3; g++)
					groups[g][k] = _mm_setzero_ps();
				impulses[0][k] = 0;
				impulses[1][k] = 0;
				row.contact_of[k] = nullptr;
				continue;
			}
			NarrowPair &pair = *p_pairs[k];
			const SolverContact &planned = pair.plan->contacts[i];
			const real_t *values = &planned.normal.x;
			for (int g = 0; g < 3; g++)
				groups[g][k] = _mm_loadu_ps(values + 4 * g);
			ContactData &contact = pair.contacts[planned.index];
			impulses[0][k] = contact.normal_impulse;
			impulses[1][k] = contact.tangent_impulse;
			row.contact_of[k] = &contact;
		}
		for (int g = 0; g < 3; g++) {
			_MM_TRANSPOSE4_PS(groups[g][0], groups[g][1], groups[g][2], groups[g][3]);
			// The third group's fourth row is the indices: not kept.
			for (int r = 0; r < (g < 2 ? 4 : 3); r++)
				_mm_store_ps(row.lanes[4 * g + r], groups[g][r]);
		}
		_mm_store_ps(row.lanes[QuadRow::NORMAL_IMPULSE], _mm_load_ps(impulses[0]));
		_mm_store_ps(row.lanes[QuadRow::TANGENT_IMPULSE], _mm_load_ps(impulses[1]));
	}
}

void NarrowPair::give_impulses(const QuadRecord &p_quad, const QuadRow *p_rows) {
	for (int i = 0; i < p_quad.row_count; i++) {
		const QuadRow &row = p_rows[i];
		for (int k = 0; k < p_quad.pair_count; k++) {
			if (!row.contact_of[k])
				continue;
			row.contact_of[k]->normal_impulse = row.lanes[QuadRow::NORMAL_IMPULSE][k];
			row.contact_of[k]->tangent_impulse = row.lanes[QuadRow::TANGENT_IMPULSE][k];
		}
	}
}

template <int KIND_A, int KIND_B>
struct NarrowPair::QuadPass {
	QuadSide<KIND_A> a;
	QuadSide<KIND_B> b;
	Lanes friction;
	Lanes rubs; // set in the lanes whose pair's friction is worth applying
	const QuadRecord &quad;

	explicit QuadPass(const QuadRecord &p_quad) :
			a(p_quad.a), b(p_quad.b), quad(p_quad) {
		friction = _mm_load_ps(p_quad.friction);
		// As PlannedLane's `rubs`: |friction| >= 0.00001.
		rubs = _mm_cmpge_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), friction), _mm_set1_ps(0.00001f));
	}
	~QuadPass() {
		a.store(quad.pair_count);
		b.store(quad.pair_count);
	}

	// PlannedLane::solve_contact for the p_index-th planned contact of each
	// pair, p_row; with MASKED, only in the lanes of pairs that have one.
	template <bool MASKED>
	PLANNED_INLINE void solve_contact(QuadRow &p_row, int p_index) {
		Lanes active = _mm_castsi128_ps(_mm_cmpgt_epi32(_mm_load_si128(reinterpret_cast<const __m128i *>(quad.counts)), _mm_set1_epi32(p_index)));
		const real_t(*values)[4] = p_row.lanes;
		const Lanes3 n = { _mm_load_ps(values[QuadRow::NORMAL_X]), _mm_load_ps(values[QuadRow::NORMAL_Y]), _mm_load_ps(values[QuadRow::NORMAL_Z]) };
		const Lanes bias = _mm_load_ps(values[QuadRow::BIAS]);
		const Lanes3 offset_a = { _mm_load_ps(values[QuadRow::OFFSET_A_X]), _mm_load_ps(values[QuadRow::OFFSET_A_Y]), _mm_load_ps(values[QuadRow::OFFSET_A_Z]) };
		const Lanes normal_mass = _mm_load_ps(values[QuadRow::NORMAL_MASS]);
		const Lanes3 offset_b = { _mm_load_ps(values[QuadRow::OFFSET_B_X]), _mm_load_ps(values[QuadRow::OFFSET_B_Y]), _mm_load_ps(values[QuadRow::OFFSET_B_Z]) };
		Lanes normal_impulse = _mm_load_ps(values[QuadRow::NORMAL_IMPULSE]);

		// b's velocity less a's; a still a's is +0, and x - (+0) is x.
		Lanes3 velocity = KIND_A == KIND_STILL ? b.velocity_at(offset_b) : lanes_sub(b.velocity_at(offset_b), a.velocity_at(offset_a));
		// accumulate_normal: never below 0, a NaN gives 0 too.
		Lanes accumulated = _mm_add_ps(normal_impulse, _mm_mul_ps(_mm_sub_ps(bias, lanes_dot(n, velocity)), normal_mass));
		accumulated = _mm_and_ps(_mm_cmpgt_ps(accumulated, _mm_setzero_ps()), accumulated);
		Lanes delta = _mm_sub_ps(accumulated, normal_impulse);
		normal_impulse = accumulated;
		a.template push<MASKED>(offset_a, lanes_scale(n, lanes_negate(delta)), active);
		b.template push<MASKED>(offset_b, lanes_scale(n, delta), active);
		_mm_store_ps(p_row.lanes[QuadRow::NORMAL_IMPULSE], normal_impulse);

		// Friction only in an iteration that changed the normal impulse.
		Lanes rubbing = _mm_and_ps(_mm_cmpneq_ps(delta, _mm_setzero_ps()), rubs);
		if (MASKED)
			rubbing = _mm_and_ps(rubbing, active);
		if (!_mm_movemask_ps(rubbing))
			return;
		velocity = KIND_A == KIND_STILL ? b.velocity_at(offset_b) : lanes_sub(b.velocity_at(offset_b), a.velocity_at(offset_a));
		Lanes3 sliding = lanes_sub(velocity, lanes_scale(n, lanes_dot(n, velocity)));
		Lanes speed = _mm_sqrt_ps(lanes_dot(sliding, sliding));
		rubbing = _mm_and_ps(rubbing, _mm_cmpnle_ps(speed, _mm_set1_ps(0.00001f)));
		if (!_mm_movemask_ps(rubbing))
			return;
		Lanes3 t = lanes_divide(sliding, speed);

		Lanes tangent_mass;
		if (KIND_A == KIND_STILL)
			tangent_mass = _mm_add_ps(b.inv_mass(), lanes_dot(t, b.turning(offset_b, t)));
		else if (KIND_B == KIND_STILL)
			tangent_mass = _mm_add_ps(a.inv_mass(), lanes_dot(t, a.turning(offset_a, t)));
		else
			tangent_mass = _mm_add_ps(_mm_add_ps(a.inv_mass(), b.inv_mass()), lanes_dot(t, lanes_add(a.turning(offset_a, t), b.turning(offset_b, t))));
		// has_response: a finite number above MIN_EFFECTIVE_MASS.
		rubbing = _mm_and_ps(rubbing, _mm_and_ps(_mm_cmpgt_ps(tangent_mass, _mm_set1_ps(MIN_EFFECTIVE_MASS)), _mm_cmplt_ps(tangent_mass, _mm_set1_ps(INFINITY))));
		if (!_mm_movemask_ps(rubbing))
			return;

		// accumulate_tangent: within the normal impulse times the friction.
		Lanes tangent_impulse = _mm_load_ps(values[QuadRow::TANGENT_IMPULSE]);
		Lanes limit = _mm_mul_ps(normal_impulse, friction);
		Lanes negative_limit = lanes_negate(limit);
		Lanes tangent = _mm_add_ps(tangent_impulse, _mm_div_ps(lanes_negate(speed), tangent_mass));
		tangent = lanes_select(_mm_cmplt_ps(tangent, negative_limit), negative_limit, tangent);
		tangent = lanes_select(_mm_cmpgt_ps(tangent, limit), limit, tangent);
		Lanes delta_t = _mm_sub_ps(tangent, tangent_impulse);
		tangent_impulse = lanes_select(rubbing, tangent, tangent_impulse);
		a.template push<true>(offset_a, lanes_scale(t, lanes_negate(delta_t)), rubbing);
		b.template push<true>(offset_b, lanes_scale(t, delta_t), rubbing);
		_mm_store_ps(p_row.lanes[QuadRow::TANGENT_IMPULSE], tangent_impulse);
	}
};

template <int KIND_A, int KIND_B>
void NarrowPair::run_quad_of(const QuadRecord &p_quad, QuadRow *p_rows) {
	QuadPass<KIND_A, KIND_B> pass(p_quad);
	int shortest = p_quad.counts[0];
	for (int k = 1; k < 4; k++)
		shortest = std::min(shortest, p_quad.counts[k]);
	int i = 0;
	for (; i < shortest; i++)
		pass.template solve_contact<false>(p_rows[i], i);
	for (; i < p_quad.row_count; i++)
		pass.template solve_contact<true>(p_rows[i], i);
}

template <int KIND_A, int KIND_B>
void NarrowPair::run_quads_of(const QuadRecord &p_first, QuadRow *p_first_rows, const QuadRecord &p_second, QuadRow *p_second_rows) {
	QuadPass<KIND_A, KIND_B> first(p_first);
	QuadPass<KIND_A, KIND_B> second(p_second);
	int first_shortest = std::min(std::min(p_first.counts[0], p_first.counts[1]), std::min(p_first.counts[2], p_first.counts[3]));
	int second_shortest = std::min(std::min(p_second.counts[0], p_second.counts[1]), std::min(p_second.counts[2], p_second.counts[3]));
	int longest = std::max(p_first.row_count, p_second.row_count);
	for (int i = 0; i < longest; i++) {
		if (i < first_shortest)
			first.template solve_contact<false>(p_first_rows[i], i);
		else if (i < p_first.row_count)
			first.template solve_contact<true>(p_first_rows[i], i);
		if (i < second_shortest)
			second.template solve_contact<false>(p_second_rows[i], i);
		else if (i < p_second.row_count)
			second.template solve_contact<true>(p_second_rows[i], i);
	}
}

void NarrowPair::run_quads(const QuadRecord &p_first, QuadRow *p_first_rows, const QuadRecord &p_second, QuadRow *p_second_rows) {
	switch (p_first.lane) {
		case LANE_STILL_MOVING: run_quads_of<KIND_STILL, KIND_MOVING>(p_first, p_first_rows, p_second, p_second_rows); break;
		case LANE_MOVING_STILL: run_quads_of<KIND_MOVING, KIND_STILL>(p_first, p_first_rows, p_second, p_second_rows); break;
		default: run_quads_of<KIND_MOVING, KIND_MOVING>(p_first, p_first_rows, p_second, p_second_rows); break;
	}
}

bool NarrowPair::quads_share_moved(const QuadRecord &p_first, const QuadRecord &p_second) {
	// The lanes without a pair repeat the first pair's bodies: counting
	// them too changes nothing.
	const Vector3 *moved[16];
	int count = 0;
	const QuadRecord *quads[2] = { &p_first, &p_second };
	for (int q = 0; q < 2; q++) {
		int first_count = count;
		const QuadRecord &quad = *quads[q];
		for (int k = 0; k < 4; k++) {
			const Vector3 *own[2] = { quad.lane == LANE_STILL_MOVING ? nullptr : quad.a.linear_of[k], quad.lane == LANE_MOVING_STILL ? nullptr : quad.b.linear_of[k] };
			for (const Vector3 *body : own) {
				if (!body)
					continue;
				for (int i = 0; q && i < first_count; i++) {
					if (moved[i] == body)
						return true;
				}
				if (!q)
					moved[count++] = body;
			}
		}
	}
	return false;
}

void NarrowPair::run_quad(const QuadRecord &p_quad, QuadRow *p_rows) {
	switch (p_quad.lane) {
		case LANE_STILL_MOVING: run_quad_of<KIND_STILL, KIND_MOVING>(p_quad, p_rows); break;
		case LANE_MOVING_STILL: run_quad_of<KIND_MOVING, KIND_STILL>(p_quad, p_rows); break;
		default: run_quad_of<KIND_MOVING, KIND_MOVING>(p_quad, p_rows); break;
	}
}
#endif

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

#ifdef __SSE2__
bool NarrowPair::Passes::keep_quad(const QuadRecord &p_quad, const QuadRow *p_rows, int p_begin, int p_end) {
	if (!kept)
		return false;
	// The record goes in last: until then `quads` holds no record of the
	// rows, and a refusal leaves what was kept whole.
	int first_row = rows.size();
	QuadRecord quad = p_quad;
	quad.first_row = first_row;
	QuadRecord *previous = nullptr;
	int last = entries.size() - 1;
	if (last >= 0 && entries[last].quad >= 0)
		previous = &quads[entries[last].quad];
	if (previous && !previous->joined && previous->lane == quad.lane && !quads_share_moved(*previous, quad)) {
		previous->joins_next = true;
		quad.joined = true;
	}
	bool room = entries.push_back(Entry{ p_begin, p_end, quads.size() });
	for (int i = 0; room && i < p_quad.row_count; i++)
		room = rows.push_back(p_rows[i]);
	if (!room || !quads.push_back(quad)) {
		stop();
		return false;
	}
	run_quad(quads[quads.size() - 1], &rows[first_row]);
	kept_to = p_end;
	return true;
}

void NarrowPair::Passes::keep_pairs(int p_begin, int p_end) {
	if (!kept)
		return;
	kept_to = p_end;
	int last = entries.size() - 1;
	if (last >= 0 && entries[last].quad < 0 && entries[last].end == p_begin) {
		entries[last].end = p_end;
		return;
	}
	if (!entries.push_back(Entry{ p_begin, p_end, -1 }))
		stop();
}

void NarrowPair::Passes::stop() {
	if (!kept)
		return;
	for (int q = 0; q < quads.size(); q++)
		give_impulses(quads[q], &rows[quads[q].first_row]);
	kept = false;
}

void NarrowPair::Passes::solve(NarrowPair *const *p_pairs, int p_count, int p_iterations) {
	entries.clear();
	quads.clear();
	rows.clear();
	kept_to = 0;
	kept = true;
	if (p_iterations <= 0) {
		kept = false;
		return;
	}
	Uint64 epoch = solver_epoch.load(std::memory_order_relaxed);
	int i = 0;
	while (i < p_count) {
		int next = solve_from(p_pairs, i, p_count, this);
		if (kept_to != next)
			keep_pairs(i, next);
		i = next;
	}
	// Plans made before a pass over a body that is not the engine's own
	// are made again: what the first pass kept of them no longer holds.
	if (solver_epoch.load(std::memory_order_relaxed) != epoch)
		stop();

	for (int pass = 1; pass < p_iterations; pass++) {
		if (!kept) {
			solve_pass(p_pairs, p_count);
			continue;
		}
		for (int e = 0; e < entries.size(); e++) {
			const Entry &entry = entries[e];
			if (solver_epoch.load(std::memory_order_relaxed) != epoch) {
				// Only the pairs solved one by one run other code; from
				// here on the pass is made as solve_pass makes it.
				stop();
				for (int k = entry.begin; k < p_count;)
					k = solve_from(p_pairs, k, p_count, nullptr);
				break;
			}
			if (entry.quad >= 0) {
				const QuadRecord &quad = quads[entry.quad];
				// A quad that joins the next was kept right before it.
				int after = quad.joins_next ? e + 2 : e + 1;
				// The bodies are far apart in a large world: the next
				// groups' velocities are fetched while these run.
				for (int n = after; n < after + 2 && n < entries.size() && entries[n].quad >= 0; n++) {
					const QuadRecord &next = quads[entries[n].quad];
					for (int k = 0; k < next.pair_count; k++) {
						__builtin_prefetch(next.a.linear_of[k]);
						__builtin_prefetch(next.b.linear_of[k]);
					}
					if (!next.joins_next)
						break;
				}
				if (quad.joins_next) {
					const QuadRecord &joined = quads[entries[e + 1].quad];
					run_quads(quad, &rows[quad.first_row], joined, &rows[joined.first_row]);
				} else {
					run_quad(quad, &rows[quad.first_row]);
				}
				e = after - 1;
				continue;
			}
			// As the first pass turned over these pairs: a turn decides
			// from its own pairs and those after it, up to entry.end.
			for (int k = entry.begin; k < entry.end;)
				k = solve_from(p_pairs, k, entry.end, nullptr);
		}
	}
	stop();
}
#else
void NarrowPair::Passes::solve(NarrowPair *const *p_pairs, int p_count, int p_iterations) {
	for (int pass = 0; pass < p_iterations; pass++)
		solve_pass(p_pairs, p_count);
}
#endif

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
