#include "tests/lua/bindings/script_object_test_support.h"

#include "types/global_vars.h"
#include "types/iapi/iapi_persist.h"

void ScriptObjectTest::SetUp() {
	BootstrapTest::SetUp();
	vars = pool_new(GlobalVars);
	vars->set("path/resources", String::from_utf8(res.get_path().c_str()));
	persist->register_type("ScriptLua", create_script_lua, true, IAPI::MethodInfo());
	ASSERT_EQ(run("events = {}"), OK);
}

void ScriptObjectTest::TearDown() {
	delete manager;
	manager = nullptr;
	if (vars)
		pool_delete(vars);
	vars = nullptr;
	BootstrapTest::TearDown();
}

IRef<ScriptLua> ScriptObjectTest::new_script() {
	return IRef<ScriptLua>(persist->instance_type("ScriptLua"));
}

IRef<ScriptLua> ScriptObjectTest::loaded_script(const std::string &p_file) {
	IRef<ScriptLua> script = new_script();
	EXPECT_FALSE(script.is_null());
	if (!script.is_null()) {
		EXPECT_EQ(script->load(String::from_utf8(p_file.c_str())), OK) << p_file;
	}
	return script;
}

IAPIRef ScriptObjectTest::new_owner() {
	return persist->instance_type("IAPIData");
}

std::string ScriptObjectTest::take_events() {
	std::string text = eval("table.concat(events, ',')");
	EXPECT_EQ(run("events = {}"), OK);
	return text;
}

void ScriptObjectTest::collect() {
	// An engine object's userdata has a finalizer, so it goes a cycle after
	// it became unreachable, its box (held in a weak-keyed table) a cycle
	// after that, and the box's collector releases the object in a third.
	for (int i = 0; i < 4; i++)
		lua_gc(L, LUA_GCCOLLECT, 0);
}
