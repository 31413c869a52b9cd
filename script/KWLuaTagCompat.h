#pragma once

// Lua 4 tags and tag methods over metatables, and the Lua 4 names of the standard functions.

#include "util/PXTypes.h"

class cIKWLua5;
struct lua_State;

// Runs the compatibility script on the main thread and registers the tag functions; false,
// with nothing registered, when the script fails.
bool RegisterLuaTagMethodCompat(cIKWLua5* universe);

// The tag of the value at the index, read straight from its metatable so it needs no global
// function: the "gc" methods run while a closing state takes its globals down. -1 without one.
int KWLuaTagOf(lua_State* L, int index);

// The compatibility script.
extern const char* const kKWLuaCompatScript;
