#pragma once

#include "util/PXTypes.h"

class cIKWLuaState;

// Script numbers truncated toward zero and held to the target's range; NaN gives 0.
Sint32 VYRTutorialToInt(double value);
Uint32 VYRTutorialToUint(double value);

// Only a string value: Lua's own test also takes numbers.
bool VYRTutorialIsString(cIKWLuaState* state, int index);
bool VYRTutorialIsNumber(cIKWLuaState* state, int index);
