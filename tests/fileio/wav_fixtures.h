// WAV files for the tests, written field by field: chunks, a "fmt " chunk
// and the RIFF wrapper. Header-only.
#pragma once

#include <cstddef>
#include <string>

inline std::string le16(unsigned p_value) {
	return std::string{ char(p_value & 0xFF), char((p_value >> 8) & 0xFF) };
}

inline std::string le32(unsigned p_value) {
	return le16(p_value & 0xFFFF) + le16(p_value >> 16);
}

// A chunk: id, size, body and the pad byte of an odd size.
inline std::string chunk(const std::string &p_id, const std::string &p_body) {
	std::string bytes = p_id + le32(unsigned(p_body.size())) + p_body;
	if (p_body.size() % 2)
		bytes += '\0';
	return bytes;
}

// A "fmt " chunk of 16 bytes plus p_extra bytes (18 and 40 exist in the wild).
inline std::string fmt(unsigned p_tag, unsigned p_channels, unsigned p_rate, unsigned p_bits, size_t p_extra = 0) {
	unsigned align = p_channels * p_bits / 8;
	return chunk("fmt ", le16(p_tag) + le16(p_channels) + le32(p_rate) + le32(p_rate * align) + le16(align) + le16(p_bits) + std::string(p_extra, '\0'));
}

inline std::string riff(const std::string &p_chunks) {
	return "RIFF" + le32(unsigned(4 + p_chunks.size())) + "WAVE" + p_chunks;
}
