// The reader's values as engine values.
#include "tools/FCollada/collada_import.h"

#include <climits>
#include <cstring>

namespace ColladaImport {

Matrix4 to_matrix4(const ColladaReader::Matrix &p_matrix) {
	// The same memory order on both sides: column after column.
	Matrix4 matrix;
	static_assert(sizeof(matrix.elements) == sizeof(ColladaReader::Matrix), "a matrix is 16 floats on both sides");
	memcpy(matrix.elements, p_matrix.data(), sizeof(matrix.elements));
	return matrix;
}

String to_string(const std::string &p_text) {
	return String(p_text.c_str());
}

Uint8 color_byte(double p_value) {
	double product = p_value * 255.0;
	// Truncation toward zero; what lies outside the 32-bit range (and a
	// value that is not a number) gives 0x80000000, whose low byte is 0.
	if (!(product > double(INT_MIN) - 1.0 && product < double(INT_MAX) + 1.0))
		return 0;
	return Uint8(Uint32(Sint32(product)) & 0xFF);
}

Color to_color(const ColladaReader::Color &p_color) {
	return Color(color_byte(p_color[0]), color_byte(p_color[1]), color_byte(p_color[2]), color_byte(p_color[3]));
}

std::string document_folder(const std::string &p_path) {
	size_t slash = p_path.find_last_of('/');
	return slash == std::string::npos ? std::string(".") : p_path.substr(0, slash);
}

} // namespace ColladaImport
