/*
 * Tests a text button, its check box form and its menu form by their parsed text, minimum size and
 * logged drawing. Sizes and positions can be worked out by hand, because the test font is 8 wide
 * and 16 high for a printable character and the skin's margins are small. A button is usually put
 * in the root, given its state, then drawn at a fixed size, and the logged texts, bitmaps and
 * fills are compared. The last tests follow the menu form: the order of its own signals among the
 * button's, and the skin entries it reads in place of a button's.
 */
#include <gtest/gtest.h>

#include "gui/base/skin.h"
#include "gui/widgets/button.h"
#include "os/keyboard.h"
#include "tests/gui/support/widget_fixture.h"
#include "tests/support/test_text.h"

using namespace GUI;

// With the default skin a button's box is a flat frame of 2 pixels: its
// centre fill tells which box was drawn.
static const char *const NORMAL_CENTRE = "(150,150,150)";
static const char *const PRESSED_CENTRE = "(110,110,110)";
static const char *const HOVER_CENTRE = "(190,190,190)";

class ButtonTest : public WidgetTest {};

// A single & makes the next character the accelerator, in the case it was written; && prints one
// &; a & at the very end is dropped. So "A&&B&C" shows "A&BC" with accelerator 'C'. No accelerator
// is 0.
TEST_F(ButtonTest, AcceleratorMarksAreTakenOutOfTheText) {
	struct Case {
		// Text is held as character codes, so a row can contain U+0001 and a failure prints plain
		// numbers.
		std::vector<unsigned> given;
		std::vector<unsigned> shown;
		unsigned accelerator;
	};
	auto units = [](const char *p_text) { return units_of(String(p_text)); };
	const Case cases[] = {
		{ units("Fi&le"), units("File"), 'l' },
		{ units("&File"), units("File"), 'F' },
		{ units("Sa&ve && Quit"), units("Save & Quit"), 'v' },
		{ units("Save && Quit"), units("Save & Quit"), 0 },
		{ units("A&&B&C"), units("A&BC"), 'C' },
		{ units("Quit&"), units("Quit"), 0 },
		{ units("&"), {}, 0 },
		{ units("Plain"), units("Plain"), 0 },
		{ {}, {}, 0 },
		{ { 'a', 1, 'b' }, units("a&b"), 0 }, // a U+0001 of the caller's own comes back as "&"
		{ { 1, '&', 'x' }, units("&x"), 'x' },
	};
	for (const Case &c : cases) {
		String given;
		for (unsigned u : c.given)
			given += String::CharType(u);
		SCOPED_TRACE(utf8_of(given));
		Button *b = make<Button>(String(), -1);
		b->set_text(given);
		EXPECT_EQ(units_of(b->get_text()), c.shown);
		EXPECT_EQ(b->get_accelerator(), c.accelerator);
		Button *made = make<Button>(given, -1); // the constructor parses alike
		EXPECT_EQ(units_of(made->get_text()), c.shown);
		EXPECT_EQ(made->get_accelerator(), c.accelerator);
		pool_delete(b);
		pool_delete(made);
	}
}

// Widths add up, heights take the tallest part: "OK" with the icon is 16 + 10 + 2 + 9 of
// surroundings = 37 wide and 20 + 9 = 29 high. "Ctrl + S" is 8 characters, so the shortcut adds 2
// + 64 = 66. An id that names no bitmap counts as no icon.
TEST_F(ButtonTest, TheMinimumSizeHoldsEveryPartOfTheButton) {
	BitmapID icon = painter->create_bitmap(Point(10, 20), MODE_PIXMAP, false);
	struct Case {
		const char *what;
		Button *button;
		// 0 leaves the button without a shortcut.
		int shortcut;
		Point size;
	};
	const Case cases[] = {
		// 16 of text, 2 + 2 of margins, 2 x 2 of extra margin, 1 of displacement.
		{ "text", make<Button>("OK", -1), 0, Point(25, 25) },
		{ "no text", make<Button>(String(), -1), 0, Point(9, 25) },
		{ "marks", make<Button>("O&&&K", -1), 0, Point(33, 25) }, // "O&K"
		{ "shortcut", make<Button>("OK", -1), KEY_s | KEY_MASK_CTRL, Point(91, 25) }, // + 2 + "Ctrl + S"
		{ "icon", make<Button>("OK", icon), 0, Point(37, 29) }, // + 10 + 2, and 20 high
		{ "icon alone", make<Button>(icon), 0, Point(19, 29) }, // no separation
		{ "unknown icon", make<Button>("OK", 77), 0, Point(25, 25) },
		// The check button's box has no margins; 8 of check box, 8 of
		// separation, 2 x 4 of extra margin, no displacement.
		{ "check", make<CheckButton>("OK", -1), 0, Point(40, 24) },
		{ "plain menu item", make<MenuButton>("OK", -1, false), 0, Point(24, 24) },
		{ "menu item with check", make<MenuButton>("OK", -1, true), 0, Point(40, 24) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// An empty rectangle is enough, as put() raises it to the minimum size.
		put(c.button, Rect());
		if (c.shortcut)
			c.button->set_shurtcut(c.shortcut);
		EXPECT_EQ(c.button->get_minimum_size(), c.size);
		pool_delete(c.button);
	}
}

// get_icon() falls back to the skin's icon, while has_icon() speaks of the button's own alone; an
// own icon takes the place of the skin's.
TEST_F(ButtonTest, ASkinIconStandsInForAMissingOne) {
	BitmapID skin_icon = painter->create_bitmap(Point(6, 6), MODE_PIXMAP, false);
	BitmapID own = painter->create_bitmap(Point(10, 10), MODE_PIXMAP, false);
	Button *b = put(make<Button>("OK", -1), Rect());
	EXPECT_EQ(b->get_icon(), INVALID_BITMAP_ID);
	EXPECT_FALSE(b->has_icon());
	skin->set_bitmap(BITMAP_BUTTON_DEFAULT_ICON, skin_icon);
	EXPECT_EQ(b->get_icon(), skin_icon);
	EXPECT_FALSE(b->has_icon());
	// The skin's icon is measured like an own one: 25 + 6 + 2 = 33. It is lower than the text, so
	// the height stays.
	EXPECT_EQ(b->get_minimum_size(), Point(33, 25));
	b->set_icon(own);
	EXPECT_EQ(b->get_icon(), own);
	EXPECT_TRUE(b->has_icon());
}

TEST_F(ButtonTest, TextChangesMeasureAgainAndRedraw) {
	Button *b = put(make<Button>("OK", -1), Rect(10, 10, 0, 0));
	settle();
	b->set_text("Longer");
	EXPECT_FALSE(dirty_rects().empty()); // a layout pass, at the new size
	// Six characters are 48 wide, plus 9 of surroundings.
	EXPECT_EQ(b->get_size_cache(), Point(57, 25));
	b->set_shurtcut(KEY_s | KEY_MASK_CTRL, false);
	EXPECT_EQ(b->get_shortcut(), KEY_s | KEY_MASK_CTRL);
	EXPECT_FALSE(b->is_shortcut_active());
	EXPECT_FALSE(dirty_rects().empty());
	// The shortcut takes its 66 of width although it is not active: 57 + 66 = 123.
	EXPECT_EQ(b->get_size_cache(), Point(123, 25));
	BitmapID icon = painter->create_bitmap(Point(4, 30), MODE_PIXMAP, false);
	b->set_icon(icon);
	EXPECT_FALSE(dirty_rects().empty());
	// 123 + 4 + 2 = 129 wide; the icon is now the tallest part, 30 + 9 = 39.
	EXPECT_EQ(b->get_size_cache(), Point(129, 39));
	b->set_flat(true);
	EXPECT_TRUE(b->is_flat());
	// Changing to flat asks for no redraw by itself.
	EXPECT_EQ(dirty_rects(), Lines());
}

// The content box is the drawn size less 9. At 45 x 35 it is 36 x 26, so "OK" starts at 4 + (36 -
// 16) / 2 = 14 and its base line is at 4 + (26 - 16) / 2 + 12 = 21. The shortcut ends at the right
// edge: 4 + 82 - 64 = 22. The accelerator is an underscore below its letter, here the third: 4 + 2
// * 8 = 20.
TEST_F(ButtonTest, ContentsAreDrawnInTheBoxOfTheNormalFrame) {
	BitmapID icon = painter->create_bitmap(Point(10, 10), MODE_PIXMAP, false);
	struct Case {
		const char *what;
		const char *text;
		BitmapID icon;
		int shortcut;
		Point size;
		Lines texts;
		Lines bitmaps;
	};
	// The icon is at the left edge, centred in the height: 4 + (16 - 10) / 2 = 7. Text follows
	// after 2 more pixels, but an empty text is logged right behind the icon, at 14.
	const std::string icon_drawn = std::to_string(icon) + " (4,7) (255,255,255)";
	const Case cases[] = {
		// The content box starts at 2 + 2 and is 16 high: the base line is
		// 4 + 12. The text is centred in what is left.
		{ "text", "OK", -1, 0, Point(25, 25), { "(4,16) OK (0,0,0)" }, {} },
		{ "wider", "OK", -1, 0, Point(45, 35), { "(14,21) OK (0,0,0)" }, {} },
		{ "shortcut", "OK", -1, KEY_s | KEY_MASK_CTRL, Point(91, 25),
				{ "(22,16) Ctrl + S (110,110,110)", "(5,16) OK (0,0,0)" }, {} },
		{ "accelerator", "Fi&le", -1, 0, Point(41, 25), { "(4,16) File (0,0,0)", "(20,16) _ (0,0,0)" }, {} },
		{ "icon", "OK", icon, 0, Point(37, 25), { "(16,16) OK (0,0,0)" }, { icon_drawn } },
		{ "icon alone", "", icon, 0, Point(19, 25), { "(14,16)  (0,0,0)" }, { icon_drawn } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Button *b = put(make<Button>(c.text, c.icon), Rect());
		if (c.shortcut)
			b->set_shurtcut(c.shortcut);
		Lines calls = drawn(b, c.size);
		EXPECT_EQ(texts_of(calls), c.texts);
		EXPECT_EQ(painter->calls_to("draw_bitmap"), c.bitmaps);
		pool_delete(b);
	}
}

// On wins over hover in both box and colour. Disabled wins over on: the box goes, and the text is
// not displaced.
TEST_F(ButtonTest, EachLookHasItsBoxAndColours) {
	// A hover colour unlike the normal one lets the logged text show which of the two was used.
	skin->set_color(COLOR_BUTTON_FONT_HOVER, Color(0, 0, 200));
	struct Case {
		const char *what;
		bool toggle;
		bool on;
		bool under_pointer;
		bool disabled;
		const char *centre; // null: no box
		const char *text;
	};
	const Case cases[] = {
		{ "normal", false, false, false, false, NORMAL_CENTRE, "(4,16) OK (0,0,0)" },
		{ "hover", false, false, true, false, HOVER_CENTRE, "(4,16) OK (0,0,200)" },
		{ "on", true, true, false, false, PRESSED_CENTRE, "(5,17) OK (0,0,0)" }, // displaced
		{ "on, under the pointer", true, true, true, false, PRESSED_CENTRE, "(5,17) OK (0,0,0)" },
		{ "disabled", false, false, false, true, nullptr, "(4,16) OK (0,0,0)" },
		{ "disabled, on", true, true, true, true, nullptr, "(4,16) OK (0,0,0)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Button *b = put(make<Button>("OK", -1), Rect(10, 10, 25, 25));
		b->set_toggle_mode(c.toggle);
		b->set_pressed(c.on);
		b->set_disabled(c.disabled);
		// Calls the button directly, so the root's own pointer stays where it is for the next row.
		if (c.under_pointer)
			b->mouse_enter();
		Lines calls = drawn(b, Point(25, 25));
		for (const char *centre : { NORMAL_CENTRE, PRESSED_CENTRE, HOVER_CENTRE }) {
			Lines expected;
			// The constants are compared by address. The fill is the 25 x 25 button less its
			// 2-pixel frame, 21 a side.
			if (c.centre == centre)
				expected.push_back("(2,2) (21,21)");
			EXPECT_EQ(fills_of(calls, centre), expected) << centre;
		}
		if (!c.centre) {
			// Stricter than the loop above, which would miss a fill in some other colour.
			EXPECT_EQ(painter->calls_to("draw_fill_rect"), Lines()); // no background at all
		}
		EXPECT_EQ(texts_of(calls), Lines({ c.text }));
		pool_delete(b);
	}
}

// An empty hover box means the skin has no hover look, so the hover colour is passed over as well,
// although it is set.
TEST_F(ButtonTest, WithoutAHoverBoxTheNormalLookStays) {
	skin->set_stylebox(SB_BUTTON_HOVER, StyleBox());
	skin->set_color(COLOR_BUTTON_FONT_HOVER, Color(0, 0, 200));
	Button *b = put(make<Button>("OK", -1), Rect(10, 10, 25, 25));
	b->mouse_enter();
	Lines calls = drawn(b, Point(25, 25));
	EXPECT_EQ(fills_of(calls, NORMAL_CENTRE), Lines({ "(2,2) (21,21)" }));
	EXPECT_EQ(texts_of(calls), Lines({ "(4,16) OK (0,0,0)" })); // and the normal colour
}

TEST_F(ButtonTest, TheFocusBoxIsDrawnLastEvenWhenDisabled) {
	Button *b = put(make<Button>("OK", -1), Rect(10, 10, 25, 25));
	b->get_focus();
	b->set_disabled(true);
	Lines calls = drawn(b, Point(25, 25));
	// calls.back() needs at least one call, so the test stops here on an empty log.
	ASSERT_FALSE(calls.empty());
	EXPECT_EQ(calls.back(), "draw_fill_rect (0,0) (1,25) (255,50,50)"); // the left line of the focus frame
	EXPECT_EQ(fills_of(calls, "(255,50,50)").size(), 4u);
	EXPECT_EQ(texts_of(calls), Lines({ "(4,16) OK (0,0,0)" }));
}

TEST_F(ButtonTest, ACheckButtonAlwaysShowsItsCheckBoxBesideItsText) {
	// The default skin asks a plain button for no check box and a centred
	// text; a check button does neither.
	EXPECT_EQ(skin->get_constant(C_BUTTON_HAS_CHECKBOX), 0);
	EXPECT_EQ(skin->get_constant(C_BUTTON_LABEL_ALIGN_CENTER), 1);
	CheckButton *b = put(make<CheckButton>("OK", -1), Rect(10, 10, 60, 24));
	EXPECT_TRUE(b->is_toggle_mode());
	// A check button gives no type name of its own.
	EXPECT_EQ(utf8_of(b->get_type()), "Button");

	// Contents from (4,4), 16 high: the 8-pixel box sits at (4,8), the text
	// 8 + 8 further on.
	Lines calls = drawn(b, Point(60, 24));
	// A 1-pixel frame leaves 6 of the 8 pixels, from (5,9).
	EXPECT_EQ(fills_of(calls, "(240,240,240)"), Lines({ "(5,9) (6,6)" })); // the unchecked box's centre
	EXPECT_EQ(texts_of(calls), Lines({ "(20,16) OK (0,0,0)" }));
	b->set_checked(true);
	EXPECT_TRUE(b->is_checked());
	calls = drawn(b, Point(60, 24));
	// The checked box leaves 4 pixels, from (6,10). The black text does not count here, as
	// fills_of() looks at fills alone.
	EXPECT_EQ(fills_of(calls, "(0,0,0)"), Lines({ "(6,10) (4,4)" })); // the checked box's centre
	EXPECT_EQ(texts_of(calls), Lines({ "(20,16) OK (0,0,0)" }));
}

// With the check box size at 0 the bitmap's 12 x 6 is used: 12 + 8 + 16 + 8 = 44 wide, while the
// text still sets the height of 24. The bitmap is centred at y = 4 + (16 - 6) / 2 = 9.
TEST_F(ButtonTest, ACheckBoxOfBitmapsTakesTheBitmapsSize) {
	BitmapID unchecked = painter->create_bitmap(Point(12, 6), MODE_PIXMAP, false);
	BitmapID checked = painter->create_bitmap(Point(12, 6), MODE_PIXMAP, false);
	skin->set_constant(C_CHECKBUTTON_CHECKBOX_SIZE, 0);
	skin->set_bitmap(BITMAP_CHECKBUTTON_UNCHECKED, unchecked);
	skin->set_bitmap(BITMAP_CHECKBUTTON_CHECKED, checked);
	CheckButton *b = put(make<CheckButton>("OK", -1), Rect());
	EXPECT_EQ(b->get_minimum_size(), Point(44, 24));
	drawn(b, Point(44, 24));
	EXPECT_EQ(painter->calls_to("draw_bitmap"), Lines({ std::to_string(unchecked) + " (4,9) (255,255,255)" }));
	b->set_checked(true);
	drawn(b, Point(44, 24));
	EXPECT_EQ(painter->calls_to("draw_bitmap"), Lines({ std::to_string(checked) + " (4,9) (255,255,255)" }));
}

// Writes a menu button's own signals into the log.
struct MenuSpy : public SignalTarget {
	// Must be set before a signal arrives, since both methods write through it unchecked.
	Lines *log = nullptr;
	void item_pressed(MenuButton *p_button) { log->push_back("item pressed " + std::to_string(p_button->get_id())); }
	void item_toggled(MenuButton *p_button, bool p_on) { log->push_back("item toggled " + std::to_string(p_button->get_id()) + " " + std::to_string(p_on)); }
};

// The item signal comes from within the button's hook, so it is heard before the hook's own line
// and before the plain signal. With a check the same order repeats for toggled; without one the
// button is not in toggle mode and that half is missing.
TEST_F(ButtonTest, AMenuButtonAnnouncesItselfBeforeTheButtonSignals) {
	struct Case {
		bool has_check;
		Lines heard;
	};
	const Case cases[] = {
		// The probe writes down a hook when the button's own hook is done.
		{ false, { "item pressed 7", "m pressed()", "m pressed" } },
		{ true, { "item pressed 7", "m pressed()", "m pressed", "item toggled 7 1", "m toggled(1)", "m toggled 1" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.has_check);
		MenuSpy spy;
		spy.log = &events;
		ButtonProbe<MenuButton> *m = put(button_probe<MenuButton>("m", "Item", -1, c.has_check), Rect(10, 10, 60, 24));
		m->set_id(7);
		m->set_userdata(&spy);
		EXPECT_EQ(m->get_userdata(), &spy);
		EXPECT_EQ(m->is_toggle_mode(), c.has_check);
		EXPECT_EQ(utf8_of(m->get_type()), "MenuButton");
		m->item_pressed_signal.connect(Method1<MenuButton *>(&spy, &MenuSpy::item_pressed));
		m->item_toggled_signal.connect(Method2<MenuButton *, bool>(&spy, &MenuSpy::item_toggled));
		settle();
		press(Point(20, 20));
		release(Point(20, 20));
		EXPECT_EQ(events, c.heard);
		// The button goes while the spy its signals are connected to still exists.
		pool_delete(m);
	}
}

// A menu button answers requests for button entries with the skin's menu entries, so the shared
// measuring and drawing code gives it a look of its own. The centred label of a plain button, for
// instance, becomes 0 here.
TEST_F(ButtonTest, AMenuButtonReadsItsOwnEntries) {
	const Color menu_font(1, 2, 3);
	skin->set_color(COLOR_MENUBUTTON_FONT, menu_font);
	FontID big = painter->create_font(20, 15); // no glyphs: every text is 0 wide
	skin->set_font(FONT_MENUBUTTON, big);
	MenuButton *m = put(make<MenuButton>("OK", -1, false), Rect());
	EXPECT_EQ(m->font(FONT_BUTTON), big);
	EXPECT_EQ(m->font(FONT_LABEL), big); // every font
	EXPECT_EQ(m->constant(C_BUTTON_HAS_CHECKBOX), 0);
	EXPECT_EQ(m->constant(C_BUTTON_LABEL_ALIGN_CENTER), 0);
	EXPECT_EQ(m->constant(C_BUTTON_EXTRA_MARGIN), 4);
	EXPECT_EQ(m->color(COLOR_BUTTON_FONT), menu_font);
	// Comparing addresses shows that it is the skin's very own box and not an equal copy.
	EXPECT_EQ(&m->stylebox(SB_BUTTON_FOCUS), &skin->get_stylebox(SB_MENUBUTTON_FOCUS));
	EXPECT_EQ(&m->stylebox(SB_BUTTON_DISABLED), &skin->get_stylebox(SB_BUTTON_DISABLED)); // not translated
	// The text has no width, so the 2 x 4 of extra margin is all: 8 wide, and 20 + 8 = 28 high.
	EXPECT_EQ(m->get_minimum_size(), Point(8, 28));
	// The base line follows the new font's ascent: 4 + 15 = 19.
	EXPECT_EQ(texts_of(drawn(m, Point(8, 28))), Lines({ "(4,19) OK (1,2,3)" }));
}
