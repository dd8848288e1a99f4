// Script forms of MD5Checksum::Digest that its engine form lacks: clear, the
// raw bytes, the bytes as the variable `digest`, and ZERO as a member of the
// digest (the engine keeps it in MD5Checksum).
#pragma once

#include "fileio/md5_checksum.h"

struct lua_State;

// digest:clear(): all zero, as ZERO.
void md5_digest_clear(MD5Checksum::Digest *p_self);

// digest['.const _userdata'](digest): the 16 bytes' address, as a light
// userdata (the digest's, valid while the digest lives).
int md5_digest_bytes(lua_State *p_state);

// The accessors of `digest` and `ZERO` replace the generated ones, which
// read members the engine's digest does not have under those names: tolua++
// leaves out each generated function whose TOLUA_DISABLE_ name is defined.
//
// digest.digest: the 16 bytes as a string of that length; only a string of
// 16 bytes can be written to it (anything else raises, and changes nothing).
#define TOLUA_DISABLE_tolua_get_MD5Checksum__Digest_digest
#define TOLUA_DISABLE_tolua_set_MD5Checksum__Digest_digest
int tolua_get_MD5Checksum__Digest_digest(lua_State *p_state);
int tolua_set_MD5Checksum__Digest_digest(lua_State *p_state);
// MD5Checksum.Digest.ZERO: MD5Checksum::ZERO, read-only.
#define TOLUA_DISABLE_tolua_get_MD5Checksum__Digest_ZERO
int tolua_get_MD5Checksum__Digest_ZERO(lua_State *p_state);
