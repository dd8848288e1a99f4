// Dead references: script values whose engine object is gone.
//
// A script value of an engine object is a tolua++ userdata holding the
// object's address. When the object goes, however it goes - a script's
// `delete`, Lua collecting a value it owned, or its owner, container or
// window freeing it - each such value dies: its address becomes null and
// its metatable one that names its class and raises on any use,
//
//   attempt to use 'set_text' of a deleted object (GUI::Button)
//
// and no wrapper takes it as an argument any more (its type reads
// "GUI::Button (deleted object)"). A live value costs nothing more: the
// wrappers' own type test is what refuses a dead one.
//
// Who tells of an end:
//   script_destroy (binding_support.h)    delete and the collectors, with
//                                         the userdata in hand
//   notify_object_gone (gone_notice.h)    the destructors of IObj, the GUI's
//                                         Frame, Window, Container::Element,
//                                         TreeItem and RangeBase, SpatialObject,
//                                         PhysicsBody, Physics,
//                                         Corvelle::MapData and Floor, for
//                                         each state watched on the
//                                         destroying thread:
//                                         the value is found in tolua++'s
//                                         table of userdata by address
//                                         ("tolua_ubox") of the class tree
//                                         the notice names
// Values that point into an object - a field of class type (a signal
// member, `b.pressed_signal`), an element of an array field, the array
// itself - were tied to the object when they were pushed and die with it.
// So do the values a container hands out: a list's nodes (its iterators)
// are tied to the list and an element reached through a node to the node;
// a table's entries to the table. The wrappers that free such memory for a
// script (a list's erase and clear, a table's) kill what was tied to it.
//
// States belong to the thread that opened them and are closed there.
#pragma once

#include "types/list.h"
#include "types/table.h"

#include <algorithm>
#include <cstddef>
#include <vector>

struct lua_State;

// From now on the engine's notices reach p_state's values. The registration
// calls it first, before any value exists; once is enough, more do nothing.
void script_watch_state(lua_State *p_state);

// tolua++ gives a class, when it is mapped, the table of values by address
// that its base has then; a class mapped before its base had one keeps a
// table of its own, so the values of one tree could sit in several tables
// and a notice, which looks in the tree's, would miss some (a container's,
// say). Called once every class is mapped: each class of a tree that the
// notices name takes the tree's table.
void script_share_family_tables(lua_State *p_state);

// The value at p_index dies (above): it leaves tolua++'s tables, and the
// values tied to its object die with it. Anything but a live engine value
// is left alone.
void script_kill_value(lua_State *p_state, int p_index);

// script_kill_value for the value at p_index that keeps its value inside
// its userdata (lua_kept_values.h) and is being finalized by its class's
// collector, whose metatable is the value's: p_dead is the index of the
// metatable of that class's dead values (script_push_dead_metatable). Its
// address is not looked for in tolua++'s table of the values Lua owns: a
// kept value never enters it (no wrapper registers one there, and
// tolua.takeownership leaves kept values to their userdata).
void script_kill_kept_value(lua_State *p_state, int p_index, int p_dead);

// Pushes the metatable of the dead values of p_type.
void script_push_dead_metatable(lua_State *p_state, const char *p_type);

// The object at p_object, of the class tree p_family, is gone: each value of
// it in p_state dies, and every value tied to it. Its address also leaves
// tolua++'s table of the values Lua owns ("tolua_gc").
void script_object_gone(lua_State *p_state, const void *p_object, const char *p_family);

// The object at p_object, of the class tree p_family, is being destroyed and
// is only a p_class from now on (notify_object_narrowed): its value in
// p_state, when the script holds it as a class derived from p_class, takes
// p_class's metatable, so a method of the gone parts raises an argument
// error instead of reaching freed memory. The value keeps its peer (a Lua
// class's fields and methods) and dies under the type it had.
void script_object_narrowed(lua_State *p_state, const void *p_object, const char *p_family, const char *p_class);

// Pushes p_member, a field of class type inside the object of the userdata
// at index 1 (a variable's getter), tied to that object.
void script_push_member(lua_State *p_state, void *p_member, const char *p_type);
// The same for a field of p_owner (an array element's getter).
void script_push_member_of(lua_State *p_state, const void *p_owner, void *p_member, const char *p_type);

// Pushes p_node, a node of the container p_owner (a list's iterator), tied to
// p_owner; the value remembers p_owner, so that the nodes reached from it
// (script_push_sibling) are tied to the same container.
void script_push_node_of(lua_State *p_state, const void *p_owner, void *p_node, const char *p_type);
// Pushes p_node, reached from the node value at index 1 (an iterator's
// next), tied to that value's container. Never to the value itself: a
// script takes the next node before it erases the one it holds.
void script_push_sibling(lua_State *p_state, void *p_node, const char *p_type);

// Every value tied to p_owner dies (a container a script emptied), with the
// values tied to each in turn; p_owner's own values stay.
void script_kill_members(lua_State *p_state, const void *p_owner);

// Whether any value is tied to p_owner.
bool script_has_members(lua_State *p_state, const void *p_owner);
// Every value tied to p_owner whose address is not among the p_count
// addresses at p_kept (sorted) dies.
void script_kill_members_except(lua_State *p_state, const void *p_owner, const void *const *p_kept, size_t p_count);

// After an engine call that was handed a script's list or table to fill (a
// non-const reference or pointer: it may have cleared or rebuilt it), the
// values tied to the container whose node or entry is no longer in it die,
// with what was tied to them; those of nodes and entries still in it stay,
// so a call that only appends leaves a script's iterators working. A
// container no script value is tied to costs one lookup, no walk.
template <class T>
void script_kill_lost_members(lua_State *p_state, const List<T> *p_list) {
	if (!p_list || !script_has_members(p_state, p_list))
		return;
	std::vector<const void *> kept;
	for (const typename List<T>::Iterator *node = p_list->begin(); node; node = node->next())
		kept.push_back(node);
	std::sort(kept.begin(), kept.end());
	script_kill_members_except(p_state, p_list, kept.data(), kept.size());
}

template <class K, class V>
void script_kill_lost_members(lua_State *p_state, const Table<K, V> *p_table) {
	if (!p_table || !script_has_members(p_state, p_table))
		return;
	std::vector<const void *> kept;
	for (const K *key = p_table->next(nullptr); key; key = p_table->next(key))
		kept.push_back(p_table->getptr(*key));
	std::sort(kept.begin(), kept.end());
	script_kill_members_except(p_state, p_table, kept.data(), kept.size());
}
