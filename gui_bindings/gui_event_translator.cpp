#include "gui_bindings/gui_event_translator.h"

#include "gui/base/window.h"
#include "os/input_event.h"
#include "os/keyboard.h"

// The toolkit's modifier bits of the keys held.
static int modifier_mask(const InputModifierStatus &p_mod) {
	int mask = 0;
	if (p_mod.shift)
		mask |= KEY_MASK_SHIFT;
	if (p_mod.alt)
		mask |= KEY_MASK_ALT;
	if (p_mod.control)
		mask |= KEY_MASK_CTRL;
	if (p_mod.meta)
		mask |= KEY_MASK_META;
	return mask;
}

void GUI_EventTranslator::push_event(const InputEvent &p_event) {
	FAIL_IF(!main_window);
	GUI::LifeWatch::Scope alive(life);
	switch (p_event.type) {
		case InputEvent::KEY: {
			const InputEventKey &k = p_event.key;
			// The toolkit numbers keys as the engine does.
			main_window->key(k.unicode, k.scancode, k.pressed, k.echo, modifier_mask(k.mod));
		} break;
		case InputEvent::MOUSE_MOTION: {
			const InputEventMouseMotion &m = p_event.mouse_motion;
			main_window->mouse_motion(GUI::Point(m.x, m.y), GUI::Point(m.relative_x, m.relative_y), m.button_mask);
		} break;
		case InputEvent::MOUSE_BUTTON: {
			const InputEventMouseButton &b = p_event.mouse_button;
			const GUI::Point pos(b.x, b.y);
			const int mask = modifier_mask(b.mod);
			main_window->mouse_button(pos, b.button_index, b.pressed, mask);
			// The press may have closed the whole tree, or freed this
			// translator with it.
			if (b.doubleclick && !alive.is_dead() && main_window)
				main_window->mouse_doubleclick(pos, mask);
		} break;
		default:
			break;
	}
}

GUI_EventTranslator::GUI_EventTranslator(GUI::Window *p_main_window) :
		main_window(p_main_window) {
}
