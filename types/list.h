// The engine's doubly linked list. Callers walk it through its nodes
// (begin(), then next()) and remove an element by handing its node back to
// erase(); nodes never move, so a node pointer stays valid until that node is
// erased or the list is cleared or destroyed.
//
// An empty list is one null pointer and owns no memory: the bookkeeping
// record (first node, last node, count) is made by the first insertion and
// freed as soon as the last element goes, whichever way it goes.
//
// Invariants: `_data` is null exactly when the list has no element; the first
// node's previous and the last node's next pointer are null; following next
// pointers from the first node visits `size_cache` nodes and ends at the last;
// every node's owner is its list's record, so a node of another list is never
// unlinked. Not safe for concurrent use.
#pragma once

#include "os/memory.h"
#include "types/fail_value.h"

template <class T>
class List {
	struct _Data;

public:
	class Iterator {
		friend class List<T>;

		T value;
		Iterator *next_ptr = nullptr;
		Iterator *prev_ptr = nullptr;
		_Data *data = nullptr; // the record of the owning list

	public:
		// Null after the last node.
		Iterator *next() { return next_ptr; }
		const Iterator *next() const { return next_ptr; }
		T &get() { return value; }
		const T &get() const { return value; }
		void set(const T &p_value) { value = p_value; }

		Iterator() :
				value() {}
	};

private:
	struct _Data {
		Iterator *first = nullptr;
		Iterator *last = nullptr;
		Sint32 size_cache = 0;

		// Takes p_node out of the chain; its own pointers are left as they were.
		void unlink(Iterator *p_node) {
			if (p_node->prev_ptr)
				p_node->prev_ptr->next_ptr = p_node->next_ptr;
			else
				first = p_node->next_ptr;
			if (p_node->next_ptr)
				p_node->next_ptr->prev_ptr = p_node->prev_ptr;
			else
				last = p_node->prev_ptr;
		}

		bool erase(Iterator *p_node) {
			if (!p_node || p_node->data != this)
				return false;
			unlink(p_node);
			pool_delete(p_node);
			size_cache--;
			return true;
		}
	};

	_Data *_data = nullptr;

	// The node at p_index, or null after reporting a bad index.
	Iterator *find_node(int p_index) const {
		Iterator *aux = nullptr;
		FAIL_IF_V(p_index<0 || p_index>=size(), aux);
		Iterator *node = _data->first;
		for (int i = 0; i < p_index && node; i++)
			node = node->next_ptr;
		if (!node) {
			// The count disagrees with the chain: there is no element to give.
			report_error(__FILE__, __LINE__, "Method/Function Failed, returning: *((T*)0)");
		}
		return node;
	}

	void link_before(Iterator *p_node, Iterator *p_before) {
		p_node->next_ptr = p_before;
		p_node->prev_ptr = p_before->prev_ptr;
		if (p_before->prev_ptr)
			p_before->prev_ptr->next_ptr = p_node;
		else
			_data->first = p_node;
		p_before->prev_ptr = p_node;
	}

	// Quicksort by relinking: values never move, so callers' node pointers
	// keep their values.
	void sort_range(Iterator *p_first, Iterator *p_last);

	// A node holding p_value for the list's record, made here for the first
	// element, or null (the list then stays unchanged: a record made for the
	// node alone is freed again). The caller links the node in.
	Iterator *new_node(const T &p_value) {
		bool made_record = false;
		if (!_data) {
			_data = pool_new(_Data);
			if (!_data)
				return nullptr;
			made_record = true;
		}
		Iterator *node = pool_new(Iterator);
		if (!node) {
			if (made_record) {
				pool_delete(_data);
				_data = nullptr;
			}
			return nullptr;
		}
		node->value = p_value;
		node->data = _data;
		return node;
	}

public:
	Iterator *begin() { return _data ? _data->first : nullptr; }
	const Iterator *begin() const { return _data ? _data->first : nullptr; }

	int size() const { return _data ? _data->size_cache : 0; }
	bool empty() const { return !_data || _data->size_cache == 0; }

	// The new node, which stays valid until it is erased (so its owner can
	// unlink it later without a search); null when the pool gave nothing.
	Iterator *push_back(const T &p_value) {
		Iterator *node = new_node(p_value);
		if (!node)
			return nullptr;
		node->prev_ptr = _data->last;
		if (_data->last)
			_data->last->next_ptr = node;
		_data->last = node;
		if (!_data->first)
			_data->first = node;
		_data->size_cache++;
		return node;
	}

	void push_front(const T &p_value) {
		Iterator *node = new_node(p_value);
		if (!node)
			return;
		node->next_ptr = _data->first;
		if (_data->first)
			_data->first->prev_ptr = node;
		_data->first = node;
		if (!_data->last)
			_data->last = node;
		_data->size_cache++;
	}

	// False for a null node or one of another list; both lists stay as they were.
	bool erase(Iterator *p_node) {
		if (!_data)
			return false;
		bool erased = _data->erase(p_node);
		if (_data->size_cache == 0) {
			pool_delete(_data);
			_data = nullptr;
		}
		return erased;
	}

	// Moves the node to the end of its list; the node, and every pointer to
	// it, stays valid. False for a null node or one of another list, which
	// stays where it is.
	bool move_to_back(Iterator *p_node) {
		if (!_data || !p_node || p_node->data != _data)
			return false;
		if (_data->last == p_node)
			return true;
		_data->unlink(p_node);
		p_node->next_ptr = nullptr;
		p_node->prev_ptr = _data->last;
		_data->last->next_ptr = p_node;
		_data->last = p_node;
		return true;
	}

	void clear() {
		while (begin())
			erase(begin());
	}

	// A bad index reports and yields the type's fail value (see fail_value.h).
	T &operator[](int p_index) {
		Iterator *node = find_node(p_index);
		return node ? node->value : fail_value<T>();
	}
	const T &operator[](int p_index) const {
		Iterator *node = find_node(p_index);
		return node ? node->value : fail_value<T>();
	}

	// Ascending by T's <; equal values keep no particular order.
	void sort() {
		if (_data && _data->first != _data->last)
			sort_range(_data->first, _data->last);
	}

	List &operator=(const List &p_other) {
		if (this == &p_other)
			return *this;
		clear();
		for (const Iterator *node = p_other.begin(); node; node = node->next())
			push_back(node->get());
		return *this;
	}

	List() {}
	List(const List &p_other) { *this = p_other; }
	~List() {
		clear();
		if (_data) {
			FAIL_IF(_data->size_cache);
			pool_delete(_data);
		}
	}
};

template <class T>
void List<T>::sort_range(Iterator *p_first, Iterator *p_last) {
	while (p_first != p_last) {
		// The range's first node is the pivot. Every later node that is
		// smaller moves in front of the node moved before it (in front of the
		// pivot for the first), so the smaller ones gather ahead of the pivot.
		Iterator *pivot = p_first;
		Iterator *frontmost = nullptr;
		Iterator *last_kept = nullptr;
		int moved = 0, kept = 0;
		Iterator *node = pivot->next_ptr;
		while (node) {
			Iterator *following = node->next_ptr;
			bool at_end = node == p_last;
			if (node->value < pivot->value) {
				_data->unlink(node);
				link_before(node, frontmost ? frontmost : pivot);
				frontmost = node;
				moved++;
			} else {
				last_kept = node;
				kept++;
			}
			if (at_end)
				break;
			node = following;
		}

		// The two sides are disjoint: sorting one never relinks the other's
		// nodes or ends. Recursing into the smaller side and looping on the
		// larger keeps the stack depth logarithmic on ordered input.
		Iterator *front_first = frontmost;
		Iterator *front_last = pivot->prev_ptr;
		Iterator *back_first = pivot->next_ptr;
		Iterator *back_last = last_kept;
		if (!moved && !kept)
			return;
		if (moved <= kept) {
			if (moved)
				sort_range(front_first, front_last);
			p_first = back_first;
			p_last = back_last;
		} else {
			if (kept)
				sort_range(back_first, back_last);
			p_first = front_first;
			p_last = front_last;
		}
	}
}
