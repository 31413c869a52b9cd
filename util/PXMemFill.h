#pragma once

#include "util/PXTypes.h"

// Fills of count elements from the destination on; a count of 0 writes nothing.
void PXMemSet(void* destination, Uint8 value, Uint32 count);
void PXMemSet32(Uint32* destination, Uint32 value, Uint32 count);
// One word first when the destination is not 4-byte aligned, then two words per 32-bit store,
// then the odd last word.
void PXFill16(Uint16* destination, Uint16 value, Uint32 count);
