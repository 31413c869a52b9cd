/*
 * Builds, at compile time, a constant 6 by 6 table of row-copy routines, a plain and a keyed one
 * for each pair of destination and source format, and hands out its entries by format code.
 * Because the formats and the key test are template constants, the choice is made once at the
 * lookup and not for each pixel.
 */
#include "gfx/2d/KWBitmapCopy.h"

#include "gfx/blit/KWSpanPixels.h"

#include <array>
#include <cstddef>
#include <utility>

namespace
{

constexpr Uint32 kCopyFirstCode = kKWPixelFormat_X1R5G5B5;
constexpr Uint32 kCopyFormats = 6;

template <Uint32 kTo, Uint32 kFrom, bool kKeyed>
void _CopyRows(Uint32 width, Uint32 height, KWSurfaceDesc destination, KWSurfaceDesc source,
               KWSpanBlitParams params)
{
    constexpr Uint32 kToBytes = KWPixelBytes<kTo>();
    constexpr Uint32 kFromBytes = KWPixelBytes<kFrom>();
    // The key is compared before conversion, so the mask is the source format's. Under 0x7fff a
    // pixel 0x8000 matches key 0, but a key with bits outside the mask matches no pixel.
    const Uint32 mask = KWPixelFormatColorMask(kFrom);
    auto* out = static_cast<Uint8*>(destination.pixels);
    const auto* in = static_cast<const Uint8*>(source.pixels);
    for (Uint32 row = 0; row < height; ++row)
    {
        Uint8* to = out + static_cast<std::ptrdiff_t>(row) * destination.pitch;
        const Uint8* from = in + static_cast<std::ptrdiff_t>(row) * source.pitch;
        for (Uint32 x = 0; x < width; ++x, to += kToBytes, from += kFromBytes)
        {
            const Uint32 pixel = KWLoadPixel<kFromBytes>(from);
            // A skipped pixel still runs the loop's increments, so both pointers stay in step.
            if (kKeyed && (pixel & mask) == params.key)
                continue;
            KWStorePixel<kToBytes>(to, KWConvertPixel<kTo, kFrom>(pixel));
        }
    }
}

template <std::size_t kIndex>
constexpr KWCopyRoutinePair _Pair()
{
    // The destination changes slowest: index 8 gives 8 / 6 = 1 and 8 % 6 = 2, so destination code
    // 5 and source code 6.
    constexpr Uint32 kTo = kCopyFirstCode + kIndex / kCopyFormats;
    constexpr Uint32 kFrom = kCopyFirstCode + kIndex % kCopyFormats;
    return {_CopyRows<kTo, kFrom, false>, _CopyRows<kTo, kFrom, true>};
}

template <std::size_t... kIndices>
constexpr std::array<KWCopyRoutinePair, sizeof...(kIndices)>
_MakeCopyTable(std::index_sequence<kIndices...>)
{
    return {_Pair<kIndices>()...};
}

// [destination index][source index], flattened.
constexpr auto kCopyTable = _MakeCopyTable(std::make_index_sequence<kCopyFormats * kCopyFormats>());

bool _IsCopyFormat(Uint32 code)
{
    return code >= kCopyFirstCode && code < kCopyFirstCode + kCopyFormats;
}

} // namespace

Uint32 KWCopyBytesPerPixel(Uint32 code)
{
    return !_IsCopyFormat(code) ? 0 : code >= kKWPixelFormat_X8R8G8B8 ? 4 : 2;
}

const KWCopyRoutinePair* KWGetCopyRoutines(Uint32 destinationCode, Uint32 sourceCode)
{
    if (!_IsCopyFormat(destinationCode) || !_IsCopyFormat(sourceCode))
        return nullptr;
    // The reverse of _Pair's split. The range check has to come first, since a code below the
    // first would wrap in the unsigned subtraction.
    return &kCopyTable[(destinationCode - kCopyFirstCode) * kCopyFormats +
                       (sourceCode - kCopyFirstCode)];
}
