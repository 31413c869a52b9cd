/*
 * Describes pixel layouts by channel masks and converts rectangles of pixels between them.
 * ConvertRow copies whole rows when the two formats are equal; otherwise it prepares one sChannel
 * per channel, then loads each pixel, moves its channels separately and joins the results with OR.
 * Bits outside the destination masks become 0 in a conversion, but are kept in a plain copy.
 */
#include "util/cPXPixelFormat.h"

#include <bit>
#include <cstring>

void cPXPixelFormat::Set(Uint32 formatCode)
{
    switch (formatCode)
    {
        case 4:
            Set(16, 0, 0x7C00, 0x3E0, 0x1F);
            break;
        case 5:
            Set(16, 0, 0xF800, 0x7E0, 0x1F);
            break;
        case 6:
            Set(16, 0x8000, 0x7C00, 0x3E0, 0x1F);
            break;
        case 7:
            Set(16, 0xF000, 0xF00, 0xF0, 0xF);
            break;
        case 8:
            Set(32, 0, 0xFF0000, 0xFF00, 0xFF);
            break;
        case 9:
            Set(32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF);
            break;
        default:
            // The cleared format has 0 bits, which ConvertRow refuses.
            Set(0, 0, 0, 0, 0);
            break;
    }
}

void cPXPixelFormat::Set(Uint32 bits, Uint32 alpha, Uint32 red, Uint32 green, Uint32 blue)
{
    mBits = bits;
    mAlpha = alpha;
    mRed = red;
    mGreen = green;
    mBlue = blue;
}

bool operator==(const cPXPixelFormat& a, const cPXPixelFormat& b)
{
    return a.GetBits() == b.GetBits() && a.GetAlphaMask() == b.GetAlphaMask() &&
           a.GetRedMask() == b.GetRedMask() && a.GetGreenMask() == b.GetGreenMask() &&
           a.GetBlueMask() == b.GetBlueMask();
}

namespace
{

// One channel's move from a source field to a destination field.
struct sChannel
{
    Uint32 fromMask = 0;
    Uint32 fromShift = 0;
    // The largest value of the field once shifted down, such as 31 for the mask 0x7C00; 0 marks an
    // absent field.
    Uint32 fromMax = 0;
    Uint32 toShift = 0;
    Uint32 toMax = 0;
    // The destination value when the source has no such field.
    Uint32 missing = 0;

    // Each mask must be one unbroken run of bits, because the shifted mask serves as the field's
    // maximum: 0x7E0 gives shift 5 and maximum 63. An empty mask is handled apart, since
    // countr_zero would return 32 and shifting a 32-bit value that far is undefined.
    sChannel(Uint32 from, Uint32 to, bool fullWhenMissing)
    {
        fromShift = from ? static_cast<Uint32>(std::countr_zero(from)) : 0;
        fromMax = from >> fromShift;
        fromMask = from;
        toShift = to ? static_cast<Uint32>(std::countr_zero(to)) : 0;
        toMax = to >> toShift;
        missing = fullWhenMissing ? toMax : 0;
    }

    Uint32 Move(Uint32 pixel) const
    {
        if (toMax == 0)
            return 0;
        // Multiplying before dividing keeps the precision, and 64 bits hold the product of wide
        // fields. The division truncates: a 5-bit 16 becomes 16 * 255 / 31 = 131 in 8 bits, while
        // 31 becomes exactly 255.
        const Uint32 value =
            fromMax ? static_cast<Uint32>(static_cast<Uint64>((pixel & fromMask) >> fromShift) *
                                          toMax / fromMax)
                    : missing;
        return value << toShift;
    }
};

// Pixels are native words of 16 or 32 bits.
Uint32 _Load(const Uint8* p, Uint32 bytes)
{
    if (bytes == 2)
    {
        Uint16 v = 0;
        // Copying the bytes avoids any alignment demand on the caller's rows.
        std::memcpy(&v, p, 2);
        return v;
    }
    Uint32 v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

void _Store(Uint8* p, Uint32 bytes, Uint32 v)
{
    if (bytes == 2)
    {
        const auto w = static_cast<Uint16>(v);
        std::memcpy(p, &w, 2);
        return;
    }
    std::memcpy(p, &v, 4);
}

} // namespace

bool cPXPixelFormat::ConvertRow(const cPXPixelFormat& to, void* destination,
                                Sint32 destinationPitch, const cPXPixelFormat& from,
                                const void* source, Sint32 sourceStride, Uint32 width,
                                Uint32 height)
{
    const auto supported = [](Uint32 bits) { return bits == 16 || bits == 32; };
    if (!supported(to.mBits) || !supported(from.mBits))
        return false;
    const Uint32 toBytes = to.mBits / 8, fromBytes = from.mBits / 8;
    auto* out = static_cast<Uint8*>(destination);
    const auto* in = static_cast<const Uint8*>(source);
    if (to == from)
    {
        // Rows are copied one by one because pitch and stride may differ from the row's width. The
        // cast makes the offset signed, so a negative pitch steps backwards through memory.
        for (Uint32 row = 0; row < height; ++row)
            std::memcpy(out + static_cast<std::ptrdiff_t>(row) * destinationPitch,
                        in + static_cast<std::ptrdiff_t>(row) * sourceStride, width * toBytes);
        return true;
    }
    const sChannel channels[4] = {{from.mAlpha, to.mAlpha, true},
                                  {from.mRed, to.mRed, false},
                                  {from.mGreen, to.mGreen, false},
                                  {from.mBlue, to.mBlue, false}};
    for (Uint32 row = 0; row < height; ++row)
    {
        Uint8* o = out + static_cast<std::ptrdiff_t>(row) * destinationPitch;
        const Uint8* i = in + static_cast<std::ptrdiff_t>(row) * sourceStride;
        for (Uint32 x = 0; x < width; ++x, o += toBytes, i += fromBytes)
        {
            const Uint32 pixel = _Load(i, fromBytes);
            Uint32 result = 0;
            // From R5G6B5 to A8R8G8B8, the pixel 0xF800 gives red 255 and, lacking alpha, full
            // alpha: 0xFFFF0000.
            for (const sChannel& channel : channels)
                result |= channel.Move(pixel);
            _Store(o, toBytes, result);
        }
    }
    return true;
}
