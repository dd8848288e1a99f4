/*
 * Tests SurfaceTool, which collects vertices one at a time, can merge equal ones into an index
 * array, and commits the result to a new surface. The setters hold a current state that add_vertex
 * stores with each position; index() is optional and comes before commit(). commit() gets its
 * surface from the live renderer, so the tests construct a ToolRenderer first. That renderer hands
 * out surfaces that log the arrays written to them, and the tests compare either that log or the
 * arrays read back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "drivers/opengl/surface_gl14.h"
#include "render/surface_tool.h"
#include "tests/drivers/opengl/surface_arrays.h"
#include "tests/render/support/recording_renderer.h"
#include "tests/support/pool_fixture.h"
#include "tests/render/support/resource_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

// A real surface (kept in memory: no GL context here) that also notes every
// array written to it as "type variant-type length".
class ArrayRecordingSurface : public Surface_GL14 {
public:
	std::vector<std::string> writes;

	// The note is taken before the surface handles the array, so it shows what was handed over
	// even if the write is then refused. One position gives "0 21 3": array type 0, a real array,
	// three values.
	void set_array(int p_type, const Variant &p_array) override {
		writes.push_back(std::to_string(p_type) + " " + std::to_string(p_array.get_type()) + " " + std::to_string(p_array.size()));
		Surface_GL14::set_array(p_type, p_array);
	}
};

class ToolRenderer : public RecordingRenderer {
public:
	// Makes create_surface answer null, for the commit that has to cope without a surface.
	bool give_none = false;
	// Shares ownership with the caller, so the log can still be read when commit() fails and drops
	// its own reference. It stays null until a surface has been given.
	IRef<ArrayRecordingSurface> last; // the last surface given

	IRef<Surface> create_surface() override {
		if (give_none)
			return IRef<Surface>();
		// Lets go of the previous surface first, so each call gives a new one with an empty log.
		last = IRef<ArrayRecordingSurface>();
		last.create();
		return IRef<Surface>(last);
	}
};

typedef ResourceTest SurfaceToolTest;

// The same with a static pool that refuses allocations on demand.
class SurfaceToolFailingPoolTest : public WithFailingStaticPool<ResourceTest> {};

// The test tables fill this by position, so { a, red, b, up } means position, colour, uv, normal.
// Reordering the fields would silently swap uv and normal, which have the same type.
struct Vertex {
	Vector3 position;
	Color color;
	Vector3 uv;
	Vector3 normal;
};

// Short names for the format bits, to be joined with |. The bit of an array type is 1 << type.
const int V = Surface::FORMAT_ARRAY_VERTEX;
const int N = Surface::FORMAT_ARRAY_NORMAL;
const int C = Surface::FORMAT_ARRAY_COLOR;
const int UV0 = Surface::FORMAT_ARRAY_TEX_UV_0;

// add_vertex comes last because it stores the state as it is at that moment; a setter called after
// it would affect the next vertex instead. The tool's format must include normals and uv layer 0,
// or those setters report.
void add(SurfaceTool &p_tool, const Vertex &p_vertex) {
	p_tool.set_color(p_vertex.color);
	p_tool.set_uv(0, p_vertex.uv);
	p_tool.set_normal(p_vertex.normal);
	p_tool.add_vertex(p_vertex.position);
}

// Lays points out as x, y, z in turn, the order in which a surface gives back its vertex array.
// Widening float to double is exact, so the results can be compared with ==.
std::vector<double> flat(const std::vector<Vector3> &p_points) {
	std::vector<double> values;
	for (const Vector3 &p : p_points) {
		values.push_back(p.x);
		values.push_back(p.y);
		values.push_back(p.z);
	}
	return values;
}

TEST_F(SurfaceToolTest, IndexingKeepsTheFirstOfEqualVertices) {
	ToolRenderer renderer;
	const Vector3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(1, 1, 0);
	const Vector3 up(0, 0, 1), side(1, 0, 0);
	const Color red(255, 0, 0), blue(0, 0, 255);
	struct Case {
		const char *name;
		std::vector<Vertex> vertices;
		std::vector<Vector3> kept;
		std::vector<int> indices;
		// Colours are whole ints in the order alpha, red, green, blue, so opaque red is
		// 0xFFFF0000. The cast is there because that value is above the largest signed int.
		std::vector<int> colors; // of the kept vertices
	};
	// In the first row the corners c and b come twice with equal uv and normal, so the fourth and
	// fifth vertices reuse indices 2 and 1 and only d is new. The tolerance rows shift by
	// 0.000005, inside the limit of 0.00001, while the grid row shifts by 0.0001, well outside it.
	const Case cases[] = {
		{ "two triangles sharing an edge",
				{ { a, red, a, up }, { b, red, b, up }, { c, red, c, up }, { c, red, c, up }, { b, red, b, up }, { d, red, d, up } },
				{ a, b, c, d }, { 0, 1, 2, 2, 1, 3 }, { int(0xFFFF0000), int(0xFFFF0000), int(0xFFFF0000), int(0xFFFF0000) } },
		{ "colours are not compared: the first stays",
				{ { a, red, a, up }, { a, blue, a, up } }, { a }, { 0, 0 }, { int(0xFFFF0000) } },
		{ "another uv keeps both", { { a, red, a, up }, { a, red, b, up } }, { a, a }, { 0, 1 }, { int(0xFFFF0000), int(0xFFFF0000) } },
		{ "another normal keeps both", { { a, red, a, up }, { a, red, a, side } }, { a, a }, { 0, 1 }, { int(0xFFFF0000), int(0xFFFF0000) } },
		{ "uvs and normals within 0.00001 merge",
				{ { a, red, b, up }, { a, red, b + Vector3(0.000005f, 0, 0), up + Vector3(0, 0.000005f, 0) } }, { a }, { 0, 0 }, { int(0xFFFF0000) } },
		{ "positions a grid step apart stay apart", { { a, red, a, up }, { Vector3(0.0001f, 0, 0), red, a, up } }, { a, Vector3(0.0001f, 0, 0) }, { 0, 1 }, { int(0xFFFF0000), int(0xFFFF0000) } },
		{ "a later duplicate of an earlier vertex", { { a, red, a, up }, { b, red, a, up }, { a, blue, a, up } }, { a, b }, { 0, 1, 0 }, { int(0xFFFF0000), int(0xFFFF0000) } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		SurfaceTool tool(V | N | C | UV0);
		for (const Vertex &vertex : c.vertices)
			add(tool, vertex);
		// Has to follow the last add_vertex, since only the vertices present at this call get an
		// index.
		tool.index();
		IRef<Surface> surface = tool.commit();
		ASSERT_FALSE(surface.is_null());
		// index() adds the index bit to the format by itself; the tool was made without it.
		EXPECT_EQ(surface->get_format(), V | N | C | UV0 | Surface::FORMAT_ARRAY_INDEX);
		EXPECT_EQ(reals_of(surface->get_array(Surface::ARRAY_VERTEX)), flat(c.kept));
		EXPECT_EQ(ints_of(surface->get_array(Surface::ARRAY_INDEX)), c.indices);
		EXPECT_EQ(ints_of(surface->get_array(Surface::ARRAY_COLOR)), c.colors);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>());
	}
}

// Indexing finds equal vertices through a grid rather than a scan of all the
// kept ones; on vertices crowded around grid lines it must give exactly what
// the scan gives.
TEST_F(SurfaceToolTest, IndexingAgreesWithAScanOfEveryKeptVertex) {
	ToolRenderer renderer;
	// A fixed seed, so that a failure comes back on the next run.
	std::mt19937 random(7);
	// Seven steps on each of three axes give at most 343 positions, and the three uvs form two
	// groups that do not merge. So at most 686 of the 3000 vertices can be kept, and merging is
	// certain.
	std::uniform_int_distribution<int> step(-3, 3);
	std::uniform_int_distribution<int> pick(0, 2);
	std::vector<Vector3> positions, uvs;
	SurfaceTool tool(V | UV0);
	for (int i = 0; i < 3000; i++) {
		// Positions a few grid steps apart around x = 1.5 and the origin,
		// uvs from three choices, one within the tolerance of another.
		Vector3 p(1.5f + step(random) * 0.0001f, step(random) * 0.0001f, -step(random) * 0.0001f);
		// The last two are 0.000004 apart and count as equal; the first is far from both.
		const Vector3 uv_choices[3] = { Vector3(0, 0, 0), Vector3(0.5f, 0, 0), Vector3(0.500004f, 0, 0) };
		Vector3 uv = uv_choices[pick(random)];
		tool.set_uv(0, uv);
		tool.add_vertex(p);
		// The tool gets the raw position and snaps it itself. The scan needs the snapped one,
		// since that is what the tool compares and stores.
		p.snap(0.0001f);
		positions.push_back(p);
		uvs.push_back(uv);
	}
	std::vector<Vector3> kept_positions, kept_uvs;
	std::vector<int> indices;
	for (size_t i = 0; i < positions.size(); i++) {
		int found = -1;
		// Stops at the first match, so a vertex is given the lowest index that fits, as the tool
		// must do too.
		for (size_t k = 0; k < kept_positions.size() && found < 0; k++) {
			if (kept_positions[k].distance_to(positions[i]) <= 0.00001f && kept_uvs[k].distance_to(uvs[i]) <= 0.00001f)
				found = int(k);
		}
		// Only kept vertices are compared against, and a new one goes to the end, so kept vertices
		// stay in the order they were first seen.
		if (found < 0) {
			found = int(kept_positions.size());
			kept_positions.push_back(positions[i]);
			kept_uvs.push_back(uvs[i]);
		}
		indices.push_back(found);
	}

	tool.index();
	IRef<Surface> surface = tool.commit();
	ASSERT_FALSE(surface.is_null());
	EXPECT_EQ(reals_of(surface->get_array(Surface::ARRAY_VERTEX)), flat(kept_positions));
	EXPECT_EQ(ints_of(surface->get_array(Surface::ARRAY_INDEX)), indices);
	EXPECT_LT(kept_positions.size(), 3000u); // there was something to merge
}

// Indexing refused part-way, whichever allocation the pool refuses, leaves
// the tool as it was: all six vertices and no index array.
TEST_F(SurfaceToolFailingPoolTest, ARefusedIndexingLeavesTheVerticesAsTheyWere) {
	ToolRenderer renderer;
	const Vector3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(1, 1, 0);
	// Each round lets one more allocation through before refusing, until index() finishes without
	// meeting a refusal. That way each of its allocations gets to be the first one refused.
	for (int allowed = 0;; allowed++) {
		SCOPED_TRACE(allowed);
		SurfaceTool tool(V);
		for (const Vector3 &p : { a, b, c, c, b, d })
			tool.add_vertex(p);
		// Counted after the vertices are added, so that only allocations made by index() are
		// affected.
		int before = failing->allocations;
		// Takes in the reports of refused allocations; their text is not checked here.
		ReportRecorder recorder;
		failing->fail_from = before + allowed;
		tool.index();
		// Ends the refusals before commit(), which needs to allocate its arrays.
		failing->fail_from = -1;
		// The counter includes refused attempts. With 10 before and 2 allowed, a count of 13 means
		// a third attempt was made and refused.
		bool refused = failing->allocations > before + allowed;
		IRef<Surface> surface = tool.commit();
		ASSERT_FALSE(surface.is_null());
		// With the index bit set the result must be complete: four vertices and six indices.
		// Without it there must have been a refusal, and all six vertices must still be there in
		// order.
		if (surface->get_format() & Surface::FORMAT_ARRAY_INDEX) {
			EXPECT_EQ(reals_of(surface->get_array(Surface::ARRAY_VERTEX)), flat({ a, b, c, d }));
			EXPECT_EQ(ints_of(surface->get_array(Surface::ARRAY_INDEX)), (std::vector<int>{ 0, 1, 2, 2, 1, 3 }));
		} else {
			EXPECT_TRUE(refused);
			EXPECT_EQ(reals_of(surface->get_array(Surface::ARRAY_VERTEX)), flat({ a, b, c, c, b, d }));
		}
		if (!refused)
			break;
		// Keeps the loop from running on for good should index() go on meeting refusals.
		ASSERT_LT(allowed, 100);
	}
}

TEST_F(SurfaceToolTest, ASecondIndexReportsAndKeepsTheFirstResult) {
	ToolRenderer renderer;
	SurfaceTool tool(V);
	tool.add_vertex(Vector3(0, 0, 0));
	tool.add_vertex(Vector3(0, 0, 0));
	tool.index();
	// Added after indexing, so it is stored as a vertex of its own and no index refers to it.
	tool.add_vertex(Vector3(0, 0, 0));
	ReportRecorder recorder;
	tool.index();
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' format & Surface::FORMAT_ARRAY_INDEX ' failed." });
	IRef<Surface> surface = tool.commit();
	ASSERT_FALSE(surface.is_null());
	EXPECT_EQ(reals_of(surface->get_array(Surface::ARRAY_VERTEX)).size(), 6u); // the kept one and the one added since
	EXPECT_EQ(ints_of(surface->get_array(Surface::ARRAY_INDEX)), (std::vector<int>{ 0, 0 }));
}

TEST_F(SurfaceToolTest, PositionsSnapToATenThousandthGrid) {
	ToolRenderer renderer;
	struct Case {
		Vector3 given, stored;
	};
	// Worked through for the first row: 0.00026 + 0.00005 = 0.00031, less the remainder 0.00001,
	// is 0.0003. And -0.00034 + 0.00005 = -0.00029, less the remainder -0.00009, is -0.0002 and
	// not -0.0003.
	const Case cases[] = {
		{ Vector3(0.00026f, -0.00034f, 2), Vector3(0.0003f, -0.0002f, 2) },
		// Half a step up, then the signed remainder off: negatives move toward zero.
		{ Vector3(0.00004f, 1.23456f, -0.00016f), Vector3(0, 1.2346f, -0.0001f) },
	};
	SurfaceTool tool(V);
	for (const Case &c : cases)
		tool.add_vertex(c.given);
	IRef<Surface> surface = tool.commit();
	ASSERT_FALSE(surface.is_null());
	std::vector<double> stored = reals_of(surface->get_array(Surface::ARRAY_VERTEX));
	ASSERT_EQ(stored.size(), 6u);
	for (int i = 0; i < 2; i++) {
		SCOPED_TRACE(i);
		// The stored values are floats, so they are compared within 1e-6, a hundredth of a grid
		// step.
		EXPECT_NEAR(stored[i * 3 + 0], cases[i].stored.x, 1e-6);
		EXPECT_NEAR(stored[i * 3 + 1], cases[i].stored.y, 1e-6);
		EXPECT_NEAR(stored[i * 3 + 2], cases[i].stored.z, 1e-6);
	}
}

// One array per format bit that names one, in bit order, of the type and
// length the surface takes.
TEST_F(SurfaceToolTest, CommitWritesOneArrayPerFormatBit) {
	ToolRenderer renderer;
	const int REAL = Variant::REAL_ARRAY, INT = Variant::INT_ARRAY, BYTE = Variant::BYTE_ARRAY;
	// Builds the same text as ArrayRecordingSurface::set_array, so the expected rows can be
	// compared with the log directly.
	auto write = [](int p_type, int p_variant, int p_length) {
		return std::to_string(p_type) + " " + std::to_string(p_variant) + " " + std::to_string(p_length);
	};
	struct Case {
		const char *name;
		int format;
		bool indexed;
		std::vector<std::string> writes;
	};
	// Lengths are for three vertices: three reals each for positions, normals, binormals and
	// tangents make 9, two reals for a uv layer make 6, one int for a colour makes 3, and eight
	// weight bytes make 24.
	const Case cases[] = {
		{ "positions", V, false, { write(0, REAL, 9) } },
		{ "normal, binormal, tangent", V | N | Surface::FORMAT_ARRAY_BINORMAL | Surface::FORMAT_ARRAY_TANGENT, false,
				{ write(0, REAL, 9), write(2, REAL, 9), write(3, REAL, 9), write(4, REAL, 9) } },
		{ "colours, uvs, weights", V | C | UV0 | Surface::FORMAT_ARRAY_TEX_UV_7 | Surface::FORMAT_ARRAY_WEIGHTS, false,
				{ write(0, REAL, 9), write(5, INT, 3), write(8, REAL, 6), write(15, REAL, 6), write(16, BYTE, 24) } },
		{ "indexed", V | C, true, { write(0, REAL, 9), write(5, INT, 3), write(30, INT, 3) } },
		{ "custom layers write nothing", V | Surface::FORMAT_ARRAY_CUSTOM_0 | Surface::FORMAT_ARRAY_CUSTOM_3, false, { write(0, REAL, 9) } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		SurfaceTool tool(c.format);
		// The three positions differ, so indexing merges nothing and the lengths stay the same in
		// the indexed row. No setter is called: the arrays are written even when their state was
		// left at its initial values.
		for (int i = 0; i < 3; i++)
			tool.add_vertex(Vector3(float(i), 0, 0));
		if (c.indexed)
			tool.index();
		IRef<Surface> surface = tool.commit();
		ASSERT_FALSE(surface.is_null());
		// Compares the order of the writes as well as their contents.
		EXPECT_EQ(renderer.last->writes, c.writes);
		EXPECT_EQ(surface->get_format(), c.format | (c.indexed ? Surface::FORMAT_ARRAY_INDEX : 0));
		EXPECT_EQ(surface->get_primitive_type(), int(Surface::PRIMITIVE_TRIANGLES));
		EXPECT_EQ(surface->get_array_len(), 3);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>());
	}
}

TEST_F(SurfaceToolTest, EveryVertexCarriesTheStateItWasAddedWith) {
	ToolRenderer renderer;
	const int format = V | N | Surface::FORMAT_ARRAY_BINORMAL | Surface::FORMAT_ARRAY_TANGENT | Surface::FORMAT_ARRAY_TEX_UV_1 | Surface::FORMAT_ARRAY_WEIGHTS | Surface::FORMAT_ARRAY_CUSTOM_0;
	SurfaceTool tool(format);
	// Eight bytes for each vertex, committed one after the other without change.
	const Uint8 weights_a[8] = { 1, 200, 2, 55, 0, 0, 0, 0 };
	const Uint8 weights_b[8] = { 3, 255, 0, 0, 0, 0, 0, 0 };
	tool.set_normal(Vector3(0, 1, 0));
	tool.set_binormal(Vector3(1, 0, 0));
	tool.set_tangent(Vector3(0, 0, 1));
	tool.set_uv(0, Vector3(9, 9, 9)); // layer 0 exists but is not in the format
	tool.set_uv(1, Vector3(0.25f, 0.75f, 5));
	tool.set_weights(weights_a);
	tool.set_custom(0, Variant(7));
	tool.add_vertex(Vector3(1, 2, 3));
	// Binormal and tangent are not set again, so the second vertex carries the same ones as the
	// first, and their arrays below repeat the value.
	tool.set_normal(Vector3(0, -1, 0));
	tool.set_uv(1, Vector3(0.5f, 0.5f, 0));
	tool.set_weights(weights_b);
	tool.add_vertex(Vector3(4, 5, 6));

	IRef<Surface> surface = tool.commit();
	ASSERT_FALSE(surface.is_null());
	EXPECT_EQ(reals_of(surface->get_array(Surface::ARRAY_NORMAL)), (std::vector<double>{ 0, 1, 0, 0, -1, 0 }));
	EXPECT_EQ(reals_of(surface->get_array(Surface::ARRAY_BINORMAL)), (std::vector<double>{ 1, 0, 0, 1, 0, 0 }));
	EXPECT_EQ(reals_of(surface->get_array(Surface::ARRAY_TANGENT)), (std::vector<double>{ 0, 0, 1, 0, 0, 1 }));
	// Only layer 1, taken from uv entry 1; z is dropped.
	EXPECT_EQ(reals_of(surface->get_array(Surface::ARRAY_TEX_UV_1)), (std::vector<double>{ 0.25, 0.75, 0.5, 0.5 }));
	// Positions, normals, binormals, tangents, uv layer 1 and weights. The custom value and uv
	// layer 0 write nothing.
	EXPECT_EQ(renderer.last->writes.size(), 6u);
	EXPECT_EQ(bytes_of(surface->get_array(Surface::ARRAY_WEIGHTS)), (std::vector<int>{ 1, 200, 2, 55, 0, 0, 0, 0, 3, 255, 0, 0, 0, 0, 0, 0 }));
}

// Colours commit as 0xAARRGGBB; the surface stores them as the bytes R, G, B,
// A that GL reads.
TEST_F(SurfaceToolTest, ColoursCommitAsARGBAndLandAsRGBABytes) {
	ToolRenderer renderer;
	SurfaceTool tool(V | C | Surface::FORMAT_ARRAY_WEIGHTS);
	tool.set_color(Color(10, 20, 30, 255));
	tool.add_vertex(Vector3(0, 0, 0));
	tool.set_color(Color(255, 0, 128, 64));
	tool.add_vertex(Vector3(1, 0, 0));
	IRef<Surface> surface = tool.commit();
	ASSERT_FALSE(surface.is_null());
	// 10, 20, 30 are 0A, 14, 1E in hex, and the alpha of 255 goes in front: 0xFF0A141E. The second
	// colour has alpha 64, which gives 0x40FF0080.
	EXPECT_EQ(ints_of(surface->get_array(Surface::ARRAY_COLOR)), (std::vector<int>{ int(0xFF0A141E), int(0x40FF0080) }));
	const Surface_GL14 &gl = *renderer.last.ptr();
	ASSERT_FALSE(gl.use_VBO); // weights keep it in memory
	// The colour follows the position, which takes three floats of 4 bytes, so it starts at byte
	// 12 of a vertex; the next vertex is one stride further on.
	EXPECT_EQ(vertex_memory(gl, 12, 4), (std::vector<int>{ 10, 20, 30, 255 }));
	EXPECT_EQ(vertex_memory(gl, gl.stride + 12, 4), (std::vector<int>{ 255, 0, 128, 64 }));

	// A tool that was never given a colour commits opaque black.
	SurfaceTool plain(V | C);
	plain.add_vertex(Vector3());
	EXPECT_EQ(ints_of(plain.commit()->get_array(Surface::ARRAY_COLOR)), (std::vector<int>{ int(0xFF000000) }));
}

TEST_F(SurfaceToolTest, FailedCommitsGiveNoSurface) {
	struct Case {
		const char *name;
		// In order: whether a renderer is alive, whether it gives a surface, and whether the
		// format asks for indices although index() was not called.
		bool renderer, surface, indexed_without_indices;
		std::vector<std::string> reports;
		std::vector<std::string> writes; // to the surface before the failure
	};
	const Case cases[] = {
		{ "no renderer", false, true, false, { "Condition ' !r ' failed. returned: IRef<Surface>()" }, {} },
		{ "no surface", true, false, false, { "Condition ' surface.is_null() ' failed. returned: surface" }, {} },
		{ "an index bit without indices", true, true, true,
				{ "p_index_array_len==NO_INDEX_ARRAY", "Condition ' index_array.size()==0 ' failed. returned: IRef<Surface>()" },
				{ "0 21 3" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// When no renderer is wanted the pointer stays null and none is constructed, so commit()
		// finds no singleton.
		ToolRenderer *renderer = c.renderer ? pool_new(ToolRenderer) : nullptr;
		if (renderer)
			renderer->give_none = !c.surface;
		// The index bit is put in the format by hand here, so commit() reaches the index array
		// with nothing to write. The positions have gone to the surface by then, hence the one
		// entry in the log.
		SurfaceTool tool(V | (c.indexed_without_indices ? Surface::FORMAT_ARRAY_INDEX : 0));
		tool.add_vertex(Vector3(1, 2, 3));
		ReportRecorder recorder;
		EXPECT_TRUE(tool.commit().is_null());
		EXPECT_EQ(recorder.messages(), c.reports);
		if (renderer) {
			// Copied out before the renderer is deleted. A null last means that no surface was
			// handed out, which counts as no writes.
			std::vector<std::string> writes = renderer->last.is_null() ? std::vector<std::string>() : renderer->last->writes;
			EXPECT_EQ(writes, c.writes);
			// Frees the singleton place, so the next row can start with its own renderer or with
			// none.
			pool_delete(renderer);
		}
	}
}

// Setters past the sizes the format gave report and change nothing.
TEST_F(SurfaceToolTest, SettersBeyondTheFormatReportAndChangeNothing) {
	ToolRenderer renderer;
	struct Case {
		const char *name;
		int format;
		std::function<void(SurfaceTool &)> call;
		std::string report;
	};
	// Normal, binormal and tangent share one list that needs one, two or three entries. That is
	// why a format with binormals takes a normal but refuses a tangent.
	const Case cases[] = {
		{ "normal without normals", V, [](SurfaceTool &t) { t.set_normal(Vector3(1, 1, 1)); }, "Condition ' last_normal.size()<1 ' failed." },
		{ "binormal with normals only", V | N, [](SurfaceTool &t) { t.set_binormal(Vector3(1, 1, 1)); }, "Condition ' last_normal.size()<2 ' failed." },
		{ "tangent with binormals", V | Surface::FORMAT_ARRAY_BINORMAL, [](SurfaceTool &t) { t.set_tangent(Vector3(1, 1, 1)); }, "Condition ' last_normal.size()<3 ' failed." },
		{ "uv layer 1 of one", V | UV0, [](SurfaceTool &t) { t.set_uv(1, Vector3(1, 1, 1)); }, "Index p_layer out of size (last_uv.size())." },
		{ "uv layer -1", V | UV0, [](SurfaceTool &t) { t.set_uv(-1, Vector3(1, 1, 1)); }, "Index p_layer out of size (last_uv.size())." },
		{ "custom without customs", V, [](SurfaceTool &t) { t.set_custom(0, Variant(1)); }, "Index p_layer out of size (last_custom.size())." },
		// Custom layers beyond the fourth are not kept at all.
		{ "custom layer 5", V | Surface::FORMAT_ARRAY_CUSTOM_5, [](SurfaceTool &t) { t.set_custom(0, Variant(1)); }, "Index p_layer out of size (last_custom.size())." },
		{ "custom layer 1 of one", V | Surface::FORMAT_ARRAY_CUSTOM_0, [](SurfaceTool &t) { t.set_custom(1, Variant(1)); }, "Index p_layer out of size (last_custom.size())." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The same vertices with and without the refused call.
		auto build = [&c](bool p_with_call) {
			SurfaceTool tool(c.format);
			// Sets only what the format has room for; otherwise the set-up would add reports of
			// its own.
			if (c.format & N)
				tool.set_normal(Vector3(0, 0, 1));
			if (c.format & UV0)
				tool.set_uv(0, Vector3(0.5f, 0.5f, 0));
			tool.add_vertex(Vector3(1, 0, 0));
			// The refused call sits between the two vertices, so any state it changed would show
			// in the second one.
			if (p_with_call)
				c.call(tool);
			tool.add_vertex(Vector3(2, 0, 0));
			IRef<Surface> surface = tool.commit();
			std::vector<std::vector<double>> arrays;
			for (int type : { Surface::ARRAY_VERTEX, Surface::ARRAY_NORMAL, Surface::ARRAY_BINORMAL, Surface::ARRAY_TEX_UV_0 }) {
				if (c.format & (1 << type))
					arrays.push_back(reals_of(surface->get_array(type)));
			}
			return arrays;
		};
		// Built before the recorder exists, so the single expected report can only come from the
		// run with the call.
		std::vector<std::vector<double>> without = build(false);
		ReportRecorder recorder;
		std::vector<std::vector<double>> with = build(true);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report });
		EXPECT_EQ(with, without);
	}
}

TEST_F(SurfaceToolTest, TheHighestBitOfAGroupSizesIt) {
	ToolRenderer renderer;
	ReportRecorder recorder;
	// Binormals without normals still give room for both; uv layer 2 alone
	// gives three layers.
	SurfaceTool tool(V | Surface::FORMAT_ARRAY_BINORMAL | Surface::FORMAT_ARRAY_TEX_UV_2 | Surface::FORMAT_ARRAY_CUSTOM_3);
	tool.set_normal(Vector3(1, 0, 0));
	tool.set_binormal(Vector3(0, 1, 0));
	tool.set_uv(0, Vector3());
	tool.set_uv(2, Vector3(0.5f, 0.25f, 0));
	tool.set_custom(3, Variant("kept"));
	tool.add_vertex(Vector3());
	// All the calls so far fit: room for two normals, three uv layers and four custom layers.
	EXPECT_EQ(recorder.messages(), std::vector<std::string>());
	// One past the end of each list: a tangent would need a third normal entry, and uv layer 3 a
	// fourth uv entry.
	tool.set_tangent(Vector3());
	tool.set_uv(3, Vector3());
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' last_normal.size()<3 ' failed.", "Index p_layer out of size (last_uv.size())." }));

	IRef<Surface> surface = tool.commit();
	ASSERT_FALSE(surface.is_null());
	EXPECT_EQ(reals_of(surface->get_array(Surface::ARRAY_BINORMAL)), (std::vector<double>{ 0, 1, 0 }));
	EXPECT_EQ(reals_of(surface->get_array(Surface::ARRAY_TEX_UV_2)), (std::vector<double>{ 0.5, 0.25 }));
}

} // namespace
