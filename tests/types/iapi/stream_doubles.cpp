/*
 * Turns values into short log text and plays a prepared script back to code that reads a stream.
 * Both reads go through take(), which moves one shared position, so strings and values must be
 * asked for in script order.
 */
#include "tests/types/iapi/stream_doubles.h"

std::string describe_value(const Variant &p_value) {
	std::string text = p_value.get_type_string(p_value.get_type()).utf8().get_data();
	switch (p_value.get_type()) {
		case Variant::BOOL:
		case Variant::INT:
		case Variant::REAL:
		case Variant::STRING:
			text += " ";
			text += p_value.get_string().utf8().get_data();
			break;
		default:
			break;
	}
	return text;
}

ScriptStep script_string(const char *p_text) {
	return ScriptStep{ true, String::from_utf8(p_text), Variant() };
}

ScriptStep script_value(const Variant &p_value) {
	return ScriptStep{ false, String(), p_value };
}

const ScriptStep *ScriptedDeserializer::take(bool p_string) {
	if (next >= script.size()) {
		ran_short = true;
		return nullptr;
	}
	const ScriptStep &step = script[next++];
	// The step is consumed even when its kind is wrong, so next - 1 names the offending step and
	// the following read goes on behind it.
	if (step.is_string != p_string) {
		ADD_FAILURE() << "read " << (p_string ? "a string" : "a value") << " at script step " << next - 1;
		return nullptr;
	}
	return &step;
}

String ScriptedDeserializer::get_string() {
	const ScriptStep *step = take(true);
	return step ? step->text : String();
}

Error ScriptedDeserializer::get_variant(Variant &r_variant) {
	const ScriptStep *step = take(false);
	if (!step)
		return ERR_FILE_EOF;
	r_variant = step->value;
	return OK;
}
