// What the narrow pair's solver passes share between their files: the
// limit of a contact's response and how the innermost arithmetic is
// inlined. Only narrow_pair.cpp and narrow_pair_quads.cpp include it.
#pragma once

#include "types/typedefs.h"

// At or below this effective mass (or not a number at all) a contact has
// no response to give: two immovable bodies without rotational response.
static const real_t MIN_EFFECTIVE_MASS = 1e-12f;

// Each is called several times per contact in the solver's innermost loop,
// where a call costs as much as the arithmetic: they are always inlined.
#define PLANNED_INLINE inline __attribute__((always_inline))
