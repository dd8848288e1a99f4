#include "audio/xm_periods.h"

#include "audio/audio_math.h"

#include <cmath>

namespace {

// Made once, before main: the table holds no pool memory.
struct LinearRates {
	Uint32 rate[XM_LINEAR_STEPS];
	LinearRates() {
		for (int i = 0; i < XM_LINEAR_STEPS; i++)
			rate[i] = Uint32(std::floor(535232.0 * std::exp2(-double(i) / XM_LINEAR_STEPS)));
	}
};

const LinearRates linear_rates;

// Amiga periods of the twelve semitones of the top octave in eighth-semitone
// steps (the last entry closes the octave).
const int amiga_periods[XM_AMIGA_STEPS] = {
	907, 900, 894, 887, 881, 875, 868, 862, 856, 850, 844, 838, 832, 826, 820, 814,
	808, 802, 796, 791, 785, 779, 774, 768, 762, 757, 752, 746, 741, 736, 730, 725,
	720, 715, 709, 704, 699, 694, 689, 684, 678, 675, 670, 665, 660, 655, 651, 646,
	640, 636, 632, 628, 623, 619, 614, 610, 604, 601, 597, 592, 588, 584, 580, 575,
	570, 567, 563, 559, 555, 551, 547, 543, 538, 535, 532, 528, 524, 520, 516, 513,
	508, 505, 502, 498, 494, 491, 487, 484, 480, 477, 474, 470, 467, 463, 460, 457,
	454
};

// The Amiga clock the periods divide.
const Uint32 AMIGA_CLOCK = 14317456;

// An octave shift of the table that leaves nothing of any entry.
const int SILENT_OCTAVE = 31;

} // namespace

Uint32 xm_linear_rate(int p_index) {
	return linear_rates.rate[p_index];
}

int xm_linear_period(int p_finetune, int p_note) {
	int period = (121 - p_note) * 64 - p_finetune / 2;
	return period < 0 ? 0 : period;
}

int xm_amiga_period(int p_finetune, int p_note) {
	int fine = p_finetune;
	int note = p_note;
	if (fine < 0) {
		fine += 128;
		note--;
	}
	if (note < 0)
		note = 0;
	int octave = note / 12;
	if (octave >= SILENT_OCTAVE)
		return 0;
	int i = 8 * (note % 12) + fine / 16;
	int a = amiga_periods[i];
	int b = amiga_periods[i + 1];
	int q = a + shift_right(Sint32((b - a) * (fine % 16)), 4);
	return Sint16(((16 * q) / (1 << octave)) * 2);
}

int xm_linear_frequency(int p_period) {
	if (p_period <= 0)
		return 0;
	int octave = p_period / XM_LINEAR_STEPS;
	if (octave >= SILENT_OCTAVE)
		return 0;
	return int(linear_rates.rate[p_period % XM_LINEAR_STEPS] >> octave);
}

int xm_amiga_frequency(int p_period) {
	if (p_period <= 0)
		return 0;
	return int(AMIGA_CLOCK / Uint32(p_period));
}

int xm_sample_rate(int p_relative_note, int p_finetune) {
	int k = 4608 - p_relative_note * 64 - p_finetune / 2;
	if (k < 0)
		k = 0;
	return int(linear_rates.rate[k % XM_LINEAR_STEPS] >> (k / XM_LINEAR_STEPS));
}
