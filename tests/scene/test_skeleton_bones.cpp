// The bone hierarchy of a skeleton: rest global inverses, the pass that
// computes final and skinning matrices, and the refusals that leave the
// bones as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "scene/nodes/skeleton_bones.h"
#include "tests/scene/node_test_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_text.h"
#include "types/math/quat.h"

// Builds small bone lists in SkeletonBones and checks the matrices it derives, the calls it
// refuses and its dirty flag. Slots come from resize, add_bone fills one of them, and
// update_finals must run before a final matrix is compared. Expected values are products of the
// fixture's rests and of local poses, parent on the left. Where a call has to leave the bones
// alone, a text snapshot from state_of taken before it is compared with one taken after.
typedef std::vector<std::string> Lines;

// The translation is written after the rotation, so p_at ends up as the offset itself, not turned
// by the angle. With the default angle of 0 the result is a plain translation.
static Matrix4 placed(const Vector3 &p_at, const Vector3 &p_axis = Vector3(0, 0, 1), float p_angle = 0) {
	Matrix4 m;
	m.load_rotate(p_axis, p_angle);
	m.set_translation(p_at);
	return m;
}

static std::string text_of(const Matrix4 &p_m) {
	// A stream prints six significant digits by default, so 0.12345678 becomes 0.123457. Snapshots
	// therefore compare equal when matrices differ only beyond that.
	std::ostringstream text;
	for (int c = 0; c < 4; c++)
		for (int r = 0; r < 4; r++)
			text << p_m.get(c, r) << " ";
	return text.str();
}

// Everything a bone holds, one line per bone, and the dirty flag.
static Lines state_of(const SkeletonBones &p_bones) {
	Lines lines;
	for (int i = 0; i < p_bones.size(); i++) {
		const SkeletonBones::Bone &b = p_bones.ptr()[i];
		// The derived matrices are in the line too, so a refused call that wrote no input but
		// recomputed a final or an inverse still shows up as a difference.
		lines.push_back(utf8_of(b.name) + (b.enabled ? " on " : " off ") + std::to_string(b.parent) + " | " + text_of(b.rest) + "| " + text_of(b.pose) + "| " + text_of(b.final) + "| " + text_of(b.rest_global_inverse));
	}
	// The flag is one more line after the bones, so a call that changes no matrix but marks the
	// bones dirty also fails the comparison.
	lines.push_back(p_bones.is_dirty() ? "dirty" : "clean");
	return lines;
}

class SkeletonBonesTest : public PoolTest {
protected:
	// The three rests turn about different axes and have different offsets, so their products
	// depend on the order. A chain multiplied the wrong way round gives a visibly different
	// matrix.
	const Matrix4 R = placed(Vector3(1, 2, 3), Vector3(0, 0, 1), 0.5f);
	const Matrix4 A = placed(Vector3(0, 4, 0), Vector3(1, 0, 0), 0.25f);
	const Matrix4 H = placed(Vector3(0, 0, 2), Vector3(0, 1, 0), -1.0f);
};

TEST_F(SkeletonBonesTest, RestGlobalInverseFollowsTheParentChain) {
	SkeletonBones bones;
	// add_bone fills an existing slot and returns its index; it does not grow the list, so the
	// slots have to be there first.
	ASSERT_EQ(bones.resize(3), OK);
	EXPECT_EQ(bones.add_bone(0, "root", R, -1), 0);
	EXPECT_EQ(bones.add_bone(1, "arm", A, 0), 1);
	EXPECT_EQ(bones.add_bone(2, "hand", H, 1), 2);

	EXPECT_TRUE(near(bones.ptr()[0].rest_global_inverse, R.inverse()));
	EXPECT_TRUE(near(bones.ptr()[1].rest_global_inverse, (R * A).inverse()));
	EXPECT_TRUE(near(bones.ptr()[2].rest_global_inverse, (R * A * H).inverse()));
	EXPECT_EQ(bones.get_bone_id("arm"), 1);
	EXPECT_EQ(bones.get_bone_id("leg"), -1);

	// A new rest keeps the old inverse until the parent is set again.
	bones.set_bone_rest(1, H);
	// Slot 1 already holds H as its rest here, yet the inverse is still the one made from A.
	EXPECT_TRUE(near(bones.ptr()[1].rest_global_inverse, (R * A).inverse()));
	// The parent is 0 before and after this call. Setting it again is still what recomputes the
	// inverse, now from R * H.
	bones.set_bone_parent(1, 0);
	EXPECT_TRUE(near(bones.ptr()[1].rest_global_inverse, (R * H).inverse()));
	bones.set_bone_parent(2, -1);
	EXPECT_EQ(bones.get_bone_parent(2), -1);
	// Parent -1 makes the bone a root, so the inverse is that of its own rest alone, without R or
	// bone 1.
	EXPECT_TRUE(near(bones.ptr()[2].rest_global_inverse, H.inverse()));
}

TEST_F(SkeletonBonesTest, RefusalsReportAndChangeNothing) {
	struct Case {
		const char *what;
		std::function<void(SkeletonBones &)> call;
		const char *report;
	};
	// M differs from R, A and the default matrix, so a refused call that stored it anyway would
	// change the snapshot.
	const Matrix4 M = placed(Vector3(7, 7, 7));
	const Case cases[] = {
		{ "a taken name", [&](SkeletonBones &b) { EXPECT_EQ(b.add_bone(2, "root", M, -1), -1); }, "Condition ' get_bone_id(p_name) != -1 ' failed. returned: -1" },
		{ "no name while unnamed bones exist", [&](SkeletonBones &b) { EXPECT_EQ(b.add_bone(2, "", M, -1), -1); }, "Condition ' get_bone_id(p_name) != -1 ' failed. returned: -1" },
		{ "a parent outside the list", [&](SkeletonBones &b) { EXPECT_EQ(b.add_bone(2, "x", M, 4), -1); }, "Index p_parent out of size (bones.size())." },
		{ "a parent below -1", [&](SkeletonBones &b) { EXPECT_EQ(b.add_bone(2, "x", M, -2), -1); }, "Index p_parent out of size (bones.size())." },
		{ "a slot that does not exist", [&](SkeletonBones &b) { EXPECT_EQ(b.add_bone(5, "y", M, -1), -1); }, "Index p_index out of size (bones.size())." },
		{ "a negative slot", [&](SkeletonBones &b) { EXPECT_EQ(b.add_bone(-1, "y", M, -1), -1); }, "Index p_index out of size (bones.size())." },
		{ "itself as parent", [&](SkeletonBones &b) { b.set_bone_parent(2, 2); }, "Condition ' p_parent >= p_bone ' failed." },
		{ "a later bone as parent", [&](SkeletonBones &b) { b.set_bone_parent(1, 3); }, "Condition ' p_parent >= p_bone ' failed." },
		{ "a parent beyond the list", [&](SkeletonBones &b) { b.set_bone_parent(1, 7); }, "Index p_parent out of size (bones.size())." },
		{ "the parent of no bone", [&](SkeletonBones &b) { b.set_bone_parent(9, 0); }, "Index p_bone out of size (bones.size())." },
		{ "the name of no bone", [&](SkeletonBones &b) { b.set_bone_name(4, "z"); }, "Index p_bone out of size (bones.size())." },
		{ "the rest of no bone", [&](SkeletonBones &b) { b.set_bone_rest(-1, M); }, "Index p_bone out of size (bones.size())." },
		{ "the pose of no bone", [&](SkeletonBones &b) { b.set_bone_pose(4, M); }, "Index p_bone out of size (bones.size())." },
		{ "the flag of no bone", [&](SkeletonBones &b) { b.set_bone_enabled(4, false); }, "Index p_bone out of size (bones.size())." },
		{ "the getters of no bone", [&](SkeletonBones &b) {
			 // Each getter reports and then returns a neutral value: an empty name, -1, the
			 // identity or false. This case therefore records five messages, all with the same
			 // text.
			 EXPECT_EQ(utf8_of(b.get_bone_name(4)), "");
			 EXPECT_EQ(b.get_bone_parent(4), -1);
			 EXPECT_TRUE(b.get_bone_pose(4).is_identity());
			 EXPECT_TRUE(b.get_bone_rest(9).is_identity());
			 EXPECT_FALSE(b.is_bone_enabled(-3));
		 },
				"Index p_bone out of size (bones.size())." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		SkeletonBones bones;
		// Two of the four slots stay unfilled on purpose. Slots 2 and 3 have empty names, which is
		// why adding a bone named "" counts as a taken name, and bone 3 serves as the later parent
		// that bone 1 may not have.
		ASSERT_EQ(bones.resize(4), OK);
		ASSERT_EQ(bones.add_bone(0, "root", R, -1), 0);
		ASSERT_EQ(bones.add_bone(1, "arm", A, 0), 1);
		// The pass clears the dirty flag, so the snapshot ends in "clean" and a refusal that sets
		// the flag is noticed.
		bones.update_finals();
		Lines before = state_of(bones);

		ReportRecorder recorder;
		c.call(bones);
		// Without this check, a call that reported nothing would pass, since the loop below would
		// have no message to compare.
		ASSERT_FALSE(recorder.messages().empty());
		for (const std::string &message : recorder.messages())
			EXPECT_EQ(message, c.report);
		EXPECT_EQ(state_of(bones), before);
	}
}

TEST_F(SkeletonBonesTest, TheFirstBoneCanHaveNoParentAndNoSlotComesWithoutResize) {
	SkeletonBones bones;
	ReportRecorder recorder;
	// An empty list has its own check, made before the slot is looked at: any parent other than -1
	// is refused.
	EXPECT_EQ(bones.add_bone(0, "x", R, 0), -1);
	// With parent -1 the first check passes, and the call then fails because slot 0 does not
	// exist.
	EXPECT_EQ(bones.add_bone(0, "x", R, -1), -1);
	EXPECT_EQ(recorder.messages(), (Lines{ "Condition ' bones.size() == 0 && p_parent != -1 ' failed. returned: -1", "Index p_index out of size (bones.size())." }));
	EXPECT_EQ(bones.size(), 0);
}

TEST_F(SkeletonBonesTest, OnlyTransformChangesMakeTheBonesDirty) {
	struct Case {
		const char *what;
		std::function<void(SkeletonBones &)> call;
		bool dirty;
	};
	const Case cases[] = {
		{ "add_bone", [](SkeletonBones &b) { b.add_bone(2, "new", Matrix4(), 1); }, true },
		{ "set_bone_parent", [](SkeletonBones &b) { b.set_bone_parent(1, -1); }, true },
		{ "set_bone_rest", [](SkeletonBones &b) { b.set_bone_rest(0, Matrix4()); }, true },
		{ "set_bone_pose", [](SkeletonBones &b) { b.set_bone_pose(0, Matrix4()); }, true },
		{ "set_bone_name", [](SkeletonBones &b) { b.set_bone_name(0, "other"); }, false },
		{ "set_bone_enabled", [](SkeletonBones &b) { b.set_bone_enabled(1, false); }, false },
		{ "resize", [](SkeletonBones &b) { b.resize(5); }, false },
		{ "a refused add_bone", [](SkeletonBones &b) { ReportRecorder quiet; b.add_bone(7, "new", Matrix4(), -1); }, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		SkeletonBones bones;
		// The third slot is left free for the add_bone case.
		ASSERT_EQ(bones.resize(3), OK);
		bones.add_bone(0, "root", R, -1);
		bones.add_bone(1, "arm", A, 0);
		bones.update_finals();
		// add_bone has set the flag, so it must be seen clear here; otherwise the cases that
		// expect true would prove nothing.
		ASSERT_FALSE(bones.is_dirty());
		c.call(bones);
		EXPECT_EQ(bones.is_dirty(), c.dirty);
	}
}

TEST_F(SkeletonBonesTest, FinalsComposeRestsAndPosesFromTheRootDown) {
	SkeletonBones bones;
	ASSERT_EQ(bones.resize(3), OK);
	bones.add_bone(0, "root", R, -1);
	bones.add_bone(1, "arm", A, 0);
	bones.add_bone(2, "hand", H, 1);

	// At rest every skinning matrix is the identity: vertices stay put.
	bones.update_finals();
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		// At rest bone 1 has the final R * A and the inverse of R * A, which cancel out.
		EXPECT_TRUE(near(bones.get_skinning_matrix(i), Matrix4()));
	}

	const Matrix4 P0 = placed(Vector3(0, 1, 0), Vector3(0, 1, 0), 0.3f);
	const Matrix4 P1 = placed(Vector3(2, 0, 0), Vector3(1, 0, 0), 0.7f);
	const Matrix4 P2 = placed(Vector3(0, 0, -1));
	bones.set_bone_pose(0, P0);
	bones.set_bone_pose(1, P1);
	bones.set_bone_pose(2, P2);
	bones.update_finals();
	EXPECT_TRUE(near(bones.ptr()[0].final, R * P0));
	EXPECT_TRUE(near(bones.ptr()[1].final, R * P0 * A * P1));
	// Each bone appends its own rest and then its own pose to its parent's final, so the chain
	// reads from the root on the left to the hand on the right.
	EXPECT_TRUE(near(bones.ptr()[2].final, R * P0 * A * P1 * H * P2));
	// The inverse holds rests only, without poses, so what remains of the product is the movement
	// away from rest.
	EXPECT_TRUE(near(bones.get_skinning_matrix(2), R * P0 * A * P1 * H * P2 * (R * A * H).inverse()));

	// A disabled bone keeps its rest; its children still follow it.
	bones.set_bone_enabled(1, false);
	EXPECT_TRUE(near(bones.ptr()[1].final, R * P0 * A * P1)); // no pass yet
	// set_bone_enabled leaves the dirty flag clear, but a direct call to update_finals computes
	// the finals anyway.
	bones.update_finals();
	EXPECT_TRUE(near(bones.ptr()[1].final, R * P0 * A));
	// Only P1 has dropped out. The hand still gets P0 through the arm and keeps its own P2.
	EXPECT_TRUE(near(bones.ptr()[2].final, R * P0 * A * H * P2));
}

TEST_F(SkeletonBonesTest, ParentsOutOfOrderOrOutsideTheListNeverStopAPass) {
	SkeletonBones bones;
	ASSERT_EQ(bones.resize(4), OK);
	bones.add_bone(0, "root", R, -1);
	// add_bone checks no order: a parent after the bone, and the bone itself.
	EXPECT_EQ(bones.add_bone(1, "early", A, 3), 1);
	EXPECT_EQ(bones.add_bone(2, "self", H, 2), 2);
	bones.add_bone(3, "late", R, 0);

	ReportRecorder recorder;
	bones.update_finals();
	// The later parent gives what it had before the pass; the bone that is
	// its own parent takes its own earlier final, pass after pass.
	EXPECT_TRUE(near(bones.ptr()[1].final, A));
	// The bone's final starts as the identity, so the first pass gives identity * H.
	EXPECT_TRUE(near(bones.ptr()[2].final, H));
	bones.update_finals();
	// Bone 3 comes after bone 1 in the pass. Its final R * R from the first pass is what bone 1
	// reads in the second.
	EXPECT_TRUE(near(bones.ptr()[1].final, R * R * A));
	// The earlier final H is multiplied by the rest again, so this bone gains one more H with each
	// pass.
	EXPECT_TRUE(near(bones.ptr()[2].final, H * H));
	EXPECT_TRUE(recorder.messages().empty());

	// Shrinking leaves bone 1's parent outside the list: a root, reported
	// at each pass.
	ASSERT_EQ(bones.resize(2), OK);
	bones.update_finals();
	bones.update_finals();
	// The stored parent index 3 no longer exists, so nothing stands to the left of A.
	EXPECT_TRUE(near(bones.ptr()[1].final, A));
	EXPECT_EQ(recorder.messages(), (Lines{ "Index parent out of size (bones.size()).", "Index parent out of size (bones.size())." }));
	// The report does not cut the pass short: it still computes the bone and clears the flag.
	EXPECT_FALSE(bones.is_dirty());
}

TEST_F(SkeletonBonesTest, ResizeKeepsTheFirstBonesAndGivesNewOnesTheDefaults) {
	SkeletonBones bones;
	ASSERT_EQ(bones.resize(2), OK);
	bones.add_bone(0, "root", R, -1);
	bones.add_bone(1, "arm", A, 0);
	// A pose other than the identity, so that a slot coming back with its old contents would be
	// caught.
	bones.set_bone_pose(1, R);
	ASSERT_EQ(bones.resize(1), OK);
	ASSERT_EQ(bones.resize(3), OK);
	EXPECT_EQ(utf8_of(bones.get_bone_name(0)), "root");
	// Slot 1 was filled, dropped by the shrink and made again; slot 2 is new. Both must look the
	// same.
	for (int i = 1; i < 3; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(utf8_of(bones.get_bone_name(i)), "");
		EXPECT_EQ(bones.get_bone_parent(i), -1);
		EXPECT_TRUE(bones.is_bone_enabled(i));
		EXPECT_TRUE(bones.get_bone_rest(i).is_identity());
		EXPECT_TRUE(bones.get_bone_pose(i).is_identity());
	}
}

TEST_F(SkeletonBonesTest, ACountThePoolCannotHoldLeavesTheBones) {
	SkeletonBones bones;
	ASSERT_EQ(bones.resize(2), OK);
	bones.add_bone(0, "root", R, -1);
	// No pass has run since add_bone, so this snapshot ends in "dirty", and the failed resize must
	// leave that as it is too.
	Lines before = state_of(bones);
	ReportRecorder recorder;
	// The largest int as a count makes the allocation fail. The old bones must still be in place
	// when the error comes back.
	EXPECT_EQ(bones.resize(0x7FFFFFFF), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(recorder.messages(), (Lines{ "Condition ' !ptrnew ' failed. returned: ERR_OUT_OF_MEMORY" }));
	EXPECT_EQ(state_of(bones), before);
}
