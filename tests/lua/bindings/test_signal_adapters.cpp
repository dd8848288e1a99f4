#include <gtest/gtest.h>

#include <functional>

#include "fileio/iapi_data.h"
#include "gui/widgets/button.h"
#include "gui/widgets/button_group.h"
#include "lua/bindings/lua_signal_handler_kestrin.h"
#include "lua/lua_variant.h"
#include "physics/broad_phase_basic.h"
#include "scene/nodes/node.h"
#include "tests/lua/bindings/bootstrap_test_support.h"
#include "tests/support/report_recorder.h"
#include "types/iapi/iapi_layer.h"
#include "types/iapi/iapi_persist.h"
#include "types/performance_metrics.h"

#include <tolua++.h>

// Engine signals carried into Lua handlers: each connection runs through the
// adapter of the signal's type name. The signals here are the engine's own
// or test signals of the same signatures, pushed under the names the script
// interface registers.

class SignalAdapterTest : public BootstrapTest {
protected:
	void SetUp() override {
		BootstrapTest::SetUp();
		// record(o, ...) notes each call's arguments: numbers with all their
		// digits, strings as they are, engine values by their type name, an
		// untyped pointer as "light".
		ASSERT_EQ(run("local function describe(v)\n"
					  "	if type(v) == 'number' then return string.format('%.17g', v) end\n"
					  "	if type(v) == 'userdata' then\n"
					  "		if getmetatable(v) == nil then return 'light' end\n"
					  "		return tolua.type(v)\n"
					  "	end\n"
					  "	return old_tostring(v)\n"
					  "end\n"
					  "o = {}\n"
					  "calls = {}\n"
					  "function record(self, ...)\n"
					  "	assert(self == o)\n"
					  "	local t = {}\n"
					  "	for i = 1, select('#', ...) do t[i] = describe((select(i, ...))) end\n"
					  "	table.insert(calls, table.concat(t, ','))\n"
					  "end\n"),
				OK);
	}

	// The calls record has seen since the last time: "<count>:<arguments>;...".
	std::string calls() {
		std::string seen = eval("#calls .. ':' .. table.concat(calls, ';')");
		EXPECT_EQ(run("calls = {}"), OK);
		return seen;
	}

	// Connects record on o, with the Lua values p_extra bound, to a
	// Signal<M> pushed as p_type, emits p_args once and gives what record saw.
	template <class M, class... A>
	std::string emit_through(const char *p_type, const char *p_extra, A &&...p_args) {
		Signal<M> signal;
		set_signal(&signal, p_type);
		EXPECT_EQ(eval(std::string("sig:connect(o, record") + p_extra + ") >= 0"), "true") << p_type;
		signal.call(std::forward<A>(p_args)...);
		EXPECT_EQ(run("sig = nil"), OK);
		return calls();
	}
};

TEST_F(SignalAdapterTest, EachSignalTypePushesItsArguments) {
	int pointee = 0;
	List<IAPI::MethodInfo> methods;
	List<IAPI::PropertyInfo> properties;
	List<Variant> params;
	Variant result(7);
	struct Case {
		const char *type;
		std::function<std::string()> emit;
		const char *want;
	};
	const Case cases[] = {
		{ "Signal<Method2<int,_userdata> >", [&] { return emit_through<Method2<int, void *>>("Signal<Method2<int,_userdata> >", "", 3, nullptr); }, "1:3,nil" },
		{ "Signal<Method2<int,_userdata> > with a pointer", [&] { return emit_through<Method2<int, void *>>("Signal<Method2<int,_userdata> >", "", -3, &pointee); }, "1:-3,light" },
		{ "Signal<Method1<List<IAPI::MethodInfo>*> >", [&] { return emit_through<Method1<List<IAPI::MethodInfo> *>>("Signal<Method1<List<IAPI::MethodInfo>*> >", "", &methods); },
				"1:List<IAPI::MethodInfo>" },
		{ "Signal<Method1<float> >", [&] { return emit_through<Method1<float>>("Signal<Method1<float> >", "", 0.5f); }, "1:0.5" },
		{ "Signal<Method1<List<IAPI::PropertyInfo>*> >",
				[&] { return emit_through<Method1<List<IAPI::PropertyInfo> *>>("Signal<Method1<List<IAPI::PropertyInfo>*> >", "", &properties); },
				"1:List<IAPI::PropertyInfo>" },
		{ "Signal<Method2<int,GUI::Rect> >", [&] { return emit_through<Method2<int, GUI::Rect>>("Signal<Method2<int,GUI::Rect> >", "", 2, GUI::Rect(1, 2, 3, 4)); },
				"1:2,GUI::Rect" },
		{ "Signal<Method3<int,bool,_userdata> >", [&] { return emit_through<Method3<int, bool, void *>>("Signal<Method3<int,bool,_userdata> >", "", 2, true, nullptr); },
				"1:2,true,nil" },
		{ "Signal<Method3<int,bool,_userdata> > with a pointer", [&] { return emit_through<Method3<int, bool, void *>>("Signal<Method3<int,bool,_userdata> >", "", 2, false, &pointee); },
				"1:2,false,light" },
		{ "Signal<Method1<bool> >", [&] { return emit_through<Method1<bool>>("Signal<Method1<bool> >", "", false); }, "1:false" },
		{ "Signal<Method1<double> >", [&] { return emit_through<Method1<double>>("Signal<Method1<double> >", "", 0.1); }, "1:0.10000000000000001" },
		{ "Signal<Method1<Node::EventType> >", [&] { return emit_through<Method1<Node::EventType>>("Signal<Method1<Node::EventType> >", "", Node::EVENT_EXIT_SCENE); }, "1:5" },
		{ "Signal<Method1<String> >", [&] { return emit_through<Method1<String>>("Signal<Method1<String> >", "", String::from_utf8("t\xc3\xa9xt")); }, "1:t\xc3\xa9xt" },
		{ "Signal<Method2<GUI::MenuButton*,bool> >",
				[&] { return emit_through<Method2<GUI::MenuButton *, bool>>("Signal<Method2<GUI::MenuButton*,bool> >", "", nullptr, true); }, "1:nil,true" },
		{ "Signal<Method2<const String&,Variant&> >",
				[&] { return emit_through<Method2<const String &, Variant &>>("Signal<Method2<const String&,Variant&> >", "", String("path"), result); }, "1:path,7" },
		{ "Signal<Method2<int,String> >", [&] { return emit_through<Method2<int, String>>("Signal<Method2<int,String> >", "", 4, String("four")); }, "1:4,four" },
		// unsigned long keeps the 32 bits it has on the engine's 32-bit form
		{ "Signal<Method5<unsigned long,unsigned long,bool,bool,int> >",
				[&] {
					return emit_through<Method5<unsigned long, unsigned long, bool, bool, int>>("Signal<Method5<unsigned long,unsigned long,bool,bool,int> >", "",
							4294967295ul, 0x100000005ul, true, false, -3);
				},
				"1:4294967295,5,true,false,-3" },
		{ "Signal<Method1<const String&> >", [&] { return emit_through<Method1<const String &>>("Signal<Method1<const String&> >", "", String("a")); }, "1:a" },
		{ "Signal<Method2<int,bool> >", [&] { return emit_through<Method2<int, bool>>("Signal<Method2<int,bool> >", "", 1, true); }, "1:1,true" },
		{ "Signal<Method>", [&] { return emit_through<Method>("Signal<Method>", ""); }, "1:" },
		{ "Signal<Method2<const String&,const Variant&> >",
				[&] { return emit_through<Method2<const String &, const Variant &>>("Signal<Method2<const String&,const Variant&> >", "", String("k"), Variant("v")); },
				"1:k,v" },
		{ "Signal<>", [&] { return emit_through<Method>("Signal<>", ", 'x'"); }, "1:x" },
		{ "Signal<Method3<const String&,const List<Variant>&,Variant&> >",
				[&] {
					return emit_through<Method3<const String &, const List<Variant> &, Variant &>>("Signal<Method3<const String&,const List<Variant>&,Variant&> >", "",
							String("m"), params, result);
				},
				"1:m,const List<Variant>,7" },
		{ "Signal<Method1<IRef<Node> > >", [&] { return emit_through<Method1<IRef<Node>>>("Signal<Method1<IRef<Node> > >", "", IRef<Node>()); }, "1:nil" },
		{ "Signal<Method1<int> >", [&] { return emit_through<Method1<int>>("Signal<Method1<int> >", "", -1); }, "1:-1" },
		// the GUI's size is a point
		{ "Signal<Method1<GUI::Size> >", [&] { return emit_through<Method1<const GUI::Size &>>("Signal<Method1<GUI::Size> >", "", GUI::Size(3, 4)); },
				"1:GUI::Point" },
		{ "Signal<Method1<GUI::MenuButton*> >", [&] { return emit_through<Method1<GUI::MenuButton *>>("Signal<Method1<GUI::MenuButton*> >", "", nullptr); },
				"1:nil" },
		{ "Signal<Method1<GUI::ButtonGroup::ButtonList*> >",
				[&] {
					return emit_through<Method1<GUI::ButtonGroup::ButtonList *>>("Signal<Method1<GUI::ButtonGroup::ButtonList*> >", "", nullptr);
				},
				"1:nil" },
		{ "Signal<Method3<String,String,String> >",
				[&] { return emit_through<Method3<String, String, String>>("Signal<Method3<String,String,String> >", "", String("a"), String("b"), String("c")); },
				"1:a,b,c" },
		{ "Signal<Method2<Uint32,float> >", [&] { return emit_through<Method2<Uint32, float>>("Signal<Method2<Uint32,float> >", "", 4294967295u, 0.5f); },
				"1:4294967295,0.5" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.type);
		EXPECT_EQ(c.emit(), c.want);
	}
}

TEST_F(SignalAdapterTest, PropertyChangesReachTheHandler) {
	// IAPI_Layer's set emits the path it set; IAPIData's set emits nothing,
	// and call_changed_signal emits for it.
	ASSERT_EQ(run("layer = Lua__IAPI_Layer:new()\n"
				  "layer.property_changed_signal:connect(o, record)\n"
				  "layer:set('a', Variant(1))\n"
				  "data = IAPIData:new()\n"
				  "data.property_changed_signal:connect(o, record, 'bound')\n"
				  "data:set('ignored', Variant(1))\n"
				  "data:call_changed_signal('b')\n"
				  "layer:delete() data:delete()\n"),
			OK);
	EXPECT_EQ(calls(), "2:a;b,bound");
}

TEST_F(SignalAdapterTest, HandlerGetsACopyOfAVariantAndTheHintItself) {
	Signal<Method2<const String &, Variant &>> get_signal;
	set_signal(&get_signal, "Signal<Method2<const String&,Variant&> >");
	ASSERT_EQ(run("sig:connect(o, function(self, path, value) value:set_x(9) changed = value:get_x() end)"), OK);
	Variant value(Vector3(1, 2, 3));
	get_signal.call("p", value);
	EXPECT_EQ(eval("changed"), "9");
	EXPECT_EQ(value.get_vector3().x, 1);

	Signal<Method2<const String &, IAPI::PropertyHint &>> hint_signal;
	set_signal(&hint_signal, "Signal<Method2<const String&,IAPI::PropertyHint&> >");
	ASSERT_EQ(run("sig:connect(o, function(self, path, hint) if path == 'speed' then hint.type = IAPI.PropertyHint.HINT_RANGE hint.hint = '0,10' end end)"), OK);
	IAPI::PropertyHint hint;
	hint_signal.call("speed", hint);
	EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_RANGE);
	EXPECT_EQ(utf8_of(hint.hint), "0,10");
}

// A handler may keep what it is passed for a later frame: the call
// parameters of an IAPI_Layer, which the caller frees once the call returns,
// reach it as a list Lua owns. The result to fill stays a value of its own.
TEST_F(SignalAdapterTest, AHandlerKeepsTheCallParametersPastTheCall) {
	IRef<IAPI_Layer> layer = pool_new(IAPI_Layer);
	set_signal(&layer->call_signal, "Signal<Method3<const String&,const List<Variant>&,Variant&> >");
	ASSERT_EQ(run("kept = {}\n"
				  "sig:connect(o, function(self, method, params, result) table.insert(kept, params) end)\n"),
			OK);
	for (int i = 1; i <= 2; i++) {
		List<Variant> params;
		params.push_back(Variant(i));
		params.push_back(Variant(String("text ") + String::num(i)));
		layer->call("m", params);
	}
	lua_gc(L, LUA_GCCOLLECT, 0);
	// Lists the engine makes and frees in the meantime take the blocks the
	// parameters had.
	for (int i = 0; i < 4; i++) {
		List<Variant> other;
		other.push_back(Variant(100 + i));
		other.push_back(Variant(String("other")));
	}
	EXPECT_EQ(eval("tolua.type(kept[1])"), "const List<Variant>");
	EXPECT_EQ(eval("#kept .. ':' .. kept[1]:size() .. ',' .. kept[1][0]:get_int() .. ',' .. kept[1][1]:get_string()"
				   " .. ';' .. kept[2]:size() .. ',' .. kept[2][0]:get_int() .. ',' .. kept[2][1]:get_string()"),
			"2:2,1,text 1;2,2,text 2");
	ASSERT_EQ(run("kept = nil"), OK);
	lua_gc(L, LUA_GCCOLLECT, 0);
}

TEST_F(SignalAdapterTest, ARaisingHandlerLeavesTheEmissionToTheNext) {
	Signal<Method1<int>> signal;
	set_signal(&signal, "Signal<Method1<int> >");
	ASSERT_EQ(run("sig:connect(o, function(self, v) error('handler failed ' .. v) end)\n"
				  "sig:connect(o, record)\n"),
			OK);
	for (int emission = 1; emission <= 2; emission++) {
		SCOPED_TRACE(emission);
		testing::internal::CaptureStdout();
		signal.call(emission);
		std::string output = testing::internal::GetCapturedStdout();
		EXPECT_NE(output.find("handler failed " + std::to_string(emission)), std::string::npos) << output;
		EXPECT_NE(output.find("stack traceback:"), std::string::npos) << output;
		EXPECT_EQ(calls(), "1:" + std::to_string(emission));
	}
	EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(SignalAdapterTest, ATypeNameWithoutAnAdapterConnectsNothing) {
	Signal<Method1<int>> signal;
	set_signal(&signal, "Signal<Method1<int> >");
	struct Case {
		const char *type;
		const char *printed;
		const char *report;
	};
	const Case cases[] = {
		// the space between the closing brackets is part of the name
		{ "Signal<Method1<int>>", "signal type is Signal<Method1<int>>\n", "Signal type not found, returning -1" },
		{ "", "signal type is \n", "Signal type not found, returning -1" },
		// a name of another signature would call the signal's receivers
		// through the wrong types
		{ "Signal<Method1<String> >", "", "signal type Signal<Method1<String> > is not the signal's own (Signal<Method1<int> >): not connected" },
		{ "Signal<>", "", "signal type Signal<> is not the signal's own (Signal<Method1<int> >): not connected" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.type);
		ReportRecorder recorder;
		testing::internal::CaptureStdout();
		std::string id = eval(std::string("_global_signal_handler:connect_signal(sig, '") + c.type + "', LuaSlot(o, record))");
		EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
		EXPECT_EQ(id, "-1");
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report });
	}
	signal.call(1);
	EXPECT_EQ(calls(), "0:");
	EXPECT_EQ(signal.get_connection_count(), 0);
}

// Signals with an untyped pointer are registered with "_userdata"; a script
// may name their type with "void*" too.
TEST_F(SignalAdapterTest, AnUntypedPointerConnectsUnderEitherSpelling) {
	Signal<Method2<int, void *>> two;
	set_signal(&two, "Signal<Method2<int,_userdata> >");
	EXPECT_EQ(eval("_global_signal_handler:connect_signal(sig, 'Signal<Method2<int,void*> >', LuaSlot(o, record)) >= 0"), "true");
	Signal<Method3<int, bool, void *>> three;
	set_signal(&three, "Signal<Method3<int,bool,_userdata> >");
	EXPECT_EQ(eval("_global_signal_handler:connect_signal(sig, 'Signal<Method3<int,bool,void*> >', LuaSlot(o, record)) >= 0"), "true");
	two.call(5, nullptr);
	three.call(6, true, nullptr);
	EXPECT_EQ(calls(), "2:5,nil;6,true,nil");
}

TEST_F(SignalAdapterTest, ConnectionsEndWithTheirHandler) {
	Signal<Method1<int>> signal;
	set_signal(&signal, "Signal<Method1<int> >");
	ASSERT_EQ(run("handler = LuaSignalHandler:create()\n"
				  "receiver = { _signal_handler = handler }\n"
				  "function receiver.m(self, v) table.insert(calls, 'r' .. v) end\n"
				  "id = sig:connect(receiver, 'm')\n"
				  "other = sig:connect(o, record)\n"),
			OK);
	signal.call(1);
	ASSERT_EQ(run("sig:disconnect(other)"), OK);
	signal.call(2);
	// Lua owns the handler: collecting it ends its connection.
	ASSERT_EQ(run("receiver._signal_handler = nil handler = nil"), OK);
	lua_gc(L, LUA_GCCOLLECT, 0);
	signal.call(3);
	EXPECT_EQ(calls(), "3:r1;1;r2");
	EXPECT_EQ(signal.get_connection_count(), 0);
}

/* The argument forms of the signal types still to come */

namespace {

enum TestEvent {
	TEST_EVENT_ENTER = 3,
};

// A class passed by value, as GUI::Rect is: Lua gets copies.
struct TestRect {
	static int alive;
	int x = 0;

	TestRect() { alive++; }
	TestRect(const TestRect &p_other) :
			x(p_other.x) { alive++; }
	~TestRect() { alive--; }
};
int TestRect::alive = 0;

// A class passed by pointer, as GUI::MenuButton is: Lua sees the emitter's.
struct TestWidget {
	int id = 0;
};

int collect_test_rect(lua_State *p_state) {
	TestRect *rect = static_cast<TestRect *>(script_owned(p_state, "const TestRect"));
	if (rect)
		script_collect(p_state, rect);
	return 0;
}

} // namespace

template <>
struct SignalClass<TestRect> {
	static constexpr const char *type = "TestRect";
};

template <>
struct SignalClass<TestWidget> {
	static constexpr const char *type = "TestWidget";
};

class SignalFormTest : public SignalAdapterTest {
protected:
	LuaSignalHandler__kestrin *handler = nullptr;

	void SetUp() override {
		SignalAdapterTest::SetUp();
		tolua_usertype(L, "TestRect");
		tolua_usertype(L, "TestWidget");
		script_default_collector(L, "TestRect", collect_test_rect);
		handler = static_cast<LuaSignalHandler__kestrin *>(create_lua_signal_handler());
		ASSERT_NE(handler, nullptr);
		ASSERT_EQ(run("kept = {}\n"
					  "slot = LuaSlot(nil, function(v) table.insert(kept, v) end)\n"),
				OK);
	}

	void TearDown() override {
		if (handler)
			pool_delete(handler);
		SignalAdapterTest::TearDown();
	}

	// Connects the global `slot` to p_signal through the adapter of P...
	template <class... P>
	int connect(void *p_signal) {
		lua_getglobal(L, "slot");
		LuaSlot slot(L, -1);
		lua_pop(L, 1);
		return LuaSignalHandler__kestrin::connect_slot<P...>(handler, p_signal, slot);
	}

	// Passed by value or by const reference, the value is the emitter's
	// for the call only: each emission gives Lua a copy of its own.
	template <class P>
	void expect_fresh_copies() {
		Signal<Method1<P>> signal;
		ASSERT_GE(connect<P>(&signal), 0);
		{
			TestRect rect;
			rect.x = 7;
			signal.call(rect);
			rect.x = 8;
			signal.call(rect);
		}
		// Kept beyond the calls, each copy is its own.
		EXPECT_EQ(TestRect::alive, 2);
		EXPECT_EQ(eval("#kept == 2 and kept[1] ~= kept[2] and tolua.type(kept[1])"), "TestRect");
		for (int i = 1; i <= 2; i++) {
			lua_getglobal(L, "kept");
			lua_rawgeti(L, -1, i);
			TestRect *copy = static_cast<TestRect *>(tolua_tousertype(L, -1, nullptr));
			ASSERT_NE(copy, nullptr);
			EXPECT_EQ(copy->x, 6 + i);
			lua_pop(L, 2);
		}
		ASSERT_EQ(run("kept = {}"), OK);
		lua_gc(L, LUA_GCCOLLECT, 0);
		EXPECT_EQ(TestRect::alive, 0);
	}
};

TEST_F(SignalFormTest, AnEnumerationIsItsNumber) {
	Signal<Method1<TestEvent>> signal;
	ASSERT_GE(connect<TestEvent>(&signal), 0);
	signal.call(TEST_EVENT_ENTER);
	EXPECT_EQ(eval("kept[1]"), "3");
}

TEST_F(SignalFormTest, AValueIsAFreshCopyThatLuaOwns) {
	{
		SCOPED_TRACE("by value");
		expect_fresh_copies<TestRect>();
	}
	{
		SCOPED_TRACE("by const reference");
		expect_fresh_copies<const TestRect &>();
	}
}

// A pointer, and a reference the handler may write through (an out
// parameter), is the emitter's own object.
TEST_F(SignalFormTest, AClassPointerOrReferenceIsTheEmittersObject) {
	Signal<Method1<TestWidget *>> signal;
	ASSERT_GE(connect<TestWidget *>(&signal), 0);
	TestWidget widget;
	signal.call(&widget);
	Signal<Method1<TestRect &>> filled;
	ASSERT_GE(connect<TestRect &>(&filled), 0);
	TestRect rect;
	filled.call(rect);
	EXPECT_EQ(TestRect::alive, 1);
	lua_getglobal(L, "kept");
	lua_rawgeti(L, -1, 1);
	EXPECT_EQ(tolua_tousertype(L, -1, nullptr), &widget);
	lua_rawgeti(L, -2, 2);
	EXPECT_EQ(tolua_tousertype(L, -1, nullptr), &rect);
	lua_pop(L, 3);
	// Never Lua's to free: collecting the values leaves both alone.
	ASSERT_EQ(run("kept = nil"), OK);
	lua_gc(L, LUA_GCCOLLECT, 0);
	EXPECT_EQ(TestRect::alive, 1);
}

TEST_F(SignalFormTest, AnObjectHandleKeepsTheObjectWhileLuaHoldsIt) {
	Signal<Method1<IRef<IAPIData>>> signal;
	ASSERT_GE(connect<IRef<IAPIData>>(&signal), 0);
	{
		IRef<IAPIData> data = persist->instance_type("IAPIData");
		ASSERT_FALSE(data.is_null());
		data->set("n", Variant(4));
		signal.call(data);
	}
	EXPECT_EQ(eval("tolua.type(kept[1])"), "IAPIData");
	EXPECT_EQ(eval("variant_tostring(kept[1]:get('n'))"), "4");
}

// A node's events reach Lua as their numbers, and the loop's node signals
// hand Lua the node itself, which converts back to the same object.
TEST_F(SignalAdapterTest, NodesTellLuaOfTheScene) {
	BroadPhaseBasic::register_driver(); // the loop makes its physics world
	{
		SceneMainLoop loop;
		IRef<Node> root = pool_new(Node);
		IRef<Node> node = pool_new(Node);
		ASSERT_FALSE(root->add_child(node));

		set_signal(&node->event_signal, "Signal<Method1<Node::EventType> >");
		ASSERT_EQ(eval("sig:connect(o, record) >= 0"), "true");
		set_signal(&loop.node_enter_scene_signal, "Signal<Method1<IRef<Node> > >");
		ASSERT_EQ(run("entered = {}\n"
					  "function note(self, n) table.insert(entered, n) end\n"
					  "assert(sig:connect(o, note) >= 0)\n"
					  "sig = nil\n"),
				OK);

		root->set_inside_scene(true);
		EXPECT_EQ(calls(), "1:4");
		ASSERT_EQ(eval("#entered"), "2"); // the child first, then the root
		EXPECT_EQ(eval("type(entered[1])"), "userdata");
		lua_getglobal(L, "entered");
		lua_rawgeti(L, -1, 1);
		EXPECT_EQ(to_iobj(L, -1, nullptr).ptr(), static_cast<IObj *>(node.ptr()));
		lua_rawgeti(L, -2, 2);
		EXPECT_EQ(to_iobj(L, -1, nullptr).ptr(), static_cast<IObj *>(root.ptr()));
		lua_pop(L, 3);
		ASSERT_EQ(run("entered = nil collectgarbage()"), OK);
	}
	BroadPhase::create_func = nullptr;
	PerformanceMetrics::reset_for_tests();
}
