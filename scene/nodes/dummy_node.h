// DummyNode: a node with nothing of its own, for what only needs a place in
// the tree (a pivot, a group, a marker). Unlike Node it is a persistent type
// the object database and scripts create by name.
#pragma once

#include "scene/nodes/node.h"

class DummyNode : public Node {
public:
	static String get_type_static() { return "DummyNode"; }
	String get_type() const override { return get_type_static(); }
	bool is_type(const String &p_type) const override { return p_type == get_type_static() || Node::is_type(p_type); }
};
