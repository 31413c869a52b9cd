#pragma once

#include "util/PXTypes.h"

class cKWVariant;

// A script's id argument: text is read as unsigned hexadecimal (an optional "0x", at most eight
// digits, up to the first other character), a number as an unsigned 32-bit integer; 0 when
// neither reads.
Uint32 ParseScriptId(const cKWVariant& value);
