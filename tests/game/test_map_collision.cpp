/*
 * Tests how a MapCollision body collides with the cells of a grid map and answers segment queries.
 * The fixture gives each test a world, whose recording separator logs every volume pair tried;
 * cell indices are worked back from those logs and compared with hand-written lists. Probe volumes
 * stand in where a box or a count of visited cells must be controlled exactly. A body has to be
 * registered with the world before collide_volume can try any pair, while intersect_segment works
 * on an unregistered body. Later tests cover real contacts, missing data, turned cells and a ball
 * coming to rest.
 */
#include "game/map_collision.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "collision/sphere_volume.h"
#include "physics/rigid_body.h"
#include "tests/game/support/map_collision_test_support.h"
#include "tests/support/report_recorder.h"

using namespace Corvelle;

namespace {

const real_t INF = std::numeric_limits<real_t>::infinity();
const real_t NaN = std::numeric_limits<real_t>::quiet_NaN();

// A volume that answers its box wherever it is placed, and logs where each
// segment test placed it (it never reports a hit). It stands for volumes
// whose boxes no real placement gives, and counts the cells a walk visits.
class ProbeVolume : public Volume {
public:
	// World-space box returned for every placement. Callers of probe() choose it freely,
	// independent of the transform handed to the collision call.
	Rect3 box;
	std::vector<Vector3> segment_tests; // the placement's origin, per test

	void set(String p_path, const Variant &p_value) override {}
	Variant get(String p_path) override { return Variant(); }
	void get_property_list(List<PropertyInfo> *p_list) override {}

	int get_volume_type() override { return CONVEX_POLYGON; }
	void project_range(const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max) override { box.project_range(p_axis, r_min, r_max); }
	void get_support(const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max) override { *p_count = 0; }
	// Returning false keeps a segment walk going to its end, so segment_tests holds the whole path
	// in visiting order. It grows until a test clears it.
	bool intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) override {
		segment_tests.push_back(p_transform.get_translation());
		return false;
	}
	Vector3 get_local_inertia(real_t p_mass) override { return Vector3(); }
	Rect3 compute_AABB(const Matrix4 &p_transform) override { return box; }
	Vector3 get_center(const Matrix4 &p_transform) override { return box.pos + box.size / 2; }
};

// The box is stored as position and size, so p_max - p_min is computed first. Equal huge corners
// give size 0, while equal infinite corners give a size that is not a number (INF - INF), and the
// body has to cope with that too.
IRef<ProbeVolume> probe(const Vector3 &p_min, const Vector3 &p_max) {
	IRef<ProbeVolume> volume = pool_new(ProbeVolume);
	volume->box = Rect3(p_min, p_max - p_min);
	return volume;
}

IRef<Volume> sphere_volume_of(real_t p_radius) {
	return IRef<Volume>(pool_new(SphereVolume(p_radius)));
}

// Counts contacts without keeping their points. The total grows by p_count, so one call can add
// several, and a zero total means that no contact was passed on.
class ContactLog : public VolumeContactHandler {
public:
	int contacts = 0;
	void add_contact(const Vector3 *p_pair, int p_count) override { contacts += p_count; }
};

::testing::AssertionResult near_matrix(const Matrix4 &p_got, const Matrix4 &p_want) {
	// Stops at the first element off by more than 1e-5 and names it with both values. The
	// tolerance leaves room for rounding in turned placements, which exact matrix equality would
	// not.
	for (int column = 0; column < 4; column++) {
		for (int row = 0; row < 4; row++) {
			if (std::fabs(p_got.get(column, row) - p_want.get(column, row)) > 1e-5f)
				return ::testing::AssertionFailure() << "element " << column << ", " << row << ": " << p_got.get(column, row) << " is not " << p_want.get(column, row);
		}
	}
	return ::testing::AssertionSuccess();
}

std::string text_of(const Vector3 &p_v) {
	// %g prints at most 13 characters for a float or double, so three of them with the punctuation
	// stay well under 96.
	char text[96];
	snprintf(text, sizeof(text), "(%g, %g, %g)", p_v.x, p_v.y, p_v.z);
	return text;
}

} // namespace

// Shared fixture: the base class supplies the map data and map builders, this one adds the world
// and the helpers that turn recorded pairs into cell names.
class MapBodyTest : public MapCollisionTest {
protected:
	Physics *world = nullptr;

	// The base is set up first and torn down last, so the world lives entirely within the lifetime
	// of what the base provides.
	void SetUp() override {
		MapCollisionTest::SetUp();
		world = pool_new(Physics(Physics::DEFAULT_MAX_ITERATIONS));
	}
	void TearDown() override {
		pool_delete(world);
		MapCollisionTest::TearDown();
	}

	// Every cell of the map filled with p_theme.
	static void fill(const IRef<Map> &p_map, int p_theme) {
		for (int f = 0; f < p_map->get_floor_count(); f++)
			for (int c = 0; c < p_map->get_column_count(); c++)
				for (int r = 0; r < p_map->get_row_count(); r++)
					put(p_map, f, c, r, p_theme);
	}

	// "floor column row" of each pair the world's recorder saw, from the
	// origin of the cell's placement.
	std::vector<std::string> cells_tried(const IRef<Map> &p_map) {
		// Inverts the cell placement. Columns and rows are placed by their centre, floors by their
		// base, so half a cell comes off x and z but not y. With cells of 2, an origin at x 3
		// gives (3 - 1) / 2 = column 1. Rounding absorbs small float errors that a plain cast
		// would turn into the cell before.
		std::vector<std::string> cells;
		for (const RecordingSeparator::Pair &pair : recorder_of(*world).pairs) {
			Vector3 origin = pair.A_transform.get_translation();
			real_t half = p_map->get_cell_size() / 2;
			int column = int(std::lround((origin.x - half) / p_map->get_cell_size()));
			int floor = int(std::lround(origin.y / p_map->get_floor_height()));
			int row = int(std::lround((origin.z - half) / p_map->get_cell_size()));
			cells.push_back(std::to_string(floor) + " " + std::to_string(column) + " " + std::to_string(row));
		}
		return cells;
	}

	// The cells of a box of floors, columns and rows, column outermost.
	static std::vector<std::string> cells_between(int p_floor0, int p_floor1, int p_column0, int p_column1, int p_row0, int p_row1) {
		// The lists are compared element by element, so this nesting is part of the expectation:
		// column, then floor, then row. Changing the order in which the body walks its cells means
		// changing it here as well.
		std::vector<std::string> cells;
		for (int c = p_column0; c <= p_column1; c++)
			for (int f = p_floor0; f <= p_floor1; f++)
				for (int r = p_row0; r <= p_row1; r++)
					cells.push_back(std::to_string(f) + " " + std::to_string(c) + " " + std::to_string(r));
		return cells;
	}
};

TEST_F(MapBodyTest, TheMapIsAStaticOwnerlessPureBody) {
	// The arguments are floors, columns, rows, cell size and floor height. The box below follows
	// from them: 3 columns of 2 are 6 wide, 2 floors of 3 are 6 high, and 4 rows of 2 are 8 deep.
	IRef<Map> map = make_map(2, 3, 4, 2, 3);
	MapCollision body(map, map_data);
	EXPECT_EQ(body.get_friction(), 1.0f);
	EXPECT_EQ(body.get_bounce(), 0.0f);
	EXPECT_EQ(body.get_inv_mass(), 0.0f);
	Matrix4 inertia;
	inertia.load_scale(0.0000001f, 0.0000001f, 0.0000001f);
	EXPECT_TRUE(body.get_inv_inertia_tensor() == inertia);
	EXPECT_EQ(body.get_flags(), PhysicsBody::FLAG_STATIC);
	EXPECT_TRUE(body.get_volume().is_null());
	EXPECT_TRUE(body.get_owner().is_null());
	EXPECT_TRUE(body.is_pure_collision());
	EXPECT_FALSE(body.need_collision_notify());
	EXPECT_TRUE(body.can_process());
	EXPECT_TRUE(body.is_collidable());
	// An impulse off the centre would set an ordinary body moving and turning. Here both
	// integration steps must still leave the linear and angular velocity at zero.
	body.apply_impulse(Vector3(1, 1, 1), Vector3(5, 0, 0));
	body.integrate_forces(1.0f / 30);
	body.integrate_velocities(1.0f / 30);
	EXPECT_EQ(body.get_linear_velocity(), Vector3());
	EXPECT_EQ(body.get_angular_velocity(), Vector3());
	EXPECT_EQ(body.get_velocity_at_point(Vector3(3, 4, 5)), Vector3());

	EXPECT_TRUE(body.get_transform().is_identity());
	EXPECT_EQ(body.get_aabb(), Rect3(Vector3(), Vector3(6, 6, 8)));
	Matrix4 moved;
	moved.set_translation(Vector3(10, -1, 0));
	// Setting the transform must carry the bounding box along: same size, with its corner at the
	// new translation.
	body.set_transform(moved);
	EXPECT_TRUE(body.get_transform() == moved);
	EXPECT_EQ(body.get_aabb(), Rect3(Vector3(10, -1, 0), Vector3(6, 6, 8)));
}

TEST_F(MapBodyTest, AVolumeIsTriedAgainstTheCellsOfItsBoxAndOneAround) {
	struct Case {
		const char *name;
		Vector3 min, max;
		std::vector<std::string> cells;
	};
	const real_t far = 1e30f;
	// Cells measure 2 each way. In "inside", x 3 to 3.5 is column 1, widened to 0 to 2; y is floor
	// 0, widened to -1 to 1 and cut to 0 to 1. In "two cells before column 0", the far side -4 is
	// cell -2, and one more is still -1, so nothing is tried. Past the last row, z 10 is row 5,
	// and one less is 4, beyond row 3. Half of 1e30 does not fit an int, so such coordinates must
	// be bounded before they become indices.
	const Case cases[] = {
		{ "inside", Vector3(3.0f, 0.5f, 0.2f), Vector3(3.5f, 1.0f, 0.4f), cells_between(0, 1, 0, 2, 0, 1) },
		{ "partly outside", Vector3(-3, -3, -3), Vector3(1, 1, 1), cells_between(0, 1, 0, 1, 0, 1) },
		// Truncation toward zero: -1.5 cells is cell -1, and one more is 0.
		{ "a cell and a half before column 0", Vector3(-3.5f, 0.5f, 0.5f), Vector3(-3, 1, 1), cells_between(0, 1, 0, 0, 0, 1) },
		{ "two cells before column 0", Vector3(-5, 0.5f, 0.5f), Vector3(-4, 1, 1), {} },
		{ "past the last row", Vector3(1, 1, 10), Vector3(2, 2, 11), {} },
		{ "all of it", Vector3(-far, -far, -far), Vector3(far, far, far), cells_between(0, 3, 0, 3, 0, 3) },
		{ "far beyond", Vector3(far, 1, 1), Vector3(far, 2, 2), {} },
		{ "far before", Vector3(-far, 1, 1), Vector3(-far, 2, 2), {} },
		{ "infinitely beyond", Vector3(INF, INF, INF), Vector3(INF, INF, INF), {} },
		{ "infinitely before", Vector3(-INF, -INF, -INF), Vector3(-INF, -INF, -INF), {} },
		{ "not a number", Vector3(NaN, 1, 1), Vector3(1, 1, 1), {} },
		{ "not a number at the end", Vector3(1, 1, 1), Vector3(2, 2, NaN), {} },
	};
	IRef<Map> map = make_map(4, 4, 4);
	fill(map, BOX);
	MapCollision body(map, map_data);
	world->register_body(&body);
	RecordingSeparator &recorder = recorder_of(*world);
	recorder.next = nullptr; // logs only
	IRef<Volume> box = map_data->get_floor(BOX).volume;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The recorder belongs to the world and keeps its pairs between calls, so each case has to
		// start from an empty log.
		recorder.pairs.clear();
		IRef<ProbeVolume> volume = probe(c.min, c.max);
		ContactLog handler;
		// Values unlike the body's own 1 and 0, so that the checks after the call would notice if
		// collide_volume wrote its friction or bounce into them.
		real_t friction = 0.3f, bounce = 0.7f;
		ReportRecorder reports;
		body.collide_volume(volume, Matrix4(), &handler, friction, bounce);
		EXPECT_EQ(reports.count(), 0u);
		EXPECT_EQ(cells_tried(map), c.cells);
		for (const RecordingSeparator::Pair &pair : recorder.pairs) {
			// The cell's volume is the first of the pair and the moving volume the second. Each
			// keeps its own placement, and the caller's handler is passed through unchanged.
			EXPECT_EQ(pair.A, box.ptr());
			EXPECT_EQ(pair.B, volume.ptr());
			EXPECT_TRUE(pair.B_transform.is_identity());
			EXPECT_EQ(pair.handler, &handler);
		}
		EXPECT_EQ(friction, 0.3f);
		EXPECT_EQ(bounce, 0.7f);
	}
	// The body is a local that dies with the test, while the world lasts until TearDown, so it is
	// taken out of the world first.
	world->remove_body(&body);
}

TEST_F(MapBodyTest, OnlyCellsWithAVolumeAreTriedEachPlacedAsItIsDrawn) {
	IRef<Map> map = make_map(3, 4, 3, 2, 3);
	put(map, 0, 0, 0, BOX);
	put(map, 0, 1, 0, FLOOR_NONE); // a model without a volume
	put(map, 1, 1, 2, TILE_255); // another one
	put(map, 1, 1, 1, WEDGE, 1);
	put(map, 0, 2, 1, HALF_BLOCK, 3);
	put(map, 2, 3, 2, FLOOR, 2);
	MapCollision body(map, map_data);
	world->register_body(&body);
	RecordingSeparator &recorder = recorder_of(*world);
	IRef<Volume> volume = sphere_volume_of(1);

	struct Expected {
		int floor, column, row, orientation, theme;
	};
	// Listed in walking order, column first: the wedge on floor 1 comes before the half block on
	// floor 0 because column 1 precedes column 2.
	const Expected expected[] = {
		{ 0, 0, 0, 0, BOX },
		{ 1, 1, 1, 1, WEDGE },
		{ 0, 2, 1, 3, HALF_BLOCK },
		{ 2, 3, 2, 2, FLOOR },
	};
	ContactLog handler;
	real_t friction = 1, bounce = 0;
	Matrix4 everywhere;
	everywhere.set_translation(Vector3(4, 4.5f, 3));
	// Spans the whole map: 4 columns of 2, 3 floors of 3 and 3 rows of 2. Cells absent from the
	// log were therefore skipped for lacking a volume, not for lying out of reach.
	IRef<ProbeVolume> whole = probe(Vector3(0, 0, 0), Vector3(8, 9, 6));
	body.collide_volume(whole, everywhere, &handler, friction, bounce);
	// A fatal check, because the loop below indexes four recorded pairs.
	ASSERT_EQ(recorder.pairs.size(), 4u);
	for (int i = 0; i < 4; i++) {
		const Expected &e = expected[i];
		SCOPED_TRACE(i);
		EXPECT_EQ(recorder.pairs[i].A, map_data->get_floor(e.theme).volume.ptr());
		EXPECT_TRUE(near_matrix(recorder.pairs[i].A_transform, map->get_position_for_item(e.floor, e.column, e.row, e.orientation)));
		EXPECT_TRUE(recorder.pairs[i].B_transform == everywhere);
	}
	world->remove_body(&body);
}

TEST_F(MapBodyTest, ContactsAreTheSeparatorsOfTheWorld) {
	IRef<Map> map = make_map(1, 3, 3);
	fill(map, BOX);
	MapCollision body(map, map_data);
	world->register_body(&body);
	ContactLog handler;
	real_t friction = 1, bounce = 0;
	Matrix4 resting;
	resting.set_translation(Vector3(3, 2.4f, 3)); // sinking 0.1 into the middle cell
	body.collide_volume(sphere_volume_of(0.5f), resting, &handler, friction, bounce);
	EXPECT_GT(handler.contacts, 0);

	// A separator that takes no pair: the table says so for each cell.
	RecordingSeparator &recorder = recorder_of(*world);
	recorder.accepts = false;
	recorder.next = nullptr;
	ContactLog none;
	ReportRecorder reports;
	body.collide_volume(sphere_volume_of(0.5f), resting, &none, friction, bounce);
	EXPECT_EQ(none.contacts, 0);
	// The sphere spans x and z 2.5 to 3.5, which is cell 1 both ways. One cell around makes 3 by 3
	// on the single floor, hence nine messages.
	EXPECT_EQ(reports.messages(), std::vector<std::string>(9, "No Separator Found"));
	world->remove_body(&body);
}

TEST_F(MapBodyTest, WithoutAMapOrATableNothingIsTried) {
	IRef<Map> map = make_map(1, 3, 3);
	fill(map, BOX);
	ContactLog handler;
	real_t friction = 1, bounce = 0;
	Matrix4 inside;
	inside.set_translation(Vector3(3, 1, 3));
	{
		// Each block has its own recorder, so its list holds just the messages raised within it.
		// This body was never registered, and the missing world is reported instead of any pair
		// being tried.
		MapCollision unregistered(map, map_data);
		ReportRecorder reports;
		unregistered.collide_volume(sphere_volume_of(0.5f), inside, &handler, friction, bounce);
		EXPECT_EQ(reports.messages(), (std::vector<std::string>{ "Condition ' !vs ' failed." }));
	}
	{
		// Without a volume or floor models there is nothing to place.
		MapCollision body(map, map_data);
		// Both bodies are registered, so the messages below come from the missing volume and the
		// missing map data, not from the missing world of the block above.
		world->register_body(&body);
		MapCollision modelless(map, nullptr);
		world->register_body(&modelless);
		ReportRecorder reports;
		body.collide_volume(IRef<Volume>(), inside, &handler, friction, bounce);
		modelless.collide_volume(sphere_volume_of(0.5f), inside, &handler, friction, bounce);
		Vector3 point, normal;
		EXPECT_FALSE(modelless.intersect_segment(Vector3(3, 1, -1), Vector3(3, 1, 7), point, normal));
		// Two messages for three calls: the segment query on the body without map data returns
		// false and adds none of its own.
		EXPECT_EQ(reports.messages(), (std::vector<std::string>{ "Condition ' p_volume.is_null() ' failed.", "Condition ' !map_data ' failed." }));
		world->remove_body(&modelless);
		world->remove_body(&body);
	}
	MapCollision mapless(IRef<Map>(), map_data);
	ReportRecorder reports;
	mapless.collide_volume(sphere_volume_of(0.5f), inside, &handler, friction, bounce);
	Vector3 point(7, 7, 7), normal(7, 7, 7);
	EXPECT_FALSE(mapless.intersect_segment(Vector3(3, 5, 3), Vector3(3, 0, 3), point, normal));
	EXPECT_EQ(mapless.get_aabb(), Rect3());
	// Only collide_volume complains about the missing map. The segment query and the bounding box
	// quietly answer false and an empty box.
	EXPECT_EQ(reports.messages(), (std::vector<std::string>{ "Condition ' !map ' failed." }));
	EXPECT_EQ(handler.contacts, 0);
}

// The world asks the body at every step: a map without map data (a script
// deleted it) collides with nothing and says so once, not at each step.
TEST_F(MapBodyTest, MissingMapDataIsReportedOnceNotEveryStep) {
	IRef<Map> map = make_map(1, 3, 3);
	fill(map, BOX);
	MapCollision modelless(map, nullptr);
	world->register_body(&modelless);
	ContactLog handler;
	real_t friction = 1, bounce = 0;
	Matrix4 inside;
	inside.set_translation(Vector3(3, 1, 3));
	ReportRecorder reports;
	for (int step = 0; step < 3; step++)
		modelless.collide_volume(sphere_volume_of(0.5f), inside, &handler, friction, bounce);
	EXPECT_EQ(reports.messages(), (std::vector<std::string>{ "Condition ' !map_data ' failed." }));
	EXPECT_EQ(handler.contacts, 0);
	world->remove_body(&modelless);
}

TEST_F(MapBodyTest, ASegmentHitsTheFirstVolumeAlongIt) {
	IRef<Map> map = make_map(3, 6, 3);
	put(map, 0, 2, 1, BOX);
	put(map, 0, 3, 1, BOX);
	MapCollision body(map, map_data);
	struct Case {
		const char *name;
		Vector3 from, to;
		bool hit;
		Vector3 point, normal;
	};
	// The boxes fill x 4 to 6 and 6 to 8, y 0 to 2 and z 2 to 4. A start at x -1.5 still counts as
	// column 0, since -0.75 truncates to 0, so that segment enters the map and meets the first
	// face at x 4. A start at y 7 is floor 3, above the top floor 2, and finds nothing even though
	// the line crosses a box. A finite end may lie as far off as 1e30, but an infinite one gives
	// no hit.
	const Case cases[] = {
		{ "along +x from before column 0", Vector3(-1.5f, 1, 3), Vector3(11, 1, 3), true, Vector3(4, 1, 3), Vector3(-1, 0, 0) },
		{ "along -x", Vector3(11.5f, 1, 3), Vector3(-1, 1, 3), true, Vector3(8, 1, 3), Vector3(1, 0, 0) },
		{ "down onto the first box", Vector3(5, 5, 3), Vector3(5, 1, 3), true, Vector3(5, 2, 3), Vector3(0, 1, 0) },
		{ "to a far end", Vector3(-1.5f, 1, 3), Vector3(1e30f, 1, 3), true, Vector3(4, 1, 3), Vector3(-1, 0, 0) },
		// -2.5 / 2 truncates to cell -1: the segment starts outside.
		{ "from a cell before column 0", Vector3(-2.5f, 1, 3), Vector3(11, 1, 3), false, Vector3(), Vector3() },
		{ "from above the top floor", Vector3(5, 7, 3), Vector3(5, 1, 3), false, Vector3(), Vector3() },
		{ "ending in an empty cell", Vector3(-1.5f, 1, 3), Vector3(3, 1, 3), false, Vector3(), Vector3() },
		{ "past the boxes", Vector3(-1.5f, 1, 1), Vector3(1e30f, 1, 1), false, Vector3(), Vector3() },
		{ "from far away", Vector3(1e30f, 1, 3), Vector3(-1, 1, 3), false, Vector3(), Vector3() },
		{ "from infinity", Vector3(-INF, 1, 3), Vector3(11, 1, 3), false, Vector3(), Vector3() },
		{ "to infinity", Vector3(-1.5f, 1, 3), Vector3(INF, 1, 3), false, Vector3(), Vector3() },
		{ "from no number", Vector3(NaN, 1, 3), Vector3(11, 1, 3), false, Vector3(), Vector3() },
		{ "to no number", Vector3(-1.5f, 1, 3), Vector3(11, NaN, 3), false, Vector3(), Vector3() },
		{ "of no length", Vector3(1, 1, 3), Vector3(1, 1, 3), false, Vector3(), Vector3() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A marker that no expected result equals. A miss must leave both outputs exactly as the
		// caller set them.
		const Vector3 untouched(7, 7, 7);
		Vector3 point = untouched, normal = untouched;
		ReportRecorder reports;
		ASSERT_EQ(body.intersect_segment(c.from, c.to, point, normal), c.hit);
		EXPECT_EQ(reports.count(), 0u);
		if (c.hit) {
			EXPECT_LT((point - c.point).length(), 1e-3f) << text_of(point);
			EXPECT_LT((normal - c.normal).length(), 1e-5f) << text_of(normal);
		} else {
			EXPECT_EQ(point, untouched);
			EXPECT_EQ(normal, untouched);
		}
	}
}

TEST_F(MapBodyTest, ATurnedCellIsHitAsItIsDrawn) {
	// The wedge fills the +x half of its cell (column 1, row 1: x 2 to 4, z
	// 2 to 4); each quarter turn about +y moves that half on: to -z, -x, +z.
	struct Case {
		int orientation;
		real_t z; // of a segment along +x from column 0
		bool hit;
		real_t x; // where it enters
	};
	// At orientation 0 the solid half spans x 3 to 4, so both rows enter at 3. One turn moves it
	// to z 2 to 3: the segment at z 2.5 enters at the cell's edge, x 2, and the one at 3.5 passes
	// beside it. Three turns reverse those two results.
	const Case cases[] = {
		{ 0, 3.5f, true, 3 },
		{ 0, 2.5f, true, 3 },
		{ 1, 3.5f, false, 0 },
		{ 1, 2.5f, true, 2 },
		{ 2, 2.5f, true, 2 },
		{ 3, 3.5f, true, 2 },
		{ 3, 2.5f, false, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << "orientation " << c.orientation << ", z " << c.z);
		IRef<Map> map = make_map(1, 3, 3);
		put(map, 0, 1, 1, WEDGE, c.orientation);
		MapCollision body(map, map_data);
		Vector3 point, normal;
		ASSERT_EQ(body.intersect_segment(Vector3(0.5f, 1, c.z), Vector3(6, 1, c.z), point, normal), c.hit);
		if (c.hit) {
			EXPECT_NEAR(point.x, c.x, 1e-4);
			EXPECT_LT((normal - Vector3(-1, 0, 0)).length(), 1e-5f) << text_of(normal);
		}
	}
}

TEST_F(MapBodyTest, AWalkVisitsEachCellAlongTheSegmentOnce) {
	// One shared probe serves as the volume of every cell, so its log collects the origins of all
	// the cells visited, in order.
	IRef<ProbeVolume> counter = pool_new(ProbeVolume);
	FloorThemeModel model;
	model.volume = counter;
	int theme = map_data->add_floor(model);
	IRef<Map> map = make_map(5, 6, 7);
	fill(map, theme);
	MapCollision body(map, map_data);
	struct Case {
		Vector3 from, to;
	};
	const Case cases[] = {
		{ Vector3(0.1f, 0.1f, 0.1f), Vector3(11.9f, 9.9f, 13.9f) }, // corner to corner
		{ Vector3(0, 0, 0), Vector3(12, 10, 14) }, // through the cells' corners
		{ Vector3(11.9f, 0.3f, 13.9f), Vector3(-5, 9.7f, -5) },
		{ Vector3(1, 1, 1), Vector3(1, 1, 1e30f) },
	};
	// Columns, floors and rows plus one. A walk that never turns back on an axis stays below this:
	// corner to corner takes 5 + 4 + 6 steps, which is 16 cells against a bound of 19.
	int bound = 6 + 5 + 7 + 1;
	for (const Case &c : cases) {
		SCOPED_TRACE(text_of(c.from) + " " + text_of(c.to));
		counter->segment_tests.clear();
		Vector3 point, normal;
		EXPECT_FALSE(body.intersect_segment(c.from, c.to, point, normal));
		const std::vector<Vector3> &cells = counter->segment_tests;
		// Without this an empty walk would pass, since the loop below would have no neighbours to
		// compare.
		ASSERT_FALSE(cells.empty());
		EXPECT_LE(int(cells.size()), bound);
		// Cell size and floor height are both 2, so one step along one axis moves the origin by
		// exactly 2. A repeated cell would give 0 and a diagonal step about 2.83.
		for (size_t i = 1; i < cells.size(); i++) {
			// The next cell shares a face with the last one.
			EXPECT_NEAR((cells[i] - cells[i - 1]).length(), 2, 1e-4) << text_of(cells[i - 1]) << " to " << text_of(cells[i]);
		}
	}
}

TEST_F(MapBodyTest, ABallDroppedOnTheMapComesToRestOnItsCells) {
	IRef<Map> map = make_map(2, 3, 3);
	for (int c = 0; c < 3; c++)
		for (int r = 0; r < 3; r++)
			put(map, 0, c, r, BOX);
	MapCollision body(map, map_data);
	world->register_body(&body);
	// The sphere starts with its lowest point at 3.5, clear of the box tops at 2, and over the
	// middle of cell 1, 1, so it should not drift sideways.
	RigidBody *ball = pool_new(RigidBody(sphere_volume_of(0.5f), 1));
	Matrix4 above;
	above.set_translation(Vector3(3, 4, 3));
	ball->set_transform(above);
	world->register_body(ball);
	// Three seconds of simulated time, enough for the ball to fall 1.5 and settle. Resting height
	// is the box top plus the radius: 2 + 0.5.
	for (int step = 0; step < 90; step++)
		world->process(1.0f / 30);
	Vector3 at = ball->get_transform().get_translation();
	EXPECT_NEAR(at.y, 2.5f, 0.01f);
	EXPECT_NEAR(at.x, 3, 0.01f);
	EXPECT_NEAR(at.z, 3, 0.01f);
	// Guards the loop after it, which would pass on an empty log. The ball must be the second
	// volume in each pair, as the map's cells are the first.
	EXPECT_FALSE(recorder_of(*world).pairs.empty());
	for (const RecordingSeparator::Pair &pair : recorder_of(*world).pairs)
		EXPECT_EQ(pair.B, ball->get_volume().ptr());

	// The world's segment query finds the map beside the ball, from a
	// start inside the map.
	Vector3 point, normal;
	// Column 0, row 0, well away from the ball resting over the middle cell. The start at y 3.5 is
	// floor 1, the empty upper floor, so the walk begins inside the map and meets the box top at y
	// 2.
	EXPECT_EQ(world->intersect_segment(Vector3(1, 3.5f, 1), Vector3(1, -1, 1), point, normal), &body);
	EXPECT_LT((point - Vector3(1, 2, 1)).length(), 1e-4f);
	EXPECT_LT((normal - Vector3(0, 1, 0)).length(), 1e-5f);
	pool_delete(ball);
	world->remove_body(&body);
}
