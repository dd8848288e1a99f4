/*
 * Builds the texts by joining String::num results, the box's from two vector texts.
 */
#include "types/math/math_text.h"

String to_text(const Vector3 &p_vector) {
	return String::num(double(p_vector.x)) + ", " + String::num(double(p_vector.y)) + ", " + String::num(double(p_vector.z));
}

String to_text(const Rect3 &p_rect) {
	return to_text(p_rect.pos) + ":" + to_text(p_rect.size);
}
