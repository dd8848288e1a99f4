/*
 * Opens the four input dialogs, feeds them presses and keys, and checks what they answer and
 * whether they were still visible while answering. A fixture helper makes a dialog, points the one
 * shared ear at it and connects its answer signal; the ear then writes a line to the fixture's
 * log, which the test compares whole. As there is one ear, a test finishes with a dialog before it
 * makes the next. Later tests free a dialog while it is shown, inside its own answer, or as it
 * hides. The last one builds widgets while the pool refuses parts, then uses what was built.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gui/bundles/input_dialogs.h"
#include "gui/bundles/margin_group.h"
#include "gui/bundles/window_box.h"
#include "gui/containers/center_container.h"
#include "gui/widgets/arrow_button.h"
#include "gui/widgets/button.h"
#include "gui/widgets/combo_box.h"
#include "gui/widgets/label.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/spin_box.h"
#include "os/keyboard.h"
#include "tests/gui/support/input_fixture.h"
#include "tests/support/test_text.h"

using namespace GUI;

// Hears a dialog's answer as "<what> <values> shown|hidden" - whether the
// dialog was still shown when it answered - and may destroy the dialog.
struct DialogEar : public SignalTarget {
	Lines *log = nullptr;
	Window *dialog = nullptr;
	// Stays set until the test lowers it, so it belongs only around the one answer that is to free
	// the dialog.
	bool destroy = false;

	// The line is built before the delete because it reads the dialog's visibility; after
	// pool_delete() the dialog may not be touched.
	void write(const std::string &p_line) {
		log->push_back(p_line + (dialog->is_visible() ? " shown" : " hidden"));
		if (destroy)
			pool_delete(dialog);
	}
	void number(double p_value) {
		char text[32];
		// %g drops trailing zeros, so 7.0 is logged as "number 7" and 2.5 as "number 2.5".
		snprintf(text, sizeof(text), "number %g", p_value);
		write(text);
	}
	void text(String p_text) { write("string " + utf8_of(p_text)); }
	void button(int p_id) { write("button " + std::to_string(p_id)); }
	void option(int p_index, String p_text) { write("option " + std::to_string(p_index) + " " + utf8_of(p_text)); }
};

class InputDialogTest : public InputTest {
protected:
	DialogEar ear;

	void SetUp() override {
		InputTest::SetUp();
		ear.log = &events;
	}

	// Makes a dialog under the root and points the ear at it. The ear follows the newest dialog
	// alone: an answer from an older one would be logged with the wrong visibility and, with
	// destroy set, would free the wrong dialog.
	template <class T>
	T *dialog() {
		T *made = make<T>(root);
		ear.dialog = made;
		return made;
	}
	NumericInputDialog *numeric() {
		NumericInputDialog *d = dialog<NumericInputDialog>();
		d->entered_number_signal.connect(Method1<double>(&ear, &DialogEar::number));
		return d;
	}
	StringInputDialog *string_dialog() {
		StringInputDialog *d = dialog<StringInputDialog>();
		d->entered_string_signal.connect(Method1<String>(&ear, &DialogEar::text));
		return d;
	}
	// The two dialogs with a line edit, shown with a value to answer.
	Window *shown_numeric() {
		NumericInputDialog *d = numeric();
		// The value 3 lies on the range's steps, so the answer expected of this dialog is "number
		// 3".
		d->show("n", 0, 10, 1, 3);
		return d;
	}
	Window *shown_string_dialog() {
		StringInputDialog *d = string_dialog();
		d->show("s", "abc");
		return d;
	}
	QuestionInputDialog *question() {
		QuestionInputDialog *d = dialog<QuestionInputDialog>();
		d->button_pressed_signal.connect(Method1<int>(&ear, &DialogEar::button));
		return d;
	}
	OptionInputDialog *option() {
		OptionInputDialog *d = dialog<OptionInputDialog>();
		d->option_selected_signal.connect(Method2<int, String>(&ear, &DialogEar::option));
		return d;
	}

	// Finds a button by its exact text, and gives null when the dialog has none with that text.
	static Button *button(Window *p_dialog, const char *p_text) {
		return find_frame<Button>(p_dialog->get_root_frame(), [=](Button *b) { return b->get_text() == p_text; });
	}
	// The prompt: the first label of the dialog.
	static std::string prompt(Window *p_dialog) {
		// A dialog without a label yields "(none)", so a wrong prompt fails a comparison instead
		// of crashing the test.
		Label *label = find_frame<Label>(p_dialog->get_root_frame());
		return label ? utf8_of(label->get_text()) : "(none)";
	}
	static LineEdit *edit_of(Window *p_dialog) { return find_frame<LineEdit>(p_dialog->get_root_frame()); }
	// Only for a dialog that has a line edit, since the search result is used directly.
	static std::string edit_text(Window *p_dialog) { return utf8_of(edit_of(p_dialog)->get_text()); }
	// A press outside the dialog, which hides it as a popup.
	void click_outside() {
		press(Point(1, 1));
		release(Point(1, 1));
	}
};

// show() leaves the value selected, so typed text replaces it: "7" typed over "2.5" answers 7, not
// some mix of the two. The answer comes from the range, which is why 20 in a range of 1 to 10 is
// both shown and answered as 10.
TEST_F(InputDialogTest, TheNumberDialogShowsTheValueSelectedAndAnswersWithTheRangesValue) {
	struct Case {
		const char *name;
		double min, max, step, value;
		const char *shown;
		const char *typed;
		int answer; // 0 Enter, 1 Ok, 2 a press outside
		Lines heard;
	};
	// Text that is no number answers with the minimum. That case has a minimum of 2, so its answer
	// can be told from zero and from the 2.5 shown before. A press outside answers nothing, even
	// with "7" already typed.
	const Case cases[] = {
		{ "Enter", 0, 10, 0.5, 2.5, "2.5", "", 0, { "number 2.5 hidden" } },
		{ "a value the range clamps", 1, 10, 1, 20, "10", "", 0, { "number 10 hidden" } },
		{ "typed over the selection, Ok", 0, 10, 0.5, 2.5, "2.5", "7", 1, { "number 7 hidden" } },
		{ "typed, Enter", 0, 10, 0.5, 2.5, "2.5", "4.5", 0, { "number 4.5 hidden" } },
		{ "not a number", 2, 10, 0.5, 2.5, "2.5", "abc", 0, { "number 2 hidden" } },
		{ "closed from outside", 0, 10, 0.5, 2.5, "2.5", "7", 2, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		events.clear();
		NumericInputDialog *d = numeric();
		EXPECT_FALSE(d->is_visible());
		EXPECT_EQ(prompt(d), "Enter a Number:");
		d->show("How many?", c.min, c.max, c.step, c.value);
		settle();
		EXPECT_TRUE(d->is_visible());
		EXPECT_EQ(d->get_mode(), Window::MODE_POPUP);
		EXPECT_EQ(prompt(d), "How many?");
		EXPECT_EQ(edit_text(d), c.shown);
		EXPECT_TRUE(edit_of(d)->has_focus());
		// An empty string types nothing, so the answer is then the value show() put in the edit.
		type(c.typed);
		if (c.answer == 0)
			hit(stroke(KEY_RETURN));
		else if (c.answer == 1)
			click(button(d, "Ok"));
		else
			click_outside();
		// The dialog hides in all three ways, but only Enter and Ok also log an answer.
		EXPECT_FALSE(d->is_visible());
		EXPECT_EQ(events, c.heard);
		// The ear still points at the freed dialog until the next numeric() call, and nothing
		// answers in between.
		pool_delete(d);
	}
}

TEST_F(InputDialogTest, TheStringDialogAnswersWithTheText) {
	struct Case {
		const char *name;
		const char *preset;
		const char *typed;
		bool by_ok;
		Lines heard;
	};
	// An empty text is an answer too. The two spaces in "string  hidden" are the separators on
	// either side of an empty value.
	const Case cases[] = {
		{ "the preset, Ok", "abc", "", true, { "string abc hidden" } },
		{ "typed over the selection, Enter", "abc", "xy", false, { "string xy hidden" } },
		{ "no preset", "", "", true, { "string  hidden" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// This loop does not call settle(), so the log has to be emptied here or it would carry
		// over the previous case's answer.
		events.clear();
		StringInputDialog *d = string_dialog();
		// Labelled as the number dialog until shown.
		EXPECT_EQ(prompt(d), "Enter a Number:");
		d->show("Name?", c.preset);
		EXPECT_EQ(prompt(d), "Name?");
		EXPECT_EQ(edit_text(d), c.preset);
		EXPECT_TRUE(edit_of(d)->has_focus());
		type(c.typed);
		if (c.by_ok)
			click(button(d, "Ok"));
		else
			hit(stroke(KEY_RETURN));
		EXPECT_EQ(events, c.heard);
		pool_delete(d);
	}
}

TEST_F(InputDialogTest, TheQuestionDialogAnswersWithTheButtonsId) {
	QuestionInputDialog *d = question();
	EXPECT_EQ(prompt(d), "Question");
	Button *yes = d->add_button(1, "Yes");
	Button *no = d->add_button(2, "No");
	EXPECT_EQ(yes->get_parent(), no->get_parent());
	d->show("Sure?");
	settle();
	EXPECT_EQ(prompt(d), "Sure?");
	// The buttons stand left to right in the order they were added.
	EXPECT_LT(yes->get_global_pos().x, no->get_global_pos().x);
	click(no);
	EXPECT_EQ(events, Lines({ "button 2 hidden" }));
	// An answer only hides the dialog; it can be shown again with the same buttons and a new
	// prompt.
	d->show("Really?");
	settle(); // clears the log
	click(yes);
	EXPECT_EQ(events, Lines({ "button 1 hidden" }));

	// clear() takes the buttons and their row; the row's centring container
	// stays, and new buttons go to a row in a new one below it.
	Container *old_centre = yes->get_parent()->get_parent();
	// Taken before clear(), because the way up leads through the button and its row, which clear()
	// destroys.
	Container *content = old_centre->get_parent();
	d->clear();
	EXPECT_EQ(find_frame<Button>(content), nullptr);
	EXPECT_EQ(old_centre->first_child().frame, nullptr);
	Button *maybe = d->add_button(3, "Maybe");
	Container *new_centre = maybe->get_parent()->get_parent();
	EXPECT_NE(new_centre, old_centre);
	EXPECT_EQ(new_centre->get_parent(), content);
	EXPECT_EQ(content->first_child().frame, new_centre); // the newest child: the last one down
	// Clearing and refilling leaves the dialog's outer box in place as its root frame.
	EXPECT_EQ(d->get_root_frame(), d->get_vb());
	events.clear();
	d->show("Now?");
	settle();
	click(maybe);
	EXPECT_EQ(events, Lines({ "button 3 hidden" }));
}

TEST_F(InputDialogTest, TheOptionDialogAnswersOnlyWithAnOptionChosen) {
	OptionInputDialog *d = option();
	EXPECT_EQ(prompt(d), "Choose:");
	d->show("Colour?");
	settle();
	EXPECT_EQ(prompt(d), "Colour?");
	// With no option to choose, Ok neither answers nor hides the dialog.
	click(button(d, "Ok"));
	EXPECT_TRUE(d->is_visible());
	EXPECT_EQ(events, Lines());

	// The first option is chosen as it is added. The dialog answers, then hides.
	d->add_option("red");
	// Adding a second option leaves the choice alone, so Ok still answers with option 0, "red".
	d->add_option("green");
	click(button(d, "Ok"));
	EXPECT_FALSE(d->is_visible());
	EXPECT_EQ(events, Lines({ "option 0 red shown" }));

	// Another option chosen in the combo box's popup.
	events.clear();
	d->show("Again?");
	settle();
	ComboBox *combo = find_frame<ComboBox>(d->get_root_frame());
	click(find_frame<ArrowButton>(combo));
	hit(stroke(KEY_DOWN)); // in the popup's list, which has the focus
	// One step down from the earlier choice, from 0 "red" to 1 "green". The combo box takes it at
	// once, with no confirming key.
	EXPECT_EQ(utf8_of(combo->get_string()), "green");
	click(button(d, "Ok"));
	EXPECT_EQ(events, Lines({ "option 1 green shown" }));

	// Cleared, it has nothing to answer with.
	events.clear();
	d->clear();
	d->show("Empty?");
	click(button(d, "Ok"));
	EXPECT_TRUE(d->is_visible());
	EXPECT_EQ(events, Lines());
}

// Each case opens its dialog twice: once to be freed from outside while shown, once to be freed by
// the ear in the middle of its answer signal. After sending that signal a dialog may use nothing
// of itself. This matters most for the option dialog, which answers while shown and so still has
// its hiding to do.
TEST_F(InputDialogTest, ADialogMayBeDestroyedWhileShownOrByItsOwnAnswer) {
	struct Case {
		const char *name;
		std::function<Window *()> open;
		std::function<void(Window *)> answer;
		// Expected of the second opening only; the first is freed before it is answered.
		const char *heard;
	};
	const Case cases[] = {
		{ "number",
				[this] { return shown_numeric(); },
				[this](Window *d) { hit(stroke(KEY_RETURN)); }, "number 3 hidden" },
		{ "string",
				[this] { return shown_string_dialog(); },
				[this](Window *d) { click(button(d, "Ok")); }, "string abc hidden" },
		{ "question",
				[this] {
					QuestionInputDialog *d = question();
					d->add_button(4, "Go");
					d->show("q");
					return d;
				},
				[this](Window *d) { click(button(d, "Go")); }, "button 4 hidden" },
		{ "option",
				[this] {
					OptionInputDialog *d = option();
					d->add_option("one");
					d->show("o");
					return d;
				},
				[this](Window *d) { click(button(d, "Ok")); }, "option 0 one shown" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Destroyed while shown: the root goes on without it.
		Window *shown = c.open();
		settle();
		pool_delete(shown);
		// The update, the press and the key would reach the freed dialog if the root still kept it
		// as a child, popup or holder of the focus.
		root->check_for_updates();
		press(Point(320, 240));
		release(Point(320, 240));
		hit(stroke(KEY_RETURN));

		// Destroyed by the handler of its own answer.
		events.clear();
		Window *answering = c.open();
		settle();
		// Raised only for the answer itself. The dialog is gone once the answer returns, so the
		// checks below use just the log and the root.
		ear.destroy = true;
		c.answer(answering);
		ear.destroy = false;
		EXPECT_EQ(events, Lines({ c.heard }));
		root->check_for_updates();
	}
}

// Frees a dialog when its line edit loses the focus, as the dialog hides on
// an answer.
struct FocusLossDestroyer : public SignalTarget {
	Window *dialog = nullptr;
	// Clearing the pointer turns a later call into a no-op and lets the test see that the handler
	// ran.
	void destroy() {
		if (dialog)
			pool_delete(dialog);
		dialog = nullptr;
	}
};

TEST_F(InputDialogTest, ADialogFreedAsItHidesOnAnAnswerGivesNoAnswer) {
	// The line edit holding the focus hears lost_focus_signal while its
	// dialog hides, before the dialog answers; a handler there that frees
	// the dialog leaves nothing to answer from.
	struct Case {
		const char *name;
		std::function<Window *()> open;
	};
	// The option dialog has no case here: it answers while still shown, so its hiding cannot come
	// before its answer.
	const Case cases[] = {
		{ "number",
				[this] { return shown_numeric(); } },
		{ "string",
				[this] { return shown_string_dialog(); } },
		{ "question, with a line edit of the script's",
				[this] {
					QuestionInputDialog *d = question();
					LineEdit *edit = make<LineEdit>(String(), false);
					d->get_vb()->add_frame(edit, 0);
					Button *go = d->add_button(4, "Go");
					// Keeps the click on the button from taking the focus. Otherwise the edit
					// could lose it at the press, and the dialog would be freed before it began to
					// hide.
					go->set_focus_mode(FOCUS_NONE);
					d->show("q");
					settle();
					// The edit must hold the focus when the dialog hides, or it would have no loss
					// to report.
					edit->get_focus();
					return d;
				} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		events.clear();
		Window *d = c.open();
		settle();
		FocusLossDestroyer destroyer;
		destroyer.dialog = d;
		LineEdit *edit = edit_of(d);
		ASSERT_TRUE(edit->has_focus());
		// Connected only after the dialog has settled with its edit focused, so that focus changes
		// during opening cannot free it early.
		edit->lost_focus_signal.connect(Method(&destroyer, &FocusLossDestroyer::destroy));
		// The question dialog is answered by its button, the other two by Enter in their line
		// edit.
		if (QuestionInputDialog *q = dynamic_cast<QuestionInputDialog *>(d))
			click(button(q, "Go"));
		else
			hit(stroke(KEY_RETURN));
		// Shows that the handler really ran; without this, an empty log could also mean that the
		// input never reached the dialog.
		EXPECT_EQ(destroyer.dialog, nullptr);
		EXPECT_EQ(events, Lines());
		root->check_for_updates();
	}
}

class InputWidgetPoolTest : public InputPoolTest {
protected:
	// Answers whatever dialog is on top, every way it can be answered.
	void answer() {
		root->check_for_updates();
		// Dialogs differ in what they respond to, and a refused part may leave input with nowhere
		// to go, so no result is checked here.
		type("5");
		hit(stroke(KEY_RETURN));
		press(Point(320, 240));
		release(Point(320, 240));
		root->check_for_updates();
	}
};

// Each sweep hands refuse_each() one function that makes a widget and one that uses it. The maker
// may give null, so each user returns early on that; otherwise the widget may lack some part, and
// the calls have to get through without it. The lower bound on the runs catches a sweep that ends
// almost at once and so tries very little.
TEST_F(InputWidgetPoolTest, PartsThePoolRefusesAreLeftOut) {
	int runs = refuse_each<SpinBox>([this] { return make<SpinBox>(); },
			[this](SpinBox *spin) {
				if (!spin)
					return;
				put(spin, Rect(10, 10, 100, 0));
				click(spin);
				type("7");
				hit(stroke(KEY_RETURN));
				spin->set_range(nullptr);
				pool_delete(spin);
			});
	EXPECT_GT(runs, 3);
	runs = refuse_each<ComboBox>([this] { return make<ComboBox>(ComboBox::MODE_SELECT); },
			[this](ComboBox *combo) {
				if (!combo)
					return;
				for (const char *entry : { "a", "b", "c" })
					combo->add_string(entry);
				put(combo, Rect(10, 10, 100, 0));
				click(combo);
				hit(stroke(KEY_DOWN));
				// Index 2 is the last of the three entries. Both calls that use it come before
				// erase(0), which leaves only indices 0 and 1.
				combo->select(2);
				combo->set_string("x", 2);
				combo->erase(0);
				combo->clear();
				pool_delete(combo);
			});
	EXPECT_GT(runs, 3);
	// Each dialog is built under refusals, then shown and answered.
	runs = refuse_each<NumericInputDialog>([this] { return make<NumericInputDialog>(root); },
			[this](NumericInputDialog *d) {
				if (!d)
					return;
				d->show("n", 0, 10, 1, 3);
				answer();
				pool_delete(d);
			});
	EXPECT_GT(runs, 3);
	runs = refuse_each<StringInputDialog>([this] { return make<StringInputDialog>(root); },
			[this](StringInputDialog *d) {
				if (!d)
					return;
				d->show("s", "abc");
				answer();
				pool_delete(d);
			});
	EXPECT_GT(runs, 3);
	runs = refuse_each<QuestionInputDialog>(
			[this] {
				QuestionInputDialog *d = make<QuestionInputDialog>(root);
				// Added inside the maker, so that the button and its row are also built under
				// refusals.
				if (d)
					d->add_button(1, "Yes");
				return d;
			},
			[this](QuestionInputDialog *d) {
				if (!d)
					return;
				d->show("q");
				answer();
				d->clear();
				// Adding after clear() has to build a new row, this time in a dialog that may have
				// been made incomplete.
				d->add_button(2, "No");
				pool_delete(d);
			});
	EXPECT_GT(runs, 3);
	runs = refuse_each<OptionInputDialog>([this] { return make<OptionInputDialog>(root); },
			[this](OptionInputDialog *d) {
				if (!d)
					return;
				d->add_option("one");
				d->show("o");
				answer();
				d->clear();
				pool_delete(d);
			});
	EXPECT_GT(runs, 3);
}
