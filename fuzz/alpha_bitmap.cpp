// Reads masks and light maps from memory as the effects read them from files: the input's first
// two bytes choose the level count (0 keeps the bytes), the rest is the file.
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/effects/KW2DAlphaBitmaps.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const Uint32 levels = data[0] | static_cast<Uint32>(data[1] & 1) << 8;
    cIKWBitmap* bitmap = levels == 0 ? KW2DReadAlphaBitmap(data + 2, size - 2)
                                     : KW2DReadAlphaMap(data + 2, size - 2, levels);
    if (bitmap)
    {
        // Every pixel the reader wrote must be readable.
        Uint32 sum = 0;
        for (Uint32 y = 0; y < bitmap->GetHeight(); ++y)
            for (Uint32 x = 0; x < bitmap->GetWidth(); ++x)
                sum += bitmap->GetPixel(x, y);
        static_cast<void>(sum);
        bitmap->Release();
    }
    return 0;
}
