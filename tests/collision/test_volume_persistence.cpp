// Volumes stored in and loaded from a real object database (a folder of
// object files): the creation parameters go to the creator, the rest comes
// back through set, and a stored volume loads once while it lives.
#include <gtest/gtest.h>

#include "collision/plane_volume.h"
#include "collision/sphere_volume.h"
#include "fileio/iapi_db_file.h"
#include "tests/collision/collision_test_support.h"
#include "tests/support/report_recorder.h"

class StoredVolumeTest : public VolumeTest {
protected:
	IAPI_DB_File *db = nullptr;

	void SetUp() override {
		VolumeTest::SetUp();
		testing::internal::CaptureStdout();
		db = pool_new(IAPI_DB_File(String::from_utf8(dir.get_path().c_str())));
		testing::internal::GetCapturedStdout();
		persist->set_db(db);
	}
	void TearDown() override {
		persist->set_db(nullptr);
		pool_delete(db);
		VolumeTest::TearDown();
	}

	ObjID store(const char *p_path, IAPIRef p_volume) {
		EXPECT_EQ(persist->save(p_path, p_volume), OK);
		return p_volume->get_ID();
	}
};

TEST_F(StoredVolumeTest, EachStoredVolumeLoadsAsOneLiveObject) {
	ReportRecorder recorder;
	ObjID sphere_id = store("sphere", IAPIRef(pool_new(SphereVolume(2.5f))));
	ObjID plane_id = store("floor", IAPIRef(pool_new(PlaneVolume(Plane(Vector3(0, 1, 0), -3)))));
	ObjID box_id = store("box", IAPIRef(pool_new(ConvexPolygonVolume(Vector3(1, 2, 3)))));

	for (ObjID id : { sphere_id, plane_id, box_id }) {
		SCOPED_TRACE(id);
		IAPIRef first = persist->load(id);
		ASSERT_FALSE(first.is_null());
		IAPIRef second = persist->load(id);
		EXPECT_EQ(first.ptr(), second.ptr());
		EXPECT_EQ(first->get_ID(), id);
	}
	EXPECT_EQ(recorder.count(), 0u) << recorder.messages()[0];

	IRef<SphereVolume> sphere = persist->load(sphere_id);
	ASSERT_FALSE(sphere.is_null());
	EXPECT_EQ(sphere->get_radius(), 2.5f);
	IRef<PlaneVolume> plane = persist->load("floor");
	ASSERT_FALSE(plane.is_null());
	EXPECT_EQ(plane->get_plane().normal, Vector3(0, 1, 0));
	EXPECT_EQ(plane->get_plane().d, -3);
}

// The box comes back from its counts through the creator, then its indices,
// edges and vertices through set, in list order.
TEST_F(StoredVolumeTest, AStoredBoxComesBackWhole) {
	IRef<ConvexPolygonVolume> box = pool_new(ConvexPolygonVolume(Vector3(1, 2, 3)));
	ObjID id = store("box", box);
	ReportRecorder recorder;
	IRef<ConvexPolygonVolume> loaded = persist->load(id);
	ASSERT_FALSE(loaded.is_null());
	EXPECT_NE(loaded.ptr(), box.ptr());
	EXPECT_EQ(recorder.count(), 0u);

	ASSERT_TRUE(loaded->is_valid());
	ASSERT_EQ(loaded->get_vertex_count(), box->get_vertex_count());
	ASSERT_EQ(loaded->get_face_count(), box->get_face_count());
	ASSERT_EQ(loaded->get_edge_count(), box->get_edge_count());
	for (int v = 0; v < box->get_vertex_count(); v++)
		EXPECT_EQ(loaded->get_vertex(v), box->get_vertex(v)) << v;
	for (int f = 0; f < box->get_face_count(); f++) {
		ASSERT_EQ(loaded->get_face_index_count(f), box->get_face_index_count(f));
		for (int k = 0; k < box->get_face_index_count(f); k++)
			EXPECT_EQ(loaded->get_face_index(f, k), box->get_face_index(f, k)) << f << "/" << k;
		EXPECT_TRUE(near(loaded->get_face_plane(f).normal, box->get_face_plane(f).normal));
	}
	for (int e = 0; e < box->get_edge_count(); e++) {
		EXPECT_EQ(loaded->get_edge_v1(e), box->get_edge_v1(e)) << e;
		EXPECT_EQ(loaded->get_edge_v2(e), box->get_edge_v2(e)) << e;
		EXPECT_TRUE(near(loaded->get_edge_normal(e), box->get_edge_normal(e)));
	}
}

// The triangles are an ordinary stored property: the creator makes an empty
// mesh and set builds it again from the stored reals.
TEST_F(StoredVolumeTest, AStoredMeshLoadsAsOneLiveObjectWithItsTriangles) {
	const std::vector<double> reals = { 0, 0, 0, 1, 0, 0, 0, 0, 1, /**/ 1, 0, 0, 1, 0, 1, 0, 0, 1, /**/ 2, 0.5, 0, 3, 0.5, 0, 2, 0.5, 1 };
	ObjID id;
	{
		IRef<TriangleMeshVolume> mesh = pool_new(TriangleMeshVolume);
		mesh->set("triangles", real_array(reals));
		id = store("level", mesh);
	}
	ReportRecorder recorder;
	IRef<TriangleMeshVolume> first = persist->load(id);
	IRef<TriangleMeshVolume> second = persist->load(id);
	ASSERT_FALSE(first.is_null());
	EXPECT_EQ(first.ptr(), second.ptr());
	EXPECT_TRUE(recorder.messages().empty());

	EXPECT_TRUE(first->is_configured());
	EXPECT_EQ(first->get_vertex_count(), 7);
	Variant back = first->get("triangles");
	ASSERT_EQ(back.size(), int(reals.size()));
	for (int i = 0; i < back.size(); i++)
		EXPECT_EQ(back.array_get_real(i), reals[size_t(i)]) << i;
}
