#pragma once

// How game objects publish themselves as Lua tables: an object becomes a named node of the Lua
// extension registry, its functions and variables leaves under that node. Functions and
// accessors read Lua's values through the number readers below, which refuse anything that is
// not a number (the binding then raises a Lua error).

#include "framework/cIKWLuaExtensionRegistry.h"
#include "util/cKWRefPtr.h"

// The object's node, made under the parent object's node or the root without a parent. Null
// when the object or the registry is null or the parent has no node.
KWLuaExtensionNode RegisterLuaExtensionObject(cIKWUnknown* object, const char* name,
                                              cIKWUnknown* parent,
                                              cIKWLuaExtensionRegistry* registry);
// A function under the object's node (the root for a null object), with flag bit 0 set and the
// context handed to each call. Null without a registry or when the object has no node.
KWLuaExtensionNode _ScriptBindWithFlag(KWLuaExtensionFunction function, const char* name,
                                       cIKWUnknown* object, Uint32 flags, cIKWUnknown* context,
                                       cIKWLuaExtensionRegistry* registry);
// A variable under the object's node, with flag bit 0 clear: its accessor is told whether Lua
// writes (the value read from Lua) or reads it.
KWLuaExtensionNode _ScriptBindWithoutFlag(void* variable, const char* name,
                                          KWLuaExtensionAccessor accessor, cIKWUnknown* object,
                                          Uint32 flags, cIKWUnknown* context,
                                          cIKWLuaExtensionRegistry* registry);
// Removes the object's node and everything under it; false when either is null or the object
// has no node.
bool VYRHandOverUnknown(cIKWUnknown* object, cIKWLuaExtensionRegistry* registry);

// The registry service, or empty while there is none.
cKWRefPtr<cIKWLuaExtensionRegistry> VYRGetLuaExtensionRegistry();

// A value from Lua as a number: false for strings, booleans, objects and nothing.
bool VYRLuaValueToNumber(const cKWVariant& value, Float64& out);
// As a whole number, truncated toward zero: also false when it is not finite or out of range.
bool VYRLuaValueToSint64(const cKWVariant& value, Sint64& out);
