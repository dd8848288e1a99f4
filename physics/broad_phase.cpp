#include "physics/broad_phase.h"

#include "physics/physics_body.h"

#include <algorithm>

BroadPhase::CreateFunc BroadPhase::create_func = nullptr;

BroadPhase *BroadPhase::create() {
	FAIL_IF_V(!create_func, 0);
	return create_func();
}

BroadPhase::~BroadPhase() {
	hold_depth = 0;
	for (NarrowPair *pair : held_pairs)
		pool_delete(pair);
	held_pairs.clear();
	while (SparePair *spare = spare_pairs) {
		spare_pairs = spare->next;
		if (spare->plan)
			pool_delete(static_cast<NarrowPair::Plan *>(spare->plan));
		Memory::free_static(spare);
	}
	spare_count = 0;
}

NarrowPair *BroadPhase::make_pair(PhysicsBody *p_io, PhysicsBody *p_jo, VolumeSeparatorTable *p_separator_table) {
	SparePair *spare = spare_pairs;
	if (!spare)
		return pool_new(NarrowPair(p_io, p_jo, p_separator_table));
	// Taken off the list before the constructor asks the bodies anything:
	// a script it runs may free pairs, which come onto the list.
	spare_pairs = spare->next;
	spare_count--;
	NarrowPair::Plan *plan = static_cast<NarrowPair::Plan *>(spare->plan);
	NarrowPair *pair = new (static_cast<void *>(spare)) NarrowPair(p_io, p_jo, p_separator_table);
	pair->plan = plan;
	return pair;
}

void BroadPhase::keep_pair_order() {
	order_kept = true;
}

void BroadPhase::order_append(Uint64 p_number, NarrowPair *p_pair) {
	if (order_kept && !ordered_pairs.push_back({ p_number, p_pair }))
		order_kept = false;
}

void BroadPhase::order_drop(Uint64 p_number) {
	if (!order_kept)
		return;
	// The numbers rise along the array, nulls included.
	OrderedPair *found = std::lower_bound(ordered_pairs.begin(), ordered_pairs.end(), p_number, [](const OrderedPair &p_entry, Uint64 p_wanted) { return p_entry.number < p_wanted; });
	FAIL_IF(found == ordered_pairs.end() || found->number != p_number);
	found->pair = nullptr;
	order_packed = false;
}

bool BroadPhase::copy_pair_order(ScratchArray<NarrowPair *> &r_pairs) {
	if (!order_kept)
		return false;
	if (!order_packed) {
		int kept = 0;
		for (int i = 0; i < ordered_pairs.size(); i++) {
			if (ordered_pairs[i].pair)
				ordered_pairs[kept++] = ordered_pairs[i];
		}
		ordered_pairs.truncate(kept);
		order_packed = true;
	}
	r_pairs.clear();
	for (const OrderedPair &entry : ordered_pairs) {
		if (!r_pairs.push_back(entry.pair))
			return false;
	}
	return true;
}

void BroadPhase::drop_new_pair(NarrowPair *p_pair) {
	free_pair(p_pair);
}

void BroadPhase::free_pair(NarrowPair *p_pair) {
	static_assert(sizeof(SparePair) <= sizeof(NarrowPair), "a spare lives in the pair's block");
	if (spare_count >= SPARE_PAIRS_KEPT) {
		pool_delete(p_pair);
		return;
	}
	// The pair's block is the one the pool gave: NarrowPair is the most
	// derived class of every pair made here. Its plan is kept out of the
	// destructor's reach and goes with the block.
	void *plan = p_pair->plan;
	p_pair->plan = nullptr;
	p_pair->~NarrowPair();
	spare_pairs = new (static_cast<void *>(p_pair)) SparePair{ spare_pairs, plan };
	spare_count++;
}

void BroadPhase::hold_pairs() {
	hold_depth++;
}

void BroadPhase::release_pairs() {
	FAIL_IF(hold_depth <= 0);
	hold_depth--;
	if (hold_depth > 0)
		return;
	// Freeing runs no code of anyone else's, so nothing is added meanwhile.
	for (NarrowPair *pair : held_pairs)
		free_pair(pair);
	held_pairs.clear();
}

void BroadPhase::discard_pair(NarrowPair *p_pair) {
	p_pair->removed = true;
	if (hold_depth > 0) {
		// A pair that cannot be kept for later is lost rather than freed
		// under whoever holds it.
		FAIL_IF(!held_pairs.push_back(p_pair));
		return;
	}
	free_pair(p_pair);
}

SimpleContactHandler::SimpleContactHandler(BroadPhase::ContactData *p_contacts, int *p_count, int p_maximum) :
		contacts(p_contacts), count(p_count), maximum(p_maximum) {
	*count = 0;
}

void SimpleContactHandler::add_contact(const Vector3 *p_pair, int p_count) {
	if (p_count == 0 || *count >= maximum)
		return;
	BroadPhase::ContactData &contact = contacts[*count];
	contact.body = body;
	// A pure-collision body reports its own point first.
	contact.separation = body_is_pure ? p_pair[1] - p_pair[0] : p_pair[0] - p_pair[1];
	(*count)++;
}
