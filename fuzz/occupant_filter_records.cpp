// Reads arbitrary bytes as the record of each occupant filter the city saves: the default, the
// realistic, the type, the types (listed and hashed), the network, the view level, the data map
// view's and the text query filter.
#include "city/cVYRDefaultOccupantFilter.h"
#include "city/cVYRNetworkOccupantFilter.h"
#include "city/cVYROccupantTypeFilter.h"
#include "city/cVYROccupantTypesFilter.h"
#include "city/cVYROccupantTypesFilterHashed.h"
#include "city/cVYRRealisticOccupantFilter.h"
#include "city/cVYRTextQueryOccupantFilter.h"
#include "city/cVYRViewLevelOccupantFilter.h"
#include "fuzz/RecordFuzzing.h"
#include "gameui/datamap/cVYRMapViewOccupantFilter.h"

#include <algorithm>
#include <cstdlib>

namespace
{

// The hashed filter writes its types in the order of its set, which a set read back may
// change: what must survive is the header and the types themselves.
void _HashedRoundTrip(const uint8_t* data, size_t size)
{
    if (size < 1 || (data[0] & kFuzzThroughSaveFile))
        return;
    const bool leastFirst = data[0] & 1;
    cKWRefPtr<cVYROccupantTypesFilterHashed> object(new cVYROccupantTypesFilterHashed());
    cKWRefPtr<cPersistBytesReadStream> in(
        new cPersistBytesReadStream(std::vector<Uint8>(data + 1, data + size), leastFirst));
    if (!object->Read(*in))
        return;
    const std::vector<Uint8> written = VYRFuzzWriteRecord(*object, leastFirst);
    cKWRefPtr<cVYROccupantTypesFilterHashed> again(new cVYROccupantTypesFilterHashed());
    cKWRefPtr<cPersistBytesReadStream> back(new cPersistBytesReadStream(written, leastFirst));
    if (!again->Read(*back) || back->position != written.size())
        std::abort();
    std::vector<Uint8> rewritten = VYRFuzzWriteRecord(*again, leastFirst);
    // Version words and the count, then four bytes a type.
    constexpr size_t kHead = 8;
    if (rewritten.size() != written.size() || written.size() < kHead ||
        (written.size() - kHead) % 4 != 0 ||
        !std::equal(written.begin(), written.begin() + kHead, rewritten.begin()))
        std::abort();
    const auto types = [&](const std::vector<Uint8>& bytes)
    {
        std::vector<std::vector<Uint8>> words;
        for (size_t at = kHead; at < bytes.size(); at += 4)
            words.emplace_back(bytes.begin() + Sint64(at), bytes.begin() + Sint64(at + 4));
        std::sort(words.begin(), words.end());
        return words;
    };
    if (types(written) != types(rewritten))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRDefaultOccupantFilter>(data, size);
    VYRFuzzRecordRoundTrip<cVYRRealisticOccupantFilter>(data, size);
    VYRFuzzRecordRoundTrip<cVYROccupantTypeFilter>(data, size);
    VYRFuzzRecordRoundTrip<cVYROccupantTypesFilter>(data, size);
    _HashedRoundTrip(data, size);
    VYRFuzzRecordRoundTrip<cVYRNetworkOccupantFilter>(data, size);
    VYRFuzzRecordRoundTrip<cVYRViewLevelOccupantFilter>(data, size);
    VYRFuzzRecordRoundTrip<cVYRMapViewOccupantFilter>(data, size);
    return VYRFuzzRecordRoundTrip<cVYRStringSpecificationOccupantFilter>(data, size);
}
