#include "fileio/serializer.h"

#include "types/error_macros.h"
#include "types/math/color.h"
#include "types/math/matrix4.h"
#include "types/math/plane.h"
#include "types/math/quat.h"
#include "types/math/rect3.h"
#include "types/math/vector3.h"

String::Shared Serializer::utf8_for_stream(const String &p_string) {
	String::Shared utf8 = p_string.utf8();
	if (utf8.length() != utf8.get_size())
		REPORT("text holds a zero unit (U+0000), which the stream cannot carry: written up to it");
	return utf8;
}

void Serializer::add_vector3(const Vector3 &p_vector) {
	add_float(p_vector.x);
	add_float(p_vector.y);
	add_float(p_vector.z);
}

void Serializer::add_matrix4(const Matrix4 &p_matrix) {
	for (int col = 0; col < 4; col++) {
		for (int row = 0; row < 4; row++)
			add_double(p_matrix.elements[col][row]);
	}
}

void Serializer::add_plane(const Plane &p_plane) {
	add_double(p_plane.normal.x);
	add_double(p_plane.normal.y);
	add_double(p_plane.normal.z);
	add_double(p_plane.d);
}

void Serializer::add_rect3(const Rect3 &p_rect) {
	add_vector3(p_rect.pos);
	add_vector3(p_rect.size);
}

void Serializer::add_quat(const Quat &p_quat) {
	add_double(p_quat.x);
	add_double(p_quat.y);
	add_double(p_quat.z);
	add_double(p_quat.w);
}

void Serializer::add_color(const Color &p_color) {
	add_uint8(p_color.r);
	add_uint8(p_color.g);
	add_uint8(p_color.b);
	add_uint8(p_color.a);
}
