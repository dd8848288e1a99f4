// Periods and playback rates of the notes of an XM module.
//
// A module picks one of two period scales: the linear one, where a period
// is 64 units a semitone and the rate halves every 768 units, or the Amiga
// one, where a period is a hardware clock divider and the rate is the clock
// over the period. Periods grow as notes go down; a period of 0 or less has
// no rate (0 Hz, which the mixer holds silent).
#pragma once

#include "types/typedefs.h"

enum {
	XM_LINEAR_STEPS = 768, // entries of the linear rate table: one octave
	XM_AMIGA_STEPS = 97, // entries of the Amiga period table
};

// 8363 x 64 x 2^(-p_index / 768), rounded down: 535232 at 0 .. 267857 at 767.
Uint32 xm_linear_rate(int p_index);

// The period of p_note (1 = C-0; the sample's relative note already added)
// with p_finetune (-128..127, 1/128 semitones).
int xm_linear_period(int p_finetune, int p_note);
int xm_amiga_period(int p_finetune, int p_note);

// Hz; 0 for a period of 0 or less, or one too long to be heard at all.
int xm_linear_frequency(int p_period);
int xm_amiga_frequency(int p_period);

// The rate at which a sample plays C-4 (note 49): 8363 Hz for relative note
// 0 and finetune 0, doubled for each 12 relative notes.
int xm_sample_rate(int p_relative_note, int p_finetune);
