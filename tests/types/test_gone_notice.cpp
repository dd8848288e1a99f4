#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pool_fixture.h"
#include "types/gone_notice.h"

namespace {

// An object others hold by plain pointer: it ends its watches first thing
// and tells of its end last, as the engine's classes do.
struct Watched {
	GoneWatchList gone_watches;
	GoneWatchList &get_gone_watches() { return gone_watches; }
	~Watched() {
		gone_watches.end();
		notify_object_gone(this, "Watched");
	}
};

// A holder that is called back when its object goes.
struct Holder : SignalTarget {
	GoneWatch<Watched> watched;
	int calls = 0;
	bool null_when_called = false;
	GoneWatch<Watched> *also_clear = nullptr; // a watch the callback clears

	void gone() {
		calls++;
		null_when_called = watched.get() == nullptr;
		if (also_clear)
			also_clear->set(nullptr);
	}

	explicit Holder(Watched *p_watched) :
			watched(p_watched, Method(this, &Holder::gone)) {}
};

using GoneWatchTest = PoolTest;

TEST_F(GoneWatchTest, EveryWatchTurnsNullAndItsHolderHearsOnce) {
	Watched *watched = new Watched;
	Holder first(watched), second(watched);
	GoneWatch<Watched> silent(watched);
	EXPECT_EQ(first.watched.get(), watched);
	EXPECT_EQ(static_cast<Watched *>(silent), watched);
	delete watched;
	EXPECT_EQ(first.watched.get(), nullptr);
	EXPECT_EQ(second.watched.get(), nullptr);
	EXPECT_EQ(silent.get(), nullptr);
	EXPECT_EQ(first.calls, 1);
	EXPECT_EQ(second.calls, 1);
	EXPECT_TRUE(first.null_when_called);
}

// A watch that leaves (its holder went first, or it was moved to another
// object) is off the list: the object's end never reaches back into it.
TEST_F(GoneWatchTest, AWatchThatLeftIsNotCalled) {
	Watched *a = new Watched;
	Watched *b = new Watched;
	Holder moved(a);
	{
		Holder gone_first(a);
	}
	moved.watched.set(b);
	delete a;
	EXPECT_EQ(moved.calls, 0);
	EXPECT_EQ(moved.watched.get(), b);
	moved.watched = nullptr;
	delete b;
	EXPECT_EQ(moved.calls, 0);
}

// A callback that clears another watch of the same object: that watch is
// off the list at once, and every other one still hears.
TEST_F(GoneWatchTest, ACallbackMayClearOtherWatches) {
	Watched *watched = new Watched;
	Holder a(watched), b(watched), c(watched);
	// Newest first: c hears first and clears b, which then hears nothing.
	c.also_clear = &b.watched;
	delete watched;
	EXPECT_EQ(c.calls, 1);
	EXPECT_EQ(b.calls, 0);
	EXPECT_EQ(a.calls, 1);
	EXPECT_EQ(b.watched.get(), nullptr);
}

std::vector<std::string> notices;

void record_notice(const void *p_object, const char *p_family) {
	notices.push_back(p_family);
}

TEST_F(GoneWatchTest, TheNoticeReachesTheHookWhenThereIsOne) {
	ObjectGoneHook was = object_gone_hook;
	object_gone_hook = nullptr;
	delete new Watched; // no hook: nothing to do
	notices.clear();
	object_gone_hook = record_notice;
	delete new Watched;
	object_gone_hook = was;
	EXPECT_EQ(notices, std::vector<std::string>{ "Watched" });
}

} // namespace
