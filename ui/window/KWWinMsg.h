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

constexpr Uint32 kKWWinMsgDestroyWindow = 1;
constexpr Uint32 kKWWinMsgNotify = 3;
constexpr Uint32 kKWWinMsgChar = 4;
constexpr Uint32 kKWWinMsgKeyDown = 5;
constexpr Uint32 kKWWinMsgKeyUp = 6;
constexpr Uint32 kKWWinMsgLButtonDown = 7;
constexpr Uint32 kKWWinMsgRButtonDown = 8;
constexpr Uint32 kKWWinMsgMButtonDown = 9;
constexpr Uint32 kKWWinMsgLButtonUp = 10;
constexpr Uint32 kKWWinMsgRButtonUp = 11;
constexpr Uint32 kKWWinMsgMButtonUp = 12;
constexpr Uint32 kKWWinMsgMouseMove = 13;
constexpr Uint32 kKWWinMsgMouseWheel = 14;
constexpr Uint32 kKWWinMsgEndModal = 15;
constexpr Uint32 kKWWinMsgKillFocus = 16;
constexpr Uint32 kKWWinMsgSetFocus = 17;
constexpr Uint32 kKWWinMsgCaptureChanged = 18;
constexpr Uint32 kKWWinMsgMouseEnter = 19;
constexpr Uint32 kKWWinMsgMouseLeave = 20;
// Offered to a window's filters before it draws.
constexpr Uint32 kKWWinMsgDraw = 22;
constexpr Uint32 kKWWinMsgPreKey = 26;
constexpr Uint32 kKWWinMsgUnhandledKey = 27;

// Modifier flags: in the high half of word3 of mouse records, in word2 of key records.
constexpr Uint32 kKWWinModShift = 0x1;
constexpr Uint32 kKWWinModControl = 0x2;
constexpr Uint32 kKWWinModAlt = 0x4;
constexpr Uint32 kKWWinModLButton = 0x10;
constexpr Uint32 kKWWinModRButton = 0x20;
constexpr Uint32 kKWWinModMButton = 0x40;
