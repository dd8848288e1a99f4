/*
 * Tests which registered loader gets to supply an animation and who frees the file access. Fake
 * loaders append their tags to a shared list and keep the pointers they saw, so a test can check
 * the order of calls as well as the identity of the objects. The registry is static and is given
 * the addresses of loaders local to a test, so the fixture clears it in TearDown.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fileio/animation_loader.h"
#include "os/file_access.h"
#include "tests/fileio/fileio_test_support.h"
#include "tests/support/report_recorder.h"
#include "tests/types/iapi/iobj_test_support.h"

namespace {

// Gives a new animation, or a null handle, and notes what it was given.
class FakeAnimationLoader : public AnimationFormatLoader {
public:
	bool accept;
	std::vector<int> *calls;
	int tag;
	// Kept only to compare addresses: when the registry made the file access, it is gone after the
	// call.
	FileAccess *given = nullptr;
	// A plain pointer, so that the fake does not keep the animation alive past its last handle.
	Animation *made = nullptr;

	IRef<Animation> load_animation(String p_path, FileAccess *p_file) override {
		calls->push_back(tag);
		given = p_file;
		IRef<Animation> animation;
		if (accept)
			animation.create();
		made = accept ? animation.ptr() : nullptr;
		return animation;
	}
	FakeAnimationLoader(bool p_accept, std::vector<int> *p_calls, int p_tag) :
			accept(p_accept), calls(p_calls), tag(p_tag) {}
};

} // namespace

class AnimationLoaderTest : public FileioTest {
protected:
	// The owner is built on this table, which as a member outlasts the delete in TearDown.
	IObjShared slot_table[TestSlotOwner::SLOTS];
	TestSlotOwner *owner = nullptr;

	void SetUp() override {
		FileioTest::SetUp();
		owner = new TestSlotOwner(slot_table);
	}
	void TearDown() override {
		delete owner;
		AnimationLoader::reset_for_tests();
		FileioTest::TearDown();
	}
};

TEST_F(AnimationLoaderTest, AsksInOrderUntilOneGivesAnAnimation) {
	struct Case {
		std::vector<bool> accepts;
		int giver; // index of the loader whose animation comes back, -1: none
		std::vector<int> asked;
	};
	// In the first case loader 0 declines and loader 1 accepts, so loader 2 is not asked and the
	// tags are 0, 1.
	const Case cases[] = {
		{ { false, true, true }, 1, { 0, 1 } },
		{ { true, true }, 0, { 0 } },
		{ { false, false }, -1, { 0, 1 } },
		{ {}, -1, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.giver);
		// Without this, the loaders of the previous case, already destroyed, would still be
		// registered.
		AnimationLoader::reset_for_tests();
		std::vector<int> asked;
		std::vector<FakeAnimationLoader> loaders;
		// The registry gets the address of each element, so the vector must not reallocate while
		// it grows.
		loaders.reserve(c.accepts.size());
		for (size_t i = 0; i < c.accepts.size(); i++) {
			loaders.emplace_back(c.accepts[i], &asked, int(i));
			AnimationLoader::add_loader(&loaders.back());
		}
		// Taken once the loaders are in place; the inner block then ends the handle's life before
		// the second reading.
		long before = memory_in_use();
		{
			ReportRecorder recorder;
			IRef<Animation> animation = AnimationLoader::load_animation(path("walk.dae"));
			EXPECT_EQ(asked, c.asked);
			EXPECT_EQ(recorder.count(), 0u);
			if (c.giver < 0) {
				EXPECT_TRUE(animation.is_null());
			} else {
				ASSERT_FALSE(animation.is_null());
				EXPECT_EQ(animation.ptr(), loaders[size_t(c.giver)].made);
			}
		}
		// The handle was the animation's last: it and the file access are gone.
		EXPECT_EQ(memory_in_use(), before);
	}
}

TEST_F(AnimationLoaderTest, NinthLoaderIsRefusedAndFileAccessIsOnlyFreedWhenMade) {
	std::vector<int> asked;
	std::vector<FakeAnimationLoader> loaders;
	loaders.reserve(9);
	for (int i = 0; i < 9; i++)
		loaders.emplace_back(false, &asked, i);
	for (int i = 0; i < 8; i++)
		AnimationLoader::add_loader(&loaders[i]);
	{
		ReportRecorder recorder;
		AnimationLoader::add_loader(&loaders[8]);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' loader_count==MAX_LOADERS ' failed." });
	}
	// Every loader declines, so all that are registered get asked; the missing tag 8 shows that
	// the ninth stayed out.
	AnimationLoader::load_animation(path("walk.dae"));
	EXPECT_EQ(asked, (std::vector<int>{ 0, 1, 2, 3, 4, 5, 6, 7 }));
	EXPECT_NE(loaders[0].given, nullptr);

	FileAccess *mine = FileAccess::create();
	AnimationLoader::load_animation(path("walk.dae"), mine);
	EXPECT_EQ(loaders[7].given, mine);
	pool_delete(mine); // still ours: the registry did not free it

	FileAccess::create_func = nullptr;
	ReportRecorder recorder;
	EXPECT_TRUE(AnimationLoader::load_animation(path("walk.dae")).is_null());
	// The loaders are still asked without a file access: null has replaced the pointer from the
	// call before.
	EXPECT_EQ(loaders[0].given, nullptr);
	EXPECT_TRUE(recorder.has("Condition ' !create_func ' failed. returned: 0"));
}
