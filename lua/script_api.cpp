/*
 * Defines the hook pointer, null before any dynamic initializer runs.
 */
#include "lua/script_api.h"

RegisterScriptApiFunc register_script_api_func = nullptr;
