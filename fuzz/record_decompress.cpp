// Feeds arbitrary bytes to the record decoder as a compressed record. Both decoding paths must
// agree, stay inside their blocks, and what decodes must survive a round trip.
#include "resdb/cKWRecordCompressor.h"
#include "util/PXMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

constexpr Uint32 kMaxCheckedSize = 1 << 20;
constexpr Uint32 kMaxRoundTripSize = 1 << 16;

void _Check(bool condition)
{
    if (!condition)
        std::abort();
}

void _RoundTrip(const Uint8* plain, Uint32 size)
{
    void* record = nullptr;
    Uint32 recordSize = 0;
    _Check(KWCompressRecord(plain, size, record, recordSize));
    void* back = nullptr;
    Uint32 backSize = 0;
    _Check(KWDecompressRecord(record, recordSize, back, backSize));
    _Check(backSize == size && std::memcmp(back, plain, size) == 0);
    PXFree(record);
    PXFree(back);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxCheckedSize)
        return 0;
    const Uint32 recordSize = Uint32(size);
    void* plain = nullptr;
    Uint32 plainSize = 0;
    const bool decoded = KWDecompressRecord(data, recordSize, plain, plainSize);

    const cKWRecordCompressor compressor;
    if (compressor.IsValidRecord(data, recordSize))
    {
        const Uint32 stated = compressor.GetUncompressedSize(data);
        if (stated > 0 && stated <= kMaxCheckedSize)
        {
            // A block of exactly the stated size, so that any overrun is caught.
            std::vector<Uint8> exact(stated);
            Uint32 exactSize = 0;
            const bool direct = compressor.Decompress(data, recordSize, exact.data(), exactSize);
            _Check(direct == decoded);
            _Check(!direct || (exactSize == stated && plainSize == stated &&
                               std::memcmp(plain, exact.data(), stated) == 0));
        }
    }
    if (decoded && plainSize <= kMaxRoundTripSize)
        _RoundTrip(static_cast<const Uint8*>(plain), plainSize);
    PXFree(plain);
    return 0;
}
