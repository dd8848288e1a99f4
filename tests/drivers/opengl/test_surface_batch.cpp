// Batches of surface elements and processor skinning, over real lists and
// memory-path surfaces, without a GL context.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "drivers/opengl/surface_batch.h"
#include "types/math/math_funcs.h"
#include "tests/drivers/opengl/surface_arrays.h"
#include "tests/render/support/resource_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

typedef ResourceTest SurfaceBatchTest;
typedef RenderListGL::SurfaceElement SurfaceElement;

// Each call gives a new surface, so two results with the same layout still count as different
// surfaces in a batch.
IRef<Surface_GL14> triangle() {
	IRef<Surface_GL14> surface;
	surface.create();
	surface->create(Surface::PRIMITIVE_TRIANGLES, Surface::FORMAT_ARRAY_VERTEX, 0, 3);
	return surface;
}

// The sizes of the batches the whole list falls into.
std::vector<int> batches_of(const RenderListGL &p_list) {
	// Walks the list as a renderer would: a gathered batch moves the index on by its size, and a
	// count of 0 marks an element that is no surface and is stepped over alone.
	std::vector<int> sizes;
	// Has room for the largest batch, which gather_surface_batch may fill with pointers to the
	// elements.
	const SurfaceElement *batch[MAX_SURFACE_BATCH];
	for (int i = 0; i < p_list.get_element_count();) {
		int count = gather_surface_batch(p_list, i, batch);
		if (count == 0) {
			i++;
			continue;
		}
		EXPECT_EQ(batch[0], p_list.get_element(i));
		sizes.push_back(count);
		i += count;
	}
	return sizes;
}

// Read while the scene is open: its elements are still in recording order
// (the scene sort may reorder elements that compare equal).
TEST_F(SurfaceBatchTest, InstancesOfOneSurfaceAndStateDrawTogether) {
	RenderListGL list;
	IRef<Surface_GL14> surface = triangle();
	IRef<Surface_GL14> other = triangle();
	IRef<Material_GL> material;
	material.create();
	IRef<Skeleton_GL> skeleton;
	skeleton.create();
	IRef<Light_GL> l1, l2;
	l1.create();
	l2.create();
	// The same two lights in both orders, to show that the order in the table matters and not just
	// the set of lights.
	IRef<Light> first[2] = { IRef<Light>(l1), IRef<Light>(l2) };
	IRef<Light> swapped[2] = { IRef<Light>(l2), IRef<Light>(l1) };
	const IRef<Skeleton_GL> no_skeleton;
	const IRef<Material_GL> no_material;

	list.scene_begin();
	list.set_lights(first, 2);
	for (int i = 0; i < 3; i++)
		list.add_surface(surface, no_skeleton, no_material);
	list.set_lights(first, 2); // another table of the same lights: still the batch
	list.add_surface(surface, no_skeleton, no_material);
	list.set_lights(swapped, 2);
	list.add_surface(surface, no_skeleton, no_material);
	// The first table again but cut to one light; the number of lights takes part in the
	// comparison too.
	list.set_lights(first, 1);
	list.add_surface(surface, no_skeleton, no_material);
	list.add_surface(other, no_skeleton, no_material);
	list.add_surface(other, skeleton, no_material);
	list.add_surface(other, skeleton, material);
	list.add_surface(other, skeleton, material);
	for (int i = 0; i < 70; i++)
		list.add_surface(surface, no_skeleton, no_material);
	// The first four share surface, state and lights. The swapped lights, the single light, the
	// other surface and the added skeleton each start a batch of one, then the material starts one
	// of two. The last 70 are alike but exceed the limit of 64, so they split into 64 and 6.
	EXPECT_EQ(batches_of(list), (std::vector<int>{ 4, 1, 1, 1, 1, 2, 64, 6 }));
	list.reset();
}

TEST_F(SurfaceBatchTest, OtherElementsEndABatch) {
	RenderListGL list;
	IRef<Surface_GL14> surface = triangle();
	const Vector3 vertices[1];
	list.add_surface(surface, IRef<Skeleton_GL>(), IRef<Material_GL>());
	list.add_surface(surface, IRef<Skeleton_GL>(), IRef<Material_GL>());
	// The primitive lies between surfaces that are otherwise equal. It ends the batch at 2, is
	// skipped, and leaves the last surface in a batch of its own, where ignoring it would give 3.
	list.add_primitive(1, vertices, nullptr, nullptr, nullptr);
	list.add_surface(surface, IRef<Skeleton_GL>(), IRef<Material_GL>());
	EXPECT_EQ(batches_of(list), (std::vector<int>{ 2, 1 }));
	list.reset();
}

// A skinned surface: positions and weights in one record, in memory.
class SkinnedSurface {
public:
	IRef<Surface_GL14> surface;
	IRef<Skeleton_GL> skeleton;
	// Both pointers lead into the surface's vertex memory and are valid while the lock taken by
	// the constructor is held.
	const Uint8 *vertices = nullptr;
	const Uint8 *weights = nullptr;

	// The arrays are written first and the memory is locked last. Records follow the format bits,
	// so record 1 is the weights: positions take 12 bytes, the weights 8, and weights starts 12
	// bytes after vertices.
	SkinnedSurface(const std::vector<double> &p_positions, const std::vector<Uint8> &p_weights, int p_bones) {
		surface.create();
		surface->create(Surface::PRIMITIVE_POINTS, Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_WEIGHTS, 0, int(p_positions.size() / 3));
		surface->set_array(Surface::ARRAY_VERTEX, real_array(p_positions));
		surface->set_array(Surface::ARRAY_WEIGHTS, byte_array(p_weights));
		skeleton.create();
		// With 0 bones create is not called, which leaves a skeleton that has none.
		if (p_bones)
			skeleton->create(p_bones);
		Memory::lock(surface->vertex_mem);
		vertices = static_cast<const Uint8 *>(Memory::get(surface->vertex_mem));
		weights = vertices + surface->array[1].offset;
	}
	// Members are destroyed after this body, so the surface still holds its memory when it is
	// unlocked. A copy of the object would unlock a second time, so pass it by reference.
	~SkinnedSurface() { Memory::unlock(surface->vertex_mem); }

	// r_positions needs room for array_len vectors.
	bool skin(Vector3 *r_positions) {
		return skin_vertices(vertices, weights, surface->stride, surface->array_len, skeleton.ptr(), r_positions);
	}
};

TEST_F(SurfaceBatchTest, EachVertexIsTheWeightedSumOfItsBones) {
	const std::vector<double> positions = { 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3 };
	// Eight bytes a vertex make four pairs of bone and weight, where 255 is the full weight. The
	// first row's last pair (3, 200) comes after a weight of 0 and must add nothing.
	const std::vector<Uint8> weights = {
		1, 128, 2, 127, 0, 0, 3, 200, // the third pair's weight 0 ends the vertex
		1, 0, 2, 255, 0, 0, 0, 0, // a first weight of 0 ends it at once: the origin
		3, 255, 0, 0, 0, 0, 0, 0,
		1, 51, 2, 51, 3, 51, 3, 102,
	};
	SkinnedSurface skinned(positions, weights, 4);
	Matrix4 b1, b2, b3;
	b1.set_translation(Vector3(10, 0, 0));
	b2.rotate_z(real_t(Math_PI / 2));
	b3.scale(2, 2, 2);
	skinned.skeleton->set_bone_matrix(1, b1);
	skinned.skeleton->set_bone_matrix(2, b2);
	skinned.skeleton->set_bone_matrix(3, b3);

	Vector3 out[4];
	ASSERT_TRUE(skinned.skin(out));
	const Vector3 p(1, 2, 3);
	// The last vertex names bone 3 twice: 51 / 255 is 0.2 and 102 / 255 is 0.4, so bone 3 counts
	// for 0.6 in all. The third is moved by bone 3 alone, from (1, 2, 3) to (2, 4, 6).
	const Vector3 want[4] = {
		b1.transform_copy(p) * (128 / 255.0f) + b2.transform_copy(p) * (127 / 255.0f),
		Vector3(),
		b3.transform_copy(p),
		(b1.transform_copy(p) + b2.transform_copy(p) + b3.transform_copy(p)) * 0.2f + b3.transform_copy(p) * 0.4f,
	};
	for (int v = 0; v < 4; v++) {
		SCOPED_TRACE(v);
		EXPECT_NEAR(out[v].x, want[v].x, 1e-5);
		EXPECT_NEAR(out[v].y, want[v].y, 1e-5);
		EXPECT_NEAR(out[v].z, want[v].z, 1e-5);
	}
}

TEST_F(SurfaceBatchTest, ABonePastTheSkeletonIsReportedAndEndsTheVertex) {
	const std::vector<double> positions = { 1, 0, 0, 1, 0, 0 };
	// In the second vertex bone 0 is the identity and gives x = 100 / 255. Had the pair after the
	// bad one been added, 155 more would bring x to 1.
	const std::vector<Uint8> weights = {
		2, 255, 0, 0, 0, 0, 0, 0, // bone 2 of two
		0, 100, 9, 100, 0, 155, 0, 0, // the second pair's bone is out: the first one's share stays
	};
	SkinnedSurface skinned(positions, weights, 2);
	Vector3 out[2];
	ReportRecorder recorder;
	// A bad bone does not fail the call; the report is its sole sign, and the vertex keeps the sum
	// reached so far.
	ASSERT_TRUE(skinned.skin(out));
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{
			"Condition ' bone_ptr[0<<1] >= skeleton_size ' failed. Continuing..:",
			"Condition ' bone_ptr[1<<1] >= skeleton_size ' failed. Continuing..:" }));
	EXPECT_EQ(out[0], Vector3());
	EXPECT_NEAR(out[1].x, 100 / 255.0f, 1e-6);
}

TEST_F(SurfaceBatchTest, LargeOrBonelessSurfacesAreNotSkinned) {
	struct Case {
		int vertices;
		int bones;
		bool skinned;
	};
	// 4095 vertices are the most that are skinned here; one more, or a skeleton without bones,
	// makes the call return false.
	const Case cases[] = { { 4095, 2, true }, { 4096, 2, false }, { 3, 0, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.vertices);
		std::vector<double> positions(size_t(c.vertices) * 3, 1.0);
		std::vector<Uint8> weights(size_t(c.vertices) * 8, 0);
		for (int v = 0; v < c.vertices; v++) {
			weights[size_t(v) * 8] = 1;
			weights[size_t(v) * 8 + 1] = 255;
		}
		SkinnedSurface skinned(positions, weights, c.bones);
		if (c.bones)
			skinned.skeleton->set_bone_matrix(1, Matrix4(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1));
		// Filled with a value that skinning cannot give here: (1, 1, 1) scaled by bone 1 is (2, 2,
		// 2), so 7 left in place means a refusal wrote nothing there.
		std::vector<Vector3> out(MAX_SKINNED_VERTICES, Vector3(7, 7, 7));
		EXPECT_EQ(skinned.skin(out.data()), c.skinned);
		EXPECT_EQ(out[0], c.skinned ? Vector3(2, 2, 2) : Vector3(7, 7, 7));
	}
	Vector3 out[1];
	// Without a skeleton the call must return before it reads the null arrays.
	EXPECT_FALSE(skin_vertices(nullptr, nullptr, 20, 1, nullptr, out));
}

} // namespace
