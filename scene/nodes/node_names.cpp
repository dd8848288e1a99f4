/*
 * Keeps two tables in step, one of names and one of numberings by base. unique picks a name
 * without claiming it, add then moves the numbering past it, and remove gives the number back. The
 * name table has the last word: a number from the heap or the scan is handed out only after a
 * lookup finds it free.
 */
#include "scene/nodes/node_names.h"

#include "os/memory.h"

enum {
	MAX_NUMBER_DIGITS = 9, // numbers of more digits are never given: no series reaches 10^9
};

static String numbered(const String &p_base, int p_k) {
	return p_base + String::CharType('.') + String::num(p_k);
}

// base.k with k written as String::num writes it: digits only, no leading
// zero but for 0 itself.
static bool split_numbered(const String &p_name, String &r_base, int &r_k) {
	const String::CharType *units = p_name.c_str();
	int length = p_name.length();
	int dot = length - 1;
	// The last dot splits the name: "a.b.12" gives base "a.b" and 12, while "a.012" is refused.
	// Nine digits at most keep k within an int.
	while (dot >= 0 && units[dot] != '.')
		dot--;
	int digits = length - dot - 1;
	if (dot < 0 || digits < 1 || digits > MAX_NUMBER_DIGITS)
		return false;
	if (digits > 1 && units[dot + 1] == '0')
		return false;
	int k = 0;
	for (int i = dot + 1; i < length; i++) {
		if (units[i] < '0' || units[i] > '9')
			return false;
		k = k * 10 + (units[i] - '0');
	}
	r_base = p_name.left(dot);
	r_k = k;
	return true;
}

bool NodeNames::Series::push(int p_k) {
	if (freed_count == freed_capacity) {
		int grown = freed_capacity ? freed_capacity * 2 : 8;
		void *block = freed ? Memory::realloc_static(freed, grown * int(sizeof(int))) : Memory::alloc_static(grown * int(sizeof(int)), POOL_DESCRIPTION("int[]"));
		if (!block)
			return false;
		// Stored only once the block is there, so a failed growth leaves the heap as it was.
		freed = static_cast<int *>(block);
		freed_capacity = grown;
	}
	int i = freed_count++;
	// Larger parents move down until p_k fits: pushing 1 on {2, 5, 3} gives {1, 2, 3, 5}.
	while (i > 0 && freed[(i - 1) / 2] > p_k) {
		freed[i] = freed[(i - 1) / 2];
		i = (i - 1) / 2;
	}
	freed[i] = p_k;
	return true;
}

void NodeNames::Series::pop() {
	// The last entry refills the root, sinking below smaller children: {1, 4, 2} becomes {2, 4}.
	int moved = freed[--freed_count];
	int i = 0;
	while (true) {
		int child = 2 * i + 1;
		if (child >= freed_count)
			break;
		if (child + 1 < freed_count && freed[child + 1] < freed[child])
			child++;
		if (freed[child] >= moved)
			break;
		freed[i] = freed[child];
		i = child;
	}
	if (freed_count > 0)
		freed[i] = moved;
}

NodeNames::Series::~Series() {
	if (freed)
		Memory::free_static(freed);
}

NodeNames::Series *NodeNames::series_of(const String &p_name, int &r_k) {
	String base;
	if (series.empty() || !split_numbered(p_name, base, r_k))
		return nullptr;
	Series **found = series.getptr(base);
	return found ? *found : nullptr;
}

void NodeNames::compact(const String &p_base, Series *p_series) {
	p_series->freed_count = 0;
	// Rising k keeps the heap ordered without any moves.
	for (int k = 0; k < p_series->next; k++) {
		if (!nodes.has(numbered(p_base, k)) && !p_series->push(k)) {
			// Out of memory: scan from here instead, which finds the same.
			p_series->next = k;
			return;
		}
	}
}

Node *NodeNames::find(const String &p_name) const {
	Node *const *found = nodes.getptr(p_name);
	return found ? *found : nullptr;
}

void NodeNames::add(const String &p_name, Node *p_node) {
	nodes.set(p_name, p_node);
	int k;
	Series *s = series_of(p_name, k);
	if (!s)
		return;
	// Only the top can be dropped cheaply; a number taken from deeper stays behind as a stale
	// entry.
	if (s->freed_count > 0 && s->top() == k)
		s->pop();
	else if (k == s->next)
		s->next++;
}

void NodeNames::remove(const String &p_name) {
	if (!nodes.erase(p_name))
		return;
	if (nodes.empty()) {
		clear();
		return;
	}
	int k;
	Series *s = series_of(p_name, k);
	if (!s || k >= s->next)
		return;
	// Lost from the heap, the number would never be given again: the scan
	// from it finds it instead.
	if (!s->push(k))
		s->next = k;
}

String NodeNames::unique(const String &p_base) {
	if (!nodes.has(p_base))
		return p_base;
	Series **found = series.getptr(p_base);
	Series *s = found ? *found : nullptr;
	if (!s) {
		s = pool_new(Series);
		if (s)
			series.set(p_base, s);
		// The second test catches a table that could not store the series, which would otherwise
		// leak.
		if (!s || !series.has(p_base)) {
			// No memory for a series: number from 0, as without one.
			if (s)
				pool_delete(s);
			int k = 0;
			while (nodes.has(numbered(p_base, k)))
				k++;
			return numbered(p_base, k);
		}
	}
	// Stale entries can pile up as duplicates. With next at 3, more than 22 entries trigger a
	// rebuild, which leaves at most 3.
	if (s->freed_count > 2 * s->next + 16)
		compact(p_base, s);
	while (s->freed_count > 0) {
		String candidate = numbered(p_base, s->top());
		if (!nodes.has(candidate))
			return candidate;
		s->pop();
	}
	while (nodes.has(numbered(p_base, s->next)))
		s->next++;
	return numbered(p_base, s->next);
}

void NodeNames::clear() {
	// The table holds bare pointers, so each series is deleted before the entries go.
	for (const String *key = series.next(nullptr); key; key = series.next(key))
		pool_delete(series.get(*key));
	series.clear();
	nodes.clear();
}
