// What the physics, audio and rendering tables bind besides the engine's
// own methods: the calls whose engine form writes as many results as the
// caller says it has room for, and the hand-written separation query.
#pragma once

#include "collision/volume.h"
#include "physics/physics.h"
#include "render/renderer.h"

struct lua_State;

// A script hands one value where these write up to p_max of them: each is
// given room for one result, whatever maximum the script names.
void script_volume_get_support(Volume *p_self, const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max);
// The renderer's calls with the arguments a script may leave out: the
// clear colour (transparent black) and depth (1), and the mesh's skeleton
// and material (none).
void script_renderer_clear(Renderer *p_self, int p_flags, const Color &p_color = Color(), float p_depth = 1);
void script_renderer_render_mesh(Renderer *p_self, IRef<Mesh> p_mesh, IRef<Skeleton> p_skeleton = IRef<Skeleton>(), IRef<Material> p_material = IRef<Material>());
void script_renderer_set_lights(Renderer *p_self, IRef<Light> p_light, int p_count);
void script_physics_fetch_contacts(Physics *p_self, IRef<Volume> p_volume, const Matrix4 &p_transform, const Vector3 &p_motion, BroadPhase::ContactData *p_contacts, int *p_count, int p_max, int p_flags_mask);

// Physics:intersect_volume_and_fetch_separation(volume, transform, motion
// [, mask]): the sum of the separations of up to 32 contacts the world
// finds for the volume, as a Vector3 Lua owns. An object that is no volume
// gives (0, 0, 0) without a query, after the failed cast's report.
int Physics_intersect_volume_and_fetch_separation(lua_State *p_state);

// Renderer:render_primitive(count, positions [, normals, second vectors,
// colours, uvs]): up to 4 points. The positions must be a table of count
// Vector3; each optional table is used only when it holds what count asks
// (2 x count second vectors and uvs), else the renderer gets null for it.
// A count below 1 copies nothing and goes to the renderer, which refuses it.
int Renderer_render_primitive(lua_State *p_state);
