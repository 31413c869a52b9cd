/*
 * Reads single cells of square bit maps and clears or combines whole maps word by word.
 */
#include "util/PXBitMaps.h"

#include <cstddef>

namespace
{

size_t _WordCount(Uint32 width)
{
    return static_cast<size_t>(width) * width / 32;
}

} // namespace

bool GetBit(const Uint32* bits, Uint32 width, Uint32 x, Uint32 z)
{
    const size_t word = (static_cast<size_t>(z) * width + x) / 32;
    // The row offset z * width is a multiple of 32, so x alone picks the bit.
    return (bits[word] >> (x % 32)) & 1u;
}

void ClearBits(Uint32* bits, Uint32 width)
{
    for (size_t i = 0, n = _WordCount(width); i < n; ++i)
        bits[i] = 0;
}

void XorBits(Uint32* dst, const Uint32* src, Uint32 width)
{
    for (size_t i = 0, n = _WordCount(width); i < n; ++i)
        dst[i] ^= src[i];
}
