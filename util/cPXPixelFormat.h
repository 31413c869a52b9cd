#pragma once

#include "util/PXTypes.h"

// A channel-mask pixel format: bits per pixel and the masks of alpha, red, green and blue.
class cPXPixelFormat
{
public:
    cPXPixelFormat() = default;
    cPXPixelFormat(Uint32 bits, Uint32 alpha, Uint32 red, Uint32 green, Uint32 blue)
    {
        Set(bits, alpha, red, green, blue);
    }

    // From a bitmap format code: 4 X1R5G5B5, 5 R5G6B5, 6 A1R5G5B5, 7 A4R4G4B4, 8 X8R8G8B8,
    // 9 A8R8G8B8; any other code clears every field.
    void Set(Uint32 formatCode);
    void Set(Uint32 bits, Uint32 alpha, Uint32 red, Uint32 green, Uint32 blue);

    Uint32 GetBits() const { return mBits; }
    Uint32 GetAlphaMask() const { return mAlpha; }
    Uint32 GetRedMask() const { return mRed; }
    Uint32 GetGreenMask() const { return mGreen; }
    Uint32 GetBlueMask() const { return mBlue; }

    // Copies a rectangle of pixels from one format into another. Each channel is rescaled to the
    // width of its destination field (value * maximum / source maximum); a source without alpha
    // gives full alpha. Pitch and stride are in bytes. Only 16- and 32-bit formats convert; false
    // for any other.
    static bool ConvertRow(const cPXPixelFormat& to, void* destination, Sint32 destinationPitch,
                           const cPXPixelFormat& from, const void* source, Sint32 sourceStride,
                           Uint32 width, Uint32 height);

private:
    Uint32 mBits = 0;
    Uint32 mAlpha = 0;
    Uint32 mRed = 0;
    Uint32 mGreen = 0;
    Uint32 mBlue = 0;
};

bool operator==(const cPXPixelFormat& a, const cPXPixelFormat& b);

// A row converter built from a source and a destination format.
class cPXPixelFormatConverter
{
public:
    cPXPixelFormatConverter(const cPXPixelFormat& from, const cPXPixelFormat& to)
        : mFrom(from), mTo(to)
    {
    }

    bool ConvertRow(void* destination, Sint32 destinationPitch, const void* source,
                    Sint32 sourceStride, Uint32 width, Uint32 height) const
    {
        return cPXPixelFormat::ConvertRow(mTo, destination, destinationPitch, mFrom, source,
                                          sourceStride, width, height);
    }

private:
    cPXPixelFormat mFrom;
    cPXPixelFormat mTo;
};
