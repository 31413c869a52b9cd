// The tract developer's checks and searches within a pass: the lot check, the usable lot
// configurations, the lots to build new on, and the checks a candidate passes.
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYRZoneManager.h"
#include "city/cVYRLotConfigurationFilter.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "simulation/cIVYRAuraSimulator.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRFireProtectionSimulator.h"
#include "simulation/cIVYRLandValueSimulator.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/development/VYRBuildingTypes.h"
#include "simulation/tracts/cVYRTractDeveloper.h"
#include "util/KWRect.h"

#include <algorithm>
#include <vector>

namespace
{

// Checks lots and lot configurations for one pass of a development request and turns the matches
// into candidates. _SearchRefurbish carries out its own candidates and leaves the list empty.
// _SearchConfigurations must run before the searches for new buildings, aggregates and
// subdivisions, which walk the usable configurations it stores. These three share _CheckLot, whose
// full answers are remembered for the pass, and _CheckConfigurationCandidate, which needs the
// candidate's rectangle and side counts. The codes are counted by kind of check and passed up, so
// that the caller learns why a search found nothing.
constexpr Uint32 kSearchJustBuiltDays = 180;
constexpr Uint32 kSearchSideNetworks = 0xc4b;
// One bit per network type, to be matched with the type bits in the flags of a network piece.
constexpr Uint32 kSearchStreets = (1u << kVYRNetworkStreet) | (1u << kVYRNetworkDirtRoad);
constexpr Uint32 kSearchRoads = (1u << kVYRNetworkRoad) | (1u << kVYRNetworkOneWayRoad);
constexpr Uint32 kSearchAvenues = 1u << kVYRNetworkAvenue;
constexpr Uint32 kSearchRails = 1u << kVYRNetworkRail;
// The reason handed to AbandonLot when residents have to make way for wealthier ones.
constexpr Uint32 kSearchKickedOut = 5;

// The configurations that serve one purpose at one wealth.
class cSearchConfigurationFilter final : public cVYRLotConfigurationFilter
{
public:
    cSearchConfigurationFilter(Uint32 wealth, Uint32 purpose) : mWealth(wealth), mPurpose(purpose)
    {
    }
    bool IsLotConfigurationIncluded(cIVYRLotConfiguration* configuration) override
    {
        return configuration && configuration->HasPurposeKind(mPurpose) &&
               configuration->HasWealthKind(mWealth);
    }

private:
    Uint32 mWealth;
    Uint32 mPurpose;
};

// Both limits are included. A NaN slope fails the comparisons and so fits no configuration.
bool _SearchSlopeFits(const cIVYRLotConfiguration& configuration, Float32 slope)
{
    return slope >= configuration.GetMinSlope() && slope <= configuration.GetMaxSlope();
}

} // namespace

// The signed cast turns raw values from 128 to 255 negative, 255 becoming -1, so that callers can
// tell them from a usable zone. Without a zone manager the answer is 0.
Sint32 cVYRTractDeveloper::_ZoneTypeAt(Sint32 x, Sint32 z) const
{
    return mpZoneManager ? static_cast<Sint8>(mpZoneManager->GetZoneType(x, z)) : 0;
}

bool cVYRTractDeveloper::_ZoneAllowsConfiguration(const cIVYRLotConfiguration& configuration,
                                                  Sint32 x, Sint32 z) const
{
    // A negative zone has to be refused before the cast, which would turn -1 into 4294967295.
    const Sint32 zone = _ZoneTypeAt(x, z);
    return zone >= 0 && configuration.HasZoneKind(static_cast<Uint32>(zone));
}

// Tests the zone at the one cell x, z and then the slope of the lot. If both are wrong, the zone
// is what gets reported.
Sint32 cVYRTractDeveloper::_FitsLot(const cIVYRLotConfiguration& configuration,
                                    const cIVYRLot& lot, Sint32 x, Sint32 z) const
{
    if (!_ZoneAllowsConfiguration(configuration, x, z))
        return kVYRDevelopWrongZone;
    return _SearchSlopeFits(configuration, lot.GetSlope()) ? kVYRDevelopSuccess
                                                           : kVYRDevelopTooSteep;
}

// With rotating styles the configuration must carry the current style; otherwise one of the active
// styles is enough. Without rotation an empty list matches nothing, so _CheckConfiguration first
// makes sure that there are active styles.
bool cVYRTractDeveloper::_CarriesStyle(const cIVYRLotConfiguration& configuration) const
{
    if (mbRotateStyles)
        return configuration.HasOccupantGroup(GetActiveStyle());
    return std::any_of(mActiveStyles.begin(), mActiveStyles.end(),
                       [&](Uint32 style) { return configuration.HasOccupantGroup(style); });
}

// ---- Lot check

// The lot map's development test over the lot's own cells, as a development code.
Sint32 cVYRTractDeveloper::_LotAreaCode(cIVYRLot& lot) const
{
    if (!mpLotMap)
        return kVYRDevelopSuccess;
    Sint32 x1 = 0;
    Sint32 z1 = 0;
    Sint32 x2 = 0;
    Sint32 z2 = 0;
    lot.GetCellRect(x1, z1, x2, z2);
    // The rectangle includes its last cells, hence the + 1: cells 9 to 10 are 2 wide. Taken cells
    // pass as well as free ones, since the lot under test may already be built on.
    switch (mpLotMap->GetAreaStatus(x1, z1, x2 - x1 + 1, z2 - z1 + 1, false, false, nullptr))
    {
    case kVYRZoneCellTaken:
    case kVYRZoneCellFree:
        return kVYRDevelopSuccess;
    case 1:
        return kVYRDevelopLotNotReady;
    case 2:
        return kVYRDevelopWrongZone;
    case 3:
        return kVYRDevelopNoLot;
    default:
        return kVYRDevelopUnknownFailure;
    }
}

// Decides whether the request may use the lot. The full check is meant for replacing what stands
// there; the short one, used for refurbishing, leaves out the tests on age, wealth and stage. The
// first test that fails gives the code, so the order of the tests decides which reason is
// reported.
Sint32 cVYRTractDeveloper::_CheckLot(cIVYRLot& lot, bool full)
{
    // Short answers are neither stored nor looked up here, as a lot can pass the short check and
    // fail the full one. A remembered answer is not counted again in the statistics.
    if (full)
        if (const auto memo = mRequest.lotCheckMemo.find(&lot); memo != mRequest.lotCheckMemo.end())
            return memo->second;
    const sVYRSiteDescription& site = mRequest.site;
    const auto evaluate = [&]() -> Sint32
    {
        Sint32 ax = 0;
        Sint32 az = 0;
        lot.GetAnchor(ax, az);
        // The zone at the cell takes the category, as the growth developer counts its cells: a
        // residential request grows in every residential density.
        if (!VYRZoneAccepts(_ZoneTypeAt(ax, az), site.zoneCategory))
            return kVYRDevelopWrongZone;
        const Uint8 state = lot.GetState();
        // An occupied lot can be replaced from its 180th day in that state on; 179 days are too
        // few.
        if (full && state == kVYRLotStateOccupied && lot.GetDaysInState() < kSearchJustBuiltDays)
            return kVYRDevelopJustBuilt;
        // Limits of 0 and 0 mean that the site takes any land value. Without a land value
        // simulator the value reads as 0, which fails any minimum above 0.
        if (site.landValueMin != 0 || site.landValueMax != 0)
        {
            const Uint8 value = mpLandValue ? mpLandValue->GetLandValue(ax, az) : 0;
            if (value < site.landValueMin || value > site.landValueMax)
            {
                mRequest.lastLandValue = value;
                return kVYRDevelopWrongLandValue;
            }
        }
        if (state == kVYRLotStateConstructing || state >= kVYRLotStateDestructing)
            return kVYRDevelopLotNotReady;
        if (const Sint32 code = _LotAreaCode(lot); code != kVYRDevelopSuccess)
            return code;
        if (lot.HasBuilding())
        {
            // A lot that reports a building but has no building object cannot be judged yet and
            // has to wait.
            if (!lot.GetBuilding())
                return kVYRDevelopLotNotReady;
            const sVYRBuildingRecord* record =
                mpDevelopment ? mpDevelopment->FindBuildingRecord(lot.GetBuildingTypeId(false))
                              : nullptr;
            // A building without a record counts as purpose 0 and wealth 0 in the tests that
            // follow.
            const Sint32 p = record ? static_cast<Sint32>(record->purpose) : 0;
            const Sint32 w = record ? static_cast<Sint32>(record->wealth) : 0;
            // A building of purpose 5 blocks every request, one of purpose 7 just those for
            // purpose 6.
            if (p == 5 || (p == 7 && site.purpose == 6))
                return kVYRDevelopDifferentPurpose;
            // Without take-over, both wealth and purpose must match. With it, a request may also
            // replace poorer buildings, but at equal wealth only those of its own purpose: wealth
            // 2 can replace wealth 1 of another purpose, but not wealth 2.
            if (full && ((!mTuning.allowWealthierTakeOver && site.wealth != w) || site.wealth < w ||
                         (p != site.purpose && site.wealth <= w)))
                return kVYRDevelopDifferentWealth;
            // _SearchRefurbish accepts this code, so such a building can be filled again but not
            // replaced.
            if (lot.GetFlag5())
                return kVYRDevelopHistorical;
            // Only a new building must outgrow the one it replaces: a vacant building taken
            // over as it stands keeps its stage, so the test would leave every vacant building
            // of the tract's highest stage empty for good.
            const cIVYRLotConfiguration* configuration = full ? lot.GetLotConfiguration() : nullptr;
            if (configuration)
            {
                const Sint32 g = configuration->GetOptionByte();
                // With a maximum stage of 4, a stage 4 building of the same wealth blocks the lot,
                // because nothing higher may be built. If the wealth differs, stage 4 still passes
                // and stage 5 does not.
                if (w == site.wealth ? g >= mRequest.maximumStage : g > mRequest.maximumStage)
                    return kVYRDevelopNotBiggerThanExisting;
            }
        }
        // The kind of access depends on the purpose. This test comes last, so the code for poor
        // roads means that all the others were passed; _ValidateAggregate relies on that when it
        // accepts lots without access.
        bool access = false;
        if (site.purpose == 1)
            access = mpTraffic && mpTraffic->GetRoadAccessAt(ax, az) != 0;
        else if (site.purpose >= 6 && site.purpose <= 8)
            access = lot.HasAccess(site.purpose);
        else
            access = lot.HasRoadAccess();
        return access ? kVYRDevelopSuccess : kVYRDevelopPoorRoads;
    };
    const Sint32 code = _Count(kVYRCheckLot, evaluate());
    if (full)
        mRequest.lotCheckMemo[&lot] = code;
    return code;
}

// ---- Lot configurations

Sint32 cVYRTractDeveloper::_SearchConfigurations()
{
    if (!mpConfigurations)
        return kVYRDevelopNoLotConfiguration;
    const std::pair<Uint32, Uint32> key(static_cast<Uint32>(mRequest.site.wealth),
                                        static_cast<Uint32>(mRequest.site.purpose));
    // A reference into the map, so that a new filter is stored there. The filter for a pair of
    // wealth and purpose is created and registered once and then serves later searches too.
    cKWRefPtr<cIVYRLotConfigurationFilter>& filter = mFilters[key];
    if (!filter)
    {
        filter = new cSearchConfigurationFilter(key.first, key.second);
        mpConfigurations->RegisterFilter(filter);
    }
    cVYRLotConfigurationSet found;
    mpConfigurations->GetLotConfigurations(found, filter);
    if (found.empty())
        return kVYRDevelopNoLotConfiguration;
    // By id, so that a search walks them in the same order every time.
    std::vector<cIVYRLotConfiguration*> ordered(found.begin(), found.end());
    std::sort(ordered.begin(), ordered.end(),
              [](const cIVYRLotConfiguration* a, const cIVYRLotConfiguration* b)
              { return a->GetID() < b->GetID(); });
    Sint32 best = 0;
    for (cIVYRLotConfiguration* configuration : ordered)
    {
        // The code is counted in two rows, by _CheckConfiguration in its own and here in that of
        // the search.
        const Sint32 code =
            _Count(kVYRCheckConfigurationSearch, _CheckConfiguration(*configuration));
        best = std::max(best, code);
        if (code == kVYRDevelopSuccess)
            mRequest.usableConfigurations[configuration->GetID()] = configuration;
    }
    mpConfigurations->ReleaseLotConfigurations(found);
    return best;
}

// Tests whether the configuration can serve the request at all, before any lot is considered.
// Size, zone, slope and roads depend on the lot and are tested later.
Sint32 cVYRTractDeveloper::_CheckConfiguration(cIVYRLotConfiguration& configuration)
{
    const sVYRSiteDescription& site = mRequest.site;
    const auto evaluate = [&]() -> Sint32
    {
        if (site.purpose < 0 || !configuration.HasPurposeKind(static_cast<Uint32>(site.purpose)))
            return kVYRDevelopWrongPurpose;
        if (site.wealth < 0 || !configuration.HasWealthKind(static_cast<Uint32>(site.wealth)))
            return kVYRDevelopWrongWealth;
        const Sint32 stage = configuration.GetOptionByte();
        if (stage > mRequest.maximumStage)
            return kVYRDevelopStageTooBig;
        // Styles bind purposes 1 to 3, and these only while at least one style is active.
        if (!mActiveStyles.empty() && site.purpose >= 1 && site.purpose <= 3 &&
            !_CarriesStyle(configuration))
            return kVYRDevelopWrongStyle;
        if (!configuration.GetBuildingObject())
            return kVYRDevelopUnknownFailure;
        // Stage 1 is treated as having no minimum, so that a small demand does not rule it out.
        const Sint64 minimum = stage == 1 ? 0 : configuration.GetMinBuildingValue();
        const Sint64 maximum = configuration.GetMaxBuildingValue();
        // In the first pass a configuration that cannot cover the demand is refused as long as
        // higher stages are allowed. With a demand of 100 and a maximum stage of 4, a stage 2
        // building for at most 60 has to wait for a lenient pass.
        if (!mRequest.lenient && maximum < mRequest.demand && stage < mRequest.maximumStage)
            return kVYRDevelopNoBuildingBigEnough;
        // Capacity that already exists widens the limit. With a limit of 150 and 30 existing, a
        // minimum of 180 passes and 181 does not. The sum is made in Sint64 so that it cannot
        // overflow.
        return minimum <= static_cast<Sint64>(mRequest.capacityLimit) + mRequest.existingCapacity
                   ? kVYRDevelopSuccess
                   : kVYRDevelopAllBuildingsTooBig;
    };
    return _Count(kVYRCheckConfiguration, evaluate());
}

// ---- Build new

Sint32 cVYRTractDeveloper::_SearchBuildNew()
{
    Sint32 best = 0;
    cVYRTractCandidatePool& pool = cVYRTractCandidatePool::Get();
    for (const auto& [anchor, held] : mRequest.tractLots)
    {
        cIVYRLot& lot = *held;
        const Sint32 code = _CheckLot(lot, true);
        // An unoccupied lot in a suitable zone counts as open even if another test refused it. The
        // flag then stays set for the rest of the request.
        if (lot.GetState() != kVYRLotStateOccupied && code != kVYRDevelopWrongZone)
            mRequest.hasOpenLots = true;
        if (code != kVYRDevelopSuccess)
        {
            best = std::max(best, code);
            continue;
        }
        Uint8 width = 0;
        Uint8 depth = 0;
        lot.GetSize(width, depth);
        // One fitting configuration is enough to make the lot a candidate. The candidate records
        // the lot and not the configuration, so the walk stops at the first match.
        for (const auto& [id, configuration] : mRequest.usableConfigurations)
        {
            Uint32 sizeX = 0;
            Uint32 sizeZ = 0;
            configuration->GetSize(sizeX, sizeZ);
            // Sizes are compared without turning them: a 2 by 3 lot does not take a 3 by 2
            // configuration.
            Sint32 r = sizeX != width || sizeZ != depth
                           ? kVYRDevelopNoLotConfiguration
                           : _FitsLot(*configuration, lot, anchor.first, anchor.second);
            if (r == kVYRDevelopSuccess)
            {
                sVYRTractCandidate* candidate = pool.Take();
                candidate->kind = kVYRCandidateBuildNew;
                candidate->lot = &lot;
                // Nothing but the lot is set so far, so position, size and rectangle are read from
                // it. The order matters: the side counts need the rectangle, and the check after
                // them needs the counts.
                ComputeCandidateRect(*candidate);
                _CountSides(*candidate);
                r = _CheckConfigurationCandidate(*configuration, *candidate, false);
                if (r == kVYRDevelopSuccess)
                {
                    mRequest.candidates.push_back(candidate);
                    best = std::max(best, _Count(kVYRCheckBuildNew, r));
                    break;
                }
                // A refused candidate is in no list yet, so it has to go back here or it would be
                // lost to the pool.
                pool.Return(candidate);
            }
            best = std::max(best, r);
        }
    }
    return best;
}

// ---- Candidates

void cVYRTractDeveloper::_CountSides(sVYRTractCandidate& candidate) const
{
    // Counts the network cells just outside the rectangle. Side 0 lies before the lowest z, 1 past
    // the highest x, 2 past the highest z and 3 before the lowest x. The counts are added to those
    // already there, so a candidate should pass through here once.
    const auto* map =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficNetworkMap>(kVYRSubsystemTrafficNetworkMap);
    if (!map || !mpCity)
        return;
    const auto& [x1, z1, x2, z2] = candidate.rect;
    const Sint32 width = mpCity->GetCellCountX();
    const Sint32 height = mpCity->GetCellCountZ();
    const auto count = [&](size_t side, Sint32 x, Sint32 z)
    {
        if (x < 0 || z < 0 || x >= width || z >= height)
            return;
        const cIVYRNetworkOccupant* piece =
            map->FindOccupantAt(x, z, kSearchSideNetworks, false);
        const Uint32 types = piece ? piece->GetFlags() & kVYRNetworkFlagTypes : 0;
        // Each comparison adds 0 or 1, so a cell with both road and rail counts for both.
        candidate.streets[side] += (types & kSearchStreets) != 0;
        candidate.roads[side] += (types & kSearchRoads) != 0;
        candidate.avenues[side] += (types & kSearchAvenues) != 0;
        candidate.rails[side] += (types & kSearchRails) != 0;
    };
    // Diagonal cells are left out. The rectangle 9, 20 to 10, 22 looks at 2 cells each on sides 0
    // and 2 and at 3 cells each on sides 1 and 3.
    for (Sint32 x = x1; x <= x2; ++x)
    {
        count(0, x, z1 - 1);
        count(2, x, z2 + 1);
    }
    for (Sint32 z = z1; z <= z2; ++z)
    {
        count(1, x2 + 1, z);
        count(3, x1 - 1, z);
    }
}

// Demands a service when the stage lies above the developer's threshold for it: a threshold of 3
// exempts stage 3 and binds stage 4. The resident developer supplies the thresholds for power and
// water and may be null, which waives both; stages supplies those for fire cover and parks. The
// services are read at the one cell x, z.
Sint32 cVYRTractDeveloper::_CheckUtilities(Sint32 stage, const cIVYRGrowthDeveloper* resident,
                                           const cIVYRGrowthDeveloper& stages, Sint32 x,
                                           Sint32 z) const
{
    if (!mpDevelopment || mpDevelopment->GetFlagC())
        return kVYRDevelopSuccess;
    // Power and water go by the stages of the developer the building was made for.
    if (resident && resident->GetTuningByte1() < stage && !mpDevelopment->GetFlagB())
    {
        cIVYRZurGridUint8* power = nullptr;
        if (mpPower)
            mpPower->GetPowerGridOut(power);
        // A missing power simulator or grid counts as no power. With a grid, the value at the cell
        // must be at least 2.
        if (!power || power->GetValue(x, z) < 2)
            return kVYRDevelopNoPower;
    }
    if (resident && resident->GetTuningByte2() < stage && !mpDevelopment->GetFlagA() &&
        !(mpPlumbing && mpPlumbing->HasWater(x, z)))
        return kVYRDevelopNoWater;
    if (stages.GetTuningByte3() < stage)
    {
        // As with power, a missing simulator or grid fails the test and does not waive it. The
        // same goes for parks below.
        auto* fire = VYRGetCachedCitySubsystemAs<cIVYRFireProtectionSimulator>(
            kVYRSubsystemFireProtectionSimulator);
        const cIVYRZurGridUint8* coverage = fire ? fire->GetCoverageGrid() : nullptr;
        if (!coverage || coverage->GetValue(x, z) == 0)
            return kVYRDevelopNoFireCoverage;
    }
    if (stages.GetTuningByte4() < stage)
    {
        auto* aura = VYRGetCachedCitySubsystemAs<cIVYRAuraSimulator>(kVYRSubsystemAuraSimulator);
        const cIVYRZurGridSint16* parks = aura ? aura->GetParkEffectGrid() : nullptr;
        if (!parks || parks->GetValue(x, z) == 0)
            return kVYRDevelopNoPark;
    }
    return kVYRDevelopSuccess;
}

// The last test of a configuration against a candidate. The rectangle and the side counts must be
// filled in beforehand. On success the candidate is marked as a corner if the configuration asks
// for a road on an edge other than its front.
Sint32 cVYRTractDeveloper::_CheckConfigurationCandidate(cIVYRLotConfiguration& configuration,
                                                        sVYRTractCandidate& candidate,
                                                        bool cornerRequired)
{
    const auto evaluate = [&]() -> Sint32
    {
        // Fills in the stage and wealth of the standing buildings, which the stage test below
        // reads.
        ComputeCandidateCapacities(candidate);
        Uint32 sizeX = 0;
        Uint32 sizeZ = 0;
        configuration.GetSize(sizeX, sizeZ);
        if (sizeX != candidate.width || sizeZ != candidate.depth)
            return kVYRDevelopNoLotConfiguration;
        if (!_ZoneAllowsConfiguration(configuration, candidate.x, candidate.z))
            return kVYRDevelopWrongZone;
        const Sint32 stage = configuration.GetOptionByte();
        // If the configuration serves the wealth that is already there, it must be of a higher
        // stage than the standing building; otherwise an equal stage is enough. Against stage 3
        // that means at least stage 4 in the first case and stage 3 in the second.
        const bool sameWealth =
            candidate.maximumExistingWealth >= 0 &&
            configuration.HasWealthKind(static_cast<Uint32>(candidate.maximumExistingWealth));
        if (sameWealth ? stage <= candidate.maximumExistingStage
                       : stage < candidate.maximumExistingStage)
            return kVYRDevelopStageTooSmall;
        const auto& r = candidate.rect;
        // An aggregate has no single lot, so its slope is taken over the whole rectangle.
        const Float32 slope = candidate.lot ? candidate.lot->GetSlope()
                              : mpLotDeveloper
                                  ? mpLotDeveloper->GetSlope(KWRect{r[0], r[1], r[2], r[3]}, false)
                                  : 0.0f;
        if (!_SearchSlopeFits(configuration, slope))
            return kVYRDevelopTooSteep;
        // A new building is made for the developer of the request, which therefore supplies both
        // sets of thresholds.
        const Sint32 utilities = _CheckUtilities(stage, mRequest.developer, *mRequest.developer,
                                                 candidate.x, candidate.z);
        if (utilities != kVYRDevelopSuccess)
            return utilities;
        // Zone group 3 needs no road along its edges and is finished here.
        if (mRequest.developer->GetZoneGroup() == 3)
            return kVYRDevelopSuccess;
        std::vector<bool> edges;
        configuration.GetRoadEdges(edges);
        // Pads a shorter list with false, so that the four indexes used below stay in range.
        edges.resize(4);
        const bool corner = edges[0] || edges[1] || edges[2];
        if (cornerRequired && !corner)
            return kVYRDevelopPoorRoads;
        for (Uint32 flag = 0; flag < 4; ++flag)
        {
            // Turns an edge of the configuration into a side of the rectangle. For orientation 0
            // the edges 0 to 3 are the sides 1, 2, 3 and 0, for orientation 2 the sides 3, 0, 1
            // and 2. Edge 3 thus falls on the side the candidate faces, which is why it does not
            // make a corner. Rail alone does not satisfy an edge.
            const size_t side = static_cast<size_t>((candidate.orientation + 1 + flag) & 3);
            if (edges[flag] &&
                candidate.streets[side] + candidate.roads[side] + candidate.avenues[side] == 0)
                return kVYRDevelopPoorRoads;
        }
        if (corner)
            candidate.corner = true;
        return kVYRDevelopSuccess;
    };
    return _Count(kVYRCheckConfigurationCandidate, evaluate());
}

// ---- Refurbishing

Sint32 cVYRTractDeveloper::_SearchRefurbish()
{
    cIVYRGrowthDeveloper& developer = *mRequest.developer;
    // The capacity found must exceed this share of what is still missing. With a demand of 100, 20
    // developed and a share of 0.5, that is more than 40.
    const Sint64 takeMin =
        static_cast<Sint64>(static_cast<Float64>(mRequest.demand - mRequest.developedCapacity) *
                            mTuning.refurbishShare[0]);
    const Sint64 takeMax = static_cast<Sint64>(
        static_cast<Float64>(mRequest.capacityLimit - mRequest.developedCapacity) *
        mTuning.refurbishShare[1]);
    const Uint32 type = developer.GetDeveloperId();
    const Sint32 wealth = static_cast<Sint32>(developer.GetWealth());
    Sint32 best = kVYRDevelopNothingToReoccupy;
    Sint64 sum = 0;
    cVYRTractCandidatePool& pool = cVYRTractCandidatePool::Get();
    for (const auto& [anchor, held] : mRequest.tractLots)
    {
        cIVYRLot& lot = *held;
        const Uint8 state = lot.GetState();
        const sVYRBuildingRecord* record =
            lot.HasBuilding() && mpDevelopment
                ? mpDevelopment->FindBuildingRecord(lot.GetBuildingTypeId(false))
                : nullptr;
        const Sint32 built = record ? static_cast<Sint32>(record->wealth) : 0;
        // Either the lot is vacant, or its residents are poorer than the request and the building
        // is good enough for it. Level 1 residents in a building of wealth 3 give way to a request
        // of wealth 2.
        const bool qualifies = state == kVYRLotStateVacant ||
                               (mTuning.allowWealthierTakeOver && state == kVYRLotStateOccupied &&
                                lot.GetLevel() < wealth && wealth <= built);
        if (!qualifies || VYRZoneGroupOfZoneType(lot.GetZoneType()) != developer.GetZoneGroup())
            continue;
        // The building has no room for this developer's type, whoever occupies it now.
        if (lot.GetTypeCapacity(type, true) == 0)
        {
            best = std::max<Sint32>(best, kVYRDevelopDifferentPurpose);
            continue;
        }
        // The short check is enough because the building stays. For the same reason a historical
        // one is accepted.
        const Sint32 code = _CheckLot(lot, false);
        if (code != kVYRDevelopSuccess && code != kVYRDevelopHistorical)
        {
            best = std::max(best, code);
            continue;
        }
        sVYRTractCandidate* candidate = pool.Take();
        candidate->kind = kVYRCandidateRefurbish;
        candidate->lot = &lot;
        ComputeCandidateRect(*candidate);
        ComputeCandidateCapacities(*candidate);
        // ComputeCandidateCapacities books an occupied lot as existing capacity, so the abandoned
        // one is still 0 for it. The two fallbacks look for the room that a take-over would gain.
        // Their result survives the scoring, which does not compute capacities for refurbish
        // candidates.
        if (candidate->abandonedCapacity == 0)
            candidate->abandonedCapacity = lot.GetAvailableCapacity(type, true);
        if (candidate->abandonedCapacity == 0 && state == kVYRLotStateOccupied)
            candidate->abandonedCapacity = lot.GetTypeCapacity(type, false);
        Sint32 utilities = kVYRDevelopSuccess;
        if (const cIVYRLotConfiguration* configuration = lot.GetLotConfiguration())
        {
            // Power and water go by the developer that the standing building belongs to, found
            // through its record. Without a record the pointer is null and both are waived.
            const cIVYRGrowthDeveloper* resident =
                record && mpDevelopment
                    ? mpDevelopment->GetDeveloperFor(record->purpose, record->wealth)
                    : nullptr;
            utilities = _CheckUtilities(configuration->GetOptionByte(), resident, developer,
                                        anchor.first, anchor.second);
        }
        if (candidate->abandonedCapacity == 0 || utilities != kVYRDevelopSuccess)
        {
            if (utilities != kVYRDevelopSuccess)
                best = std::max(best, _Count(kVYRCheckRefurbish, utilities));
            pool.Return(candidate);
            continue;
        }
        sum += candidate->abandonedCapacity;
        mRequest.candidates.push_back(candidate);
    }
    std::vector<sVYRTractCandidate*>& candidates = mRequest.candidates;
    // All or nothing: unless the sum exceeds the minimum share, no lot is taken and the pass goes
    // on to build new. The list is emptied on both ways out, because the later searches fill the
    // same one.
    if (candidates.empty() || sum <= takeMin)
    {
        pool.Return(candidates);
        if (best == kVYRDevelopNothingToReoccupy)
            _Count(kVYRCheckRefurbish, best);
        return best;
    }
    for (sVYRTractCandidate* candidate : candidates)
        _ScoreCandidate(*candidate);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const sVYRTractCandidate* a, const sVYRTractCandidate* b)
                     { return a->score < b->score; });
    Sint64 taken = 0;
    // Takes the lots from the lowest score up. The sum is tested after each lot, so the one that
    // crosses the limit is still taken: with 30, 40 and 50 on offer and a takeMax of 60, the first
    // two are filled and the third is left.
    for (sVYRTractCandidate* candidate : candidates)
    {
        if (mpLotDeveloper)
        {
            // The residents move out before the wealthier ones move in.
            if (candidate->lot->GetState() == kVYRLotStateOccupied)
                mpLotDeveloper->AbandonLot(candidate->lot, kSearchKickedOut);
            mpLotDeveloper->CompleteConstruction(candidate->lot, type);
        }
        mRequest.developedCapacity += candidate->abandonedCapacity;
        taken += candidate->abandonedCapacity;
        if (taken > takeMax)
            break;
    }
    pool.Return(candidates);
    return _Count(kVYRCheckRefurbish, kVYRDevelopSuccess);
}

// ---- Aggregates and subdivisions

bool cVYRTractDeveloper::_ValidateAggregate(sVYRTractCandidate& candidate)
{
    // Gathers the lots under the rectangle into the candidate and tests whether they can be
    // merged. The rectangle must be computed first, and ComputeCandidateCapacities needs the
    // gathered lots afterwards.
    const auto& [x1, z1, x2, z2] = candidate.rect;
    if (!mpCity || !mpLotMap || x1 < 0 || z1 < 0 || x2 >= mpCity->GetCellCountX() ||
        z2 >= mpCity->GetCellCountZ() || x1 > x2 || z1 > z2)
        return false;
    bool facing = false;
    Sint32 zone = -1;
    for (Sint32 x = x1; x <= x2; ++x)
        for (Sint32 z = z1; z <= z2; ++z)
        {
            cIVYRLot* lot = mpLotMap->GetLot(x, z, false);
            if (!lot)
                return false;
            // A lot without road access may join, as long as another one brings the access. The
            // check is asked at each cell, but for the further cells of a lot the memo answers.
            const Sint32 code = _CheckLot(*lot, true);
            if (code != kVYRDevelopSuccess && code != kVYRDevelopPoorRoads)
                return false;
            if (zone < 0)
                zone = lot->GetZoneType();
            else if (zone != lot->GetZoneType())
            {
                _Count(kVYRCheckAggregateValidation, kVYRDevelopWrongZone);
                return false;
            }
            candidate.lots.insert(lot);
            // One lot that passes in full and faces the same way gives the merged lot its front.
            if (code == kVYRDevelopSuccess && lot->GetFacing() == candidate.orientation)
                facing = true;
        }
    if (!facing)
    {
        _Count(kVYRCheckAggregateValidation, kVYRDevelopPoorRoads);
        return false;
    }
    // If one lot covers the whole rectangle, there is nothing to merge.
    if (candidate.lots.size() < 2)
    {
        _Count(kVYRCheckAggregateValidation, kVYRDevelopNoLot);
        return false;
    }
    for (cIVYRLot* lot : candidate.lots)
    {
        Sint32 left = 0;
        Sint32 top = 0;
        Sint32 right = 0;
        Sint32 bottom = 0;
        lot->GetCellRect(left, top, right, bottom);
        // A lot that sticks out would have to be cut. If the rectangle ends at x 10, a lot on the
        // cells 10 to 11 refuses the aggregate.
        if (left < x1 || top < z1 || right > x2 || bottom > z2)
        {
            _Count(kVYRCheckAggregateValidation, kVYRDevelopNoLot);
            return false;
        }
    }
    _Count(kVYRCheckAggregateValidation, kVYRDevelopSuccess);
    return true;
}

// Starts from each lot in turn and lays larger configurations over it and its neighbours. The
// starting lot gets no check of its own here, because it lies inside the rectangle that
// _ValidateAggregate walks.
Sint32 cVYRTractDeveloper::_SearchAggregates()
{
    Sint32 best = 0;
    cVYRTractCandidatePool& pool = cVYRTractCandidatePool::Get();
    for (const auto& [anchor, held] : mRequest.tractLots)
    {
        cIVYRLot& lot = *held;
        Uint8 width = 0;
        Uint8 depth = 0;
        lot.GetSize(width, depth);
        for (const auto& [id, configuration] : mRequest.usableConfigurations)
        {
            Uint32 sizeX = 0;
            Uint32 sizeZ = 0;
            configuration->GetSize(sizeX, sizeZ);
            // Every failure here reads as no configuration; the row keeps the reason.
            if (sizeX < width || sizeZ < depth || (sizeX == width && sizeZ == depth))
            {
                best = std::max<Sint32>(best, kVYRDevelopNoLotConfiguration);
                continue;
            }
            const Sint32 reason = _FitsLot(*configuration, lot, anchor.first, anchor.second);
            if (reason != kVYRDevelopSuccess)
            {
                _Count(kVYRCheckAggregate, reason);
                best = std::max<Sint32>(best, kVYRDevelopNoLotConfiguration);
                continue;
            }
            const Sint32 shift = static_cast<Sint32>(sizeX) - width;
            // The first placement keeps the lot's anchor, the second moves it by the extra width,
            // so that the lot ends up at the other end. A lot 1 wide at x 10 with orientation 0
            // and a configuration 3 wide give the cells 8 to 10, then 10 to 12. If only the depth
            // differs, both would be the same and the second is left out.
            for (int second = 0; second < 2; ++second)
            {
                if (second && shift <= 0)
                    break;
                // The direction in which the anchor moves for each orientation. It has to agree
                // with the corners that ComputeCandidateRect grows its rectangles from.
                static constexpr Sint32 kStepX[4] = {1, 0, -1, 0};
                static constexpr Sint32 kStepZ[4] = {0, 1, 0, -1};
                const Sint32 orientation = lot.GetFacing() & 3;
                sVYRTractCandidate* candidate = pool.Take();
                candidate->kind = kVYRCandidateAggregate;
                candidate->x = anchor.first + (second ? shift * kStepX[orientation] : 0);
                candidate->z = anchor.second + (second ? shift * kStepZ[orientation] : 0);
                candidate->width = static_cast<Uint8>(sizeX);
                candidate->depth = static_cast<Uint8>(sizeZ);
                candidate->orientation = orientation;
                // The orientation is set here, so the rectangle comes from anchor and size, and no
                // lot is needed.
                ComputeCandidateRect(*candidate);
                Sint32 r = kVYRDevelopNoLot;
                if (_ValidateAggregate(*candidate))
                {
                    _CountSides(*candidate);
                    r = _CheckConfigurationCandidate(*configuration, *candidate, false);
                }
                _Count(kVYRCheckAggregate, r);
                if (r == kVYRDevelopSuccess)
                {
                    mRequest.candidates.push_back(candidate);
                    best = kVYRDevelopSuccess;
                }
                else
                {
                    pool.Return(candidate);
                    best = std::max<Sint32>(best, kVYRDevelopNoLotConfiguration);
                }
            }
        }
    }
    return best;
}

// Looks for lots that can be cut across their width into equal pieces of one configuration. Unlike
// the search for new buildings it goes on after a match, so one lot can yield a candidate for each
// of several configurations.
Sint32 cVYRTractDeveloper::_SearchSubdivisions()
{
    Sint32 best = 0;
    cVYRTractCandidatePool& pool = cVYRTractCandidatePool::Get();
    for (const auto& [anchor, held] : mRequest.tractLots)
    {
        cIVYRLot& lot = *held;
        // Passed over without a code, because _SearchBuildNew has already met the same answer in
        // this pass and reported it.
        if (_CheckLot(lot, true) != kVYRDevelopSuccess)
            continue;
        Uint8 width = 0;
        Uint8 depth = 0;
        lot.GetSize(width, depth);
        for (const auto& [id, configuration] : mRequest.usableConfigurations)
        {
            Uint32 sizeX = 0;
            Uint32 sizeZ = 0;
            configuration->GetSize(sizeX, sizeZ);
            // The depth must be equal and the width a multiple: a 6 by 3 lot takes three pieces of
            // 2 by 3 but none of 4 by 3. Testing sizeX first keeps the remainder from dividing by
            // 0.
            const bool cuts = sizeX != 0 && width >= sizeX && depth >= sizeZ &&
                              (width != sizeX || depth != sizeZ) && width % sizeX == 0 &&
                              depth == sizeZ;
            Sint32 r = cuts ? _FitsLot(*configuration, lot, anchor.first, anchor.second)
                            : kVYRDevelopNoLot;
            if (r == kVYRDevelopSuccess)
            {
                sVYRTractCandidate* candidate = pool.Take();
                candidate->kind = kVYRCandidateSubdivide;
                candidate->lot = &lot;
                candidate->x = anchor.first;
                candidate->z = anchor.second;
                candidate->width = static_cast<Uint8>(sizeX);
                candidate->depth = static_cast<Uint8>(sizeZ);
                candidate->orientation = lot.GetFacing();
                candidate->pieces = static_cast<Uint8>(width / sizeX);
                // Width and depth describe one piece, but the rectangle is that of the whole lot,
                // so the side counts cover all the pieces together. ComputeCandidateRect would
                // give the rectangle of a single piece.
                auto& rect = candidate->rect;
                lot.GetCellRect(rect[0], rect[1], rect[2], rect[3]);
                _CountSides(*candidate);
                r = _CheckConfigurationCandidate(*configuration, *candidate, false);
                if (r == kVYRDevelopSuccess)
                {
                    mRequest.candidates.push_back(candidate);
                    _Count(kVYRCheckSubdivide, r);
                }
                else
                    pool.Return(candidate);
            }
            best = std::max(best, r);
        }
    }
    return best;
}
