#pragma once

#include "util/PXTypes.h"

class cIKWLuaState;
class cPXString;

// Script numbers truncated toward zero and held to the Uint32 range; NaN gives 0.
Uint32 VYRTutorialToUint(double value);

// Only a string value: Lua's own test also takes numbers.
bool VYRTutorialIsString(cIKWLuaState* state, int index);
bool VYRTutorialIsNumber(cIKWLuaState* state, int index);

// The string under the key of the table at the index; false leaves out alone.
bool VYRTutorialStringField(cIKWLuaState* state, int table, const char* key, cPXString& out);
