/*
 * Exchanges MD5 digests between Lua and the engine: out as an address, a byte string or the shared
 * ZERO object, and in as a string copied over the digest. The Lua calls read their arguments from
 * the stack, push results there and return how many they pushed. The two accessors of the bytes
 * get their object from digest_self, which raises a Lua error for a null one.
 */
#include "lua/bindings/persistence_helpers.h"

#include <cstring>

#include <lua.hpp>
#include <tolua++.h>

static const char *const CONST_DIGEST_TYPE = "const MD5Checksum::Digest";

void md5_digest_clear(MD5Checksum::Digest *p_self) {
	*p_self = MD5Checksum::Digest();
}

int md5_digest_bytes(lua_State *p_state) {
	tolua_Error error;
	if (!tolua_isusertype(p_state, 1, CONST_DIGEST_TYPE, 0, &error) || !tolua_isnoobj(p_state, 2, &error)) {
		tolua_error(p_state, "#ferror in function '.const _userdata'.", &error);
		return 0;
	}
	const MD5Checksum::Digest *self = static_cast<const MD5Checksum::Digest *>(tolua_tousertype(p_state, 1, nullptr));
	if (!self)
		tolua_error(p_state, "invalid 'self' in function 'operatorconst _userdata'", nullptr);
	lua_pushlightuserdata(p_state, const_cast<Uint8 *>(self->digest));
	return 1;
}

static MD5Checksum::Digest *digest_self(lua_State *p_state) {
	MD5Checksum::Digest *self = static_cast<MD5Checksum::Digest *>(tolua_tousertype(p_state, 1, nullptr));
	if (!self)
		tolua_error(p_state, "invalid 'self' in accessing variable 'digest'", nullptr);
	return self;
}

int tolua_get_MD5Checksum__Digest_digest(lua_State *p_state) {
	MD5Checksum::Digest *self = digest_self(p_state);
	lua_pushlstring(p_state, reinterpret_cast<const char *>(self->digest), sizeof(self->digest));
	return 1;
}

int tolua_set_MD5Checksum__Digest_digest(lua_State *p_state) {
	MD5Checksum::Digest *self = digest_self(p_state);
	// The exact type is tested because lua_tolstring would also take a number and convert it in
	// place.
	if (lua_type(p_state, 2) != LUA_TSTRING) {
		tolua_Error error = { 2, 0, "string" };
		tolua_error(p_state, "#vinvalid type in variable assignment.", &error);
	}
	size_t size = 0;
	const char *bytes = lua_tolstring(p_state, 2, &size);
	if (size != sizeof(self->digest))
		tolua_error(p_state, "a digest is 16 bytes", nullptr);
	memcpy(self->digest, bytes, sizeof(self->digest));
	return 0;
}

int tolua_get_MD5Checksum__Digest_ZERO(lua_State *p_state) {
	// Pushed without registering a collector, so Lua refers to the engine's object but does not
	// own it.
	tolua_pushusertype(p_state, const_cast<MD5Checksum::Digest *>(&MD5Checksum::ZERO), CONST_DIGEST_TYPE);
	return 1;
}
