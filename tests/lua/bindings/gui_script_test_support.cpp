#include "tests/lua/bindings/gui_script_test_support.h"

#include <tolua++.h>

void GuiScriptTest::SetUp() {
	BootstrapTest::SetUp();
	painter = new RecordingPainter;
	timer = new FakeTimer;
	skin = new GUI::Skin;
	root = pool_new(GUI::Window(painter, timer, skin));
	tolua_pushusertype(L, root, "GUI::Window");
	lua_setglobal(L, "win");
	tolua_pushusertype(L, painter, "GUI::Painter");
	lua_setglobal(L, "painter");
}

void GuiScriptTest::TearDown() {
	// The fixture's window first, with the script subclasses' instances it
	// holds, while their state is open; then the windows the script still
	// owns, while the painter, timer and skin they use are there.
	if (root)
		pool_delete(root);
	root = nullptr;
	if (L)
		lua_close(L);
	L = nullptr;
	delete skin;
	delete timer;
	delete painter;
	BootstrapTest::TearDown();
}
