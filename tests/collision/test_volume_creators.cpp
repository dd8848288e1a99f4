// Making volumes from creation parameters, and the properties that carry
// those parameters.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "collision/ellipsoid_volume.h"
#include "collision/pill_volume.h"
#include "collision/plane_volume.h"
#include "collision/sphere_volume.h"
#include "collision/triangle_volume.h"
#include "tests/collision/collision_test_support.h"
#include "tests/support/report_recorder.h"

namespace {

// Pairs in a vector let a table row spell out its parameters in braces. The same type holds what
// goes into a creator and what the made volume should answer.
typedef std::vector<std::pair<const char *, Variant>> Params;

Table<String, Variant> table_of(const Params &p_params) {
	Table<String, Variant> table;
	for (const auto &param : p_params)
		table.set(param.first, param.second);
	return table;
}


// A creator that fails a check returns a null handle, and its report ends with that value. The
// suffix is appended in one place, so the rows hold only the condition.
const char *const NULL_RESULT = " returned: IRef<IAPI>()";

} // namespace

// A creator stops at its first failed check, so a row shows the order as well as the check. The
// convex rows add one parameter at a time: with none given, only face_count is reported although
// four are missing. The pill with an INT radius has an INT height too, yet only the radius is
// reported.
TEST_F(VolumeTest, CreatorsCheckTheirParametersInOrder) {
	struct Case {
		const char *name;
		IAPI_InstanceFunc creator;
		Params params;
		// The condition alone; the check adds NULL_RESULT.
		std::string report; // empty: a volume is made
		// This may name properties that were not passed in. The counts only size the arrays, so a
		// per-face count of 3 makes faces/3/indices three zeros until real indices are set.
		Params properties; // what the made volume's get answers
	};
	// The offset is not 0, so a creator that lost it would be noticed, and the normal has unit
	// length, so the plane reads back as it was given.
	const Plane floor(Vector3(0, 1, 0), 2);
	const Case cases[] = {
		{ "sphere", SphereVolume::instance_func, { { "radius", Variant(2.5) } }, "", { { "radius", Variant(2.5) } } },
		{ "sphere without radius", SphereVolume::instance_func, {}, "Condition ' !p_params.has(\"radius\") ' failed.", {} },
		{ "sphere with an INT radius", SphereVolume::instance_func, { { "radius", Variant(2) } }, "Condition ' p_params[\"radius\"].get_type()!=Variant::REAL ' failed.", {} },
		{ "sphere of radius 0", SphereVolume::instance_func, { { "radius", Variant(0.0) } }, "Condition ' p_params.get(\"radius\").get_real()<=0.0 ' failed.", {} },
		{ "sphere of radius -1", SphereVolume::instance_func, { { "radius", Variant(-1.0) } }, "Condition ' p_params.get(\"radius\").get_real()<=0.0 ' failed.", {} },
		{ "plane", PlaneVolume::instance_func, { { "plane", Variant(floor) } }, "", { { "plane", Variant(floor) } } },
		{ "plane without plane", PlaneVolume::instance_func, {}, "Condition ' !p_params.has(\"plane\") ' failed.", {} },
		{ "plane given a vector", PlaneVolume::instance_func, { { "plane", Variant(Vector3(0, 1, 0)) } }, "Condition ' p_params[\"plane\"].get_type()!=Variant::PLANE ' failed.", {} },
		{ "ellipsoid", EllipsoidVolume::instance_func, { { "radius", Variant(Vector3(1, 2, 3)) } }, "", { { "radius", Variant(Vector3(1, 2, 3)) } } },
		{ "ellipsoid without radius", EllipsoidVolume::instance_func, {}, "Condition ' !p_params.has(\"radius\") ' failed.", {} },
		{ "ellipsoid with a REAL radius", EllipsoidVolume::instance_func, { { "radius", Variant(1.0) } }, "Condition ' p_params[\"radius\"].get_type()!=Variant::VECTOR3 ' failed.", {} },
		{ "pill", PillVolume::instance_func, { { "radius", Variant(0.5) }, { "height", Variant(2.0) } }, "", { { "radius", Variant(0.5) }, { "height", Variant(2.0) } } },
		{ "pill without radius", PillVolume::instance_func, { { "height", Variant(2.0) } }, "Condition ' !p_params.has(\"radius\") ' failed.", {} },
		{ "pill without height", PillVolume::instance_func, { { "radius", Variant(0.5) } }, "Condition ' !p_params.has(\"height\") ' failed.", {} },
		{ "pill with an INT radius", PillVolume::instance_func, { { "radius", Variant(1) }, { "height", Variant(2) } }, "Condition ' p_params[\"radius\"].get_type()!=Variant::REAL ' failed.", {} },
		{ "pill with an INT height", PillVolume::instance_func, { { "radius", Variant(0.5) }, { "height", Variant(2) } }, "Condition ' p_params[\"height\"].get_type()!=Variant::REAL ' failed.", {} },
		{ "convex without face_count", ConvexPolygonVolume::instance_func, {}, "Condition ' !p_params.has(\"face_count\") ' failed.", {} },
		{ "convex without face_indices", ConvexPolygonVolume::instance_func, { { "face_count", Variant(6) } }, "Condition ' !p_params.has(\"face_indices\") ' failed.", {} },
		{ "convex without vertex_count", ConvexPolygonVolume::instance_func, { { "face_count", Variant(6) }, { "face_indices", int_array({ 4 }) } }, "Condition ' !p_params.has(\"vertex_count\") ' failed.", {} },
		{ "convex without edge_count", ConvexPolygonVolume::instance_func, { { "face_count", Variant(6) }, { "face_indices", int_array({ 4 }) }, { "vertex_count", Variant(8) } }, "Condition ' !p_params.has(\"edge_count\") ' failed.", {} },
		{ "convex with face_indices of another type", ConvexPolygonVolume::instance_func, { { "face_count", Variant(6) }, { "face_indices", Variant(4) }, { "vertex_count", Variant(8) }, { "edge_count", Variant(12) } },
				"Condition ' p_params.get(\"face_indices\").get_type()!=Variant::INT_ARRAY ' failed.", {} },
		// The value type has no empty array: an empty one arrives as NIL.
		{ "convex with empty face_indices", ConvexPolygonVolume::instance_func, { { "face_count", Variant(6) }, { "face_indices", Variant() }, { "vertex_count", Variant(8) }, { "edge_count", Variant(12) } },
				"Condition ' p_params.get(\"face_indices\").get_type()!=Variant::INT_ARRAY ' failed.", {} },
		{ "convex from counts", ConvexPolygonVolume::instance_func, { { "face_count", Variant(4) }, { "face_indices", int_array({ 3, 3, 3, 3 }) }, { "vertex_count", Variant(4) }, { "edge_count", Variant(6) } }, "",
				{ { "face_count", Variant(4) }, { "vertex_count", Variant(4) }, { "edge_count", Variant(6) }, { "face_indices", int_array({ 3, 3, 3, 3 }) }, { "faces/3/indices", int_array({ 0, 0, 0 }) } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		// The creator is called with a name that is no class name; the class made depends on the
		// function chosen, not on this argument.
		IAPIRef made = c.creator("ignored", table_of(c.params));
		if (c.report.empty()) {
			// An ASSERT, because the property checks below dereference the handle.
			ASSERT_FALSE(made.is_null());
			EXPECT_EQ(recorder.count(), 0u);
			for (const auto &property : c.properties)
				EXPECT_EQ(array_form(made->get(property.first)), array_form(property.second)) << property.first;
		} else {
			EXPECT_TRUE(made.is_null());
			// Comparing the whole list also proves that nothing else was reported, neither a
			// second check nor a constructor.
			EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report + NULL_RESULT });
		}
	}
}

// Counts that cannot make a valid volume: the count constructor's report,
// then the creator's, and no handle.
TEST_F(VolumeTest, TheConvexCreatorRefusesCountsThatMakeNoVolume) {
	struct Case {
		const char *name;
		// The limit on faces is tested before the list length: 65537 faces with four per-face
		// counts breaks both rules, and the row expects the limit to be reported.
		int face_count;
		// One entry per face, the number of its indices. In the negative row 3 - 3 + 3 + 3 = 6 is
		// still a plausible total, so the entries must be checked one by one. In the adding row no
		// entry is too large alone, but 30000 + 30000 + 3 + 10000 = 70003 is.
		Variant face_indices;
		// 2^30 is a count whose byte size is dangerous to compute: at 12 bytes a vertex it needs 3
		// * 2^32 bytes, which wraps to 0 in 32 bits. The count therefore has to be refused before
		// any size is worked out.
		int vertex_count;
		int edge_count;
		// The full text as recorded, without NULL_RESULT; some rows carry their own returned
		// value.
		std::string report;
	};
	const Case cases[] = {
		{ "too few faces", 2, int_array({ 3, 3 }), 4, 6, "Condition ' p_face_count<3 ' failed." },
		{ "too few edges", 4, int_array({ 3, 3, 3, 3 }), 4, 2, "Condition ' p_edge_count<3 ' failed." },
		{ "too few vertices", 4, int_array({ 3, 3, 3, 3 }), 2, 6, "Condition ' p_vertex_count<3 ' failed." },
		{ "fewer per-face counts than faces", 6, int_array({ 4, 4, 4, 4 }), 8, 12, "Condition ' p_face_indices_count.size()<p_face_count ' failed." },
		{ "a negative per-face count", 4, int_array({ 3, -3, 3, 3 }), 4, 6, "Condition ' index_count<0 ' failed. returned: false" },
		{ "a per-face count above the limit", 4, int_array({ 3, 65537, 3, 3 }), 4, 6, "Condition ' index_count>ConvexPolygonVolume::MAX_CONVEX_ELEMENTS ' failed. returned: false" },
		{ "per-face counts that add up past the limit", 4, int_array({ 30000, 30000, 3, 10000 }), 4, 6, "Condition ' index_total>ConvexPolygonVolume::MAX_CONVEX_ELEMENTS ' failed. returned: false" },
		{ "2^30 vertices", 4, int_array({ 3, 3, 3, 3 }), 1 << 30, 6, "Condition ' p_vertex_count>MAX_CONVEX_ELEMENTS ' failed." },
		{ "too many faces", 65537, int_array({ 3, 3, 3, 3 }), 4, 6, "Condition ' p_face_count>MAX_CONVEX_ELEMENTS ' failed." },
		{ "too many edges", 4, int_array({ 3, 3, 3, 3 }), 4, 70000, "Condition ' p_edge_count>MAX_CONVEX_ELEMENTS ' failed." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Table<String, Variant> params = table_of({ { "face_count", Variant(c.face_count) }, { "face_indices", c.face_indices }, { "vertex_count", Variant(c.vertex_count) }, { "edge_count", Variant(c.edge_count) } });
		// Marks where the pool's log stands once the parameter table is built, so the int arrays
		// made for the parameters themselves are not held against the creator.
		size_t first = pool->descriptions.size();
		ReportRecorder recorder;
		EXPECT_TRUE(ConvexPolygonVolume::instance_func("ConvexPolygonVolume", params).is_null());
		// The order matters: the specific reason comes first, then the creator's general message.
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ c.report, "Invalid Convex volume" }));
		// No array was asked of the pool, whatever the counts claimed.
		for (size_t i = first; i < pool->descriptions.size(); i++) {
			// Only arrays of these element types are forbidden. An allocation for the volume
			// object itself may appear in the log, since the constructor has to run before it can
			// refuse.
			for (const char *array : { ", type: Face", ", type: Edge", ", type: Vector3", ", type: int" })
				EXPECT_EQ(pool->descriptions[i].find(array), std::string::npos) << pool->descriptions[i];
		}
	}
}

TEST_F(VolumeTest, SimpleVolumesListTheirShapeAsCreationParameters) {
	struct Case {
		const char *name;
		// Unlike the maker tables, this one creates its volumes while it is being built. The loop
		// gives each its IRef and uses no ASSERT, so an early exit cannot leave later rows without
		// an owner.
		Volume *volume;
		std::vector<std::string> paths;
		// Runs parallel to paths: entry i is the type of the property at paths[i].
		std::vector<Variant::Type> types;
	};
	const Case cases[] = {
		{ "sphere", pool_new(SphereVolume(1)), { "radius" }, { Variant::REAL } },
		{ "plane", pool_new(PlaneVolume), { "plane" }, { Variant::PLANE } },
		{ "ellipsoid", pool_new(EllipsoidVolume), { "radius" }, { Variant::VECTOR3 } },
		{ "pill", pool_new(PillVolume(2, 0.5f)), { "radius", "height" }, { Variant::REAL, Variant::REAL } },
		{ "triangle", pool_new(TriangleVolume), {}, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		IRef<Volume> volume = c.volume;
		List<IAPI::PropertyInfo> list;
		volume->get_property_list(&list);
		std::vector<std::string> paths;
		size_t i = 0;
		for (const List<IAPI::PropertyInfo>::Iterator *I = list.begin(); I; I = I->next(), i++) {
			paths.push_back(utf8_of(I->get().path));
			// Compared for equality and not as a mask, so a property that also carried another
			// flag would fail.
			EXPECT_EQ(I->get().usage_flags, Uint32(IAPI::PropertyInfo::USAGE_CREATION_PARAM));
			// A volume that lists more properties than expected must not read past the end of
			// types; the comparison of paths after the loop reports the surplus.
			if (i < c.types.size()) {
				EXPECT_EQ(I->get().type, c.types[i]);
			}
		}
		EXPECT_EQ(paths, c.paths);
		EXPECT_EQ(volume->get("nothing").get_type(), Variant::NIL);
	}
	// An object on the stack, so it is not put in an IRef. It has a real face, which shows that
	// NIL comes from the face not being a property and not from its being unset.
	TriangleVolume triangle;
	triangle.set_face(Face3(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)));
	EXPECT_EQ(triangle.get("face").get_type(), Variant::NIL);
	EXPECT_EQ(triangle.get("").get_type(), Variant::NIL);
}

// The shape of a simple volume is fixed when it is made: set ignores every
// path and value.
TEST_F(VolumeTest, SettingAShapePropertyChangesNothing) {
	IRef<SphereVolume> sphere = pool_new(SphereVolume(2));
	IRef<PillVolume> pill = pool_new(PillVolume(3, 1));
	IRef<EllipsoidVolume> ellipsoid = pool_new(EllipsoidVolume(Vector3(1, 2, 3)));
	IRef<PlaneVolume> plane = pool_new(PlaneVolume);
	// Handles to the same four objects under their base class: the loop sets through these, and
	// the typed handles above read the shapes back.
	IRef<Volume> volumes[] = { sphere, pill, ellipsoid, plane };
	ReportRecorder recorder;
	// All four calls go to all four volumes, so a volume also meets names it does not have. The
	// radius is tried as INT and as REAL, since REAL is the type the sphere and pill creators
	// accept and would be the likelier one to get through.
	for (IRef<Volume> &volume : volumes) {
		volume->set("radius", Variant(5));
		volume->set("radius", Variant(5.0));
		volume->set("height", Variant(5.0));
		volume->set("plane", Variant(Plane(Vector3(1, 0, 0), 5)));
	}
	// Setting is ignored silently: a refused value leaves no report either.
	EXPECT_EQ(recorder.count(), 0u);
	EXPECT_EQ(sphere->get_radius(), 2);
	EXPECT_EQ(pill->get_radius(), 1);
	EXPECT_EQ(pill->get_height(), 3);
	EXPECT_EQ(ellipsoid->get_radius(), Vector3(1, 2, 3));
	EXPECT_EQ(plane->get_plane().normal, Vector3(0, 1, 0));
	EXPECT_EQ(plane->get_plane().d, 0);
}

TEST_F(VolumeTest, SetRadiusRefusesARadiusOfZeroOrLess) {
	IRef<SphereVolume> sphere = pool_new(SphereVolume(2));
	ReportRecorder recorder;
	sphere->set_radius(0);
	sphere->set_radius(-1);
	// One report for each call, so 0 is refused just as -1 is.
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' p_radius <=0.0 ' failed.", "Condition ' p_radius <=0.0 ' failed." }));
	EXPECT_EQ(sphere->get_radius(), 2);
	// A refusal leaves the volume usable, and a valid radius is still taken afterwards. 0.25 is
	// exact in binary, so the REAL that get returns can be compared without a tolerance.
	sphere->set_radius(0.25f);
	EXPECT_EQ(sphere->get_radius(), 0.25f);
	EXPECT_EQ(sphere->get("radius").get_real(), 0.25);
}

// A plane volume keeps its plane with a unit normal, so that what a contact
// measures along the normal is a distance: a longer or shorter normal is
// the same plane normalized, and a zero one, which names no plane, is
// refused as a plane that is not finite is.
TEST_F(VolumeTest, APlaneVolumeKeepsItsNormalOfUnitLength) {
	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
	const Plane floor(Vector3(0, 1, 0), 0); // what a refused plane leaves
	struct Case {
		const char *name;
		// The offset is divided by the same length as the normal. (0, 0, 4) with 8 becomes (0, 0,
		// 1) with 2. (0.3, 0.4, 0) has length 0.5, so its offset of 1 grows to 2.
		Plane given;
		std::string report; // empty: taken
		Plane kept;
	};
	// The two zero-like rows reach the same check by different ways. The square of 1e-30 is 1e-60,
	// which underflows to 0 in single precision, so that normal measures as having no length
	// although it is not zero. The NaN row fails an earlier check, made on the plane as given.
	const Case cases[] = {
		{ "unit normal", Plane(Vector3(0, 1, 0), -3), "", Plane(Vector3(0, 1, 0), -3) },
		{ "normal of length 4", Plane(Vector3(0, 0, 4), 8), "", Plane(Vector3(0, 0, 1), 2) },
		{ "slanted normal of length 0.5", Plane(Vector3(0.3f, 0.4f, 0), 1), "", Plane(Vector3(0.6f, 0.8f, 0), 2) },
		{ "facing down", Plane(Vector3(0, -2, 0), 2), "", Plane(Vector3(0, -1, 0), 1) },
		{ "zero normal", Plane(Vector3(), 1), "Condition ' unit.normal==Vector3() || !is_finite(unit) ' failed.", floor },
		{ "normal too short to measure", Plane(Vector3(0, 1e-30f, 0), 1), "Condition ' unit.normal==Vector3() || !is_finite(unit) ' failed.", floor },
		{ "not finite", Plane(Vector3(0, nan, 0), 1), "Condition ' !is_finite(p_plane) ' failed.", floor },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Recording has to begin before the volume is made, because the reports come from the
		// constructor.
		ReportRecorder recorder;
		IRef<PlaneVolume> volume = pool_new(PlaneVolume(c.given));
		EXPECT_EQ(recorder.messages(), c.report.empty() ? std::vector<std::string>() : std::vector<std::string>{ c.report });
		const Plane &kept = volume->get_plane();
		// Dividing by a length rounds, so the kept plane is compared with a tolerance here; the
		// exact comparison follows below for a normal that needs no scaling.
		EXPECT_NEAR(kept.normal.x, c.kept.normal.x, 1e-6);
		EXPECT_NEAR(kept.normal.y, c.kept.normal.y, 1e-6);
		EXPECT_NEAR(kept.normal.z, c.kept.normal.z, 1e-6);
		EXPECT_NEAR(kept.d, c.kept.d, 1e-5);
	}
	// A unit normal is kept exactly, and set_plane refuses as the constructor.
	IRef<PlaneVolume> volume = pool_new(PlaneVolume(Plane(Vector3(0.6f, 0.8f, 0), 2)));
	EXPECT_EQ(volume->get_plane().normal, Vector3(0.6f, 0.8f, 0));
	ReportRecorder recorder;
	volume->set_plane(Plane(Vector3(), 0));
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' unit.normal==Vector3() || !is_finite(unit) ' failed." });
	// The earlier offset of 2 survives. A refused set_plane keeps the plane the volume already
	// had, while a refused constructor argument leaves the default one with offset 0.
	EXPECT_EQ(volume->get_plane().d, 2);
}

// A constructor refuses the sizes set_radius refuses: a volume of no size
// or a negative one would let bodies sink through it.
TEST_F(VolumeTest, ConstructorsRefuseSizesOfZeroOrLess) {
	struct Case {
		const char *name;
		std::function<Volume *()> make;
		std::string report; // empty: taken
		// After a refusal this is the default of 1, or (1, 1, 1) for the ellipsoid, so the volume
		// is still a usable shape.
		Variant radius; // what the made volume's get answers
		// An empty Variant for the sphere and the ellipsoid, which have no height and answer NIL.
		Variant height;
	};
	// The pill takes both values or neither: a height of 2 with a radius of -1 reads back as
	// height 1, not 2. Its height may be 0, which leaves a ball, but its radius may not.
	const Case cases[] = {
		{ "sphere of radius -1", [] { return pool_new(SphereVolume(-1)); }, "Condition ' p_radius <=0.0 ' failed.", Variant(1.0), Variant() },
		{ "sphere of radius 0", [] { return pool_new(SphereVolume(0)); }, "Condition ' p_radius <=0.0 ' failed.", Variant(1.0), Variant() },
		{ "sphere of radius 0.25", [] { return pool_new(SphereVolume(0.25f)); }, "", Variant(0.25), Variant() },
		{ "pill of radius -1", [] { return pool_new(PillVolume(2, -1)); }, "Condition ' p_height<0 || p_radius<=0 ' failed.", Variant(1.0), Variant(1.0) },
		{ "pill of radius 0", [] { return pool_new(PillVolume(2, 0)); }, "Condition ' p_height<0 || p_radius<=0 ' failed.", Variant(1.0), Variant(1.0) },
		{ "pill of height -1", [] { return pool_new(PillVolume(-1, 0.5f)); }, "Condition ' p_height<0 || p_radius<=0 ' failed.", Variant(1.0), Variant(1.0) },
		{ "pill of height 0, a ball", [] { return pool_new(PillVolume(0, 0.5f)); }, "", Variant(0.5), Variant(0.0) },
		{ "ellipsoid with a negative axis", [] { return pool_new(EllipsoidVolume(Vector3(-1, 1, 1))); }, "Condition ' p_radius.x<=0 || p_radius.y<=0 || p_radius.z<=0 ' failed.", Variant(Vector3(1, 1, 1)), Variant() },
		{ "ellipsoid with a flat axis", [] { return pool_new(EllipsoidVolume(Vector3(1, 1, 0))); }, "Condition ' p_radius.x<=0 || p_radius.y<=0 || p_radius.z<=0 ' failed.", Variant(Vector3(1, 1, 1)), Variant() },
		{ "ellipsoid", [] { return pool_new(EllipsoidVolume(Vector3(1, 2, 3))); }, "", Variant(Vector3(1, 2, 3)), Variant() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		IRef<Volume> volume = c.make();
		EXPECT_EQ(recorder.messages(), c.report.empty() ? std::vector<std::string>() : std::vector<std::string>{ c.report });
		EXPECT_EQ(array_form(volume->get("radius")), array_form(c.radius));
		EXPECT_EQ(array_form(volume->get("height")), array_form(c.height));
	}
	// The pill's creator hands its values to the constructor.
	ReportRecorder recorder;
	// This creator checks that the values are there and are REAL, not their range. So -0.5 reaches
	// the constructor, which reports it and keeps the default, and the caller gets a valid pill of
	// radius 1. The sphere's creator differs: it returns a null handle for a radius of -1.
	IAPIRef pill = PillVolume::instance_func("PillVolume", table_of({ { "radius", Variant(-0.5) }, { "height", Variant(2.0) } }));
	ASSERT_FALSE(pill.is_null());
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' p_height<0 || p_radius<=0 ' failed." });
	EXPECT_EQ(pill->get("radius").get_real(), 1.0);
}

// These values pass the test for zero or less: any ordered comparison with NaN is false, and
// infinity is greater than 0. They need the check for a finite number.
TEST_F(VolumeTest, SetRadiusRefusesARadiusThatIsNotAFiniteNumber) {
	IRef<SphereVolume> sphere = pool_new(SphereVolume(2));
	const real_t bad[] = { std::numeric_limits<real_t>::quiet_NaN(), std::numeric_limits<real_t>::infinity() };
	for (real_t radius : bad) {
		SCOPED_TRACE(radius);
		ReportRecorder recorder;
		sphere->set_radius(radius);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !std::isfinite(p_radius) ' failed." });
		EXPECT_EQ(sphere->get_radius(), 2);
		// The box is asked for as well as the radius, so that a refused value is shown not to have
		// reached the geometry: radius 2 still gives -2 with a size of 4.
		EXPECT_EQ(sphere->compute_AABB(Matrix4()), Rect3(Vector3(-2, -2, -2), Vector3(4, 4, 4)));
	}
}
