#pragma once

#include "util/PXTypes.h"

class cPXPixelFormat;

// Pixel-format codes of bitmaps. Codes 1 and 3 are placeholders that a bitmap replaces by a
// concrete code when it allocates its pixels.
constexpr Uint32 kKWPixelFormat_None = 0;
constexpr Uint32 kKWPixelFormat_Display = 1;
constexpr Uint32 kKWPixelFormat_A8 = 2;
constexpr Uint32 kKWPixelFormat_Default16 = 3;
constexpr Uint32 kKWPixelFormat_X1R5G5B5 = 4;
constexpr Uint32 kKWPixelFormat_R5G6B5 = 5;
constexpr Uint32 kKWPixelFormat_A1R5G5B5 = 6;
constexpr Uint32 kKWPixelFormat_A4R4G4B4 = 7;
constexpr Uint32 kKWPixelFormat_X8R8G8B8 = 8;
constexpr Uint32 kKWPixelFormat_A8R8G8B8 = 9;

// The pixel format of a bitmap as it is passed around: a code and its bits per pixel.
struct cKWPixelFormat
{
    cKWPixelFormat() = default;
    explicit cKWPixelFormat(Uint32 formatCode) : code(formatCode), bits(BitsOf(formatCode)) {}

    // Code 2 gives 8 bits, codes 3 to 7 give 16, codes 8 and 9 give 32, every other code 0.
    static Uint32 BitsOf(Uint32 formatCode);

    Uint32 GetBytesPerPixel() const { return bits / 8; }
    // The channel masks of the code; all zero for codes without a channel layout.
    cPXPixelFormat GetChannels() const;

    Uint32 code = kKWPixelFormat_None;
    Uint32 bits = 0;
};

inline bool operator==(const cKWPixelFormat& a, const cKWPixelFormat& b)
{
    return a.code == b.code && a.bits == b.bits;
}
