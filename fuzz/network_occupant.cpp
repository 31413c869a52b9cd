// Reads arbitrary bytes as a network piece's record.
#include "fuzz/RecordFuzzing.h"
#include "networks/occupants/cVYRNetworkOccupant.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An older record whose upgrade marks the piece for the manager adds a property, and a plain
    // byte stream carries no property values: such a record settles after one more round.
    if (size < 1)
        return 0;
    const bool leastFirst = data[0] & 1;
    cKWRefPtr<cVYRNetworkOccupant> piece(new cVYRNetworkOccupant());
    cKWRefPtr<cPersistBytesReadStream> in(
        new cPersistBytesReadStream(std::vector<Uint8>(data + 1, data + size), leastFirst));
    if (!piece->Read(*in))
        return 0;
    const std::vector<Uint8> first = VYRFuzzWriteRecord(*piece, leastFirst);
    cKWRefPtr<cVYRNetworkOccupant> again(new cVYRNetworkOccupant());
    cKWRefPtr<cPersistBytesReadStream> back(new cPersistBytesReadStream(first, leastFirst));
    if (!again->Read(*back) || back->position != first.size())
        std::abort();
    // The byte order's byte leads, as in the input.
    std::vector<Uint8> settled = VYRFuzzWriteRecord(*again, leastFirst);
    settled.insert(settled.begin(), data[0]);
    return VYRFuzzRecordRoundTrip<cVYRNetworkOccupant>(settled.data(), settled.size());
}
