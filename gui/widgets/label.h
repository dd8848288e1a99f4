// Label: a fixed text of one or more lines (split at line feeds), aligned
// left, centred or right, with an optional shadow. The lines are measured
// once, whenever the text or the window changes, and kept in a line cache:
// drawing and minimum sizes never measure again. It takes no input and no
// focus, and does not stretch vertically.
#pragma once

#include "gui/base/widget.h"

namespace GUI {

class Label : public Widget {
public:
	enum Align {
		ALIGN_LEFT = 0,
		ALIGN_CENTER = 1,
		ALIGN_RIGHT = 2,
	};

	// One line of the cached text.
	struct LineCache {
		int end = 0; // index of the line feed that ends it, or the text's length
		int width = 0; // pixels
		String text;
	};

private:
	LineCache *line_cache = nullptr; // line_count entries; null for no text or outside a window
	int line_count = 0;
	int widest_line = 0; // pixels
	Point shadow_offset;
	int shadow_size = 0;
	int align;
	String text;

	void free_line_cache();
	void rebuild_line_cache();

public:
	// Unchanged text neither rebuilds nor redraws.
	void set_text(const String &p_text);
	String get_text() const;
	void set_align(int p_align);
	int get_align() const;
	void set_shadow_size(int p_size);
	void set_shadow_offset(const Point &p_offset);

	// The cached lines, for looking at what was measured; null without any.
	const LineCache *get_line_cache() const { return line_cache; }
	int get_line_count() const { return line_cache ? line_count : 0; }

	String get_type() override;
	void set_in_window() override;
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	Point get_minimum_size_internal() override;

	Label(const String &p_text = String(), int p_align = ALIGN_LEFT);
	~Label() override;
};

} // namespace GUI
