// The listing of the local map cache: the input is one cache file of the
// folder as it lies on the disk, and, beside it, the value of every listed
// field of a well-formed file, as another player could have named a map.
//
// Whatever the files hold, the listing is a script chunk that Lua loads and
// runs into one table per file that opened, and the well-formed file's
// values come back exactly as Lua reads a long string (a line break in it
// is read as "\n", "\r\n" and "\n\r" as one). The pools end as they began.
#include <lua.hpp>

#include <filesystem>
#include <string>

#include "game/map_server.h"
#include "game/variant_file.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/stored_objects.h"
#include "types/global_vars.h"

using Corvelle::MapServer;
using Corvelle::VariantFile;

static const char *const fields[] = { "id", "name", "designer", "rating", "downloads", "description", "my_rating" };

static IAPI_Persist *persist = nullptr;
static GlobalVars *vars = nullptr;

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	persist = new IAPI_Persist(nullptr);
	register_stored_types(persist);
	vars = new GlobalVars;
	vars->set("path/resources", String::from_utf8(scratch_dir().get_path().c_str()));
	return 0;
}

// The text Lua makes of a long string's contents.
static std::string as_lua_reads_it(const std::string &p_text) {
	std::string out;
	for (size_t i = 0; i < p_text.size(); i++) {
		char c = p_text[i];
		if (c != '\n' && c != '\r') {
			out += c;
			continue;
		}
		out += '\n';
		if (i + 1 < p_text.size() && (p_text[i + 1] == '\n' || p_text[i + 1] == '\r') && p_text[i + 1] != c)
			i++;
	}
	return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	clear_scratch_dir();
	std::filesystem::create_directory(scratch_dir() / "local");
	write_scratch_file("local/map_1", p_data, p_size);

	// The well-formed file: its id is "given", every other field the input
	// read as 8-bit text (zero bytes left out: text holds none), which the
	// listing carries as UTF-8.
	String text;
	for (size_t i = 0; i < p_size; i++) {
		if (p_data[i])
			text += String::CharType(p_data[i]);
	}
	std::string expected = as_lua_reads_it(text.utf8().get_data());
	{
		VariantFile given;
		given.set_var("id", "given");
		for (const char *field : fields) {
			if (std::string(field) != "id")
				given.set_var(field, text);
		}
		FUZZ_CHECK(given.save(scratch_path("local/map_2")) == OK);
	}

	std::string listing;
	{
		PoolBalance balance;
		MapServer server("127.0.0.1", 80, "user", "pass");
		listing = server.get_local_listing().utf8().get_data();
	}

	lua_State *L = luaL_newstate();
	FUZZ_CHECK(L);
	FUZZ_CHECK(luaL_loadbuffer(L, listing.data(), listing.size(), "listing") == 0);
	FUZZ_CHECK(lua_pcall(L, 0, 1, 0) == 0);
	FUZZ_CHECK(lua_istable(L, -1));
	int count = int(lua_objlen(L, -1));
	FUZZ_CHECK(count >= 1 && count <= 2);
	bool found = false;
	for (int i = 1; i <= count; i++) {
		lua_rawgeti(L, -1, i);
		FUZZ_CHECK(lua_istable(L, -1));
		lua_getfield(L, -1, "id");
		bool given = lua_isstring(L, -1) && std::string(lua_tostring(L, -1)) == "given";
		lua_pop(L, 1);
		if (given) {
			found = true;
			for (const char *field : fields) {
				if (std::string(field) == "id")
					continue;
				lua_getfield(L, -1, field);
				size_t len = 0;
				const char *value = lua_tolstring(L, -1, &len);
				FUZZ_CHECK(value && std::string(value, len) == expected);
				lua_pop(L, 1);
			}
		}
		lua_pop(L, 1);
	}
	FUZZ_CHECK(found);
	lua_close(L);
	return 0;
}
