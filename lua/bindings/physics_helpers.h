// What the physics, audio and rendering tables bind besides the engine's
// own methods: the calls whose engine form writes as many results as the
// caller says it has room for, and the hand-written separation query.
#pragma once

#include "collision/volume.h"
#include "physics/physics.h"

struct lua_State;

// A script hands one value where these write up to p_max of them: each is
// given room for one result, whatever maximum the script names.
void script_volume_get_support(Volume *p_self, const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max);
void script_physics_fetch_contacts(Physics *p_self, IRef<Volume> p_volume, const Matrix4 &p_transform, const Vector3 &p_motion, BroadPhase::ContactData *p_contacts, int *p_count, int p_max, int p_flags_mask);

// Physics:intersect_volume_and_fetch_separation(volume, transform, motion
// [, mask]): the sum of the separations of up to 32 contacts the world
// finds for the volume, as a Vector3 Lua owns. An object that is no volume
// gives (0, 0, 0) without a query, after the failed cast's report.
int Physics_intersect_volume_and_fetch_separation(lua_State *p_state);
