/*
 * Drives the bone matrices of a skeleton by direct calls, by named properties such as "bone[2]",
 * and by the factory that rebuilds a stored skeleton. Bones exist once create has accepted a
 * count; a refused count leaves the old bones alone, an accepted one replaces them. Both ways of
 * writing a bone meet the same check for finite values. The expected reports are compared word for
 * word, so a recorder is started right before the calls it should watch.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "drivers/opengl/skeleton_gl.h"
#include "tests/drivers/opengl/property_text.h"
#include "tests/render/support/resource_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

// The alias gives these tests a suite name of their own while they run on the shared fixture.
typedef ResourceTest SkeletonGLTest;

// A shift along x differs from the identity a new bone holds, so a kept matrix can be told from a
// reset one.
Matrix4 moved_to(float p_x) {
	Matrix4 m;
	m.set_translation(Vector3(p_x, 0, 0));
	return m;
}

TEST_F(SkeletonGLTest, CreateTakesOneToFourThousandNinetyFiveBones) {
	Skeleton_GL skeleton;
	skeleton.create(2);
	skeleton.set_bone_matrix(1, moved_to(4));
	// 0 and 4096 are the nearest values outside the accepted range of 1 to 4095 (0xFFF); the last
	// one is the largest int. Bone 1 at x = 4 shows that a refusal does not clear the matrices.
	for (int count : { 0, -1, 4096, 0x7FFFFFFF }) {
		ReportRecorder recorder;
		skeleton.create(count);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' p_bone_count<=0 || p_bone_count >0xFFF ' failed." }) << count;
		EXPECT_EQ(skeleton.get_bone_count(), 2) << count;
		EXPECT_EQ(skeleton.get_bone_matrix(1), moved_to(4)) << count;
	}
	skeleton.create(4095);
	EXPECT_EQ(skeleton.get_bone_count(), 4095);
	EXPECT_TRUE(skeleton.get_bone_matrix(1).is_identity()) << "a new count starts from identities";
}

TEST_F(SkeletonGLTest, EveryBoneIsAPropertyOfItsOwn) {
	Skeleton_GL skeleton;
	skeleton.create(3);
	EXPECT_EQ(listed_properties(skeleton), (std::vector<std::string>{ "bone_count 2 32", "bone[0] 41 7", "bone[1] 41 7", "bone[2] 41 7" }));
	for (int i = 0; i < 3; i++)
		EXPECT_TRUE(skeleton.get(("bone[" + std::to_string(i) + "]").c_str()).get_matrix4().is_identity());

	skeleton.set("bone[2]", moved_to(7));
	EXPECT_EQ(skeleton.get_bone_matrix(2), moved_to(7));
	EXPECT_EQ(skeleton.get("bone_count").get_int(), 3);
	// A write to the count must not resize the skeleton, as that would drop the matrices already
	// set.
	skeleton.set("bone_count", 9);
	EXPECT_EQ(skeleton.get_bone_count(), 3) << "the count is a creation parameter only";
	EXPECT_EQ(hint_text(skeleton.get_property_hint("bone[0]")), "0||nil");
}

// A bone that is not finite would skin every vertex it moves to NaN, so the
// mesh would vanish with no report at any draw.
TEST_F(SkeletonGLTest, BonesThatAreNotFiniteAreRefused) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	const Matrix4 bad[] = { moved_to(nan), moved_to(inf), moved_to(-inf) };
	for (const Matrix4 &matrix : bad) {
		Skeleton_GL skeleton;
		skeleton.create(2);
		skeleton.set_bone_matrix(1, moved_to(4));
		ReportRecorder recorder;
		// The direct call and the property are both tried, so the same report is expected twice.
		skeleton.set_bone_matrix(1, matrix);
		skeleton.set("bone[1]", matrix);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>(2, "Condition ' !is_finite(p_matrix) ' failed."));
		EXPECT_EQ(skeleton.get_bone_matrix(1), moved_to(4)) << "the bone keeps its matrix";
	}
}

TEST_F(SkeletonGLTest, BonesOutsideTheCountAreReported) {
	Skeleton_GL skeleton;
	skeleton.create(3);
	ReportRecorder recorder;
	// Three bones have the indices 0 to 2, so 3 is the first one outside. The direct read falls
	// back to the identity, while the property read gives NIL and names its own index variable in
	// the report.
	EXPECT_TRUE(skeleton.get_bone_matrix(3).is_identity());
	skeleton.set_bone_matrix(-1, moved_to(1));
	EXPECT_EQ(skeleton.get("bone[5]").get_type(), Variant::NIL);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{
										   "Index p_bone_idx out of size (bone_count).",
										   "Index p_bone_idx out of size (bone_count).",
										   "Index idx out of size (bone_count).",
								   }));

	recorder.clear();
	// An integer does not convert to a matrix: the conversion reports and gives Matrix4(), which
	// is finite, so the write goes through without a second report.
	skeleton.set("bone[0]", 5);
	EXPECT_TRUE(skeleton.get_bone_matrix(0).is_identity()) << "what the conversion gives is stored";
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' _type!=MATRIX4 ' failed. returned: Matrix4()" });
}

TEST_F(SkeletonGLTest, ThePersistentTypeNeedsAnIntegerCount) {
	Table<String, Variant> params;
	params.set("bone_count", 2);
	IRef<Skeleton_GL> skeleton = Skeleton_GL::instance_func("Skeleton", params);
	ASSERT_FALSE(skeleton.is_null());
	EXPECT_EQ(skeleton->get_bone_count(), 2);
	EXPECT_EQ(utf8_of(skeleton->persist_as()), "Skeleton_GL");

	struct Case {
		const char *name;
		Variant count; // NIL: no "bone_count" at all
		std::string report;
	};
	const Case cases[] = {
		{ "missing", Variant(), "Condition ' !p_params.has(\"bone_count\") ' failed. returned: IRef<IAPI>()" },
		{ "real", Variant(2.0), "Condition ' p_params.get(\"bone_count\").get_type()!=Variant::INT ' failed. returned: IRef<IAPI>()" },
		{ "text", Variant("2"), "Condition ' p_params.get(\"bone_count\").get_type()!=Variant::INT ' failed. returned: IRef<IAPI>()" },
	};
	for (const Case &c : cases) {
		Table<String, Variant> stored;
		// A NIL count is left out of the table, which makes the "missing" case test for the absent
		// key and not for a key of the wrong type.
		if (c.count.get_type() != Variant::NIL)
			stored.set("bone_count", c.count);
		ReportRecorder recorder;
		EXPECT_TRUE(Skeleton_GL::instance_func("Skeleton", stored).is_null()) << c.name;
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report }) << c.name;
	}

	// A count out of range gives a skeleton without bones.
	params.set("bone_count", 100000);
	// A count of a wrong type gives a null reference, but an integer out of range is refused
	// later, by create, when the object already exists.
	ReportRecorder recorder;
	IRef<Skeleton_GL> empty = Skeleton_GL::instance_func("Skeleton", params);
	ASSERT_FALSE(empty.is_null());
	EXPECT_EQ(empty->get_bone_count(), 0);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' p_bone_count<=0 || p_bone_count >0xFFF ' failed." });
}

} // namespace
