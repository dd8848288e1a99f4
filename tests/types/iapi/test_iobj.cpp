/*
 * Checks how an object answers for its class by name, how its signal connections end with it, and
 * how a second owner is turned away while the first one stands. The fixture supplies the owner and
 * its slot table. Objects made with pool_new go straight into handles, so dropping the last handle
 * is what deletes them.
 */
#include <gtest/gtest.h>

#include "tests/support/report_recorder.h"
#include "tests/types/iapi/iobj_test_support.h"
#include "types/signals/signals.h"

namespace {

class IObjIdentity : public IObjTest {};

} // namespace

TEST_F(IObjIdentity, IsTypeFollowsTheClassChain) {
	IRef<Leaf> leaf(pool_new(Leaf));
	IRef<Mid> mid(pool_new(Mid));
	IObjRef other(pool_new(Other));
	struct Case {
		// Borrowed pointers: the handles above must outlive the loop that reads them.
		IObj *object;
		const char *name;
		bool want;
	};
	const Case cases[] = {
		{ leaf.ptr(), "Leaf", true },
		{ leaf.ptr(), "Mid", true },
		{ leaf.ptr(), "Base", true },
		{ leaf.ptr(), "IObj", true },
		{ leaf.ptr(), "leaf", false }, // exact case
		{ leaf.ptr(), "Other", false },
		{ leaf.ptr(), "", false },
		{ mid.ptr(), "Leaf", false }, // a base never accepts a derived name
		{ mid.ptr(), "Base", true },
		{ other.ptr(), "Base", false },
		{ other.ptr(), "IObj", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.object->get_type().ascii().get_data()) + " is_type " + c.name);
		EXPECT_EQ(c.object->is_type(c.name), c.want);
	}
}

TEST_F(IObjIdentity, NamesAndStoredNames) {
	IRef<Leaf> leaf(pool_new(Leaf));
	IObjRef other(pool_new(Other));
	// Through the root, so the virtual answers are the ones compared.
	IObj *as_root = leaf.ptr();
	EXPECT_TRUE(as_root->get_type() == "Leaf");
	EXPECT_TRUE(as_root->get_type() == Leaf::get_type_static());
	EXPECT_TRUE(as_root->persist_as() == "Leaf"); // defaults to get_type
	EXPECT_TRUE(other->get_type() == "Other");
	EXPECT_TRUE(other->persist_as() == "Stored");
	EXPECT_TRUE(IObj::get_type_static() == "IObj");
}

TEST_F(IObjIdentity, DestroyedObjectLeavesNoConnection) {
	Signal<Method1<int>> first, second;
	IRef<Leaf> leaf(pool_new(Leaf));
	first.connect(Method1<int>(leaf.ptr(), &Base::on_value));
	second.connect(Method1<int>(leaf.ptr(), &Base::on_value));
	first.call(2);
	EXPECT_EQ(leaf->received, 2);

	// This is the only handle, so the object is deleted here. Both signals outlive it, and each
	// must have lost its own connection.
	leaf.unref();
	EXPECT_EQ(Base::destroyed, 1);
	EXPECT_EQ(first.get_connection_count(), 0);
	EXPECT_EQ(second.get_connection_count(), 0);
	first.call(3); // nothing left to call
}

TEST_F(IObjIdentity, OneOwnerAtATime) {
	ReportRecorder rec;
	IObjShared other_table[TestSlotOwner::SLOTS];
	// Built after the recorder, because the constructor itself makes the report checked below.
	TestSlotOwner *second = new TestSlotOwner(other_table);
	EXPECT_EQ(rec.messages(), std::vector<std::string>{ "Condition ' singleton && singleton!=this ' failed." });
	EXPECT_EQ(IObjOwner::get_singleton(), owner);

	// The refused owner's end leaves the first in place.
	delete second;
	EXPECT_EQ(IObjOwner::get_singleton(), owner);
	IRef<Leaf> leaf(pool_new(Leaf));
	EXPECT_EQ(owner->index_of(leaf.get_shared()), 0);

	// Released before the owner goes: a last release without an owner makes a report of its own.
	leaf.unref();
	remove_owner();
	EXPECT_EQ(IObjOwner::get_singleton(), nullptr);
}
