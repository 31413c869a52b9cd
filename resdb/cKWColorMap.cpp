/*
 * Turns the channel masks of a pixel format into shifts and widths once, so that converting a
 * colour later takes only shifts and masks.
 */
#include "resdb/cKWColorMap.h"

#include "util/cPXPixelFormat.h"

#include <algorithm>
#include <bit>

cKWColorMap::cKWColorMap(const cPXPixelFormat& format) : mAlpha(format.GetAlphaMask())
{
    const Uint32 masks[3] = {format.GetRedMask(), format.GetGreenMask(), format.GetBlueMask()};
    for (int i = 0; i < 3; ++i)
    {
        // A channel without a mask keeps drop 8 and width 0: Map shifts its 8-bit value away and
        // Unmap gives 0.
        if (!masks[i])
            continue;
        const Uint32 width = static_cast<Uint32>(std::popcount(masks[i]));
        const Uint32 kept = std::min<Uint32>(width, 8);
        mChannels[i].width = kept;
        mChannels[i].drop = 8 - kept;
        // Mask 0xF800 gives width 5, drop 3, shift 11. A 10-bit mask 0x3FF00000 keeps 8 bits, so
        // the shift is 20 + 2 = 22 and the two lowest bits stay unused.
        mChannels[i].shift = static_cast<Uint32>(std::countr_zero(masks[i])) + (width - kept);
    }
}

Uint8 cKWColorMap::_Expand(const sChannel& channel, Uint32 value) const
{
    if (channel.width == 0)
        return 0;
    Uint32 field = ((value >> channel.shift) & ((1u << channel.width) - 1)) << channel.drop;
    // The filled part doubles each round. Five bits 10110 start as 10110000 and become 10110101; a
    // single set bit grows to 11000000, 11110000, then 11111111.
    for (Uint32 filled = channel.width; filled < 8; filled += filled)
        field |= field >> filled;
    return static_cast<Uint8>(field);
}

void cKWColorMap::Unmap(Uint32 value, Uint8& red, Uint8& green, Uint8& blue) const
{
    red = _Expand(mChannels[0], value);
    green = _Expand(mChannels[1], value);
    blue = _Expand(mChannels[2], value);
}
