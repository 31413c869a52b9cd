/*
 * Adds a timed station stop to the train's route planning. Each time the planned paths are filled,
 * the train's front point is turned into a city cell, and a stop state is pushed if that cell has
 * a lot and the next one along the exit side has none. The train's own planning runs first and its
 * result is returned unchanged, stop or no stop. The saved record is a version number in front of
 * the train's record.
 */
#include "automata/ground/cVYRMassTransitTrain.h"
#include "automata/paths/cIVYRPathInfo.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "simulation/cIVYRZoneDeveloper.h"

namespace
{

constexpr Uint16 kMassTransitRecordVersion = 1;
constexpr Uint32 kMassTransitStateStop = 30;
constexpr Float32 kMassTransitStopMs = 5000.0f;
// The neighbour across each side of a cell, by the lane word's lowest byte.
constexpr Sint32 kMassTransitSteps[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

} // namespace

cVYRMassTransitTrain::cVYRMassTransitTrain(Uint32 unused, const cKWPersistResourceKey& model)
    : cVYRTrain(unused, model)
{
}

cVYRMassTransitTrain::~cVYRMassTransitTrain() = default;

cIKWUnknown* cVYRMassTransitTrain::Create()
{
    return static_cast<cIVYRAutomaton*>(new cVYRMassTransitTrain());
}

// Skipped while the train is driven or being removed, and without a city or lot manager. For a
// front in cell (10, 7) with exit 2 the step is (1, 0): a lot at (10, 7) and none at (11, 7)
// causes a stop, while a lot in both cells lets the train run on.
bool cVYRMassTransitTrain::FillPlannedPaths()
{
    const bool result = cVYRTrain::FillPlannedPaths();
    if (GetCurrentStateId() == kVYRGroundStateDrive || IsRemoving())
        return result;
    cIVYRCity* city = VYRGetCity();
    const auto* lots = city ? static_cast<const cIVYRZoneDeveloper*>(city->GetLotManager())
                            : nullptr;
    if (!lots)
        return result;
    Sint32 x = 0;
    Sint32 z = 0;
    city->WorldToCell(mPathPoint[0], mPathPoint[2], x, z);
    const Uint8 side = VYRPathKeyExit(mPathKey);
    // The side is tested first because it indexes the four-entry step table.
    if (side < 4 && lots->GetLot(x, z, false) &&
        !lots->GetLot(x + kMassTransitSteps[side][0], z + kMassTransitSteps[side][1], false))
        PushState(kMassTransitStateStop, nullptr, kMassTransitStopMs, false, 0,
                  kVYRMassTransitStopSound, nullptr);
    return result;
}

bool cVYRMassTransitTrain::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kMassTransitRecordVersion);
    return cVYRTrain::Write(stream) && !stream.IsFailed();
}

// Any version but the current one fails before the train's part of the stream is touched.
bool cVYRMassTransitTrain::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kMassTransitRecordVersion)
        return false;
    return cVYRTrain::Read(stream);
}
