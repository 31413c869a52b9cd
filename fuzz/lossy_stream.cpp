// Decodes arbitrary bytes as a lossy macroblock stream of the size its header states (bounded),
// reading no byte past the input.
#include "image/pixmet/lossy/PixmetLossy.h"

#include <algorithm>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    Sint32 width = 16;
    Sint32 height = 16;
    PixmetLossyReadHeader(data, size, &width, &height, nullptr, nullptr, nullptr);
    width = std::clamp(width, 1, 128);
    height = std::clamp(height, 1, 128);
    std::vector<Uint8> pixels(std::size_t(width) * std::size_t(height) * 4);
    PixmetLossyDecode(pixels.data(), width * 4, data, size, width, height, 0);
    return 0;
}
