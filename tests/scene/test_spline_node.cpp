// The spline node: its points as a stored property, the property it lists
// but never holds, and the control polygon drawn from the indexer's
// render-scene signal.
#include <gtest/gtest.h>

#include "fileio/iapi_db_sql.h"
#include "fileio/sql_client_sqlite.h"
#include "scene/nodes/spline_node.h"
#include "tests/scene/effect_test_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/temp_dir.h"

namespace {

// Packs the values into the real array that the "spline_points" property takes, three values to a
// point. Callers pass at least one value; make_spline skips the property for an empty list.
Variant reals(std::initializer_list<double> p_values) {
	DVector<double> values;
	for (double v : p_values)
		values.push_back(v);
	Variant value;
	value.set_real_array(values);
	return value;
}

// Nil stands for no values: a Variant holds no empty array.
std::vector<double> reals_of(const Variant &p_value) {
	std::vector<double> values;
	if (p_value.get_type() == Variant::NIL)
		return values;
	DVector<double> array = p_value.get_real_array();
	for (int i = 0; i < array.size(); i++)
		values.push_back(array.get(i));
	return values;
}

} // namespace

// Splines are made straight from the pool and draw when the indexer's signal is emitted by hand,
// so no test here needs a scene or a camera. What a spline draws is read back as the text of the
// calls the renderer recorded.
class SplineNodeTest : public EffectTest {
protected:
	// What one emission of the indexer's render-scene signal draws.
	Lines drawn() {
		// Calls recorded during setup are dropped first, so the result holds what this one
		// emission caused.
		renderer->calls.clear();
		renderer->indexer->render_scene_signal.call();
		return renderer->calls;
	}
	static IRef<SplineNode> make_spline(std::initializer_list<double> p_points) {
		IRef<SplineNode> spline = pool_new(SplineNode);
		spline->set_name("path");
		// For an empty list the property is not set at all, which leaves the node as it was made,
		// without points.
		if (p_points.size())
			spline->set("spline_points", reals(p_points));
		return spline;
	}
};

TEST_F(SplineNodeTest, PropertiesAreListedInOrderWithTheirUsages) {
	IRef<SplineNode> spline = make_spline({});
	EXPECT_EQ(listed_from(spline.ptr(), "display"), (Lines{ "display 1 4", "display_color 50 4", "spline_points 21 7", "spline_pulls 21 7" }));
	EXPECT_EQ(spline->get_property_hint("spline_points").type, IAPI::PropertyHint::HINT_NONE);
	EXPECT_FALSE(spline->get("display").get_bool());
	// The stored-node test below relies on this default to tell that a colour was not saved.
	EXPECT_TRUE(spline->get("display_color").get_color() == Color(0, 0, 255, 255));
	ReportRecorder recorder;
	EXPECT_EQ(spline->get("spline_points").get_type(), Variant::NIL); // no points: no empty array
	EXPECT_EQ(recorder.messages(), Lines{});
	EXPECT_TRUE(spline->is_type("SplineNode"));
	EXPECT_TRUE(spline->is_type("Node"));
	EXPECT_FALSE(spline->is_type("VisualNode"));
}

TEST_F(SplineNodeTest, PointsComeInWholeTriplesOfReals) {
	struct Case {
		const char *what;
		std::initializer_list<double> set;
		int points;
		std::vector<double> got;
		float length;
	};
	const Case cases[] = {
		{ "three points", { 0, 0, 0, 1, 0, 0, 1, 2, 0 }, 3, { 0, 0, 0, 1, 0, 0, 1, 2, 0 }, 3 },
		{ "a seventh value makes no point", { 0, 0, 0, 0, 0, 4, 9 }, 2, { 0, 0, 0, 0, 0, 4 }, 4 },
		{ "two values make none", { 5, 5 }, 0, {}, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Starts with four points, more than any case sets, so points left over from the longer
		// list would show in the count.
		IRef<SplineNode> spline = make_spline({ 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9 });
		spline->get_spline().get_length(); // cached: the new points must replace it
		ReportRecorder recorder;
		spline->set("spline_points", reals(c.set));
		EXPECT_EQ(recorder.messages(), Lines{});
		// Seven values make 7 / 3 = 2 points, and the last value is dropped.
		EXPECT_EQ(spline->get_spline().get_point_count(), c.points);
		EXPECT_EQ(reals_of(spline->get("spline_points")), c.got);
		// For the three points the segments measure 1 and 2, which gives 3.
		EXPECT_FLOAT_EQ(spline->get_spline().get_length(), c.length);
	}
}

TEST_F(SplineNodeTest, WrongValuesChangeNothingAndPullsHoldNothing) {
	IRef<SplineNode> spline = make_spline({ 0, 0, 0, 1, 0, 0 });
	ReportRecorder recorder;
	spline->set("spline_points", Variant(3));
	DVector<int> ints;
	ints.push_back(1);
	ints.push_back(2);
	ints.push_back(3);
	Variant int_array;
	int_array.set_int_array(ints);
	// Three ints would be enough for one point, but the setter takes a real array only and does
	// not convert.
	spline->set("spline_points", int_array);
	EXPECT_EQ(recorder.messages(), (Lines{ "Condition ' p_value.get_type() != Variant::REAL_ARRAY ' failed.",
										   "Condition ' p_value.get_type() != Variant::REAL_ARRAY ' failed." }));
	EXPECT_EQ(reals_of(spline->get("spline_points")), (std::vector<double>{ 0, 0, 0, 1, 0, 0 }));

	// Stored scenes may carry "spline_pulls": it takes anything and reads nil.
	recorder.clear();
	spline->set("spline_pulls", reals({ 1, 2, 3 }));
	EXPECT_EQ(recorder.messages(), Lines{});
	EXPECT_EQ(spline->get("spline_pulls").get_type(), Variant::NIL);

	spline->set("display_color", Variant(Color(1, 2, 3, 4)));
	EXPECT_TRUE(spline->get("display_color").get_color() == Color(1, 2, 3, 4));
}

TEST_F(SplineNodeTest, TheControlPolygonIsDrawnWhileDisplayIsOn) {
	IRef<SplineNode> spline = make_spline({ 0, 0, 0, 1, 0, 0, 1, 2, 0 });
	// The node has no parent, so its local matrix is also the global one, and the -5 appears in
	// the matrix line below.
	spline->set_local_matrix(translated(Vector3(0, 0, -5)));
	EXPECT_EQ(drawn(), Lines{}) << "display is off";

	// Twice on still draws once; the node is not inside the scene.
	spline->set("display", true);
	// Were the node connected to the signal a second time, the polygon would come out twice.
	spline->set("display", true);
	EXPECT_TRUE(spline->get("display").get_bool());
	const Lines polygon = {
		"render_set_matrix(2, [1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 0 0 -5 1])",
		"render_primitive(2, [(0, 0, 0) (1, 0, 0)], null, null, [(0, 0, 255, 255) (0, 0, 255, 255)], null)",
		"render_primitive(2, [(1, 0, 0) (1, 2, 0)], null, null, [(0, 0, 255, 255) (0, 0, 255, 255)], null)",
	};
	// The matrix is sent once, before the segments. Three points then give two segments, each from
	// one point to the next.
	EXPECT_EQ(drawn(), polygon);

	spline->set("display", false);
	EXPECT_EQ(drawn(), Lines{});
	EXPECT_FALSE(spline->get("display").get_bool());

	// One point makes no segment: only the matrix.
	spline->set("spline_points", reals({ 4, 4, 4 }));
	spline->set("display", true);
	// polygon[0] is the matrix line, which is sent even when there is no segment to draw.
	EXPECT_EQ(drawn(), Lines{ polygon[0] });
}

TEST_F(SplineNodeTest, WithoutARendererDisplayStaysOff) {
	pool_delete(renderer);
	// Cleared as well as deleted, so that the fixture does not keep a pointer to a renderer that
	// is gone.
	renderer = nullptr;
	IRef<SplineNode> spline = make_spline({ 0, 0, 0, 1, 0, 0 });
	ReportRecorder recorder;
	spline->set("display", true);
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' !renderer ' failed." });
	// The refused switch is not remembered, so the property still reads false.
	EXPECT_FALSE(spline->get("display").get_bool());
	spline->set("display", false);
	// Turning off a display that never came on does not ask for a renderer: the one report is from
	// the attempt to turn it on.
	EXPECT_EQ(recorder.count(), 1u);
}

TEST_F(SplineNodeTest, ANodeThatGoesStopsDrawing) {
	{
		IRef<SplineNode> spline = make_spline({ 0, 0, 0, 1, 0, 0 });
		spline->set("display", true);
		// One matrix and one segment for the two points.
		EXPECT_EQ(drawn().size(), 2u);
	}
	// The block's end released the last reference. The node has to leave the signal when it is
	// destroyed, or this emission would call into freed memory.
	EXPECT_EQ(drawn(), Lines{});
}

TEST_F(SplineNodeTest, TheStoredNodeComesBackWithItsPointsOnly) {
	TempDir dir;
	SQL_Client_SQLite client(String::from_utf8((dir / "objects.db").c_str()));
	IAPI_DB_SQL db(&client);
	ASSERT_EQ(db.create_schema(IAPI_DB_SQL::SCHEMA_SQLITE), OK);
	persist->set_db(&db);
	// The load makes the node through this function, found by the stored type name, and then fills
	// in its properties.
	persist->register_type("SplineNode", [](const String &, const Table<String, Variant> &) { return IAPIRef(pool_new(SplineNode)); });
	// A nil value is reported by the save and left out: "spline_pulls"
	// always, "spline_points" when there are no points. Nothing else.
	const std::string nil_skipped = "Condition ' v.get_type() == Variant::NIL ' failed. Continuing..:";
	struct Case {
		const char *path;
		std::initializer_list<double> points;
		Lines reports;
		std::vector<double> loaded;
		float length;
	};
	// From (1, 2, 3) to (4, 5, 6) each axis differs by 3, so the length is the square root of 27,
	// about 5.196152.
	const Case cases[] = {
		{ "path", { 1, 2, 3, 4, 5, 6 }, { nil_skipped }, { 1, 2, 3, 4, 5, 6 }, 5.196152f },
		{ "empty", {}, { nil_skipped, nil_skipped }, {}, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		{
			IRef<SplineNode> spline = make_spline(c.points);
			// Display and colour are moved away from their defaults before the save, so finding
			// the defaults after the load shows that neither was stored.
			spline->set("display", true);
			spline->set("display_color", Variant(Color(9, 8, 7, 6)));
			ReportRecorder recorder;
			ASSERT_EQ(persist->save(c.path, spline), OK);
			EXPECT_EQ(recorder.messages(), c.reports);
		}
		IRef<SplineNode> loaded = persist->load(String(c.path));
		ASSERT_FALSE(loaded.is_null());
		EXPECT_EQ(reals_of(loaded->get("spline_points")), c.loaded);
		EXPECT_FLOAT_EQ(loaded->get_spline().get_length(), c.length);
		// The display is an editing setting, not stored.
		EXPECT_FALSE(loaded->get("display").get_bool());
		EXPECT_TRUE(loaded->get("display_color").get_color() == Color(0, 0, 255, 255));
	}
	// The database is a local of this test, so persist must let go of it before it is destroyed.
	persist->set_db(nullptr);
}
