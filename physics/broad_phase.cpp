#include "physics/broad_phase.h"

#include "physics/physics_body.h"

BroadPhase::CreateFunc BroadPhase::create_func = nullptr;

BroadPhase *BroadPhase::create() {
	FAIL_IF_V(!create_func, 0);
	return create_func();
}

BroadPhase::~BroadPhase() {
	hold_depth = 0;
	for (List<NarrowPair *>::Iterator *node = held_pairs.begin(); node; node = node->next())
		pool_delete(node->get());
	held_pairs.clear();
}

void BroadPhase::hold_pairs() {
	hold_depth++;
}

void BroadPhase::release_pairs() {
	FAIL_IF(hold_depth <= 0);
	hold_depth--;
	if (hold_depth > 0)
		return;
	while (List<NarrowPair *>::Iterator *node = held_pairs.begin()) {
		pool_delete(node->get());
		held_pairs.erase(node);
	}
}

void BroadPhase::discard_pair(NarrowPair *p_pair) {
	p_pair->removed = true;
	if (hold_depth > 0) {
		// A pair that cannot be kept for later is lost rather than freed
		// under whoever holds it.
		FAIL_IF(!held_pairs.push_back(p_pair));
		return;
	}
	pool_delete(p_pair);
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
