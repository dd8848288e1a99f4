// Test support for surfaces and textures: engine vectors and array Variants
// built from lists and read back into vectors, and the bytes of a vertex
// record. Header-only.
#pragma once

#include <initializer_list>
#include <vector>

#include "drivers/opengl/surface_gl14.h"

template <class T>
DVector<T> dvector_of(const std::vector<T> &p_values) {
	DVector<T> values;
	values.resize(int(p_values.size()));
	for (size_t i = 0; i < p_values.size(); i++)
		values.set(int(i), p_values[i]);
	return values;
}

inline Variant real_array(const std::vector<double> &p_values) {
	Variant v;
	v.set_real_array(dvector_of(p_values));
	return v;
}

inline Variant int_array(const std::vector<int> &p_values) {
	Variant v;
	v.set_int_array(dvector_of(p_values));
	return v;
}

inline Variant byte_array(const std::vector<Uint8> &p_values) {
	Variant v;
	v.set_byte_array(dvector_of(p_values));
	return v;
}

inline std::vector<double> reals_of(const Variant &p_array) {
	std::vector<double> values;
	for (int i = 0; i < p_array.size(); i++)
		values.push_back(p_array.array_get_real(i));
	return values;
}

inline std::vector<int> ints_of(const Variant &p_array) {
	std::vector<int> values;
	for (int i = 0; i < p_array.size(); i++)
		values.push_back(p_array.array_get_int(i));
	return values;
}

inline std::vector<int> bytes_of(const Variant &p_array) {
	std::vector<int> values;
	for (int i = 0; i < p_array.size(); i++)
		values.push_back(p_array.array_get_byte(i));
	return values;
}

// p_count bytes of a surface kept in memory, from p_offset of its vertex block.
inline std::vector<int> vertex_memory(const Surface_GL14 &p_surface, int p_offset, int p_count) {
	std::vector<int> bytes;
	if (Memory::lock(p_surface.vertex_mem) != OK)
		return bytes;
	const Uint8 *data = static_cast<const Uint8 *>(Memory::get(p_surface.vertex_mem));
	for (int i = 0; i < p_count; i++)
		bytes.push_back(data[p_offset + i]);
	Memory::unlock(p_surface.vertex_mem);
	return bytes;
}
