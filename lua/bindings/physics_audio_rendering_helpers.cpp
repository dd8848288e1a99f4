/*
 * Adapts volume, renderer and physics calls to the arguments Lua can hand over. The thin
 * forwarders pass their arguments on, limiting counts to one where the engine call works on an
 * array. The two functions that take the Lua stack check it first, copy what they need into fixed
 * local arrays, make one engine call and return the number of results pushed. Table arguments must
 * pass has_array before copy_array reads them, since the copy dereferences each element unchecked.
 */
#include "lua/bindings/physics_audio_rendering_helpers.h"

#include <algorithm>

#include "lua/bindings/binding_support.h"
#include "types/error_macros.h"

void script_volume_get_support(Volume *p_self, const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max) {
	// The limit is only lowered: a p_max of 8 becomes 1, while 0 stays 0.
	p_self->get_support(p_axis, p_transform, p_points, p_count, std::min(p_max, 1));
}

void script_renderer_clear(Renderer *p_self, int p_flags, const Color &p_color, float p_depth) {
	p_self->render_clear(p_flags, p_color, p_depth);
}

void script_renderer_render_mesh(Renderer *p_self, IRef<Mesh> p_mesh, IRef<Skeleton> p_skeleton, IRef<Material> p_material) {
	p_self->render_mesh(p_mesh, p_skeleton, p_material);
}

void script_renderer_set_lights(Renderer *p_self, IRef<Light> p_light, int p_count) {
	// The address of the single handle stands in for an array of lights, so the count must stay
	// within 0 and 1: 5 becomes 1 and -2 becomes 0.
	p_self->render_set_lights(&p_light, std::max(0, std::min(p_count, 1)));
}

void script_physics_fetch_contacts(Physics *p_self, IRef<Volume> p_volume, const Matrix4 &p_transform, const Vector3 &p_motion, BroadPhase::ContactData *p_contacts, int *p_count, int p_max, int p_flags_mask) {
	p_self->intersect_volume_and_fetch_contacts(p_volume, p_transform, p_motion, p_contacts, p_count, std::min(p_max, 1), p_flags_mask);
}

namespace {

enum {
	MAX_SEPARATION_CONTACTS = 32,
	// Sizes the local arrays of Renderer_render_primitive, so it must not fall below the limit of
	// 4 points checked there.
	MAX_PRIMITIVE_POINTS = 4,
};

// Whether the value at p_index is a table whose t[1] to t[p_count] are all
// values of p_type (none of them nil).
bool has_array(lua_State *p_state, int p_index, const char *p_type, int p_count, tolua_Error *r_error) {
	// A value that is no table returns before r_error is written, so a caller that reports the
	// error has to check for a table first.
	if (!lua_istable(p_state, p_index) || !tolua_isusertypearray(p_state, p_index, p_type, p_count, 0, r_error))
		return false;
	for (int i = 1; i <= p_count; i++) {
		lua_rawgeti(p_state, p_index, i);
		// A tolua++ userdata holds a pointer to its object, so both are tested: a hole in the
		// table or a null object pointer counts as missing.
		bool present = lua_touserdata(p_state, -1) && *static_cast<void **>(lua_touserdata(p_state, -1));
		lua_pop(p_state, 1);
		if (!present) {
			r_error->index = p_index;
			// Marks the mismatch as one of an array, which tolua_error words differently from a
			// single value's.
			r_error->array = 1;
			r_error->type = p_type;
			return false;
		}
	}
	return true;
}

// For optional tables: the reason for a mismatch is dropped, as the caller just goes without the
// table.
bool has_array(lua_State *p_state, int p_index, const char *p_type, int p_count) {
	tolua_Error error;
	return has_array(p_state, p_index, p_type, p_count, &error);
}

// Copies t[1] to t[p_count] of the table at p_index into p_to.
template <class T>
void copy_array(lua_State *p_state, int p_index, int p_count, T *p_to) {
	// Lua counts from 1, so p_to[0] comes from t[1]; p_to must have room for p_count values.
	for (int i = 0; i < p_count; i++)
		p_to[i] = *static_cast<const T *>(tolua_tofieldusertype(p_state, p_index, i + 1, nullptr));
}

void push_new_vector(lua_State *p_state, const Vector3 &p_vector) {
	script_push_value(p_state, "Vector3", Vector3, Vector3(p_vector));
}

} // namespace

int Physics_intersect_volume_and_fetch_separation(lua_State *p_state) {
	tolua_Error error;
	if (!tolua_isusertype(p_state, 1, "Physics", 0, &error) ||
			!is_iobj(p_state, 2, 0, &error) ||
			!tolua_isusertype(p_state, 3, "const Matrix4", 0, &error) ||
			!tolua_isusertype(p_state, 4, "const Vector3", 0, &error) ||
			!tolua_isnumber(p_state, 5, 1, &error) ||
			!tolua_isnoobj(p_state, 6, &error)) {
		tolua_error(p_state, "#ferror in function 'intersect_volume_and_fetch_separation'.", &error);
		return 0;
	}
	Physics *self = static_cast<Physics *>(tolua_tousertype(p_state, 1, nullptr));
	// The handle's cast is the safe one: anything but a volume reports and
	// leaves it null.
	IRef<Volume> volume = IRef<Volume>(to_iobj(p_state, 2, nullptr));
	const Matrix4 *transform = static_cast<const Matrix4 *>(tolua_tousertype(p_state, 3, nullptr));
	const Vector3 *motion = static_cast<const Vector3 *>(tolua_tousertype(p_state, 4, nullptr));
	// The mask may be left out; it is then -1, an int with every bit set.
	int mask = script_integer<int>(tolua_tonumber(p_state, 5, -1));
	if (!self) {
		tolua_error(p_state, "invalid 'self' in function 'Physics_intersect_volume_and_fetch_separation'", nullptr);
		return 0;
	}
	Vector3 sum;
	if (!volume.is_null()) {
		BroadPhase::ContactData contacts[MAX_SEPARATION_CONTACTS];
		int count = 0;
		self->intersect_volume_and_fetch_contacts(volume, *transform, *motion, contacts, &count, MAX_SEPARATION_CONTACTS, mask);
		// Bounds the reported count before it indexes the array: 40 would become 32, and -1 would
		// become 0.
		count = std::max(0, std::min(count, int(MAX_SEPARATION_CONTACTS)));
		for (int i = 0; i < count; i++)
			sum += contacts[i].separation;
	}
	push_new_vector(p_state, sum);
	return 1;
}

int Renderer_render_primitive(lua_State *p_state) {
	tolua_Error error;
	// Arguments 4 to 7 are not checked here, because an unsuitable one is left out later instead
	// of raising.
	if (!tolua_isusertype(p_state, 1, "Renderer", 0, &error) ||
			!tolua_isnumber(p_state, 2, 0, &error) ||
			!tolua_istable(p_state, 3, 0, &error) ||
			!tolua_isnoobj(p_state, 8, &error)) {
		tolua_error(p_state, "#ferror in function 'render_primitive'.", &error);
		return 0;
	}
	Renderer *self = static_cast<Renderer *>(tolua_tousertype(p_state, 1, nullptr));
	if (!self) {
		tolua_error(p_state, "invalid 'self' in function 'render_primitive'", nullptr);
		return 0;
	}
	int p_points = script_integer<int>(tolua_tonumber(p_state, 2, 0));
	// Must come before any copy, since the local arrays hold 4 points: a count of 5 returns here
	// with nothing drawn.
	FAIL_IF_V(p_points > 4, 0);
	// Below 1 nothing is copied; the count still goes to the renderer.
	int count = std::max(p_points, 0);
	// With a count of 0 no element is looked at, so an empty table passes.
	if (!has_array(p_state, 3, "Vector3", count, &error)) {
		tolua_error(p_state, "#ferror in function 'render_primitive'.", &error);
		return 0;
	}
	Vector3 vertices[MAX_PRIMITIVE_POINTS];
	copy_array(p_state, 3, count, vertices);

	Vector3 normals[MAX_PRIMITIVE_POINTS];
	bool use_normals = has_array(p_state, 4, "Vector3", count);
	if (use_normals)
		copy_array(p_state, 4, count, normals);

	Vector3 binormal_tangents[MAX_PRIMITIVE_POINTS * 2];
	// Two vectors for each point: 3 points need t[1] to t[6], and a table with only 5 is ignored.
	bool use_binormal_tangents = has_array(p_state, 5, "Vector3", count * 2);
	if (use_binormal_tangents)
		copy_array(p_state, 5, count * 2, binormal_tangents);

	Color colors[MAX_PRIMITIVE_POINTS] = { Color(0, 0, 0, 255), Color(0, 0, 0, 255), Color(0, 0, 0, 255), Color(0, 0, 0, 255) };
	bool use_colors = has_array(p_state, 6, "Color", count);
	if (use_colors)
		copy_array(p_state, 6, count, colors);

	float uvs[MAX_PRIMITIVE_POINTS * 2] = {};
	// Two numbers for each point, so 4 points need 8. A shorter table, or one with an entry that
	// does not read as a number, is skipped without an error.
	bool use_uvs = lua_istable(p_state, 7) && int(lua_objlen(p_state, 7)) >= count * 2 && tolua_isnumberarray(p_state, 7, count * 2, 0, &error);
	if (use_uvs) {
		for (int i = 0; i < count * 2; i++)
			uvs[i] = float(tolua_tofieldnumber(p_state, 7, i + 1, 0));
	}

	// Takes the script's own count, not the one raised to 0. The pointers lead to locals, so they
	// hold only during this call.
	self->render_primitive(p_points, vertices, use_normals ? normals : nullptr, use_binormal_tangents ? binormal_tangents : nullptr,
			use_colors ? colors : nullptr, use_uvs ? uvs : nullptr);
	return 0;
}
