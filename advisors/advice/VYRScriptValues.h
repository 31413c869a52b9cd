#pragma once

#include "util/PXTypes.h"

class cIKWLuaState;

// Script numbers as the advice records store them: every double gives a defined result.

// The field of the table at the absolute index as a number; 0 when absent or no number.
double VYRScriptNumberField(cIKWLuaState* lua, const char* key, int table);
// NaN gives 0, and values past the float range its ends.
Float32 VYRScriptToFloat(double value);
// A cell coordinate: held to the int range first (NaN 0), then cut to 16 bits.
Sint16 VYRScriptToCell(double value);
// Whether a text from the resources may serve as a printf format for one int: at most one
// conversion, and that one of a plain int, so no text can make the formatting read what was
// not passed.
bool VYRIsSingleIntFormat(const char* format);
