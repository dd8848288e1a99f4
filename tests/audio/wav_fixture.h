// Test support: RIFF WAVE files written by hand, 16-bit PCM, for the sample
// objects to load and for oggenc to encode. Header-only.
#pragma once

#include <string>
#include <vector>

// Little-endian bytes of p_value, p_bytes of them.
inline std::string wav_le(unsigned p_value, int p_bytes) {
	std::string out;
	for (int i = 0; i < p_bytes; i++)
		out += char((p_value >> (8 * i)) & 0xFF);
	return out;
}

// A 16-bit PCM file of p_channels channels at p_rate Hz holding p_values,
// interleaved (frame after frame).
inline std::string make_wav16(int p_channels, int p_rate, const std::vector<int> &p_values) {
	std::string data;
	for (int v : p_values)
		data += wav_le(unsigned(v) & 0xFFFF, 2);
	unsigned align = unsigned(p_channels) * 2;
	std::string fmt = wav_le(1, 2) + wav_le(unsigned(p_channels), 2) + wav_le(unsigned(p_rate), 4) + wav_le(unsigned(p_rate) * align, 4) + wav_le(align, 2) + wav_le(16, 2);
	std::string chunks = "fmt " + wav_le(unsigned(fmt.size()), 4) + fmt + "data" + wav_le(unsigned(data.size()), 4) + data;
	return "RIFF" + wav_le(unsigned(4 + chunks.size()), 4) + "WAVE" + chunks;
}

// p_count values that look like noise, the same for the same seed, within
// +-p_amplitude.
inline std::vector<int> noise_values(int p_count, unsigned p_seed, int p_amplitude) {
	std::vector<int> values;
	unsigned state = p_seed * 2654435761u + 1;
	for (int i = 0; i < p_count; i++) {
		state = state * 1664525u + 1013904223u;
		values.push_back(int((state >> 8) % unsigned(2 * p_amplitude + 1)) - p_amplitude);
	}
	return values;
}
