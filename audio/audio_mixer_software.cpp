#include "audio/audio_mixer_software.h"

#include <cmath>
#include <cstring>

// Mono pieces are mixed four frames at a time with SSE2 on x86-64, and
// eight at a time where the processor has AVX2 (chosen at run time: the
// build targets every x86-64).
#if defined(__SSE2__) && defined(__x86_64__)
#define MIX_QUADS 1
#include <immintrin.h>
#define AVX2_FUNCTION __attribute__((target("avx2")))
#else
#define MIX_QUADS 0
#endif

#include "audio/audio_math.h"
#include "audio/audio_sample_manager_software.h"

namespace {

enum {
	FRACTION_MASK = (1 << AudioMixerSoftware::FRACTION_BITS) - 1,
	MAX_INCREMENT = 0x7FFFFFFF,
};

// The store the mixer plays from, or null when none is installed (or it is
// not the software store, whose data the mixer reads directly).
const AudioSampleManagerSoftware *sample_store() {
	return dynamic_cast<const AudioSampleManagerSoftware *>(AudioSampleManager::get_singleton());
}

// Sample values, 16-bit scaled. PCM data is read with memcpy: the store's
// area has an alignment of 1, so a sample may start at an odd address.
struct Pcm8 {
	static const bool WIDE = false;
	static int read(const Uint8 *p_data, Sint64 p_index) { return int(Sint8(p_data[p_index])) * 256; }
#if MIX_QUADS
	// The values of mono frames p_index[k] and p_index[k] + 1 for k = 0..3,
	// 16-bit scaled, side by side in the 16-bit halves of lane k (the frame
	// low, its partner high).
	static __m128i read_pairs(const Uint8 *p_data, const int *p_index) {
		Uint16 w[4];
		for (int k = 0; k < 4; k++)
			memcpy(&w[k], p_data + p_index[k], sizeof(w[k]));
		__m128i bytes = _mm_setr_epi16(Sint16(w[0]), Sint16(w[1]), Sint16(w[2]), Sint16(w[3]), 0, 0, 0, 0);
		// Each byte into the high half of a 16-bit value: times 256, sign kept.
		return _mm_unpacklo_epi8(_mm_setzero_si128(), bytes);
	}
	// The same for the eight frames of p_indices' lanes.
	AVX2_FUNCTION static __m256i read_pairs(const Uint8 *p_data, __m256i p_indices) {
		alignas(32) int index[8];
		_mm256_store_si256(reinterpret_cast<__m256i *>(index), p_indices);
		Uint16 w[8];
		for (int k = 0; k < 8; k++)
			memcpy(&w[k], p_data + index[k], sizeof(w[k]));
		__m128i bytes = _mm_setr_epi16(Sint16(w[0]), Sint16(w[1]), Sint16(w[2]), Sint16(w[3]), Sint16(w[4]), Sint16(w[5]), Sint16(w[6]), Sint16(w[7]));
		return _mm256_slli_epi16(_mm256_cvtepu8_epi16(bytes), 8);
	}
#endif
};

struct Pcm16 {
	static const bool WIDE = true;
	static int read(const Uint8 *p_data, Sint64 p_index) {
		Sint16 value;
		memcpy(&value, p_data + p_index * 2, sizeof(value));
		return value;
	}
#if MIX_QUADS
	static __m128i read_pairs(const Uint8 *p_data, const int *p_index) {
		Uint32 w[4];
		for (int k = 0; k < 4; k++)
			memcpy(&w[k], p_data + Sint64(p_index[k]) * 2, sizeof(w[k]));
		return _mm_setr_epi32(Sint32(w[0]), Sint32(w[1]), Sint32(w[2]), Sint32(w[3]));
	}
	// Eight loads rather than a gather, which is much slower on some
	// processors.
	AVX2_FUNCTION static __m256i read_pairs(const Uint8 *p_data, __m256i p_indices) {
		alignas(32) int index[8];
		_mm256_store_si256(reinterpret_cast<__m256i *>(index), p_indices);
		Uint32 w[8];
		for (int k = 0; k < 8; k++)
			memcpy(&w[k], p_data + Sint64(index[k]) * 2, sizeof(w[k]));
		return _mm256_setr_epi32(Sint32(w[0]), Sint32(w[1]), Sint32(w[2]), Sint32(w[3]), Sint32(w[4]), Sint32(w[5]), Sint32(w[6]), Sint32(w[7]));
	}
#endif
};

// The gains of a voice over a chunk. Constant: left and right are the gains.
// Ramping: left and right are the running gains x 256, stepped every frame,
// and carry from one piece of the chunk to the next.
struct Gains {
	Sint32 left, right;
	Sint32 step_left, step_right;
};

// A run of frames read from one start position in one direction.
struct Piece {
	const Uint8 *data; // the sample's first frame
	Sint64 position; // frames x 8192
	Sint32 increment;
	int frames;
	Sint64 length; // in frames
};

inline int interpolate(int p_a, int p_b, int p_fraction) {
	return p_a + shift_right((p_b - p_a) * p_fraction, AudioMixerSoftware::FRACTION_BITS);
}

#if MIX_QUADS

// A step up to this (in either direction) keeps every phase of a piece (at
// most a chunk of 256 frames), counted from its first sample frame, within
// 32 bits: 8191 + 255 x 2^22 is below 2^31. Faster voices take the
// frame-by-frame loop.
const Sint32 MAX_VECTOR_INCREMENT = 1 << 22;

// A gain 0..65025 as two 16-bit halves of one lane, g >> 1 low and the rest
// high, whose sum is the gain: a multiply-add of a value pair (s, s) with
// it is s x gain, exact in 32 bits, which one 16-bit product cannot hold.
inline __m128i split_gains(__m128i p_gains) {
	__m128i low = _mm_srli_epi32(p_gains, 1);
	return _mm_or_si128(low, _mm_slli_epi32(_mm_sub_epi32(p_gains, low), 16));
}

// The frames of a mono piece four at a time, with the same arithmetic as
// mix_piece frame by frame and so the same values to the bit:
//   a x (8192 - f) + b x f, shifted right by 13, is a + ((b - a) x f >> 13),
//   s x (g >> 1) + s x (g - (g >> 1)), shifted right by 8, is s x g >> 8.
// Answers the frames mixed, a multiple of four; the caller mixes the rest.
template <class F, bool RAMP>
int mix_mono_quads(const Piece &p_piece, Gains &p_gains, Sint32 *p_out) {
	const Sint32 increment = p_piece.increment;
	const int quads = p_piece.frames / 4;
	if (quads == 0 || increment > MAX_VECTOR_INCREMENT || increment < -MAX_VECTOR_INCREMENT)
		return 0;
	const int bytes = F::WIDE ? 2 : 1;
	const Uint8 *data = p_piece.data + (p_piece.position >> AudioMixerSoftware::FRACTION_BITS) * bytes;
	const Sint32 phase = Sint32(p_piece.position & FRACTION_MASK);
	__m128i phases = _mm_setr_epi32(phase, phase + increment, phase + 2 * increment, phase + 3 * increment);
	const __m128i phase_step = _mm_set1_epi32(4 * increment);
	const __m128i fraction_mask = _mm_set1_epi32(FRACTION_MASK);
	const __m128i one = _mm_set1_epi32(1 << AudioMixerSoftware::FRACTION_BITS);
	const __m128i low_half = _mm_set1_epi32(0xFFFF);
	// Lanes left, right of two frames: the first pair of frames, the second.
	__m128i gains_a, gains_b, gain_step;
	if constexpr (RAMP) {
		const Sint32 l = p_gains.left, r = p_gains.right, sl = p_gains.step_left, sr = p_gains.step_right;
		gains_a = _mm_setr_epi32(l, r, l + sl, r + sr);
		gains_b = _mm_setr_epi32(l + 2 * sl, r + 2 * sr, l + 3 * sl, r + 3 * sr);
		gain_step = _mm_setr_epi32(4 * sl, 4 * sr, 4 * sl, 4 * sr);
	} else {
		gains_a = gains_b = split_gains(_mm_setr_epi32(p_gains.left, p_gains.right, p_gains.left, p_gains.right));
		gain_step = _mm_setzero_si128();
	}
	for (int q = 0; q < quads; q++) {
		// The frames' indices, two to a 64-bit move out of the vector.
		__m128i indices = _mm_srai_epi32(phases, AudioMixerSoftware::FRACTION_BITS);
		Sint64 low = _mm_cvtsi128_si64(indices);
		Sint64 high = _mm_cvtsi128_si64(_mm_unpackhi_epi64(indices, indices));
		const int index[4] = { Sint32(low), Sint32(low >> 32), Sint32(high), Sint32(high >> 32) };
		__m128i pairs = F::read_pairs(data, index);
		__m128i fractions = _mm_and_si128(phases, fraction_mask);
		__m128i weights = _mm_or_si128(_mm_sub_epi32(one, fractions), _mm_slli_epi32(fractions, 16));
		__m128i values = _mm_srai_epi32(_mm_madd_epi16(pairs, weights), AudioMixerSoftware::FRACTION_BITS);
		// Each value, within 16 bits, twice in its lane; then every lane
		// twice, for the left and the right of its frame.
		__m128i doubled = _mm_or_si128(_mm_and_si128(values, low_half), _mm_slli_epi32(values, 16));
		__m128i frames_a = _mm_unpacklo_epi32(doubled, doubled);
		__m128i frames_b = _mm_unpackhi_epi32(doubled, doubled);
		__m128i gain_a = gains_a, gain_b = gains_b;
		if constexpr (RAMP) {
			gain_a = split_gains(_mm_srai_epi32(gains_a, 8));
			gain_b = split_gains(_mm_srai_epi32(gains_b, 8));
			gains_a = _mm_add_epi32(gains_a, gain_step);
			gains_b = _mm_add_epi32(gains_b, gain_step);
		}
		__m128i out_a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p_out));
		__m128i out_b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p_out + 4));
		out_a = _mm_add_epi32(out_a, _mm_srai_epi32(_mm_madd_epi16(frames_a, gain_a), 8));
		out_b = _mm_add_epi32(out_b, _mm_srai_epi32(_mm_madd_epi16(frames_b, gain_b), 8));
		_mm_storeu_si128(reinterpret_cast<__m128i *>(p_out), out_a);
		_mm_storeu_si128(reinterpret_cast<__m128i *>(p_out + 4), out_b);
		p_out += 8;
		phases = _mm_add_epi32(phases, phase_step);
	}
	if constexpr (RAMP) {
		p_gains.left += 4 * quads * p_gains.step_left;
		p_gains.right += 4 * quads * p_gains.step_right;
	}
	return 4 * quads;
}

AVX2_FUNCTION inline __m256i split_gains(__m256i p_gains) {
	__m256i low = _mm256_srli_epi32(p_gains, 1);
	return _mm256_or_si256(low, _mm256_slli_epi32(_mm256_sub_epi32(p_gains, low), 16));
}

// mix_mono_quads eight frames at a time. The lanes hold frames 0, 1, 4, 5
// and 2, 3, 6, 7 in their two halves, so that widening each half's first
// two values to left and right gives frames 0 to 3 in order, and its last
// two frames 4 to 7. Answers the frames mixed, a multiple of eight.
template <class F, bool RAMP>
AVX2_FUNCTION int mix_mono_octets(const Piece &p_piece, Gains &p_gains, Sint32 *p_out) {
	const Sint32 increment = p_piece.increment;
	const int octets = p_piece.frames / 8;
	if (octets == 0 || increment > MAX_VECTOR_INCREMENT || increment < -MAX_VECTOR_INCREMENT)
		return 0;
	const int bytes = F::WIDE ? 2 : 1;
	const Uint8 *data = p_piece.data + (p_piece.position >> AudioMixerSoftware::FRACTION_BITS) * bytes;
	const Sint32 phase = Sint32(p_piece.position & FRACTION_MASK);
	const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
	__m256i phases = _mm256_add_epi32(_mm256_set1_epi32(phase), _mm256_mullo_epi32(order, _mm256_set1_epi32(increment)));
	const __m256i phase_step = _mm256_set1_epi32(8 * increment);
	const __m256i fraction_mask = _mm256_set1_epi32(FRACTION_MASK);
	const __m256i one = _mm256_set1_epi32(1 << AudioMixerSoftware::FRACTION_BITS);
	// Each half's values 0 and 1 (bytes 0..7), or 2 and 3 (bytes 8..15),
	// each as the two 16-bit halves of two lanes: left and right.
	const __m256i first_pair = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
	const __m256i second_pair = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13, 8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
	// Lanes left, right of four frames: frames 0 to 3, frames 4 to 7.
	__m256i gains_a, gains_b, gain_step;
	if constexpr (RAMP) {
		const __m256i frame = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
		const __m256i step = _mm256_setr_epi32(p_gains.step_left, p_gains.step_right, p_gains.step_left, p_gains.step_right, p_gains.step_left, p_gains.step_right, p_gains.step_left, p_gains.step_right);
		gains_a = _mm256_add_epi32(_mm256_setr_epi32(p_gains.left, p_gains.right, p_gains.left, p_gains.right, p_gains.left, p_gains.right, p_gains.left, p_gains.right), _mm256_mullo_epi32(frame, step));
		gains_b = _mm256_add_epi32(gains_a, _mm256_slli_epi32(step, 2));
		gain_step = _mm256_slli_epi32(step, 3);
	} else {
		gains_a = gains_b = split_gains(_mm256_setr_epi32(p_gains.left, p_gains.right, p_gains.left, p_gains.right, p_gains.left, p_gains.right, p_gains.left, p_gains.right));
		gain_step = _mm256_setzero_si256();
	}
	for (int o = 0; o < octets; o++) {
		__m256i pairs = F::read_pairs(data, _mm256_srai_epi32(phases, AudioMixerSoftware::FRACTION_BITS));
		__m256i fractions = _mm256_and_si256(phases, fraction_mask);
		__m256i weights = _mm256_or_si256(_mm256_sub_epi32(one, fractions), _mm256_slli_epi32(fractions, 16));
		__m256i values = _mm256_srai_epi32(_mm256_madd_epi16(pairs, weights), AudioMixerSoftware::FRACTION_BITS);
		__m256i frames_a = _mm256_shuffle_epi8(values, first_pair);
		__m256i frames_b = _mm256_shuffle_epi8(values, second_pair);
		__m256i gain_a = gains_a, gain_b = gains_b;
		if constexpr (RAMP) {
			gain_a = split_gains(_mm256_srai_epi32(gains_a, 8));
			gain_b = split_gains(_mm256_srai_epi32(gains_b, 8));
			gains_a = _mm256_add_epi32(gains_a, gain_step);
			gains_b = _mm256_add_epi32(gains_b, gain_step);
		}
		__m256i out_a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p_out));
		__m256i out_b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p_out + 8));
		out_a = _mm256_add_epi32(out_a, _mm256_srai_epi32(_mm256_madd_epi16(frames_a, gain_a), 8));
		out_b = _mm256_add_epi32(out_b, _mm256_srai_epi32(_mm256_madd_epi16(frames_b, gain_b), 8));
		_mm256_storeu_si256(reinterpret_cast<__m256i *>(p_out), out_a);
		_mm256_storeu_si256(reinterpret_cast<__m256i *>(p_out + 8), out_b);
		p_out += 16;
		phases = _mm256_add_epi32(phases, phase_step);
	}
	if constexpr (RAMP) {
		p_gains.left += 8 * octets * p_gains.step_left;
		p_gains.right += 8 * octets * p_gains.step_right;
	}
	return 8 * octets;
}

bool cpu_has_avx2() {
	__builtin_cpu_init();
	return __builtin_cpu_supports("avx2");
}

#endif

// Whether mono pieces go eight frames at a time.
#if MIX_QUADS
bool wide_vectors = cpu_has_avx2();
#else
bool wide_vectors = false;
#endif

// One loop per format, channel count and ramp, so that nothing is decided
// per frame. Mono pieces go eight and then four frames at a time where the
// processor has the vector instructions; the frames left over go one by one.
template <class F, bool STEREO, bool RAMP, bool WIDE_VECTORS>
void mix_piece(const Piece &p_piece, Gains &p_gains, Sint32 *p_out) {
	const Uint8 *data = p_piece.data;
	int done = 0;
#if MIX_QUADS
	if constexpr (!STEREO) {
		if constexpr (WIDE_VECTORS)
			done = mix_mono_octets<F, RAMP>(p_piece, p_gains, p_out);
		Piece rest = p_piece;
		rest.position += Sint64(done) * p_piece.increment;
		rest.frames -= done;
		done += mix_mono_quads<F, RAMP>(rest, p_gains, p_out + 2 * done);
	}
#endif
	Sint64 position = p_piece.position + Sint64(done) * p_piece.increment;
	p_out += 2 * done;
	for (int k = done; k < p_piece.frames; k++) {
		// Positions inside a piece are never negative.
		Sint64 i = position >> AudioMixerSoftware::FRACTION_BITS;
		int fraction = int(position & FRACTION_MASK);
		int gain_left, gain_right;
		if constexpr (RAMP) {
			gain_left = p_gains.left >> 8;
			gain_right = p_gains.right >> 8;
			p_gains.left += p_gains.step_left;
			p_gains.right += p_gains.step_right;
		} else {
			gain_left = p_gains.left;
			gain_right = p_gains.right;
		}
		int left, right;
		if constexpr (STEREO) {
			int a_left = F::read(data, i * 2);
			int a_right = F::read(data, i * 2 + 1);
			int b_left = 0, b_right = 0;
			// The guard after the data holds one 16-bit stereo frame: the
			// partner of a frame read at the sample's end lies past it, so
			// every partner at or past the end counts as the guard's zero.
			if (!F::WIDE || i + 1 < p_piece.length) {
				b_left = F::read(data, i * 2 + 2);
				b_right = F::read(data, i * 2 + 3);
			}
			left = interpolate(a_left, b_left, fraction);
			right = interpolate(a_right, b_right, fraction);
		} else {
			left = right = interpolate(F::read(data, i), F::read(data, i + 1), fraction);
		}
		p_out[0] += shift_right(left * gain_left, 8);
		p_out[1] += shift_right(right * gain_right, 8);
		p_out += 2;
		position += p_piece.increment;
	}
}

typedef void (*PieceMixer)(const Piece &, Gains &, Sint32 *);

// Indexed by [wide vectors][format][stereo][ramp].
const PieceMixer piece_mixers[2][2][2][2] = {
	{
			{ { mix_piece<Pcm8, false, false, false>, mix_piece<Pcm8, false, true, false> }, { mix_piece<Pcm8, true, false, false>, mix_piece<Pcm8, true, true, false> } },
			{ { mix_piece<Pcm16, false, false, false>, mix_piece<Pcm16, false, true, false> }, { mix_piece<Pcm16, true, false, false>, mix_piece<Pcm16, true, true, false> } },
	},
	{
			{ { mix_piece<Pcm8, false, false, true>, mix_piece<Pcm8, false, true, true> }, { mix_piece<Pcm8, true, false, true>, mix_piece<Pcm8, true, true, true> } },
			{ { mix_piece<Pcm16, false, false, true>, mix_piece<Pcm16, false, true, true> }, { mix_piece<Pcm16, true, false, true>, mix_piece<Pcm16, true, true, true> } },
	},
};

// The 128 filter resonances: entry k = 10^(-0.009375 k), truncated to five
// decimals (1.0, 0.97864, 0.95774, ..., 0.06447).
double filter_resonance(int p_index) {
	return std::floor(std::pow(10.0, -0.009375 * p_index) * 100000.0) / 100000.0;
}

} // namespace

AudioMixerSoftware::AudioMixerSoftware() {
	memset(chunk, 0, sizeof(chunk));
}

void AudioMixerSoftware::set_wide_vectors_for_tests(bool p_wide) {
#if MIX_QUADS
	wide_vectors = p_wide && cpu_has_avx2();
#else
	wide_vectors = false;
#endif
}

int AudioMixerSoftware::voice_index(AudioVoiceID p_voice) const {
	if (p_voice < 0)
		return -1;
	int idx = p_voice % MAX_VOICES;
	const Voice &v = voices[idx];
	if (!v.active.load(std::memory_order_acquire) || v.check.load(std::memory_order_relaxed) != p_voice / MAX_VOICES)
		return -1;
	return idx;
}

AudioVoiceID AudioMixerSoftware::voice_alloc(AudioSampleID p_sample, int p_offset) {
	const AudioSampleManagerSoftware *asms = sample_store();
	FAIL_IF_V(!asms, AUDIO_VOICE_INVALID_ID);
	FAIL_IF_V(!asms->check( p_sample ), AUDIO_VOICE_INVALID_ID);

	int idx = -1;
	for (int i = 0; i < MAX_VOICES; i++) {
		if (!voices[i].active.load(std::memory_order_relaxed)) {
			idx = i;
			break;
		}
	}
	if (idx == -1)
		return AUDIO_VOICE_INVALID_ID;

	Voice &v = voices[idx];
	v.sample = p_sample;
	v.sample_serial = asms->get_serial(p_sample);
	v.chorus = 0;
	v.reverb = 0;
	v.volume = 255;
	v.pan = 128;
	v.depth = 128;
	v.speed = 1;
	v.gain_left = v.gain_right = 0;
	v.previous_gain_left = v.previous_gain_right = 0;
	memset(v.filter_history, 0, sizeof(v.filter_history));
	v.position = 0;
	v.filter_enabled = false;
	v.first_mix = true;
	v.increment = 1;

	Uint32 check = check_counter;
	check_counter = check_counter >= CHECK_MAX ? 1 : check_counter + 1;
	v.check.store(int(check), std::memory_order_relaxed);
	v.active.store(true, std::memory_order_release);
	return AudioVoiceID(check * MAX_VOICES + Uint32(idx));
}

void AudioMixerSoftware::voice_stop(AudioVoiceID p_voice) {
	int idx = voice_index(p_voice);
	if (idx < 0)
		return;
	Voice &v = voices[idx];
	if (mixing && (v.gain_left || v.gain_right)) {
		// Called from the chunk signal: the chunk is cleared and this voice
		// not mixed yet, so mixing it now at volume 0 ramps it out.
		const AudioSampleManagerSoftware *asms = sample_store();
		v.volume = 0;
		if (asms)
			mix_voice(v, asms);
	}
	v.active.store(false, std::memory_order_release);
}

AudioMixerSoftware::Voice *AudioMixerSoftware::current_voice(AudioVoiceID p_voice) {
	int idx = voice_index(p_voice);
	FAIL_INDEX_V(idx, MAX_VOICES, nullptr);
	return &voices[idx];
}

const AudioMixerSoftware::Voice *AudioMixerSoftware::current_voice(AudioVoiceID p_voice) const {
	return const_cast<AudioMixerSoftware *>(this)->current_voice(p_voice);
}

void AudioMixerSoftware::voice_set_volume(AudioVoiceID p_voice, Uint8 p_volume) {
	if (Voice *v = current_voice(p_voice))
		v->volume = p_volume;
}

void AudioMixerSoftware::voice_set_pan(AudioVoiceID p_voice, Uint8 p_pan, Uint8 p_depth) {
	if (Voice *v = current_voice(p_voice)) {
		v->pan = p_pan;
		v->depth = p_depth;
	}
}

void AudioMixerSoftware::voice_set_speed(AudioVoiceID p_voice, int p_hz) {
	if (Voice *v = current_voice(p_voice))
		v->speed = Uint32(p_hz);
}

void AudioMixerSoftware::set_filter_coefficients(Voice &p_voice, int p_cutoff, Uint8 p_resonance) const {
	const double pi = 3.14159265358979323846;
	double h = double(mix_rate) / (2.0 * pi * p_cutoff);
	double r = filter_resonance(p_resonance / 2);
	double m = (1.0 - r) / h;
	if (!(m < 2.0))
		m = 2.0;
	double t = 1.0 / (1.0 + h * (r - m) + h * h);
	double c = -h * h * t;
	// A cutoff of 0 makes h infinite and these NaN: level_to_int gives 0.
	p_voice.filter_coefficients[0] = level_to_int(t * 128.0);
	p_voice.filter_coefficients[1] = level_to_int((1.0 - t - c) * 128.0);
	p_voice.filter_coefficients[2] = level_to_int(c * 128.0);
}

void AudioMixerSoftware::voice_set_filter(AudioVoiceID p_voice, bool p_enabled, int p_cutoff, Uint8 p_resonance) {
	Voice *current = current_voice(p_voice);
	if (!current)
		return;
	Voice &v = *current;
	if (!p_enabled) {
		v.filter_enabled = false;
		return;
	}
	if (v.filter_enabled && v.filter_cutoff == p_cutoff && v.filter_resonance == p_resonance)
		return;
	bool was_enabled = v.filter_enabled;
	v.filter_enabled = true;
	v.filter_cutoff = p_cutoff;
	v.filter_resonance = p_resonance;
	set_filter_coefficients(v, p_cutoff, p_resonance);
	if (!was_enabled) {
		memset(v.filter_history, 0, sizeof(v.filter_history));
		memcpy(v.filter_previous_coefficients, v.filter_coefficients, sizeof(v.filter_coefficients));
	}
}

void AudioMixerSoftware::voice_set_chorus(AudioVoiceID p_voice, Uint8 p_chorus) {
	if (Voice *v = current_voice(p_voice))
		v->chorus = p_chorus;
}

void AudioMixerSoftware::voice_set_reverb(AudioVoiceID p_voice, Uint8 p_reverb) {
	if (Voice *v = current_voice(p_voice))
		v->reverb = p_reverb;
}

Uint8 AudioMixerSoftware::voice_get_volume(AudioVoiceID p_voice) const {
	const Voice *v = current_voice(p_voice);
	return v ? v->volume : 0;
}

Uint8 AudioMixerSoftware::voice_get_pan(AudioVoiceID p_voice) const {
	const Voice *v = current_voice(p_voice);
	return v ? v->pan : 0;
}

Uint8 AudioMixerSoftware::voice_get_depth(AudioVoiceID p_voice) const {
	const Voice *v = current_voice(p_voice);
	return v ? v->depth : 0;
}

int AudioMixerSoftware::voice_get_speed(AudioVoiceID p_voice) const {
	const Voice *v = current_voice(p_voice);
	return v ? int(v->speed) : 0;
}

Uint8 AudioMixerSoftware::voice_get_chorus(AudioVoiceID p_voice) const {
	const Voice *v = current_voice(p_voice);
	return v ? v->chorus : 0;
}

Uint8 AudioMixerSoftware::voice_get_reverb(AudioVoiceID p_voice) const {
	const Voice *v = current_voice(p_voice);
	return v ? v->reverb : 0;
}

bool AudioMixerSoftware::voice_is_active(AudioVoiceID p_voice) const {
	return voice_index(p_voice) >= 0;
}

void AudioMixerSoftware::set_mix_rate(int p_mix_rate) {
	// Rates divide: the chunk's length and every voice's increment.
	FAIL_IF(p_mix_rate<=0);
	mix_rate = p_mix_rate;
}

int AudioMixerSoftware::mix(Sint32 *p_buffer, int p_frames) {
	int done = 0;
	while (done < p_frames) {
		if (mix_chunk_left == 0)
			mix_chunk();
		if (mix_chunk_left == 0) {
			// Without a store there is nothing to play: silence, rather
			// than asking again for a chunk that cannot come.
			memset(p_buffer + done * 2, 0, sizeof(Sint32) * 2 * size_t(p_frames - done));
			break;
		}
		int n = mix_chunk_left < p_frames - done ? mix_chunk_left : p_frames - done;
		memcpy(p_buffer + done * 2, chunk + (CHUNK_FRAMES - mix_chunk_left) * 2, sizeof(Sint32) * 2 * size_t(n));
		mix_chunk_left -= n;
		done += n;
	}
	return p_frames;
}

void AudioMixerSoftware::mix_chunk() {
	FAIL_IF(mix_chunk_left);
	const AudioSampleManagerSoftware *asms = sample_store();
	FAIL_IF(!asms);

	mixing = true;
	memset(chunk, 0, sizeof(chunk));
	chunk_signal.call(256000000u / unsigned(mix_rate));
	for (int i = 0; i < MAX_VOICES; i++) {
		if (voices[i].active.load(std::memory_order_relaxed))
			mix_voice(voices[i], asms);
	}
	mix_chunk_left = CHUNK_FRAMES;
	mixing = false;
}

void AudioMixerSoftware::mix_voice(Voice &p_voice, const AudioSampleManagerSoftware *p_store) {
	Voice &v = p_voice;
	AudioSampleID sample = v.sample;
	// A sample freed while it plays ends its voice without a report, also
	// when its id already names another sample.
	if (p_store->get_serial(sample) != v.sample_serial) {
		v.active.store(false, std::memory_order_release);
		return;
	}

	const Sint64 one = Sint64(1) << FRACTION_BITS;
	Sint64 length = p_store->get_length(sample);
	int loop_type = p_store->get_loop_type(sample);
	bool looped = loop_type != AUDIO_SAMPLE_LOOP_NONE;
	bool ping_pong = loop_type == AUDIO_SAMPLE_LOOP_PING_PONG;
	// A record keeps its loop end from an earlier, maybe longer, sample until
	// one is set: the data still ends at the length.
	Sint64 loop_end = p_store->get_loop_end(sample);
	if (loop_end > length)
		loop_end = length;
	Sint64 loop_begin = p_store->get_loop_begin(sample) * one;
	loop_end *= one;
	Sint64 back_limit = looped ? loop_begin : 0;
	Sint64 forward_limit = looped ? loop_end : length * one;
	int format = p_store->get_format(sample) == AUDIO_SAMPLE_FORMAT_PCM16 ? 1 : 0;
	int stereo = p_store->is_stereo(sample) ? 1 : 0;
	const Uint8 *data = static_cast<const Uint8 *>(p_store->get_data_ptr(sample));

	v.previous_gain_left = v.gain_left;
	v.previous_gain_right = v.gain_right;
	v.gain_left = (255 - v.pan) * v.volume;
	v.gain_right = v.pan * v.volume;
	if (v.first_mix) {
		v.previous_gain_left = v.gain_left;
		v.previous_gain_right = v.gain_right;
		v.first_mix = false;
	}
	int ramp = v.gain_left != v.previous_gain_left || v.gain_right != v.previous_gain_right ? 1 : 0;
	Gains gains;
	if (ramp) {
		gains = { v.previous_gain_left * 256, v.previous_gain_right * 256, v.gain_left - v.previous_gain_left, v.gain_right - v.previous_gain_right };
	} else {
		gains = { v.gain_left, v.gain_right, 0, 0 };
	}

	Sint64 magnitude = Sint64(v.speed) * one / mix_rate;
	if (magnitude > MAX_INCREMENT)
		magnitude = MAX_INCREMENT;
	// Too slow to move within a frame: the voice holds its place (and its
	// direction, kept in the stored increment) and adds nothing until its
	// speed gives it somewhere to go.
	if (magnitude == 0)
		return;
	Sint32 increment = v.increment > 0 ? Sint32(magnitude) : -Sint32(magnitude);

	PieceMixer mix_frames = piece_mixers[wide_vectors ? 1 : 0][format][stereo][ramp];
	Sint64 position = v.position;
	Sint32 *out = chunk;
	int frames_left = CHUNK_FRAMES;
	while (frames_left > 0) {
		Sint64 count;
		if (increment < 0) {
			if (looped && position < loop_begin) {
				if (ping_pong) {
					position = 2 * loop_begin - position;
					increment = -increment;
				} else {
					position = position - loop_begin + loop_end;
				}
			}
			if (position < 0)
				break;
		} else {
			if (looped && position >= loop_end) {
				if (ping_pong) {
					position = 2 * loop_end - position;
					increment = -increment;
				} else {
					position = position - loop_end + loop_begin;
				}
			}
			// A turn lands at or below the loop end; a step far past a short
			// loop can land below the start of the data.
			if (position < 0 || (increment > 0 && position >= length * one))
				break;
		}
		// Backwards, the frames at or above the limit sound; forwards, the
		// frames below it, so that a forward loop plays loop begin .. loop
		// end - 1 and the frame at the loop end is never heard.
		if (increment < 0)
			count = (back_limit - position) / increment + 1;
		else
			count = (forward_limit - position + increment - 1) / increment;
		int n = count < frames_left ? int(count) : frames_left;
		if (n <= 0)
			break;
		mix_frames(Piece{ data, position, increment, n, length }, gains, out);
		position += Sint64(n) * increment;
		out += n * 2;
		frames_left -= n;
	}
	if (frames_left > 0)
		v.active.store(false, std::memory_order_release);
	v.position = position;
	v.increment = increment;
}
