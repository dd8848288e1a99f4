/*
 * Runs volume and contact queries for Lua. Two forwarders keep the engine from writing more than
 * one result, while the separation query checks its stack arguments, gathers contacts in a local
 * array and adds up their separations. The sum leaves through push_new_vector as a new object,
 * because the local one ends with the call.
 */
#include "lua/bindings/physics_helpers.h"

#include <algorithm>

#include "lua/bindings/binding_support.h"
#include "types/error_macros.h"

void script_volume_get_support(Volume *p_self, const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max) {
	p_self->get_support(p_axis, p_transform, p_points, p_count, std::min(p_max, 1));
}

void script_physics_fetch_contacts(Physics *p_self, IRef<Volume> p_volume, const Matrix4 &p_transform, const Vector3 &p_motion, BroadPhase::ContactData *p_contacts, int *p_count, int p_max, int p_flags_mask) {
	p_self->intersect_volume_and_fetch_contacts(p_volume, p_transform, p_motion, p_contacts, p_count, std::min(p_max, 1), p_flags_mask);
}

namespace {

enum { MAX_SEPARATION_CONTACTS = 32 };

void push_new_vector(lua_State *p_state, const Vector3 &p_vector) {
	// The copy comes from the pool, and registering the userdata just pushed, at the stack top,
	// hands its release to Lua's collector.
	Vector3 *result = pool_new(Vector3(p_vector));
	tolua_pushusertype(p_state, result, "Vector3");
	tolua_register_gc(p_state, lua_gettop(p_state));
}

} // namespace

int Physics_intersect_volume_and_fetch_separation(lua_State *p_state) {
	tolua_Error error;
	// The 1 in the check of argument 5 lets the mask be absent; a sixth argument raises.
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
	int mask = script_integer<int>(tolua_tonumber(p_state, 5, -1));
	if (!self) {
		tolua_error(p_state, "invalid 'self' in function 'Physics_intersect_volume_and_fetch_separation'", nullptr);
		return 0;
	}
	// Stays as constructed when there is no volume or no contact; separations (1, 0, 0) and (0, 2,
	// 0) add up to (1, 2, 0).
	Vector3 sum;
	if (!volume.is_null()) {
		BroadPhase::ContactData contacts[MAX_SEPARATION_CONTACTS];
		int count = 0;
		self->intersect_volume_and_fetch_contacts(volume, *transform, *motion, contacts, &count, MAX_SEPARATION_CONTACTS, mask);
		// Keeps the loop inside the array whatever count comes back: 33 would be cut to 32.
		count = std::max(0, std::min(count, int(MAX_SEPARATION_CONTACTS)));
		for (int i = 0; i < count; i++)
			sum += contacts[i].separation;
	}
	push_new_vector(p_state, sum);
	return 1;
}
