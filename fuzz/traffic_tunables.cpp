// Reads arbitrary entries as the traffic tunables exemplar and a traffic lot's transfer points.
// Whatever the values, the tables stay within their bounds: the junction factors fit their
// one-byte count and every kept transfer point names a travel type.
#include "fuzz/TrafficFuzzing.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/traffic/cVYRTrafficSimulator.h"

#include <cstdint>
#include <cstdlib>

namespace
{

void _TrafficCheck(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    cKWRefPtr<cKWPropertyHolder> set(new cKWPropertyHolder);
    FuzzTrafficReadSet(data, size, *set);
    cKWRefPtr<cVYRTrafficSimulator> traffic(new cVYRTrafficSimulator());
    traffic->ApplyTunables(*set);
    traffic->ReadTripModeRows(*set);
    _TrafficCheck(traffic->GetJunctionFactors().size() == traffic->GetJunctionFactorCount());
    for (Uint32 t = 0; t < 13; ++t)
        _TrafficCheck(traffic->GetMinutesPerCell(1, t) >= 0.0f);
    std::vector<Uint8> points;
    GetPropertyUint8Array(set.get(), 0xe90e25a1, points);
    sVYRTrafficLotRecord record;
    cVYRTrafficSimulator::ReadTransferPoints(points, size ? data[size - 1] : 0, record);
    _TrafficCheck(record.transferPoints.size() <= points.size() / 4);
    for (const sVYRLotTransferPoint& point : record.transferPoints)
        _TrafficCheck(point.travelTypeOut < 9);
    std::vector<Float32> shares;
    for (Uint32 row = 0; row < 4; ++row)
        traffic->GetTripModeShares(row, shares);
    return 0;
}
