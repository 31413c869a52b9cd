/*
 * Drives airports on top of the general port developer. Once its events and messages are
 * registered in _OnInit, DoMessage sends grow messages to GrowAllPorts and the rest to
 * DoPortMessage, whose monthly step calls back into _UpdatePortUsage and, for a port that may
 * grow, _OnPortCanGrow. Use is worked out by sharing the trips of each traffic zone among the
 * airports that serve it, in proportion to funded capacity. The result is left in the port
 * records, where the general code reads it through _GetPortUsage.
 */
#include "simulation/ports/cVYRAirportDeveloper.h"

#include "app/VYRAppMessages.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Uint32 kAirportEvents[] = {kVYRZurNewMonth};
constexpr Uint32 kAirportMessages[] = {kMessageStateChanged, kVYRMessagePostCityInit,
                                       kVYRMessageInsertOccupant};
constexpr Uint32 kAirportNameInstance = 0xca493564;
constexpr Uint32 kAirportMediumTrips = 0x3320;
constexpr Uint32 kAirportHighTrips = 0x3330;
constexpr Uint32 kAirportAllLevels = 0x1f;

} // namespace

cVYRAirportDeveloper::cVYRAirportDeveloper()
    : cVYRPortFront(0xca270e9d, 11, 0x6a3e9032, 0x6a4119f0, 0x1508)
{
}

cVYRAirportDeveloper::~cVYRAirportDeveloper() = default;

cIKWUnknown* cVYRAirportDeveloper::Create()
{
    return static_cast<cIVYRAirportDeveloper*>(new cVYRAirportDeveloper());
}

Uint32 cVYRAirportDeveloper::GrowMessageFor(Uint8 sizeClass, Uint32 level)
{
    if (sizeClass < 1 || sizeClass > 3)
        return 0;
    // The table holds two messages per size class, the first for level 0 and the second for the
    // levels above: class 2 at level 0 gives index 2, class 3 at level 4 gives index 5. Reordering
    // kGrowMessages would break this.
    return kGrowMessages[(sizeClass - 1) * 2 + (level > 0 ? 1 : 0)];
}

void cVYRAirportDeveloper::_OnInit()
{
    LoadTuning();
    mRegistrations.AddZurEvents(kAirportEvents, "cVYRPortDeveloper", 2);
    mRegistrations.AddMessages(kAirportMessages);
    _TakeDepartment(kAirportNameInstance);
    mRegistrations.AddMessages(kGrowMessages);
}

Uint32 cVYRAirportDeveloper::GetPortCount(Uint32 sizeClass)
{
    // Size class 0 stands for all ports, whatever their stage or level. Other classes become a
    // mask bit, 2 giving 4, and the bound of 32 keeps the shift defined.
    if (sizeClass == 0)
        return static_cast<Uint32>(GetPorts().size());
    return sizeClass < 32 ? cVYRPortDeveloper::CountPorts(1u << sizeClass, kAirportAllLevels) : 0;
}

void cVYRAirportDeveloper::_OnPortCanGrow(cVYRPortRecord& record)
{
    // The stage is used without a check because the monthly evaluation calls this after CanGrow,
    // which refuses a record with no stage.
    _NotifyAdvisors(GrowMessageFor(record.stage->sizeClass, record.level));
}

// Rebuilds the month's use from zero in two passes: first it lists the airports of each zone, then
// it splits each zone's trips among them. An airport serving several zones collects the sum of its
// shares. With no ports or no traffic simulator the old figures stay.
void cVYRAirportDeveloper::_UpdatePortUsage()
{
    auto& ports = GetPorts();
    const auto* traffic =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
    if (ports.empty() || !traffic)
        return;
    std::vector<Uint32> medium;
    std::vector<Uint32> high;
    traffic->GetZoneTrips(kAirportMediumTrips, medium);
    traffic->GetZoneTrips(kAirportHighTrips, high);
    const size_t zoneCount = medium.size();
    std::vector<std::vector<cVYRPortRecord*>> served(zoneCount);
    std::vector<Uint32> zones;
    for (const auto& record : ports)
    {
        record->usage = 0;
        traffic->GetLotZones(ResolveLot(*record), zones);
        // Zones beyond the trip vectors are not the traffic's: they are left out.
        for (const Uint32 zone : zones)
            if (zone < zoneCount)
                served[zone].push_back(record.get());
    }
    const Float64 f = GetFundingFactor();
    const auto funded = [f](const cVYRPortRecord* record)
    {
        const cVYRPortLevel* level =
            record->stage ? record->stage->GetLevel(record->level) : nullptr;
        // Rounded down to whole units, and 0 for a record whose stage or level is missing, so such
        // a record draws no trips.
        return level ? std::trunc(static_cast<Float64>(level->capacity) * f) : 0.0;
    };
    for (size_t zone = 0; zone < zoneCount; ++zone)
    {
        if (served[zone].empty())
            continue;
        Float64 capacities = 0.0;
        for (const cVYRPortRecord* record : served[zone])
        {
            const cVYRPortLevel* level =
                record->stage ? record->stage->GetLevel(record->level) : nullptr;
            capacities += level ? level->capacity : 0;
        }
        const Float64 total = std::trunc(capacities * f);
        // No funded capacity leaves every airport of the zone without a share.
        if (total <= 0.0)
            continue;
        const Float64 demand =
            static_cast<Float64>(medium[zone]) + (zone < high.size() ? high[zone] : 0);
        // With 400 trips and funding of 0.5, capacities of 1000 and 3000 count as 500 and 1500 of
        // 2000, so the airports take 100 and 300. Each share is cut to a whole number, which can
        // leave a few trips of a zone unassigned.
        for (cVYRPortRecord* record : served[zone])
            record->usage += static_cast<Uint32>(std::trunc(funded(record) / total * demand));
    }
}

bool cVYRAirportDeveloper::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    const Uint32 type = message->GetType();
    // Whichever grow message arrives, all airports are tried; its size and level do not narrow the
    // choice, and CanGrow decides for each port.
    if (std::find(std::begin(kGrowMessages), std::end(kGrowMessages), type) !=
        std::end(kGrowMessages))
        GrowAllPorts();
    else
        DoPortMessage(message);
    return true;
}
