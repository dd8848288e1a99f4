#include "physics/broad_phase.h"

#include "physics/physics_body.h"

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
