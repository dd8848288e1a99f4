// Script forms of engine operations whose engine form takes what a script
// cannot give as such (an argument vector, a signal behind its userdata, a
// Lua value by stack position, text the engine keeps) or gives what a
// script cannot take (results through pointers).
#pragma once

#include "lua/lua_iapi_factory.h"
#include "lua/lua_manager.h"
#include "lua/lua_signal_handler.h"
#include "os/memory.h"

struct lua_State;

// manager:load_args(argc, argv): a script passes one text, so at most that
// one is read, whatever argc says.
void lua_manager_load_args(LuaManager *p_self, int p_argc, char **p_argv, lua_State *p_state);

// handler:connect_signal(signal, type name, slot value) with the signal and
// the slot value at stack positions p_signal and p_slot (0: absent): the
// connection id, or -1 when argument 2 is no signal, when the type name is
// one of another signature than the signal's own (reported), or when
// nothing connects.
int lua_signal_handler_connect_signal(LuaSignalHandler *p_self, lua_State *p_state, int p_signal, const String &p_type, int p_slot);

// factory:register_type(name, constructor, shared): the constructor at
// stack position p_constructor (0: the call had none, which registers a nil
// constructor).
void lua_iapi_factory_register_type(LuaIAPIFactory *p_self, lua_State *p_state, const String &p_type, int p_constructor, bool p_shared);

// The pools keep a block's description for as long as the block lives, and
// print it in their reports; a script's text goes when Lua collects it. So
// these take the description as text and hand the pools a copy that lasts
// (script_lasting_text).
void *memory_alloc_static(int p_bytes, const String &p_description);
MID memory_alloc_dynamic(int p_bytes, const String &p_description, int p_pool_index);
void *memory_pool_static_alloc(MemoryPoolStatic *p_self, int p_bytes, const String &p_description);
MID memory_pool_dynamic_alloc_mem(MemoryPoolDynamic *p_self, int p_bytes, const String &p_description);

// A static block reaches a script as a bare address, which the script could
// free twice, or mix up with any other address it holds (a dynamic block's,
// a userdata's, a block the engine owns). So a script frees and reallocates
// only the blocks a static pool gave it, through that pool, each once; any
// other address is refused with a report and left alone (a refused realloc
// gives nil). These replace the generated calls of Memory:free_static,
// Memory:realloc_static and a static pool's free and realloc: tolua++ leaves
// out each generated function whose TOLUA_DISABLE_ name is defined.
#define TOLUA_DISABLE_tolua_platform_Memory_free_static00
#define TOLUA_DISABLE_tolua_platform_Memory_realloc_static00
#define TOLUA_DISABLE_tolua_platform_MemoryPoolStatic_free00
#define TOLUA_DISABLE_tolua_platform_MemoryPoolStatic_realloc00
int tolua_platform_Memory_free_static00(lua_State *p_state);
int tolua_platform_Memory_realloc_static00(lua_State *p_state);
int tolua_platform_MemoryPoolStatic_free00(lua_State *p_state);
int tolua_platform_MemoryPoolStatic_realloc00(lua_State *p_state);

class Main;

// main:get_mouse_pos(x, y): the pointer's x and y, as two results (what
// the script passes in is not read).
void main_get_mouse_pos(Main *p_self, int &r_x, int &r_y);
