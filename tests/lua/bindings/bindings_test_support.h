// Test support for the script interface: a fixture whose state has the
// generated interface (as every LuaTest state has) and, beside it, the test
// classes of test_classes.pkg, with an IAPI_Persist as the slot owner of the
// handles that scripts make; and helpers that count the static pool's live
// blocks by what they hold and reach the object behind a script value.
#pragma once

#include <map>
#include <string>

#include "tests/lua/script_test_support.h"

class IAPI_Persist;

// Remembers the description of every live block the wrappers allocate (those
// described with a type expression in parentheses). With refuse_objects set
// it refuses every block but the interpreter's own.
class DescribingPool : public LuaCountingPool {
public:
	std::map<void *, std::string> described;
	bool refuse_objects = false;
	// Set to a type expression, the next block so described that is freed
	// is held instead, and is the block of the next allocation so described:
	// a new object at the address of one that went, whatever the allocator
	// beneath would do.
	std::string reuse_type;
	void *held = nullptr;

	void *alloc(int p_bytes, const char *p_description) override;
	void free(void *p_block) override;
	// Frees a block still held.
	void release_held();
	// Live blocks described with the type expression p_type (see
	// BindingsTest::live_blocks).
	int live_blocks(const std::string &p_type) const;
};

class BindingsTest : public ScriptTest {
protected:
	IAPI_Persist *persist = nullptr;

	MemoryPoolStaticMalloc *make_static_pool() override;
	void SetUp() override;
	// Closes the state before the slot owner goes: the state's handles
	// release their slots as it closes.
	void TearDown() override;

	DescribingPool *describing_pool() { return static_cast<DescribingPool *>(static_pool); }
	// Live blocks of the static pool described with the type expression
	// p_type ("(Vector3)(p_x,p_y,p_z)"): the objects the wrappers made.
	int live_blocks(const std::string &p_type);
	// The object behind the global p_name, a userdata of a bound type (null
	// for anything else).
	void *global_object(const char *p_name);
};
