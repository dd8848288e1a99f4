/*
 * Checks what making a Main object sets up: the registration of the engine's types with the
 * persistence object, the singleton pointer, and the hook through which a driver supplies its own
 * Main. TestMain stands in for a driver and does nothing, so the effects seen come from the base
 * class. Further tests load registered types from a database in memory, to tell shared objects
 * from fresh ones, and create objects by type name while a recording pool notes how each block was
 * described. The pool can also be told to fail, which shows what a creator does without memory.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "main/engine_types.h"
#include "main/main.h"
#include "scene/nodes/node.h"
#include "tests/support/report_recorder.h"
#include "tests/types/iapi/persist_test_support.h"

namespace {

// A main object with no window: every operation does nothing.
class TestMain : public Main {
public:
	void set_mouse_show(bool p_show) override {}
	void set_mouse_grab(bool p_grab) override {}
	bool is_mouse_grab() override { return false; }
	void get_mouse_pos(int *r_x, int *r_y) override {}
	void set_window_title(String p_title) override {}
	void set_video_mode(const VideoMode &p_mode) override {}
	VideoMode get_video_mode() override { return VideoMode(); }
	void get_fullscreen_mode_list(List<VideoMode> *p_list) override {}
	String get_platform_name() override { return "test"; }
	String get_OS_name() override { return "LINUX"; }
	void set_main_loop(MainLoop *p_main_loop) override {}
	MainLoop *get_main_loop() override { return nullptr; }
	void run() override {}
	unsigned int get_running_time() override { return 0; }
	void delay(unsigned int p_msec) override {}
};

// Holds the mode last handed to the hook, so a test can check what Main::create passed on,
// defaults included.
VideoMode created_with;
Main *create_test_main(const VideoMode &p_preferred) {
	created_with = p_preferred;
	return new TestMain;
}

// A type that counts the inits its objects ran.
class InitCounter : public IAPI {
public:
	// Shared by all objects of the type, so a test sets it to 0 before it counts.
	static int inits;

	String get_type() const override { return "InitCounter"; }
	void set(String p_path, const Variant &p_value) override {}
	Variant get(String p_path) override { return Variant(); }
	void get_property_list(List<PropertyInfo> *p_list) override {}
	void init() override { inits++; }
};
int InitCounter::inits = 0;

// The names one Main registers. The length matters too: a second Main must be refused exactly once
// for each entry, 22 times in all.
const char *const engine_types[] = {
	"PlaneVolume",
	"SphereVolume",
	"ConvexPolygonVolume",
	"TriangleMeshVolume",
	"CameraNode",
	"CameraFollowNode",
	"CameraFPSNode",
	"CollisionNode",
	"RigidBodyNode",
	"DummyNode",
	"MeshNode",
	"PrimitiveListNode",
	"ParticleSystemNode",
	"SkeletonNode",
	"SceneNode",
	"AnimationNode",
	"SplineNode",
	"AudioSample",
	"AudioStreamOGGVorbis",
	"AudioStreamXM",
	"Animation",
	"AnimationSet",
};

std::vector<std::string> registered_types(IAPI_Persist *p_persist) {
	// The names keep the order in which the registry lists them. The test of the registered types
	// compares them with a sorted list, so it also relies on that order being sorted.
	List<String> list;
	p_persist->get_registered_types(&list);
	std::vector<std::string> names;
	for (const List<String>::Iterator *node = list.begin(); node; node = node->next())
		names.push_back(utf8_of(node->get()));
	return names;
}

} // namespace

class MainTest : public PersistTest {
protected:
	// The same pool that make_static_pool hands to the fixture, kept here so that tests can read
	// its descriptions and set the point where it fails.
	FailingStaticPool *pool = nullptr; // remembers every allocation's description

	MemoryPoolStaticMalloc *make_static_pool() override {
		pool = new FailingStaticPool;
		return pool;
	}
	void TearDown() override {
		// The hook is static and would otherwise still be set when the next test starts; the first
		// test below expects to find none.
		Main::create_func = nullptr;
		PersistTest::TearDown();
	}
};

TEST_F(MainTest, CreateAsksTheDriversHook) {
	{
		ReportRecorder recorder;
		EXPECT_EQ(Main::create(), nullptr);
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !create_func ' failed. returned: 0" }));
	}
	Main::create_func = create_test_main;
	Main *main = Main::create(VideoMode(800, 600, true, false));
	ASSERT_NE(main, nullptr);
	EXPECT_EQ(created_with.width, 800);
	EXPECT_EQ(created_with.height, 600);
	EXPECT_TRUE(created_with.fullscreen);
	EXPECT_FALSE(created_with.resizable);
	// create returned an object made with new, so the test has to delete it.
	delete main;

	// The default mode: 640 x 480, windowed, resizable.
	delete Main::create();
	EXPECT_EQ(created_with.width, 640);
	EXPECT_EQ(created_with.height, 480);
	EXPECT_FALSE(created_with.fullscreen);
	EXPECT_TRUE(created_with.resizable);
}

TEST_F(MainTest, MakingMainRegistersTheEngineTypes) {
	// Before any Main exists the registry holds this one type, which is why it is added to the
	// expected names below.
	EXPECT_EQ(registered_types(persist), std::vector<std::string>{ "IAPIData" });
	EXPECT_EQ(Main::get_singleton(), nullptr);

	TestMain main;
	std::vector<std::string> expected(std::begin(engine_types), std::end(engine_types));
	expected.push_back("IAPIData");
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(registered_types(persist), expected);
	EXPECT_EQ(Main::get_singleton(), &main);

	List<String> streams;
	persist->get_suppliers("AudioStream", &streams);
	std::vector<std::string> names;
	for (const List<String>::Iterator *node = streams.begin(); node; node = node->next())
		names.push_back(utf8_of(node->get()));
	// Sorted here because the order in which the suppliers are listed is not part of what is
	// checked.
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string>{ "AudioStreamOGGVorbis", "AudioStreamXM" }));
}

TEST_F(MainTest, ASecondMainRepeatsTheRegistrationsAndIsTheSingletonUntilItGoes) {
	TestMain first;
	// Made after the first Main, so it hears only the registrations that the second one repeats.
	ReportRecorder recorder;
	TestMain *second = new TestMain;
	// Each name is refused once, and the first registration stands.
	EXPECT_EQ(recorder.messages(), std::vector<std::string>(std::size(engine_types), "Condition ' type_info_table.has(p_type) ' failed."));
	EXPECT_EQ(Main::get_singleton(), second);

	// The singleton never outlives its object.
	delete second;
	// The first Main is still alive here, but the pointer is not handed back to it: once the
	// newest has gone there is no singleton.
	EXPECT_EQ(Main::get_singleton(), nullptr);
}

TEST_F(MainTest, SharedTypesLoadOnceAndTheOthersEveryTime) {
	TestMain main;
	MemoryDB db;
	db.add(1, "Animation");
	db.add(2, "AnimationSet");
	db.add(3, "AudioStreamOGGVorbis");
	persist->set_db(&db);
	{
		// The references live in a block of their own, so they are released before the database is
		// detached and cleared. The object is held while its id is loaded again, and the second
		// load has to give the same address.
		IAPIRef animation = persist->load(ObjID(1));
		ASSERT_FALSE(animation.is_null());
		EXPECT_EQ(persist->load(ObjID(1)).ptr(), animation.ptr());

		IAPIRef set = persist->load(ObjID(2));
		ASSERT_FALSE(set.is_null());
		EXPECT_EQ(persist->load(ObjID(2)).ptr(), set.ptr());

		// Both references are held at the same time, so two different addresses can only mean two
		// objects. Had the first been released, the second might have been given its old place.
		IAPIRef stream = persist->load(ObjID(3));
		IAPIRef again = persist->load(ObjID(3));
		ASSERT_FALSE(stream.is_null());
		ASSERT_FALSE(again.is_null());
		EXPECT_NE(again.ptr(), stream.ptr());
	}
	persist->set_db(nullptr);
	db.clear();
}

TEST_F(MainTest, NewObjectCreatorsDescribeTheirClass) {
	// The blocks asked of the pool since p_from whose description names
	// p_class as the type.
	auto blocks_of = [this](size_t p_from, const std::string &p_class) {
		int count = 0;
		const std::string suffix = ", type: " + p_class;
		for (size_t i = p_from; i < pool->descriptions.size(); i++) {
			const std::string &d = pool->descriptions[i];
			// The length test has to come first: for a description shorter than the suffix the
			// subtraction would wrap round to a huge position and compare would throw. The ",
			// type: " in the suffix keeps a longer class name that ends in p_class from being
			// counted.
			if (d.size() > suffix.size() && d.compare(d.size() - suffix.size(), suffix.size(), suffix) == 0)
				count++;
		}
		return count;
	};

	InitCounter::inits = 0;
	IAPI_InstanceFunc make = NEW_OBJECT_INSTANCE_FUNC(InitCounter);
	// Marks where the list stands now, so that blocks asked for earlier, by the fixture or by
	// another type, are not counted.
	size_t before = pool->descriptions.size();
	IAPIRef made = make("InitCounter", Table<String, Variant>());
	ASSERT_FALSE(made.is_null());
	EXPECT_EQ(made->get_type(), "InitCounter");
	EXPECT_EQ(InitCounter::inits, 1);
	EXPECT_EQ(blocks_of(before, "InitCounter"), 1);

	// The engine's own new-object types are described by their class too;
	// nodes are made with no main loop present.
	TestMain main;
	for (const char *type : { "CameraNode", "CameraFollowNode", "CameraFPSNode", "CollisionNode", "RigidBodyNode", "DummyNode", "MeshNode", "PrimitiveListNode", "ParticleSystemNode", "SkeletonNode", "AnimationNode", "SplineNode", "AudioStreamOGGVorbis", "AudioStreamXM", "AnimationSet" }) {
		SCOPED_TRACE(type);
		ReportRecorder recorder; // a stream without an audio server reports
		before = pool->descriptions.size();
		IAPIRef made_by_name = persist->instance_type(type);
		ASSERT_FALSE(made_by_name.is_null());
		EXPECT_EQ(made_by_name->get_type(), type);
		EXPECT_EQ(blocks_of(before, type), 1);
	}
	// The nodes are nodes.
	for (const char *type : { "CameraNode", "CameraFollowNode", "CameraFPSNode", "DummyNode", "PrimitiveListNode", "ParticleSystemNode", "SkeletonNode", "AnimationNode", "SplineNode" })
		EXPECT_TRUE(persist->instance_type(type)->is_type("Node")) << type;
	// The camera rigs come with their camera as their one child.
	for (const char *type : { "CameraFollowNode", "CameraFPSNode" }) {
		IRef<Node> rig = persist->instance_type(type);
		ASSERT_FALSE(rig.is_null()) << type;
		ASSERT_EQ(rig->get_child_count(), 1) << type;
		EXPECT_TRUE(rig->get_child_by_index(0)->is_type("CameraNode")) << type;
	}
}

TEST_F(MainTest, WithoutAPoolTheCreatorGivesNoObject) {
	IAPI_InstanceFunc make = NEW_OBJECT_INSTANCE_FUNC(InitCounter);
	InitCounter::inits = 0;
	// Set to the number of allocations made so far, which makes the very next one fail. The
	// creator must then give a null reference and must not run init on an object that was never
	// made.
	pool->fail_from = pool->allocations;
	ReportRecorder recorder;
	EXPECT_TRUE(make("InitCounter", Table<String, Variant>()).is_null());
	EXPECT_EQ(InitCounter::inits, 0);
	// Put back before the objects of the test and the fixture are torn down, so that they have a
	// working pool again.
	pool->fail_from = -1;
}

TEST(VideoModeTest, AspectIsWidthOverHeight) {
	EXPECT_FLOAT_EQ(VideoMode().get_aspect(), 640.0f / 480.0f);
	EXPECT_FLOAT_EQ(VideoMode(1920, 1080).get_aspect(), 1920.0f / 1080.0f);
	// A height of 0 has to give 0 rather than a division by zero. The default mode above gives 640
	// / 480, about 1.33.
	EXPECT_EQ(VideoMode(100, 0).get_aspect(), 0.0f);
}
