// Test support: 16-bit PCM WAV files, for the sample objects to load and for
// oggenc to encode, and sample values that look like noise. Header-only.
#pragma once

#include <string>
#include <vector>

#include "tests/fileio/wav_fixtures.h"

// A 16-bit PCM file of p_channels channels at p_rate Hz holding p_values,
// interleaved (frame after frame).
inline std::string make_wav16(int p_channels, int p_rate, const std::vector<int> &p_values) {
	std::string data;
	for (int v : p_values)
		data += le16(unsigned(v) & 0xFFFF);
	return riff(fmt(1, unsigned(p_channels), unsigned(p_rate), 16) + chunk("data", data));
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
