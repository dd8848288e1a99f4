#include "physics/physics.h"

#include "physics/finite.h"
#include "types/gone_notice.h"

enum {
	SEPARATION_CONTACTS = 32, // room of intersect_volume_and_fetch_separation
};

void PhysicsWorldSettings::set_gravity(const Vector3 &p_gravity) {
	FAIL_IF(!is_finite(p_gravity));
	gravity = p_gravity;
}

Physics::Physics(int p_iterations) {
	broad_phase = BroadPhase::create();
	FAIL_IF(!broad_phase);
	iterations = p_iterations;
	broad_phase->new_pair.connect(Method1<NarrowPair *>(this, &Physics::_pair_created));
}

Physics::~Physics() {
	for (List<PhysicsBody *>::Iterator *node = body_list.begin(); node; node = node->next()) {
		PhysicsBody *body = node->get();
		if (!body)
			continue;
		if (broad_phase)
			broad_phase->remove_body(body);
		body->_ps = nullptr;
		body->_ps_node = nullptr;
	}
	if (broad_phase)
		pool_delete(broad_phase);
	broad_phase = nullptr;
	collision_notify.clear();
	body_list.clear();
	collision_list.clear();
	// A script may hold a world that its owner frees (the main loop's, as
	// the loop goes): its value dies here.
	notify_object_gone(this, "Physics");
}

bool Physics::lacks_broad_phase() const {
	if (broad_phase)
		return false;
	report_error(__FILE__, __LINE__, "Condition ' !broad_phase ' failed.");
	return true;
}

void Physics::_pair_created(NarrowPair *p_pair) {
	p_pair->contact_callback = Method3<PhysicsBody *, PhysicsBody *, const Vector3 &>(this, &Physics::_contact_found);
}

void Physics::_contact_found(PhysicsBody *p_body_a, PhysicsBody *p_body_b, const Vector3 &p_normal) {
	Collision collision;
	collision.body_a = p_body_a;
	collision.body_b = p_body_b;
	collision.normal = p_normal;
	collision_list.push_back(collision);
}

// Held while the world asks bodies anything outside a step, however the
// call ends: a script's delete of the world is refused until then.
struct Physics::Asking {
	Physics &physics;
	explicit Asking(Physics &p_physics) :
			physics(p_physics) { physics.asking++; }
	~Asking() { physics.asking--; }
	Asking(const Asking &) = delete;
	Asking &operator=(const Asking &) = delete;
};

void Physics::register_body(PhysicsBody *p_body) {
	if (lacks_broad_phase())
		return;
	FAIL_IF(!p_body);
	FAIL_IF(p_body->_ps);
	// The body's answers may run a script. It may destroy the body: then
	// there is nothing left to register. It may register the body itself,
	// here or in another world: then this registration is refused.
	Asking asking(*this);
	BodyWatch watch(p_body);
	bool pure = p_body->is_pure_collision();
	if (watch.is_gone())
		return;
	if (!pure) {
		bool without_volume = p_body->get_volume().is_null();
		if (watch.is_gone())
			return;
		if (without_volume) {
			report_error(__FILE__, __LINE__, "Condition ' !p_body->is_pure_collision() && p_body->get_volume().is_null() ' failed.");
			return;
		}
	}
	FAIL_IF(p_body->_ps);
	List<PhysicsBody *>::Iterator *node = body_list.push_back(p_body);
	FAIL_IF(!node);
	// Registered before the broad phase asks for its box: a body destroyed
	// meanwhile leaves this world as any registered body does.
	p_body->_ps = this;
	p_body->_ps_node = node;
	try {
		broad_phase->add_body(p_body);
	} catch (...) {
		// A script error raised out of the body's box, which the broad phase
		// asks before it files anything: the body is not registered at all,
		// rather than listed here and met by nothing.
		if (!watch.is_gone() && p_body->_ps == this)
			Physics::remove_body(p_body);
		throw;
	}
	// A body that left this world while the broad phase asked it (removed,
	// perhaps registered elsewhere) is not filed here either.
	if (!watch.is_gone() && p_body->_ps != this)
		broad_phase->remove_body(p_body);
}

void Physics::remove_body(PhysicsBody *p_body) {
	if (lacks_broad_phase())
		return;
	FAIL_IF(!p_body);
	FAIL_IF(!p_body->_ps);
	// A body is removed from the world that registered it, whichever world
	// is asked: this one's lists do not hold it.
	if (p_body->_ps != this) {
		p_body->_ps->remove_body(p_body);
		return;
	}

	// This may run from the body's destructor: nothing here asks the body
	// anything.
	if (processing) {
		// A step walks the list: the entry stays, empty, until the step ends.
		p_body->_ps_node->set(nullptr);
		body_left = true;
	} else {
		body_list.erase(p_body->_ps_node);
	}
	p_body->_ps = nullptr;
	p_body->_ps_node = nullptr;
	for (List<Collision>::Iterator *node = collision_list.begin(); node; node = node->next()) {
		Collision &collision = node->get();
		if (collision.body_a == p_body || collision.body_b == p_body) {
			collision.body_a = nullptr;
			collision.body_b = nullptr;
		}
	}
	broad_phase->remove_body(p_body);
}

// Asks the processor for the object's first p_lines cache lines.
static inline void prefetch_lines(const void *p_object, int p_lines) {
	const char *from = static_cast<const char *>(p_object);
	for (int i = 0; i < p_lines; i++)
		__builtin_prefetch(from + i * 64);
}

enum {
	PREFETCH_BODY_LINES = 6, // what integration reads of a rigid body
	PREFETCH_PAIR_LINES = int((sizeof(NarrowPair) + 63) / 64),
};

void Physics::integrate(bool p_velocities, real_t p_dt) {
	for (List<PhysicsBody *>::Iterator *node = body_list.begin(); node; node = node->next()) {
		// The bodies lie all over memory: the next one is asked for while
		// this one integrates, and the list's entry after it.
		if (List<PhysicsBody *>::Iterator *next = node->next()) {
			if (next->next())
				__builtin_prefetch(next->next());
			if (next->get())
				prefetch_lines(next->get(), PREFETCH_BODY_LINES);
		}
		PhysicsBody *body = node->get();
		if (!body)
			continue;
		bool can_process = body->can_process();
		// can_process may have removed the body.
		if (!can_process || !node->get())
			continue;
		if (p_velocities)
			body->integrate_velocities(p_dt);
		else
			body->integrate_forces(p_dt);
	}
}

void Physics::notify_owners() {
	for (List<Collision>::Iterator *node = collision_list.begin(); node; node = node->next()) {
		Collision &collision = node->get();
		// Everything a handler needs is read before the first one runs; a
		// read that removes one of the bodies ends the entry.
		if (!collision.body_a)
			continue;
		IRef<IAPI> owner_a = collision.body_a->get_owner();
		if (!collision.body_a)
			continue;
		IRef<IAPI> owner_b = collision.body_b->get_owner();
		if (!collision.body_a)
			continue;
		int flags_a = collision.body_a->get_flags();
		if (!collision.body_a)
			continue;
		int flags_b = collision.body_b->get_flags();
		if (!collision.body_a)
			continue;
		Vector3 normal = collision.normal;

		// Each owner gets the normal pointing from the other body toward its
		// own, the other body's owner and the other body's flags.
		if (!owner_a.is_null()) {
			List<Variant> arguments;
			arguments.push_back(Variant(-normal));
			arguments.push_back(Variant(IObjRef(owner_b)));
			arguments.push_back(Variant(flags_b));
			owner_a->call("collision_notify", arguments);
		}
		if (!owner_b.is_null()) {
			List<Variant> arguments;
			arguments.push_back(Variant(normal));
			arguments.push_back(Variant(IObjRef(owner_a)));
			arguments.push_back(Variant(flags_a));
			owner_b->call("collision_notify", arguments);
		}
	}
	collision_list.clear();
}

void Physics::process(real_t p_dt) {
	// The bias and the sweep divide by dt.
	FAIL_IF(!(p_dt>0) || !is_finite(p_dt));
	if (lacks_broad_phase())
		return;
	// The inner step would empty the contact list the outer one walks.
	FAIL_IF(processing);
	// Held until the step returns, however it returns: a body's script hook
	// can raise a Lua error through the step, and the world must step again
	// after it rather than refuse every later step as a nested one.
	struct Step {
		Physics &physics;
		explicit Step(Physics &p_physics) :
				physics(p_physics) {
			physics.processing = true;
			physics.broad_phase->hold_pairs();
		}
		~Step() {
			physics.step_pairs.clear();
			physics.broad_phase->release_pairs();
			// A step that an error ended early leaves nothing of itself
			// either: its recorded contacts would be told in the next step
			// beside that step's own (and pile up while every step fails),
			// and the empty entries of bodies that left would be counted.
			physics.collision_list.clear();
			physics.drop_left_bodies();
			physics.processing = false;
		}
		Step(const Step &) = delete;
		Step &operator=(const Step &) = delete;
	} step(*this);

	// Pairs are only made in the last stage, so one list serves both walks;
	// a pair removed meanwhile is marked and skipped.
	bool copied = broad_phase->copy_pair_order(step_pairs);
	if (!copied) {
		step_pairs.clear();
		copied = true;
		for (List<NarrowPair *>::Iterator *node = broad_phase->get_pair_list()->begin(); node && copied; node = node->next())
			copied = step_pairs.push_back(node->get());
	}

	// When the pool refused the array, the step walks the list itself, pair
	// by pair, which gives what the passes give.
	List<NarrowPair *> *pairs = broad_phase->get_pair_list();
	if (copied) {
		for (int i = 0; i < step_pairs.size(); i++) {
			// The pairs lie all over memory too: two ahead is asked for
			// whole, which pre_solve reads and writes nearly all of.
			if (i + 2 < step_pairs.size())
				prefetch_lines(step_pairs[i + 2], PREFETCH_PAIR_LINES);
			NarrowPair *pair = step_pairs[i];
			if (!pair->is_removed())
				pair->pre_solve(p_dt);
		}
	} else {
		for (List<NarrowPair *>::Iterator *node = pairs->begin(); node; node = node->next()) {
			if (!node->get()->is_removed())
				node->get()->pre_solve(p_dt);
		}
	}
	integrate(false, p_dt);
	broad_phase->sweep_fast_bodies(p_dt);
	if (copied) {
		solver_passes.solve(step_pairs.begin(), step_pairs.size(), iterations);
	} else {
		for (int pass = 0; pass < iterations; pass++) {
			for (List<NarrowPair *>::Iterator *node = pairs->begin(); node; node = node->next())
				node->get()->solve();
		}
	}
	integrate(true, p_dt);
	notify_owners();
	broad_phase->update_pairs();
}

void Physics::drop_left_bodies() {
	if (!body_left)
		return;
	List<PhysicsBody *>::Iterator *node = body_list.begin();
	while (node) {
		List<PhysicsBody *>::Iterator *next = node->next();
		if (!node->get())
			body_list.erase(node);
		node = next;
	}
	body_left = false;
}

PhysicsBody *Physics::intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal, int p_flags_mask) {
	if (lacks_broad_phase())
		return nullptr;
	Asking asking(*this);
	return broad_phase->intersect_segment(p_from, p_to, r_point, r_normal, p_flags_mask);
}

void Physics::intersect_volume_and_fetch_contacts(IRef<Volume> p_volume, const Matrix4 &p_transform, const Vector3 &p_motion, BroadPhase::ContactData *p_contacts, int *p_count, int p_max, int p_flags_mask) {
	if (lacks_broad_phase()) {
		if (p_count)
			*p_count = 0;
		return;
	}
	Asking asking(*this);
	broad_phase->intersect_volume_and_fetch_contacts(p_volume, p_transform, p_motion, p_contacts, p_count, p_max, p_flags_mask);
}

Vector3 Physics::intersect_volume_and_fetch_separation(IRef<Volume> p_volume, const Matrix4 &p_transform, const Vector3 &p_motion, int p_flags_mask) {
	BroadPhase::ContactData contacts[SEPARATION_CONTACTS];
	int count = 0;
	intersect_volume_and_fetch_contacts(p_volume, p_transform, p_motion, contacts, &count, SEPARATION_CONTACTS, p_flags_mask);
	Vector3 separation;
	for (int i = 0; i < count; i++)
		separation += contacts[i].separation;
	return separation;
}
