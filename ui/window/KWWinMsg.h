#pragma once

#include "util/PXTypes.h"

#include <cstdint>

// The record every window receives: a type and three data words wide enough for a number, a
// window or the address of a record. Mouse records carry x and y in the first two words and the
// wheel delta (low 16 bits) and modifier flags (high 16 bits) in the third; key records carry the
// key and the modifier flags.
struct KWWinMsg
{
    Uint32 type = 0;
    std::uintptr_t word1 = 0;
    std::uintptr_t word2 = 0;
    std::uintptr_t word3 = 0;
};

constexpr Uint32 kKWWinMsgKeyDown = 5;
constexpr Uint32 kKWWinMsgKeyUp = 6;
constexpr Uint32 kKWWinMsgLButtonDown = 7;
constexpr Uint32 kKWWinMsgLButtonUp = 10;
constexpr Uint32 kKWWinMsgMouseMove = 13;
