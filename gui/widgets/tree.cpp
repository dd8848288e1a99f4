// The tree widget: column layout, measuring and drawing the rows, clicks,
// and the three editors.
//
// Rows are visited in the order they show - an item, then its children
// unless it is collapsed - with the depth kept along, so that neither
// drawing nor a click recurses however deep the tree is. A hidden root has
// no row: its children show at depth 0.
#include "gui/widgets/tree.h"

#include "gui/base/painter.h"
#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "gui/containers/box_container.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/popup_menu.h"
#include "gui/widgets/range.h"
#include "gui/widgets/range_track.h"
#include "gui/widgets/slider.h"
#include "os/keyboard.h"

namespace GUI {

// The rows in the order they show, each with its depth below the root.
struct RowWalk {
	// The walk ends when climbing comes back here, so siblings of this item are not visited.
	TreeItem *top;
	TreeItem *item;
	int depth = 0;

	explicit RowWalk(TreeItem *p_root) :
			top(p_root),
			item(p_root) {}

	// Goes down to the first child of an open item, else to the next sibling, else climbs until an
	// ancestor has one. With A holding B and D, and B holding C, the order and depths are A 0, B
	// 1, C 2, D 1: climbing from C to B takes one off the depth. The item is read at once, so it
	// must not be null on entry.
	void next() {
		if (item->get_childs() && !item->is_collapsed()) {
			item = item->get_childs();
			depth++;
			return;
		}
		for (; item && item != top; item = item->get_parent(), depth--) {
			if (item->get_next()) {
				item = item->get_next();
				return;
			}
		}
		item = nullptr;
	}
};

// ---- Measures ----

int Tree::get_content_height(TreeItem *p_item, Painter *p_painter) {
	if (p_item == root && hide_root)
		return 0;
	// The font's height is the least a row gets; check and bitmap cells can only raise it. A font
	// of 14, a check box of 12 and a bitmap of 20 give 20, plus the spacing.
	int height = p_painter->get_font_height(font(FONT_TREE));
	int check_size = constant(C_TREE_CHECK_SIZE);
	for (int i = 0; i < columns; i++) {
		const TreeItem::Cell &cell = p_item->cells[i];
		int cell_height = 0;
		if (cell.mode == TreeItem::CELL_MODE_CHECK)
			cell_height = check_size;
		else if (cell.mode == TreeItem::CELL_MODE_BITMAP && cell.bitmap != INVALID_BITMAP_ID)
			cell_height = p_painter->get_bitmap_size(cell.bitmap).y;
		if (cell_height > height)
			height = cell_height;
	}
	// In 64 bits: the spacing is the skin's, which a script may set to
	// anything.
	return saturate(Sint64(height) + constant(C_TREE_VSPACING));
}

// Adds the spacing to a content height that already holds it once: content of 20 with a spacing of
// 2 is 22 there and 24 here. For a hidden root the result is the bare spacing and not 0, so the
// walks skip that root before they ask for its height.
int Tree::get_row_height(TreeItem *p_item, Painter *p_painter) {
	return saturate(Sint64(get_content_height(p_item, p_painter)) + constant(C_TREE_VSPACING));
}

// Stops at the last column, so passing the column count gives the width of all columns together.
int Tree::get_column_x(int p_column) const {
	Sint64 x = 0;
	for (int i = 0; i < p_column && i < columns; i++)
		x += column_info[i].width;
	return saturate(x);
}

// Sums the minimum widths of the columns and the heights of the rows now showing, so collapsing an
// item lowers the result. Without a painter nothing can be measured and the height stays 0.
Point Tree::get_minimum_size_internal() {
	Sint64 width = 0;
	for (int i = 0; i < columns; i++)
		width += column_info[i].min_width;
	Painter *painter = get_painter();
	Sint64 height = 0;
	if (root && painter) {
		// A hidden root has no row but keeps its spacing.
		if (hide_root)
			height += constant(C_TREE_VSPACING);
		for (RowWalk walk(root); walk.item; walk.next()) {
			if (walk.item != root || !hide_root)
				height += get_row_height(walk.item, painter);
		}
	}
	return Point(saturate(width), saturate(height));
}

// ---- Columns ----

void Tree::set_column_min_width(int p_column, int p_min_width) {
	FAIL_INDEX(p_column, columns);
	// A minimum below 1 is ignored and the old one stays. The width in use follows when resize()
	// next hands out the space.
	if (p_min_width < 1)
		return;
	column_info[p_column].min_width = p_min_width;
	update();
}

void Tree::set_column_expand(int p_column, bool p_expand) {
	FAIL_INDEX(p_column, columns);
	column_info[p_column].expand = p_expand;
	update();
}

int Tree::get_column_width(int p_column) const {
	FAIL_INDEX_V(p_column, columns, -1);
	return column_info[p_column].width;
}

void Tree::set_hide_root(bool p_hide) {
	hide_root = p_hide;
	update();
}

// Cells keep the selected flags they have; the mode decides how drawing and later clicks treat
// them.
void Tree::set_select_mode(int p_mode) {
	select_mode = p_mode;
}

// Each column gets its minimum, and the expanding ones an equal share of the rest. At a width of
// 300 with minimums of 50, 50 and 100, the first and last expanding, 100 is left, the share is 50
// and the widths become 100, 50 and 150. What the division leaves over is not used.
void Tree::resize(const Point &p_new_size) {
	Sint64 extra = p_new_size.x;
	int expanding = 0;
	for (int i = 0; i < columns; i++) {
		extra -= column_info[i].min_width;
		if (column_info[i].expand)
			expanding++;
	}
	// Too narrow for the minimums: the widths stay as they were before this call.
	if (extra < 0) {
		GUI_REPORT("aviable space less than needed");
		return;
	}
	// Without an expanding column the spare width is not handed out: there
	// is no one to divide it among.
	Sint64 share = expanding > 0 ? extra / expanding : 0;
	for (int i = 0; i < columns; i++)
		column_info[i].width = saturate(column_info[i].min_width + (column_info[i].expand ? share : 0));
}

// ---- Drawing ----

void Tree::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	Painter *painter = get_painter();
	if (!painter)
		return;
	painter->draw_stylebox(stylebox(SB_TREE_NORMAL), Point(), p_size);
	if (has_focus())
		painter->draw_stylebox(stylebox(SB_TREE_FOCUS), Point(), p_size);

	if (root) {
		Point origin = painter->get_stylebox_offset(stylebox(SB_TREE_FOCUS));
		int guide_width = constant(C_TREE_GUIDE_WIDTH);
		// The walk gives the children of a hidden root depth 1; one is taken off so that they
		// start at the left.
		int depth_shift = hide_root ? 1 : 0;
		Sint64 y = origin.y;
		Sint64 bottom = Sint64(p_exposed.pos.y) + p_exposed.size.y;
		// Rows above the exposed part are measured though not drawn, because their heights place
		// the rows below. With rows of 18 starting at 0 and 40 to 100 exposed, those at 0 and 18
		// are passed over, the one at 36 is drawn because it reaches 54, and the walk stops at
		// 108.
		for (RowWalk walk(root); walk.item; walk.next()) {
			if (walk.item == root && hide_root)
				continue;
			if (y > bottom)
				break; // this row and every one after it lie below
			int height = get_row_height(walk.item, painter);
			if (y + height > p_exposed.pos.y) {
				int x = saturate(origin.x + Sint64(walk.depth - depth_shift) * guide_width);
				draw_row(painter, walk.item, Point(x, saturate(y)), height, p_size.x);
			}
			y += height;
		}
	}

	const StyleBox &normal = stylebox(SB_TREE_NORMAL);
	int line_y = p_exposed.pos.y + painter->get_stylebox_margin(normal, MARGIN_LEFT);
	int line_height = p_exposed.size.y - painter->get_stylebox_min_size(normal).y;
	int half_spacing = constant(C_TREE_HSPACING) / 2;
	// One line between each two neighbours and none after the last column, so a single column has
	// no line.
	for (int i = 0; i < columns - 1; i++)
		painter->draw_fill_rect(Point(get_column_x(i + 1) + half_spacing, line_y), Point(1, line_height), color(COLOR_TREE_GRID));
}

void Tree::draw_row(Painter *p_painter, TreeItem *p_item, const Point &p_pos, int p_height, int p_tree_width) {
	int guide_width = constant(C_TREE_GUIDE_WIDTH);
	int spacing = constant(C_TREE_HSPACING);
	if (p_item->childs) {
		int box = constant(C_TREE_GUIDE_BOX_SIZE);
		Point at(p_pos.x + (guide_width - box) / 2, p_pos.y + (p_height - box) / 2);
		p_painter->draw_arrow(at, Point(box, box), p_item->collapsed ? DOWN : RIGHT, color(COLOR_TREE_GUIDES), true);
	}
	// In row mode the first cell's flag stands for the whole row, and the box covers the full
	// width, indentation included.
	if (select_mode == SELECT_ROW && p_item->cells[0].selected)
		p_painter->draw_stylebox(stylebox(SB_TREE_SELECTED), Point(0, p_pos.y), Point(p_tree_width, p_height));

	int x = p_pos.x + guide_width;
	Sint64 column_x = 0;
	// column_x moves on in the loop's header, so that the continue below still steps past the
	// first column's width.
	for (int i = 0; i < columns; column_x += column_info[i].width, i++) {
		int cell_x = saturate(column_x);
		int available = column_info[i].width;
		if (i == 0) {
			// The first cell gives up what the indentation takes; a deep
			// item may have nothing left.
			cell_x = x;
			// The right edge stays in place while the left one moves: with x at 48 and a first
			// column of 120, the cell keeps 72 pixels and still ends at 120.
			available = column_info[0].width - x;
			if (available < 1)
				continue;
		}
		Rect cell(cell_x + spacing, p_pos.y, available - spacing, p_height);
		if (select_mode != SELECT_ROW && p_item->cells[i].selected)
			p_painter->draw_stylebox(stylebox(SB_TREE_SELECTED), cell.pos, cell.size);
		// Keeps a bitmap wider than its cell out of the next column. Nothing may leave the loop
		// body before the matching pop, or the clip would stay on for the cells that follow.
		p_painter->push_clip_rect(cell);
		draw_cell(p_painter, p_item, i, cell);
		p_painter->pop_clip_rect();
	}
}

// A text's clip width: a negative one would mean the whole text.
static int clip_width(int p_width) {
	return p_width > 0 ? p_width : 0;
}

void Tree::draw_cell(Painter *p_painter, TreeItem *p_item, int p_column, const Rect &p_rect) {
	const TreeItem::Cell &cell = p_item->cells[p_column];
	Color text_color = cell.custom_color_set ? cell.custom_color : color(cell.selected ? COLOR_TREE_FONT_SELECTED : COLOR_TREE_FONT);
	Color guides = color(COLOR_TREE_GUIDES);
	FontID tree_font = font(FONT_TREE);
	int x = p_rect.pos.x;
	int y = p_rect.pos.y;
	int w = p_rect.size.x;
	int h = p_rect.size.y;
	int right = x + w;
	int half = h / 2;
	// Centres the line of text in the row and then goes down to its baseline: a row of 20 with a
	// font height of 14 and an ascent of 11 gives y + 3 + 11.
	int baseline = y + (h - p_painter->get_font_height(tree_font)) / 2 + p_painter->get_font_ascent(tree_font);

	switch (cell.mode) {
		case TreeItem::CELL_MODE_STRING:
			draw_bitmap_and_text(p_painter, p_rect, cell.text, cell.bitmap, text_color, false);
			break;
		case TreeItem::CELL_MODE_CHECK: {
			int check = constant(C_TREE_CHECK_SIZE);
			int spacing = constant(C_TREE_HSPACING);
			Point box(x, y + (h - check) / 2);
			p_painter->draw_rect(box, Point(check, check), guides);
			// The mark stays two pixels inside the box on each side, so a box of 12 gets a mark of
			// 8.
			if (cell.checked)
				p_painter->draw_fill_rect(box + Point(2, 2), Point(check - 4, check - 4), guides);
			p_painter->draw_text(tree_font, Point(x + check + spacing, baseline), cell.text, text_color, clip_width(w - check - spacing));
		} break;
		case TreeItem::CELL_MODE_RANGE: {
			if (!cell.range)
				break;
			// Without a text the cell is a plain number. With one, the text is a comma separated
			// list and the range's value is the index of the entry shown: "low,mid,high" at 1
			// shows "mid".
			if (cell.text.empty()) {
				p_painter->draw_text(tree_font, Point(x, baseline), cell.range->get_as_text(), text_color, clip_width(w - 2 * half));
				if (cell.editable) {
					// Two strips at the right, each half the row's height wide: the stepping
					// arrows outermost, the slider's arrow beside them. click_row() divides the
					// cell by the same measure, so the two must change together.
					p_painter->draw_arrow(Point(right - half, y), Point(half, half), UP, guides, true);
					p_painter->draw_arrow(Point(right - half, y + half), Point(half, half), DOWN, guides, true);
					p_painter->draw_arrow(Point(right - 2 * half, y), Point(half, h), DOWN, guides, true);
				}
			} else if (cell.editable) {
				String option = cell.text.get_slice(",", range_to_pixels(cell.range->get()));
				p_painter->draw_text(tree_font, Point(x, baseline), option, text_color, clip_width(w - half));
				p_painter->draw_arrow(Point(right - half, y), Point(half, h), DOWN, guides, true);
			}
		} break;
		case TreeItem::CELL_MODE_BITMAP:
			if (cell.bitmap != INVALID_BITMAP_ID) {
				Point size = p_painter->get_bitmap_size(cell.bitmap);
				p_painter->draw_bitmap(cell.bitmap, Point(x + (w - size.x) / 2, y + (h - size.y) / 2), text_color);
			}
			break;
		case TreeItem::CELL_MODE_CUSTOM:
			draw_bitmap_and_text(p_painter, p_rect, cell.text, cell.bitmap, text_color, cell.editable);
			if (cell.editable)
				p_painter->draw_arrow(Point(right - half, y), Point(half, h), DOWN, guides, true);
			break;
	}
}

void Tree::draw_bitmap_and_text(Painter *p_painter, const Rect &p_rect, const String &p_text, BitmapID p_bitmap, const Color &p_color, bool p_arrow_room) {
	int x = p_rect.pos.x;
	int y = p_rect.pos.y;
	int w = p_rect.size.x;
	int h = p_rect.size.y;
	if (p_bitmap != INVALID_BITMAP_ID) {
		Point size = p_painter->get_bitmap_size(p_bitmap);
		p_painter->draw_bitmap(p_bitmap, Point(x, y + (h - size.y) / 2), Color(255, 255, 255));
		// Taken off the width as well as added to the start, so that the text still ends at the
		// cell's right edge.
		int taken = size.x + constant(C_TREE_HSPACING);
		x += taken;
		w -= taken;
	}
	// Leaves free the strip over which draw_cell() puts the arrow afterwards.
	if (p_arrow_room)
		w -= h / 2;
	FontID tree_font = font(FONT_TREE);
	int baseline = y + (h - p_painter->get_font_height(tree_font)) / 2 + p_painter->get_font_ascent(tree_font);
	p_painter->draw_text(tree_font, Point(x, baseline), p_text, p_color, clip_width(w));
}

// ---- Clicks ----

void Tree::mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	// Releases do nothing. Every button is passed on, because the wheel and the right button also
	// act on the arrows of a range cell.
	if (p_pressed && root)
		click(p_pos, p_button, p_modifier_mask, false);
}

// The last argument makes click_row() send the double click signal in place of selecting or
// editing; on the guide strip it still opens or collapses the item.
void Tree::mouse_doubleclick(const Point &p_pos, int p_modifier_mask) {
	if (root)
		click(p_pos, BUTTON_LEFT, p_modifier_mask, true);
}

void Tree::click(const Point &p_pos, int p_button, int p_modifier_mask, bool p_double) {
	Painter *painter = get_painter();
	if (!painter)
		return;
	Point local = p_pos - painter->get_stylebox_offset(stylebox(SB_TREE_NORMAL));
	int guide_width = constant(C_TREE_GUIDE_WIDTH);
	int depth_shift = hide_root ? 1 : 0;
	// The first row whose bottom lies below the point is hit: rows are
	// searched from the top, so a point above the first row hits it.
	Sint64 row_y = 0;
	// With rows of 18, a point at 40 passes the rows at 0 and 18 and hits the one at 36, since 40
	// - 36 is 4; that 4 is handed on as the place inside the row.
	for (RowWalk walk(root); walk.item; walk.next()) {
		if (walk.item == root && hide_root)
			continue;
		int height = get_row_height(walk.item, painter);
		if (local.y - row_y < height) {
			int indent = saturate(Sint64(walk.depth - depth_shift) * guide_width);
			click_row(walk.item, Point(local.x - indent, saturate(local.y - row_y)), indent, saturate(row_y), height, p_button, p_modifier_mask, p_double);
			// The walk must not go on: handlers run by the click may have destroyed its item or
			// the whole tree.
			return;
		}
		row_y += height;
	}
}

void Tree::click_row(TreeItem *p_item, const Point &p_pos, int p_indent, int p_row_y, int p_height, int p_button, int p_modifier_mask, bool p_double) {
	int guide_width = constant(C_TREE_GUIDE_WIDTH);
	// x is counted from the row's indentation, so this strip is where the arrow is drawn. A click
	// on it never selects or edits, even when the item has no children.
	if (p_pos.x >= 0 && p_pos.x < guide_width) {
		if (p_item->childs)
			p_item->set_collapsed(!p_item->collapsed);
		return;
	}
	// A point on a boundary belongs to the column at its left.
	Sint64 cx = Sint64(p_pos.x) + p_indent;
	int column = -1;
	Sint64 left = 0;
	// With columns of 100 and 80, a point at 100 is in the first, 101 in the second, and 181 in
	// none, which ends the click.
	for (int i = 0; i < columns; left += column_info[i].width, i++) {
		if (cx <= left + column_info[i].width) {
			column = i;
			break;
		}
	}
	if (column < 0)
		return;
	Sint64 right = left + column_info[column].width;

	TreeItem *item = p_item;
	// From here on handlers may destroy the item or the tree. The guard is given the address of
	// the local pointer, and both are tested after a signal before anything more is touched.
	Guard guard(this, &item, 1);
	// Read before the selection changes, so that the click that selects a cell can be told from a
	// later one on a cell already selected.
	bool was_selected = item->cells[column].selected;
	if (p_button == BUTTON_LEFT) {
		TreeItem::Cell &cell = item->cells[column];
		if (p_double) {
			item->double_click_signal.call(column);
			return;
		}
		// With Ctrl only this cell is switched, and the others keep their state; a plain click
		// goes through select_single_item() for the whole tree.
		if (select_mode == SELECT_MULTI && (p_modifier_mask & KEY_MASK_CTRL) && cell.selectable) {
			cell.selected = !cell.selected;
			if (cell.selected)
				item->selected_signal.call(column);
			else
				item->deselected_signal.call(column);
			if (guard.is_dead() || !item)
				return;
			update();
		} else if (cell.selectable) {
			select_single_item(item, root, column);
			if (guard.is_dead() || !item)
				return;
		}
	}

	TreeItem::Cell &cell = item->cells[column];
	if (!cell.editable)
		return;
	// Both are needed: a Ctrl click that has just taken the selection off finds was_selected true
	// but selected false, and opens no editor.
	bool reopen = cell.selected && was_selected;
	int half = p_height / 2;
	// With the column ending at 200 and a row of 20, half is 10: 191 to 200 are the arrows and 181
	// to 190 the slider's strip.
	bool in_arrows = cx > right - half;
	bool in_slider = !in_arrows && cx > right - 2 * half;
	switch (cell.mode) {
		case TreeItem::CELL_MODE_CHECK: {
			// In the first column the box comes after the indentation and the guide, as draw_row()
			// places it; in the others it starts from the column's left edge.
			Sint64 box_x = (column == 0 ? Sint64(p_indent) + guide_width : left) + constant(C_TREE_HSPACING);
			if (cx >= box_x && cx <= box_x + constant(C_TREE_CHECK_SIZE)) {
				cell.checked = !cell.checked;
				update();
				// Sent last, because a handler may destroy the item and nothing of it is used
				// after this.
				item->edited_signal.call(column);
			}
		} break;
		case TreeItem::CELL_MODE_RANGE: {
			RangeBase *range = cell.range;
			if (!range)
				break;
			if (!cell.text.empty()) {
				show_option_menu(item, column, p_row_y, p_height);
			} else if (in_arrows) {
				// The half matters for the left button, which steps up or down, and for the right
				// one, which jumps to the maximum or minimum. The wheel steps by its direction
				// wherever the pointer is in the strip.
				bool upper = p_pos.y < half;
				double value = range->get();
				switch (p_button) {
					case BUTTON_LEFT:
						value += upper ? range->get_step() : -range->get_step();
						break;
					case BUTTON_RIGHT:
						value = upper ? range->get_max() : range->get_min();
						break;
					case BUTTON_WHEEL_UP:
						value += range->get_step();
						break;
					case BUTTON_WHEEL_DOWN:
						value -= range->get_step();
						break;
				}
				edit_range(item, column, value);
			} else if (in_slider) {
				show_slider_editor(item, column, p_row_y, p_height);
			} else if (reopen && p_button == BUTTON_LEFT) {
				show_line_editor(item, column, p_row_y, p_height, range->get_as_text());
			}
		} break;
		case TreeItem::CELL_MODE_CUSTOM:
			if (in_arrows) {
				// The area handed to the handler lies directly under the cell, as wide as the
				// column and as high as the row.
				Rect strip(get_global_pos() + Point(saturate(left), p_row_y + p_height), Point(column_info[column].width, p_height));
				item->custom_popup_signal.call(column, strip);
			} else if (was_selected) {
				item->edited_signal.call(column);
			}
			break;
		case TreeItem::CELL_MODE_BITMAP:
			break;
		default:
			// Strings, and modes the tree does not know: the line editor,
			// whose commit then reports the mode.
			if (reopen && p_button == BUTTON_LEFT)
				show_line_editor(item, column, p_row_y, p_height, cell.text);
	}
}

// ---- Editors ----

void Tree::set_in_window() {
	// Once: popups for each placement would leave the older ones behind.
	Window *window = get_window();
	if (option_menu || editor_window || !window)
		return;
	option_menu = pool_new(PopUpMenu(window));
	if (option_menu) {
		option_menu->make_part();
		option_menu->selected_id_signal.connect(Method1<int>(this, &Tree::popup_select));
	}
	editor_window = pool_new(Window(window, Window::MODE_POPUP, Window::SIZE_NORMAL));
	if (!editor_window)
		return; // the pool has reported
	editor_window->make_part();
	PartsOnExit<Window> parts(editor_window);
	VBoxContainer *box = pool_new(VBoxContainer);
	if (!box)
		return;
	editor_window->set_root_frame(box);
	box->set_stylebox_override(stylebox(SB_LIST_EDITOR_BG));
	// An editor the pool refused leaves a null pointer, which the show methods test for, so the
	// other one still works.
	editor_line = pool_new(LineEdit(String(), false));
	if (editor_line) {
		box->add_frame(editor_line, 0);
		editor_line->text_enter_signal.connect(Method1<String>(this, &Tree::popup_edit_committed));
	}
	editor_slider = pool_new(HSlider);
	if (editor_slider)
		box->add_frame(editor_slider, 0);
}

void Tree::show_line_editor(TreeItem *p_item, int p_column, int p_row_y, int p_height, const String &p_text) {
	if (!editor_window || !editor_line)
		return;
	// Kept for popup_edit_committed(), which is handed nothing but the text.
	edited_item = p_item;
	edited_column = p_column;
	if (editor_slider)
		editor_slider->hide();
	editor_line->show();
	editor_window->set_pos(get_global_pos() + Point(get_column_x(p_column), p_row_y));
	editor_window->set_size(Point(column_info[p_column].width, p_height));
	editor_line->clear();
	editor_line->set_text(p_text);
	editor_window->show();
	editor_line->get_focus();
}

void Tree::show_slider_editor(TreeItem *p_item, int p_column, int p_row_y, int p_height) {
	if (!editor_window || !editor_slider)
		return;
	edited_item = p_item;
	edited_column = p_column;
	// The slider works on the cell's own range, so its moves need no commit step as the line
	// editor's text does.
	editor_slider->set_range(p_item->cells[p_column].range, false);
	if (editor_line)
		editor_line->hide();
	editor_slider->show();
	editor_window->set_pos(get_global_pos() + Point(get_column_x(p_column), p_row_y + p_height));
	editor_window->set_size(Point(column_info[p_column].width, 0));
	editor_window->show();
}

void Tree::show_option_menu(TreeItem *p_item, int p_column, int p_row_y, int p_height) {
	if (!option_menu)
		return;
	const String &options = p_item->cells[p_column].text;
	option_menu->clear();
	int count = options.get_slice_count(",");
	// The entry's index is also its id, which popup_select() writes to the range as the new value.
	for (int i = 0; i < count; i++)
		option_menu->add_item(options.get_slice(",", i), i, nullptr);
	option_menu->set_size(Point(column_info[p_column].width, 0));
	TreeItem *item = p_item;
	Guard guard(this, &item, 1);
	option_menu->popup(get_global_pos() + Point(get_column_x(p_column), p_row_y + p_height));
	if (guard.is_dead() || !item)
		return;
	// Noted only after popup() has returned and both tree and item are known to have survived it.
	edited_item = item;
	edited_column = p_column;
}

// Goes by the mode the cell has now, not the one it had when the editor opened. A string cell
// takes the text itself, a range cell the number read from it.
void Tree::popup_edit_committed(String p_text) {
	if (editor_window)
		editor_window->hide();
	if (!edited_item)
		return;
	TreeItem *item = edited_item;
	TreeItem::Cell &cell = item->cells[edited_column];
	int column = edited_column;
	switch (cell.mode) {
		case TreeItem::CELL_MODE_STRING:
			cell.text = p_text;
			update();
			item->edited_signal.call(column);
			break;
		case TreeItem::CELL_MODE_RANGE:
			if (cell.range)
				edit_range(item, column, p_text.to_double());
			break;
		default:
			GUI_REPORT("INVALID MODE");
	}
}

void Tree::popup_select(int p_id) {
	if (edited_item && edited_item->cells[edited_column].range)
		edit_range(edited_item, edited_column, p_id);
}

// Sets the cell's range and sees to it that the edit is announced once. Setting the range may run
// handlers, hence the guard; the cell must have a range, which the callers check.
void Tree::edit_range(TreeItem *p_item, int p_column, double p_value) {
	TreeItem *item = p_item;
	Guard guard(this, &item, 1);
	Uint32 announced = item->relay.announced;
	item->cells[p_column].range->set(p_value);
	if (guard.is_dead() || !item)
		return;
	update();
	// A count that moved means the edit was already announced while the range was being set. If it
	// stands still, the signal is sent here.
	if (item->relay.announced == announced)
		item->edited_signal.call(p_column);
}

// ---- Life ----
// The tree keeps the address of the guard's watch only while the guard
// lives: the destructor takes it off again (or the tree is gone). gcc sees
// the address of a local stored in the tree and cannot see that.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
// Puts this watch on top of the tree's chain and links it to the one before. It keeps the address
// of the caller's pointers, so those must outlive the guard.
Tree::Guard::Guard(Tree *p_tree, TreeItem **p_items, int p_count) :
		tree(p_tree),
		alive(p_tree->life),
		watch{ p_items, p_count, p_tree->item_watches } {
	tree->item_watches = &watch;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

Tree::Guard::~Guard() {
	// Guards close innermost first, so this one is on top while alive.
	if (!alive.is_dead())
		tree->item_watches = watch.outer;
}

// Both editors sit in the window's box and go with it, so their pointers must not be used any
// more.
void Tree::editor_window_gone() {
	editor_line = nullptr;
	editor_slider = nullptr;
}

Tree::Tree(int p_columns) {
	// At least one column, because drawing in row mode reads the first cell without asking; a
	// count above MAX_COLUMNS is cut to it.
	columns = p_columns < 1 ? 1 : (p_columns > MAX_COLUMNS ? int(MAX_COLUMNS) : p_columns);
}

Tree::~Tree() {
	// Raised before the first deletion, so that it already holds while the popups and items go.
	destroying = true;
	if (editor_window)
		pool_delete(editor_window.get());
	editor_window = nullptr;
	editor_line = nullptr;
	editor_slider = nullptr;
	if (option_menu)
		pool_delete(option_menu.get());
	option_menu = nullptr;
	if (root)
		pool_delete(root);
	// The loop relies on each item taking itself off the list as it is deleted.
	while (detached_items)
		pool_delete(detached_items);
}

} // namespace GUI
