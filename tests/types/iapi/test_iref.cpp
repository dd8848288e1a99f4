#include <gtest/gtest.h>

#include <functional>

#include "tests/support/report_recorder.h"
#include "tests/types/iapi/iobj_test_support.h"

namespace {

class IRefTest : public IObjTest {};

const char *NO_OWNER = "Condition ' IObjOwner::get_singleton()==0 ' failed. returned: 0";
const char *CANT_REGISTER = "Can't register object!";
const char *NULL_HANDLE = "Condition ' !shared ' failed. returned: 0";
const char *BAD_CAST = "Invalid Type Assignment (safe cast failed)";

// Where predelete hooks put the handles they make.
IRef<Base> *kept = nullptr;

} // namespace

TEST_F(IRefTest, HandlesOnOneObjectShareOneSlot) {
	std::vector<std::string> log;
	Base::log = &log;
	owner->log = &log;
	Leaf *obj = pool_new(Leaf);
	{
		IRef<Leaf> a(obj);
		IRef<Leaf> b(obj); // from the raw pointer again: the same slot
		ASSERT_EQ(a.get_shared(), b.get_shared());
		IObjShared *s = a.get_shared();
		EXPECT_EQ(owner->index_of(s), 0);
		EXPECT_EQ(s->iobj, obj);
		EXPECT_EQ(s->refcount, 2);
		EXPECT_EQ(s->check, 1);
		EXPECT_EQ(a.ptr(), obj);
		EXPECT_EQ(b->get_type(), "Leaf");

		IRef<Leaf> c(b);
		EXPECT_EQ(s->refcount, 3);
		a.unref();
		EXPECT_TRUE(a.is_null());
		EXPECT_EQ(s->refcount, 2);
		c = IRef<Leaf>(); // switching to null releases
		EXPECT_EQ(s->refcount, 1);
		EXPECT_EQ(Base::predeletes, 0);
	}
	EXPECT_EQ(log, (std::vector<std::string>{ "register", "init", "predelete", "unregister", "destroy" }));
	EXPECT_EQ(slot(0)->iobj, nullptr);
	EXPECT_EQ(slot(0)->refcount, 0);
	EXPECT_EQ(slot(0)->check, 2);
}

TEST_F(IRefTest, AssignmentSwitchesSlots) {
	IRef<Leaf> a(pool_new(Leaf));
	IRef<Leaf> b(pool_new(Leaf));
	IObjShared *sa = a.get_shared();
	IObjShared *sb = b.get_shared();

	IRef<Leaf> &alias = a;
	a = alias; // itself
	EXPECT_EQ(sa->refcount, 1);
	IRef<Leaf> a2(a);
	a = a2; // another handle on the same slot
	EXPECT_EQ(sa->refcount, 2);
	EXPECT_EQ(Base::predeletes, 0);

	a = b;
	EXPECT_EQ(sa->refcount, 1);
	EXPECT_EQ(sb->refcount, 2);
	a2 = b; // the first object's last handle moves away
	EXPECT_EQ(Base::destroyed, 1);
	EXPECT_EQ(sb->refcount, 3);
	EXPECT_EQ(sa->iobj, nullptr);
}

TEST_F(IRefTest, PredeleteCanKeepTheObject) {
	IRef<Base> keeper;
	kept = &keeper;
	Base::predelete_hook = [](Base *p_self) {
		*kept = IRef<Base>(p_self);
		Base::predelete_hook = nullptr; // only the first time
	};
	Leaf *obj = pool_new(Leaf);
	IRef<Leaf> handle(obj);
	IObjShared *s = handle.get_shared();
	handle.unref();

	EXPECT_EQ(Base::predeletes, 1);
	EXPECT_EQ(Base::destroyed, 0);
	ASSERT_FALSE(keeper.is_null());
	EXPECT_EQ(keeper.get_shared(), s);
	EXPECT_EQ(s->refcount, 1);
	EXPECT_EQ(s->iobj, obj);
	EXPECT_EQ(keeper.ptr(), obj);
	EXPECT_EQ(Base::inits, 1); // the kept handle reused the slot

	keeper.unref();
	EXPECT_EQ(Base::predeletes, 2);
	EXPECT_EQ(Base::destroyed, 1);
	kept = nullptr;
}

// A hook that makes a handle on its own object and drops it again must not
// see the object deleted under it, nor have it deleted twice.
TEST_F(IRefTest, PredeleteWithATemporaryHandle) {
	Base::predelete_hook = [](Base *p_self) {
		IRef<Base> temporary(p_self);
		EXPECT_EQ(temporary.get_shared()->refcount, 2);
		temporary.unref();
		EXPECT_EQ(Base::destroyed, 0);
		EXPECT_TRUE(p_self->is_type("Leaf"));
	};
	IRef<Leaf> handle(pool_new(Leaf));
	handle.unref();
	EXPECT_EQ(Base::predeletes, 1);
	EXPECT_EQ(Base::destroyed, 1);
	EXPECT_EQ(slot(0)->iobj, nullptr);
	EXPECT_EQ(owner->unregistered, 1);
}

TEST_F(IRefTest, CreateMakesAndTakesANewObject) {
	IRef<Leaf> handle;
	pool->descriptions.clear();
	handle.create();
	ASSERT_FALSE(handle.is_null());
	ASSERT_EQ(pool->descriptions.size(), 1u); // the object, and nothing else
	const std::string description = pool->descriptions[0];
	EXPECT_EQ(description.substr(0, 18), "types/iapi/iref.h:");
	EXPECT_EQ(description.substr(description.size() - 9), ", type: T");
	EXPECT_EQ(handle->get_type(), "Leaf");
	EXPECT_EQ(handle.get_shared()->refcount, 1);
	EXPECT_EQ(Base::inits, 1);

	// A second create replaces the object; the first one goes.
	Leaf *first = handle.ptr();
	handle.create();
	EXPECT_NE(handle.ptr(), first);
	EXPECT_EQ(Base::destroyed, 1);
	EXPECT_EQ(Base::inits, 2);
}

TEST_F(IRefTest, CreateThatCannotRegisterLeavesNothing) {
	ReportRecorder rec;
	owner->refuse = true;
	IRef<Leaf> handle;
	handle.create();
	EXPECT_TRUE(handle.is_null());
	EXPECT_EQ(rec.messages(), std::vector<std::string>{ CANT_REGISTER });
	EXPECT_EQ(Base::inits, 0);
	EXPECT_EQ(Base::destroyed, 1); // the made object was not leaked

	rec.clear();
	fail_after(0);
	handle.create(); // no memory: the pool's own report, a null handle
	stop_failing();
	EXPECT_TRUE(handle.is_null());
	EXPECT_FALSE(rec.has(CANT_REGISTER));
}

TEST_F(IRefTest, WeakHandles) {
	Leaf *obj = pool_new(Leaf);
	IRef<Leaf> handle(obj);
	WeakRef<Leaf> weak(handle);
	WeakRef<Leaf> from_pointer(obj);
	EXPECT_FALSE(weak.is_null());
	EXPECT_EQ(weak.ptr(), obj);
	EXPECT_EQ(weak.get_shared(), handle.get_shared());
	EXPECT_EQ(from_pointer.ptr(), obj);

	{
		IRef<Leaf> strong = weak.get();
		EXPECT_EQ(strong.get_shared(), handle.get_shared());
		EXPECT_EQ(handle.get_shared()->refcount, 2);
		IRef<Leaf> converted = from_pointer;
		EXPECT_EQ(handle.get_shared()->refcount, 3);
	}
	EXPECT_EQ(handle.get_shared()->refcount, 1);

	WeakRef<Leaf> copy = weak;
	handle.unref();
	for (const WeakRef<Leaf> *w : { &weak, &from_pointer, &copy }) {
		EXPECT_TRUE(w->is_null());
		EXPECT_EQ(w->ptr(), nullptr);
		EXPECT_EQ(w->get_shared(), nullptr);
		EXPECT_TRUE(w->get().is_null());
	}

	// The same slot goes to another object: the old weak handles stay null.
	IRef<Leaf> next(pool_new(Leaf));
	EXPECT_EQ(owner->index_of(next.get_shared()), 0);
	EXPECT_TRUE(weak.is_null());
	EXPECT_TRUE(weak.get().is_null());
	EXPECT_EQ(next.get_shared()->refcount, 1);
}

TEST_F(IRefTest, WeakHandleOnAnUnmanagedObjectStaysNull) {
	Leaf *obj = pool_new(Leaf);
	WeakRef<Leaf> before(obj);
	EXPECT_TRUE(before.is_null());
	IRef<Leaf> handle(obj);
	EXPECT_TRUE(before.is_null()); // made when there was no slot to watch
	EXPECT_FALSE(WeakRef<Leaf>(obj).is_null());

	WeakRef<Leaf> empty;
	EXPECT_TRUE(empty.is_null());
	EXPECT_TRUE(WeakRef<Leaf>(nullptr).is_null());
}

TEST_F(IRefTest, WeakHandleFromANullHandle) {
	ReportRecorder rec;
	IRef<Leaf> null_handle;
	WeakRef<Leaf> weak(null_handle);
	EXPECT_TRUE(weak.is_null());
	EXPECT_EQ(rec.messages(), std::vector<std::string>{ NULL_HANDLE });
}

TEST_F(IRefTest, SafeCast) {
	struct Case {
		const char *name;
		std::function<IObj *()> make; // null: a null source
		bool allowed;
	};
	const Case cases[] = {
		{ "Leaf to Mid", [] { return pool_new(Leaf); }, true },
		{ "Mid to Mid", [] { return pool_new(Mid); }, true },
		{ "Base to Mid", [] { return pool_new(Base); }, false },
		{ "Other to Mid", [] { return pool_new(Other); }, false },
		{ "null to Mid", nullptr, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder rec;
		IObj *obj = c.make ? c.make() : nullptr;
		IObjRef source(obj);
		IRef<Mid> cast = source;
		if (!obj) {
			EXPECT_TRUE(cast.is_null());
			EXPECT_EQ(rec.count(), 0u);
			continue;
		}
		// The source is untouched either way.
		EXPECT_EQ(source.ptr(), obj);
		if (c.allowed) {
			EXPECT_EQ(cast.get_shared(), source.get_shared());
			EXPECT_EQ(cast.ptr(), dynamic_cast<Mid *>(obj));
			EXPECT_EQ(source.get_shared()->refcount, 2);
			EXPECT_EQ(rec.count(), 0u);
		} else {
			EXPECT_TRUE(cast.is_null());
			EXPECT_EQ(source.get_shared()->refcount, 1);
			EXPECT_EQ(rec.messages(), std::vector<std::string>{ BAD_CAST });
		}
	}
	EXPECT_EQ(Base::destroyed, 3);
}

TEST_F(IRefTest, ConversionUpAndAcross) {
	ReportRecorder rec;
	IRef<Leaf> leaf(pool_new(Leaf));
	IObjRef up = leaf;
	EXPECT_EQ(up.get_shared(), leaf.get_shared());
	EXPECT_EQ(leaf.get_shared()->refcount, 2);
	IRef<Base> base = leaf;
	EXPECT_EQ(base.ptr(), leaf.ptr());

	IRef<Other> other(pool_new(Other));
	IRef<Base> across = other;
	EXPECT_TRUE(across.is_null());
	EXPECT_EQ(rec.messages(), std::vector<std::string>{ BAD_CAST });
	EXPECT_EQ(other.get_shared()->refcount, 1);
}

TEST_F(IRefTest, NullHandleDereference) {
	ReportRecorder rec;
	IRef<Leaf> handle;
	EXPECT_EQ(handle.ptr(), nullptr);
	EXPECT_EQ(handle.operator->(), nullptr);
	EXPECT_EQ(rec.messages(), (std::vector<std::string>{ NULL_HANDLE, NULL_HANDLE }));
	EXPECT_TRUE(IRef<Leaf>(nullptr).is_null());
}

TEST_F(IRefTest, OwnerRefusesTheObject) {
	ReportRecorder rec;
	owner->refuse = true;
	Leaf *obj = pool_new(Leaf);
	IRef<Leaf> handle(obj);
	EXPECT_TRUE(handle.is_null());
	EXPECT_EQ(rec.messages(), std::vector<std::string>{ CANT_REGISTER });
	// Still the caller's: not initialised, not deleted.
	EXPECT_EQ(Base::inits, 0);
	EXPECT_EQ(Base::destroyed, 0);
	pool_delete(obj);
}

TEST_F(IRefTest, FullTableRefusesTheNextObject) {
	IRef<Leaf> handles[TestSlotOwner::SLOTS];
	for (IRef<Leaf> &h : handles)
		h = IRef<Leaf>(pool_new(Leaf));
	ReportRecorder rec;
	Leaf *obj = pool_new(Leaf);
	EXPECT_TRUE(IRef<Leaf>(obj).is_null());
	EXPECT_EQ(rec.messages(), std::vector<std::string>{ CANT_REGISTER });
	pool_delete(obj);
}

TEST_F(IRefTest, NoOwner) {
	ReportRecorder rec;
	IRef<Leaf> managed(pool_new(Leaf)); // taken while there is an owner
	remove_owner();

	Leaf *obj = pool_new(Leaf);
	IRef<Leaf> handle(obj);
	EXPECT_TRUE(handle.is_null());
	EXPECT_EQ(rec.messages(), (std::vector<std::string>{ NO_OWNER, CANT_REGISTER }));
	EXPECT_EQ(Base::inits, 1);
	pool_delete(obj);

	// The last release without an owner reports and still deletes.
	rec.clear();
	managed.unref();
	EXPECT_EQ(rec.messages(), std::vector<std::string>{ "Condition ' IObjOwner::get_singleton()==0 ' failed." });
	EXPECT_EQ(Base::predeletes, 1);
	EXPECT_EQ(Base::destroyed, 2);
}

TEST_F(IRefTest, HandlesThroughTheBase) {
	IRef<Leaf> handle(pool_new(Leaf));
	IRefBase *boxed = new IRef<Leaf>(handle);
	EXPECT_EQ(boxed->get_shared(), handle.get_shared());
	EXPECT_EQ(handle.get_shared()->refcount, 2);
	delete boxed; // the virtual destructor releases
	EXPECT_EQ(handle.get_shared()->refcount, 1);

	IRefBase *weak = new WeakRef<Leaf>(handle);
	EXPECT_EQ(weak->get_shared(), handle.get_shared());
	handle.unref();
	EXPECT_EQ(weak->get_shared(), nullptr);
	delete weak;
}

namespace {

// What the toggle hook was told, in order: "+" a second handle came, "-"
// the count fell back to 1.
std::string toggles;

void record_toggle(IObj *, bool p_held) {
	toggles += p_held ? "+" : "-";
}

} // namespace

// A slot marked toggled tells of each rise to 2 handles and fall back to 1,
// however the handle comes (raw pointer, copy, assignment, weak handle) and
// of nothing else: not above 2, not at the last release. A slot freed and
// taken again starts unmarked.
TEST_F(IRefTest, ToggledSlotTellsOfASecondHandleComingAndGoing) {
	void (*installed)(IObj *, bool) = iref_toggle_hook;
	iref_toggle_hook = record_toggle;
	toggles.clear();
	Leaf *obj = pool_new(Leaf);
	IObjShared *slot = nullptr;
	{
		IRef<Leaf> own(obj);
		slot = own.get_shared();
		slot->toggled = true;
		{
			IRef<Leaf> from_pointer(obj);
			IRef<Leaf> copy(own);
			IRef<Leaf> third;
			third = copy;
		}
		EXPECT_EQ(toggles, "+-");
		{
			IRef<Leaf> assigned;
			assigned = own;
			IRef<Base> converted(own);
			assigned.unref();
			converted.unref();
		}
		EXPECT_EQ(toggles, "+-+-");
		IRef<Leaf> from_weak = WeakRef<Leaf>(own).get();
		from_weak.unref();
		EXPECT_EQ(toggles, "+-+-+-");
	}
	EXPECT_EQ(toggles, "+-+-+-"); // the last release tells nothing
	IRef<Leaf> again(pool_new(Leaf));
	ASSERT_EQ(again.get_shared(), slot);
	EXPECT_FALSE(slot->toggled);
	IRef<Leaf> second(again);
	EXPECT_EQ(toggles, "+-+-+-");
	iref_toggle_hook = installed;
}
