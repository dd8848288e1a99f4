// Test support: engine byte vectors made from, and read back into, the
// standard containers a test writes its bytes in. Header-only, like
// test_text.h.
#pragma once

#include <string>
#include <vector>

#include "types/dvector.h"

// The bytes from p_begin to p_end (numbers 0-255) as an engine vector.
template <class Iterator>
DVector<Uint8> to_dvector(Iterator p_begin, Iterator p_end) {
	DVector<Uint8> out;
	out.resize(int(p_end - p_begin));
	int i = 0;
	for (Iterator at = p_begin; at != p_end; ++at)
		out.set(i++, Uint8(*at));
	return out;
}

template <class T>
DVector<Uint8> to_dvector(const std::vector<T> &p_bytes) {
	return to_dvector(p_bytes.begin(), p_bytes.end());
}

inline DVector<Uint8> to_dvector(const std::string &p_bytes) {
	return to_dvector(p_bytes.begin(), p_bytes.end());
}

inline std::vector<Uint8> to_vector(const DVector<Uint8> &p_bytes) {
	std::vector<Uint8> out(size_t(p_bytes.size()));
	for (int i = 0; i < p_bytes.size(); i++)
		out[size_t(i)] = p_bytes[i];
	return out;
}
