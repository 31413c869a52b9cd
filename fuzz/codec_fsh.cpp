// Reads arbitrary bytes through the picture library's shape-file codec and through the image IO,
// which chooses its codec by content.
#include "fuzz/CodecFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    // A shape header of a few bytes describes a picture of any size, its pixels zero.
    FuzzCodec(kPixmetCodecShape, data, size, 1 << 16);
    return 0;
}
