#pragma once

#include "util/PXTypes.h"

// Virtual key codes in word1 of key records, as the editing controls read them.
constexpr Uint32 kKWWinKeyBackspace = 0x08;
constexpr Uint32 kKWWinKeyTab = 0x09;
constexpr Uint32 kKWWinKeyReturn = 0x0d;
constexpr Uint32 kKWWinKeyEscape = 0x1b;
constexpr Uint32 kKWWinKeyPageUp = 0x21;
constexpr Uint32 kKWWinKeyPageDown = 0x22;
constexpr Uint32 kKWWinKeyEnd = 0x23;
constexpr Uint32 kKWWinKeyHome = 0x24;
constexpr Uint32 kKWWinKeyLeft = 0x25;
constexpr Uint32 kKWWinKeyUp = 0x26;
constexpr Uint32 kKWWinKeyRight = 0x27;
constexpr Uint32 kKWWinKeyDown = 0x28;
constexpr Uint32 kKWWinKeyInsert = 0x2d;
constexpr Uint32 kKWWinKeyDelete = 0x2e;
