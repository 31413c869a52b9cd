// Reads arbitrary bytes through the picture library's shape-file codec and through the image IO,
// which chooses its codec by content.
#include "fuzz/CodecFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    FuzzCodec(kPixmetCodecShape, data, size);
    return 0;
}
