// GUI_EventTranslator: which window calls each engine input event becomes,
// seen from a frame that fills the root window and has the focus.

#include <gtest/gtest.h>

#include <string>

#include "gui/base/widget.h"
#include "gui_bindings/gui_event_translator.h"
#include "os/input_event.h"
#include "os/keyboard.h"
#include "tests/gui/support/gui_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

InputModifierStatus mods(bool p_shift, bool p_alt, bool p_control, bool p_meta) {
	InputModifierStatus mod;
	mod.shift = p_shift;
	mod.alt = p_alt;
	mod.control = p_control;
	mod.meta = p_meta;
	return mod;
}

InputEvent key(Uint16 p_unicode, Uint16 p_code, bool p_pressed, bool p_echo, const InputModifierStatus &p_mod) {
	InputEvent e;
	e.type = InputEvent::KEY;
	e.key.unicode = p_unicode;
	e.key.scancode = p_code;
	e.key.pressed = p_pressed;
	e.key.echo = p_echo;
	e.key.mod = p_mod;
	return e;
}

InputEvent motion(Sint16 p_x, Sint16 p_y, Sint16 p_rx, Sint16 p_ry, Uint8 p_buttons, const InputModifierStatus &p_mod) {
	InputEvent e;
	e.type = InputEvent::MOUSE_MOTION;
	e.mouse_motion.x = p_x;
	e.mouse_motion.y = p_y;
	e.mouse_motion.global_x = 150; // never used
	e.mouse_motion.global_y = 160;
	e.mouse_motion.relative_x = p_rx;
	e.mouse_motion.relative_y = p_ry;
	e.mouse_motion.button_mask = p_buttons;
	e.mouse_motion.mod = p_mod;
	return e;
}

InputEvent button(Sint16 p_x, Sint16 p_y, Uint8 p_button, bool p_pressed, bool p_double, const InputModifierStatus &p_mod) {
	InputEvent e;
	e.type = InputEvent::MOUSE_BUTTON;
	e.mouse_button.x = p_x;
	e.mouse_button.y = p_y;
	e.mouse_button.global_x = 150; // never used
	e.mouse_button.global_y = 160;
	e.mouse_button.button_index = p_button;
	e.mouse_button.pressed = p_pressed;
	e.mouse_button.doubleclick = p_double;
	e.mouse_button.mod = p_mod;
	return e;
}

InputEvent of_type(int p_type) {
	InputEvent e;
	e.type = p_type;
	// Whatever else the record holds is not looked at.
	e.key.pressed = true;
	e.key.scancode = KEY_a;
	e.mouse_button.pressed = true;
	e.mouse_button.button_index = 1;
	e.joy_button.pressed = true;
	e.joy_motion.axis_value = 500;
	return e;
}

class GUIEventTranslatorTest : public GuiTest {};

} // namespace

TEST_F(GUIEventTranslatorTest, EachEventBecomesItsWindowCalls) {
	GUI::FixedContainer *box = fixed_root(GUI::Point(200, 200));
	Probe<GUI::Widget> *frame = probe<GUI::Widget>("w");
	frame->use_keys = true;
	box->add_frame(frame, GUI::Point(0, 0), GUI::Point(200, 200));
	settle();
	root->set_focus(frame);

	const InputModifierStatus none;
	struct Case {
		const char *name;
		InputEvent event;
		Lines calls; // the input events the frame hears, in order
	};
	const Case cases[] = {
		{ "key with Shift and Control", key('A', KEY_a, true, false, mods(true, false, true, false)), { "w key 65 46 1 0 9216" } },
		{ "released key with Alt and Meta", key(0, KEY_F1, false, true, mods(false, true, false, true)), { "w key 0 195 0 1 6144" } },
		{ "key without modifiers", key(' ', KEY_SPACE, true, true, none), { "w key 32 8 1 1 0" } },
		{ "motion keeps its button mask, drops its modifiers", motion(10, 20, 3, -4, 5, mods(true, true, true, true)), { "w mouse_motion (10,20) (3,-4) 5" } },
		{ "press with doubleclick", button(10, 20, 1, true, true, mods(false, false, true, false)), { "w mouse_button (10,20) 1 1 8192", "w mouse_doubleclick (10,20) 8192" } },
		{ "release with doubleclick", button(11, 21, 1, false, true, none), { "w mouse_button (11,21) 1 0 0", "w mouse_doubleclick (11,21) 0" } },
		{ "press of another button", button(30, 40, 3, true, false, mods(true, false, false, false)), { "w mouse_button (30,40) 3 1 1024" } },
		{ "release", button(30, 40, 3, false, false, none), { "w mouse_button (30,40) 3 0 0" } },
		{ "wheel", button(5, 6, 4, true, false, none), { "w mouse_button (5,6) 4 1 0" } },
		{ "joystick motion", of_type(InputEvent::JOYSTICK_MOTION), {} },
		{ "joystick button", of_type(InputEvent::JOYSTICK_BUTTON), {} },
		{ "no type", of_type(InputEvent::NONE), {} },
		{ "unknown type", of_type(77), {} },
	};
	GUI_EventTranslator translator(root);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		events.clear();
		translator.push_event(c.event);
		// Entering and focusing the frame are the window's own doing.
		Lines heard;
		for (const std::string &line : events) {
			if (line.find(" key ") != std::string::npos || line.find(" mouse_button ") != std::string::npos ||
					line.find(" mouse_motion ") != std::string::npos || line.find(" mouse_doubleclick ") != std::string::npos)
				heard.push_back(line);
		}
		EXPECT_EQ(heard, c.calls);
	}
}

TEST_F(GUIEventTranslatorTest, WithoutAWindowNothingHappens) {
	GUI_EventTranslator translator(nullptr);
	ReportRecorder recorder;
	translator.push_event(key('a', KEY_a, true, false, InputModifierStatus()));
	EXPECT_EQ(recorder.messages(), Lines({ "Condition ' !main_window ' failed." }));
}

// The window goes while the translator still has events for it: a script
// deleted it, or a press closed it before its double click was passed on.
// From then on every event is reported and dropped.
TEST_F(GUIEventTranslatorTest, AWindowThatWentGetsNoMoreEvents) {
	GUI::Window *window = make<GUI::Window>(painter, timer, skin);
	window->set_size(GUI::Point(100, 100));
	GUI::FixedContainer *box = make<GUI::FixedContainer>();
	window->set_root_frame(box);
	Probe<GUI::Widget> *frame = probe<GUI::Widget>("w");
	box->add_frame(frame, GUI::Point(0, 0), GUI::Point(100, 100));
	window->check_for_updates();
	frame->hook = [&window](const std::string &p_event) {
		if (p_event == "mouse_button") {
			pool_delete(window);
			window = nullptr;
		}
	};
	GUI_EventTranslator translator(window);
	events.clear();
	ReportRecorder recorder;
	translator.push_event(button(10, 10, 1, true, true, InputModifierStatus()));
	EXPECT_EQ(events, Lines({ "w mouse_button (10,10) 1 1 0" }));
	EXPECT_TRUE(recorder.messages().empty());

	translator.push_event(key('a', KEY_a, true, false, InputModifierStatus()));
	translator.push_event(motion(1, 1, 1, 1, 0, InputModifierStatus()));
	EXPECT_EQ(recorder.messages(), Lines({ "Condition ' !main_window ' failed.", "Condition ' !main_window ' failed." }));
	EXPECT_EQ(events.size(), 1u);
}

// The translator itself goes while it passes an event on: a script's press
// handler tears the whole GUI down, its translator with it. The double click
// that the event still held is dropped with it, and nothing reads the freed
// translator (the sanitizer tree sees the read).
TEST_F(GUIEventTranslatorTest, ATranslatorFreedByAHandlerPassesNothingMore) {
	GUI::FixedContainer *box = fixed_root(GUI::Point(100, 100));
	Probe<GUI::Widget> *frame = probe<GUI::Widget>("w");
	box->add_frame(frame, GUI::Point(0, 0), GUI::Point(100, 100));
	settle();
	GUI_EventTranslator *translator = pool_new(GUI_EventTranslator(root));
	frame->hook = [&translator](const std::string &p_event) {
		if (p_event == "mouse_button" && translator) {
			pool_delete(translator);
			translator = nullptr;
		}
	};
	events.clear();
	ReportRecorder recorder;
	translator->push_event(button(10, 10, 1, true, true, InputModifierStatus()));
	EXPECT_EQ(translator, nullptr);
	EXPECT_EQ(events, Lines({ "w mouse_button (10,10) 1 1 0" }));
	EXPECT_TRUE(recorder.messages().empty()) << ::testing::PrintToString(recorder.messages());
}
