// The persistent creators read their parameters from stored objects, which
// may lack a key; they ask through this check, which reports a missing key
// the way every creator reports it.
#pragma once

#include "types/table.h"
#include "types/variant.h"

// True when p_params holds p_key; otherwise reports
// "Condition ' !p_params.has("key") ' failed." and answers false.
bool has_creation_param(const Table<String, Variant> &p_params, const char *p_key);
