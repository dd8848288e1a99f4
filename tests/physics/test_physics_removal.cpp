// Bodies removed or destroyed while a step runs: from inside a body's own
// operation (as a script override would), from an owner's
// "collision_notify" handler, and from a transform_changed receiver. The
// step must skip what went, finish, and leave the world consistent; under
// the SANITIZE build it must touch no freed memory.

#include "tests/physics/physics_test_support.h"

#include <algorithm>

#include "tests/support/report_recorder.h"

namespace {

class RemovalTest : public PhysicsTest {};

const real_t DT = 1.0f / 30;

enum Victim {
	ITSELF, // destroys itself
	OTHER, // destroys the body it touches
	LATER, // destroys the body whose contacts come last
	LEAVES, // only leaves the world, and lives on
};

const char *victim_name(Victim p_victim) {
	const char *names[] = { "itself", "the other body", "the later body", "leaving the world" };
	return names[p_victim];
}

// A floor box and three owned boxes resting on it: `scripted` touches
// `other`, and `later` (registered last, so its contacts come last) stands
// apart.
struct Pile {
	Physics world;
	RigidBody *floor;
	ScriptedBody *scripted;
	RigidBody *other;
	RigidBody *later;
	std::vector<IRef<RecordingOwner>> owners;

	Pile() :
			world(Physics::DEFAULT_MAX_ITERATIONS) {
		floor = make_body(box_volume(Vector3(10, 0.5f, 10)), -1, Vector3(0, -0.5f, 0));
		scripted = pool_new(ScriptedBody(box_volume(), 1));
		scripted->set_transform(translated(Vector3(0, 0.45f, 0)));
		other = make_body(box_volume(), 1, Vector3(0.95f, 0.45f, 0));
		later = make_body(box_volume(), 1, Vector3(4, 0.45f, 0));
		RigidBody *owned[] = { floor, scripted, other, later };
		for (RigidBody *body : owned) {
			owners.push_back(RecordingOwner::make());
			body->set_owner(owners.back());
			world.register_body(body);
		}
		world.process(DT);
		world.process(DT);
	}
	~Pile() {
		PhysicsBody *bodies[] = { floor, scripted, other, later };
		for (PhysicsBody *body : bodies) {
			if (body)
				pool_delete(body);
		}
	}

	// Destroys one of the four and forgets it.
	void destroy(PhysicsBody *p_body) {
		if (p_body == floor)
			floor = nullptr;
		if (p_body == scripted)
			scripted = nullptr;
		if (p_body == other)
			other = nullptr;
		if (p_body == later)
			later = nullptr;
		pool_delete(p_body);
	}

	// What the victim names, done by p_self, which touches p_other; true
	// when p_self is gone.
	bool strike(Victim p_victim, PhysicsBody *p_self, PhysicsBody *p_other) {
		switch (p_victim) {
			case ITSELF:
				destroy(p_self);
				return true;
			case OTHER:
				destroy(p_other);
				return false;
			case LATER:
				destroy(later);
				return false;
			case LEAVES:
				world.remove_body(p_self);
				return false;
		}
		return false;
	}

	// Every pair holds two registered bodies, and every registered body is
	// one of those still alive.
	::testing::AssertionResult is_consistent() {
		std::vector<PhysicsBody *> alive;
		PhysicsBody *bodies[] = { floor, scripted, other, later };
		for (PhysicsBody *body : bodies) {
			if (body && body->get_world() == &world)
				alive.push_back(body);
		}
		std::vector<PhysicsBody *> listed;
		for (const List<PhysicsBody *>::Iterator *node = world.get_body_list().begin(); node; node = node->next())
			listed.push_back(node->get());
		std::vector<PhysicsBody *> sorted_alive = alive, sorted_listed = listed;
		std::sort(sorted_alive.begin(), sorted_alive.end());
		std::sort(sorted_listed.begin(), sorted_listed.end());
		if (sorted_alive != sorted_listed)
			return ::testing::AssertionFailure() << listed.size() << " bodies listed, " << alive.size() << " registered";
		for (const List<NarrowPair *>::Iterator *node = world.get_broad_phase()->get_pair_list()->begin(); node; node = node->next()) {
			NarrowPair *pair = node->get();
			if (pair->is_removed())
				return ::testing::AssertionFailure() << "a removed pair is listed";
			if (std::find(alive.begin(), alive.end(), pair->get_body_a()) == alive.end() || std::find(alive.begin(), alive.end(), pair->get_body_b()) == alive.end())
				return ::testing::AssertionFailure() << "a pair holds a body that left";
		}
		return ::testing::AssertionSuccess();
	}
};

// From inside each slot of the scripted body, at its first call after being
// armed: every stage of the step runs one of them.
TEST_F(RemovalTest, ABodyOperationThatRemovesBodiesLeavesTheStepSound) {
	const char *slots[] = { "get_friction", "get_inv_mass", "get_transform", "get_aabb", "get_volume", "get_velocity_at_point", "apply_impulse",
		"notify_contact", "is_collidable", "can_process", "is_pure_collision", "get_owner", "get_flags", "integrate_forces", "integrate_velocities" };
	const Victim victims[] = { ITSELF, OTHER, LATER, LEAVES };
	for (const char *slot : slots) {
		for (Victim victim : victims) {
			SCOPED_TRACE(::testing::Message() << slot << ", " << victim_name(victim));
			ReportRecorder recorder; // a destroyed receiver's signal may warn
			Pile pile;
			bool armed = true;
			ScriptedBody::Hook hook = [&](ScriptedBody *p_self, const std::string &p_slot) {
				if (!armed || p_slot != slot)
					return false;
				armed = false;
				return pile.strike(victim, p_self, pile.other);
			};
			pile.scripted->hook = &hook;
			for (int i = 0; i < 3; i++)
				pile.world.process(DT);
			EXPECT_FALSE(armed) << "the slot was never called";
			EXPECT_TRUE(pile.is_consistent());
			if (pile.scripted)
				pile.scripted->hook = nullptr;
		}
	}
}

// The broad phase's own walks, each run by itself: the bodies it has
// collected or is walking may go under it.
TEST_F(RemovalTest, ABroadPhaseWalkThatLosesBodiesGoesOnSoundly) {
	struct Case {
		const char *walk;
		const char *slot;
		int call = 1; // the call of the slot that acts
	};
	const Case cases[] = {
		{ "update_pairs", "get_inv_mass" },
		{ "update_pairs", "is_pure_collision" },
		{ "update_pairs", "get_aabb" },
		{ "update_pairs", "get_volume" },
		// The second calls come from the new pair, which asks both bodies
		// again as it is made.
		{ "update_pairs", "is_pure_collision", 2 },
		{ "update_pairs", "get_volume", 2 },
		{ "sweep", "get_inv_mass" },
		{ "sweep", "get_linear_velocity" },
		{ "sweep", "get_volume" },
		{ "sweep", "get_transform" },
		{ "sweep", "apply_impulse" },
		// The second calls come from the guard that keeps the body out of
		// the floor once the leading point's cast has stopped it.
		{ "sweep", "get_linear_velocity", 2 },
		{ "sweep", "get_volume", 2 },
		{ "sweep", "get_transform", 2 },
		// Already 0.005 over the floor: only the guard stops it.
		{ "guard", "get_linear_velocity", 2 },
		{ "guard", "get_volume", 2 },
		{ "guard", "get_transform", 2 },
		{ "guard", "apply_impulse" },
		{ "segment", "is_collidable" },
		{ "segment", "get_flags" },
		{ "segment", "get_transform" },
		{ "volume", "get_volume" },
		{ "volume", "is_collidable" },
		{ "volume", "get_flags" },
		{ "volume", "get_aabb" },
		{ "volume", "is_pure_collision" },
		{ "volume", "get_transform" },
	};
	const Victim victims[] = { ITSELF, OTHER, LATER, LEAVES };
	for (const Case &c : cases) {
		for (Victim victim : victims) {
			SCOPED_TRACE(::testing::Message() << c.walk << ", " << c.slot << ", " << victim_name(victim));
			Pile pile;
			BroadPhase *broad_phase = pile.world.get_broad_phase();
			std::string walk = c.walk;
			if (walk == "update_pairs") {
				// Beside the scripted box: this pass makes a pair, and asks for
				// the volumes.
				pile.later->set_transform(translated(Vector3(-0.95f, 0.45f, 0)));
				pile.later->integrate_velocities(0);
			}
			if (walk == "sweep" || walk == "guard") {
				// Above the floor and falling fast enough to pass it.
				pile.scripted->set_transform(translated(Vector3(-3, walk == "sweep" ? 2 : 0.505f, 0)));
				pile.scripted->integrate_velocities(0);
				pile.scripted->apply_impulse(Vector3(), Vector3(0, -90, 0));
			}
			bool armed = true;
			int calls = 0;
			ScriptedBody::Hook hook = [&](ScriptedBody *p_self, const std::string &p_slot) {
				if (!armed || p_slot != c.slot || ++calls < c.call)
					return false;
				armed = false;
				return pile.strike(victim, p_self, pile.other);
			};
			pile.scripted->hook = &hook;
			if (walk == "update_pairs") {
				broad_phase->update_pairs();
			} else if (walk == "sweep" || walk == "guard") {
				broad_phase->sweep_fast_bodies(DT);
			} else if (walk == "segment") {
				Vector3 point, normal;
				broad_phase->intersect_segment(Vector3(-3, 0.45f, 0), Vector3(6, 0.45f, 0), point, normal, PhysicsBody::FLAGS_ALL);
			} else {
				BroadPhase::ContactData contacts[32];
				int count = 0;
				broad_phase->intersect_volume_and_fetch_contacts(box_volume(Vector3(6, 1, 1)), translated(Vector3(0, 0.45f, 0)), Vector3(), contacts, &count, 32, PhysicsBody::FLAGS_ALL);
				for (int i = 0; i < count; i++)
					EXPECT_TRUE(contacts[i].body != nullptr);
			}
			EXPECT_FALSE(armed) << "the slot was never called";
			EXPECT_TRUE(pile.is_consistent());
			if (pile.scripted)
				pile.scripted->hook = nullptr;
			pile.world.process(DT);
			EXPECT_TRUE(pile.is_consistent());
		}
	}
}

TEST_F(RemovalTest, ANotificationHandlerThatDestroysBodiesLeavesTheStepSound) {
	const Victim victims[] = { ITSELF, OTHER, LATER, LEAVES };
	for (Victim victim : victims) {
		SCOPED_TRACE(victim_name(victim));
		Pile pile;
		// The scripted box's owner acts at its first notification.
		RecordingOwner *owner = pile.owners[1].ptr();
		owner->on_call = [&](RecordingOwner *p_owner) {
			p_owner->on_call = nullptr;
			pile.strike(victim, pile.scripted, pile.other);
		};
		size_t later_calls = pile.owners[3]->calls.size();
		pile.world.process(DT);
		EXPECT_TRUE(pile.is_consistent());
		if (victim == LATER)
			EXPECT_EQ(pile.owners[3]->calls.size(), later_calls) << "the later body's contacts went with it";
		else
			EXPECT_GT(pile.owners[3]->calls.size(), later_calls);
		pile.world.process(DT);
		EXPECT_TRUE(pile.is_consistent());
	}
}

// Both owners and both flags of a contact are read before the first owner
// hears of it: the second still hears, whatever the first one did.
TEST_F(RemovalTest, BothOwnersOfAContactHearOfItEvenIfTheFirstDestroysABody) {
	Pile pile;
	RecordingOwner *floor_owner = pile.owners[0].ptr();
	RecordingOwner *scripted_owner = pile.owners[1].ptr();
	floor_owner->on_call = [&](RecordingOwner *p_owner) {
		p_owner->on_call = nullptr;
		pile.destroy(pile.floor);
	};
	size_t before_floor = floor_owner->calls.size();
	size_t before = scripted_owner->calls.size();
	pile.world.process(DT);
	// Of the floor's four contacts with the scripted box, the first is heard
	// by both owners; the floor was gone before the other three.
	int from_floor = 0;
	for (size_t i = before; i < scripted_owner->calls.size(); i++) {
		const RecordingOwner::Call &call = scripted_owner->calls[i];
		if (call.objects[1] != floor_owner)
			continue;
		from_floor++;
		EXPECT_EQ(call.arguments[2].get_int(), PhysicsBody::FLAG_DYNAMIC);
	}
	EXPECT_EQ(from_floor, 1);
	EXPECT_EQ(floor_owner->calls.size(), before_floor + 1);
	EXPECT_TRUE(pile.is_consistent());
}

// Receivers of transform_changed run while the body integrates its
// velocities, after the broad phase has moved the body's box.
class MoveReceiver : public SignalTarget {
public:
	std::function<void()> action;
	void moved() {
		if (action) {
			std::function<void()> once = action;
			action = nullptr;
			once();
		}
	}
};

TEST_F(RemovalTest, ATransformReceiverThatDestroysBodiesLeavesTheStepSound) {
	const Victim victims[] = { ITSELF, OTHER, LATER, LEAVES };
	for (Victim victim : victims) {
		SCOPED_TRACE(victim_name(victim));
		ReportRecorder recorder; // a signal cleared or destroyed while it emits warns
		Pile pile;
		MoveReceiver receiver;
		pile.other->transform_changed.connect(Method(&receiver, &MoveReceiver::moved));
		receiver.action = [&]() { pile.strike(victim, pile.other, pile.scripted); };
		pile.world.process(DT);
		EXPECT_TRUE(pile.is_consistent());
		pile.world.process(DT);
		EXPECT_TRUE(pile.is_consistent());
	}
}

// Every body a wide query of the world touches is registered in it: the
// broad phase files no body the world does not hold.
::testing::AssertionResult files_only_its_bodies(Physics &p_world) {
	std::vector<PhysicsBody *> listed;
	for (const List<PhysicsBody *>::Iterator *node = p_world.get_body_list().begin(); node; node = node->next())
		listed.push_back(node->get());
	BroadPhase::ContactData contacts[64];
	int count = 0;
	p_world.intersect_volume_and_fetch_contacts(box_volume(Vector3(20, 20, 20)), Matrix4(), Vector3(), contacts, &count, 64, PhysicsBody::FLAGS_ALL);
	for (int i = 0; i < count; i++) {
		if (std::find(listed.begin(), listed.end(), contacts[i].body) == listed.end())
			return ::testing::AssertionFailure() << "the broad phase holds a body the world does not";
		if (contacts[i].body->get_world() != &p_world)
			return ::testing::AssertionFailure() << "a filed body names another world";
	}
	return ::testing::AssertionSuccess();
}

// The body being registered answers is_pure_collision, get_volume and
// get_aabb, and a script's answer may destroy it or register it itself:
// the registration then files nothing of it, and each world holds exactly
// the bodies that name it.
TEST_F(RemovalTest, ABodyThatAnswersItsRegistrationByLeavingIsNotFiled) {
	enum Act {
		DESTROYED, // destroys itself
		ELSEWHERE, // registers itself in another world
		HERE, // registers itself in this world
		REMOVED, // removes itself from this world (asked once it is listed)
	};
	struct Case {
		const char *slot;
		Act act;
		bool registered; // in the pile's world afterwards
	};
	const Case cases[] = {
		{ "is_pure_collision", DESTROYED, false },
		{ "is_pure_collision", ELSEWHERE, false },
		{ "is_pure_collision", HERE, true },
		{ "get_volume", DESTROYED, false },
		{ "get_volume", ELSEWHERE, false },
		{ "get_volume", HERE, true },
		{ "get_aabb", DESTROYED, false },
		{ "get_aabb", REMOVED, false },
		{ "get_aabb", HERE, true },
	};
	const char *act_names[] = { "destroyed", "elsewhere", "here", "removed" };
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << c.slot << ", " << act_names[c.act]);
		ReportRecorder recorder; // the refused second registration reports
		Pile pile;
		Physics elsewhere(Physics::DEFAULT_MAX_ITERATIONS);
		RigidBody *floor = make_body(box_volume(Vector3(10, 0.5f, 10)), -1, Vector3(0, -0.5f, 0));
		elsewhere.register_body(floor);
		// Resting on the floor beside `other`: both worlds make pairs with it.
		ScriptedBody *newcomer = pool_new(ScriptedBody(box_volume(), 1));
		newcomer->set_transform(translated(Vector3(-0.95f, 0.45f, 0)));
		bool armed = true;
		ScriptedBody::Hook hook = [&](ScriptedBody *p_self, const std::string &p_slot) {
			if (!armed || p_slot != c.slot)
				return false;
			armed = false;
			switch (c.act) {
				case DESTROYED:
					pool_delete(p_self);
					newcomer = nullptr;
					return true;
				case ELSEWHERE:
					elsewhere.register_body(p_self);
					break;
				case HERE:
					pile.world.register_body(p_self);
					break;
				case REMOVED:
					pile.world.remove_body(p_self);
					break;
			}
			return false;
		};
		newcomer->hook = &hook;
		pile.world.register_body(newcomer);
		EXPECT_FALSE(armed) << "the slot was never called";
		if (newcomer) {
			newcomer->hook = nullptr;
			EXPECT_EQ(newcomer->get_world(), c.registered ? &pile.world : (c.act == ELSEWHERE ? &elsewhere : nullptr));
		}
		EXPECT_TRUE(pile.is_consistent() || c.registered);
		EXPECT_TRUE(files_only_its_bodies(pile.world));
		EXPECT_TRUE(files_only_its_bodies(elsewhere));
		for (int i = 0; i < 3; i++) {
			pile.world.process(DT);
			elsewhere.process(DT);
		}
		// Gone, it leaves both worlds with nothing of it in either.
		if (newcomer)
			pool_delete(newcomer);
		for (int i = 0; i < 2; i++) {
			pile.world.process(DT);
			elsewhere.process(DT);
		}
		EXPECT_TRUE(pile.is_consistent());
		EXPECT_TRUE(files_only_its_bodies(pile.world));
		EXPECT_TRUE(files_only_its_bodies(elsewhere));
		pool_delete(floor);
	}
}

} // namespace
