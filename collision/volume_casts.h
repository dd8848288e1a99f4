// Checked casts from a volume to the class its type code names. A volume is
// script-overridable, and one may answer a type code without being of that
// class (or a subclass): the cast then reports and gives null, and the
// separator gives no contact.
#pragma once

#include "collision/convex_polygon_volume.h"
#include "collision/pill_volume.h"
#include "collision/sphere_volume.h"

inline void cast_volume(Volume &p_volume, ConvexPolygonVolume *&r_convex) {
	ConvexPolygonVolume *convex = dynamic_cast<ConvexPolygonVolume *>(&p_volume);
	r_convex = convex;
	FAIL_IF(!convex);
}

inline void cast_volume(Volume &p_volume, PillVolume *&r_pill) {
	PillVolume *pill = dynamic_cast<PillVolume *>(&p_volume);
	r_pill = pill;
	FAIL_IF(!pill);
}

inline void cast_volume(Volume &p_volume, SphereVolume *&r_sphere) {
	SphereVolume *sphere = dynamic_cast<SphereVolume *>(&p_volume);
	r_sphere = sphere;
	FAIL_IF(!sphere);
}
