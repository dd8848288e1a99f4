// Node placement: local and global matrices through the parents, the
// global mode, the pose, the matrix events; and the node's reflective
// properties, down to a round trip through a real object database.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fileio/iapi_db_sql.h"
#include "fileio/sql_client_sqlite.h"
#include "tests/scene/node_test_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/temp_dir.h"

typedef std::vector<std::string> Lines;

namespace {

// A quarter turn about Z, then moved by p_by.
Matrix4 turned(const Vector3 &p_by) {
	Matrix4 m;
	m.load_rotate(Vector3(0, 0, 1), float(M_PI / 2));
	m.set_translation(p_by);
	return m;
}

} // namespace

class NodeTransformTest : public NodeTest {};

TEST_F(NodeTransformTest, GlobalMatricesFollowTheParents) {
	IRef<Node> parent = make("parent");
	IRef<Node> child = add(parent, "child");
	parent->set_local_matrix(translated(Vector3(10, 0, 0)));
	child->set_local_matrix(translated(Vector3(1, 0, 0)));
	EXPECT_TRUE(near(child->get_global_matrix(), translated(Vector3(11, 0, 0))));

	// In global mode the child stays where it is when the parent moves, and
	// its local matrix follows.
	child->set_matrix_mode(Node::MATRIX_MODE_GLOBAL);
	EXPECT_TRUE(near(child->get_global_matrix(), translated(Vector3(11, 0, 0))));
	parent->set_local_matrix(translated(Vector3(20, 0, 0)));
	EXPECT_TRUE(near(child->get_global_matrix(), translated(Vector3(11, 0, 0))));
	EXPECT_TRUE(near(child->get_local_matrix(), translated(Vector3(-9, 0, 0))));

	// Setting the local matrix in global mode gives it back.
	Matrix4 m = turned(Vector3(3, -2, 5));
	m.scale(Vector3(2, 2, 2));
	child->set_local_matrix(m);
	EXPECT_TRUE(near(child->get_local_matrix(), m));
	EXPECT_TRUE(near(child->get_global_matrix(), translated(Vector3(20, 0, 0)) * m));

	// Back in local mode, the placement is kept.
	Matrix4 global = child->get_global_matrix();
	child->set_matrix_mode(Node::MATRIX_MODE_LOCAL);
	EXPECT_TRUE(near(child->get_global_matrix(), global));
	EXPECT_TRUE(near(child->get_local_matrix(), m));
	EXPECT_EQ(child->get_matrix_mode(), Node::MATRIX_MODE_LOCAL);

	// A global matrix set in local mode becomes the right local one.
	child->set_global_matrix(translated(Vector3(0, 5, 0)));
	EXPECT_TRUE(near(child->get_local_matrix(), translated(Vector3(-20, 5, 0))));

	// A detached child's global matrix is its own again.
	parent->remove_child(child);
	EXPECT_TRUE(near(child->get_global_matrix(), translated(Vector3(-20, 5, 0))));
}

TEST_F(NodeTransformTest, APoseActsBeforeTheLocalMatrix) {
	IRef<Node> parent = make("parent");
	IRef<Node> child = add(parent, "child");
	parent->set_local_matrix(turned(Vector3(10, 0, 0)));
	child->set_local_matrix(translated(Vector3(1, 0, 0)));

	child->set_pose_matrix(Matrix4());
	EXPECT_FALSE(child->has_pose_matrix());
	EXPECT_TRUE(near(child->get_global_matrix(), turned(Vector3(10, 0, 0)) * translated(Vector3(1, 0, 0))));

	Matrix4 pose = translated(Vector3(0, 1, 0));
	child->set_pose_matrix(pose);
	EXPECT_TRUE(child->has_pose_matrix());
	Matrix4 want = turned(Vector3(10, 0, 0)) * translated(Vector3(1, 0, 0)) * pose;
	EXPECT_TRUE(near(child->get_global_matrix(), want));
	EXPECT_TRUE(near(child->get_global_matrix(), turned(Vector3(9, 1, 0))));
	EXPECT_TRUE(near(child->get_local_matrix(), translated(Vector3(1, 0, 0)))) << "the local matrix leaves the pose out";

	child->set_matrix_mode(Node::MATRIX_MODE_GLOBAL);
	child->set_global_matrix(translated(Vector3(5, 5, 5)));
	EXPECT_TRUE(near(child->get_global_matrix(), translated(Vector3(5, 6, 5))));

	child->set_pose_matrix(Matrix4());
	EXPECT_FALSE(child->has_pose_matrix());
	EXPECT_TRUE(near(child->get_global_matrix(), translated(Vector3(5, 5, 5))));
}

TEST_F(NodeTransformTest, AMoveTellsTheWholeSubtreeDeepestFirst) {
	IRef<Node> top = make("top");
	IRef<Node> a = add(top, "a");
	add(a, "b");
	add(top, "c");
	TreeLog log;
	log.watch_tree(top.ptr());
	top->set_local_matrix(translated(Vector3(1, 0, 0)));
	EXPECT_EQ(log.take(), (Lines{ "matrix b", "matrix a", "matrix c", "matrix top" }));

	// Every way of moving tells the same.
	for (const char *path : { "matrix/local", "matrix/global", "matrix/pose" }) {
		top->set(path, Variant(translated(Vector3(2, 0, 0))));
		EXPECT_EQ(log.take(), (Lines{ "matrix b", "matrix a", "matrix c", "matrix top" })) << path;
	}
	// Reading recomputes without telling.
	EXPECT_TRUE(near(a->get_child("b")->get_global_matrix(), translated(Vector3(4, 0, 0))));
	EXPECT_EQ(log.take(), Lines{});
}

namespace {

// Moves its follower to the placement of the node whose matrix event it
// hears, as a camera following its target does; a pose follows a pose.
struct Follower : SignalTarget {
	Node *target = nullptr;
	Node *follower = nullptr;
	bool pose = false;
	void on_event(Node::EventType p_event) {
		if (p_event != Node::EVENT_MATRIX_CHANGED)
			return;
		if (pose)
			follower->set_pose_matrix(target->get_pose_matrix());
		else
			follower->set_local_matrix(target->get_global_matrix());
	}
};

} // namespace

// A matrix event's handler that moves another node sets a matrix inside the
// first: the move is timed once, and nothing is reported.
TEST_F(NodeTransformTest, AHandlerThatMovesAnotherNodeIsTimedWithoutAReport) {
	for (bool pose : { false, true }) {
		SCOPED_TRACE(pose ? "pose" : "local");
		IRef<Node> target = make("target");
		IRef<Node> camera = make("camera");
		Follower follower;
		follower.target = target.ptr();
		follower.follower = camera.ptr();
		follower.pose = pose;
		target->event_signal.connect(Method1<Node::EventType>(&follower, &Follower::on_event));
		ReportRecorder recorder;
		if (pose)
			target->set_pose_matrix(translated(Vector3(0, 3, 0)));
		else
			target->set_local_matrix(translated(Vector3(0, 3, 0)));
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{});
		Matrix4 placed = pose ? camera->get_pose_matrix() : camera->get_local_matrix();
		EXPECT_TRUE(near(placed, translated(Vector3(0, 3, 0))));
		// The area runs no longer: the next move begins it again.
		if (pose)
			camera->set_pose_matrix(Matrix4());
		else
			camera->set_local_matrix(Matrix4());
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{});
		target->event_signal.disconnect(Method1<Node::EventType>(&follower, &Follower::on_event));
	}
}

TEST_F(NodeTransformTest, PropertiesReadAndWriteThePlacement) {
	IRef<Node> parent = make("parent");
	IRef<Node> node = add(parent, "node");
	parent->set_local_matrix(translated(Vector3(10, 0, 0)));

	List<IAPI::PropertyInfo> list;
	node->get_property_list(&list);
	Lines listed;
	for (const List<IAPI::PropertyInfo>::Iterator *info = list.begin(); info; info = info->next())
		listed.push_back(utf8_of(info->get().path) + " " + std::to_string(info->get().type) + " " + std::to_string(info->get().usage_flags));
	EXPECT_EQ(listed, (Lines{ "name 4 7", "process_flags 2 7", "matrix/global_mode 1 7", "matrix/global 41 5", "matrix/pose 41 5", "matrix/position 40 5", "matrix/local 41 7" }));

	IAPI::PropertyHint hint = node->get_property_hint("process_flags");
	EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_FLAGS);
	EXPECT_EQ(utf8_of(hint.hint), "Enabled in Game,Enabled in Pause,Enabled in Editor,Normal Callback,Physics Callback,Post Callback");
	EXPECT_EQ(node->get_property_hint("name").type, IAPI::PropertyHint::HINT_NONE);

	ChangeLog changes;
	changes.watch(node.ptr());
	struct Case {
		const char *path;
		Variant value;
		Lines told;
	};
	const Case cases[] = {
		{ "matrix/local", Variant(translated(Vector3(1, 0, 0))), { "matrix/global", "matrix/position", "matrix/local" } },
		{ "matrix/global", Variant(translated(Vector3(11, 2, 0))), { "matrix/local", "matrix/position", "matrix/global" } },
		{ "matrix/pose", Variant(translated(Vector3(0, 0, 3))), { "matrix/global", "matrix/position", "matrix/local", "matrix/pose" } },
		{ "matrix/position", Variant(Vector3(0, 0, 0)), { "matrix/global", "matrix/local", "matrix/position" } },
		{ "name", Variant("renamed"), { "name" } },
		{ "unknown", Variant(1), { "unknown" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		node->set(c.path, c.value);
		EXPECT_EQ(changes.paths, c.told);
		changes.paths.clear();
	}
	EXPECT_EQ(node->get("matrix/local").get_type(), Variant::MATRIX4);
	// "matrix/position" moves the global translation, which the pose moves on.
	EXPECT_TRUE(near(node->get("matrix/position").get_vector3(), Vector3(0, 0, 3)));
	EXPECT_TRUE(near(node->get("matrix/local").get_matrix4(), translated(Vector3(-10, 0, 0))));
	EXPECT_TRUE(near(node->get("matrix/pose").get_matrix4(), translated(Vector3(0, 0, 3))));
	EXPECT_EQ(utf8_of(node->get("name").get_string()), "renamed");
	EXPECT_EQ(node->get("unknown").get_type(), Variant::NIL);

	// Position on a turned node keeps the turn.
	node->set("matrix/pose", Variant(Matrix4()));
	node->set("matrix/global", Variant(turned(Vector3(1, 1, 1))));
	node->set("matrix/position", Variant(Vector3(7, 8, 9)));
	EXPECT_TRUE(near(node->get_global_matrix(), turned(Vector3(7, 8, 9))));

	node->set("matrix/global_mode", Variant(true));
	EXPECT_EQ(node->get_matrix_mode(), Node::MATRIX_MODE_GLOBAL);
	EXPECT_EQ(node->get("matrix/global_mode").get_type(), Variant::BOOL);
	EXPECT_TRUE(node->get("matrix/global_mode").get_bool());
	EXPECT_TRUE(near(node->get_global_matrix(), turned(Vector3(7, 8, 9))));

	node->set("process_flags", Variant(17));
	EXPECT_EQ(node->get("process_flags").get_int(), 17);
}

// Values of the wrong type, and values that are no numbers, are reported or
// kept as they are, and never stop the tree.
TEST_F(NodeTransformTest, BadValuesAreReportedOrCarried) {
	IRef<Node> parent = make("parent");
	IRef<Node> node = add(parent, "node");
	IRef<Node> child = add(node, "child");
	ReportRecorder recorder;

	node->set("matrix/local", Variant(3));
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' _type!=MATRIX4 ' failed. returned: Matrix4()" });
	EXPECT_TRUE(node->get_local_matrix().is_identity());
	recorder.clear();
	node->set("matrix/position", Variant("here"));
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' _type!=VECTOR3 ' failed. returned: Vector3()" });
	recorder.clear();
	node->set_matrix_mode(2);
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' p_mode!=MATRIX_MODE_LOCAL && p_mode!=MATRIX_MODE_GLOBAL ' failed." });
	EXPECT_EQ(node->get_matrix_mode(), Node::MATRIX_MODE_LOCAL);
	recorder.clear();

	// Matrices that are not finite are refused where they come in, each
	// with its report, and every placement stays as it was.
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	Matrix4 placed;
	placed.set_translation(Vector3(1, 2, 3));
	node->set_local_matrix(placed);
	for (float bad : { inf, -inf, nan }) {
		recorder.clear();
		Matrix4 m;
		m.set(1, 1, bad);
		parent->set_local_matrix(m);
		node->set_global_matrix(m);
		node->set_pose_matrix(m);
		m = Matrix4();
		m.set_translation(Vector3(bad, 0, 0));
		node->set("matrix/local", m);
		EXPECT_EQ(recorder.count(), 4u);
		for (const std::string &message : recorder.messages())
			EXPECT_EQ(message, "Condition ' !is_finite(p_matrix) ' failed.");
		EXPECT_TRUE(parent->get_local_matrix().is_identity());
		EXPECT_FALSE(node->has_pose_matrix());
		EXPECT_EQ(child->get_global_matrix().get_translation(), Vector3(1, 2, 3));
	}
}

// The object database keeps the name, the flags, the mode and the local
// matrix; the pose and the global matrix are not stored.
class StoredNodeTest : public NodeTest {
protected:
	TempDir dir;
	SQL_Client *client = nullptr;
	IAPI_DB_SQL *db = nullptr;

	static IAPIRef make_node(const String &, const Table<String, Variant> &) { return IAPIRef(pool_new(Node)); }

	void SetUp() override {
		NodeTest::SetUp();
		persist->register_type("Node", make_node);
		client = new SQL_Client_SQLite(String::from_utf8((dir / "objects.db").c_str()));
		db = new IAPI_DB_SQL(client);
		ASSERT_EQ(db->create_schema(IAPI_DB_SQL::SCHEMA_SQLITE), OK);
		persist->set_db(db);
	}
	void TearDown() override {
		persist->set_db(nullptr);
		delete db;
		delete client;
		NodeTest::TearDown();
	}
};

TEST_F(StoredNodeTest, AStoredNodeComesBackWithoutItsPose) {
	Matrix4 local = turned(Vector3(1, 2, 3));
	{
		IRef<Node> node = make("stored");
		node->set_process_flags(Node::MODE_FLAG_GAME | Node::CALLBACK_FLAG_POST);
		node->set_matrix_mode(Node::MATRIX_MODE_GLOBAL);
		node->set_local_matrix(local);
		node->set_pose_matrix(translated(Vector3(0, 9, 0)));
		ASSERT_EQ(persist->save("stored", node), OK);
	}
	ReportRecorder recorder;
	IRef<Node> loaded = persist->load(String("stored"));
	ASSERT_FALSE(loaded.is_null());
	EXPECT_EQ(recorder.count(), 0u);
	EXPECT_EQ(name_of(loaded), "stored");
	EXPECT_EQ(loaded->get_process_flags(), Node::MODE_FLAG_GAME | Node::CALLBACK_FLAG_POST);
	EXPECT_EQ(loaded->get_matrix_mode(), Node::MATRIX_MODE_GLOBAL);
	EXPECT_TRUE(near(loaded->get_local_matrix(), local));
	EXPECT_FALSE(loaded->has_pose_matrix());
	EXPECT_TRUE(near(loaded->get_global_matrix(), local));
}
