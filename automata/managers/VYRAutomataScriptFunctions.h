#pragma once

#include "framework/cIKWLuaExtensionRegistry.h"

class cIKWUnknown;

// The table "automata" through which game scripts create and steer automata, bound to the
// automata script system: its functions act only while that object is bound to them. Null
// without a registry or a script system.
KWLuaExtensionNode VYRPublishAutomataScriptTable(cIKWUnknown* scriptSystem);
// Removes the table with the automata tables published inside it.
void VYRWithdrawAutomataScriptTable(cIKWUnknown* scriptSystem);
