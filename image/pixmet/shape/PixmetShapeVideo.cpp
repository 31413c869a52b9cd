// Video-compressed shape images. Their frames need an installed decompressor for the payload's
// four-character code; this platform has no such decompressors, so every payload is one that
// none handles and the frame is left as it was. The bitmap converter is what a located
// decompressor's bottom-up rows would go through.

#include "image/pixmet/shape/PixmetShape.h"

#include "image/pixmet/PixmetBytes.h"

int PixmetShapeVideoDecompress(Uint8*, const Uint8*)
{
    return 0;
}

int PixmetShapeDibToArgb(Uint8* destination, const Uint8* source, Sint32 width, Sint32 height,
                         Sint32 bits, Sint32 pitch)
{
    if (pitch < width)
        return 0;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return 0;
    const Sint64 stride = ((Sint64{bits} * width + 31) & ~Sint64{31}) / 8;
    for (Sint64 r = 0; r < height; ++r)
    {
        const Uint8* in = source + r * stride;
        Uint8* out = destination + (height - 1 - r) * Sint64{pitch};
        for (Sint64 x = 0; x < width; ++x)
        {
            switch (bits)
            {
            case 1:
                out[x] = static_cast<Uint8>(in[x / 8] >> (7 - x % 8) & 1);
                break;
            case 4:
                out[x] = static_cast<Uint8>(x & 1 ? in[x / 2] & 15 : in[x / 2] >> 4);
                break;
            case 8:
                out[x] = in[x];
                break;
            case 16:
            {
                const Uint32 v = PixmetLE16(in + x * 2);
                const auto scale = [](Uint32 five) { return (five * 255 + 16) / 31; };
                const Uint8 bytes[4] = {static_cast<Uint8>(scale(v & 31)),
                                        static_cast<Uint8>(scale(v >> 5 & 31)),
                                        static_cast<Uint8>(scale(v >> 10 & 31)), 255};
                std::memcpy(out + x * 4, bytes, 4);
                break;
            }
            case 24:
            {
                const Uint8 bytes[4] = {in[x * 3], in[x * 3 + 1], in[x * 3 + 2], 255};
                std::memcpy(out + x * 4, bytes, 4);
                break;
            }
            default:
                std::memcpy(out + x * 4, in + x * 4, 4);
                break;
            }
        }
    }
    return 1;
}
