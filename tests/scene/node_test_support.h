// Test support for nodes: trees built by name, a log of what nodes and the
// loop tell, and the stand-ins the tests need for classes of other parts.
//
// NodeTest: SceneTest (pools, registry, broad-phase hook, metrics emptied)
// plus `make(name)` (or `make<Type>(name)`), a new node held by a handle as
// the engine holds nodes,
// and `tree(node)`, the subtree as text: "root(a(b),c)".
//
// TreeLog: a receiver that appends what it hears to `lines`:
//   "enter a" / "exit a" / "matrix a" / "owner a"  (the node's event_signal)
//   "loop enter a" / "loop exit a"                 (the loop's node signals)
//   "process a 16 0.0333333"                       (the node's process_signal)
// with `on_line`, when set, run after each line (a test reacts there).
//
// DrawingTest: NodeTest with `renderer`, the recording renderer and its
// real DefaultIndexer (the renderer singleton), made before each test and
// deleted after it, unless the test already did (and left it null).
//
// SceneNodeStandIn: a node that answers "SceneNode", which set_owner asks
// of an owner.
//
// ChangeLog: the paths an object's property_changed_signal carries.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "scene/nodes/node.h"
#include "tests/render/support/indexing_renderer.h"
#include "tests/scene/scene_test_support.h"
#include "tests/support/test_text.h"

class SceneNodeStandIn : public Node {
public:
	String get_type() const override { return "SceneNode"; }
	bool is_type(const String &p_type) const override { return p_type == "SceneNode" || Node::is_type(p_type); }
};

class ChangeLog : public SignalTarget {
public:
	std::vector<std::string> paths;
	void on_changed(const String &p_path) { paths.push_back(utf8_of(p_path)); }
	void watch(IAPI *p_obj) { p_obj->property_changed_signal.connect(Method1<const String &>(this, &ChangeLog::on_changed)); }
};

class TreeLog : public SignalTarget {
	void on_event(Node::EventType p_event, Node *p_node);
	void on_process(Uint32 p_callback, float p_delta, Node *p_node);
	void on_loop_enter(IRef<Node> p_node);
	void on_loop_exit(IRef<Node> p_node);
	void add(const std::string &p_line);

public:
	std::vector<std::string> lines;
	std::function<void(const std::string &)> on_line;

	// The node's events and process signal.
	void watch(Node *p_node);
	// Each node of the subtree, parents first.
	void watch_tree(Node *p_node);
	// The loop's two node signals.
	void watch_loop(SceneMainLoop *p_loop);
	// The lines so far, and an empty log.
	std::vector<std::string> take();
};

class NodeTest : public SceneTest {
protected:
	template <class T = Node>
	static IRef<T> make(const char *p_name) {
		IRef<T> node = pool_new(T);
		node->set_name(p_name);
		return node;
	}
	// p_child added under p_parent, which must accept it.
	static IRef<Node> add(const IRef<Node> &p_parent, const char *p_name);
	static std::string tree(const IRef<Node> &p_node);
	static std::string name_of(const IRef<Node> &p_node) { return p_node.is_null() ? "null" : utf8_of(p_node->get_name()); }
};

class DrawingTest : public NodeTest {
protected:
	IndexingRenderer *renderer = nullptr;

	void SetUp() override;
	void TearDown() override;
};

Matrix4 translated(const Vector3 &p_by);
// Within 1e-4 per element.
::testing::AssertionResult near(const Matrix4 &p_got, const Matrix4 &p_want);
::testing::AssertionResult near(const Vector3 &p_got, const Vector3 &p_want);
