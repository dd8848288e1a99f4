// The check a path to a script must pass when it comes from stored data (a
// scene's "script" property, a script resource's path) rather than from the
// game's own scripts: the script `require` uses any name it is given, and
// an absolute path, a drive, another scheme or a ".." segment would run a
// file from outside the game's resources.
#pragma once

#include "types/string/rstring.h"

// True for a relative path or a "res://" path, neither absolute nor with a
// ".." segment, a backslash, a drive ("C:...") or any other scheme; false,
// with a report, for anything else. The settings' content-path check does
// the segment tests, so without settings (no GlobalVars) nothing passes.
bool is_safe_script_path(const String &p_path);
