#pragma once

// Little-endian fields of the codecs' headers, and the stream reads they are taken from.

#include "image/pixmet/Pixmet.h"

#include <cstring>

inline Uint16 PixmetLE16(const Uint8* bytes)
{
    return static_cast<Uint16>(bytes[0] | bytes[1] << 8);
}

inline Uint32 PixmetLE32(const Uint8* bytes)
{
    return Uint32{bytes[0]} | Uint32{bytes[1]} << 8 | Uint32{bytes[2]} << 16 |
           Uint32{bytes[3]} << 24;
}

inline void PixmetPutLE16(Uint8* bytes, Uint32 value)
{
    bytes[0] = static_cast<Uint8>(value);
    bytes[1] = static_cast<Uint8>(value >> 8);
}

inline void PixmetPutLE32(Uint8* bytes, Uint32 value)
{
    PixmetPutLE16(bytes, value);
    PixmetPutLE16(bytes + 2, value >> 16);
}

// True when exactly count bytes were read.
inline bool PixmetReadAll(void* stream, void* buffer, Sint64 count)
{
    if (count < 0 || count > 0x7FFFFFFF)
        return false;
    return PixmetStreamRead(stream, buffer, static_cast<int>(count)) == count;
}

// Reads and drops count bytes.
inline bool PixmetSkip(void* stream, Sint64 count)
{
    Uint8 scratch[256];
    while (count > 0)
    {
        const int n = count > 256 ? 256 : static_cast<int>(count);
        if (PixmetStreamRead(stream, scratch, n) != n)
            return false;
        count -= n;
    }
    return true;
}

// A pixel of a 32-bit buffer, which need not be aligned.
inline void PixmetPutPixel(Uint8* row, Sint64 x, Uint32 word)
{
    std::memcpy(row + x * 4, &word, 4);
}

inline Uint32 PixmetGetPixel(const Uint8* row, Sint64 x)
{
    Uint32 word;
    std::memcpy(&word, row + x * 4, 4);
    return word;
}
