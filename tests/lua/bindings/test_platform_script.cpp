// The platform from scripts: files and directories, the HTTP client, memory
// and its pools, threads, locks and the shell, main loops written in Lua,
// and the GUI's bridges; what a wrapper of these does with bad arguments.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "drivers/posix/dir_access_posix.h"
#include "drivers/posix/tcp_client_posix.h"
#include "fileio/audio_format_loader_wav.h"
#include "fileio/audio_loader.h"
#include "fileio/image_loader.h"
#include "fileio/image_loader_png.h"
#include "os/dir_access.h"
#include "os/keyboard.h"
#include "os/resolver.h"
#include "scene/main/main_loop.h"
#include "tests/lua/bindings/bootstrap_test_support.h"
#include "tests/support/loopback_server.h"
#include "tests/support/report_recorder.h"

#include <tolua++.h>

namespace {

class PlatformScriptTest : public BootstrapTest {
protected:
	void TearDown() override {
		DirAccess::create_func = nullptr;
		TCP_Client::create_func = nullptr;
		ImageLoader::reset_for_tests();
		AudioLoader::reset_for_tests();
		BootstrapTest::TearDown();
	}

	// The object behind the global p_name (null when it is none).
	void *global_object(const char *p_name) {
		lua_getglobal(L, p_name);
		void *object = lua_type(L, -1) == LUA_TUSERDATA ? tolua_tousertype(L, -1, nullptr) : nullptr;
		lua_pop(L, 1);
		return object;
	}

	// Whether a value of the type p_type passes where p_expected is asked for:
	// tolua++'s own check (the parentheses keep out the generated code's
	// form, which binding_support.h puts in its place for whatever follows
	// it in a unit, and which keeps one answer per call site).
	bool passes_as(const char *p_type, const char *p_expected) {
		int value = 0;
		tolua_pushusertype(L, &value, p_type);
		tolua_Error error;
		bool passes = (tolua_isusertype)(L, lua_gettop(L), p_expected, 0, &error) != 0;
		lua_pop(L, 1);
		return passes;
	}
};

TEST_F(PlatformScriptTest, AFileAccessWrittenInLuaServesTheEnginesWiderReads) {
	// Its get_8 gives 1, 2, 3, 4 from the position it was set to.
	ASSERT_EQ(run("class('ByteFile', Lua__FileAccess)\n"
				  "function ByteFile:seek(p) self.at = p end\n"
				  "function ByteFile:get_8() self.at = self.at + 1 return self.at end\n"
				  "function ByteFile:eof_reached() return false end\n"
				  "class('SevenFile', 'ByteFile')\n"
				  "function SevenFile:get_32() return 7 end\n"),
			OK);
	const std::string fresh = "if f then f:delete() end\n";
	expect_cases({
			{ "the engine's get_32 over the Lua get_8", "f = ByteFile:new() f:seek(0)\n", "f:get_32()", "67305985" },
			{ "big-endian once swapped", "f = ByteFile:new() f:set_endian_swap(true) f:seek(0)\n", "f:get_32()", "16909060" },
			{ "an engine reader over it", "f = ByteFile:new() f:seek(0) d = Deserializer_File(f)\n", "d:get_uint32()", "67305985" },
			{ "a Lua get_32 comes first", "f = SevenFile:new() f:seek(0)\n", "f:get_32()", "7" },
			{ "also for the engine's callers", "f = SevenFile:new() f:seek(0) d = Deserializer_File(f)\n", "d:get_uint32()", "7" },
			{ "the base call reaches the engine's", "f = SevenFile:new() f:seek(0)\n", "f:FileAccess__get_32()", "67305985" },
			{ "a buffer of one byte", "f = ByteFile:new() f:seek(4)\n", "f:get_buffer(0, 100)", "5" },
			{ "the engine's get_16 reads two", "f = ByteFile:new() f:seek(0) f:get_16()\n", "f.at", "2" },
	},
			fresh);
	EXPECT_EQ(raised("f:open('x', 1)"), "pure-virtual method FileAccess::open not implemented.");
	ASSERT_EQ(run("f:delete() f = nil d = nil"), OK);
}

TEST_F(PlatformScriptTest, FilesAndDirectoriesThroughTheDrivers) {
	DirAccessPosix::register_driver();
	res.write_file("three.bin", std::string("\x01\x02\x03", 3));
	const std::string dir = res.get_path();
	ASSERT_EQ(run("dir = '" + dir + "'\n"
				  "f = FileAccess:create()\n"
				  "opened = f:open(dir .. '/three.bin', FileAccess.READ)\n"
				  "first = f:get_8() second = f:get_16() len = f:get_len()\n"
				  "f:close()\n"
				  "w = FileAccess:create()\n"
				  "w:open(dir .. '/out.bin', FileAccess.WRITE) w:store_32(0x04030201) w:store_buffer(9, 100) w:close()\n"
				  "d = DirAccess:create()\n"
				  "d:change_dir(dir)\n"
				  "made = d:make_dir('sub')\n"
				  "names = {}\n"
				  "d:list_dir_begin()\n"
				  "while true do\n"
				  "	local name, is_dir = d:get_next(false)\n"
				  "	if name == '' then break end\n"
				  "	names[name] = is_dir\n"
				  "end\n"
				  "d:list_dir_end()\n"
				  "copied = d:copy(dir .. '/three.bin', dir .. '/copy.bin')\n"),
			OK);
	EXPECT_EQ(eval("opened"), "0");
	EXPECT_EQ(eval("first .. ',' .. second .. ',' .. len"), "1,770,3");
	// store_buffer writes the script's one byte, whatever the count.
	EXPECT_EQ(res.read_file("out.bin"), std::string("\x01\x02\x03\x04\x09", 5));
	EXPECT_EQ(eval("made"), "false"); // false: no failure
	EXPECT_EQ(eval("tostring(names['sub']) .. ',' .. tostring(names['three.bin'])"), "true,false");
	EXPECT_EQ(eval("copied"), "0");
	EXPECT_EQ(res.read_file("copy.bin"), std::string("\x01\x02\x03", 3));
}

TEST_F(PlatformScriptTest, ADirectoryAccessWrittenInLuaCopiesThroughTheEngine) {
	res.write_file("from.txt", "payload");
	ASSERT_EQ(run("class('ListedDir', Lua__DirAccess)\n"
				  "function ListedDir:file_exists(p) return true end\n"
				  "d = ListedDir:new()\n"
				  "copied = d:DirAccess__copy('res://from.txt', 'res://to.txt')\n"
				  "exists = d:file_exists('anything')\n"
				  "d:delete()\n"),
			OK);
	EXPECT_EQ(eval("copied"), "0");
	EXPECT_EQ(eval("exists"), "true");
	EXPECT_EQ(res.read_file("to.txt"), "payload");
}

// A loopback server that answers any request with a 300-byte body.
class HttpScriptTest : public PlatformScriptTest {
protected:
	Resolver *resolver = nullptr;

	void SetUp() override {
		PlatformScriptTest::SetUp();
		TcpClientPosix::register_driver();
		resolver = pool_new(Resolver);
	}
	void TearDown() override {
		if (L) {
			EXPECT_EQ(run("c = nil collectgarbage()"), OK);
		}
		pool_delete(resolver);
		PlatformScriptTest::TearDown();
	}

	static std::string body() {
		std::string text;
		for (int i = 0; i < 300; i++)
			text += char('a' + i % 26);
		return text;
	}

	// Polls c (bounded) until its reply is in or it failed.
	void poll_until_ready() {
		for (int i = 0; i < 5000; i++) {
			if (eval("c:get_status() == HTTPClient.STATUS_DATA_READY or c:get_status() == HTTPClient.STATUS_ERROR") == "true")
				return;
			ASSERT_EQ(run("c:poll()"), OK);
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
	}
};

TEST_F(HttpScriptTest, ReadHandsOutTheBodyInPiecesOfAtMost256Bytes) {
	LoopbackServer server([](LoopbackServer &p_server, int p_fd) {
		p_server.set_received(p_server.read_request(p_fd));
		LoopbackServer::send_all(p_fd, "HTTP/1.1 200 OK\r\nContent-Length: 300\r\n\r\n" + body());
	});
	ReportRecorder recorder;
	ASSERT_EQ(run("c = HTTPClient()\n"
				  "never_connected = c:read(10)\n"
				  "connected = c:connect('127.0.0.1', " +
				  std::to_string(server.get_port()) + ")\n"
													  "c:get('/map')\n"
													  "too_early = c:read(1000)\n"),
			OK);
	EXPECT_TRUE(global_nil("never_connected"));
	EXPECT_EQ(eval("connected"), "0");
	EXPECT_TRUE(global_nil("too_early"));
	poll_until_ready();
	ASSERT_EQ(eval("c:get_status()"), "5");
	EXPECT_EQ(eval("c:read(-5)"), "");

	// The body, as it comes.
	std::string got;
	std::vector<size_t> pieces;
	for (int i = 0; i < 5000 && got.size() < 300; i++) {
		ASSERT_EQ(run("piece = c:read(1000)"), OK);
		ASSERT_FALSE(global_nil("piece"));
		std::string piece = global_string("piece");
		if (piece.empty()) {
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
			continue;
		}
		pieces.push_back(piece.size());
		got += piece;
	}
	EXPECT_EQ(got, body());
	EXPECT_EQ(pieces, (std::vector<size_t>{ 256, 44 }));
	EXPECT_EQ(raised("c:read(1, 2)"), "error in function 'read'.\n     argument #3 is 'number'; '[no object]' expected.\n");
	EXPECT_EQ(raised("HTTPClient.read(nil, 1)"), "invalid 'self' in function 'read'");
	EXPECT_EQ(raised("c:read('many')"), "error in function 'read'.\n     argument #2 is 'string'; 'number' expected.\n");
	EXPECT_EQ(server.get_received().compare(0, 16, "GET /map HTTP/1."), 0);
	// The never-connected client's read was reported by get_data.
	EXPECT_EQ(recorder.messages(), std::vector<std::string>(2, "Condition ' connection.status != STATUS_DATA_READY ' failed. returned: -1"));
}

TEST_F(HttpScriptTest, AClientForHttpsSendsNothing) {
	LoopbackServer server([](LoopbackServer &p_server, int) { p_server.set_received("accepted"); });
	ReportRecorder recorder;
	ASSERT_EQ(run("c = HTTPClient('u', 'p', true)\n"
				  "result = c:connect('127.0.0.1', " +
				  std::to_string(server.get_port()) + ")\n"),
			OK);
	EXPECT_EQ(eval("result"), "1");
	EXPECT_EQ(eval("c:get_status()"), "0");
	server.release();
	EXPECT_EQ(server.get_received(), "");
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "https is not supported" });
}

TEST_F(PlatformScriptTest, MemoryAndItsPoolsFromAScript) {
	expect_cases({
			{ "a null handle", "h = MemoryPoolDynamic_Handle()\n", "tolua.type(h) .. ' ' .. tostring(h:is_null())", "MemoryPoolDynamic_Handle true" },
			{ "null handles are equal", "", "MemoryPoolDynamic_Handle() == MemoryPoolDynamic_Handle()", "true" },
			{ "a block of the default pool",
					"m = Memory:alloc_dynamic(64, 'scratch')\n"
					"locked = Memory:lock(m) address = Memory:get(m) Memory:unlock(m)\n"
					"size = Memory:get_size(m) valid = Memory:is_valid(m) Memory:free_dynamic(m)\n",
					"locked .. ',' .. type(address) .. ',' .. size .. ',' .. tostring(valid) .. ',' .. tostring(Memory:is_valid(m))", "0,userdata,64,true,false" },
			{ "a static block", "p = Memory:alloc_static(32, 'scratch') used = Memory:get_static_mem_usage() Memory:free_static(p)\n",
					"type(p) .. ',' .. tostring(used > 32)", "userdata,true" },
			{ "the pool count", "", "Memory.MAX_MEMORY_POOLS .. ',' .. Memory.DEFAULT_MEMORY_POOL", "16,0" },
	});
}

// The pools keep the description a block was made with: a script's text
// must outlive the script's string.
TEST_F(PlatformScriptTest, ABlockKeepsTheDescriptionItsScriptGave) {
	ASSERT_EQ(run("local n = 7\n"
				  "p = Memory:alloc_static(24, 'scratch block ' .. n)\n"
				  "q = MemoryPoolStatic:get_singleton():alloc(40, table.concat({ 'pool', 'block' }, ' '))\n"
				  "collectgarbage() collectgarbage()\n"
				  "local junk = {} for i = 1, 1000 do junk[i] = string.rep('x', 13) .. i end\n"),
			OK);
	testing::internal::CaptureStderr();
	ASSERT_EQ(run("MemoryPoolStatic:get_singleton():debug_print_all_memory()"), OK);
	std::string listing = testing::internal::GetCapturedStderr();
	ASSERT_EQ(run("Memory:free_static(p) MemoryPoolStatic:get_singleton():free(q)"), OK);
	EXPECT_NE(listing.find(" - 24 bytes - scratch block 7\n"), std::string::npos) << listing.substr(0, 2000);
	EXPECT_NE(listing.find(" - 40 bytes - pool block\n"), std::string::npos);
}

// A script holds a static block as a bare address: it may free or
// reallocate only what a static pool gave it, each block once. Anything
// else it hands over (a block freed already, a userdata, a dynamic block's
// address) is refused and left alone.
TEST_F(PlatformScriptTest, AScriptFreesOnlyTheStaticBlocksAPoolGaveIt) {
	const char *const freed = "free of a block this pool did not give the script, or freed already: nothing is freed";
	const char *const unchanged = "realloc of a block this pool did not give the script, or freed already: nothing changes";
	ASSERT_EQ(run("pool = MemoryPoolStatic:get_singleton()"), OK);
	struct Case {
		const char *name;
		const char *script;
		std::vector<std::string> reports;
	};
	const Case cases[] = {
		{ "freed twice", "p = Memory:alloc_static(16, 'x') Memory:free_static(p) Memory:free_static(p)", { freed } },
		{ "freed through the pool, then through Memory", "p = pool:alloc(16, 'x') pool:free(p) Memory:free_static(p)", { freed } },
		{ "a userdata", "Memory:free_static(Vector3(1, 2, 3))", { freed } },
		{ "a dynamic block's address",
				"m = Memory:alloc_dynamic(16, 'd') Memory:lock(m) a = Memory:get(m) Memory:unlock(m)\n"
				"Memory:free_static(a) pool:free(a) Memory:free_dynamic(m)",
				{ freed, freed } },
		{ "reallocated after its free", "p = Memory:alloc_static(16, 'x') Memory:free_static(p) r = Memory:realloc_static(p, 64) assert(r == nil)", { unchanged } },
		{ "the old address of a moved block",
				"p = Memory:alloc_static(16, 'x') q = pool:realloc(p, 4096)\n"
				"if q ~= p then Memory:free_static(p) else Memory:free_static(Vector3()) end Memory:free_static(q)",
				{ freed } },
		{ "a block reallocated to nothing", "p = Memory:alloc_static(16, 'x') assert(Memory:realloc_static(p, 0) == nil) pool:free(p)", { freed } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		ASSERT_EQ(run(c.script), OK);
		EXPECT_EQ(recorder.messages(), c.reports);
	}
}

TEST_F(PlatformScriptTest, ThreadsLocksAndTheShell) {
	ReportRecorder recorder;
	expect_cases({
			{ "settings start at normal priority", "s = Thread.Settings()\n", "s.priority == Thread.PRIORITY_NORMAL", "true" },
			{ "a thread id without a driver", "", "Thread:get_thread_ID()", "0" },
			{ "no lock without a driver", "", "tostring(Mutex:create()) .. ',' .. tostring(Semaphore:create())", "nil,nil" },
			{ "no shell until one is made", "", "tostring(Shell:get_singleton())", "nil" },
			{ "a shell written in Lua is the shell while it lives",
					"shell = Lua__Shell()\n"
					"shell:tolua__set_instance({ execute = function(self, p) executed = p end })\n"
					"Shell:get_singleton():execute('res://manual.txt')\n"
					"shell = nil collectgarbage()\n",
					"executed .. ',' .. tostring(Shell:get_singleton())", "res://manual.txt,nil" },
	});
	EXPECT_EQ(recorder.messages(), std::vector<std::string>(2, "Condition ' !create_func ' failed. returned: 0"));
	// The script's own client, through the driver, not yet connected.
	TcpClientPosix::register_driver();
	EXPECT_EQ(eval("TCP_Client:create():is_connected()"), "false");
}

TEST_F(PlatformScriptTest, AMainLoopWrittenInLuaTakesTheEnginesCalls) {
	ASSERT_EQ(run("class('LuaLoop', Lua__MainLoop)\n"
				  "log = {}\n"
				  "function LuaLoop:event(e) table.insert(log, tolua.type(e) .. ' ' .. e.key.scancode) end\n"
				  "function LuaLoop:iteration(t) table.insert(log, string.format('iteration %.2f', t)) return t > 1 end\n"
				  "function LuaLoop:set_main_loop(other) table.insert(log, 'offered ' .. tolua.type(other)) end\n"
				  "loop = LuaLoop:new()\n"
				  "other = Lua__MainLoop()\n"),
			OK);
	MainLoop *loop = static_cast<MainLoop *>(global_object("loop"));
	ASSERT_NE(loop, nullptr);
	InputEvent event;
	event.type = InputEvent::KEY;
	event.key.scancode = KEY_ESCAPE;
	loop->event(event);
	EXPECT_FALSE(loop->iteration(0.5f));
	EXPECT_TRUE(loop->iteration(2.0f));
	loop->set_main_loop(static_cast<MainLoop *>(global_object("other")));
	EXPECT_EQ(eval("table.concat(log, ', ')"), "const InputEvent 7, iteration 0.50, iteration 2.00, offered Lua__MainLoop");
	// The base call keeps the engine's own (which ignores the offer), and a
	// hook the class lacks raises into the script.
	EXPECT_EQ(run("loop:MainLoop__set_main_loop(other)"), OK);
	EXPECT_EQ(eval("#log"), "4");
	EXPECT_EQ(raised("loop:draw()"), "pure-virtual method MainLoop::draw not implemented.");
	ASSERT_EQ(run("loop:delete() loop = nil"), OK);
}

// A main loop made without a Lua class has no hooks: the engine's calls are
// skipped, the loop answers that it goes on, and the object reports once.
TEST_F(PlatformScriptTest, AnUnboundScriptMainLoopSkipsItsHooks) {
	ASSERT_EQ(run("loop = Lua__MainLoop:new()"), OK);
	MainLoop *loop = static_cast<MainLoop *>(global_object("loop"));
	ASSERT_NE(loop, nullptr);
	ReportRecorder recorder;
	for (int i = 0; i < 2; i++) {
		loop->event(InputEvent());
		EXPECT_FALSE(loop->iteration(0.5f));
	}
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Lua__MainLoop has no Lua method for 'event': no Lua class is bound to the object and the method has no engine implementation, so the call is skipped." });
	ASSERT_EQ(run("loop:delete()"), OK);
}

TEST_F(PlatformScriptTest, TheBridgesAreTheGUIsPainterAndTimer) {
	EXPECT_TRUE(passes_as("PainterRenderer", "GUI::Painter"));
	EXPECT_TRUE(passes_as("GUI_Timer", "GUI::Timer"));
	EXPECT_FALSE(passes_as("GUI_Timer", "GUI::Painter"));
	ReportRecorder recorder;
	ASSERT_EQ(run("timer = GUI_Timer()\n"
				  "timer:poll()\n"),
			OK);
	// Without the engine clock (read when the timer is made and when it
	// polls) nothing fires.
	EXPECT_EQ(recorder.messages(), std::vector<std::string>(2, "Condition ' !time ' failed. returned: 0"));
	EXPECT_EQ(raised("GUI_EventTranslator(nil)"), "error in function 'new'.\n     argument #2 is 'nil'; 'value' expected.\n");
}

// Wrong argument types, too many arguments and a nil self raise their text
// into the script and change nothing.
TEST_F(PlatformScriptTest, BadArgumentsRaiseAndChangeNothing) {
	DirAccessPosix::register_driver();
	ASSERT_EQ(run("f = FileAccess:create()\n"
				  "d = DirAccess:create()\n"
				  "c = HTTPClient()\n"
				  "h = MemoryPoolDynamic_Handle()\n"),
			OK);
	const std::pair<const char *, const char *> cases[] = {
		{ "f:open({}, 1)", "error in function 'open'.\n     argument #2 is 'table'; 'string' expected.\n" },
		{ "f:open('x', 1, 2)", "error in function 'open'.\n     argument #4 is 'number'; '[no object]' expected.\n" },
		{ "FileAccess.get_32(nil)", "invalid 'self' in function 'get_32'" },
		{ "f:store_buffer('x', 1)", "error in function 'store_buffer'.\n     argument #2 is 'string'; 'number' expected.\n" },
		{ "d:make_dir()", "error in function 'make_dir'.\n     argument #2 is '[no object]'; 'string' expected.\n" },
		{ "DirAccess.remove(nil, 'x')", "invalid 'self' in function 'remove'" },
		{ "c:connect('127.0.0.1')", "error in function 'connect'.\n     argument #3 is '[no object]'; 'number' expected.\n" },
		{ "c:post('/x', {})", "error in function 'post'.\n     argument #3 is 'table'; 'const Table<String,Variant>' expected.\n" },
		{ "HTTPClient.close(nil)", "invalid 'self' in function 'close'" },
		{ "Memory:free_dynamic(7)", "error in function 'free_dynamic'.\n     argument #2 is 'number'; 'MemoryPoolDynamic_Handle' expected.\n" },
		{ "Memory:alloc_static(8)", "error in function 'alloc_static'.\n     argument #3 is '[no object]'; 'string' expected.\n" },
		{ "h:is_null(1)", "error in function 'is_null'.\n     argument #2 is 'number'; '[no object]' expected.\n" },
		{ "Thread:wait_to_finish(nil)", "error in function 'wait_to_finish'.\n     argument #2 is 'nil'; 'value' expected.\n" },
		{ "Lua__MainLoop.MainLoop__set_main_loop(nil, Lua__MainLoop())", "invalid 'self' in function 'MainLoop__set_main_loop'" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.first);
		EXPECT_EQ(raised(c.first), c.second);
	}
	EXPECT_EQ(eval("f:is_open()"), "false");
	EXPECT_EQ(eval("c:get_status()"), "0");
}


// Readers, writers and settings files use a script's file without owning
// it. Once the script frees the file (delete, or the collector of a value
// that went out of scope) each of them refuses with a report, and nothing
// reads or writes freed memory.
TEST_F(PlatformScriptTest, AReaderOrWriterOfAFileTheScriptFreedRefuses) {
	res.write_file("three.bin", std::string("\x01\x02\x03", 3));
	res.write_file("game.cfg", "[video]\nwidth=640\n");
	ASSERT_EQ(run("dir = '" + res.get_path() + "'"), OK);
	const char *const unread = "read from a file that was freed: nothing is read";
	const char *const unwritten = "write to a file that was freed: nothing is written";
	struct Case {
		const char *name;
		const char *script;
		const char *expr;
		const char *want;
		std::vector<std::string> reports;
	};
	const Case cases[] = {
		{ "a reader, its file deleted",
				"f = FileAccess:create() f:open(dir .. '/three.bin', FileAccess.READ)\n"
				"d = Deserializer_File(f) first = d:get_uint8() f:delete()\n",
				"first .. ',' .. d:get_uint8() .. ',' .. d:get_uint32() .. ',' .. d:get_string() .. ';'", "1,0,0,;", { unread, unread, unread } },
		{ "a reader, its file collected",
				"do local f = FileAccess:create() f:open(dir .. '/three.bin', FileAccess.READ) d = Deserializer_File(f) end\n"
				"collectgarbage() collectgarbage()\n",
				"d:get_uint8()", "0", { unread } },
		{ "a writer, its file deleted",
				"w = FileAccess:create() w:open(dir .. '/out.bin', FileAccess.WRITE)\n"
				"s = Serializer_File(w) s:add_uint8(7) w:delete() s:add_uint32(9) s:add_string('lost')\n",
				"1", "1", { unwritten, unwritten } },
		{ "a settings file, its file deleted",
				"f = FileAccess:create() c = ConfigFile(f) c:set_path(dir .. '/game.cfg') f:delete()\n",
				"c:load() .. ',' .. c:save()", "3,3",
				{ "Condition ' !file ' failed. returned: ERR_UNCONFIGURED", "Condition ' !file ' failed. returned: ERR_UNCONFIGURED" } },
		{ "a settings file whose listener deletes its file",
				"f = FileAccess:create() c = ConfigFile(f) c:set_path(dir .. '/game.cfg')\n"
				"h = {} h.on_section = function(self, name) f:delete() end\n"
				"c.read_section_begin_signal:connect(h, h.on_section)\n",
				"c:load()", "14", { "Condition ' !file ' failed. returned: ERR_FILE_CANT_READ" } },
		{ "the reader goes first", "f = FileAccess:create() d = Deserializer_File(f) d:delete() f:delete()\n", "1", "1", {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		ASSERT_EQ(run(c.script), OK);
		EXPECT_EQ(eval(c.expr), c.want);
		EXPECT_EQ(recorder.messages(), c.reports);
		ASSERT_EQ(run("f = nil d = nil w = nil s = nil c = nil h = nil collectgarbage() collectgarbage()"), OK);
	}
	// The writer's byte before the delete reached the file, nothing after.
	EXPECT_EQ(res.read_file("out.bin"), std::string("\x07", 1));
}


// The engine builds a file's wider reads and writes, and its buffers, on
// the script's get_8 and store_8, calling them again after each returns. A
// script's delete of the file from inside one of them is refused while such
// a call runs (the file is whole, and used again right after), and a file
// Lua lets go of meanwhile goes when the outermost call ends.
TEST_F(PlatformScriptTest, AFileWhoseOwnByteCallDeletesItStaysUntilTheCallEnds) {
	ASSERT_EQ(run("class('SelfFreeing', Lua__FileAccess)\n"
				  "function SelfFreeing:get_8()\n"
				  "	self.moved = (self.moved or 0) + 1\n"
				  "	if self.moved == 1 then self:delete() end\n"
				  "	return 1\n"
				  "end\n"
				  "function SelfFreeing:store_8(b)\n"
				  "	self.moved = (self.moved or 0) + 1\n"
				  "	if self.moved == 1 then self:delete() end\n"
				  "end\n"
				  "function SelfFreeing:eof_reached() return false end\n"),
			OK);
	const char *const refusal = "delete of a file in the middle of its own read or write: the file stays";
	struct Case {
		const char *name;
		const char *call;
		const char *moved; // bytes the script's get_8 or store_8 moved
	};
	const Case cases[] = {
		{ "get_16", "f:get_16()", "2" },
		{ "get_32", "f:get_32()", "4" },
		{ "get_64", "f:get_64()", "8" },
		{ "get_buffer, a reader's float", "Deserializer_File(f):get_float()", "4" },
		{ "get_buffer, a reader's double", "Deserializer_File(f):get_double()", "8" },
		{ "store_16", "f:store_16(1)", "2" },
		{ "store_32", "f:store_32(1)", "4" },
		{ "store_64", "f:store_64(1)", "8" },
		{ "store_buffer, a writer's float", "Serializer_File(f):add_float(1)", "4" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		ASSERT_EQ(run(std::string("f = SelfFreeing:new()\n") + c.call), OK);
		EXPECT_EQ(eval("f.moved"), c.moved);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ refusal });
		// Once the call ended the file is the script's to delete again.
		ASSERT_EQ(run("f:delete() f = nil"), OK);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ refusal });
	}

	// A script's file lives while its Lua instance is bound to it. One the
	// script bound to a stand-in table during its own call, and whose last
	// Lua value went, is left by the collector to the end of the call.
	ReportRecorder recorder;
	ASSERT_EQ(run("class('SelfDropping', Lua__FileAccess)\n"
				  "function SelfDropping:get_8()\n"
				  "	reads = reads + 1\n"
				  "	if reads == 1 then\n"
				  "		self:tolua__set_instance(stand_in) self = nil f = nil\n"
				  "		collectgarbage() collectgarbage()\n"
				  "	end\n"
				  "	return 1\n"
				  "end\n"
				  "stand_in = { get_8 = SelfDropping.get_8, eof_reached = function() return false end }\n"
				  "reads = 0 f = SelfDropping:new() tolua.takeownership(f) d = Deserializer_File(f)\n"
				  "value = d:get_uint32()\n"),
			OK);
	EXPECT_EQ(eval("reads .. ',' .. value"), "4,16843009");
	// The reader finds its file gone once the call ended.
	EXPECT_EQ(eval("d:get_uint8()"), "0");
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "read from a file that was freed: nothing is read" });
	ASSERT_EQ(run("d = nil collectgarbage()"), OK);
}


// A loader given a script's file calls its methods one after the other
// (open, then reads, then close). The file's delete from inside any of them
// is refused until the load returns.
TEST_F(PlatformScriptTest, AFileGivenToALoaderStaysUntilTheLoadEnds) {
	ImageLoader_PNG png;
	AudioFormatLoaderWAV wav;
	ImageLoader::add_image_format_loader(&png);
	AudioLoader::add_audio_format_loader(&wav);
	ASSERT_EQ(run("class('OpenFreeing', Lua__FileAccess)\n"
				  "function OpenFreeing:open(p, m) self:delete() return 0 end\n"
				  "function OpenFreeing:close() self.closed = true end\n"
				  "function OpenFreeing:get_8() return 0 end\n"
				  "function OpenFreeing:get_pos() return 0 end\n"
				  "function OpenFreeing:get_len() return 8 end\n"
				  "function OpenFreeing:eof_reached() return false end\n"
				  "function OpenFreeing:get_error() return 0 end\n"),
			OK);
	const std::string refusal = "delete of a file in the middle of its own read or write: the file stays";
	struct Case {
		const char *name;
		const char *load;
		const char *want; // the load's answer over a file of zeros
		std::vector<std::string> reports;
	};
	const Case cases[] = {
		{ "a picture", "ImageLoader:load_image('zeros.png', Image(), f)", "16",
				{ refusal, "PNG file 'zeros.png' is damaged: Not a PNG file" } },
		{ "a sound", "AudioLoader:load_sample('zeros.wav', f)", "-1", { refusal } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		ASSERT_EQ(run(std::string("f = OpenFreeing:new()\nloaded = ") + c.load), OK);
		// The loader read on and closed the file it was given.
		EXPECT_EQ(eval("loaded .. ',' .. tostring(f.closed)"), std::string(c.want) + ",true");
		EXPECT_EQ(recorder.messages(), c.reports);
		ASSERT_EQ(run("f:delete() f = nil"), OK);
	}
}


// A settings file's save runs the file's own methods and the script's
// listeners one after another, between making the temporary and putting it
// in the file's place. A delete of the file from any of them is refused
// until the save returns, and the save ends whole; a file Lua collects
// meanwhile goes when the save ends.
TEST_F(PlatformScriptTest, AFileDeletedInTheMiddleOfASettingsSaveStaysUntilTheSaveEnds) {
	// Writes through an engine file, and deletes itself at its first call
	// of the method named in delete_at.
	ASSERT_EQ(run("class('SaveFile', Lua__FileAccess)\n"
				  "function SaveFile:point(name) if self.delete_at == name then self.delete_at = nil self:delete() end end\n"
				  "function SaveFile:file_exists(p) self:point('file_exists') return self.real:file_exists(p) end\n"
				  "function SaveFile:open(p, m) self:point('open') return self.real:open(p, m) end\n"
				  "function SaveFile:close() self:point('close') self.real:close() end\n"
				  "function SaveFile:is_open() self:point('is_open') return self.real:is_open() end\n"
				  "function SaveFile:store_8(b) self:point('store_8') self.real:store_8(b) end\n"
				  "function SaveFile:get_error() self:point('get_error') return self.real:get_error() end\n"
				  "function SaveFile:make(at) local f = SaveFile:new() tolua.takeownership(f) f.real = FileAccess:create() f.delete_at = at return f end\n"
				  "h = {}\n"
				  "function h:write() c:set_section('video') c:add_entry('width', '640', '') self.mid() c:add_entry('height', '480', '') end\n"),
			OK);
	ASSERT_EQ(run("dir = '" + res.get_path() + "'"), OK);
	const std::string refusal = "delete of a file in the middle of its own read or write: the file stays";
	const std::string gone = "Condition ' !file ' failed. returned: ERR_UNCONFIGURED";
	const std::string saved = "\n[video]\n\nwidth=640 \nheight=480 \n";
	struct Case {
		const char *name;
		const char *file; // the file given to the settings file
		const char *mid; // what the listener does between its entries
		std::vector<std::string> reports;
		const char *again; // a second save: the file lives, or went with the first's end
	};
	const Case cases[] = {
		{ "its file_exists", "SaveFile:make('file_exists')", "", { refusal }, "0" },
		{ "its open", "SaveFile:make('open')", "", { refusal }, "0" },
		{ "its is_open", "SaveFile:make('is_open')", "", { refusal }, "0" },
		{ "its store_8", "SaveFile:make('store_8')", "", { refusal }, "0" },
		{ "its get_error", "SaveFile:make('get_error')", "", { refusal }, "0" },
		{ "its close", "SaveFile:make('close')", "", { refusal }, "0" },
		{ "the listener", "FileAccess:create()", "f:delete()", { refusal }, "0" },
		{ "the listener, a file of the script's", "SaveFile:make()", "f:delete()", { refusal }, "0" },
		{ "the collector", "FileAccess:create()", "f = nil collectgarbage() collectgarbage()", {}, "3" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		res.write_file("game.cfg", "[video]\nwidth=320\n");
		ReportRecorder recorder;
		ASSERT_EQ(run(std::string("f = ") + c.file + "\n"
							  "c = ConfigFile(f) c:set_path(dir .. '/game.cfg')\n"
							  "h.mid = function() " + c.mid + " end\n"
							  "c.write_entry_signal:connect(h, h.write)\n"),
				OK);
		EXPECT_EQ(eval("c:save()"), "0");
		EXPECT_EQ(recorder.messages(), c.reports);
		EXPECT_EQ(res.read_file("game.cfg"), saved);
		EXPECT_FALSE(res.exists("game.cfg.tmp"));
		// A file still there serves the next save and is the script's to
		// delete; one collected meanwhile went with the end of the save.
		recorder.clear();
		ASSERT_EQ(run("h.mid = function() end"), OK);
		EXPECT_EQ(eval("c:save()"), c.again);
		EXPECT_EQ(run("if f then f:delete() end"), OK);
		EXPECT_EQ(recorder.messages(), std::string(c.again) == "0" ? std::vector<std::string>{} : std::vector<std::string>{ gone });
		ASSERT_EQ(run("f = nil c = nil collectgarbage() collectgarbage()"), OK);
	}
}

} // namespace
