#include "game/floor_culling.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/map.h"
#include "tests/game/support/map_test_support.h"
#include "tests/support/report_recorder.h"

using namespace Corvelle;

namespace {

struct Span {
	int floor, row, first, last;
	bool operator==(const Span &p_o) const { return floor == p_o.floor && row == p_o.row && first == p_o.first && last == p_o.last; }
};

std::ostream &operator<<(std::ostream &p_out, const Span &p_span) {
	return p_out << "(" << p_span.floor << ", " << p_span.row << ", " << p_span.first << ", " << p_span.last << ")";
}

struct SpanLog : FloorSpanReceiver {
	std::vector<Span> spans;
	void receive_span(int p_floor, int p_row, int p_first, int p_last) override {
		spans.push_back({ p_floor, p_row, p_first, p_last });
	}
};

FloorGrid grid_of(int p_columns, int p_rows, float p_cell_size = 2, float p_floor_height = 2) {
	FloorGrid grid;
	grid.floor_height = p_floor_height;
	grid.cell_size = p_cell_size;
	grid.column_count = p_columns;
	grid.row_count = p_rows;
	return grid;
}

// The plane n.p <= d.
Plane inside(real_t p_x, real_t p_y, real_t p_z, real_t p_d) {
	return Plane(Vector3(p_x, p_y, p_z), p_d);
}

ConvexGroup planes_of(std::initializer_list<Plane> p_planes) {
	ConvexGroup group;
	for (const Plane &p : p_planes)
		group.push_back(p);
	return group;
}

std::vector<Span> spans_of(const FloorGrid &p_grid, int p_floor, const ConvexGroup &p_planes) {
	Vector3 points[CLIPPED_FLOOR_MAX];
	int count = clip_floor(p_grid, p_floor, p_planes, points);
	SpanLog log;
	rasterize_floor(p_grid, p_floor, points, count, log);
	return log.spans;
}

// Rows p_from down to p_to, each spanning p_first .. p_last.
std::vector<Span> rows_down(int p_floor, int p_from, int p_to, int p_first, int p_last) {
	std::vector<Span> out;
	for (int row = p_from; row >= p_to; row--)
		out.push_back({ p_floor, row, p_first, p_last });
	return out;
}

} // namespace

// Planes live in pool memory.
class FloorSpansTest : public MapTest {};

TEST_F(FloorSpansTest, StraightCutsGiveTheRowsFromTheTopDown) {
	struct Case {
		const char *what;
		FloorGrid grid;
		ConvexGroup planes;
		std::vector<Span> spans;
	};
	const Case cases[] = {
		{ "nothing cut", grid_of(12, 10), planes_of({ inside(0, 1, 0, 100) }), rows_down(1, 9, 0, 0, 11) },
		{ "no planes", grid_of(12, 10), ConvexGroup(), rows_down(1, 9, 0, 0, 11) },
		{ "x <= 5", grid_of(8, 6), planes_of({ inside(1, 0, 0, 5) }), rows_down(1, 5, 0, 0, 2) },
		// 6.5 <= x <= 11.5 sees columns 3 to 5 of every row.
		{ "columns 3-5", grid_of(8, 6), planes_of({ inside(-1, 0, 0, -6.5f), inside(1, 0, 0, 11.5f) }), rows_down(1, 5, 0, 3, 5) },
		// z <= 5 ends inside row 2, which is then not visited.
		{ "top inside a row", grid_of(8, 6), planes_of({ inside(0, 0, 1, 5) }), rows_down(1, 1, 0, 0, 7) },
		// z <= 6 ends on the boundary of rows 2 and 3: row 2 is the top one.
		{ "top on a boundary", grid_of(8, 6), planes_of({ inside(0, 0, 1, 6) }), rows_down(1, 2, 0, 0, 7) },
		// 3 <= z: the lowest points lie inside row 1, which still gets its span.
		{ "bottom inside a row", grid_of(8, 6), planes_of({ inside(0, 0, -1, -3) }), rows_down(1, 5, 1, 0, 7) },
		{ "cell size 2.5", grid_of(4, 4, 2.5f), planes_of({ inside(1, 0, 0, 6) }), rows_down(1, 3, 0, 0, 2) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ReportRecorder recorder;
		EXPECT_EQ(spans_of(c.grid, 1, c.planes), c.spans);
		EXPECT_EQ(recorder.count(), 0u);
	}
}

TEST_F(FloorSpansTest, ASlantedCutCoversEveryCellItCrosses) {
	// A wedge opening upward in z with its lowest vertex at (8, 3), inside
	// row 1: x - z <= 5 on the right, x + z >= 11 on the left.
	ConvexGroup planes = planes_of({ inside(1, 0, -1, 5), inside(-1, 0, -1, -11) });
	std::vector<Span> spans = spans_of(grid_of(8, 6), 0, planes);
	EXPECT_EQ(spans, (std::vector<Span>{
							 { 0, 5, 0, 7 }, // z 10..12: x from -1 (held at 0) to 17 (held at 16)
							 { 0, 4, 0, 7 }, // z 8..10: x from 1 to 15
							 { 0, 3, 1, 6 }, // z 6..8: x from 3 to 13
							 { 0, 2, 2, 5 }, // z 4..6: x from 5 to 11
							 { 0, 1, 3, 4 }, // z 3..4: x from 7 down to the vertex at 8, and 9
					 }));

	// Every cell whose square meets the wedge lies inside its row's span.
	for (const Span &s : spans)
		for (int col = 0; col < 8; col++) {
			bool meets = false;
			for (int k = 0; k <= 20 && !meets; k++)
				for (int m = 0; m <= 20 && !meets; m++) {
					real_t x = col * 2 + k * 0.1f, z = s.row * 2 + m * 0.1f;
					meets = x - z <= 5 && x + z >= 11;
				}
			if (meets) {
				EXPECT_TRUE(col >= s.first && col <= s.last) << "row " << s.row << " column " << col;
			}
		}
}

TEST_F(FloorSpansTest, NothingInsideGivesNoSpans) {
	struct Case {
		const char *what;
		ConvexGroup planes;
	};
	const Case cases[] = {
		{ "empty frustum", planes_of({ inside(1, 0, 0, 3), inside(-1, 0, 0, -5) }) },
		{ "floor behind a plane", planes_of({ inside(0, 1, 0, 1) }) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(spans_of(grid_of(8, 6), 1, c.planes), std::vector<Span>());
	}
}

TEST_F(FloorSpansTest, BrokenPlanesKeepSpansInsideTheFloor) {
	// A zero plane (n = 0, d = 0) has every point on it, and a NaN plane
	// none over it: both cut nothing. Points that came out of a broken
	// projection must not escape the floor.
	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
	const real_t inf = std::numeric_limits<real_t>::infinity();
	Vector3 wild[] = { Vector3(nan, 2, nan), Vector3(inf, 2, 1e30f), Vector3(-1e30f, 2, -inf), Vector3(3, 2, 5) };
	SpanLog log;
	rasterize_floor(grid_of(8, 6), 1, wild, 4, log);
	for (const Span &s : log.spans) {
		EXPECT_GE(s.first, 0);
		EXPECT_LE(s.last, 7);
	}
	EXPECT_EQ(spans_of(grid_of(8, 6), 1, planes_of({ inside(0, 0, 0, 0) })), rows_down(1, 5, 0, 0, 7));
	EXPECT_EQ(spans_of(grid_of(8, 6), 1, planes_of({ inside(nan, nan, nan, nan) })), rows_down(1, 5, 0, 0, 7));
}

class FloorVisibleTest : public MapTest {};

TEST_F(FloorVisibleTest, AFloorIsCulledOnlyWhenOnePlaneHasItWhollyOutside) {
	IRef<Map> map(pool_new(Map(2, 2, 5, 8, 6))); // floor k at y = 2k, 16 x 12
	struct Case {
		const char *what;
		int floor;
		ConvexGroup planes;
		bool visible;
	};
	const Case cases[] = {
		{ "no planes", 0, ConvexGroup(), true },
		{ "under y <= 4", 2, planes_of({ inside(0, 1, 0, 4) }), true },
		{ "over y <= 3", 2, planes_of({ inside(0, 1, 0, 3) }), false },
		{ "over y >= 5", 2, planes_of({ inside(0, -1, 0, -5) }), false },
		{ "partly under x <= 5", 1, planes_of({ inside(1, 0, 0, 5) }), true },
		{ "beside x >= 17", 1, planes_of({ inside(-1, 0, 0, -17) }), false },
		// Outside the wedge x + z <= 2, x - z >= 15 (which lies at z < -6.5)
		// altogether, but wholly outside neither plane: the test is
		// conservative.
		{ "past a corner", 1, planes_of({ inside(1, 0, 1, 2), inside(-1, 0, 1, -15) }), true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ReportRecorder recorder;
		EXPECT_EQ(is_floor_visible(*map.ptr(), c.floor, c.planes), c.visible);
		EXPECT_EQ(recorder.count(), 0u);
	}
}

TEST_F(FloorVisibleTest, AFloorTheMapLacksIsReportedAndNotVisible) {
	IRef<Map> map(pool_new(Map(2, 2, 5, 8, 6)));
	for (int floor : { -1, 5, 1000 }) {
		SCOPED_TRACE(floor);
		ReportRecorder recorder;
		EXPECT_FALSE(is_floor_visible(*map.ptr(), floor, ConvexGroup()));
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Index p_floor out of size (floor_count)." });
	}

	ReportRecorder recorder;
	IRef<Map> no_floors(pool_new(Map(2, 2, 0, 8, 6)));
	recorder.clear();
	EXPECT_FALSE(is_floor_visible(*no_floors.ptr(), 0, ConvexGroup()));
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Index p_floor out of size (floor_count)." });
}
