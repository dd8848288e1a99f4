#include "physics/broad_phase_basic.h"

#include <algorithm>

#include "physics/finite.h"
#include "physics/physics_body.h"
#include "physics/scratch_array.h"

// Marks a walk over the bodies or over a query's results: while one runs,
// removed records stay (marked dead) and dropped pairs stay allocated.
class BroadPhaseBasic::Walk {
	BroadPhaseBasic &broad_phase;

public:
	explicit Walk(BroadPhaseBasic &p_broad_phase) :
			broad_phase(p_broad_phase) {
		broad_phase.walk_depth++;
		broad_phase.hold_pairs();
	}
	~Walk() {
		broad_phase.release_pairs();
		broad_phase.walk_depth--;
		if (broad_phase.walk_depth == 0 && broad_phase.dead_bodies > 0)
			broad_phase.bury_dead_bodies();
	}
	Walk(const Walk &) = delete;
	Walk &operator=(const Walk &) = delete;
};

Uint32 BroadPhaseBasic::PairKey::hash() const {
	Uint64 mixed = first * 0x9E3779B97F4A7C15ull ^ second;
	return Uint32(mixed) ^ Uint32(mixed >> 32);
}

BroadPhaseBasic::PairKey BroadPhaseBasic::key_of(Uint64 p_a, Uint64 p_b) {
	PairKey key;
	key.first = std::min(p_a, p_b);
	key.second = std::max(p_a, p_b);
	return key;
}

// The box a body is filed under in the octree. The octree files no box that
// is flat on some axis, as it keeps no value with the zero box; but a flat
// box is a real body here (a sheet of triangles lying in a plane, a floor
// of one quad), and unfiled it would meet nothing at all: no pair, no sweep
// would find it and bodies would fall through it. Such a box is filed
// MIN_FILED_EXTENT thick about its plane; the zero box stays hidden.
static Rect3 filed_box(const Rect3 &p_box) {
	const real_t MIN_FILED_EXTENT = 0.001f;
	const Vector3 &size = p_box.size;
	bool flat_not_empty = size.x >= 0 && size.y >= 0 && size.z >= 0 && (size.x > 0 || size.y > 0 || size.z > 0);
	if (!flat_not_empty)
		return p_box;
	Rect3 filed = p_box;
	real_t *extents[3] = { &filed.size.x, &filed.size.y, &filed.size.z };
	real_t *positions[3] = { &filed.pos.x, &filed.pos.y, &filed.pos.z };
	for (int axis = 0; axis < 3; axis++) {
		if (*extents[axis] < MIN_FILED_EXTENT) {
			*positions[axis] -= (MIN_FILED_EXTENT - *extents[axis]) / 2;
			*extents[axis] = MIN_FILED_EXTENT;
		}
	}
	return filed;
}

// A box that touches nothing: one that is not a finite number (every
// overlap test would answer yes to it), or the box of no size at all, which
// is what a volume with no shape gives (a convex polygon whose building was
// refused, a mesh without triangles). The octree files neither, so no other
// body finds such a body; its own query would still pair it with whatever
// lies about the origin, and the pair's separator and the sweep would then
// ask the shapeless volume for points, which it reports, at every step.
static bool touches_nothing(const Rect3 &p_box) {
	const Vector3 &size = p_box.size;
	return !is_finite(p_box) || (size.x == 0 && size.y == 0 && size.z == 0);
}

BroadPhaseBasic::BroadPhaseBasic() :
		octree(1.0, 0.5) {
	keep_pair_order();
	separator_table.register_separator(&plane_separator);
	separator_table.register_separator(&pill_convex_separator);
	separator_table.register_separator(&convex_separator);
	separator_table.register_separator(&sphere_separator);
	separator_table.register_separator(&sphere_convex_separator);
	separator_table.register_separator(&gjk_separator);
	separator_table.register_separator(&concave_separator);
}

BroadPhaseBasic::~BroadPhaseBasic() {
	// The world removes its bodies first; this is for a broad phase used on
	// its own. The receivers go with their records.
	while (entries.size() > 0)
		destroy_pair(entries[entries.size() - 1]);
	while (List<BodyData *>::Iterator *node = bodies.begin()) {
		BodyData *data = node->get();
		bodies.erase(node);
		grid.erase(data->grid_slot);
		octree.erase(data);
	}
	body_index.clear();
	for (PairData *entry : spare_entries)
		pool_delete(entry);
	spare_entries.clear();
}

BroadPhase *BroadPhaseBasic::create_func() {
	return pool_new(BroadPhaseBasic);
}

void BroadPhaseBasic::register_driver() {
	BroadPhase::create_func = &BroadPhaseBasic::create_func;
}

VolumeSeparatorTable *BroadPhaseBasic::get_separator_table() {
	return &separator_table;
}

List<NarrowPair *> *BroadPhaseBasic::get_pair_list() {
	return &pair_list;
}

NarrowPair *BroadPhaseBasic::get_pair(PhysicsBody *p_a, PhysicsBody *p_b) const {
	if (!p_a || !p_b)
		return nullptr;
	PairData *const *entry = pair_table.getptr(key_of(p_a->get_serial(), p_b->get_serial()));
	return entry ? (*entry)->pair : nullptr;
}

void BroadPhaseBasic::add_body(PhysicsBody *p_body) {
	FAIL_IF(!p_body);
	FAIL_IF(body_index.has(p_body));
	// get_aabb may run a script that destroys the body, or adds it.
	BodyWatch watch(p_body);
	Rect3 box = p_body->get_aabb();
	if (watch.is_gone() || body_index.has(p_body))
		return;
	// A box that is not a finite number is reported by the octree and filed
	// nowhere: no query finds the body until it moves to a finite one.
	Rect3 filed = filed_box(box);
	BodyData *data = octree.create(filed);
	FAIL_IF(!data);
	data->broad_phase = this;
	data->body = p_body;
	data->serial = p_body->get_serial();
	data->shapeless = touches_nothing(box);
	data->grid_slot = grid.insert(data, filed);
	data->bodies_node = bodies.push_back(data);
	body_index.set(p_body, data);
	if (!data->bodies_node || !body_index.has(p_body)) {
		// The pool refused a record: the body is not added at all.
		if (data->bodies_node)
			bodies.erase(data->bodies_node);
		body_index.erase(p_body);
		grid.erase(data->grid_slot);
		octree.erase(data);
		FAIL_ALWAYS();
	}
	p_body->transform_changed.connect(Method(data, &BodyData::moved));
}

void BroadPhaseBasic::_body_moved(BodyData *p_data) {
	if (!p_data->body)
		return;
	// The world moves its bodies in the order they were added: the next
	// record's filing is asked for while this one is filed.
	if (List<BodyData *>::Iterator *next = p_data->bodies_node->next())
		octree.prefetch_move(next->get());
	// get_aabb may run a script that removes this very body.
	Walk walk(*this);
	Rect3 box = p_data->body->get_aabb();
	if (p_data->body) {
		p_data->shapeless = touches_nothing(box);
		Rect3 filed = filed_box(box);
		octree.move(p_data, filed);
		grid.move(p_data->grid_slot, filed);
	}
}

void BroadPhaseBasic::destroy_pair(PairData *p_entry) {
	if (entry_stamps[p_entry->slot] == pass_stamp)
		confirmed--;
	pair_list.erase(p_entry->element);
	order_drop(p_entry->number);
	p_entry->first->pairs.erase(p_entry->first_node);
	remove_partner(p_entry->first);
	p_entry->second->pairs.erase(p_entry->second_node);
	remove_partner(p_entry->second);
	unlist_entry(p_entry);
	pair_table.erase(p_entry->key);
	NarrowPair *pair = p_entry->pair;
	free_entry(p_entry);
	discard_pair(pair);
}

BroadPhaseBasic::PairData *BroadPhaseBasic::new_entry() {
	if (spare_entries.size() == 0)
		return pool_new(PairData);
	PairData *entry = spare_entries[spare_entries.size() - 1];
	spare_entries.pop_back();
	*entry = PairData();
	return entry;
}

bool BroadPhaseBasic::list_entry(PairData *p_entry) {
	if (!entries.push_back(p_entry))
		return false;
	if (!entry_stamps.push_back(0)) {
		entries.pop_back();
		return false;
	}
	p_entry->slot = entries.size() - 1;
	return true;
}

void BroadPhaseBasic::unlist_entry(PairData *p_entry) {
	int last = entries.size() - 1;
	PairData *moved = entries[last];
	entries[p_entry->slot] = moved;
	entry_stamps[p_entry->slot] = entry_stamps[last];
	moved->slot = p_entry->slot;
	entries.pop_back();
	entry_stamps.pop_back();
	p_entry->slot = -1;
}

void BroadPhaseBasic::free_entry(PairData *p_entry) {
	if (spare_entries.size() >= SPARE_ENTRIES_KEPT || !spare_entries.push_back(p_entry))
		pool_delete(p_entry);
}

void BroadPhaseBasic::remove_body(PhysicsBody *p_body) {
	FAIL_IF(!p_body);
	BodyData **found = body_index.getptr(p_body);
	if (found) {
		BodyData *data = *found;
		body_index.erase(p_body);
		// Destroying a pair calls nobody, so the order they go in cannot be
		// seen, and the body (which may be half destroyed) is not asked.
		while (List<PairData *>::Iterator *node = data->pairs.begin())
			destroy_pair(node->get());
		data->body = nullptr;
		if (walk_depth > 0) {
			dead_bodies++;
		} else {
			bodies.erase(data->bodies_node);
			grid.erase(data->grid_slot);
			octree.erase(data);
		}
	}
	p_body->transform_changed.clear();
}

void BroadPhaseBasic::bury_dead_bodies() {
	List<BodyData *>::Iterator *node = bodies.begin();
	while (node) {
		List<BodyData *>::Iterator *next = node->next();
		BodyData *data = node->get();
		if (!data->body) {
			bodies.erase(node);
			grid.erase(data->grid_slot);
			octree.erase(data);
		}
		node = next;
	}
	dead_bodies = 0;
}

void BroadPhaseBasic::update_pairs() {
	Walk walk(*this);
	pass_stamp++;
	confirmed = 0;
	BodyData *results[MAX_QUERY_RESULTS];
	// The bodies lie all over memory: the body and its grid slot two ahead
	// are asked for while this one queries.
	List<BodyData *>::Iterator *ahead = bodies.begin();
	for (int i = 0; i < 2 && ahead; i++, ahead = ahead->next())
		prefetch_query(ahead->get());
	for (List<BodyData *>::Iterator *node = bodies.begin(); node; node = node->next()) {
		BodyData *data = node->get();
		if (ahead) {
			prefetch_query(ahead->get());
			ahead = ahead->next();
		}
		// Only bodies that can move look for partners: immovable bodies never
		// query each other.
		if (!data->body)
			continue;
		bool movable = data->body->get_inv_mass() != 0;
		if (!data->body || !movable)
			continue;
		bool pure = data->body->is_pure_collision();
		if (!data->body || pure)
			continue;
		Rect3 box = data->body->get_aabb();
		if (!data->body || touches_nothing(box))
			continue;
		// Most steps find only the pairs the body has, in whatever order:
		// confirming them is all the pass does, and the grid gives the same
		// bodies as the octree from records side by side. Where a pair is to
		// be made, the order of the results decides the order of the pairs,
		// so the octree is asked, in order.
		int count = grid.query(box, results, MAX_QUERY_RESULTS, data->grid_slot);
		if (count < 0)
			count = octree.cull_aabb_around_unordered(data, box, results, MAX_QUERY_RESULTS);
		if (count < MAX_QUERY_RESULTS && confirm_known_pairs(data, results, count))
			continue;
		count = octree.cull_aabb_around(data, box, results, MAX_QUERY_RESULTS);
		for (int i = 0; i < count && data->body; i++) {
			BodyData *other = results[i];
			if (other != data && other->body)
				find_pair(data, other);
		}
	}
	prune();
}

void BroadPhaseBasic::prefetch_query(BodyData *p_data) {
	if (p_data->body) {
		for (int line = 0; line < PREFETCH_BODY_LINES; line++)
			__builtin_prefetch(reinterpret_cast<const char *>(p_data->body) + line * 64);
	}
	grid.prefetch(p_data->grid_slot);
}

void BroadPhaseBasic::confirm(PairData *p_entry) {
	int &stamp = entry_stamps[p_entry->slot];
	if (stamp == pass_stamp)
		return;
	stamp = pass_stamp;
	confirmed++;
}

void BroadPhaseBasic::add_partner(BodyData *p_data, BodyData *p_other, PairData *p_entry) {
	int count = p_data->pairs.size();
	if (count <= PARTNERS_KEPT)
		p_data->partners[count - 1] = { p_other, p_entry };
}

void BroadPhaseBasic::remove_partner(BodyData *p_data) {
	if (p_data->pairs.size() > PARTNERS_KEPT)
		return;
	// Listed again from `pairs`: a pair going is rare, and this way the
	// record is right also when it falls back within what it lists.
	int i = 0;
	for (List<PairData *>::Iterator *node = p_data->pairs.begin(); node; node = node->next(), i++) {
		PairData *entry = node->get();
		p_data->partners[i] = { entry->first == p_data ? entry->second : entry->first, entry };
	}
}

bool BroadPhaseBasic::confirm_known_pairs(BodyData *p_data, BodyData *const *p_results, int p_count) {
	int known = p_data->pairs.size();
	if (known <= PARTNERS_KEPT) {
		PairData *found[MAX_QUERY_RESULTS];
		int found_count = 0;
		for (int i = 0; i < p_count; i++) {
			BodyData *other = p_results[i];
			if (other == p_data || !other->body)
				continue;
			int at = 0;
			while (at < known && p_data->partners[at].body != other)
				at++;
			if (at == known)
				return false;
			found[found_count++] = p_data->partners[at].entry;
		}
		for (int i = 0; i < found_count; i++)
			confirm(found[i]);
		return true;
	}

	Uint64 query = ++partner_queries;
	for (List<PairData *>::Iterator *node = p_data->pairs.begin(); node; node = node->next()) {
		PairData *entry = node->get();
		BodyData *partner = entry->first == p_data ? entry->second : entry->first;
		partner->partner_query = query;
		partner->partner_entry = entry;
	}
	for (int i = 0; i < p_count; i++) {
		BodyData *other = p_results[i];
		if (other != p_data && other->body && other->partner_query != query)
			return false;
	}
	for (int i = 0; i < p_count; i++) {
		BodyData *other = p_results[i];
		if (other != p_data && other->body)
			confirm(other->partner_entry);
	}
	return true;
}

void BroadPhaseBasic::find_pair(BodyData *p_data, BodyData *p_other) {
	PhysicsBody *body = p_data->body;
	PhysicsBody *other_body = p_other->body;
	// A pair that exists qualified when it was made, and the separator table
	// has a separator for every pair of volumes (the portal separator takes
	// any convex pair, the concave one the rest): confirming it needs no
	// second look at the volumes, which is most of what a pass does.
	PairKey key = key_of(p_data->serial, p_other->serial);
	PairData **found = pair_table.getptr(key);
	if (found) {
		confirm(*found);
		return;
	}

	bool qualifies = other_body->is_pure_collision();
	if (!p_data->body || !p_other->body)
		return;
	if (!qualifies) {
		IRef<Volume> volume = body->get_volume();
		if (!p_data->body || !p_other->body)
			return;
		IRef<Volume> other_volume = other_body->get_volume();
		if (!p_data->body || !p_other->body || volume.is_null() || other_volume.is_null())
			return;
		qualifies = separator_table.find_separator(*volume.ptr(), *other_volume.ptr()) != nullptr;
		if (!p_data->body || !p_other->body)
			return;
	}
	if (!qualifies)
		return;

	NarrowPair *pair = make_pair(body, other_body, &separator_table);
	FAIL_IF(!pair);
	// The constructor asked both bodies; a script may have removed one, or
	// made this pair already.
	found = pair_table.getptr(key);
	if (!p_data->body || !p_other->body || found) {
		if (found)
			confirm(*found);
		drop_new_pair(pair);
		return;
	}

	PairData *entry = new_entry();
	if (!entry) {
		drop_new_pair(pair);
		FAIL_ALWAYS();
	}
	entry->pair = pair;
	entry->key = key;
	bool body_first = p_data->serial == key.first;
	entry->first = body_first ? p_data : p_other;
	entry->second = body_first ? p_other : p_data;
	entry->element = pair_list.push_back(pair);
	entry->number = ++pairs_made;
	if (entry->element)
		order_append(entry->number, pair);
	entry->first_node = entry->first->pairs.push_back(entry);
	entry->second_node = entry->second->pairs.push_back(entry);
	bool listed = list_entry(entry);
	pair_table.set(key, entry);
	if (!entry->element || !entry->first_node || !entry->second_node || !listed || !pair_table.has(key)) {
		// The pool refused a record: no trace of the pair is left.
		pair_table.erase(key);
		if (entry->element) {
			pair_list.erase(entry->element);
			order_drop(entry->number);
		}
		if (entry->first_node)
			entry->first->pairs.erase(entry->first_node);
		if (entry->second_node)
			entry->second->pairs.erase(entry->second_node);
		if (listed)
			unlist_entry(entry);
		free_entry(entry);
		drop_new_pair(pair);
		FAIL_ALWAYS();
	}
	add_partner(entry->first, entry->second, entry);
	add_partner(entry->second, entry->first, entry);
	confirm(entry);
	new_pair.call(pair);
}

void BroadPhaseBasic::prune() {
	if (confirmed == entries.size())
		return;
	// A script that get_aabb runs below may step this broad phase again: the
	// inner pass lists its pairs apart, leaving the outer one's list alone.
	ScratchArray<Stale> own_list;
	ScratchArray<Stale> &stale = pruning ? own_list : stale_pairs;
	bool outermost = !pruning;
	pruning = true;
	stale.clear();
	for (int i = 0; i < entries.size(); i++) {
		if (entry_stamps[i] == pass_stamp)
			continue;
		// A pair the pool gives no room to list waits for the next pass.
		PairData *entry = entries[i];
		if (!stale.push_back({ entry->key, entry->pair }))
			break;
	}
	std::sort(stale.begin(), stale.end());

	// The pairs stay allocated during the walk, whatever get_aabb runs.
	for (const Stale &candidate : stale) {
		NarrowPair *pair = candidate.pair;
		if (pair->is_removed())
			continue;
		Rect3 box_a = pair->get_body_a()->get_aabb();
		if (pair->is_removed())
			continue;
		Rect3 box_b = pair->get_body_b()->get_aabb();
		if (pair->is_removed())
			continue;
		// An unconfirmed pair whose boxes still touch stays.
		if (!touches_nothing(box_a) && !touches_nothing(box_b) && box_a.intersects(box_b))
			continue;
		PairData **entry = pair_table.getptr(candidate.key);
		if (entry && (*entry)->pair == pair)
			destroy_pair(*entry);
	}
	if (outermost)
		pruning = false;
}

void BroadPhaseBasic::sweep_fast_bodies(real_t p_dt) {
	Walk walk(*this);
	for (List<BodyData *>::Iterator *node = bodies.begin(); node; node = node->next()) {
		// Every body is asked for its mass and velocity: the next one is
		// asked for while this one is looked at.
		if (List<BodyData *>::Iterator *next = node->next()) {
			if (PhysicsBody *body = next->get()->body) {
				for (int line = 0; line < PREFETCH_BODY_LINES; line++)
					__builtin_prefetch(reinterpret_cast<const char *>(body) + line * 64);
			}
		}
		BodyData *data = node->get();
		PhysicsBody *io = data->body;
		// A body of no shape has no point to lead with.
		if (!io || data->shapeless)
			continue;
		real_t inv_mass = io->get_inv_mass();
		if (!data->body || inv_mass == 0)
			continue;
		bool pure = io->is_pure_collision();
		if (!data->body || pure)
			continue;
		Vector3 velocity = io->get_linear_velocity();
		if (!data->body)
			continue;
		real_t speed = velocity.length();
		if (speed < 0.00001f)
			continue;
		Vector3 dir = velocity / speed;
		IRef<Volume> volume = io->get_volume();
		if (!data->body || volume.is_null())
			continue;
		Matrix4 transform = io->get_transform();
		if (!data->body)
			continue;

		// Only a body that covers a third of its own extent along its motion
		// in this step can pass through something.
		real_t min = 0, max = 0;
		volume->project_range(dir, transform, min, max);
		if (!data->body || !((max - min) / 3 <= speed * p_dt))
			continue;
		// The leading point; room for a whole feature, whatever the volume
		// writes, of which the first point is used.
		Vector3 support[Volume::MAX_SUPPORTS];
		int support_count = 0;
		volume->get_support(dir, transform, support, &support_count, 1);
		if (!data->body)
			continue;
		Vector3 to = support[0] + velocity * p_dt;
		Vector3 from = support[0] + dir * 0.01f; // just ahead of the body

		Vector3 point, normal;
		PhysicsBody *res = intersect_segment(from, to, point, normal, PhysicsBody::FLAG_STATIC | PhysicsBody::FLAG_DYNAMIC);
		if (!data->body)
			continue;
		if (res && normal.dot(dir) < 0) {
			CONTINUE_IF(res == io);
			// The velocity that ends the leading point's step 0.001 in front
			// of the surface it would have crossed.
			Vector3 target = point + normal * 0.001f;
			io->apply_impulse(Vector3(), ((target - to) / p_dt) / inv_mass);
		}
		keep_out_of_immovable_bodies(data, p_dt, inv_mass);
	}
}

// What the guard of one fast body lets stop it: an immovable body other
// than its own, whose face the segment enters against the motion fast
// enough to take the body past it in this step. Anything else the segment
// meets (a floor the body rests a little in, a face it leaves or slides
// along) neither stops it nor hides a wall behind it.
struct BroadPhaseBasic::WallFilter {
	BodyData *swept;
	Volume *volume;
	Matrix4 transform;
	Vector3 velocity;
	real_t dt;

	bool is_candidate(BodyData *p_data) const {
		if (p_data == swept)
			return false;
		real_t inv_mass = p_data->body->get_inv_mass();
		return p_data->body && inv_mass == 0;
	}
	bool is_stop(const Vector3 &p_normal) const {
		Vector3 n = p_normal.get_normalized();
		real_t into = -velocity.dot(n);
		if (!(into > 0))
			return false;
		// Slower than a third of its extent along the normal, the body cannot
		// get past the face in this step, and its contacts hold it: a body
		// sliding along a floor keeps the solver's friction.
		real_t min = 0, max = 0;
		volume->project_range(n, transform, min, max);
		return swept->body && (max - min) / 3 <= into * dt;
	}
};

// Lets through every body the mask does: the segment query.
struct BroadPhaseBasic::AnyHit {
	bool is_candidate(BodyData *p_data) const { return true; }
	bool is_stop(const Vector3 &p_normal) const { return true; }
};

void BroadPhaseBasic::keep_out_of_immovable_bodies(BodyData *p_data, real_t p_dt, real_t p_inv_mass) {
	for (int round = 0; round < MAX_SWEEP_ROUNDS; round++) {
		PhysicsBody *io = p_data->body;
		if (!io)
			return;
		Vector3 velocity = io->get_linear_velocity();
		if (!p_data->body)
			return;
		if (velocity.length() < 0.00001f)
			return;
		IRef<Volume> volume = io->get_volume();
		if (!p_data->body || volume.is_null())
			return;
		Matrix4 transform = io->get_transform();
		if (!p_data->body)
			return;
		Vector3 centre = volume->get_center(transform);
		Vector3 leading;
		if (!support_point(p_data, *volume.ptr(), velocity.get_normalized(), transform, leading))
			return;

		// The centre is the last point known outside, as this guard keeps it
		// out of every wall: from it to the leading point finds a wall the
		// leading point already touches or stands in (where a segment that
		// starts at the leading point sees no face), then comes the leading
		// point's path, then the centre's, which meets a wall some other part
		// of the body reaches first when the leading point passes beside it.
		const Vector3 segments[3][2] = {
			{ centre, leading },
			{ leading, leading + velocity * p_dt },
			{ centre, centre + velocity * p_dt },
		};
		WallFilter filter = { p_data, volume.ptr(), transform, velocity, p_dt };
		Vector3 point, normal;
		BodyData *wall = nullptr;
		for (int i = 0; i < 3 && !wall; i++) {
			wall = cast_segment(segments[i][0], segments[i][1], PhysicsBody::FLAG_STATIC | PhysicsBody::FLAG_DYNAMIC, filter, point, normal);
			if (!p_data->body)
				return;
		}
		if (!wall)
			return;

		// As a contact on the wall's face would: only the speed into the
		// face changes. The body's point nearest the face's plane may come
		// to 0.001 in front of it in this step; one already in it or past it
		// may come no further.
		Vector3 n = normal.get_normalized();
		Vector3 nearest;
		if (!support_point(p_data, *volume.ptr(), -n, transform, nearest))
			return;
		real_t into = -velocity.dot(n);
		real_t gap = (nearest - point).dot(n);
		real_t allowed = gap > 0.001f ? (gap - 0.001f) / p_dt : 0;
		if (!(into > allowed))
			return;
		io->apply_impulse(Vector3(), n * ((into - allowed) / p_inv_mass));
	}
}

bool BroadPhaseBasic::support_point(BodyData *p_data, Volume &p_volume, const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 &r_point) {
	Vector3 support[Volume::MAX_SUPPORTS];
	int support_count = 0;
	p_volume.get_support(p_axis, p_transform, support, &support_count, 1);
	r_point = support[0];
	return p_data->body != nullptr;
}

bool BroadPhaseBasic::is_seen(BodyData *p_data, int p_flags_mask) {
	bool collidable = p_data->body->is_collidable();
	if (!p_data->body || !collidable)
		return false;
	int flags = p_data->body->get_flags();
	return p_data->body && (flags & p_flags_mask);
}

PhysicsBody *BroadPhaseBasic::intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal, int p_flags_mask) {
	Walk walk(*this);
	BodyData *hit = cast_segment(p_from, p_to, p_flags_mask, AnyHit(), r_point, r_normal);
	return hit ? hit->body : nullptr;
}

template <class Filter>
BroadPhaseBasic::BodyData *BroadPhaseBasic::cast_segment(const Vector3 &p_from, const Vector3 &p_to, int p_flags_mask, const Filter &p_filter, Vector3 &r_point, Vector3 &r_normal) {
	BodyData *results[MAX_QUERY_RESULTS];
	int count = octree.cull_segment(p_from, p_to, results, MAX_QUERY_RESULTS);
	// The caller's outputs may be its inputs.
	Vector3 from = p_from;
	Vector3 to = p_to;
	r_point = to;
	BodyData *hit = nullptr;
	for (int i = 0; i < count; i++) {
		BodyData *data = results[i];
		PhysicsBody *body = data->body;
		if (!body)
			continue;
		if (!is_seen(data, p_flags_mask) || !p_filter.is_candidate(data))
			continue;
		Vector3 point, normal;
		bool hits = body->intersect_segment(from, to, point, normal);
		if (!data->body || !hits || !p_filter.is_stop(normal))
			continue;
		// The nearest hit wins; of equally near ones, the first found.
		if (point.squared_distance_to(from) < r_point.squared_distance_to(from)) {
			r_point = point;
			r_normal = normal;
			hit = data;
		}
	}
	return hit && hit->body ? hit : nullptr;
}

void BroadPhaseBasic::intersect_volume_and_fetch_contacts(IRef<Volume> p_volume, const Matrix4 &p_transform, const Vector3 &p_motion, ContactData *p_contacts, int *p_count, int p_max, int p_flags_mask) {
	FAIL_IF(!p_contacts || !p_count);
	SimpleContactHandler handler(p_contacts, p_count, p_max);
	FAIL_IF(p_volume.is_null());
	Walk walk(*this);
	Rect3 box = p_volume->compute_AABB(p_transform);
	// Every body, without the octree.
	for (List<BodyData *>::Iterator *node = bodies.begin(); node; node = node->next()) {
		BodyData *data = node->get();
		PhysicsBody *body = data->body;
		if (!body)
			continue;
		IRef<Volume> volume = body->get_volume();
		if (!data->body || volume.get_shared() == p_volume.get_shared())
			continue;
		if (!is_seen(data, p_flags_mask))
			continue;
		Rect3 body_box = body->get_aabb();
		if (!data->body || !body_box.intersects(box))
			continue;
		bool pure = body->is_pure_collision();
		if (!data->body)
			continue;

		handler.body = body;
		handler.body_is_pure = pure;
		if (pure) {
			real_t friction = 1.0, bounce = 0.0; // what the body writes back is not used
			body->collide_volume(p_volume, p_transform, &handler, friction, bounce);
			continue;
		}
		Matrix4 transform = body->get_transform();
		if (!data->body || volume.is_null())
			continue;
		separator_table.separate(*p_volume.ptr(), p_transform, *volume.ptr(), transform, &handler);
	}
}
