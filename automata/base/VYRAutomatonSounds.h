#pragma once

#include "util/PXTypes.h"

#include <cstdint>

// What the sound system's commands take from the automata: the owner of a sound as a word (its
// address cut to one, as every sound key is) and positions as signed whole numbers.
inline Uint32 VYRSoundOwnerKey(const void* owner)
{
    return static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(owner));
}

// 0 for what no word holds.
inline Uint32 VYRSoundCoordinate(Float32 value)
{
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    return static_cast<Uint32>(static_cast<Sint32>(value));
}
