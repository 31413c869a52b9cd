// Expands arbitrary bytes as a picture library LZ stream into a bounded room: nothing may be
// written past it, and what expands must compress back to the same bytes.
#include "image/pixmet/PixmetLz.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    // A room of exactly its size, so that an overrun is caught.
    std::vector<Uint8> out(1 << 18);
    std::size_t consumed = 0;
    const Uint32 plain = PixmetLzDecompress(out.data(), out.size(), data, size, &consumed);
    if (consumed == 0)
        return 0;
    if (consumed > size || plain > out.size())
        std::abort();
    std::vector<Uint8> packed(PixmetLzBound(plain));
    const Uint32 packedSize = PixmetLzCompress(packed.data(), out.data(), plain);
    std::vector<Uint8> back(plain);
    std::size_t used = 0;
    if (PixmetLzDecompress(back.data(), back.size(), packed.data(), packedSize, &used) != plain ||
        used != packedSize || (plain && std::memcmp(back.data(), out.data(), plain) != 0))
        std::abort();
    return 0;
}
