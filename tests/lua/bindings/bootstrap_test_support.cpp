#include "tests/lua/bindings/bootstrap_test_support.h"

#include "fileio/iapi_data.h"
#include "types/iapi/iapi_persist.h"

void BootstrapTest::SetUp() {
	LuaTest::SetUp();
	persist = pool_new(IAPI_Persist(nullptr));
	persist->register_type("IAPIData", IAPIData::instance_func, false, IAPI::MethodInfo());
}

void BootstrapTest::TearDown() {
	if (L)
		lua_close(L);
	L = nullptr;
	if (persist)
		pool_delete(persist);
	LuaTest::TearDown();
}

std::string BootstrapTest::eval(const std::string &p_expr) {
	int top = lua_gettop(L);
	String error;
	EXPECT_EQ(run("return " + p_expr, 1, &error), OK) << p_expr << ": " << utf8_of(error);
	std::string text;
	switch (lua_type(L, -1)) {
		case LUA_TNIL:
			text = "nil";
			break;
		case LUA_TBOOLEAN:
			text = lua_toboolean(L, -1) ? "true" : "false";
			break;
		case LUA_TNUMBER:
		case LUA_TSTRING:
			text = lua_tostring(L, -1);
			break;
		default:
			text = lua_typename(L, lua_type(L, -1));
	}
	lua_settop(L, top);
	return text;
}

std::string BootstrapTest::output_of(const std::string &p_code) {
	Error code = OK;
	std::string output = run_output(p_code, &code);
	EXPECT_EQ(code, OK) << p_code << "\n" << output;
	return output;
}
