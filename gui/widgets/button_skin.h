// Where the Button subclasses read the skin entries the button algorithm
// asks for. The algorithm always asks for the Button entries (SB_BUTTON_*,
// C_BUTTON_*, ...); each subclass's five lookups pass the index through
// these tables, so a check button draws from SB_CHECKBUTTON_* and an option
// box from SB_OPTIONBOX_* with the same code. An index a kind does not
// translate comes back unchanged; one a kind has no entry for comes back as
// -1, which every skin table answers with its empty value.
#pragma once

namespace GUI {

enum ButtonSkinKind {
	BUTTON_SKIN_CHECK_BUTTON,
	BUTTON_SKIN_MENU_BUTTON,
	BUTTON_SKIN_OPTION_BOX,
	BUTTON_SKIN_MENU_BOX,
	BUTTON_SKIN_KINDS,
};

int translate_button_stylebox(int p_index, ButtonSkinKind p_kind);
int translate_button_bitmap(int p_index, ButtonSkinKind p_kind);
int translate_button_constant(int p_index, ButtonSkinKind p_kind);
int translate_button_color(int p_index, ButtonSkinKind p_kind);

} // namespace GUI
