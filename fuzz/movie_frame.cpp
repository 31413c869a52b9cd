// Decodes arbitrary bytes as a key frame and then as a predicted frame of a 64 x 48 clip whose
// buffers have the movie window's 17 rows of margin: no read may leave them.
#include "programs/makedata/VYRMovieWriter.h"
#include "web/movie/KWVideoFrameDecoder.h"

#include <cstdint>
#include <vector>

namespace
{

void _DecodeFrame(const std::vector<Uint8>& data, Uint32 size, bool inter,
                  const VYRMovie::sFrame& reference, VYRMovie::sFrame& out, Uint32 quantiser)
{
    VideoBeginFrame(data.data(), size, inter ? 1 : 0, quantiser);
    for (Uint32 y = 0; y < 48; y += 16)
        for (Uint32 x = 0; x < 64; x += 16)
        {
            const std::size_t offset = y * reference.RowBytes() + x * 2;
            VideoDecodeMacroblock(reference.Frame() + offset, out.Frame() + offset, 64);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16) || size < 1)
        return 0;
    // The readable bytes end exactly where the decoder's promise ends.
    std::vector<Uint8> coded(data + 1, data + size);
    coded.resize(size - 1 + 4, 0);
    const Uint32 codedSize = Uint32(size - 1);
    VYRMovie::sFrame first(64, 48);
    VYRMovie::sFrame second(64, 48);
    const VYRMovie::sFrame empty(64, 48);
    _DecodeFrame(coded, codedSize, false, empty, first, data[0]);
    _DecodeFrame(coded, codedSize, true, first, second, data[0]);
    return 0;
}
