// Test support for the script runtime: a fixture with pools, a LuaManager and
// its state with the generated script interface (closed after each test, so
// no interpreter outlives its pools),
// a static pool that counts the interpreter's blocks and can refuse large
// ones, a FileAccess hook that records what is opened, and a path translator
// that puts "res://" in a temporary folder.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "lua/lua_manager.h"
#include "os/file_access.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/byte_vectors.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_text.h"

#include <lua.hpp>

// Counts the blocks allocated for the interpreter (description "..., type:
// m_class") and keeps the live count blocks of script slots.
class LuaCountingPool : public FailingStaticPool {
public:
	int lua_blocks = 0;
	std::set<void *> slot_counts;

	void *alloc(int p_bytes, const char *p_description) override;
	void free(void *p_block) override;
};

// Records each path it is asked to open and opens nothing.
class RecordingFileAccess : public FileAccess {
public:
	static std::vector<std::string> opened;
	static FileAccess *create_recording();

	Error open(String p_path, int p_mode) override;
	void close() override {}
	bool is_open() const override { return false; }
	void seek(unsigned int p_pos) override {}
	void seek_end(int p_pos) override {}
	unsigned int get_pos() override { return 0; }
	unsigned int get_len() override { return 0; }
	bool eof_reached() const override { return true; }
	Uint8 get_8() override { return 0; }
	Error get_error() const override { return ERR_FILE_CANT_OPEN; }
	void store_8(Uint8 p_byte) override {}
	bool file_exists(String p_path) override { return false; }
};

class LuaTest : public PoolTest {
protected:
	LuaManager *manager = nullptr;
	lua_State *L = nullptr;
	TempDir res; // what "res://" names

	MemoryPoolStaticMalloc *make_static_pool() override;
	LuaCountingPool *pool() { return static_cast<LuaCountingPool *>(static_pool); }

	void SetUp() override;
	void TearDown() override;

	// Runs p_text through load_buffer under the chunk name "chunk".
	Error run(const std::string &p_text, int p_results = 0, String *r_error = nullptr, int p_env_index = 0, bool p_keep_error = true);
	// As run, returning what the run printed.
	std::string run_output(const std::string &p_text, Error *r_code = nullptr);
	// The global p_name as a number (0 when it is not one).
	double global_number(const char *p_name);
	// The global p_name as text ("" when it is neither string nor number).
	std::string global_string(const char *p_name);
	// Whether the global p_name is true (neither nil nor false), or nil.
	bool global_true(const char *p_name);
	bool global_nil(const char *p_name);
	// The error that the statements p_code raise inside a protected call,
	// "" when they raise none.
	std::string error_of(const std::string &p_code);
	// The same without the position Lua puts in front ('[string "chunk"]:2: ').
	std::string raised(const std::string &p_code);
};

int count_of(const std::string &p_text, const std::string &p_what);
