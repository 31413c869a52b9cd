#pragma once

#include "util/PXTypes.h"

// The value with its eight bytes in reverse order.
constexpr Uint64 KWReverseBytes64(Uint64 value)
{
    Uint64 reversed = 0;
    for (int i = 0; i < 8; ++i)
    {
        reversed = (reversed << 8) | (value & 0xff);
        value >>= 8;
    }
    return reversed;
}
