#pragma once

#include "util/PXTypes.h"

#include <memory>

class cIKWDBTypedRecord;

// Little-endian byte helpers, shared with the save file's object table, and the image readers'
// and writers' own.
inline Uint16 KWGetLe16(const Uint8* at)
{
    return static_cast<Uint16>(at[0] | at[1] << 8);
}

inline Uint32 KWGetLe32(const Uint8* at)
{
    return Uint32(at[0]) | Uint32(at[1]) << 8 | Uint32(at[2]) << 16 | Uint32(at[3]) << 24;
}

inline void KWPutLe32(Uint8* at, Uint32 value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<Uint8>(value >> (8 * i));
}

// The bytes between the record's position and its end.
Uint32 KWGetRemainingBytes(cIKWDBTypedRecord& record);

// A block of at least one byte, or null when it cannot be had; the zeroed one for pixels that
// run-length data may leave unwritten.
std::unique_ptr<Uint8[]> KWNewPixelBlock(Uint64 size);
std::unique_ptr<Uint8[]> KWNewZeroedPixelBlock(Uint64 size);
