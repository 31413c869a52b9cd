// Reads arbitrary bytes as the record of a network piece of one of its kinds: the first byte
// picks the byte order, the second the kind (plain, pre-built model, tunnel, bridge, power pole,
// power line).
#include "fuzz/RecordFuzzing.h"
#include "networks/occupants/cVYRNetworkBridgeOccupant.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "networks/occupants/cVYRNetworkOccupantWithPreBuiltModel.h"
#include "networks/occupants/cVYRNetworkTunnelOccupant.h"
#include "networks/power/cVYRPowerLineOccupant.h"
#include "networks/power/cVYRPowerPoleOccupant.h"

namespace
{

template <typename tPiece>
int FuzzNetworkPiece(const uint8_t* data, size_t size)
{
    if (data[0] & kFuzzThroughSaveFile)
        return VYRFuzzSaveRecordRoundTrip<tPiece>(data, size);
    // An older record whose upgrade marks the piece for the manager adds a property, and a plain
    // byte stream carries no property values: such a record settles after one more round.
    const bool leastFirst = data[0] & 1;
    cKWRefPtr<tPiece> piece(new tPiece());
    cKWRefPtr<cPersistBytesReadStream> in(
        new cPersistBytesReadStream(std::vector<Uint8>(data + 1, data + size), leastFirst));
    if (!piece->Read(*in))
        return 0;
    const std::vector<Uint8> first = VYRFuzzWriteRecord(*piece, leastFirst);
    cKWRefPtr<tPiece> again(new tPiece());
    cKWRefPtr<cPersistBytesReadStream> back(new cPersistBytesReadStream(first, leastFirst));
    if (!again->Read(*back) || back->position != first.size())
        std::abort();
    // The byte order's byte leads, as in the input.
    std::vector<Uint8> settled = VYRFuzzWriteRecord(*again, leastFirst);
    settled.insert(settled.begin(), data[0]);
    return VYRFuzzRecordRoundTrip<tPiece>(settled.data(), settled.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The kind's byte goes; the byte order's byte leads the record.
    std::vector<uint8_t> record(data + 1, data + size);
    record[0] = data[0];
    switch (data[1] % 6)
    {
        case 1:
            return FuzzNetworkPiece<cVYRNetworkOccupantWithPreBuiltModel>(record.data(),
                                                                          record.size());
        case 2:
            return FuzzNetworkPiece<cVYRNetworkTunnelOccupant>(record.data(), record.size());
        case 3:
            return FuzzNetworkPiece<cVYRNetworkBridgeOccupant>(record.data(), record.size());
        case 4:
            return FuzzNetworkPiece<cVYRPowerPoleOccupant>(record.data(), record.size());
        case 5:
            return FuzzNetworkPiece<cVYRPowerLineOccupant>(record.data(), record.size());
        default:
            return FuzzNetworkPiece<cVYRNetworkOccupant>(record.data(), record.size());
    }
}
