// Test support for the GUI from scripts: a start-up state (see
// BootstrapTest) beside a root window over a recording painter and a fake
// timer that the test fires by hand (no clocks). Scripts see the window as
// the global `win` and its painter as `painter`, both the engine's.
#pragma once

#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "tests/gui/support/fake_timer.h"
#include "tests/gui/support/recording_painter.h"
#include "tests/lua/bindings/bootstrap_test_support.h"

class GuiScriptTest : public BootstrapTest {
protected:
	RecordingPainter *painter = nullptr;
	FakeTimer *timer = nullptr;
	GUI::Skin *skin = nullptr;
	GUI::Window *root = nullptr;

	void SetUp() override;
	// The window first, while the state its script frames call into is
	// open: it frees the frames it holds, which scripts made with new. Then
	// the painter, timer and skin, while the pools they use are there, and
	// the state last.
	void TearDown() override;
};
