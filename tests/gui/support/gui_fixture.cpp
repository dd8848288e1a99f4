/*
 * Builds the painter, timer, skin and root window that a test drives, and offers short steps for
 * laying out, drawing and reading what was redrawn.
 */
#include "tests/gui/support/gui_fixture.h"

void GuiTest::SetUp() {
	PoolTest::SetUp();
	// The call is virtual, so a subclass's painter is the one the window gets.
	painter = make_painter();
	timer = new FakeTimer;
	skin = new GUI::Skin;
	root = pool_new(GUI::Window(painter, timer, skin));
}

void GuiTest::TearDown() {
	// The window first: it stops its timer and may still draw.
	if (root)
		pool_delete(root);
	delete skin;
	delete timer;
	delete painter;
	PoolTest::TearDown();
}

void GuiTest::settle() {
	root->check_for_updates();
	painter->calls.clear();
	events.clear();
}

RecordingPainter *GuiTest::make_painter() {
	return new RecordingPainter;
}

GUI::FixedContainer *GuiTest::fixed_root(const GUI::Point &p_size) {
	GUI::FixedContainer *box = make<GUI::FixedContainer>();
	root->set_root_frame(box);
	root->set_size(p_size);
	return box;
}

Lines GuiTest::dirty_rects() {
	// Rectangles logged by earlier updates must not count.
	painter->calls.clear();
	root->check_for_updates();
	return painter->calls_to("update_screen_rect");
}
