// Reads arbitrary bytes as a path record, or as a stored trip with its two routes. Whatever the
// bytes, the iterator stays inside the record, and the steps it yields write a record that reads
// back to the same steps; a trip that reads writes a record that reads back to the same trip.
#include "simulation/VYRTripRequest.h"
#include "simulation/traffic/cVYRPathIterator.h"
#include "simulation/traffic/cVYRPathRecordWriter.h"
#include "tests/resdb/PersistObjects.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

void _PathsCheck(bool condition)
{
    if (!condition)
        std::abort();
}

std::vector<cVYRPathStep> _PathsRead(const std::vector<Uint8>& record)
{
    std::vector<cVYRPathStep> steps;
    cVYRPathIterator it;
    it.Begin(record);
    cVYRPathStep step;
    while (it.Next(step))
    {
        steps.push_back(step);
        // Every step takes a whole item or a direction's two bits.
        _PathsCheck(steps.size() <= 1 + 4 * record.size());
    }
    _PathsCheck(!it.Next(step));
    return steps;
}

void _PathsRoundTrip(const std::vector<Uint8>& record)
{
    const std::vector<cVYRPathStep> steps = _PathsRead(record);
    // Runs may wander off the 0..255 a step written whole can hold; those are not written again.
    for (const cVYRPathStep& step : steps)
        if (step.x < 0 || step.x > 255 || step.z < 0 || step.z > 255)
            return;
    std::vector<Uint8> written;
    {
        cVYRPathRecordWriter writer(written);
        for (const cVYRPathStep& step : steps)
            writer.Add(step.x, step.z, step.code, step.flag != 0);
    }
    const std::vector<cVYRPathStep> again = _PathsRead(written);
    _PathsCheck(again.size() == steps.size());
    for (size_t i = 0; i < steps.size(); ++i)
    {
        _PathsCheck(again[i].x == steps[i].x && again[i].z == steps[i].z);
        _PathsCheck(again[i].code == steps[i].code && again[i].nextCode == steps[i].nextCode);
        _PathsCheck(again[i].exitDirection == steps[i].exitDirection);
    }
}

bool _PathsSameTrip(const sVYRTripRequest& a, const sVYRTripRequest& b)
{
    return a.route == b.route && a.returnRoute == b.returnRoute && a.needed == b.needed &&
           a.capacityKind == b.capacityKind && a.subKind == b.subKind && a.flags == b.flags &&
           a.state == b.state && a.destX == b.destX && a.destZ == b.destZ &&
           (a.cost == b.cost || (a.cost != a.cost && b.cost != b.cost)) &&
           a.travelTypesUsed == b.travelTypesUsed;
}

} // namespace

// The first byte: bit 0 a trip (else a path record), bit 1 the trip's byte order.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1 << 16))
        return 0;
    const std::vector<Uint8> bytes(data + 1, data + size);
    if (!(data[0] & 1))
    {
        _PathsRoundTrip(bytes);
        return 0;
    }
    const bool leastFirst = (data[0] & 2) != 0;
    cKWRefPtr<cPersistBytesReadStream> in(new cPersistBytesReadStream(bytes, leastFirst));
    sVYRTripRequest trip;
    if (!VYRReadTripRequest(*in, trip))
        return 0;
    _PathsRoundTrip(trip.route);
    _PathsRoundTrip(trip.returnRoute);
    cKWRefPtr<cPersistBytesWriteStream> out(new cPersistBytesWriteStream(leastFirst));
    _PathsCheck(VYRWriteTripRequest(*out, trip));
    cKWRefPtr<cPersistBytesReadStream> back(new cPersistBytesReadStream(out->bytes, leastFirst));
    sVYRTripRequest again;
    _PathsCheck(VYRReadTripRequest(*back, again) && _PathsSameTrip(trip, again));
    return 0;
}
