/*
 * Gives each test a Lua state of its own, made in SetUp through a new LuaManager and closed in
 * TearDown. Test code goes through run, which loads a text as a chunk; the helpers then read
 * results back from globals and leave the stack as they found it. The engine's hooks are global
 * function pointers, so SetUp installs them and TearDown clears them. A counting pool and a file
 * access that only records paths let tests observe allocations and opens.
 */
#include "tests/lua/lua_test_support.h"

#include <cstring>

#include "drivers/posix/file_access_posix.h"
#include "lua/bindings/script_interface.h"
#include "lua/lua_signal_handler.h"
#include "lua/script_api.h"
#include "os/path_translator.h"

// True if the description starts with p_site and ends with p_type. An empty p_site matches every
// description; the length check keeps the suffix pointer from landing before the start.
static bool described_as(const char *p_description, const char *p_site, const char *p_type) {
	size_t len = strlen(p_description);
	size_t site_len = strlen(p_site);
	size_t type_len = strlen(p_type);
	return strncmp(p_description, p_site, site_len) == 0 && len >= type_len && strcmp(p_description + len - type_len, p_type) == 0;
}

void *LuaCountingPool::alloc(int p_bytes, const char *p_description) {
	// Counted before the allocation, so a failed attempt counts too, and free does not lower the
	// number.
	if (described_as(p_description, "", ", type: m_class"))
		lua_blocks++;
	void *block = FailingStaticPool::alloc(p_bytes, p_description);
	if (block && described_as(p_description, "lua/lua_slot.cpp:", ", type: int"))
		slot_counts.insert(block);
	return block;
}

void LuaCountingPool::free(void *p_block) {
	if (!slot_counts.empty())
		slot_counts.erase(p_block);
	FailingStaticPool::free(p_block);
}

std::vector<std::string> RecordingFileAccess::opened;

FileAccess *RecordingFileAccess::create_recording() {
	return pool_new(RecordingFileAccess);
}

Error RecordingFileAccess::open(String p_path, int p_mode) {
	opened.push_back(utf8_of(p_path));
	return ERR_FILE_CANT_OPEN;
}

static std::string res_root;

static String translate_res(const String &p_path) {
	if (p_path.find("res://") != 0)
		return p_path;
	return String::from_utf8(res_root.c_str()) + "/" + p_path.right(5);
}

MemoryPoolStaticMalloc *LuaTest::make_static_pool() {
	return new LuaCountingPool;
}

void LuaTest::SetUp() {
	PoolTest::SetUp();
	FileAccessPosix::register_driver();
	res_root = res.get_path();
	path_translator_func = translate_res;
	RecordingFileAccess::opened.clear();
	// Set before the manager is built, so the hook is in place while its constructor runs.
	register_script_api_func = register_script_api;
	manager = new LuaManager;
	L = manager->get_lua_state();
	ASSERT_NE(L, nullptr);
}

void LuaTest::TearDown() {
	// Closing the state runs the remaining finalizers, which happens while the manager still
	// exists. L is null if SetUp's assertion failed.
	if (L)
		lua_close(L);
	delete manager;
	register_script_api_func = nullptr;
	LuaSignalHandler::create_func = nullptr; // the registration installed its own
	path_translator_func = nullptr;
	FileAccess::create_func = nullptr;
	PoolTest::TearDown();
}

Error LuaTest::run(const std::string &p_text, int p_results, String *r_error, int p_env_index, bool p_keep_error) {
	String error;
	Error code = manager->load_buffer(to_dvector(p_text), L, "chunk", p_results, error, p_env_index, p_keep_error);
	if (r_error)
		*r_error = error;
	return code;
}

std::string LuaTest::run_output(const std::string &p_text, Error *r_code) {
	int top = lua_gettop(L);
	testing::internal::CaptureStdout();
	Error code = run(p_text);
	std::string output = testing::internal::GetCapturedStdout();
	lua_settop(L, top);
	if (r_code)
		*r_code = code;
	return output;
}

double LuaTest::global_number(const char *p_name) {
	lua_getglobal(L, p_name);
	double value = lua_tonumber(L, -1);
	lua_pop(L, 1);
	return value;
}

std::string LuaTest::global_string(const char *p_name) {
	lua_getglobal(L, p_name);
	const char *text = lua_tostring(L, -1);
	// Copied before the pop, after which Lua may collect the string. A nil global reads as "".
	std::string value = text ? text : "";
	lua_pop(L, 1);
	return value;
}

bool LuaTest::global_true(const char *p_name) {
	lua_getglobal(L, p_name);
	bool value = lua_toboolean(L, -1);
	lua_pop(L, 1);
	return value;
}

bool LuaTest::global_nil(const char *p_name) {
	lua_getglobal(L, p_name);
	bool value = lua_isnil(L, -1);
	lua_pop(L, 1);
	return value;
}

std::string LuaTest::error_of(const std::string &p_code) {
	// The newline before "end" keeps a trailing Lua comment in p_code from swallowing it.
	EXPECT_EQ(run("local ok, message = pcall(function()\n" + p_code + "\nend)\n"
				  "raised = not ok and tostring(message) or ''"),
			OK);
	return global_string("raised");
}

std::string LuaTest::raised(const std::string &p_code) {
	std::string text = error_of(p_code);
	static const char prefix[] = "[string \"chunk\"]:";
	// The prefix holds no colon followed by a space, so '[string "chunk"]:2: boom' is cut after
	// the line number, giving "boom".
	size_t colon = text.find(": ");
	if (text.compare(0, sizeof(prefix) - 1, prefix) == 0 && colon != std::string::npos)
		text = text.substr(colon + 2);
	return text;
}

int count_of(const std::string &p_text, const std::string &p_what) {
	int count = 0;
	// Advancing by one counts overlapping matches: "aa" occurs twice in "aaa".
	for (size_t at = p_text.find(p_what); at != std::string::npos; at = p_text.find(p_what, at + 1))
		count++;
	return count;
}
