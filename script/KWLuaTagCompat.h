#pragma once

// Lua 4 tags and tag methods over metatables, and the Lua 4 names of the standard functions.

#include "util/PXTypes.h"

class cIKWLua5;

// Runs the compatibility script on the main thread and registers the tag functions; false,
// with nothing registered, when the script fails.
bool RegisterLuaTagMethodCompat(cIKWLua5* universe);

// The compatibility script.
extern const char* const kKWLuaCompatScript;
