// Surfaces in a real GL context: static surfaces keep their arrays in GL
// buffer objects, skinned ones (with weights) in memory.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <string>
#include <vector>

#include "tests/drivers/opengl/surface_arrays.h"
#include "tests/render/support/gl_window.h"
#include "tests/support/report_recorder.h"

namespace {

// Checks where a surface keeps its arrays and whether they come back unchanged. The tests build a
// Surface_GL14 through make, and the format bits decide the storage: surfaces without weights get
// GL buffer objects, the one with weights gets ordinary memory. Arrays go in through set_array and
// are compared through get_array, or past the surface itself, straight from GL or from its vertex
// memory. The GL helpers need the context that GLTest sets up, and they unbind the buffer they
// read.
class SurfaceBuffersTest : public GLTest {
protected:
	static IRef<Surface_GL14> make(int p_format, int p_array_len, int p_index_array_len = Surface::NO_INDEX_ARRAY) {
		IRef<Surface_GL14> surface;
		surface.create();
		surface->create(Surface::PRIMITIVE_TRIANGLES, p_format, 0, p_array_len, p_index_array_len);
		return surface;
	}

	// p_count bytes of buffer object p_id from p_offset.
	static std::vector<int> buffer_bytes(GLenum p_target, Uint32 p_id, int p_offset, int p_count) {
		// Bytes are read as unsigned char and returned as int, so a failed comparison prints
		// numbers instead of characters.
		std::vector<unsigned char> data(static_cast<size_t>(p_count));
		glBindBufferARB(p_target, p_id);
		glGetBufferSubDataARB(p_target, p_offset, p_count, data.data());
		glBindBufferARB(p_target, 0);
		return std::vector<int>(data.begin(), data.end());
	}

	static GLint buffer_size(GLenum p_target, Uint32 p_id) {
		// Starts at -1, which no buffer can have as its size, so a query that writes nothing
		// cannot pass for an empty buffer.
		GLint size = -1;
		glBindBufferARB(p_target, p_id);
		glGetBufferParameterivARB(p_target, GL_BUFFER_SIZE_ARB, &size);
		glBindBufferARB(p_target, 0);
		return size;
	}
};

TEST_F(SurfaceBuffersTest, StaticSurfacesLiveInBufferObjects) {
	IRef<Surface_GL14> surface = make(Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_COLOR | Surface::FORMAT_ARRAY_TEX_UV_0 | Surface::FORMAT_ARRAY_INDEX, 3, 70000);
	ASSERT_TRUE(surface->configured);
	EXPECT_TRUE(surface->use_VBO);
	EXPECT_TRUE(surface->vertex_mem.is_null() && surface->index_mem.is_null());
	ASSERT_TRUE(glIsBufferARB(surface->vertex_id));
	ASSERT_TRUE(glIsBufferARB(surface->index_id));
	// A vertex takes 24 bytes: 12 for three floats of position, 4 for the colour, 8 for two floats
	// of texture coordinates. Three vertices make 72.
	EXPECT_EQ(buffer_size(GL_ARRAY_BUFFER_ARB, surface->vertex_id), 24 * 3);
	EXPECT_EQ(buffer_size(GL_ELEMENT_ARRAY_BUFFER_ARB, surface->index_id), 4 * 70000);

	const std::vector<double> vertices = { 0, 0, 0, 1, 0, 0, 0, 1, 0 };
	const std::vector<double> uvs = { 0, 0, 1, 0, 0.5, 1 };
	std::vector<int> indices(70000, 1);
	// 69999 cut to 16 bits would read back as 4463, so the comparison of the index array below
	// shows that four bytes per index are really kept.
	indices[0] = 69999; // beyond 2 bytes, and beyond the vertices
	ReportRecorder recorder;
	surface->set_array(Surface::ARRAY_VERTEX, real_array(vertices));
	// Colours are passed as 0xAARRGGBB: 0xFF0A141E is alpha 255, red 10, green 20, blue 30. GL
	// wants the bytes in the order red, green, blue, alpha, so they are found at offset 12, after
	// the position, as 10, 20, 30, 255.
	surface->set_array(Surface::ARRAY_COLOR, int_array({ int(0xFF0A141E), int(0x80FFFFFF), -1 }));
	surface->set_array(Surface::ARRAY_TEX_UV_0, real_array(uvs));
	surface->set_array(Surface::ARRAY_INDEX, int_array(indices));
	EXPECT_EQ(recorder.count(), 0u);

	EXPECT_EQ(buffer_bytes(GL_ARRAY_BUFFER_ARB, surface->vertex_id, 12, 4), (std::vector<int>{ 10, 20, 30, 255 })) << "the colour as GL reads it";
	EXPECT_EQ(reals_of(surface->get_array(Surface::ARRAY_VERTEX)), vertices);
	EXPECT_EQ(reals_of(surface->get_array(Surface::ARRAY_TEX_UV_0)), uvs);
	EXPECT_EQ(ints_of(surface->get_array(Surface::ARRAY_COLOR)), (std::vector<int>{ int(0xFF0A141E), int(0x80FFFFFF), -1 }));
	EXPECT_EQ(ints_of(surface->get_array(Surface::ARRAY_INDEX)), indices);
	// The second colour has alpha 0x80, which is enough to make the surface count as having alpha.
	EXPECT_TRUE(surface->has_alpha());
	// Index 69999 is stored and returned as given although there are 3 vertices; the surface only
	// records that it is out of range.
	EXPECT_FALSE(surface->indices_in_range);
	EXPECT_EQ(surface->get_AABB(), Rect3(Vector3(), Vector3(1, 1, 0)));

	// A refused array leaves the buffer's bytes alone.
	std::vector<int> before = buffer_bytes(GL_ARRAY_BUFFER_ARB, surface->vertex_id, 0, 72);
	// Three reals are one vertex, but the surface has three and needs 9 reals.
	surface->set_array(Surface::ARRAY_VERTEX, real_array({ 5, 5, 5 }));
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' p_array.size() != array_len*3 ' failed." });
	EXPECT_EQ(buffer_bytes(GL_ARRAY_BUFFER_ARB, surface->vertex_id, 0, 72), before);
}

TEST_F(SurfaceBuffersTest, SkinnedSurfacesLiveInMemory) {
	IRef<Surface_GL14> surface = make(Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_WEIGHTS | Surface::FORMAT_ARRAY_INDEX, 2, 3);
	EXPECT_FALSE(surface->use_VBO);
	EXPECT_EQ(surface->vertex_id, 0u);
	EXPECT_EQ(surface->index_id, 0u);
	// 20 bytes for each of the 2 vertices: 12 of position and 8 of weights, which are four pairs
	// of bytes.
	EXPECT_EQ(Memory::get_size(surface->vertex_mem), 40);
	surface->set_array(Surface::ARRAY_WEIGHTS, byte_array({ 1, 128, 2, 127, 0, 0, 0, 0, 3, 255, 0, 0, 0, 0, 0, 0 }));
	// Offset 20 + 12 skips the first vertex and the second one's position, so the first weight
	// pair of the second vertex is read.
	EXPECT_EQ(vertex_memory(*surface.ptr(), 20 + 12, 2), (std::vector<int>{ 3, 255 }));
}

TEST_F(SurfaceBuffersTest, TheBuffersGoWithTheSurface) {
	// The names are copied out because the surface is gone by the time they are asked about.
	Uint32 vertex_id, index_id;
	{
		IRef<Surface_GL14> surface = make(Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_INDEX, 3, 3);
		vertex_id = surface->vertex_id;
		index_id = surface->index_id;
		ASSERT_TRUE(glIsBufferARB(vertex_id) && glIsBufferARB(index_id));
	}
	// The reference in the block was the only one, so leaving the block destroys the surface and
	// must delete both buffers with it.
	EXPECT_FALSE(glIsBufferARB(vertex_id));
	EXPECT_FALSE(glIsBufferARB(index_id));
}

} // namespace
