/*
 * Reports node and loop activity as lines of text, and builds, prints and compares what node tests
 * need. Signals reach the log's handlers, which format a line and pass it to add, the one place
 * that stores it and notifies the test. Lines pile up until take empties the log.
 */
#include "tests/scene/node_test_support.h"

#include <cmath>
#include <sstream>

// Indexed directly by the event's enum value, so the order here must match Node::EventType.
static const char *const event_names[] = { "matrix", "deleted", "owner", "configure", "enter", "exit" };

void TreeLog::add(const std::string &p_line) {
	lines.push_back(p_line);
	// The line is stored first, so the callback already finds it in lines.
	if (on_line)
		on_line(p_line);
}

void TreeLog::on_event(Node::EventType p_event, Node *p_node) {
	add(std::string(event_names[p_event]) + " " + utf8_of(p_node->get_name()));
}

void TreeLog::on_process(Uint32 p_callback, float p_delta, Node *p_node) {
	std::ostringstream line;
	line << "process " << utf8_of(p_node->get_name()) << " " << p_callback << " " << p_delta;
	add(line.str());
}

void TreeLog::on_loop_enter(IRef<Node> p_node) {
	add("loop enter " + utf8_of(p_node->get_name()));
}

void TreeLog::on_loop_exit(IRef<Node> p_node) {
	add("loop exit " + utf8_of(p_node->get_name()));
}

void TreeLog::watch(Node *p_node) {
	// The signal carries no sender, so the node is bound as the handler's last argument, which
	// lets one log tell many nodes apart.
	p_node->event_signal.connect(Method1<Node::EventType>(Method2<Node::EventType, Node *>(this, &TreeLog::on_event), p_node));
	p_node->process_signal.connect(Method2<Uint32, float>(Method3<Uint32, float, Node *>(this, &TreeLog::on_process), p_node));
}

// Connects the nodes present now; children added later need a watch of their own.
void TreeLog::watch_tree(Node *p_node) {
	watch(p_node);
	for (int i = 0; i < p_node->get_child_count(); i++)
		watch_tree(p_node->get_child_by_index(i).ptr());
}

void TreeLog::watch_loop(SceneMainLoop *p_loop) {
	p_loop->node_enter_scene_signal.connect(Method1<IRef<Node>>(this, &TreeLog::on_loop_enter));
	p_loop->node_exit_scene_signal.connect(Method1<IRef<Node>>(this, &TreeLog::on_loop_exit));
}

std::vector<std::string> TreeLog::take() {
	std::vector<std::string> taken;
	taken.swap(lines);
	return taken;
}

IRef<Node> NodeTest::add(const IRef<Node> &p_parent, const char *p_name) {
	IRef<Node> child = make(p_name);
	// add_child returns false on success. A refusal marks the test failed but does not stop it,
	// and the child is still returned.
	EXPECT_FALSE(p_parent->add_child(child)) << p_name;
	return child;
}

// Recurses depth first; a leaf gives its bare name, without parentheses.
std::string NodeTest::tree(const IRef<Node> &p_node) {
	std::string text = name_of(p_node);
	int count = p_node->get_child_count();
	if (count == 0)
		return text;
	text += "(";
	for (int i = 0; i < count; i++)
		text += (i ? "," : "") + tree(p_node->get_child_by_index(i));
	return text + ")";
}

void DrawingTest::SetUp() {
	NodeTest::SetUp();
	renderer = pool_new(IndexingRenderer);
}

void DrawingTest::TearDown() {
	// The renderer comes from the pool, so it goes before the base fixture's TearDown. A test that
	// deletes it earlier must null the pointer, or it would be deleted twice here.
	if (renderer)
		pool_delete(renderer);
	NodeTest::TearDown();
}

Matrix4 translated(const Vector3 &p_by) {
	Matrix4 m;
	m.set_translation(p_by);
	return m;
}

static std::string text_of(const Matrix4 &p_m) {
	std::ostringstream text;
	for (int c = 0; c < 4; c++) {
		text << (c ? " | " : "[");
		for (int r = 0; r < 4; r++)
			text << (r ? " " : "") << p_m.get(c, r);
	}
	return text.str() + "]";
}

::testing::AssertionResult near(const Matrix4 &p_got, const Matrix4 &p_want) {
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++) {
			// Written as a negated <= so that a NaN element, which fails every comparison, counts
			// as a mismatch.
			if (!(std::fabs(p_got.get(c, r) - p_want.get(c, r)) <= 1e-4f))
				return ::testing::AssertionFailure() << "got " << text_of(p_got) << ", want " << text_of(p_want);
		}
	}
	return ::testing::AssertionSuccess();
}

::testing::AssertionResult near(const Vector3 &p_got, const Vector3 &p_want) {
	// Both matrices differ only in translation, so the matrix tolerance applies to each component,
	// and a failure prints whole matrices.
	return near(translated(p_got), translated(p_want));
}
