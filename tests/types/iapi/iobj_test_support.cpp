/*
 * Hands out handle slots from a small fixed table and tallies what happens to the test objects.
 * The slot owner and the objects can append to one log, so a test reads registrations, hooks and
 * destructions in a single order.
 */
#include "tests/types/iapi/iobj_test_support.h"

IObjShared *TestSlotOwner::register_object(IObj *p_iobj) {
	if (refuse)
		return nullptr;
	for (int i = 0; i < SLOTS; i++) {
		IObjShared &s = slots[i];
		if (s.iobj)
			continue;
		s.iobj = p_iobj;
		// Taking and freeing both raise check: a slot at 4 goes to 5 here and 6 when freed, so a
		// value remembered from an earlier use no longer matches.
		s.check++;
		registered++;
		if (log)
			log->push_back("register");
		return &s;
	}
	return nullptr;
}

void TestSlotOwner::unregister_object(IObjShared *p_iobj) {
	p_iobj->iobj = nullptr;
	p_iobj->check++;
	unregistered++;
	if (log)
		log->push_back("unregister");
}

int TestSlotOwner::index_of(const IObjShared *p_slot) const {
	for (int i = 0; i < SLOTS; i++) {
		if (&slots[i] == p_slot)
			return i;
	}
	return -1;
}

int Base::inits = 0;
int Base::predeletes = 0;
int Base::destroyed = 0;
std::vector<std::string> *Base::log = nullptr;
void (*Base::predelete_hook)(Base *) = nullptr;

void Base::reset_tallies() {
	inits = predeletes = destroyed = 0;
	log = nullptr;
	predelete_hook = nullptr;
}

void Base::init() {
	inits++;
	if (log)
		log->push_back("init");
}

void Base::predelete() {
	predeletes++;
	if (log)
		log->push_back("predelete");
	if (predelete_hook)
		predelete_hook(this);
}

Base::~Base() {
	destroyed++;
	if (log)
		log->push_back("destroy");
}

void IObjTest::remove_owner() {
	delete owner;
	// Nulled so that the later call from TearDown deletes a null pointer, which does nothing.
	owner = nullptr;
}

void IObjTest::SetUp() {
	SignalPoolTest::SetUp();
	Base::reset_tallies();
	owner = new TestSlotOwner(slot_table);
	// Counted once the owner exists, the same state in which TearDown counts again.
	blocks_at_start = blocks();
}

void IObjTest::TearDown() {
	// Whatever a test made, its handles have released it by now.
	EXPECT_EQ(blocks(), blocks_at_start) << "static-pool blocks left behind";
	remove_owner();
	Base::reset_tallies();
	SignalPoolTest::TearDown();
}
