// The mass rule of the bodies that have a mass, for a requested mass m:
//   m < 0: immovable (mass 1e7, inverse mass 0);
//   m = 0: taken as 1e-6;
//   otherwise inverse mass 1/m, or 0 below 1e-7 (too heavy to move); mass m.
// Callers refuse a mass that is not a finite number first.
#pragma once

#include "types/typedefs.h"

// Sets the mass and its inverse; returns the request as the rule took it
// (1e-6 for 0, the request itself otherwise), which a rigid body's inertia
// is asked at.
inline real_t apply_mass_rule(real_t p_mass, real_t &r_mass, real_t &r_inv_mass) {
	if (p_mass < 0) {
		r_mass = 10000000;
		r_inv_mass = 0;
		return p_mass;
	}
	if (p_mass == 0)
		p_mass = 0.000001f;
	r_inv_mass = 1 / p_mass;
	if (r_inv_mass < 0.0000001f)
		r_inv_mass = 0;
	r_mass = p_mass;
	return p_mass;
}
