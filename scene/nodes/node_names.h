// NodeNames: the names of one node's children, which are unique among
// them. It answers which child has a name and which name add_child gives a
// child whose name is taken, without walking the children: trees built by
// stored scenes and scripts can give one node thousands of them.
//
// unique(base) is base itself when no child has it, else base.k with the
// smallest k >= 0 such that no child is named base.k (k in decimal). To
// answer in constant time on average, each base that had to be numbered
// keeps a series: `next`, below which every k is either taken or waits in
// the series' heap of freed numbers. A numbered name that leaves (a child
// taken out or renamed) puts its number in the heap when it is below
// `next`; a number above it is met again by the scan from `next`. Heap
// entries are checked against the names when they come up, so a number
// taken again meanwhile (a child given that name outright) is skipped.
//
// Owns memory only while it holds a name; clear() gives everything back.
#pragma once

#include "types/string/rstring.h"
#include "types/table.h"

class Node;

class NodeNames {
	struct Series {
		int next = 0; // every k below it is taken or in `freed`
		int *freed = nullptr; // min-heap of numbers given back, from the static pool
		int freed_count = 0;
		int freed_capacity = 0;

		bool push(int p_k);
		int top() const { return freed[0]; }
		void pop();
		~Series();
	};

	Table<String, Node *> nodes; // name -> child
	Table<String, Series *> series; // base -> its numbering, once a base was taken

	// The series of p_name's base when p_name is a numbered name (base.k,
	// k in canonical decimal below 10^9) of a base that has one.
	Series *series_of(const String &p_name, int &r_k);
	// Gives the series exactly the free numbers below its `next`, once its
	// heap has grown far past them.
	void compact(const String &p_base, Series *p_series);

public:
	Node *find(const String &p_name) const;
	bool has(const String &p_name) const { return nodes.has(p_name); }
	// p_name must be free.
	void add(const String &p_name, Node *p_node);
	void remove(const String &p_name);
	// The name add_child gives a child named p_base; reserves nothing.
	String unique(const String &p_base);
	void clear();

	NodeNames() {}
	NodeNames(const NodeNames &) = delete;
	NodeNames &operator=(const NodeNames &) = delete;
	~NodeNames() { clear(); }
};
