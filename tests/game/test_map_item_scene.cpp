/*
 * Checks how a MapItemScene gathers the mesh and collision nodes below it and later applies
 * visibility, an extra material and teleporting to that gathered list. Placing the item on a floor
 * fills the list; nodes attached afterwards are reached once a configure or enter-scene event
 * gathers again, which needs a placed item and a living map in edit mode. The last two tests go
 * through Map, whose active level, visible floor counts and materials decide the look of an item.
 * Mesh states are mostly compared as one line of text from looks().
 */
#include "game/map_item_scene.h"

#include "game/map.h"
#include "scene/nodes/collision_node.h"
#include "scene/nodes/mesh_node.h"
#include "tests/game/support/map_test_support.h"
#include "tests/support/report_recorder.h"

using namespace Corvelle;

namespace {

// The tree is built before each test but the item stays unplaced, so a test decides itself when
// the gathering happens.
class MapItemSceneTest : public MapTest {
protected:
	IRef<MapItemScene> item;
	// Below the item: mesh a (with mesh b below it), collision c (with
	// mesh d below it), a plain node e (with mesh f below it).
	IRef<MeshNode> a, b, d, f;
	IRef<CollisionNode> c;
	IRef<Material> material;

	// Success from add_child tests as false. A failure is reported under the node's name without
	// ending the test, and the node is still returned.
	template <class T>
	static IRef<T> attach(const IRef<Node> &p_parent, const char *p_name) {
		IRef<T> node = pool_new(T);
		node->set_name(p_name);
		EXPECT_FALSE(p_parent->add_child(IRef<Node>(node))) << p_name;
		return node;
	}

	void SetUp() override {
		MapTest::SetUp();
		item = pool_new(MapItemScene);
		item->set_name("item");
		a = attach<MeshNode>(item, "a");
		b = attach<MeshNode>(a, "b");
		c = attach<CollisionNode>(item, "c");
		d = attach<MeshNode>(c, "d");
		IRef<Node> e = add(item, "e");
		f = attach<MeshNode>(e, "f");
		material = renderer->create_material();
	}
	// The references go before the base tears down, so the fixture holds no node or material while
	// the base takes its own state apart.
	void TearDown() override {
		item = IRef<MapItemScene>();
		a = b = d = f = IRef<MeshNode>();
		c = IRef<CollisionNode>();
		material = IRef<Material>();
		MapTest::TearDown();
	}

	// Each mesh node as "name:shown" or "name:hidden", with "+m" when it
	// carries `material`.
	std::string looks() const {
		std::string text;
		// Always reads the four members in this order, so none may be null when it is called. A
		// material other than `material` prints as "+other", and no material prints nothing.
		for (const IRef<MeshNode> &shape : { a, b, d, f }) {
			text += text.empty() ? "" : " ";
			text += utf8_of(shape->get_name()) + (shape->is_visible() ? ":shown" : ":hidden");
			if (!shape->get_extra_material().is_null())
				text += shape->get_extra_material().get_shared() == material.get_shared() ? "+m" : "+other";
		}
		return text;
	}

	// The arguments after the floor are column, row and orientation: place() gives position (1, 0,
	// 2) and orientation 3.
	void place(int p_floor = 0) { item->set_position(p_floor, 1, 2, 3); }
};

} // namespace

TEST_F(MapItemSceneTest, ItIsASceneNodeUnderItsOwnName) {
	EXPECT_EQ(item->get_type(), "Corvelle::MapItemScene");
	EXPECT_EQ(MapItemScene::get_type_static(), "Corvelle::MapItemScene");
	EXPECT_TRUE(item->is_type("Corvelle::MapItemScene"));
	EXPECT_TRUE(item->is_type("SceneNode"));
	EXPECT_TRUE(item->is_type("Node"));
	EXPECT_FALSE(item->is_type("Corvelle::Map"));
	EXPECT_TRUE(near(item->get_position(), Vector3(-1, -1, -1)));
	EXPECT_EQ(item->get_orientation(), 0);
	EXPECT_TRUE(item->get_map().is_null());
}

TEST_F(MapItemSceneTest, AnUnplacedItemGathersNothing) {
	IRef<Map> map = IRef<Map>(pool_new(Map(2, 2, 1, 4, 4)));
	item->set_map(map);
	map->set_edit_mode(true);
	// A negative floor means unplaced. The position and orientation are stored all the same, but
	// no nodes are gathered.
	item->set_position(-1, 4, 5, 2);
	EXPECT_TRUE(near(item->get_position(), Vector3(4, -1, 5)));
	EXPECT_EQ(item->get_orientation(), 2);
	// The map is in edit mode and both gathering events fire, so the negative floor is what keeps
	// the list empty.
	item->event_signal.call(Node::EVENT_CONFIGURE);
	item->event_signal.call(Node::EVENT_ENTER_SCENE);
	item->set_nodes_state(false, material);
	item->set_teleport_mode(true);
	EXPECT_EQ(looks(), "a:shown b:shown d:shown f:shown");
	EXPECT_FALSE(c->get("teleports").get_bool());
}

TEST_F(MapItemSceneTest, APlacedItemShowsHidesAndTintsItsWholeSubtree) {
	place();
	EXPECT_TRUE(near(item->get_position(), Vector3(1, 0, 2)));
	EXPECT_EQ(item->get_orientation(), 3);

	// d sits below a collision node and f below a plain node, so the gathering has to go down
	// through nodes of other types to reach them.
	item->set_nodes_state(false, material);
	EXPECT_EQ(looks(), "a:hidden+m b:hidden+m d:hidden+m f:hidden+m");
	// Without a material argument the extra material is taken off as well; the nodes do not keep
	// the earlier one.
	item->set_nodes_state(true);
	EXPECT_EQ(looks(), "a:shown b:shown d:shown f:shown");

	item->set_teleport_mode(true);
	EXPECT_TRUE(c->get("teleports").get_bool());
	item->set_teleport_mode(false);
	EXPECT_FALSE(c->get("teleports").get_bool());

	// The same through calls on the item.
	List<Variant> hide;
	hide.push_back(false);
	hide.push_back(IObjRef(material));
	item->call("set_nodes_state", hide);
	EXPECT_EQ(looks(), "a:hidden+m b:hidden+m d:hidden+m f:hidden+m");
	List<Variant> show;
	show.push_back(true);
	item->call("set_nodes_state", show);
	EXPECT_EQ(looks(), "a:shown b:shown d:shown f:shown");

	// The first parameter is required. An empty list is reported and leaves the nodes as they
	// were, while the material may be left out, as the call before shows.
	ReportRecorder recorder;
	item->call("set_nodes_state", List<Variant>());
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' p_params.size() < 1 ' failed." }));
	EXPECT_EQ(looks(), "a:shown b:shown d:shown f:shown");
}

TEST_F(MapItemSceneTest, ANodeThatWentEndsTheWalk) {
	place();
	// b goes: a, listed before it, changes; d and f, after it, do not.
	IRef<Node> gone = b;
	b = IRef<MeshNode>();
	a->remove_child(gone);
	gone = IRef<Node>();
	// Stored in b because looks() reads that member and needs a node there.
	b = attach<MeshNode>(item, "b2"); // not listed: added after the gathering

	ReportRecorder recorder;
	item->set_nodes_state(false);
	// One report and d and f still shown: the walk stops at the missing node instead of skipping
	// it.
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !vis ' failed." }));
	EXPECT_EQ(looks(), "a:hidden b2:shown d:shown f:shown");

	recorder.clear();
	IRef<Node> collision = c;
	c = IRef<CollisionNode>();
	item->remove_child(collision);
	collision = IRef<Node>();
	// The collision nodes are walked with a check of their own, hence the different message.
	item->set_teleport_mode(true);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !col ' failed." }));
}

TEST_F(MapItemSceneTest, EventsGatherAgainOnlyForAPlacedItemOfAMapInEditMode) {
	IRef<Map> map = IRef<Map>(pool_new(Map(2, 2, 1, 4, 4)));
	item->set_map(map);
	place();
	IRef<MeshNode> late = attach<MeshNode>(item, "late");
	// Probes whether `late` is in the gathered list: hides what was gathered, notes whether `late`
	// went with it, then shows everything again so the next probe starts from the same state.
	auto late_hidden = [&]() {
		item->set_nodes_state(false);
		bool hidden = !late->is_visible();
		item->set_nodes_state(true);
		late->set_visible(true);
		return hidden;
	};

	item->event_signal.call(Node::EVENT_CONFIGURE);
	EXPECT_FALSE(late_hidden()) << "not in edit mode";
	// Switching edit mode on does not gather for this item either, or the next probe would already
	// find `late` hidden.
	map->set_edit_mode(true);
	item->event_signal.call(Node::EVENT_EXIT_SCENE);
	EXPECT_FALSE(late_hidden()) << "other events gather nothing";
	item->event_signal.call(Node::EVENT_CONFIGURE);
	EXPECT_TRUE(late_hidden());

	IRef<MeshNode> later = attach<MeshNode>(item, "later");
	item->set_inside_scene(true);
	item->set_nodes_state(false);
	EXPECT_FALSE(later->is_visible()) << "entering the scene gathered it";

	// Without its map the item gathers nothing more.
	IRef<MeshNode> last = attach<MeshNode>(item, "last");
	// The item does not keep its map alive, so this drops the last reference and the item is left
	// without a map.
	map = IRef<Map>();
	item->event_signal.call(Node::EVENT_CONFIGURE);
	item->set_nodes_state(false);
	EXPECT_TRUE(last->is_visible());
	item->set_inside_scene(false);
}

TEST_F(MapItemSceneTest, InEditModeEachFloorTakesItsLook) {
	IRef<Map> map = IRef<Map>(pool_new(Map(2, 2, 12, 4, 4)));
	IRef<Material> below = renderer->create_material();
	IRef<Material> above = renderer->create_material();
	map->edit_set_floor_materials(below, above);
	map->edit_set_current_floor_material(material);
	// Level 5 with 2 floors visible below and 3 above shows floors 3 to 8. Floors 3 and 4 take the
	// material for below, 5 the current one, and 6 to 8 the one for above; 2 and 9 are hidden and
	// carry no extra material.
	map->edit_set_active_level(5);
	map->edit_set_floors_visible(2, 3);
	map->set_edit_mode(true);

	struct Case {
		int floor;
		bool shown;
		IRef<Material> look;
	};
	const Case cases[] = {
		{ 1, false, IRef<Material>() },
		{ 2, false, IRef<Material>() },
		{ 3, true, below },
		{ 4, true, below },
		{ 5, true, material },
		{ 6, true, above },
		{ 8, true, above },
		{ 9, false, IRef<Material>() },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.floor);
		IRef<MapItemScene> scene = pool_new(MapItemScene);
		IRef<MeshNode> shape = attach<MeshNode>(scene, "shape");
		shape->set_extra_material(IRef<IAPI>(renderer->create_material())); // a look replaces it
		scene->set_map(map);
		// Placing gathers, so the shape has to be attached before this call for the look to reach
		// it.
		scene->set_position(k.floor, 0, 0, 0);
		scene->call("edit_mode_changed", List<Variant>());
		EXPECT_EQ(shape->is_visible(), k.shown);
		EXPECT_EQ(shape->get_extra_material().get_shared(), k.look.get_shared());
	}
}

TEST_F(MapItemSceneTest, TheMapsEditStateReachesItsItems) {
	IRef<Map> map = IRef<Map>(pool_new(Map(2, 2, 12, 4, 4)));
	IRef<Node> parent = make("items");
	map->set_item_parent(parent);
	map->edit_set_current_floor_material(material);
	map->edit_set_floors_visible(2, 2);
	map->add_item(3, 0, 0, item_of(item));
	EXPECT_EQ(looks(), "a:shown b:shown d:shown f:shown");

	// The first look is always applied, even when the offset is the cached 0.
	map->edit_set_active_level(3);
	map->set_edit_mode(true);
	EXPECT_EQ(looks(), "a:shown+m b:shown+m d:shown+m f:shown+m");

	// Unchanged offset and counts: the look is not applied again.
	item->set_nodes_state(true);
	map->edit_set_active_level(3);
	EXPECT_EQ(looks(), "a:shown b:shown d:shown f:shown");

	// The item on floor 3 is now 6 floors below the active level, beyond the 2 visible ones, so it
	// hides. Allowing 10 floors below brings it back.
	map->edit_set_active_level(9);
	EXPECT_EQ(looks(), "a:hidden b:hidden d:hidden f:hidden");
	map->edit_set_floors_visible(10, 10);
	EXPECT_EQ(looks(), "a:shown b:shown d:shown f:shown") << "no floor-below material set";

	// Leaving edit mode restores the plain look; entering it again with the
	// same level and counts applies the look again.
	map->edit_set_active_level(3);
	map->set_edit_mode(false);
	EXPECT_EQ(looks(), "a:shown b:shown d:shown f:shown");
	map->set_edit_mode(true);
	EXPECT_EQ(looks(), "a:shown+m b:shown+m d:shown+m f:shown+m");

	// An item whose map went keeps its look.
	map->remove_item(3, 0, 0);
	// Linked again after the removal, so that the item still points to the map when the map's last
	// reference goes.
	item->set_map(map);
	map = IRef<Map>();
	item->call("edit_mode_changed", List<Variant>());
	EXPECT_EQ(looks(), "a:shown+m b:shown+m d:shown+m f:shown+m");
	EXPECT_TRUE(item->get_map().is_null());
}
