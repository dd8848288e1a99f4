// The text editors as readers of what users type and scripts pass: a
// LineEdit and a TextEdit side by side in a window, driven by a sequence of
// operations built from the input - keys with any unicode, code and
// modifiers, presses, drags and the wheel, set_text and append_at_cursor of
// any 16-bit text, cursor, row and column values of any size, limits of any
// sign, read-only and wrap switches, the scroll range set to any number (NaN
// and infinities among them) with steps that cannot hold a line number, a
// font of height 0 and no line spacing, and redraws.
//
// After every operation the cursor lies inside the text: the field's in
// 0..length, the area's row among its rows and its column in that row; the
// area's text ends with a line feed. No operation reads a character past
// the end of a text (the String reports that), and once the window is gone
// every static pool block is back.
//
// Input: one byte choosing the operation, then its arguments.
#include <cmath>
#include <memory>
#include <string>

#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "gui/containers/fixed_container.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/text_edit.h"
#include "os/keyboard.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/null_painter.h"

using namespace GUI;

namespace {

// Draws nothing; holds the one bitmap the glyphs are cut from, so that the
// painter's own fonts measure and draw text.
class GlyphPainter : public NullPainter {
public:
	BitmapID create_bitmap(const Point &, BitmapMode, bool) override { return 0; }
	bool is_bitmap_valid(BitmapID p_bitmap) override { return p_bitmap == 0; }
	Point get_bitmap_size(BitmapID) override { return Point(1024, 16); }
};

const int interesting_keys[] = {
	KEY_BACKSPACE, KEY_RETURN, KEY_DELETE, KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_HOME, KEY_END,
	KEY_PAGEUP, KEY_PAGEDOWN, KEY_TAB, KEY_a, KEY_c, KEY_k, KEY_u, KEY_v, KEY_x, KEY_y, KEY_z,
};
const int modifier_masks[] = { KEY_MASK_SHIFT, KEY_MASK_ALT, KEY_MASK_META, KEY_MASK_CTRL };
const double range_steps[] = { 0, 0.7, 1, 3, 0.25 };
const double edge_numbers[] = { NAN, INFINITY, -INFINITY, 1e300, -1e300, 2147483648.0, -2147483649.0, 0.5, 3.7 };

// Any 16-bit text: two bytes a unit, up to p_max units.
String text_of(InputReader &p_input, size_t p_max) {
	std::string bytes = p_input.get_bytes(2 * (p_input.get_u8() % (p_max + 1)));
	String text;
	for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
		String::CharType unit = String::CharType(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
		if (unit)
			text += unit;
	}
	return text;
}

int number_of(InputReader &p_input) {
	uint8_t kind = p_input.get_u8();
	if (kind < 200)
		return int(kind % 40) - 10; // small, either side of the text
	return int(p_input.get_u32());
}

Point point_of(InputReader &p_input) {
	int x = int(p_input.get_u8()) - 20;
	int y = int(p_input.get_u8()) - 20;
	return Point(x, y);
}

void check(LineEdit *p_field, TextEdit *p_area) {
	int cursor = p_field->get_cursor_pos();
	FUZZ_CHECK(cursor >= 0 && cursor <= p_field->get_text().length());
	String text = p_area->get_text();
	FUZZ_CHECK(text.length() > 0 && text[text.length() - 1] == '\n');
	int rows = 0;
	for (int i = 0; i < text.length(); i++)
		rows += text[i] == '\n';
	int row = p_area->get_row();
	FUZZ_CHECK(row >= 0 && row < rows);
	FUZZ_CHECK(p_area->get_col() >= 0 && p_area->get_col() <= p_area->get_line(row).length());
}

void run(InputReader &p_input, GlyphPainter *p_painter) {
	Skin skin;
	FontID flat = p_painter->create_font(0, 0); // a line height of 0 without spacing
	for (int c = 32; c < 127; c++)
		p_painter->font_add_char(flat, String::CharType(c), 0, Rect(0, 0, c % 5, 0), 0);
	Window *root = pool_new(Window(p_painter, nullptr, &skin));
	FixedContainer *box = pool_new(FixedContainer);
	root->set_root_frame(box);
	root->set_size(Point(400, 300));
	LineEdit *field = pool_new(LineEdit(String(), false));
	TextEdit *area = pool_new(TextEdit);
	box->add_frame(field, Point(0, 0), Point(20 + p_input.get_u8(), 22));
	box->add_frame(area, Point(0, 30), Point(10 + p_input.get_u8(), 10 + p_input.get_u8()));
	root->set_focus(p_input.get_u8() & 1 ? static_cast<Frame *>(field) : area);
	root->check_for_updates();

	for (int step = 0; step < 400 && !p_input.is_done(); step++) {
		uint8_t op = p_input.get_u8();
		bool on_field = op & 0x80;
		switch (op & 0x7F) {
			case 0:
			case 1:
			case 2: {
				uint8_t pick = p_input.get_u8();
				unsigned long code = pick < 160 ? interesting_keys[pick % (sizeof(interesting_keys) / sizeof(int))] : pick;
				uint8_t mods = p_input.get_u8();
				int mask = 0;
				for (int i = 0; i < 4; i++)
					mask |= mods & (1 << i) ? modifier_masks[i] : 0;
				unsigned long unicode = mods & 0x10 ? p_input.get_u32() : p_input.get_u8();
				root->key(unicode, code, !(mods & 0x20), mods & 0x40, mask);
				break;
			}
			case 3:
				if (on_field)
					field->set_text(text_of(p_input, 64));
				else
					area->set_text(text_of(p_input, 64));
				break;
			case 4:
				if (on_field)
					field->append_at_cursor(text_of(p_input, 64));
				else
					area->append_at_cursor(text_of(p_input, 64));
				break;
			case 5: {
				// Text of lines, with "\r\n" and long runs, for the area's paste.
				String text;
				int lines = p_input.get_u8() % 50;
				for (int i = 0; i < lines; i++) {
					text += String::CharType('a' + i % 26);
					text += p_input.get_u8() & 1 ? "\r\n" : "\n";
				}
				area->append_at_cursor(text);
				break;
			}
			case 6: {
				Point pos = point_of(p_input);
				uint8_t how = p_input.get_u8();
				root->mouse_button(pos + Point(0, on_field ? 0 : 30), 1 + how % 5, how & 0x10, 0);
				break;
			}
			case 7: {
				Point pos = point_of(p_input);
				root->mouse_motion(pos, Point(1, 0), p_input.get_u8() & 7);
				break;
			}
			case 8:
				if (on_field)
					field->set_cursor_pos(number_of(p_input));
				else
					area->set_col(number_of(p_input));
				break;
			case 9:
				area->set_row(number_of(p_input));
				break;
			case 10:
				if (on_field)
					field->set_max_length(number_of(p_input));
				else
					area->set_max_chars(number_of(p_input));
				break;
			case 11: {
				uint8_t flags = p_input.get_u8();
				field->set_editable(flags & 1);
				area->set_readonly(flags & 2);
				area->set_wrap(flags & 4);
				break;
			}
			case 12:
				if (on_field)
					field->select_all();
				else
					field->delete_char();
				break;
			case 13:
				if (on_field)
					field->clear();
				else
					area->clear();
				break;
			case 14: {
				uint8_t kind = p_input.get_u8();
				double value = kind < 128 ? double(number_of(p_input)) : edge_numbers[kind % (sizeof(edge_numbers) / sizeof(double))];
				RangeBase *range = area->get_range();
				if (range && (kind & 0x40))
					range->set_step(range_steps[kind % (sizeof(range_steps) / sizeof(double))]);
				if (range)
					range->set_value(value);
				break;
			}
			case 15: {
				// The other font and spacing, and a new size.
				uint8_t how = p_input.get_u8();
				skin.set_font(FONT_TEXT_EDIT, how & 1 ? flat : 0);
				skin.set_font(FONT_LINE_EDIT, how & 2 ? flat : 0);
				skin.set_constant(C_TEXT_EDIT_LINE_SPACING, (how >> 2) % 3);
				area->resize(Point(p_input.get_u8(), p_input.get_u8()));
				field->resize(Point(p_input.get_u8(), 22));
				break;
			}
			case 16:
				root->set_focus(on_field ? static_cast<Frame *>(field) : area);
				break;
			default:
				root->check_for_updates();
				break;
		}
		check(field, area);
	}
	root->check_for_updates();
	check(field, area);
	pool_delete(root);
	p_painter->erase_font(flat);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	fail_on_report("p_idx <0 || p_idx>=shared->len"); // a character read past a text's end
	fail_on_report("Index ");
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	PoolBalance balance;
	std::unique_ptr<GlyphPainter> painter(new GlyphPainter);
	// Font 0, the skin's font everywhere: glyphs 1 to 9 pixels wide, and
	// none at all (0 wide) for what lies outside printable ASCII.
	FontID font = painter->create_font(16, 13);
	for (int c = 32; c < 127; c++)
		painter->font_add_char(font, String::CharType(c), 0, Rect(0, 0, 1 + c % 9, 16), 0);
	InputReader input(p_data, p_size);
	run(input, painter.get());
	painter->erase_font(font);
	return 0;
}
