/*
 * Turns raw bitmap header fields into row, pixel and palette sizes and stops at the first value it
 * refuses; members are filled on the way, so they count only after a true result.
 */
#include "resdb/cKWBMPLayout.h"

bool cKWBMPLayout::Set(Sint32 headerWidth, Sint32 headerHeight, Uint32 headerBits,
                       Uint32 headerCompression, Uint32 colorsUsed)
{
    if (headerCompression > 1 || (headerBits != 4 && headerBits != 8 && headerBits != 24))
        return false;
    if (headerWidth <= 0 || headerHeight <= 0)
        return false;
    width = static_cast<Uint32>(headerWidth);
    height = static_cast<Uint32>(headerHeight);
    bits = headerBits;
    compression = headerCompression;
    const Uint64 rowBytes = bits == 4   ? (Uint64(width) + 1) / 2
                            : bits == 8 ? Uint64(width)
                                        : Uint64(width) * 3;
    // Rounds up to a multiple of 4: a 24-bit row of 5 pixels has 15 bytes and takes 16.
    const Uint64 padded = (rowBytes + 3) & ~3ull;
    pixelBytes = padded * height;
    if (pixelBytes > 0x7FFFFFFF)
        return false;
    rowSize = static_cast<Uint32>(padded);
    const Uint32 fullPalette = compression == 1 || bits == 8 ? 256 : bits == 4 ? 16 : 0;
    colors = colorsUsed ? colorsUsed : fullPalette;
    return colors <= (bits == 4 ? 16u : 256u);
}
