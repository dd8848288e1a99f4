// The four-lane solver passes and what the step's passes keep of the first
// (NarrowPair::Passes): groups of two to four planned pairs laid out as
// records of four lanes, solved in the processor's four-wide registers,
// every lane computing exactly what PlannedLane computes for its pair.
#include "physics/narrow_pair.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "physics/narrow_pair_solver.h"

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
	Uint64 epoch = get_solver_epoch();
	int i = 0;
	while (i < p_count) {
		int next = solve_from(p_pairs, i, p_count, this);
		if (kept_to != next)
			keep_pairs(i, next);
		i = next;
	}
	// Plans made before a pass over a body that is not the engine's own
	// are made again: what the first pass kept of them no longer holds.
	if (get_solver_epoch() != epoch)
		stop();

	for (int pass = 1; pass < p_iterations; pass++) {
		if (!kept) {
			solve_pass(p_pairs, p_count);
			continue;
		}
		for (int e = 0; e < entries.size(); e++) {
			const Entry &entry = entries[e];
			if (get_solver_epoch() != epoch) {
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
