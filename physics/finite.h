// Whether values that reach the physics step are finite numbers. A NaN or an
// infinity that gets into a velocity, a placement or a box spreads to every
// body it touches through the solver, and a box made of them would make
// every overlap test answer yes; the world keeps such values out where they
// enter (dt, gravity, contact points, masses) and drops pairs whose boxes
// hold them.
#pragma once

#include "types/math/finite.h"
