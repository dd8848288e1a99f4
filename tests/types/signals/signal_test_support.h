// Test support for the signal tests: a pool fixture that can refuse chosen
// allocations and remembers every description, and a share-counted datum
// that copies, shares and releases like the script runtime's slots.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/memory.h"
#include "tests/support/pool_fixture.h"
#include "types/string/rstring.h"

class SignalPoolTest : public FailingPoolTest {
protected:
	// Refuses the allocation p_ahead calls from now (0: the next one) and
	// every later one.
	void fail_after(int p_ahead) { pool->fail_from = pool->allocations + p_ahead; }
	void stop_failing() { pool->fail_from = -1; }
};

// A datum that shares one count among its copies: construction from a value
// makes a count of 1, each copy adds 1, each release takes 1, and the value is
// dropped (counted in `dropped`) when the count reaches 0. An empty datum
// copies as empty. The count lives in the static pool.
class SharedDatum {
	int *count = nullptr; // null: empty
	int value = 0;

	void release() {
		if (!count)
			return;
		(*count)--;
		if (*count == 0) {
			dropped++;
			pool_delete(count);
		}
		count = nullptr;
	}
	void share(const SharedDatum &p_other) {
		if (!p_other.count)
			return;
		count = p_other.count;
		value = p_other.value;
		(*count)++;
	}

public:
	static int dropped;

	int get_count() const { return count ? *count : 0; }
	int get_value() const { return value; }
	bool is_empty() const { return !count; }

	SharedDatum &operator=(const SharedDatum &p_other) {
		if (this == &p_other)
			return *this;
		release();
		share(p_other);
		return *this;
	}

	SharedDatum() {}
	explicit SharedDatum(int p_value) :
			count(pool_new(int(1))), value(p_value) {}
	SharedDatum(const SharedDatum &p_other) { share(p_other); }
	~SharedDatum() { release(); }
};

// True when p_text alone holds its block, seen from outside: writing a unit
// copies the block first exactly when another String shares it. The text
// keeps its content (the unit is written back unchanged) but is unshared
// afterwards.
inline bool holds_block_alone(String &p_text) {
	const String::CharType *before = p_text.c_str();
	p_text[0] = p_text[0];
	return p_text.c_str() == before;
}
