// The node tree: attaching and detaching children, names, path lookups,
// entering and leaving the scene, and the process callbacks on the loop's
// signals, with and without a loop.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scene/node_test_support.h"
#include "tests/support/report_recorder.h"

typedef std::vector<std::string> Lines;

namespace {

// A node whose overridable name holds a slash, as a script's may.
class SlashNamed : public Node {
public:
	String get_name() const override { return "a/b"; }
};

} // namespace

class NodeTreeTest : public NodeTest {};

TEST_F(NodeTreeTest, RefusedChildrenLeaveBothTreesAsTheyWere) {
	IRef<Node> root = make("root");
	IRef<Node> a = add(root, "a");
	IRef<Node> deep = add(a, "deep");
	IRef<Node> other = make("other");
	IRef<Node> held = add(other, "held");
	IRef<Node> slash = pool_new(SlashNamed);
	Node *bare = pool_new(Node); // no handle ever took it
	bare->set_name("bare");

	struct Case {
		const char *what;
		Node *parent;
		IRef<Node> child;
		const char *report;
	};
	const Case cases[] = {
		{ "a child that has a parent", root.ptr(), held, "Condition ' !p_child->get_parent().is_null() ' failed. returned: true" },
		{ "the node itself", root.ptr(), root, "Condition ' p_child==this ' failed. returned: true" },
		{ "a name with a slash", root.ptr(), slash, "Condition ' p_child->get_name().find(\"/\")>=0 ' failed. returned: true" },
		{ "the topmost ancestor", deep.ptr(), root, "Condition ' p_child->is_ancestor_of(this) ' failed. returned: true" },
		{ "a parent no handle holds", bare, make("loose"), "Condition ' !shared ' failed. returned: true" },
		{ "no child", root.ptr(), IRef<Node>(), "Condition ' !shared ' failed. returned: 0" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ReportRecorder recorder;
		EXPECT_TRUE(c.parent->add_child(c.child));
		EXPECT_EQ(recorder.messages(), Lines{ c.report });
		EXPECT_EQ(tree(root), "root(a(deep))");
		EXPECT_EQ(tree(other), "other(held)");
		EXPECT_EQ(bare->get_child_count(), 0);
		EXPECT_TRUE(root->get_parent().is_null());
	}
	pool_delete(bare);
}

TEST_F(NodeTreeTest, ChildrenGetNamesUniqueAmongThem) {
	IRef<Node> root = make("root");
	IRef<Node> first = make("");
	IRef<Node> second = make("");
	IRef<Node> third = make("");
	for (const IRef<Node> &unnamed : { first, second, third })
		EXPECT_FALSE(root->add_child(unnamed));
	EXPECT_EQ(tree(root), "root(Node,Node.0,Node.1)");

	IRef<Node> wheels = make("wheels");
	add(wheels, "Wheel");
	IRef<Node> zero = add(wheels, "Wheel");
	IRef<Node> one = add(wheels, "Wheel");
	EXPECT_EQ(tree(wheels), "wheels(Wheel,Wheel.0,Wheel.1)");
	// The numbers start again from 0 for every child: the first free one wins.
	wheels->remove_child(zero);
	add(wheels, "Wheel");
	EXPECT_EQ(tree(wheels), "wheels(Wheel,Wheel.1,Wheel.0)");
	add(wheels, "Wheel");
	EXPECT_EQ(tree(wheels), "wheels(Wheel,Wheel.1,Wheel.0,Wheel.2)");
	// A numbered name is a name like any other.
	add(wheels, "Wheel.1");
	EXPECT_EQ(tree(wheels), "wheels(Wheel,Wheel.1,Wheel.0,Wheel.2,Wheel.1.0)");

	// Renaming to a sibling's name keeps the old one, silently; a slash is
	// refused with a report; the name a child leaves is free again.
	ReportRecorder recorder;
	one->set_name("Wheel");
	EXPECT_EQ(name_of(one), "Wheel.1");
	one->set("name", Variant("x/y"));
	EXPECT_EQ(name_of(one), "Wheel.1");
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' p_name.find(\"/\")>=0 ' failed." });
	one->set("name", Variant("Spare"));
	EXPECT_EQ(wheels->get_child("Spare").ptr(), one.ptr());
	EXPECT_TRUE(wheels->get_child("Wheel.1").is_null());
	add(wheels, "Wheel");
	EXPECT_EQ(tree(wheels), "wheels(Wheel,Spare,Wheel.0,Wheel.2,Wheel.1.0,Wheel.1)");
}

TEST_F(NodeTreeTest, PathsLeadFromAnyDepth) {
	//   root
	//     scene (a scene node, owner of me)
	//       a
	//         sibling
	//           child
	//         me
	//           x
	IRef<Node> root = make("root");
	IRef<Node> scene = pool_new(SceneNodeStandIn);
	scene->set_name("scene");
	root->add_child(scene);
	IRef<Node> a = add(scene, "a");
	IRef<Node> sibling = add(a, "sibling");
	IRef<Node> child = add(sibling, "child");
	IRef<Node> me = add(a, "me");
	IRef<Node> x = add(me, "x");
	me->set_owner(scene);
	IRef<Node> top_a = add(root, "a");

	ReportRecorder recorder;
	struct Case {
		const char *path;
		IRef<Node> want;
	};
	const Case cases[] = {
		{ "../sibling/child", child },
		{ "~", scene },
		{ "./x", x },
		{ "x/", x },
		{ "", me },
		{ "/a", top_a },
		{ "/scene/a/me/x", x },
		{ "/", root },
		{ "x//a", top_a }, // a slash inside a path starts again from the top
		{ "../../..", root },
		{ "../../../..", IRef<Node>() },
		{ "a/missing/x", IRef<Node>() },
		{ "x/~", IRef<Node>() }, // x has no owner
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		EXPECT_EQ(name_of(me->get_node(c.path)), name_of(c.want));
		EXPECT_EQ(me->get_node(c.path).get_shared(), c.want.get_shared());
	}
	EXPECT_TRUE(root->get_node("..").is_null());
	EXPECT_TRUE(me->get_child_by_index(-1).is_null());
	EXPECT_TRUE(me->get_child_by_index(1).is_null());
	EXPECT_EQ(recorder.count(), 0u);

	EXPECT_TRUE(me->take_child("nope").is_null());
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' !child ' failed. returned: IRef<Node>()" });

	EXPECT_EQ(utf8_of(Node::get_node_path(child)), "/root/scene/a/sibling/child");
	EXPECT_EQ(utf8_of(Node::get_node_path(child, scene)), "/a/sibling/child");
	EXPECT_EQ(utf8_of(Node::get_node_path(child, scene, true)), "/scene/a/sibling/child");

	// The owner: a scene node above, reached through nodes it owns.
	EXPECT_TRUE(me->has_valid_owner());
	EXPECT_FALSE(me->inside_owner_scene()); // a is not owned by scene
	a->set_owner(scene);
	EXPECT_TRUE(me->inside_owner_scene());
	recorder.clear();
	x->set_owner(a);
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' !p_owner->is_type(\"SceneNode\") ' failed." });
	EXPECT_TRUE(x->get_owner().is_null());
	me->set_owner(IRef<Node>());
	EXPECT_EQ(me->get_owner().ptr(), scene.ptr());
}

TEST_F(NodeTreeTest, TakenChildrenLeaveTheSceneDeepestFirst) {
	SceneMainLoop loop;
	IRef<Node> root = make("root");
	IRef<Node> scene = pool_new(SceneNodeStandIn);
	scene->set_name("scene");
	root->add_child(scene);
	IRef<Node> a = add(scene, "a");
	add(a, "b");
	add(a, "c");
	a->set_owner(scene);
	root->set_inside_scene(true);

	TreeLog log;
	log.watch_tree(root.ptr());
	log.watch_loop(&loop);
	// Each line also tells whether the node still had a parent and owner.
	log.on_line = [&](const std::string &p_line) {
		if (p_line == "exit a")
			log.lines.back() += a->get_parent().is_null() && a->get_owner().is_null() ? " (loose)" : " (attached)";
	};
	EXPECT_EQ(scene->take_child(a).ptr(), a.ptr());
	EXPECT_EQ(log.take(), (Lines{ "exit b", "loop exit b", "exit c", "loop exit c", "exit a (loose)", "loop exit a" }));
	EXPECT_FALSE(a->is_inside_scene_tree());
	EXPECT_FALSE(a->get_child("b")->is_inside_scene_tree());
	EXPECT_TRUE(scene->is_inside_scene_tree());

	// Entering, a node's handler already sees its children inside.
	log.on_line = [&](const std::string &p_line) {
		if (p_line == "enter a")
			log.lines.back() += a->get_child("b")->is_inside_scene_tree() && a->get_child("c")->is_inside_scene_tree() ? " (children inside)" : " (children outside)";
	};
	EXPECT_FALSE(root->add_child(a));
	EXPECT_EQ(log.take(), (Lines{ "matrix b", "matrix c", "matrix a", "enter b", "loop enter b", "enter c", "loop enter c", "enter a (children inside)", "loop enter a" }));
	EXPECT_EQ(tree(root), "root(scene,a(b,c))");
}

namespace {

const float step = 1.0f / 30.0f;

// What a node named "node" with the callback bits of p_flags emits in one
// processed call of p_steps physics steps.
Lines process_lines(int p_steps, int p_flags) {
	auto line = [](Uint32 p_callback, float p_delta) {
		std::ostringstream text;
		text << "process node " << p_callback << " " << p_delta;
		return text.str();
	};
	Lines lines;
	if (p_flags & Node::CALLBACK_FLAG_NORMAL)
		lines.push_back(line(Node::CALLBACK_FLAG_NORMAL, step * p_steps));
	for (int i = 0; i < p_steps && (p_flags & Node::CALLBACK_FLAG_PHYSICS); i++)
		lines.push_back(line(Node::CALLBACK_FLAG_PHYSICS, step));
	if (p_flags & Node::CALLBACK_FLAG_POST)
		lines.push_back(line(Node::CALLBACK_FLAG_POST, step * p_steps));
	return lines;
}

// One call of a step and a half: one or two steps, by what the loop had left.
int run_steps(RecordingLoop &p_loop) {
	size_t before = p_loop.physics_times.size();
	p_loop.iteration(step * 1.5f);
	return int(p_loop.physics_times.size() - before);
}

int process_connections(const SceneMainLoop &p_loop) {
	return p_loop.frame_process_signal.get_connection_count() + p_loop.physics_process_signal.get_connection_count() + p_loop.post_frame_process_signal.get_connection_count();
}

} // namespace

TEST_F(NodeTreeTest, ProcessFollowsTheFlagsOfNodeAndLoop) {
	RecordingLoop loop; // connected to its three signals itself
	IRef<Node> root = make("root");
	IRef<Node> node = add(root, "node");
	TreeLog log;
	log.watch(node.ptr());

	node->set_process_flags(Node::MODE_FLAG_GAME | Node::CALLBACK_FLAG_PHYSICS);
	loop.set_process_flags(Node::MODE_FLAG_GAME);
	run_steps(loop);
	EXPECT_EQ(log.take(), Lines{}) << "outside the scene";
	EXPECT_EQ(process_connections(loop), 3);

	root->set_inside_scene(true);
	log.take();
	EXPECT_EQ(loop.physics_process_signal.get_connection_count(), 2);
	int steps = run_steps(loop);
	EXPECT_EQ(log.take(), process_lines(steps, Node::CALLBACK_FLAG_PHYSICS));

	loop.set_process_flags(0);
	run_steps(loop);
	EXPECT_EQ(log.take(), Lines{}) << "loop flags 0";
	loop.set_process_flags(Node::MODE_FLAG_GAME | Node::MODE_FLAG_PAUSE);
	steps = run_steps(loop);
	EXPECT_EQ(log.take(), process_lines(steps, Node::CALLBACK_FLAG_PHYSICS)) << "paused";

	// Callback bits without a mode bit connect and never emit.
	node->set_process_flags(Node::CALLBACK_FLAG_NORMAL);
	EXPECT_EQ(loop.frame_process_signal.get_connection_count(), 2);
	EXPECT_EQ(loop.physics_process_signal.get_connection_count(), 1);
	run_steps(loop);
	EXPECT_EQ(log.take(), Lines{});

	// Only the callback bits change.
	node->set_process_flags(17);
	node->set_process_callback_mode(63);
	EXPECT_EQ(node->get_process_flags(), 57);
	EXPECT_EQ(node->get_process_callback_mode(), 56);
	loop.set_process_flags(Node::MODE_FLAG_GAME);
	steps = run_steps(loop);
	EXPECT_EQ(log.take(), process_lines(steps, Node::CALLBACK_FLAG_ALL));

	// Leaving the scene disconnects all three; flags -1 (every bit) connect
	// all three once inside again.
	root->set_inside_scene(false);
	EXPECT_EQ(process_connections(loop), 3);
	EXPECT_EQ(log.take(), Lines{ "exit node" });
	node->set_process_flags(-1);
	run_steps(loop);
	EXPECT_EQ(log.take(), Lines{});
	root->set_inside_scene(true);
	EXPECT_EQ(log.take(), Lines{ "enter node" });
	EXPECT_EQ(process_connections(loop), 6);
	steps = run_steps(loop);
	EXPECT_EQ(log.take(), process_lines(steps, Node::CALLBACK_FLAG_ALL));
	node->set_process_flags(0);
	EXPECT_EQ(process_connections(loop), 3);
}

// A handler that takes its own node out of the tree, during the node's own
// process callback or one of its events, while the parent's handle is the
// node's only one: the node goes while its own signal is still emitting.
TEST_F(NodeTreeTest, HandlersMayTakeTheirOwnNodeOut) {
	RecordingLoop loop;
	loop.set_process_flags(Node::MODE_FLAG_GAME);
	IRef<Node> root = make("root");
	root->set_inside_scene(true);

	struct Case {
		const char *when;
		std::function<void(Node *)> act; // makes the node emit it
	};
	const Case cases[] = {
		{ "process node 16 0.0333333", [&](Node *) { loop.iteration(step * 1.5f); } },
		{ "enter node", [&](Node *p_node) {
			 IRef<Node> node = root->take_child(IRef<Node>(p_node));
			 root->add_child(node);
		 } },
		{ "matrix node", [&](Node *p_node) { p_node->set_local_matrix(translated(Vector3(1, 2, 3))); } },
		{ "exit child", [&](Node *) {
			 root->set_inside_scene(false);
			 root->set_inside_scene(true);
		 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.when);
		TreeLog log;
		Node *node = add(root, "node").ptr(); // the parent's handle is the only one
		IRef<Node> child = add(IRef<Node>(node), "child");
		node->set_process_flags(Node::MODE_FLAG_GAME | Node::CALLBACK_FLAG_PHYSICS);
		log.watch(node);
		log.watch(child.ptr());
		log.on_line = [&](const std::string &p_line) {
			if (p_line == c.when)
				root->remove_child(root->get_child("node"));
		};
		// The node outlives its own emission: its signal is never destroyed
		// while it calls.
		ReportRecorder recorder;
		c.act(node);
		EXPECT_EQ(recorder.count(), 0u) << recorder.messages()[0];
		EXPECT_TRUE(root->get_child("node").is_null());
		EXPECT_TRUE(child->get_parent().is_null());
		EXPECT_FALSE(child->is_inside_scene_tree());
		EXPECT_EQ(root->get_child_count(), 0);
		EXPECT_EQ(process_connections(loop), 3);
	}
}

// A handler may also take siblings out and put nodes back while a walk goes
// over them: a node that left is not walked, and none stays inside without
// being below the root.
TEST_F(NodeTreeTest, WalksSkipWhatHandlersTookOut) {
	IRef<Node> root = make("root");
	std::vector<IRef<Node>> kids;
	for (const char *name : { "k0", "k1", "k2", "k3", "k4", "k5" })
		kids.push_back(add(root, name));
	TreeLog log;
	log.watch_tree(root.ptr());
	log.on_line = [&](const std::string &p_line) {
		if (p_line == "enter k1") {
			root->remove_child(kids[2]);
			root->remove_child(kids[5]);
		}
		if (p_line == "enter k3")
			kids[1]->add_child(kids[5]);
	};
	root->set_inside_scene(true);
	EXPECT_EQ(log.take(), (Lines{ "enter k0", "enter k1", "enter k3", "matrix k5", "enter k5", "enter k4", "enter root" }));
	EXPECT_EQ(tree(root), "root(k0,k1(k5),k3,k4)");
	for (const IRef<Node> &kid : kids)
		EXPECT_EQ(kid->is_inside_scene_tree(), kid.ptr() != kids[2].ptr()) << name_of(kid);

	// The same while the matrices are invalidated.
	log.on_line = [&](const std::string &p_line) {
		if (p_line == "matrix k0")
			root->remove_child(kids[3]);
	};
	root->set_local_matrix(translated(Vector3(1, 0, 0)));
	EXPECT_EQ(log.take(), (Lines{ "matrix k0", "exit k3", "matrix k5", "matrix k1", "matrix k4", "matrix root" }));
}

// Without a loop, and after it is gone, nodes enter, leave and change their
// flags: their own events still tell, and nothing reaches a loop.
TEST_F(NodeTreeTest, NodesGoOnWithoutALoop) {
	IRef<Node> root = make("root");
	IRef<Node> node = add(root, "node");
	TreeLog log;
	log.watch_tree(root.ptr());
	node->set_process_flags(Node::MODE_FLAG_GAME | Node::CALLBACK_FLAG_ALL);
	root->set_inside_scene(true);
	EXPECT_EQ(log.take(), (Lines{ "enter node", "enter root" }));

	{
		RecordingLoop loop;
		loop.set_process_flags(Node::MODE_FLAG_GAME);
		node->set_process_flags(Node::MODE_FLAG_GAME | Node::CALLBACK_FLAG_POST);
		loop.iteration(0.04f);
		EXPECT_EQ(log.take(), Lines{ "process node 32 0.0333333" });
		EXPECT_EQ(loop.post_frame_process_signal.get_connection_count(), 2);
	}
	// The loop went with the node connected and inside.
	ReportRecorder recorder;
	node->set_process_flags(Node::MODE_FLAG_GAME | Node::CALLBACK_FLAG_NORMAL);
	root->set_inside_scene(false);
	root->set_inside_scene(true);
	EXPECT_EQ(log.take(), (Lines{ "exit node", "exit root", "enter node", "enter root" }));
	EXPECT_EQ(recorder.count(), 0u);

	// A new loop: the node connects to it at its next change.
	RecordingLoop next;
	next.set_process_flags(Node::MODE_FLAG_GAME);
	next.iteration(0.04f);
	EXPECT_EQ(log.take(), Lines{});
	node->set_process_flags(Node::MODE_FLAG_GAME | Node::CALLBACK_FLAG_NORMAL);
	next.iteration(0.04f);
	EXPECT_EQ(log.take(), Lines{ "process node 8 0.0333333" });
}

// A child lives as long as its parent: releasing the root releases the
// tree, and a child held elsewhere outlives it with no parent left.
TEST_F(NodeTreeTest, ChildrenGoWithTheirParent) {
	IRef<Node> kept;
	WeakRef<Node> dropped;
	{
		IRef<Node> root = make("root");
		kept = add(root, "kept");
		add(kept, "grandchild");
		IRef<Node> lost = add(root, "lost");
		dropped = WeakRef<Node>(lost);
	}
	EXPECT_TRUE(dropped.is_null());
	EXPECT_TRUE(kept->get_parent().is_null());
	EXPECT_EQ(tree(kept), "kept(grandchild)");
	IRef<Node> again = make("again");
	EXPECT_FALSE(again->add_child(kept));
	EXPECT_EQ(tree(again), "again(kept(grandchild))");
}

TEST_F(NodeTreeTest, OutsideInputGivesResultsOrReports) {
	IRef<Node> root = make("root");
	IRef<Node> a = add(root, "a");

	// Paths of ten thousand steps.
	std::string here, up, down;
	for (int i = 0; i < 10000; i++) {
		here += "./";
		up += "../";
		down += "a/";
	}
	EXPECT_EQ(a->get_node(String::from_utf8(here.c_str())).ptr(), a.ptr());
	EXPECT_TRUE(a->get_node(String::from_utf8(up.c_str())).is_null());
	EXPECT_TRUE(root->get_node(String::from_utf8(down.c_str())).is_null());
	EXPECT_EQ(root->get_node(String::from_utf8(("/" + std::string(10000, '/') + "a").c_str())).ptr(), a.ptr());

	// Names of any text: what has no slash is taken as it is.
	ReportRecorder recorder;
	const String::CharType odd[] = { 0xD800, 0x0001, 'x', 0xFFFF, 0 };
	const String names[] = { String(odd), String::from_utf8("\xe2\x80\xae~"), String(".."), String("."), String(" "), String(std::string(5000, 'n').c_str()) };
	for (const String &name : names) {
		a->set_name(name);
		EXPECT_TRUE(a->get_name() == name);
		EXPECT_EQ(root->get_child(name).get_shared(), (name == "." ? root : name == ".." ? IRef<Node>() : a).get_shared()) << utf8_of(name);
	}
	EXPECT_EQ(recorder.count(), 0u);
	a->set_name(String("/"));
	EXPECT_EQ(recorder.count(), 1u);
}

// The name add_child gives is the first of base, base.0, base.1, ... that no
// child has, however the children came and went: checked against a plain
// scan of the names, over a long run of adds, removals and renames among
// names that collide on purpose (numbered names given outright included).
TEST_F(NodeTreeTest, UniqueNamesAgreeWithAScanOfTheChildren) {
	IRef<Node> parent = make("parent");
	std::vector<IRef<Node>> kids;
	std::set<std::string> taken;
	const char *const bases[] = { "W", "W", "W", "W.0", "W.1", "W.3", "W.01", "W.0.0", "", "Node.2", "W.", "W.-1" };
	std::mt19937 random(40);
	auto pick = [&](size_t p_count) { return size_t(random() % p_count); };
	auto expected = [&](const std::string &p_base) {
		if (!taken.count(p_base))
			return p_base;
		for (int k = 0;; k++) {
			std::string candidate = p_base + "." + std::to_string(k);
			if (!taken.count(candidate))
				return candidate;
		}
	};

	for (int op = 0; op < 4000; op++) {
		SCOPED_TRACE(op);
		size_t what = pick(10);
		if (what < 5 || kids.empty()) {
			std::string base = bases[pick(sizeof(bases) / sizeof(bases[0]))];
			std::string want = expected(base.empty() ? "Node" : base);
			IRef<Node> kid = make(base.c_str());
			ASSERT_FALSE(parent->add_child(kid));
			ASSERT_EQ(name_of(kid), want);
			taken.insert(want);
			kids.push_back(kid);
		} else if (what < 8) {
			size_t i = pick(kids.size());
			taken.erase(name_of(kids[i]));
			parent->remove_child(kids[i]);
			kids.erase(kids.begin() + long(i));
		} else {
			IRef<Node> kid = kids[pick(kids.size())];
			std::string name = std::string(bases[pick(sizeof(bases) / sizeof(bases[0]))]) + "." + std::to_string(pick(4));
			if (!taken.count(name)) {
				taken.erase(name_of(kid));
				taken.insert(name);
			}
			kid->set_name(String::from_utf8(name.c_str()));
		}
	}
	ASSERT_EQ(parent->get_child_count(), int(kids.size()));
	for (const IRef<Node> &kid : kids)
		EXPECT_EQ(parent->get_child(kid->get_name()).ptr(), kid.ptr());
}
