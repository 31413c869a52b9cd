// Reads arbitrary bytes as a zone manager's record. A record that reads must write a record
// that reads back to the same bytes. The first byte picks the byte order.
#include "city/cVYRZoneManager.h"
#include "tests/resdb/PersistObjects.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

std::vector<Uint8> _Write(cVYRZoneManager& zones, bool leastFirst)
{
    cKWRefPtr<cPersistBytesWriteStream> stream(new cPersistBytesWriteStream(leastFirst));
    if (!zones.Write(*stream))
        std::abort();
    return stream->bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool leastFirst = data[0] & 1;
    cKWRefPtr<cVYRZoneManager> zones(new cVYRZoneManager());
    cKWRefPtr<cPersistBytesReadStream> in(
        new cPersistBytesReadStream(std::vector<Uint8>(data + 1, data + size), leastFirst));
    if (!zones->Read(*in))
        return 0;
    const std::vector<Uint8> written = _Write(*zones, leastFirst);
    cKWRefPtr<cVYRZoneManager> again(new cVYRZoneManager());
    cKWRefPtr<cPersistBytesReadStream> back(new cPersistBytesReadStream(written, leastFirst));
    if (!again->Read(*back) || back->position != written.size() ||
        _Write(*again, leastFirst) != written)
        std::abort();
    return 0;
}
