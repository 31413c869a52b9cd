#pragma once

#include "util/PXTypes.h"

// The settings file's records keep their 32-bit fields little-endian, whatever the host.

inline Uint32 VYRGetUint32LE(const Uint8* at)
{
    return static_cast<Uint32>(at[0]) | static_cast<Uint32>(at[1]) << 8 |
           static_cast<Uint32>(at[2]) << 16 | static_cast<Uint32>(at[3]) << 24;
}

inline void VYRSetUint32LE(Uint8* at, Uint32 value)
{
    for (Uint32 i = 0; i < 4; ++i, value >>= 8)
        at[i] = static_cast<Uint8>(value);
}
