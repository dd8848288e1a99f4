/*
 * Builds the compound values from the virtual element slots, so a reader that supplies those gets
 * these without code of its own, and its checks for missing bytes apply to every component. The
 * remaining slots are defaults for a reader that knows nothing of its remaining length.
 */
#include "fileio/deserializer.h"

// The components are read in separate statements: the order in which the
// arguments of one call are evaluated is not fixed.

Vector3 Deserializer::get_vector3() {
	Vector3 v;
	v.x = get_float();
	v.y = get_float();
	v.z = get_float();
	return v;
}

Matrix4 Deserializer::get_matrix4() {
	Matrix4 m;
	// The first index is outermost: elements[0][0] to elements[0][3] come first, 16 doubles in
	// all.
	for (int col = 0; col < 4; col++) {
		for (int row = 0; row < 4; row++)
			m.elements[col][row] = real_t(get_double());
	}
	return m;
}

Plane Deserializer::get_plane() {
	Plane p;
	p.normal.x = real_t(get_double());
	p.normal.y = real_t(get_double());
	p.normal.z = real_t(get_double());
	p.d = real_t(get_double());
	return p;
}

Rect3 Deserializer::get_rect3() {
	Rect3 r;
	// Goes through the virtual slot, so an overridden get_vector3 also changes how rects are read.
	r.pos = get_vector3();
	r.size = get_vector3();
	return r;
}

Quat Deserializer::get_quat() {
	Quat q;
	q.x = real_t(get_double());
	q.y = real_t(get_double());
	q.z = real_t(get_double());
	q.w = real_t(get_double());
	return q;
}

Color Deserializer::get_color() {
	Color c;
	c.r = get_uint8();
	c.g = get_uint8();
	c.b = get_uint8();
	c.a = get_uint8();
	return c;
}

Sint64 Deserializer::get_bytes_left() {
	return -1;
}

bool Deserializer::has_run_short() {
	return false;
}

bool Deserializer::get_le_block(void *, int, int) {
	return false;
}
