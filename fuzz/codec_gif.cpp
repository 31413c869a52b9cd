// Reads arbitrary bytes through the picture library's GIF codec, every frame of an animation,
// and through the image IO, which chooses its codec by content.
#include "fuzz/CodecFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    FuzzCodec(kPixmetCodecGIF, data, size);
    return 0;
}
