// Test support for widgets: a window to click, type into and draw.
//
// WidgetTest is a GuiTest whose painter logs texts among its other calls
// (TextPainter), whose font 0 - every default skin font - is 16 high with
// ascent 12 (or the fixture's glyph_ascent) and an 8-pixel glyph for every
// printable ASCII character, and
// whose root frame is a 200 x 100 FixedContainer without margins. put()
// places a widget in it; press, release, move and tap act on the root as a
// user would.
//
// ButtonProbe<T> (T a BaseButton) writes its hooks and signals into the
// shared `events` log in the order they happen: "b pressed()", "b pressed",
// "b toggled(1)", "b toggled 1", "b hover 1"; its `hook` runs after each
// line, for a test to react.
#pragma once

#include <string>
#include <utility>

#include "gui/widgets/base_button.h"
#include "tests/gui/support/gui_fixture.h"
#include "tests/gui/support/text_painter.h"

template <class T>
class ButtonProbe : public T {
	void record(const std::string &p_line) {
		if (log)
			log->push_back(name + " " + p_line);
		std::function<void(const std::string &)> call = hook; // the hook may destroy the button
		if (call)
			call(p_line);
	}
	void on_pressed() { record("pressed"); }
	void on_toggled(bool p_on) { record("toggled " + std::to_string(p_on)); }
	void on_hover(bool p_inside) { record("hover " + std::to_string(p_inside)); }

public:
	Lines *log = nullptr;
	std::string name;
	std::function<void(const std::string &p_line)> hook;

	// The hook is recorded after the class's own, which then cannot run on
	// a button the test destroyed.
	void pressed() override {
		T::pressed();
		record("pressed()");
	}
	void toggled(bool p_on) override {
		T::toggled(p_on);
		record("toggled(" + std::to_string(p_on) + ")");
	}

	template <class... A>
	explicit ButtonProbe(A &&...p_args) :
			T(std::forward<A>(p_args)...) {
		this->pressed_signal.connect(Method(this, &ButtonProbe::on_pressed));
		this->toggled_signal.connect(Method1<bool>(this, &ButtonProbe::on_toggled));
		this->hover_signal.connect(Method1<bool>(this, &ButtonProbe::on_hover));
	}
};

class WidgetTest : public GuiTest {
protected:
	GUI::FixedContainer *box = nullptr;
	int glyph_ascent = 12; // a fixture sets it in its constructor

	RecordingPainter *make_painter() override { return new TextPainter; }
	void SetUp() override;

	// p_frame in the root frame at p_rect (raised to its minimum size),
	// laid out at once.
	template <class T>
	T *put(T *p_frame, const GUI::Rect &p_rect) {
		box->add_frame(p_frame, p_rect.pos, p_rect.size);
		root->check_for_updates();
		return p_frame;
	}
	template <class T, class... A>
	ButtonProbe<T> *button_probe(const std::string &p_name, A &&...p_args) {
		ButtonProbe<T> *button = make<ButtonProbe<T>>(std::forward<A>(p_args)...);
		button->log = &events;
		button->name = p_name;
		return button;
	}

	void press(const GUI::Point &p_pos, int p_button = GUI::BUTTON_LEFT) { root->mouse_button(p_pos, p_button, true, 0); }
	void release(const GUI::Point &p_pos, int p_button = GUI::BUTTON_LEFT) { root->mouse_button(p_pos, p_button, false, 0); }
	void move(const GUI::Point &p_pos) { root->mouse_motion(p_pos, GUI::Point(1, 1), 0); }
	void tap(int p_code) {
		root->key(0, p_code, true, false, 0);
		root->key(0, p_code, false, false, 0);
	}

	// The painter's calls while p_frame draws itself alone, at p_size, in
	// its own coordinates.
	Lines drawn(GUI::Frame *p_frame, const GUI::Point &p_size);
	// Of those calls, the fills of one colour, as "(x,y) (w,h)".
	static Lines fills_of(const Lines &p_calls, const std::string &p_color);
	// And the texts, as "(x,y) text (r,g,b)".
	static Lines texts_of(const Lines &p_calls);
};
