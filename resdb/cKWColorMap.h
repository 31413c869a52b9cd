#pragma once

#include "util/PXTypes.h"

class cPXPixelFormat;

// Maps 8-bit red, green and blue onto the pixel values of one channel layout and back: a
// channel keeps the top bits of the 8-bit value that fit its field, alpha is full, and a value
// expands back by repeating its top bits into the low ones.
class cKWColorMap
{
public:
    explicit cKWColorMap(const cPXPixelFormat& format);

    Uint32 Map(Uint32 red, Uint32 green, Uint32 blue) const
    {
        return mAlpha | ((red >> mChannels[0].drop) << mChannels[0].shift) |
               ((green >> mChannels[1].drop) << mChannels[1].shift) |
               ((blue >> mChannels[2].drop) << mChannels[2].shift);
    }
    void Unmap(Uint32 value, Uint8& red, Uint8& green, Uint8& blue) const;

private:
    struct sChannel
    {
        // Bits dropped from the 8-bit value and the place of what is left.
        Uint32 drop = 8;
        Uint32 shift = 0;
        Uint32 width = 0;
    };
    Uint8 _Expand(const sChannel& channel, Uint32 value) const;

    sChannel mChannels[3];
    Uint32 mAlpha = 0;
};
