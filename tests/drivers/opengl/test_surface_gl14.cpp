// Surfaces kept in memory: with weights, and every surface while no GL
// context exists (this program opens none).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/drivers/opengl/property_text.h"
#include "tests/drivers/opengl/surface_arrays.h"
#include "tests/render/support/resource_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

// Holds the one helper that builds a surface in a single call; a test that expects create to fail
// makes its surface by hand, to start the recorder between the two steps.
class SurfaceGL14Test : public ResourceTest {
protected:
	// Without an index length the surface is made with NO_INDEX_ARRAY, and the flags are 0
	// throughout.
	static IRef<Surface_GL14> make(int p_format, int p_array_len, int p_index_array_len = Surface::NO_INDEX_ARRAY, int p_primitive = Surface::PRIMITIVE_TRIANGLES) {
		IRef<Surface_GL14> surface;
		surface.create();
		surface->create(p_primitive, p_format, 0, p_array_len, p_index_array_len);
		return surface;
	}
};

// The layout of each record: "type offset size".
std::vector<std::string> layout_of(const Surface_GL14 &p_surface) {
	// The type in a record is the number of its format bit, so "2 12 12" is the array of bit 2, 12
	// bytes into the vertex and 12 bytes long.
	std::vector<std::string> records;
	for (int i = 0; i < p_surface.array_count; i++)
		records.push_back(std::to_string(p_surface.array[i].type) + " " + std::to_string(p_surface.array[i].offset) + " " + std::to_string(p_surface.array[i].size));
	return records;
}

TEST_F(SurfaceGL14Test, ArraysAreInterleavedInBitOrder) {
	IRef<Surface_GL14> surface = make(Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_NORMAL | Surface::FORMAT_ARRAY_COLOR | Surface::FORMAT_ARRAY_TEX_UV_0 | Surface::FORMAT_ARRAY_TEX_UV_1 | Surface::FORMAT_ARRAY_INDEX, 4, 6);
	ASSERT_TRUE(surface->configured);
	// The offsets add up the sizes before them: 12 + 12 + 4 + 8 + 8 gives the stride of 44. The
	// index record, type 30, has offset 0 and stays out of the stride because indices have a
	// buffer of their own.
	EXPECT_EQ(layout_of(*surface.ptr()), (std::vector<std::string>{ "0 0 12", "2 12 12", "5 24 4", "8 28 8", "9 36 8", "30 0 2" }));
	EXPECT_EQ(surface->stride, 44);
	EXPECT_FALSE(surface->use_VBO) << "no GL context: the arrays stay in memory";
	EXPECT_EQ(Memory::get_size(surface->vertex_mem), 44 * 4);
	EXPECT_EQ(Memory::get_size(surface->index_mem), 2 * 6);

	// The custom array gets a record of size 0: it can be addressed as a type but takes no room,
	// so the stride is 12 + 8 = 20.
	IRef<Surface_GL14> weighted = make(Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_WEIGHTS | Surface::FORMAT_ARRAY_CUSTOM_0, 3);
	EXPECT_EQ(layout_of(*weighted.ptr()), (std::vector<std::string>{ "0 0 12", "16 12 8", "22 20 0" }));
	EXPECT_EQ(weighted->stride, 20);
	EXPECT_FALSE(weighted->use_VBO);
}

TEST_F(SurfaceGL14Test, CreateRefusesWhatItCannotLayOut) {
	struct Case {
		const char *name;
		int format;
		int array_len;
		int index_array_len;
		std::string report;
	};
	const int vertex = Surface::FORMAT_ARRAY_VERTEX;
	// The big lengths are the first that fail. 0x7FFFFFFF / 24 + 1 is 89478486 vertices, and at 24
	// bytes each that is 2147483664, above 2147483647. The indices need 4 bytes each at that
	// count, and 536870912 of them make 2147483648 bytes.
	const Case cases[] = {
		{ "no vertices", Surface::FORMAT_ARRAY_NORMAL, 3, -1, "Condition ' (p_format&FORMAT_ARRAY_VERTEX)==0 ' failed." },
		{ "negative length", vertex, -3, -1, "Condition ' p_array_len<0 ' failed." },
		{ "vertex buffer past 2 GiB", vertex | Surface::FORMAT_ARRAY_NORMAL, 0x7FFFFFFF / 24 + 1, -1, "Condition ' buffer_bytes>0x7FFFFFFF ' failed." },
		{ "index buffer past 2 GiB", vertex | Surface::FORMAT_ARRAY_INDEX, 3, 0x7FFFFFFF / 4 + 1, "Condition ' buffer_bytes>0x7FFFFFFF ' failed." },
	};
	for (const Case &c : cases) {
		IRef<Surface_GL14> surface;
		surface.create();
		ReportRecorder recorder;
		surface->create(Surface::PRIMITIVE_TRIANGLES, c.format, 0, c.array_len, c.index_array_len);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report }) << c.name;
		EXPECT_FALSE(surface->configured) << c.name;
		// In the index case the three vertices alone would fit, so this also shows that no vertex
		// buffer is left over when the second size is refused.
		EXPECT_TRUE(surface->vertex_mem.is_null() && surface->index_mem.is_null()) << c.name;
		EXPECT_EQ(surface->array, nullptr) << c.name;

		recorder.clear();
		// After a refusal the surface acts like one on which create was not called: writes are
		// reported and no property is listed.
		surface->set_array(Surface::ARRAY_VERTEX, real_array({ 0, 0, 0 }));
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !configured ' failed." }) << c.name;
		EXPECT_TRUE(listed_properties(*surface.ptr()).empty()) << c.name;
	}

	IRef<Surface_GL14> surface = make(vertex, 3);
	ReportRecorder recorder;
	// A second create is refused as a whole. Taking over the new length or format would no longer
	// match the memory laid out by the first.
	surface->create(Surface::PRIMITIVE_LINES, vertex | Surface::FORMAT_ARRAY_NORMAL, 0, 9);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' configured ' failed." });
	EXPECT_EQ(surface->array_len, 3);
	EXPECT_EQ(surface->primitive, Surface::PRIMITIVE_TRIANGLES);
}

TEST_F(SurfaceGL14Test, AnIndexFormatWithoutIndicesStillConfigures) {
	ReportRecorder recorder;
	// An index bit without a length is reported but does not stop the set-up: the surface has an
	// index length of 0 and no index memory.
	IRef<Surface_GL14> surface = make(Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_INDEX, 3, Surface::NO_INDEX_ARRAY);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "p_index_array_len==NO_INDEX_ARRAY" });
	EXPECT_TRUE(surface->configured);
	EXPECT_EQ(surface->get_index_array_len(), 0);
	EXPECT_TRUE(surface->index_mem.is_null());

	recorder.clear();
	// The write gets as far as the length check, so it is refused for having no room and not for a
	// type the format lacks.
	surface->set_array(Surface::ARRAY_INDEX, int_array({ 0, 1, 2 }));
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' index_array_len<=0 ' failed." });
}

TEST_F(SurfaceGL14Test, ArraysComeBackAsTheyWereWritten) {
	const int format = Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_NORMAL | Surface::FORMAT_ARRAY_TANGENT | Surface::FORMAT_ARRAY_COLOR | Surface::FORMAT_ARRAY_TEX_UV_3 | Surface::FORMAT_ARRAY_WEIGHTS;
	IRef<Surface_GL14> surface = make(format, 2);
	// These values have exact float forms, as have the other reals below, so they can be compared
	// for equality after the way through 4-byte storage.
	const std::vector<double> vertices = { 1, 2, 3, -4, 5.5, 6 };
	const std::vector<double> normals = { 0, 1, 0, 0, 0, -1 };
	const std::vector<double> tangents = { 0.25, 0, 0, 0, 0.5, 0 };
	const std::vector<double> uvs = { 0, 1, 0.5, 0.75 };
	const std::vector<int> colors = { int(0xFF0A141E), int(0x80FFFFFF) };
	const std::vector<Uint8> weights = { 1, 128, 2, 127, 0, 0, 0, 0, 3, 255, 0, 0, 0, 0, 0, 0 };

	ReportRecorder recorder;
	surface->set_array(Surface::ARRAY_VERTEX, real_array(vertices));
	surface->set_array(Surface::ARRAY_NORMAL, real_array(normals));
	surface->set_array(Surface::ARRAY_TANGENT, real_array(tangents));
	// The coordinates are written before the colours, although their format bit is the higher one:
	// where an array lands depends on the format, not on the order of the writes.
	surface->set_array(Surface::ARRAY_TEX_UV_3, real_array(uvs));
	surface->set_array(Surface::ARRAY_COLOR, int_array(colors));
	surface->set_array(Surface::ARRAY_WEIGHTS, byte_array(weights));
	EXPECT_EQ(recorder.count(), 0u);

	EXPECT_EQ(reals_of(surface->get_array(Surface::ARRAY_VERTEX)), vertices);
	EXPECT_EQ(reals_of(surface->get_array(Surface::ARRAY_NORMAL)), normals);
	EXPECT_EQ(reals_of(surface->get_array(Surface::ARRAY_TANGENT)), tangents);
	EXPECT_EQ(reals_of(surface->get_array(Surface::ARRAY_TEX_UV_3)), uvs);
	EXPECT_EQ(ints_of(surface->get_array(Surface::ARRAY_COLOR)), colors);
	EXPECT_EQ(bytes_of(surface->get_array(Surface::ARRAY_WEIGHTS)), std::vector<int>(weights.begin(), weights.end()));
	EXPECT_EQ(recorder.count(), 0u);
	// The box is kept as corner and size. The lowest corner of (1, 2, 3) and (-4, 5.5, 6) is (-4,
	// 2, 3), and the size is 1 + 4, 5.5 - 2 and 6 - 3.
	EXPECT_EQ(surface->get_AABB(), Rect3(Vector3(-4, 2, 3), Vector3(5, 3.5, 3)));
}

TEST_F(SurfaceGL14Test, ColoursAreStoredAsTheBytesGLReads) {
	IRef<Surface_GL14> surface = make(Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_COLOR, 2);
	// An integer colour has alpha in its top byte, then red, green and blue. 0xFF0A141E is
	// therefore alpha 255, red 10, green 20 and blue 30, and is stored in memory as 10, 20, 30,
	// 255.
	surface->set_array(Surface::ARRAY_COLOR, int_array({ int(0xFF0A141E), int(0xFF000000) }));
	EXPECT_EQ(vertex_memory(*surface.ptr(), 12, 4), (std::vector<int>{ 10, 20, 30, 255 }));
	// Position and colour make a stride of 16, so the second colour starts at 16 + 12.
	EXPECT_EQ(vertex_memory(*surface.ptr(), 16 + 12, 4), (std::vector<int>{ 0, 0, 0, 255 }));
	EXPECT_EQ(ints_of(surface->get_array(Surface::ARRAY_COLOR)), (std::vector<int>{ int(0xFF0A141E), int(0xFF000000) }));
	EXPECT_FALSE(surface->has_alpha()) << "every alpha is 255";

	// One alpha of 254 in the second vertex is enough for the surface to count as having alpha.
	surface->set_array(Surface::ARRAY_COLOR, int_array({ int(0xFF0A141E), int(0xFE000000) }));
	EXPECT_TRUE(surface->has_alpha());
	surface->set_array(Surface::ARRAY_COLOR, int_array({ -1, -1 }));
	EXPECT_FALSE(surface->has_alpha()) << "each write decides again";

	IRef<Material_GL> material;
	material.create();
	// The colours were just written opaque, so the answer below can come only from the material.
	material->transparency = 0.5f;
	surface->set_material(material);
	EXPECT_TRUE(surface->has_alpha()) << "a blended material makes the surface blended";
}

TEST_F(SurfaceGL14Test, IndicesKeepTheirElementSize) {
	struct Case {
		int index_array_len;
		int element_size;
		int big_value_back; // what 70000 reads back as
	};
	// The element size follows the number of indices, not that of the vertices, of which there are
	// 3 in both cases. Up to 65536 indices take 2 bytes each, one more switches to 4.
	const Case cases[] = {
		{ 65536, 2, 70000 & 0xFFFF },
		{ 65537, 4, 70000 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.index_array_len);
		IRef<Surface_GL14> surface = make(Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_INDEX, 3, c.index_array_len);
		EXPECT_EQ(surface->array[1].size, c.element_size);
		EXPECT_EQ(Memory::get_size(surface->index_mem), c.element_size * c.index_array_len);

		std::vector<int> indices(size_t(c.index_array_len), 2);
		// 70000 does not fit in 2 bytes: its low 16 bits are 70000 - 65536 = 4464. With 4-byte
		// elements it comes back whole.
		indices[0] = 70000;
		indices[1] = 1;
		surface->set_array(Surface::ARRAY_INDEX, int_array(indices));
		std::vector<int> back = ints_of(surface->get_array(Surface::ARRAY_INDEX));
		ASSERT_EQ(back.size(), indices.size());
		EXPECT_EQ(back[0], c.big_value_back);
		EXPECT_EQ(back[1], 1);
		// The last element shows that the write and the read cover the whole length.
		EXPECT_EQ(back.back(), 2);
	}
}

TEST_F(SurfaceGL14Test, IndicesPastTheVerticesAreNoted) {
	IRef<Surface_GL14> surface = make(Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_INDEX, 3, 3);
	EXPECT_FALSE(surface->indices_in_range) << "nothing is written yet";
	struct Case {
		std::vector<int> indices;
		bool in_range;
	};
	// The check looks at the value as stored, not as given: -1 becomes 65535, past the three
	// vertices, while 65536 becomes 0 and passes. The valid indices are 0 to 2.
	const Case cases[] = {
		{ { 0, 1, 2 }, true },
		{ { 0, 1, 3 }, false },
		{ { 0, -1, 2 }, false }, // stored as 65535
		{ { 65536, 1, 2 }, true }, // 2-byte elements keep the low 16 bits: 0
		{ { 2, 2, 2 }, true },
	};
	for (const Case &c : cases) {
		// All cases write to one surface, so a good array after a bad one must set the flag to
		// true again.
		surface->set_array(Surface::ARRAY_INDEX, int_array(c.indices));
		EXPECT_EQ(surface->indices_in_range, c.in_range) << ::testing::PrintToString(c.indices);
		EXPECT_EQ(surface->get_array(Surface::ARRAY_INDEX).array_get_int(0), c.indices[0] & 0xFFFF);
	}
}

TEST_F(SurfaceGL14Test, RefusedArraysWriteNothing) {
	// Bit 1 stands for no array, yet it gets a record. A write to type 1 so passes the lookup that
	// stops the tangents and fails later, with a different report.
	const int format = Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_NORMAL | Surface::FORMAT_ARRAY_COLOR | Surface::FORMAT_ARRAY_TEX_UV_0 | Surface::FORMAT_ARRAY_WEIGHTS | Surface::FORMAT_ARRAY_INDEX | (1 << 1);
	struct Case {
		const char *name;
		int type;
		Variant value;
		std::string report;
	};
	// With two vertices and three indices the right sizes are 6 reals for positions, 4 for
	// coordinates, 2 colours, 16 weight bytes and 3 indices. The short position array holds nines,
	// so a partial write would show in the memory.
	const Case cases[] = {
		{ "type past the table", 32, real_array({ 0 }), "Index p_type out of size (32)." },
		{ "negative type", -1, real_array({ 0 }), "Index p_type out of size (32)." },
		{ "type not in the format", Surface::ARRAY_TANGENT, real_array({ 0, 0, 0, 0, 0, 0 }), "Condition ' idx==-1 ' failed." },
		{ "type naming no array", 1, real_array({ 0 }), "Method/Function Failed." },
		{ "vertices as integers", Surface::ARRAY_VERTEX, int_array({ 1, 2, 3, 4, 5, 6 }), "Condition ' p_array.get_type() != Variant::REAL_ARRAY ' failed." },
		{ "vertices one short", Surface::ARRAY_VERTEX, real_array({ 9, 9, 9, 9, 9 }), "Condition ' p_array.size() != array_len*3 ' failed." },
		{ "normals as text", Surface::ARRAY_NORMAL, Variant("0,1,0"), "Condition ' p_array.get_type() != Variant::REAL_ARRAY ' failed." },
		{ "coordinates one pair short", Surface::ARRAY_TEX_UV_0, real_array({ 9, 9 }), "Condition ' p_array.size() != array_len*2 ' failed." },
		{ "colours as reals", Surface::ARRAY_COLOR, real_array({ 1, 2 }), "Condition ' p_array.get_type() != Variant::INT_ARRAY ' failed." },
		{ "colours one long", Surface::ARRAY_COLOR, int_array({ 1, 2, 3 }), "Condition ' p_array.size() != array_len ' failed." },
		{ "weights as integers", Surface::ARRAY_WEIGHTS, int_array(std::vector<int>(16, 1)), "Condition ' p_array.get_type() != Variant::BYTE_ARRAY ' failed." },
		{ "weights one byte short", Surface::ARRAY_WEIGHTS, byte_array(std::vector<Uint8>(15, 1)), "Condition ' p_array.size() != array_len*8 ' failed." },
		{ "indices as reals", Surface::ARRAY_INDEX, real_array({ 0, 1, 0 }), "Condition ' p_array.get_type() != Variant::INT_ARRAY ' failed." },
		{ "indices one short", Surface::ARRAY_INDEX, int_array({ 0, 1 }), "Condition ' p_array.size() != index_array_len ' failed." },
	};
	IRef<Surface_GL14> surface = make(format, 2, 3);
	surface->set_array(Surface::ARRAY_VERTEX, real_array({ 1, 1, 1, 2, 2, 2 }));
	// The snapshot is taken after one good write, so the comparison covers real positions as well
	// as the arrays that were not set.
	const std::vector<int> memory = vertex_memory(*surface.ptr(), 0, surface->stride * 2);
	for (const Case &c : cases) {
		ReportRecorder recorder;
		surface->set_array(c.type, c.value);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report }) << c.name;
		EXPECT_EQ(vertex_memory(*surface.ptr(), 0, surface->stride * 2), memory) << c.name;
		EXPECT_EQ(surface->get_AABB(), Rect3(Vector3(1, 1, 1), Vector3(1, 1, 1))) << c.name;
		// Starts at 1 because record 0 is the positions, which were written above and are rightly
		// configured.
		for (int i = 1; i < surface->array_count; i++)
			EXPECT_FALSE(surface->array[i].configured) << c.name << ", record " << i;
	}
	EXPECT_FALSE(surface->indices_in_range);
}

TEST_F(SurfaceGL14Test, ReadsOfMissingArraysYieldNil) {
	IRef<Surface_GL14> surface = make(Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_CUSTOM_1, 2);
	struct Case {
		int type;
		std::string report;
	};
	// The cases fail at different points: a record that was not written, a type without a record,
	// a type beyond the 32 bits of the format, and a custom array that is marked as written but
	// has no data to return.
	const Case cases[] = {
		{ Surface::ARRAY_VERTEX, "Condition ' !a.configured ' failed. returned: Variant()" },
		{ Surface::ARRAY_NORMAL, "Condition ' idx==-1 ' failed. returned: Variant()" },
		{ 40, "Index p_type out of size (32)." },
		{ Surface::ARRAY_CUSTOM_1, "Method/Function Failed, returning: Variant()" }, // configured, but stored nowhere
	};
	// The custom array accepts even a NIL value and is marked configured, which takes the read
	// below past the first check.
	surface->set_array(Surface::ARRAY_CUSTOM_1, Variant());
	EXPECT_TRUE(surface->array[1].configured);
	for (const Case &c : cases) {
		ReportRecorder recorder;
		EXPECT_EQ(surface->get_array(c.type).get_type(), Variant::NIL) << c.type;
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report }) << c.type;
	}

	IRef<Surface_GL14> unconfigured;
	// Here create on the reference makes the object, but the surface's own create is not called,
	// so the read stops before any record is looked up.
	unconfigured.create();
	ReportRecorder recorder;
	EXPECT_EQ(unconfigured->get_array(Surface::ARRAY_VERTEX).get_type(), Variant::NIL);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !configured ' failed. returned: Variant()" });
}

TEST_F(SurfaceGL14Test, PropertiesFollowTheRecords) {
	IRef<Surface_GL14> surface = make(Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_COLOR | Surface::FORMAT_ARRAY_TEX_UV_7 | Surface::FORMAT_ARRAY_WEIGHTS | Surface::FORMAT_ARRAY_CUSTOM_0 | Surface::FORMAT_ARRAY_INDEX, 3, 3);
	// The format entries and the material come first, then one entry for each record in bit order.
	// The weights have bit 16 and the custom array bit 22, so they appear as weight_0 and
	// weight_6, named by their distance from 16.
	const std::vector<std::string> want = {
		"format/primitive 2 32", "format/array 2 32", "format/flags 2 32", "format/array_len 2 32", "format/index_array_len 2 32",
		"format/custom_array 20 32", "material 100 7",
		"array/vertex 21 7", "array/color 20 7", "array/tex_uv_7 21 7", "array/weight_0 23 7", "array/weight_6 23 7", "array/index 20 7"
	};
	EXPECT_EQ(listed_properties(*surface.ptr()), want);

	Variant custom = surface->get("format/custom_array");
	EXPECT_EQ(custom.get_type(), Variant::BYTE_ARRAY) << "listed as integers, kept as four bytes";
	EXPECT_EQ(bytes_of(custom), (std::vector<int>{ 0, 0, 0, 0 }));
	EXPECT_EQ(surface->get("format/array").get_int(), surface->format);
	EXPECT_EQ(surface->get("format/index_array_len").get_int(), 3);
	EXPECT_EQ(hint_text(surface->get_property_hint("material")), "5|Material|nil");
	EXPECT_EQ(hint_text(surface->get_property_hint("array/vertex")), "0||nil");
}

TEST_F(SurfaceGL14Test, ArrayPathsReachTheArrays) {
	IRef<Surface_GL14> surface = make(Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_CUSTOM_0, 1);
	// Watches everything up to the count below, so the successful writes and the ignored ones must
	// all stay silent.
	ReportRecorder recorder;
	surface->set("array/vertex", real_array({ 4, 5, 6 }));
	EXPECT_EQ(reals_of(surface->get_array(Surface::ARRAY_VERTEX)), (std::vector<double>{ 4, 5, 6 }));
	EXPECT_EQ(reals_of(surface->get("array/vertex")), (std::vector<double>{ 4, 5, 6 }));
	surface->set("array/weight_6", Variant());
	EXPECT_TRUE(surface->array[1].configured) << "ARRAY_CUSTOM_0 goes by the name after the weights";
	// A name that matches no array is dropped without a report, and so is a write to the stored
	// format, which is fixed once create has run.
	surface->set("array/nothing", real_array({ 1, 1, 1 }));
	surface->set("format/array_len", 9);
	EXPECT_EQ(surface->get("array/nothing").get_type(), Variant::NIL);
	EXPECT_EQ(recorder.count(), 0u) << "unmatched array paths and other writes are ignored";
	EXPECT_EQ(surface->array_len, 1);

	// Reading a name without the "array/" prefix is reported, unlike the unknown name behind the
	// prefix, which gave NIL in silence.
	EXPECT_EQ(surface->get("vertex").get_type(), Variant::NIL);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Method/Function Failed, returning: Variant()" });

	recorder.clear();
	// weight_1 is a known name, so the write reaches set_array, which finds no record for it in
	// this format.
	surface->set("array/weight_1", byte_array(std::vector<Uint8>(8)));
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' idx==-1 ' failed." }) << "a table name without a record";

	IRef<Material_GL> material;
	material.create();
	surface->set("material", Variant(IObjRef(material)));
	EXPECT_EQ(surface->get_material().ptr(), material.ptr());
}

TEST_F(SurfaceGL14Test, ThePersistentTypeCreatesFromTheStoredFormat) {
	// The keys are those under which a surface lists its own format properties, so a stored
	// surface can be built again from them.
	Table<String, Variant> params;
	params.set("format/primitive", Surface::PRIMITIVE_LINES);
	params.set("format/array", Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_INDEX);
	params.set("format/flags", Surface::FLAG_PACK_VERTICES);
	params.set("format/array_len", 4);
	params.set("format/index_array_len", 6);
	params.set("format/custom_array", Variant(Variant::BYTE_ARRAY, 4));
	IRef<Surface_GL14> surface = Surface_GL14::instance_func("Surface", params);
	ASSERT_FALSE(surface.is_null());
	EXPECT_TRUE(surface->configured);
	EXPECT_EQ(surface->get_primitive_type(), Surface::PRIMITIVE_LINES);
	EXPECT_EQ(surface->get_flags(), Surface::FLAG_PACK_VERTICES);
	EXPECT_EQ(surface->get_array_len(), 4);
	EXPECT_EQ(surface->get_index_array_len(), 6);
	EXPECT_EQ(utf8_of(surface->persist_as()), "Surface");

	// Missing flags are reported but count as 0, and the surface is still laid out.
	params.erase("format/flags");
	{
		ReportRecorder recorder;
		IRef<Surface_GL14> without_flags = Surface_GL14::instance_func("Surface", params);
		EXPECT_TRUE(without_flags->configured);
		EXPECT_EQ(without_flags->get_flags(), 0);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !p_params.has(\"format/flags\") ' failed." });
	}

	// Without the custom array the factory hands back a surface that was not set up. The flags are
	// still missing as well, yet nothing is reported, so this key is checked before the flags are
	// read.
	params.erase("format/custom_array");
	ReportRecorder recorder;
	IRef<Surface_GL14> unconfigured = Surface_GL14::instance_func("Surface", params);
	ASSERT_FALSE(unconfigured.is_null());
	EXPECT_FALSE(unconfigured->configured);
	EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(SurfaceGL14Test, StoredParametersOfAnyKindGiveAClearResult) {
	struct Case {
		const char *name;
		Variant array_len;
		Variant index_array_len;
		std::vector<std::string> reports;
		bool configured;
	};
	// A text length is reported and read as 0, which create accepts; a real length is converted in
	// silence. An index length of -7 ends like a surface without indices. 0x40000000 indices of 4
	// bytes make 4294967296 bytes, which would be 0 in 32 bits, so the size has to be worked out
	// in a wider type.
	const Case cases[] = {
		{ "negative length", -5, 3, { "Condition ' p_array_len<0 ' failed." }, false },
		{ "length as text", "12", 3, { "Incompatible Types" }, true }, // reads as 0 vertices
		{ "huge length", 0x7FFFFFFF, 3, { "Condition ' buffer_bytes>0x7FFFFFFF ' failed." }, false },
		{ "negative index length", 3, -7, { "p_index_array_len==NO_INDEX_ARRAY" }, true },
		{ "huge index length", 3, 0x40000000, { "Condition ' buffer_bytes>0x7FFFFFFF ' failed." }, false },
		{ "length as a real", 3.7, 3, {}, true },
	};
	for (const Case &c : cases) {
		Table<String, Variant> params;
		params.set("format/primitive", Surface::PRIMITIVE_TRIANGLES);
		params.set("format/array", Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_INDEX);
		params.set("format/flags", 0);
		params.set("format/array_len", c.array_len);
		params.set("format/index_array_len", c.index_array_len);
		params.set("format/custom_array", Variant(Variant::BYTE_ARRAY, 4));
		ReportRecorder recorder;
		IRef<Surface_GL14> surface = Surface_GL14::instance_func("Surface", params);
		// A refused length does not give a null reference; callers have to look at configured to
		// know whether the surface can be used.
		ASSERT_FALSE(surface.is_null()) << c.name;
		EXPECT_EQ(surface->configured, c.configured) << c.name;
		EXPECT_EQ(recorder.messages(), c.reports) << c.name;
	}
}

} // namespace
