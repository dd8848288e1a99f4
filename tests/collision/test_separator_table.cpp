// The separator table's dispatch, the shared axis test and the axis search.
#include <gtest/gtest.h>

#include <string>

#include "collision/concave_separator.h"
#include "collision/ellipsoid_volume.h"
#include "collision/gjk_separator.h"
#include "collision/pill_volume.h"
#include "collision/plane_volume.h"
#include "collision/sat_separators.h"
#include "collision/sphere_volume.h"
#include "collision/triangle_volume.h"
#include "tests/collision/collision_test_support.h"
#include "tests/collision/contact_test_support.h"
#include "tests/support/report_recorder.h"

namespace {

// The seven separators registered as the broad phase registers them.
struct BroadPhaseTable {
	PlaneSeparator plane;
	PillConvexSeparator pill_convex;
	ConvexSeparator convex;
	SphereSeparator sphere;
	SphereConvexSeparator sphere_convex;
	GJK_Separator gjk;
	ConcaveSeparator concave;
	VolumeSeparatorTable table;

	BroadPhaseTable() {
		VolumeSeparator *order[] = { &plane, &pill_convex, &convex, &sphere, &sphere_convex, &gjk, &concave };
		for (VolumeSeparator *separator : order)
			table.register_separator(separator);
	}

	std::string name_of(VolumeSeparator *p_separator) {
		const std::pair<VolumeSeparator *, const char *> names[] = { { &plane, "Plane" }, { &pill_convex, "PillConvex" }, { &convex, "Convex" },
			{ &sphere, "Sphere" }, { &sphere_convex, "SphereConvex" }, { &gjk, "GJK" }, { &concave, "Concave" } };
		for (const auto &entry : names)
			if (entry.first == p_separator)
				return entry.second;
		return p_separator ? "?" : "none";
	}
};

} // namespace

TEST_F(VolumeTest, EveryOrderedTypePairGoesToItsSeparator) {
	SphereVolume sphere(1);
	ConvexPolygonVolume convex(Vector3(1, 1, 1));
	PlaneVolume plane;
	TriangleVolume triangle;
	PillVolume pill(1, 0.5f);
	EllipsoidVolume ellipsoid;
	TriangleMeshVolume mesh(cube_faces());
	Volume *volumes[7] = { &sphere, &convex, &plane, &triangle, &pill, &ellipsoid, &mesh };

	// Rows and columns in type-code order; the table is symmetric.
	const char *want[7][7] = {
		{ "Sphere", "SphereConvex", "Plane", "GJK", "GJK", "GJK", "Concave" },
		{ "SphereConvex", "Convex", "Plane", "GJK", "PillConvex", "GJK", "Concave" },
		{ "Plane", "Plane", "GJK", "Plane", "Plane", "Plane", "Plane" },
		{ "GJK", "GJK", "Plane", "GJK", "GJK", "GJK", "Concave" },
		{ "GJK", "PillConvex", "Plane", "GJK", "GJK", "GJK", "Concave" },
		{ "GJK", "GJK", "Plane", "GJK", "GJK", "GJK", "Concave" },
		{ "Concave", "Concave", "Plane", "Concave", "Concave", "Concave", "Concave" },
	};
	BroadPhaseTable dispatch;
	ReportRecorder recorder;
	for (int a = 0; a < 7; a++) {
		for (int b = 0; b < 7; b++) {
			SCOPED_TRACE(std::to_string(a) + " with " + std::to_string(b));
			ASSERT_EQ(volumes[a]->get_volume_type(), a);
			EXPECT_EQ(dispatch.name_of(dispatch.table.find_separator(*volumes[a], *volumes[b])), want[a][b]);
		}
	}
	EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(VolumeTest, TheTableHoldsEightSeparatorsAndNoNull) {
	GJK_Separator separators[9];
	VolumeSeparatorTable table;
	ReportRecorder recorder;
	table.register_separator(nullptr);
	for (GJK_Separator &separator : separators)
		table.register_separator(&separator);
	EXPECT_EQ(table.get_separator_count(), 8);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !p_separator ' failed.",
											"Condition ' volume_separator_count >=MAX_VOLUME_SEPARATORS ' failed." }));

	// The refused ninth is never asked.
	SphereVolume sphere(1);
	EXPECT_EQ(table.find_separator(sphere, sphere), &separators[0]);
}

TEST_F(VolumeTest, APairNoSeparatorTakesGetsNothing) {
	SphereSeparator sphere_separator;
	VolumeSeparatorTable table;
	table.register_separator(&sphere_separator);
	SphereVolume sphere(1);
	ConvexPolygonVolume cube(Vector3(1, 1, 1));
	RecordingContactHandler handler;

	ReportRecorder recorder;
	EXPECT_EQ(table.find_separator(sphere, cube), nullptr);
	EXPECT_TRUE(recorder.messages().empty()); // finding is silent
	table.separate(sphere, Matrix4(), cube, Matrix4(), &handler);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "No Separator Found" });
	EXPECT_EQ(handler.calls, 0);

	// The table hands an accepted pair on, in the caller's order.
	table.separate(sphere, Matrix4(), sphere, translated(Vector3(1.5f, 0, 0)), &handler);
	EXPECT_TRUE(same_pairs(handler.pairs, { { Vector3(1, 0, 0), Vector3(0.5f, 0, 0) } }));

	// Nobody to tell: nothing is computed or reported.
	recorder.clear();
	table.separate(sphere, Matrix4(), cube, Matrix4(), nullptr);
	EXPECT_TRUE(recorder.messages().empty());
}

TEST(RecordingContactHandler, ACountOfZeroCarriesNothing) {
	RecordingContactHandler handler;
	Vector3 pair[2] = { Vector3(1, 2, 3), Vector3(4, 5, 6) };
	handler.add_contact(pair, 0);
	EXPECT_TRUE(handler.pairs.empty());
	handler.add_contact(pair, 1);
	EXPECT_TRUE(same_pairs(handler.pairs, { { Vector3(1, 2, 3), Vector3(4, 5, 6) } }));
}

TEST(VolumeSeparator, TestAxisKeepsTheSmallestOverlapPointingFromBToA) {
	const Vector3 axis(0, 1, 0);
	struct Case {
		real_t min_A, max_A, min_B, max_B;
		bool overlap;
		real_t depth; // 1e15: best left as it was
		Vector3 best_axis;
	};
	const Case cases[] = {
		{ 0, 2, 1.5f, 3, true, 0.5f, -axis }, // B above: A moves down
		{ 0, 2, -1, 0.5f, true, 0.5f, axis }, // B below: A moves up
		{ 0, 2, 2, 3, true, 0, -axis }, // touching intervals overlap
		{ 0, 2, 2.1f, 3, false, 1e15f, Vector3() },
		{ 0, 2, -3, -0.1f, false, 1e15f, Vector3() },
		{ 0, 2, 0.5f, 1, true, 1, axis }, // inside: the shorter way out
		{ 0, 2, 0, 2, true, 2, -axis }, // a tie goes toward B
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << "[" << c.min_A << ", " << c.max_A << "] against [" << c.min_B << ", " << c.max_B << "]");
		real_t depth = 1e15f;
		Vector3 best;
		EXPECT_EQ(VolumeSeparator::test_axis(axis, c.min_A, c.max_A, c.min_B, c.max_B, depth, best), c.overlap);
		EXPECT_NEAR(depth, c.depth, 1e-6f);
		EXPECT_TRUE(near(best, c.best_axis));
	}

	// Only a strictly smaller depth replaces the best: an equal one later
	// keeps the earlier axis.
	real_t depth = 0.5f;
	Vector3 best(1, 0, 0);
	EXPECT_TRUE(VolumeSeparator::test_axis(axis, 0, 2, 1.5f, 3, depth, best));
	EXPECT_EQ(best, Vector3(1, 0, 0));
	EXPECT_TRUE(VolumeSeparator::test_axis(axis, 0, 2, 1.6f, 3, depth, best));
	EXPECT_EQ(best, -axis);
	EXPECT_NEAR(depth, 0.4f, 1e-6f);
}

TEST_F(VolumeTest, AnAxisSearchWithoutCandidatesGivesNoContact) {
	// Volumes without faces or edges offer the convex separator no axis.
	ConvexPolygonVolume empty_A(ConvexPolygonVolume::LatLonTag(), 4, 4, 1);
	ConvexPolygonVolume empty_B(ConvexPolygonVolume::LatLonTag(), 4, 4, 1);
	ConvexSeparator separator;
	RecordingContactHandler handler;
	ReportRecorder recorder;
	separator.separate(empty_A, Matrix4(), empty_B, Matrix4(), &handler);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' best_depth==1e15 ' failed." });
	EXPECT_EQ(handler.calls, 0);
}

TEST_F(VolumeTest, AnAxisSearchFollowsTheCallersOrderNotTheRoles) {
	// The cube takes the A role in both calls; its point still comes first
	// only when it is the caller's A.
	ConvexPolygonVolume cube(Vector3(1, 1, 1));
	SphereVolume sphere(0.5f);
	SphereConvexSeparator separator;
	EXPECT_TRUE(separates_both_ways(separator, cube, Matrix4(), sphere, translated(Vector3(0, 1.4f, 0)),
			{ { Vector3(0, 1, 0), Vector3(0, 0.9f, 0) } }));
}

// Through the broad phase's table, every kind of volume sunk 0.1 into a floor
// mesh touches it, whichever separator takes the pair; two meshes do not.
TEST_F(VolumeTest, EveryVolumeTouchesAMeshThroughTheTable) {
	IRef<TriangleMeshVolume> floor = mesh_of({ floor_triangle(Vector3(-5, 0, -5), 20) });
	SphereVolume sphere(0.5f);
	ConvexPolygonVolume cube(Vector3(1, 1, 1));
	PlaneVolume plane(Plane(Vector3(0, 1, 0), 0.1f)); // above the floor's corners
	PillVolume pill(2, 0.5f);
	EllipsoidVolume ellipsoid;
	struct Case {
		const char *name;
		Volume *volume;
		Matrix4 transform;
		size_t contacts;
	};
	const Case cases[] = {
		{ "sphere", &sphere, translated(Vector3(0, 0.4f, 0)), 1 },
		{ "cube", &cube, translated(Vector3(0, 0.9f, 0)), 4 },
		{ "plane: the mesh's lowest corner", &plane, Matrix4(), 1 },
		{ "pill standing", &pill, translated(Vector3(0, 1.4f, 0)), 1 },
		{ "ellipsoid", &ellipsoid, translated(Vector3(0, 0.9f, 0)), 1 },
		{ "mesh", floor.ptr(), translated(Vector3(0, 0.05f, 0)), 0 },
	};
	BroadPhaseTable dispatch;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		RecordingContactHandler forward, backward;
		dispatch.table.separate(*floor.ptr(), Matrix4(), *c.volume, c.transform, &forward);
		dispatch.table.separate(*c.volume, c.transform, *floor.ptr(), Matrix4(), &backward);
		EXPECT_EQ(forward.pairs.size(), c.contacts);
		EXPECT_TRUE(same_pairs(backward.pairs, swapped(forward.pairs)));
		EXPECT_TRUE(recorder.messages().empty());
	}
}
