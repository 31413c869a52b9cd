// The tract developer's log of its development requests: the current request's, and the last
// growth and the last failure of each developer type at each tract while logging is on.
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYRLotConfigurationFilter.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/tracts/cVYRTractDeveloper.h"

namespace
{

// Keeps a record of each development request and finds it again by cell and developer type.
// _StartLog fills mLog from the request and the developer's grids, with 0 for a missing grid or an
// invalid cell, _AddAttempt appends to it, and _FinishLog moves it into mLogs under the
// developer's id and the tract. The calls must come in that order, with mRequest still describing
// the same request. The finders return pointers into mLogs, whose contents change when a later
// request at that tract is stored.
template <typename tGrid>
Sint32 _LogCell(const tGrid* grid, Sint32 x, Sint32 z)
{
    return grid && grid->IsValidCell(x, z) ? static_cast<Sint32>(grid->GetCellValue(x, z)) : 0;
}

} // namespace

// Follows a flag of the development simulator. While it is off the finders return null even for
// entries stored earlier.
bool cVYRTractDeveloper::IsLogging() const
{
    return mpDevelopment && mpDevelopment->GetFlagD();
}

void cVYRTractDeveloper::_StartLog()
{
    const auto* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    const cIVYRGrowthDeveloper& developer = *mRequest.developer;
    const Sint32 x = mRequest.x;
    const Sint32 z = mRequest.z;
    // Without a simulator the day is 0, which both finders take for an entry never filled, so such
    // a log is stored but not found.
    mLog.date = cPXDate(driver ? driver->GetDayNumber() : 0);
    mLog.developer = mRequest.developer;
    mLog.x = x;
    mLog.z = z;
    mLog.population = _LogCell(developer.GetPopulationGrid(), x, z);
    mLog.reserved = 0;
    mLog.existingCapacity = _LogCell(developer.GetExistingCapacityGrid(), x, z);
    mLog.maximumCapacity = _LogCell(developer.GetMaximumCapacityGrid(), x, z);
    mLog.desirability = _LogCell(developer.GetDesirabilityGrid(), x, z);
    mLog.demand = mRequest.demand;
    mLog.constructionResources =
        mpDevelopment ? mpDevelopment->GetAvailableConstructionResources() : 0;
    mLog.attempts.clear();
    for (auto& row : mLog.statistics)
        row.fill(0);
}

// Copies the request's present choices, so it has to run before the next attempt overwrites them.
void cVYRTractDeveloper::_AddAttempt(Sint32 outcome)
{
    if (!IsLogging())
        return;
    sVYRTractBuildAttempt& attempt = mLog.attempts.emplace_back();
    attempt.lenient = mRequest.lenient;
    for (const auto& [id, configuration] : mRequest.usableConfigurations)
        attempt.configurations.push_back(configuration);
    // The copies outlive the lots they name, which merges and demolitions take away: they keep
    // the figures, not the lots.
    for (const sVYRTractCandidate* candidate : mRequest.candidates)
    {
        sVYRTractCandidate& copy = attempt.candidates.emplace_back(*candidate);
        copy.lot = nullptr;
        copy.lots.clear();
    }
    attempt.chosenConfiguration = mRequest.chosenConfiguration;
    attempt.chosenBuilding = mRequest.chosenBuilding;
    attempt.lastLandValue = mRequest.lastLandValue;
    attempt.wantedCapacityLow = mRequest.wantedCapacityLow;
    attempt.wantedCapacityHigh = mRequest.wantedCapacityHigh;
    attempt.outcome = outcome;
}

void cVYRTractDeveloper::_FinishLog()
{
    if (!IsLogging())
        return;
    // Taken over at the end, so that the counts cover every attempt of the request.
    mLog.statistics = mRequest.statistics;
    // Creates the entry on first use. A request whose developedCapacity ends at 0 or less is
    // stored as a failure, and either kind replaces only the previous one of its own kind.
    sLogEntry& entry =
        mLogs[mRequest.developer->GetDeveloperId()][std::make_pair(mRequest.x, mRequest.z)];
    (mRequest.developedCapacity > 0 ? entry.lastGrowth : entry.lastFailure) = std::move(mLog);
    // The log has just been moved from, so a fresh one takes its place.
    mLog = sVYRTractRequestLog();
}

const cVYRTractDeveloper::sLogEntry* cVYRTractDeveloper::_FindLogEntry(Sint32 x, Sint32 z,
                                                                       Uint32 type) const
{
    const cIVYRGrowthDeveloper* developer =
        mpDevelopment ? mpDevelopment->GetDeveloper(type) : nullptr;
    const cIVYRZurGridSint16* grid = developer ? developer->GetDesirabilityGrid() : nullptr;
    // Turns cells into tracts: with a shift of 4, cell 37 lies in tract 2. A missing grid gives
    // -1, and shifts above 30 are turned away as well, before either is used on a coordinate.
    const Sint32 shift = grid ? grid->GetCellSizeShift() : -1;
    const auto byType = mLogs.find(type);
    if (shift < 0 || shift > 30 || byType == mLogs.end())
        return nullptr;
    const auto entry = byType->second.find({x >> shift, z >> shift});
    return entry == byType->second.end() ? nullptr : &entry->second;
}

const sVYRTractRequestLog*
cVYRTractDeveloper::FindLatestGrowthLog(Sint32 x, Sint32 z,
                                        std::unique_ptr<std::vector<Uint32>> types) const
{
    if (!IsLogging() || !types)
        return nullptr;
    const sVYRTractRequestLog* latest = nullptr;
    for (Uint32 type : *types)
    {
        const sLogEntry* entry = _FindLogEntry(x, z, type);
        // An entry may hold only a failure; its growth log then still has day 0 and is passed over
        // below.
        const sVYRTractRequestLog* log = entry ? &entry->lastGrowth : nullptr;
        // On equal dates the type listed first wins.
        if (log && log->date.GetDayNumber() != 0 &&
            (!latest || log->date.GetDayNumber() > latest->date.GetDayNumber()))
            latest = log;
    }
    return latest;
}

const sVYRTractRequestLog* cVYRTractDeveloper::FindFailureLog(Sint32 x, Sint32 z, Uint32 type) const
{
    if (!IsLogging())
        return nullptr;
    const sLogEntry* entry = _FindLogEntry(x, z, type);
    return entry && entry->lastFailure.date.GetDayNumber() != 0 ? &entry->lastFailure : nullptr;
}
