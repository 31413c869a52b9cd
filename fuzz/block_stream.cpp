// Decodes arbitrary bytes as a block texture stream into a bounded room, and compresses what
// decodes with both compressors, whose streams must decode again.
#include "image/pixmet/blocks/PixmetBlocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    std::vector<Uint8> out(1 << 16);
    Sint64 eighth = 0;
    const Sint64 stated = PixmetBlockDecompress(out.data(), out.size(), data, size, &eighth);
    if (stated == 0 || size < 8)
        return 0;
    // A few whole blocks of what decoded, through both compressors and back.
    const std::size_t blocks = std::min<std::size_t>((size - 8) / 8, 16);
    const Uint32 bytes = Uint32(blocks * 64);
    for (const Uint32 options : {Uint32(data[5]) << 8 | data[6], Uint32(data[7])})
    {
        std::vector<Uint8> stream(8 + bytes / 4);
        for (auto compress : {&PixmetBlockCompress, &PixmetBlockCompressFast})
        {
            const Uint32 written = compress(stream.data(), out.data(), bytes, &options);
            if (written > stream.size())
                std::abort();
            std::vector<Uint8> back(bytes);
            PixmetBlockDecompress(back.data(), back.size(), stream.data(), written, nullptr);
        }
    }
    return 0;
}
