#pragma once

#include "util/PXTypes.h"

// The 24-bit CRC of RFC 4880 (polynomial 0x1864CFB, initial value 0xB704CE, no final XOR) over
// the bytes of a zero-terminated text, each byte lower-cased first when foldCase is set.
Uint32 PXStringCRC24(const char* text, bool foldCase);

// CRC-32/MPEG-2: polynomial 0x04C11DB7, initial value 0xFFFFFFFF, most significant bit first,
// no reflection and no final XOR. No data gives 0xFFFFFFFF.
Uint32 PXCRC32(const void* data, Uint32 length);
// The same CRC through lookup tables only, as where the processor has no carry-less multiply.
Uint32 PXCRC32ByTables(const void* data, Uint32 length);
