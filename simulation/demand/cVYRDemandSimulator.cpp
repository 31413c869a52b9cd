/*
 * Keeps a table of demands, each holding a supply and a need, and passes pending changes between
 * them along weighted relations until a sweep moves nothing more. Initialisation fills the table
 * from exemplars, on top of any demands read from a save, then takes up tuning, building
 * contributions and regional sums. Lot changes, neighbour connections, the monthly exchange and a
 * time-sliced census of the city's lots add further pending amounts. PropagateDemands settles them
 * at the end of initialisation, on each new day and before a save. Most lookups go through _Find,
 * and whatever changes the demands or relations must mark the sweep table stale.
 */
#include "simulation/demand/cVYRDemandSimulator.h"

#include "app/VYRAppMessages.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cVYRLot.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "region/cIVYRNation.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRAirportDeveloper.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRDemand.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "simulation/cIVYRNeighborConnection.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYROrdinanceSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRSeaportDeveloper.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/demand/cVYRDemand.h"
#include "simulation/history/cIVYRHistoryWarehouse.h"
#include "util/cPXDateValue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <type_traits>
#include <typeinfo>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace
{

constexpr Uint32 kDemandDefinitionExemplarType = 3;
constexpr Uint32 kDemandExemplarTypeProperty = 0x10;
constexpr Uint32 kDemandInterfaceProperty = 0x11;
constexpr Uint32 kDemandIdProperty = 0x21;
// The two start figures are set only on a demand that no save has restored; the caps below are set
// at every load.
constexpr Uint32 kDemandStartSupplyProperty = 0x47bb3f20;
constexpr Uint32 kDemandStartNeedProperty = 0x47bb3f21;
constexpr Uint32 kDemandLowerCapProperty = 0x47bb3f10;
constexpr Uint32 kDemandUpperCapProperty = 0x47bb3f11;
constexpr Uint32 kDemandKindProperty = 0x47bb3f60;
// Pair relations first, then the id lists, in the order the definition's relations are read.
constexpr Uint32 kDemandPairRelations[] = {
    kVYRDemandRelationSupplyToSupply, kVYRDemandRelationSupplyToNeed, kVYRDemandRelationNeedToNeed};
// These properties hold bare ids, so each relation read from them is stored with weight 1.
constexpr Uint32 kDemandListRelations[] = {kVYRDemandRelationSaturation, kVYRDemandRelationSum};
// Turns whole percentages into fractions, so a weight of 250 becomes 2.5.
constexpr Float32 kDemandPercent = 0.01f;
// Amounts at or below this are not passed on.
constexpr Float32 kDemandSmallestChange = 0.01f;

// A pairs property is a flat list of demand id and whole amount. Its overrides property holds one
// float for each pair, which takes the place of the whole amount.
constexpr Uint32 kDemandNeedPairsProperty = 0x27812841;
constexpr Uint32 kDemandNeedOverridesProperty = 0x27812843;
constexpr Uint32 kDemandSupplyPairsProperty = 0x27812840;
constexpr Uint32 kDemandSupplyOverridesProperty = 0x27812842;
constexpr Uint32 kDemandIgnoreStateProperty = 0x27812844;

// The group of the exemplars that GetWealthSplit loads; their instance is the demand id plus its
// offset.
constexpr Uint32 kDemandSplitGroup = 0xc7bb4816;
// The order matters: the position here, plus one, is the index in the array that GetWealthSplit
// fills.
constexpr Uint32 kDemandSplitTargets[] = {0x2010, 0x2020, 0x2030};
constexpr Uint32 kDemandResidentIds[] = {0x1011, 0x1021, 0x1031};
// Added to a demand's id to reach its regional counterpart, so 0x2010 belongs with 0x12010.
constexpr Uint32 kDemandRegionalOffset = 0x10000;

// Each entry needs its case in DoMessage, since a message without one is accepted and ignored.
constexpr Uint32 kDemandSimulatorMessages[] = {
    kMessageStateChanged, kVYRMessageNeighborConnectionAdded, kVYRMessageNeighborConnectionRemoved,
    kVYRMessagePreSave,   kVYRMessageTypeIngredChangesMade,
};
constexpr Uint32 kDemandSimulatorEvents[] = {kVYRZurBegin, kVYRZurNewDay, kVYRZurNewMonth,
                                             kVYRZurIdle};

// The census keys: workforce by wealth and level, residents by wealth, jobs by development type.
constexpr Uint32 kDemandCensusKeys[] = {
    0x1011, 0x1021, 0x1031, 0x2111, 0x2112, 0x2113, 0x2114, 0x2121, 0x2122, 0x2123, 0x2124, 0x2131,
    0x2132, 0x2133, 0x2134, 0x3111, 0x3121, 0x3131, 0x3321, 0x3331, 0x4101, 0x4201, 0x4301, 0x4401,
};
// In the order of census keys 3 to 14, four levels for each wealth. The index is 4 * (wealth - 1)
// + level - 1, so wealth 2 at level 2 is index 5, 0x2122. The level weights use the same index.
constexpr Uint32 kDemandWorkforceKeys[] = {0x2111, 0x2112, 0x2113, 0x2114, 0x2121, 0x2122,
                                           0x2123, 0x2124, 0x2131, 0x2132, 0x2133, 0x2134};
// In the order of the census keys from 15 on, because _ResolveCensusType turns a position in this
// list straight into a census index.
constexpr Uint32 kDemandJobKeys[] = {0x3111, 0x3121, 0x3131, 0x3321, 0x3331,
                                     0x4101, 0x4201, 0x4301, 0x4401};
// Where the workforce and the job keys start in the census keys.
constexpr Uint32 kDemandCensusFirstWorkforce = 3;
constexpr Uint32 kDemandCensusFirstJob = 15;
constexpr Uint32 kDemandResidentialPurpose = 1;
// A building whose purpose is neither residential nor listed here is left out of the census.
constexpr Uint32 kDemandJobPurposes[] = {2, 3, 5, 6, 7, 8};
constexpr Float32 kDemandLevelScale = 0.019960081f;
constexpr Sint32 kDemandHighestLevel = 4;
// The workforce level at each level value a lot's cell reads, worked out once.
constexpr std::array<Uint8, 256> kDemandLevels = []
{
    // Values 0 to 50 give level 1, 51 to 100 level 2, 101 to 150 level 3 and the rest level 4. For
    // 51 the sum is about 2.018 and truncates to 2; for 255 it is about 6.09 and is held at 4.
    std::array<Uint8, 256> levels{};
    for (Uint32 value = 0; value < levels.size(); ++value)
        levels[value] = static_cast<Uint8>(
            std::min(static_cast<Sint32>(1.0f + static_cast<Float32>(value) * kDemandLevelScale),
                     kDemandHighestLevel));
    return levels;
}();
// The time a new day gives the census. Idle messages bring their own figure on top.
constexpr Uint32 kDemandCensusDayMilliseconds = 5;

// A demand and the history series of its figure.
struct sDemandSeries
{
    Uint32 demandId;
    Uint32 historyId;
};
// The growth demands, recorded daily.
constexpr sDemandSeries kDemandDailySeries[] = {
    {0x21010, 0x2a67a399}, {0x21020, 0xaa67a3a0}, {0x21030, 0x8a67a3a4}, {0x23110, 0x0a67a3a9},
    {0x23120, 0xaa67a3ad}, {0x23130, 0xca67a3b2}, {0x23320, 0xaa67a3b7}, {0x23330, 0x2a67a3bc},
    {0x24100, 0xea67a3bf}, {0x24200, 0x0a67a3c4}, {0x24300, 0xea67a3c8}, {0x24400, 0x8a67a3cc},
};

// The census history: residents' supply, then workforce by job demand with the sum after each
// group, then the unmet need of all jobs.
constexpr sDemandSeries kDemandResidentSeries[] = {
    {0x1001, 0x2a4e2003}, {0x1011, 0x4a5e9485}, {0x1021, 0xea5e948a}, {0x1031, 0x2a5e948e}};
constexpr sDemandSeries kDemandCommercialSeries[] = {{0x3111, 0x8a5e950e},
                                                     {0x3121, 0x0a5e9515},
                                                     {0x3131, 0x8a5e954a},
                                                     {0x3321, 0x8a5e9552},
                                                     {0x3331, 0xea5e9557}};
constexpr Uint32 kDemandCommercialSumSeries = 0x0a4e2056;
constexpr sDemandSeries kDemandIndustrialSeries[] = {
    {0x4101, 0x2a5e95a1}, {0x4201, 0x6a5e95a7}, {0x4301, 0x0a5e95ac}, {0x4401, 0xaa5e95b1}};
constexpr Uint32 kDemandIndustrialSumSeries = 0x4a4e206b;
// Its need is what the commercial and industrial workforces are subtracted from to get the unmet
// jobs.
constexpr Uint32 kDemandJobsDemand = 0x2000;
constexpr Uint32 kDemandJobsNeedSeries = 0x6a931184;
constexpr Uint32 kDemandUnmetJobsSeries = 0x8a931172;
constexpr Uint32 kDemandWeightedLevelSeries = 0x8a63f30c;

// The tuning of the growth factors, the connection scores and the exchange of unmet demand.
const cKWPersistResourceKey kDemandModifierTuningKey{0x6534284a, 0xe7e2c2db, 0x4a1f3ce6};
constexpr Uint32 kDemandSizeCurveProperty = 0x4a1f38b5;
constexpr Uint32 kDemandTaxCurveProperty = 0x4a1f38b6;
constexpr Uint32 kDemandTaxWindowProperty = 0x4a1f38b7;
constexpr Uint32 kDemandConnectionWeightsProperty = 0x4a1f38c5;
constexpr Uint32 kDemandAirportCommercialProperty = 0x4a1f38c6;
constexpr Uint32 kDemandSeaportIndustrialProperty = 0x4a1f38c7;
constexpr Uint32 kDemandConnectionTrafficProperty = 0x4a1f38c8;
constexpr Uint32 kDemandAirportIndustrialProperty = 0x4a1f38c9;
constexpr Uint32 kDemandSeaportCommercialProperty = 0x4a1f38ca;
constexpr Uint32 kDemandLevelWeightsProperty = 0x8a63f2a1;
// The supplies of these demands add up to the city size at which the size curve is read.
constexpr Uint32 kDemandSizeIds[] = {0x1001, 0x3001, 0x4001};

// A growth demand's development type, its tax history, its ordinance effect and whether the
// office (1) or the industry (2) bonus adds to its regional factor.
struct sDemandGrowthRow
{
    // Also leads to the other records of the row: plus 0x20000 it is the growth demand's id, and
    // as it stands it is the id the nation is asked for.
    Uint32 type;
    Uint32 taxHistoryId;
    Uint32 ordinanceEffectId;
    Uint32 bonus;
};
constexpr sDemandGrowthRow kDemandGrowthRows[] = {
    {0x1010, 0xaabaaa9f, 0x2a651010, 0}, {0x1020, 0xaabaaaa0, 0x2a651020, 0},
    {0x1030, 0xaabaaaa1, 0x2a651030, 0}, {0x3110, 0xaabaaaa2, 0x2a653110, 0},
    {0x3120, 0xaabaaaa3, 0x2a653120, 0}, {0x3130, 0xaabaaaa4, 0x2a653130, 0},
    {0x3320, 0xaabaaaa5, 0x2a653320, 1}, {0x3330, 0xaabaaaa6, 0x2a653330, 1},
    {0x4100, 0xaabaaaa7, 0x2a654100, 2}, {0x4200, 0xaabaaaa8, 0x2a654200, 2},
    {0x4300, 0xaabaaaa9, 0x2a654300, 2}, {0x4400, 0xaabaaaaa, 0x2a654400, 2},
};
// Takes 0x3110 to 0x23110, the demand whose local and regional factors are set.
constexpr Uint32 kDemandGrowthOffset = 0x20000;

// Only connections of these types add their traffic to the industrial score.
constexpr Uint32 kDemandIndustrialConnectionTypes[] = {1, 2, 3, 8, 10, 12};
constexpr Uint32 kDemandConnectionTrafficIndex = 3;
// Turns a natural logarithm into one of base 2: ln 4 is about 1.386, and times this it is 2.
constexpr Float32 kDemandLog2E = 1.442695f;
constexpr Uint32 kDemandCommercialScoreDemand = 0x3800;
constexpr Uint32 kDemandIndustrialScoreDemands[] = {0x4800, 0x4900};

// The days that must pass after a type's last success before its unmet demand goes to the
// neighbours. After a success on day 100, day 165 is still too early and day 166 is not.
constexpr Uint32 kDemandExchangeDays = 65;
// Applies twice: to the demand still unmet and to what a neighbour would give. Anything smaller is
// not exchanged.
constexpr Float32 kDemandSmallestExchange = 10.0f;
// The most one neighbour gives for one type in one exchange, however much it has available.
constexpr Float32 kDemandLargestOffer = 1000.0f;
// Indexed by the developer's zone group less one.
constexpr Uint32 kDemandExchangeSeries[] = {0xaa772f1d, 0x6a774f64, 0xca774f69};
constexpr Uint32 kDemandWorkforceTypes[] = {0x1010, 0x1020, 0x1030};
constexpr Uint32 kDemandJobTypes[] = {0x3110, 0x3120, 0x3130, 0x3320, 0x3330,
                                      0x4100, 0x4200, 0x4300, 0x4400};
constexpr Float32 kDemandDefaultJobRatio = 0.8f;
// The regional counterparts of kDemandSplitTargets, in the same order; _SpreadJobs walks both with
// one index.
constexpr Uint32 kDemandWealthNeeds[] = {0x12010, 0x12020, 0x12030};

// Each entry takes its id and at least the four bytes of a reference or a float.
constexpr Uint32 kDemandEntryBytes = 8;

// The contribution table belongs to the process and not to one simulator, so it outlives a city
// and is filled again by building type as the next one opens.
struct sDemandContributions
{
    cVYRBuildingContributionTable table;
    // True once the table was emptied and its shutdown callback registered, which keeps a second
    // initialisation from registering another.
    bool prepared = false;
};

// A function-local static is built at its first use, so the table does not depend on the order in
// which global objects are built.
sDemandContributions& _DemandContributions()
{
    static sDemandContributions contributions;
    return contributions;
}

// Runs as the app's shutdown callback. Clearing the flag as well lets a later initialisation
// register the callback again.
void _DemandClearContributions(void*)
{
    sDemandContributions& contributions = _DemandContributions();
    contributions.table.clear();
    contributions.prepared = false;
}

bool _DemandLoadExemplar(const cKWPersistResourceKey& key, cKWRefPtr<cIKWExemplar>& out)
{
    cKWPersistResourceManagerPtr resources;
    // Emptied first, so that an exemplar the caller held before cannot pass for the one asked for
    // now.
    out.Reset();
    return resources && resources->GetResource(key, kKWExemplarIID, out.AsPPVoid(), 0, 0) && out;
}

// Truncated toward zero; a figure that no 32-bit number holds (a damaged save) gives its
// nearest bound, and one that is no number gives 0.
Sint32 _DemandTrunc(Float32 value)
{
    // Tested first: every comparison with NaN is false, so it would pass both bounds below and
    // reach a cast that has no defined result.
    if (std::isnan(value))
        return 0;
    // This is 2 to the power 31, the first float past the range. The next one below it is
    // 2147483520, which the cast still holds.
    if (value >= 2147483648.0f)
        return 0x7fffffff;
    if (value <= -2147483648.0f)
        return static_cast<Sint32>(0x80000000u);
    return static_cast<Sint32>(value);
}

// std::clamp(value, 0, 1), without the branch the compiler makes of it, which a census's
// percentages take at random. Only NaN, which no percentage gives, could come out otherwise.
Float32 _DemandUnitClamp(Float32 value)
{
#if defined(__x86_64__) || defined(_M_X64)
    // The order of the operands decides what NaN gives: the maximum answers its second operand, 0,
    // where std::clamp would hand the NaN on.
    return _mm_cvtss_f32(
        _mm_min_ss(_mm_max_ss(_mm_set_ss(value), _mm_setzero_ps()), _mm_set_ss(1.0f)));
#else
    return std::clamp(value, 0.0f, 1.0f);
#endif
}

// Checks an entry count before the caller loops over it, against a fixed maximum and, where the
// stream can tell, against the bytes left. A count of 100 needs at least 800 bytes.
bool _DemandReadCount(cIKWReadStream& stream, Uint32& count)
{
    Uint64 left = 0;
    if (!stream.ReadUint32(&count))
        return false;
    // The product is taken in 64 bits; in 32 bits a count of 0x20000000 times 8 would wrap to 0
    // and pass.
    if (count >= kVYRMaxReferenceCount ||
        (VYRGetBytesLeft(stream, left) && Uint64(count) * kDemandEntryBytes > left))
    {
        KWLogError("Error: cVYRDemandSimulator::Read : Count beyond the record (%08x)\n", count);
        return false;
    }
    return true;
}

// A lot counts from the start of its construction, so the step from constructing to occupied
// changes nothing.
bool _DemandOccupied(Uint32 state)
{
    return state == kVYRLotStateConstructing || state == kVYRLotStateOccupied;
}

template <size_t N>
bool _DemandListed(const Uint32 (&list)[N], Uint32 value)
{
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

// The property's floats over the array's first entries; the rest keep what they hold.
template <typename T, size_t N>
bool _DemandCopyArray(const cIKWPropertyHolder* set, Uint32 id, T (&out)[N])
{
    std::vector<T> values;
    bool found = false;
    // The branch is chosen at compile time because each getter takes a vector of its own element
    // type; the other call would not compile.
    if constexpr (std::is_same_v<T, Float32>)
        found = GetPropertyFloat32Array(set, id, values);
    else
        found = GetPropertyUint32Array(set, id, values);
    if (!found)
        return false;
    // A short array is reported and still used as far as it goes. The caller fills the array with
    // defaults beforehand, so the remaining entries hold those.
    if (values.size() < N)
        KWLogError("Error: cVYRDemandSimulator::_ReadTuningValues : Tuning array is short "
                   "(%08x)\n",
                   id);
    // The smaller of the two sizes bounds the copy both ways: a short property is not read past
    // its end, and a long one does not write past the array.
    std::copy_n(values.begin(), std::min(values.size(), N), out);
    return true;
}

// The curve of the property, or none without it.
void _DemandReadCurve(const cIKWPropertyHolder* set, Uint32 id,
                      std::unique_ptr<cVYRPiecewiseLinearCurve>& curve)
{
    const cIKWProperty* property = set->GetProperty(id);
    if (!property)
    {
        curve.reset();
        return;
    }
    // A curve that exists already is filled again in place when the tuning is read anew.
    if (!curve)
        curve = std::make_unique<cVYRPiecewiseLinearCurve>();
    curve->SetFromProperty(property);
}

// The ratio of a neighbour's figures of the type's second id to its first; 0.8 without the first.
Float32 _DemandNeighborRatio(cIVYRRegionalCity* neighbor, Uint32 type)
{
    // For type 0x1010 these are the figures 0x1010 and 0x1011. With 200 and 150 the ratio is 0.75;
    // a first figure of 0 or less takes the default and so never divides.
    const Sint32 p = neighbor->GetSharedValue(type);
    const Sint32 q = neighbor->GetSharedValue(type + 1);
    return p > 0 ? static_cast<Float32>(q) / static_cast<Float32>(p) : kDemandDefaultJobRatio;
}

template <typename T>
void _DemandTake(cKWRefPtr<T>& member, eVYRCitySubsystem which)
{
    // Only an empty member is filled, so a reference set earlier is kept.
    if (!member)
        member = VYRGetCachedCitySubsystemAs<T>(which);
}

} // namespace

cVYRDemandSimulator::cVYRDemandSimulator() = default;

cVYRDemandSimulator::~cVYRDemandSimulator() = default;

cIKWUnknown* cVYRDemandSimulator::Create()
{
    return static_cast<cIVYRDemandSimulator*>(new cVYRDemandSimulator());
}

// The table is shared by all simulators and changes when the tuning is read again, so a caller
// should not keep iterators into it.
const cVYRBuildingContributionTable& cVYRDemandSimulator::GetBuildingContributions()
{
    return _DemandContributions().table;
}

// Runs after Read when a city is loaded, which mbLoaded tells. The order of the steps matters:
// definitions, then the census state, the other subsystems, the tuning that asks them, the
// regional sums, and only then the messages.
void cVYRDemandSimulator::_OnInit()
{
    sDemandContributions& contributions = _DemandContributions();
    if (!contributions.prepared)
    {
        contributions.prepared = true;
        contributions.table.clear();
        // The callback is a plain function with no pointer to this object, so it can run after the
        // simulator is gone.
        if (cIVYRApp* app = VYRGetCachedApp())
            app->AddShutdownCallback(&_DemandClearContributions, nullptr);
    }
    // Must come before _ReadTuningValues, which drops every building pair whose demand does not
    // exist yet.
    _LoadDemandDefinitions();
    if (!mpCity)
        mpCity = VYRGetCity();
    // A new city starts with all its figures at 0, so its first census adds its whole totals. A
    // loaded city keeps what Read restored.
    if (!mbLoaded)
    {
        mOfficeBonus = mIndustryBonus = 0.0f;
        mCommercialConnectionScore = mIndustrialConnectionScore = 0.0f;
        _ResetCensusTotals(mPreviousCensusTotals);
    }
    // A census saved in progress goes on where the save left it, as in the city that never
    // closed; a walk that lies outside this city's cells starts again.
    const sCensusScan saved = mCensusScan;
    // A save holds the walk's state and position but not its bounds, so the bounds are worked out
    // again from the city and the rest is put back below if it is usable.
    mCensusScan = {};
    if (mpCity)
    {
        // The bounds are inclusive: a city 64 cells wide is walked from 0 to 63.
        mCensusScan.x1 = mpCity->GetCellCountX() - 1;
        mCensusScan.z1 = mpCity->GetCellCountZ() - 1;
    }
    // The position is compared with the bounds only for a census stopped in the middle of its
    // walk, stage 1 with state 1. Any other saved stage is taken up as it is.
    const bool resumed = mbLoaded && mbCensusRead &&
                         (mCensusStage != 1 || saved.state != 1 ||
                          (saved.x >= mCensusScan.x0 && saved.x <= mCensusScan.x1 &&
                           saved.z >= mCensusScan.z0 && saved.z <= mCensusScan.z1));
    if (resumed)
    {
        mCensusScan.state = saved.state;
        mCensusScan.x = saved.x;
        mCensusScan.z = saved.z;
    }
    else
    {
        if (mbLoaded && mbCensusRead)
            KWLogError("Warning: cVYRDemandSimulator::Init : The saved census walk lies outside "
                       "the city; a census starts again\n");
        // A loaded city without a usable census begins one at the next step; a new city rests in
        // stage 3 until the first new month.
        mCensusStage = mbLoaded ? 0 : 3;
    }
    // Cleared once used, so that a later initialisation does not take the same saved walk up
    // again.
    mbCensusRead = false;
    _DemandTake(mpLotLookup, kVYRSubsystemLotManager);
    _DemandTake(mpResidential, kVYRSubsystemResidentialSimulator);
    _DemandTake(mpBuildingDevelopment, kVYRSubsystemBuildingDevelopmentSimulator);
    _DemandTake(mpNeighbors, kVYRSubsystemNeighborsSimulator);
    // Needs both the demands and the building development simulator, whose building list it walks.
    _ReadTuningValues();
    // Sets the regional demands to the present sums outright, because what they hold so far may
    // come from a save.
    _SumRegionalDemands(true);
    _LimitDailySeries();
    // From here on messages arrive, and their handlers rely on the demands, the contribution table
    // and the neighbour lists filled above.
    mRegistrations.AddMessages(kDemandSimulatorMessages);
    mRegistrations.AddZurEvents(kDemandSimulatorEvents, "cVYRDemandSimulator",
                                kVYRZurModeEstablished);
    // Settles the regional corrections, and the start figures where those were left pending.
    PropagateDemands();
}

// Lets go of the other subsystems and the state of this city. The shared contribution table stays;
// the app's shutdown callback empties it.
void cVYRDemandSimulator::_OnShutdown()
{
    mpCity.Reset();
    mpLotLookup.Reset();
    mpResidential.Reset();
    mpBuildingDevelopment.Reset();
    mpNeighbors.Reset();
    mPreviousNeighbors.clear();
    mNeighbors.clear();
    _ReleaseDemands();
    mCensusScan = {};
    std::fill(std::begin(mCensusTotals), std::end(mCensusTotals), 0.0f);
    mModifierTuning.sizeCurve.reset();
    mModifierTuning.taxCurve.reset();
    mPreviousCensusTotals.clear();
}

void cVYRDemandSimulator::_ReleaseDemands()
{
    std::map<Uint32, cKWRefPtr<cIVYRDemand>> demands;
    // The map is emptied before any demand is shut down, so code that runs during a Shutdown finds
    // no demands here instead of a map in the middle of a loop.
    demands.swap(mDemands);
    // The sweep table holds bare pointers to these demands and must not be used again before it is
    // rebuilt.
    mbSweepTableStale = true;
    for (auto& [id, demand] : demands)
        demand->Shutdown();
}

// The pointer is borrowed: it holds only as long as the demand stays in mDemands, and it is null
// for an unknown id. Callers that ask again each time need not care about replaced demands.
cIVYRDemand* cVYRDemandSimulator::_Find(Uint32 id) const
{
    const auto it = mDemands.find(id);
    return it == mDemands.end() ? nullptr : it->second.get();
}

cIVYRDemand* cVYRDemandSimulator::GetDemand(Uint32 base, Uint32 offset)
{
    // Asking for a demand initialises the simulator if nothing has done so yet, since before that
    // the definitions are not loaded.
    if (!IsInitialised())
        Init();
    // Base and offset are simply added: 0x2010 with 0x10000 finds 0x12010.
    return _Find(base + offset);
}

bool cVYRDemandSimulator::AddDemand(cIVYRDemand* demand)
{
    // A null demand changes nothing and still answers true.
    if (!demand)
        return true;
    cKWRefPtr<cIVYRDemand> held(demand);
    cKWRefPtr<cIVYRDemand>& slot = mDemands[demand->GetDemandID()];
    // A different demand under the same id is shut down before it is replaced. Adding the same
    // object twice leaves it running.
    if (slot && slot != held)
        slot->Shutdown();
    slot = held;
    mbSweepTableStale = true;
    return true;
}

// Gives each demand's figure by its kind, supply for 1 and need for 2. Demands of any other kind
// are left out of the map.
void cVYRDemandSimulator::GetDemandValues(std::map<Uint32, Sint32>& out)
{
    out.clear();
    for (const auto& [id, demand] : mDemands)
        if (demand->GetKind() == 1)
            out[id] = _DemandTrunc(demand->GetSupply());
        else if (demand->GetKind() == 2)
            out[id] = _DemandTrunc(demand->GetNeed());
}

void cVYRDemandSimulator::_LoadDemandDefinitions()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWResourceKeyList> keys;
    if (!resources || !resources->GetResourceKeyListByType(keys.AsOutParam(), kKWExemplarType))
        return;
    // A key that two files hold is listed twice but defines its demand once.
    std::set<cKWPersistResourceKey> seen;
    for (Uint32 i = 0; i < keys->GetCount(); ++i)
    {
        const cKWPersistResourceKey* key = keys->GetKey(i);
        cKWRefPtr<cIKWExemplar> exemplar;
        // The key is noted as seen before its exemplar is loaded, so a key that fails to load is
        // not tried again either.
        if (!key || !seen.insert(*key).second || !_DemandLoadExemplar(*key, exemplar))
            continue;
        const cIKWPropertyHolder* definition = exemplar->GetPropertySet();
        Uint32 exemplarType = 0;
        // The key list covers every exemplar there is; only those whose type property marks a
        // demand definition go on.
        if (GetPropertyUint32(definition, kDemandExemplarTypeProperty, exemplarType) &&
            exemplarType == kDemandDefinitionExemplarType)
            _LoadDemandDefinition(key->instance, definition);
    }
}

void cVYRDemandSimulator::_LoadDemandDefinition(Uint32 defaultId,
                                                const cIKWPropertyHolder* definition)
{
    // Both the interface and the id are optional: without them the demand takes the standard
    // interface and the id of the exemplar's instance.
    Uint32 iid = kVYRDemandIID;
    GetPropertyUint32(definition, kDemandInterfaceProperty, iid);
    Uint32 id = defaultId;
    GetPropertyUint32(definition, kDemandIdProperty, id);
    cIVYRDemand* demand = _Find(id);
    bool fresh = true;
    // The demand exists already when a save restored it or an earlier definition made it. In a
    // loaded city it then keeps its figures, which the start values would overwrite.
    if (demand)
    {
        demand->Init();
        fresh = !mbLoaded;
    }
    else
    {
        cKWRefPtr<cIKWUnknown> answer;
        // A demand that cannot be made drops its whole definition, relations included.
        if (!_CreateDemand(id, iid, answer.AsOutParam()))
            return;
        demand = _Find(id);
    }
    Sint32 value = 0;
    if (fresh && GetPropertySint32(definition, kDemandStartSupplyProperty, value))
        demand->SetSupply(static_cast<Float32>(value));
    if (fresh && GetPropertySint32(definition, kDemandStartNeedProperty, value))
        demand->SetNeed(static_cast<Float32>(value));
    // The caps follow the definition in a restored demand too, so changed definitions reach old
    // cities.
    if (GetPropertySint32(definition, kDemandLowerCapProperty, value))
        demand->SetLowerCap(static_cast<Float32>(value));
    if (GetPropertySint32(definition, kDemandUpperCapProperty, value))
        demand->SetUpperCap(static_cast<Float32>(value));
    std::vector<Uint32> words;
    // Set here as well as in _CreateDemand, because an existing demand can gain relations without
    // a new one being made.
    mbSweepTableStale = true;
    // Each property is a flat list of target id and percentage: the words 0x2010 and 250 make one
    // relation to 0x2010 with weight 2.5.
    for (Uint32 relation : kDemandPairRelations)
        // A last id without its weight is no pair.
        if (GetPropertyUint32Array(definition, relation, words))
            for (size_t i = 0; i + 1 < words.size(); i += 2)
                mRelations.emplace(
                    id, sVYRDemandRelation{id, words[i], relation, words[i + 1] * kDemandPercent});
    for (Uint32 relation : kDemandListRelations)
        if (GetPropertyUint32Array(definition, relation, words))
            for (Uint32 other : words)
                mRelations.emplace(id, sVYRDemandRelation{id, other, relation, 1.0f});
    // Without the property the kind is 0, and neither the census nor the regional sums then add to
    // the demand.
    Uint8 kind = 0;
    GetPropertyUint8(definition, kDemandKindProperty, kind);
    demand->SetKind(kind);
}

// Makes a demand, gives it its id and enters it in the table, shutting down one that held the id
// before. On failure the table is unchanged.
bool cVYRDemandSimulator::_CreateDemand(Uint32 demandId, Uint32 iid, cIKWUnknown** out)
{
    cKWRefPtr<cIVYRDemand> demand;
    cIKWCOM* com = KWGetCOM();
    if (!com || !com->GetClassObject(kVYRDemandCID, kVYRDemandIID, demand.AsPPVoid()) || !demand)
        return false;
    demand->Init();
    demand->SetDemandID(demandId);
    void* answer = nullptr;
    // Asked before the demand enters the table, so one that lacks the wanted interface is shut
    // down and leaves no entry. The pointer answered carries its own reference, which passes to
    // the caller through out.
    if (!demand->QueryInterface(iid, &answer))
    {
        demand->Shutdown();
        return false;
    }
    *out = static_cast<cIKWUnknown*>(answer);
    cKWRefPtr<cIVYRDemand>& slot = mDemands[demandId];
    if (slot)
        slot->Shutdown();
    slot = demand;
    mbSweepTableStale = true;
    return true;
}

// Repeats whole sweeps until one passes nothing on, and answers false when kMaxSweeps did not
// suffice. Two demands that pass to each other at weight 0.5 do settle: a change of 8 halves each
// time, and the tenth pass, about 0.008, falls under the smallest change.
bool cVYRDemandSimulator::PropagateDemands()
{
    _BuildSweepTable();
    // The direct sweep is taken only if every demand and every relation target is a cVYRDemand;
    // one other implementation puts all of them on the interface sweep.
    for (Uint32 sweep = 0; sweep < kMaxSweeps; ++sweep)
        if (!(mbSweepOwnDemands ? _SweepOwnDemands() : _Sweep()))
            return true;
    // Weights whose cycle multiplies to 1 or more pass amounts round for ever.
    if (!mbReportedUnsettled)
    {
        // Reported once for each simulator, since relations that do not settle would otherwise
        // fill the log every day.
        mbReportedUnsettled = true;
        for (const auto& [id, demand] : mDemands)
            if (demand->GetPendingSupply() != 0.0f || demand->GetPendingNeed() != 0.0f)
                KWLogError("Error: cVYRDemandSimulator::_PropagateDemands : Relations of the "
                           "demand do not settle (%08x)\n",
                           id);
    }
    return false;
}

// Flattens the demands and their relations into arrays, so that a sweep looks nothing up by id.
// Each demand's entry holds the begin and end of its part of each array. The arrays hold bare
// pointers, so a change to mDemands or mRelations without the stale flag leaves them pointing at
// old objects.
void cVYRDemandSimulator::_BuildSweepTable()
{
    if (!mbSweepTableStale)
        return;
    mbSweepTableStale = false;
    mSweepDemands.clear();
    mSweepRelations.clear();
    mSweepPasses.clear();
    mSweepOthers.clear();
    mbSweepOwnDemands = true;
    const auto size = [](const auto& list) { return static_cast<Uint32>(list.size()); };
    // Demands and relations are both walked in ascending id, so one iterator over the relations
    // serves all demands in a single pass.
    auto relation = mRelations.begin();
    for (const auto& [id, held] : mDemands)
    {
        cVYRDemand* const own = dynamic_cast<cVYRDemand*>(held.get());
        // Each part begins at the present size of its array; its end is filled in once the
        // demand's relations are through.
        sSweepDemand entry{held.get(), size(mSweepRelations), 0, size(mSweepPasses),
                           0,          size(mSweepOthers),    0, false};
        mbSweepOwnDemands = mbSweepOwnDemands && own;
        // Passes over relations whose own demand is not in the table.
        for (; relation != mRelations.end() && relation->first < id; ++relation)
        {
        }
        for (; relation != mRelations.end() && relation->first == id; ++relation)
        {
            const sVYRDemandRelation& r = relation->second;
            // A sum without its target still replaces the demand's figures by the others'.
            if (r.relation == kVYRDemandRelationSum)
                entry.sum = true;
            cIVYRDemand* target = _Find(r.otherId);
            if (!target)
                continue;
            mSweepRelations.push_back({target, r.relation, r.weight});
            cVYRDemand* const ownTarget = dynamic_cast<cVYRDemand*>(target);
            mbSweepOwnDemands = mbSweepOwnDemands && ownTarget;
            // After the first demand of another class the direct arrays are not used, so only
            // mSweepRelations is filled further.
            if (!mbSweepOwnDemands)
                continue;
            // Amounts are passed through pointers straight to the pending figures. Saturations and
            // sums go to a list of their own, which changes no result, as they neither read nor
            // change anything pending.
            if (r.relation == kVYRDemandRelationSupplyToSupply)
                mSweepPasses.push_back({own->GetPendingSupplyPointer(),
                                        ownTarget->GetPendingSupplyPointer(), r.weight});
            else if (r.relation == kVYRDemandRelationSupplyToNeed)
                mSweepPasses.push_back(
                    {own->GetPendingSupplyPointer(), ownTarget->GetPendingNeedPointer(), r.weight});
            else if (r.relation == kVYRDemandRelationNeedToNeed)
                mSweepPasses.push_back(
                    {own->GetPendingNeedPointer(), ownTarget->GetPendingNeedPointer(), r.weight});
            else
                mSweepOthers.push_back({target, r.relation, r.weight});
        }
        entry.relationEnd = size(mSweepRelations);
        entry.passEnd = size(mSweepPasses);
        entry.otherEnd = size(mSweepOthers);
        mSweepDemands.push_back(entry);
    }
}

namespace
{

// What a saturation or a sum relation does in a sweep; it reads and changes no pending amount.
template <typename tDemand>
void _DemandSweepOther(tDemand* demand, tDemand* target, Uint32 relation, Float32& supplySum,
                       Float32& needSum)
{
    if (relation == kVYRDemandRelationSaturation)
    {
        // The floor of 0.01 keeps the division from meeting a supply of 0, and a negative need
        // counts as 0. Supply 200 with need 50 gives a saturation of 0.25; need 200 or more gives
        // 1.
        const Float32 a = std::max(demand->GetSupply(), kDemandSmallestChange);
        const Float32 b = std::max(demand->GetNeed(), 0.0f);
        target->SetSaturation(b >= a ? 1.0f : b / a);
    }
    else if (relation == kVYRDemandRelationSum)
    {
        supplySum += target->GetSupply();
        needSum += target->GetNeed();
    }
}

// Commits what the sweep left pending; a demand that sums others then takes their figures.
// True when that changed what it has pending.
template <typename tDemand>
bool _DemandCommitSwept(tDemand* demand, bool sum, Float32 supplySum, Float32 needSum)
{
    // Committed before the sums are compared, so that the difference is measured against the
    // demand's figures after this sweep.
    demand->CommitPending();
    if (!sum)
        return false;
    bool changed = false;
    // The difference is added as a pending change instead of being set, so that the demand's own
    // relations pass it on in the next sweep. If the others sum to 50 and the demand holds 45, 5
    // becomes pending.
    const Float32 supplyChange = supplySum - demand->GetSupply();
    const Float32 needChange = needSum - demand->GetNeed();
    // Differences too small to pass on are left, or rounding alone would ask for another sweep
    // each time.
    if (std::fabs(supplyChange) > kDemandSmallestChange)
    {
        demand->AddToSupply(supplyChange);
        changed = true;
    }
    if (std::fabs(needChange) > kDemandSmallestChange)
    {
        demand->AddToNeed(needChange);
        changed = true;
    }
    return changed;
}

} // namespace

// Goes through the demands by ascending id. An amount passed to a higher id is handled within the
// same sweep, while one passed to a lower id waits for the next, so true asks for another sweep.
bool cVYRDemandSimulator::_Sweep()
{
    bool changed = false;
    for (const sSweepDemand& entry : mSweepDemands)
    {
        cIVYRDemand* demand = entry.demand;
        Float32 supplySum = 0.0f;
        Float32 needSum = 0.0f;
        // Only a relation back to the demand itself changes what it has pending.
        Float32 pendingSupply = demand->GetPendingSupply();
        Float32 pendingNeed = demand->GetPendingNeed();
        for (Uint32 r = entry.relationBegin; r < entry.relationEnd; ++r)
        {
            const sSweepRelation& relation = mSweepRelations[r];
            cIVYRDemand* target = relation.target;
            switch (relation.relation)
            {
                case kVYRDemandRelationSupplyToSupply:
                case kVYRDemandRelationSupplyToNeed:
                case kVYRDemandRelationNeedToNeed:
                {
                    const bool fromNeed = relation.relation == kVYRDemandRelationNeedToNeed;
                    const Float32 v = relation.weight * (fromNeed ? pendingNeed : pendingSupply);
                    // The cut-off lets shrinking cycles come to an end; an amount this small is
                    // dropped, not kept for later.
                    if (std::fabs(v) <= kDemandSmallestChange)
                        break;
                    if (relation.relation == kVYRDemandRelationSupplyToSupply)
                        target->AddToSupply(v);
                    else
                        target->AddToNeed(v);
                    if (target == demand)
                    {
                        pendingSupply = demand->GetPendingSupply();
                        pendingNeed = demand->GetPendingNeed();
                    }
                    changed = true;
                    break;
                }
                default:
                    _DemandSweepOther(demand, target, relation.relation, supplySum, needSum);
                    break;
            }
        }
        // The commit stands first in the expression because, with changed already true, the short
        // circuit would skip it and leave the amounts pending.
        changed = _DemandCommitSwept(demand, entry.sum, supplySum, needSum) || changed;
    }
    return changed;
}

// Does the work of _Sweep on the concrete class, without a virtual call for each relation. Both
// must keep to the same rules, or the results would depend on which one runs.
bool cVYRDemandSimulator::_SweepOwnDemands()
{
    bool changed = false;
    for (const sSweepDemand& entry : mSweepDemands)
    {
        // Holds because the table allows this sweep only after a dynamic_cast succeeded for every
        // demand and target.
        cVYRDemand* demand = static_cast<cVYRDemand*>(entry.demand);
        // What the demand has pending is read as each relation passes it on: only a relation
        // back to the demand itself changes it.
        for (const sSweepPass *pass = mSweepPasses.data() + entry.passBegin,
                              *end = mSweepPasses.data() + entry.passEnd;
             pass != end; ++pass)
        {
            const Float32 v = pass->weight * *pass->source;
            if (std::fabs(v) <= kDemandSmallestChange)
                continue;
            *pass->pending += v;
            changed = true;
        }
        Float32 supplySum = 0.0f;
        Float32 needSum = 0.0f;
        // Runs after the passes, while the demand's own amounts are still uncommitted, so the
        // saturation reads the figures from before this sweep's commit.
        for (Uint32 r = entry.otherBegin; r < entry.otherEnd; ++r)
        {
            const sSweepRelation& relation = mSweepOthers[r];
            _DemandSweepOther(demand, static_cast<cVYRDemand*>(relation.target), relation.relation,
                              supplySum, needSum);
        }
        // As in _Sweep, the commit must stand before the flag so that it runs for each demand.
        changed = _DemandCommitSwept(demand, entry.sum, supplySum, needSum) || changed;
    }
    return changed;
}

// Also runs again when the type data changes, which is why the readers below put defaults back
// before they read.
void cVYRDemandSimulator::_ReadTuningValues()
{
    _ReadModifierTuning();
    if (!mpBuildingDevelopment)
        return;
    // The first call, without a buffer, only asks for the number of ids; the second fills the
    // buffer.
    Uint32 count = 0;
    mpBuildingDevelopment->GetBuildingIds(nullptr, count);
    std::vector<Uint32> ids(count);
    mpBuildingDevelopment->GetBuildingIds(ids.data(), count);
    // The second call may answer another count; no more ids are used than the buffer has room for.
    ids.resize(std::min<size_t>(count, ids.size()));
    for (Uint32 id : ids)
    {
        cKWPersistResourceKey key;
        if (mpBuildingDevelopment->GetBuildingKey(id, key))
            _BuildBuildingContributions(id, key);
    }
}

// Without the exemplar the tuning stays as it was. With it, each value goes back to its default
// first, so a property that has been taken out no longer counts.
void cVYRDemandSimulator::_ReadModifierTuning()
{
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!_DemandLoadExemplar(kDemandModifierTuningKey, exemplar))
        return;
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    sModifierTuning& tuning = mModifierTuning;
    _DemandReadCurve(set, kDemandSizeCurveProperty, tuning.sizeCurve);
    _DemandReadCurve(set, kDemandTaxCurveProperty, tuning.taxCurve);
    tuning.taxHistoryWindow = 90;
    GetPropertyUint32(set, kDemandTaxWindowProperty, tuning.taxHistoryWindow);
    std::fill(std::begin(tuning.connectionWeights), std::end(tuning.connectionWeights), 0.0f);
    _DemandCopyArray(set, kDemandConnectionWeightsProperty, tuning.connectionWeights);
    // A freshly built tuning supplies the default weights, so they are written down in one place
    // only.
    const sModifierTuning defaults;
    const std::pair<Uint32, Float32 sModifierTuning::*> weights[] = {
        {kDemandAirportCommercialProperty, &sModifierTuning::airportCommercialWeight},
        {kDemandSeaportIndustrialProperty, &sModifierTuning::seaportIndustrialWeight},
        {kDemandConnectionTrafficProperty, &sModifierTuning::connectionTrafficWeight},
        {kDemandAirportIndustrialProperty, &sModifierTuning::airportIndustrialWeight},
        {kDemandSeaportCommercialProperty, &sModifierTuning::seaportCommercialWeight},
    };
    for (const auto& [id, field] : weights)
    {
        tuning.*field = defaults.*field;
        GetPropertyFloat32(set, id, tuning.*field);
    }
    // With all weights at 100 the weighted workforce level comes out at 100, whatever the mix of
    // levels.
    std::fill(std::begin(mWorkforceLevelWeights), std::end(mWorkforceLevelWeights), 100u);
    _DemandCopyArray(set, kDemandLevelWeightsProperty, mWorkforceLevelWeights);
}

// Reads the size curve at the summed supplies; without a curve the factor is 1 and leaves taxes
// unscaled.
Float32 cVYRDemandSimulator::GetSizeFactor()
{
    if (!mModifierTuning.sizeCurve)
        return 1.0f;
    Float32 size = 0.0f;
    for (Uint32 id : kDemandSizeIds)
        if (const cIVYRDemand* demand = _Find(id))
            size += demand->GetSupply();
    return mModifierTuning.sizeCurve->Evaluate(size);
}

// Taxes leave a growth factor as it is where the tax curve reads 0, whatever the city's size:
// the first rate, in percent, at which the curve meets 0, else the rate nearest to it.
Float32 cVYRDemandSimulator::GetNeutralTaxRate()
{
    if (!mModifierTuning.taxCurve)
        return 0.0f;
    std::vector<cVYRPiecewiseLinearCurve::cPoint> points;
    mModifierTuning.taxCurve->GetPoints(points);
    if (points.empty())
        return 0.0f;
    Float32 nearest = points[0].first;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto [x, y] = points[i];
        if (y == 0.0f)
            return x;
        if (i > 0)
        {
            const auto [px, py] = points[i - 1];
            // Neither value is 0 here, as that would have returned above, so differing signs mean
            // a crossing and the divisor cannot be 0. Between 0.1 at rate 7 and -0.1 at rate 9,
            // the line meets 0 at 7 + 2 * 0.1 / 0.2 = 8.
            if ((py < 0.0f) != (y < 0.0f))
                return px + (x - px) * py / (py - y);
            // Reached when this stretch has no crossing; keeps the point whose value lies closest
            // to 0 as the answer of last resort.
            if (std::fabs(y) < std::fabs(mModifierTuning.taxCurve->Evaluate(nearest)))
                nearest = x;
        }
    }
    return nearest;
}

void cVYRDemandSimulator::_RefreshGrowthFactors()
{
    // The floor of 0.1 holds the reciprocal to at most 10 and keeps a size factor of 0 out of the
    // division.
    const Float32 reciprocal = 1.0f / std::max(GetSizeFactor(), 0.1f);
    auto* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    auto* history =
        VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse);
    auto* ordinances =
        VYRGetCachedCitySubsystemAs<cIVYROrdinanceSimulator>(kVYRSubsystemOrdinanceSimulator);
    cIVYRNation* nation = VYRNationSlot();
    const Uint32 now = driver ? driver->GetDate().GetDayNumber() : 0;
    // The day numbers are unsigned, so a young city starts the window at day 0 instead of
    // wrapping. On day 200 with a window of 90 it starts at day 110.
    const cPXDateValue from(
        now > mModifierTuning.taxHistoryWindow ? now - mModifierTuning.taxHistoryWindow : 0);
    for (const sDemandGrowthRow& row : kDemandGrowthRows)
    {
        cIVYRDemand* growth = _Find(kDemandGrowthOffset + row.type);
        if (!growth)
            continue;
        Float32 minimum = 0.0f;
        Float32 highest = 0.0f;
        Float32 average = 0.0f;
        // A series the warehouse cannot answer counts as no tax.
        if (!history || !driver ||
            !history->GetStatistics(row.taxHistoryId, from, driver->GetDate(), minimum, highest,
                                    average))
            highest = 0.0f;
        // The highest rate in the window counts, so a tax cut helps only once the old rate has
        // left the window. A recorded 85 reads the curve at 8.5.
        const Float32 tax = mModifierTuning.taxCurve
                                ? mModifierTuning.taxCurve->Evaluate(highest * 0.1f) * reciprocal
                                : 0.0f;
        const Float32 effect =
            ordinances ? ordinances->GetEffectProduct(row.ordinanceEffectId, 0) : 1.0f;
        // The ordinance effect is a product in which 1 means no change, so 1 is taken off before
        // the tax is added. An effect of 1.1 with a tax term of -0.05 gives about 0.05.
        growth->SetLocalFactor(effect - 1.0f + tax);
        const Float32 bonus = row.bonus == 1   ? mOfficeBonus
                              : row.bonus == 2 ? mIndustryBonus
                                               : 0.0f;
        // The nation's figure and the bonus are added, and without a nation the bonus stands
        // alone.
        growth->SetRegionalFactor((nation ? nation->GetRegionalDemand(row.type) : 0.0f) + bonus);
    }
}

void cVYRDemandSimulator::_UpdateConnectionScores()
{
    // The demands already hold the old scores within their supply, so only the difference is added
    // at the end. A score that goes from 12 to 15 adds 3.
    const Float32 oldCommercial = mCommercialConnectionScore;
    const Float32 oldIndustrial = mIndustrialConnectionScore;
    Float32 commercial = 0.0f;
    Float32 industrial = 0.0f;
    const sModifierTuning& tuning = mModifierTuning;
    if (mpNeighbors)
    {
        auto* traffic =
            VYRGetCachedCitySubsystemAs<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
        cVYRNeighborConnectionList connections;
        mpNeighbors->GetConnections(connections);
        Uint32 trafficSum = 0;
        for (const cKWRefPtr<cIVYRNeighborConnection>& connection : connections)
            if (connection && traffic &&
                _DemandListed(kDemandIndustrialConnectionTypes, connection->GetConnectionType()))
                trafficSum += traffic->GetConnectionTraffic(connection->GetPropertyHolder(),
                                                            kDemandConnectionTrafficIndex);
        // Works from the raw sum of traffic, unlike the commercial score, which grows with the
        // logarithm of its counts.
        industrial = static_cast<Float32>(trafficSum) * tuning.connectionTrafficWeight;
        std::map<Uint32, cVYRNeighborConnectionList> byType;
        for (Uint32 type : {1u, 2u, 3u, 6u, 7u, 8u, 10u, 11u, 12u})
            mpNeighbors->GetConnectionsOfType(type, byType[type]);
        // The distinct neighbours of the types that none of the earlier classes holds.
        std::set<cIVYRRegionalCity*> earlier;
        // With exclusive set, a neighbour counts only in the first class that reaches it, and each
        // class adds its members to the earlier ones when it is done. A neighbour joined by types
        // 3 and 8 counts for 3 only, as long as that class is asked first.
        const auto neighbors =
            [&byType, &earlier](std::initializer_list<Uint32> types, bool exclusive)
        {
            std::set<cIVYRRegionalCity*> members;
            for (Uint32 type : types)
                for (const cKWRefPtr<cIVYRNeighborConnection>& connection : byType[type])
                    if (cIVYRRegionalCity* city =
                            connection ? connection->GetNeighborCity() : nullptr)
                        if (!exclusive || !earlier.count(city))
                            members.insert(city);
            if (exclusive)
                earlier.insert(members.begin(), members.end());
            return members.size();
        };
        // Adds the number of connections to the number of distinct neighbours. Two neighbours on
        // three connections count 5. The floor of 1 makes an empty class add 0, where the
        // logarithm of 0 would be minus infinity.
        const auto count = [&byType](size_t members, std::initializer_list<Uint32> types)
        {
            for (Uint32 type : types)
                members += byType[type].size();
            return std::max(1.0f, static_cast<Float32>(members));
        };
        // The four exclusive counts must stay in this order, because each hides its neighbours
        // from the ones after it.
        const Float32 countA = count(neighbors({3, 12}, true), {3});
        const Float32 countB = count(neighbors({8}, true), {8});
        const Float32 countC = count(neighbors({2}, true), {2});
        const Float32 countD = count(neighbors({10}, true), {10});
        // The last two classes neither look at the earlier ones nor add to them, so their
        // neighbours may have been counted before.
        const Float32 countE = count(neighbors({1}, false), {1});
        const Float32 countF = count(neighbors({7, 11, 6}, false), {6, 7});
        const Float32* w = tuning.connectionWeights;
        commercial = (w[7] * std::log(countF) + w[1] * std::log(countE) + w[11] * std::log(countD) +
                      w[6] * std::log(countB) + w[2] * std::log(countA) + w[0] * std::log(countC)) *
                     kDemandLog2E;
    }
    const auto* airports =
        VYRGetCachedCitySubsystemAs<cIVYRAirportDeveloper>(kVYRSubsystemAirportDeveloper);
    const auto* seaports =
        VYRGetCachedCitySubsystemAs<cIVYRSeaportDeveloper>(kVYRSubsystemSeaportDeveloper);
    // Usage of airports and seaports counts even without neighbours, in which case it makes up the
    // whole score.
    const Float32 a = airports ? static_cast<Float32>(airports->GetTotalUsage()) : 0.0f;
    const Float32 s = seaports ? static_cast<Float32>(seaports->GetTotalUsage()) : 0.0f;
    commercial += a * tuning.airportCommercialWeight;
    industrial += a * tuning.airportIndustrialWeight;
    industrial += s * tuning.seaportIndustrialWeight;
    commercial += s * tuning.seaportCommercialWeight;
    mCommercialConnectionScore = commercial;
    mIndustrialConnectionScore = industrial;
    // Both industrial demands receive the full difference; it is not shared between them.
    for (Uint32 id : kDemandIndustrialScoreDemands)
        if (cIVYRDemand* demand = _Find(id))
            demand->AddToSupply(industrial - oldIndustrial);
    if (cIVYRDemand* demand = _Find(kDemandCommercialScoreDemand))
        demand->AddToSupply(commercial - oldCommercial);
}

void cVYRDemandSimulator::_ExchangeUnmetDemand()
{
    if (!mpBuildingDevelopment)
        return;
    // A copy without empty entries: the sort below reads a rate from each one, and the order of
    // mNeighbors stays as it was.
    cVYRRegionalCityList offers;
    for (const cKWRefPtr<cIVYRRegionalCity>& neighbor : mNeighbors)
        if (neighbor)
            offers.push_back(neighbor);
    Float32 taken[3] = {};
    auto* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    const Uint32 now = driver ? driver->GetDayNumber() : 0;
    const cVYRGrowthDeveloperRegistry* registry = mpBuildingDevelopment->GetDeveloperRegistry();
    if (!registry)
        return;
    for (const auto& [key, developer] : *registry)
    {
        const Uint32 type = developer ? developer->GetDeveloperId() : 0;
        cIVYRDemand* growth = developer ? developer->GetDemandRecord() : nullptr;
        // The sum is taken in 64 bits, so a very large last success day cannot wrap and let the
        // type through.
        if (!growth || Uint64(now) <= Uint64(mpBuildingDevelopment->GetLastSuccessDay(type)) +
                                          kDemandExchangeDays)
            continue;
        // What the city needs beyond its supply; a surplus is negative and ends here.
        Float32 unmet = growth->GetNeed() - growth->GetSupply();
        if (unmet < kDemandSmallestExchange)
            continue;
        // The lowest rate is asked first; equal rates keep the neighbours' order.
        std::stable_sort(
            offers.begin(), offers.end(),
            [type](const cKWRefPtr<cIVYRRegionalCity>& a, const cKWRefPtr<cIVYRRegionalCity>& b)
            { return 3.0f * a->GetTaxRate(type) < 3.0f * b->GetTaxRate(type); });
        cIVYRDemand* regional = _Find(type + kDemandRegionalOffset);
        for (const cKWRefPtr<cIVYRRegionalCity>& neighbor : offers)
        {
            if (unmet < kDemandSmallestExchange)
                break;
            // With 1250.7 unmet, a neighbour offering 3000 gives 1000, the next one offering 800
            // gives 250, and the 0.7 left over ends the loop.
            Float32 amount = std::min(static_cast<Float32>(neighbor->GetAvailableValue(type)),
                                      kDemandLargestOffer);
            if (amount > unmet)
                amount = std::trunc(unmet);
            // Written as a negated comparison so that an amount that is no number is passed over
            // too.
            if (!(amount >= kDemandSmallestExchange))
                continue;
            // The same amount goes to the neighbour's used value and to the regional demand,
            // because _SumRegionalDemands works the demand out from those used values.
            neighbor->AddUsedValue(type, amount);
            if (regional)
                regional->AddToSupply(amount);
            unmet -= amount;
            // Other zone groups still exchange demand but have no history series, and the check
            // keeps them out of the array.
            if (const Uint32 group = developer->GetZoneGroup(); group >= 1 && group <= 3)
                taken[group - 1] += amount;
            if (_DemandListed(kDemandWorkforceTypes, type))
                _SpreadWorkforce(neighbor.get(), type, amount);
            if (_DemandListed(kDemandJobTypes, type))
                _SpreadJobs(neighbor.get(), type, amount);
        }
    }
    // Recorded each time this point is reached, so a month without an exchange shows as 0 in the
    // history.
    if (auto* history =
            VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse))
        for (size_t i = 0; i < std::size(kDemandExchangeSeries); ++i)
            history->RecordValue(kDemandExchangeSeries[i], _DemandTrunc(taken[i]));
}

// Turns residents taken by a neighbour into workers and shares them out over the four levels in
// the proportions the neighbour already has.
void cVYRDemandSimulator::_SpreadWorkforce(cIVYRRegionalCity* neighbor, Uint32 type, Float32 amount)
{
    const Float32 workers =
        _DemandNeighborRatio(neighbor, type) * *neighbor->GetResidentialRatio() * amount;
    Float32 levels[4] = {};
    Float32 sum = 0.0f;
    for (Uint32 l = 0; l < 4; ++l)
    {
        // For type 0x1020 and the second level the id is 0x1020 + 0x1100 + 2 = 0x2122.
        levels[l] = static_cast<Float32>(neighbor->GetSharedValue(type + 0x1100 + l + 1));
        sum += levels[l];
    }
    // A neighbour without workforce figures gets all its workers at the first level; this also
    // keeps the sum from being 0 in the division.
    if (sum == 0.0f)
    {
        levels[0] += 1.0f;
        sum = 1.0f;
    }
    for (Uint32 l = 0; l < 4; ++l)
    {
        // With levels 30, 10, 0 and 0, 80 workers are shared as 60, 20, 0 and 0.
        const Float32 share = levels[l] * workers / sum;
        if (cIVYRDemand* demand = _Find(type + 0x1100 + l + 1 + kDemandRegionalOffset))
            demand->AddToSupply(share);
        neighbor->AddUsedValue(type + 0x1100 + l + 1, share);
    }
}

// Turns an amount taken by a neighbour into jobs, under the type's id plus one, and then into need
// for workers of each wealth.
void cVYRDemandSimulator::_SpreadJobs(cIVYRRegionalCity* neighbor, Uint32 type, Float32 amount)
{
    const Float32 jobs = _DemandNeighborRatio(neighbor, type) * amount;
    // For type 0x3110 this is 0x13111, and the neighbour's own figure is 0x3111.
    if (cIVYRDemand* demand = _Find(type + kDemandRegionalOffset + 1))
        demand->AddToSupply(jobs);
    neighbor->AddUsedValue(type + 1, jobs);
    Float32 split[4] = {};
    GetWealthSplit(split, type + 1, 0);
    for (Uint32 k = 0; k < 3; ++k)
    {
        // The split starts at index 1 while the id lists start at 0, hence k + 1.
        if (cIVYRDemand* demand = _Find(kDemandWealthNeeds[k]))
            demand->AddToNeed(split[k + 1] * jobs);
        neighbor->AddUsedValue(kDemandSplitTargets[k], split[k + 1] * jobs);
    }
}

// Reads what a building of this type adds to each demand and replaces the type's earlier list as a
// whole. The demands must be loaded first, as pairs with an unknown demand are dropped.
void cVYRDemandSimulator::_BuildBuildingContributions(Uint32 buildingTypeId,
                                                      const cKWPersistResourceKey& key)
{
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!_DemandLoadExemplar(key, exemplar))
        return;
    const cIKWPropertyHolder* building = exemplar->GetPropertySet();
    std::vector<sVYRBuildingContribution> list;
    const auto addPairs = [&](Uint32 pairsId, Uint32 overridesId, bool supply)
    {
        std::vector<Uint32> pairs;
        std::vector<Float32> overrides;
        if (!GetPropertyUint32Array(building, pairsId, pairs))
            return;
        const bool overridden = GetPropertyFloat32Array(building, overridesId, overrides);
        // A pair without both words, or without its override, declares nothing.
        for (size_t i = 0; 2 * i + 1 < pairs.size(); ++i)
        {
            if ((overridden && i >= overrides.size()) || !_Find(pairs[2 * i]))
                continue;
            const Float32 amount =
                overridden ? overrides[i] : static_cast<Float32>(pairs[2 * i + 1]);
            // An entry carries either a supply or a need and has 0 for the other, which
            // _ApplyBuildingContribution skips.
            list.push_back({pairs[2 * i], supply ? amount : 0.0f, supply ? 0.0f : amount});
        }
    };
    addPairs(kDemandNeedPairsProperty, kDemandNeedOverridesProperty, false);
    addPairs(kDemandSupplyPairsProperty, kDemandSupplyOverridesProperty, true);
    if (!list.empty())
        _DemandContributions().table[buildingTypeId] = std::move(list);
}

void cVYRDemandSimulator::_ApplyBuildingContribution(Uint32 buildingTypeId, bool add, Float32 scale)
{
    const cVYRBuildingContributionTable& table = _DemandContributions().table;
    const auto it = table.find(buildingTypeId);
    if (it == table.end())
        return;
    // Removing is adding with the sign turned, so a building leaves nothing behind if it goes with
    // the scale it came with and its entry in the table has not changed.
    const Float32 factor = add ? scale : -scale;
    for (const sVYRBuildingContribution& entry : it->second)
    {
        cIVYRDemand* demand = _Find(entry.demandId);
        if (!demand)
            continue;
        if (entry.supply != 0.0f)
            demand->AddToSupply(factor * entry.supply);
        if (entry.need != 0.0f)
            demand->AddToNeed(factor * entry.need);
    }
}

// Adds or takes away the building's capacity for the development type of its purpose and wealth. A
// type without a capacity adds 0.
void cVYRDemandSimulator::_AddBuildingCapacity(Uint32 buildingTypeId, Uint32 wealth, bool add)
{
    const sVYRBuildingRecord* record =
        mpBuildingDevelopment ? mpBuildingDevelopment->FindBuildingRecord(buildingTypeId) : nullptr;
    if (!record || record->purpose == 0)
        return;
    const Uint32 type = mpBuildingDevelopment->GetDemandId(record->purpose, wealth);
    const auto it = record->capacities.find(type);
    const Float32 capacity = it == record->capacities.end() ? 0.0f : it->second;
    if (cIVYRDemand* demand = _Find(type))
        demand->AddToSupply(add ? capacity : -capacity);
}

void cVYRDemandSimulator::UpdateBuildingContribution(Uint32 buildingTypeId, const Float32* oldScale,
                                                     const Float32* newScale)
{
    // Equal scales are left out, since they would only add and remove the same amounts.
    if (!oldScale || !newScale || *oldScale == *newScale)
        return;
    // The old share goes and the new one comes as pending amounts that add up: for a supply of 40,
    // going from 0.5 to 0.75 gives -20 and +30, so 10 more.
    _ApplyBuildingContribution(buildingTypeId, false, *oldScale);
    _ApplyBuildingContribution(buildingTypeId, true, *newScale);
}

void cVYRDemandSimulator::_OnStateChanged(cIKWMessage* message)
{
    const bool occupied = _DemandOccupied(message->GetData2());
    // Only a lot that enters or leaves the occupied states matters; other changes would count a
    // building twice or take it away twice.
    if (_DemandOccupied(message->GetData1()) == occupied)
        return;
    cKWRefPtr<cIVYRLot> lot;
    message->GetObject(2, kVYRLotIID, lot.AsPPVoid());
    Uint32 buildingTypeId = message->GetData3();
    // The type sent with the message comes first, and the lot is asked only when the message has
    // none.
    if (buildingTypeId == 0 && lot)
        buildingTypeId = lot->GetBuildingTypeId(true);
    if (buildingTypeId == 0)
        return;
    if (cIVYRBuildingOccupant* building = lot ? lot->GetBuilding() : nullptr)
    {
        bool ignore = false;
        // A building can opt out by this property and then changes neither contributions nor
        // capacity, in both directions alike.
        if (GetPropertyBool(building->GetOccupant()->GetPropertyHolder(),
                            kDemandIgnoreStateProperty, ignore) &&
            ignore)
            return;
    }
    _ApplyBuildingContribution(buildingTypeId, occupied, 1.0f);
    _AddBuildingCapacity(buildingTypeId, message->GetData4(), occupied);
}

// Keeps each regional demand equal to what the reachable cities use. With reset it is brought to
// the present sum; otherwise it gets the difference between the cities reachable now and those at
// the last call.
void cVYRDemandSimulator::_SumRegionalDemands(bool reset)
{
    cVYRRegionalCityList reachable;
    if (mpNeighbors)
    {
        mpNeighbors->GetReachableCities(reachable, 0);
        mpNeighbors->GetConnectedNeighbors(mNeighbors, 0);
    }
    // The current city can be among the reachable ones and is left out, because its own figures
    // are not regional.
    cKWRefPtr<cIVYRRegionalCity> self;
    if (cIVYRApp* app = VYRGetCachedApp())
        if (cIKWUnknown* record = app->GetCurrentRegionalCity())
            record->QueryInterface(kVYRRegionalCityIID, self.AsPPVoid());
    const auto sum = [&self](const cVYRRegionalCityList& cities, Uint32 id)
    {
        Float32 total = 0.0f;
        for (const cKWRefPtr<cIVYRRegionalCity>& city : cities)
            if (city && city != self)
                total += static_cast<Float32>(city->GetUsedValue(id));
        return total;
    };
    for (const auto& [id, demand] : mDemands)
    {
        const Uint32 kind = demand->GetKind();
        cIVYRDemand* regional = _Find(id + kDemandRegionalOffset);
        if ((kind != 1 && kind != 2) || !regional)
            continue;
        const Float32 now = sum(reachable, id);
        // On a reset the pending part is subtracted too, as it will still be committed. With a sum
        // of 500, a supply of 430 and 20 pending, 50 is added and the demand ends at 500.
        if (kind == 1)
            regional->AddToSupply(now - (reset
                                             ? regional->GetSupply() + regional->GetPendingSupply()
                                             : sum(mPreviousNeighbors, id)));
        else
            regional->AddToNeed(now - (reset ? regional->GetNeed() + regional->GetPendingNeed()
                                             : sum(mPreviousNeighbors, id)));
    }
    // Moved only after the loop, which needs both the new and the previous list for its
    // differences.
    mPreviousNeighbors = std::move(reachable);
}

void cVYRDemandSimulator::GetWealthSplit(Float32 (&out)[4], Uint32 demandId, Uint32 offset)
{
    // Entries 1 to 3 are cleared and stay 0 if there is no exemplar; entry 0 is never written, so
    // callers should not read it.
    std::fill_n(out + 1, 3, 0.0f);
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!_DemandLoadExemplar({kKWExemplarType, kDemandSplitGroup, demandId + offset}, exemplar))
        return;
    std::vector<Uint32> pairs;
    GetPropertyUint32Array(exemplar->GetPropertySet(), kVYRDemandRelationSupplyToNeed, pairs);
    // Pairs of target id and percentage: 0x2010 with 50 and 0x2020 with 25 give 0.5 and 0.25 in
    // entries 1 and 2. Other targets are ignored, and the last pair for a target wins.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        for (int level = 0; level < 3; ++level)
            if (pairs[i] == offset + kDemandSplitTargets[level])
                out[level + 1] = pairs[i + 1] * kDemandPercent;
}

Sint32 cVYRDemandSimulator::GetWorkforceFor(Uint32 demandId)
{
    // These ids stand for residents and not for jobs, so no workforce is worked out for them.
    if (_DemandListed(kDemandResidentIds, demandId))
        return 0;
    Float32 split[4] = {};
    GetWealthSplit(split, demandId, 0);
    const cIVYRDemand* demand = _Find(demandId);
    const Float32 supply = demand ? demand->GetSupply() : 0.0f;
    // The fractions need not add up to 1: a supply of 1000 with 0.5 and 0.25 needs 750 workers.
    return _DemandTrunc(supply * (split[1] + split[2] + split[3]));
}

Uint32 cVYRDemandSimulator::GetPopulationCount(Uint32 populationId)
{
    // Held at 0 from below, because a negative figure would turn into a huge unsigned one.
    return static_cast<Uint32>(std::max(GetWorkforceFor(populationId), 0));
}

void cVYRDemandSimulator::_LimitDailySeries()
{
    if (auto* history =
            VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse))
        for (const sDemandSeries& series : kDemandDailySeries)
            history->SetSeriesLimit(series.historyId, 1);
}

void cVYRDemandSimulator::_DailyRecord()
{
    // Comes first and runs even without a history, so that the day's changes are committed and the
    // figures recorded include them.
    PropagateDemands();
    auto* history =
        VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse);
    if (!history)
        return;
    for (const sDemandSeries& series : kDemandDailySeries)
        if (const cIVYRDemand* demand = _Find(series.demandId))
            history->RecordValue(series.historyId, _DemandTrunc(demand->GetValue()));
}

// One static object, so all simulators share the tuning, and it carries over from one slice to the
// next.
cVYRZurTimeSliceTuning& cVYRDemandSimulator::GetCensusTuning()
{
    static cVYRZurTimeSliceTuning tuning;
    return tuning;
}

void cVYRDemandSimulator::_ResetCensusTotals(std::map<Uint32, Float32>& totals)
{
    // Every census key gets an entry, also those the city has no lots for.
    totals.clear();
    for (Uint32 key : kDemandCensusKeys)
        totals[key] = 0.0f;
}

// Takes the census one step further. Stage 0 starts it, 1 counts lots over as many slices as it
// needs, 2 records the history and 3 waits for the next month. The counting stage keeps its place
// in mCensusScan and mCensusTotals, both of which are saved.
void cVYRDemandSimulator::_CensusStep(Uint32 milliseconds)
{
    switch (mCensusStage)
    {
        case 0:
            _RefreshGrowthFactors();
            std::fill(std::begin(mCensusTotals), std::end(mCensusTotals), 0.0f);
            mCensusScan.x = mCensusScan.x0;
            mCensusScan.z = mCensusScan.z0;
            // State 0 is a walk not yet begun, 1 one under way and 2 one that is done. An empty
            // city is done from the start.
            mCensusScan.state =
                mCensusScan.x0 > mCensusScan.x1 || mCensusScan.z0 > mCensusScan.z1 ? 2 : 0;
            mCensusStage = 1;
            [[fallthrough]];
        case 1:
        {
            // The slice number stamps the cached building types, so that entries from earlier
            // slices do not count. When it wraps, all stamps go to 0 and it starts at 1, or very
            // old entries would look current.
            if (++mCensusSlice == 0)
            {
                for (sCensusType& type : mCensusTypes)
                    type.slice = 0;
                mCensusSlice = 1;
            }
            // The slice length is signed, so a larger figure is held at its greatest value.
            const Sint32 slice = static_cast<Sint32>(std::min<Uint32>(milliseconds, 0x7fffffff));
            // A false answer means the time ran out before the last cell; the walk goes on from
            // there at the next step.
            if (!VYRRunZurTimeSliceInRuns(slice, GetCensusTuning(),
                                          [this](Uint32 cells) { return _CountCensusRun(cells); }))
                return;
            // Leaves the changes pending; the history is recorded in a later step and reads the
            // supplies as they are then.
            _ApplyCensus();
            mCensusStage = 2;
            break;
        }
        case 2:
            _RecordCensus();
            mCensusStage = 3;
            break;
        default:
            break;
    }
}

// Counts the lots at the next cells of the walk and answers how many cells it covered, which is
// fewer than asked at the end of the city and 0 once it is done. Lots are gathered first, then
// resolved to a type, then counted.
Uint32 cVYRDemandSimulator::_CountCensusRun(Uint32 cells)
{
    sCensusScan& scan = mCensusScan;
    const Sint32 width = scan.x1 >= scan.x0 ? scan.x1 - scan.x0 + 1 : 0;
    if (scan.state == 2 || width == 0)
        return 0;
    // The run's cells from the one the walk moves to next, as the part of a row up to its end,
    // whole rows, and the start of a row.
    Sint32 x = scan.x;
    Sint32 z = scan.z;
    // In state 1 the stored position is the last cell already covered, so the walk moves one on;
    // in state 0 it is the first cell itself.
    if (scan.state == 1 && ++x > scan.x1)
    {
        x = scan.x0;
        ++z;
    }
    // The lots anchored at the run's cells, in walk order with their cells. The lists hold room
    // for a lot at each of the run's cells, so that the loops write without a check.
    cIVYRZoneDeveloper* lookup = mpLotLookup.get();
    // The lists only grow, so later runs of the same size allocate nothing.
    if (mCensusLots.size() < cells)
    {
        mCensusLots.resize(cells);
        mCensusCounts.resize(cells);
    }
    sCensusLot* const lots = mCensusLots.data();
    sCensusLot* found = lots;
    Uint32 count = 0;
    while (count < cells && z <= scan.z1)
    {
        // Each round takes a rectangle of cells. With 64 cells a row, 200 cells from x = 60 are
        // taken as the 4 that end the row, then 3 whole rows, then 4 of the next row.
        const Uint32 left = cells - count;
        Sint32 lastX = scan.x1;
        Sint32 lastZ = z;
        if (x == scan.x0 && left >= static_cast<Uint32>(width))
            lastZ =
                std::min(scan.z1, z + static_cast<Sint32>(left / static_cast<Uint32>(width)) - 1);
        else
            lastX = static_cast<Sint32>(std::min<Sint64>(scan.x1, Sint64{x} + left - 1));
        // Without the lot lookup the walk still covers its cells and finds nothing.
        if (lookup)
            for (Sint32 rowZ = z; rowZ <= lastZ; ++rowZ)
            {
                // Most cells hold no lot: four a round cut the loop's own steps beside the calls.
#pragma GCC unroll 4
                for (Sint32 cellX = x; cellX <= lastX; ++cellX)
                    if (cIVYRLot* lot = lookup->GetLot(cellX, rowZ, true))
                    {
                        // What a count reads of a lot lies within its first 64 bytes, which
                        // may straddle lines; they are asked for while the run is walked.
                        __builtin_prefetch(lot);
                        __builtin_prefetch(reinterpret_cast<const char*>(lot) + 63);
                        *found++ = {lot, cellX, rowZ};
                    }
            }
        count += static_cast<Uint32>((lastX - x + 1) * (lastZ - z + 1));
        // The position is stored after every round, so a census stopped or saved between runs goes
        // on behind this cell.
        scan.state = 1;
        scan.x = lastX;
        scan.z = lastZ;
        x = lastX + 1;
        z = lastZ;
        if (x > scan.x1)
        {
            x = scan.x0;
            ++z;
        }
    }
    if (count < cells)
    {
        // Walked past the last row, as a step beyond the last cell leaves the walk.
        scan.state = 2;
        scan.x = scan.x0;
        scan.z = z;
    }
    // First what each lot counts as, with its figure's grid cell asked for ahead; then the
    // counts, in walk order. Neighbouring lots are mostly of one building type and wealth, so
    // the last one's is tried first.
    sCensusCount* const counts = mCensusCounts.data();
    sCensusCount* next = counts;
    // No lot counted has building type 0, so the first one looks its type up.
    const sCensusType* type = nullptr;
    Uint32 typeId = 0;
    Uint32 typeWealth = 0;
    // A generic lambda, compiled once for the concrete lot class and once for the interface, so
    // both go by the same rules.
    const auto take = [&](const auto* lot, const sCensusLot& at)
    {
        // Constructing lots count as well: the lot calls states 2 and 3 developed.
        if (!lot->IsDeveloped())
            return;
        const Uint32 buildingTypeId = lot->GetBuildingTypeId(true);
        if (!buildingTypeId)
            return;
        const Uint32 wealth = lot->GetLevel();
        if (buildingTypeId != typeId || wealth != typeWealth)
        {
            type = &_CensusType(buildingTypeId, wealth, *lot);
            typeId = buildingTypeId;
            typeWealth = wealth;
        }
        // A total equal to the number of keys marks a type the census leaves out; it must never
        // reach the array index in _CountLot.
        if (type->total == kCensusKeyCount)
            return;
        const Sint16* percent = nullptr;
        if (type->percentages)
        {
            // The shift takes a lot's cell to the coarser cell of the grid: with a shift of 2,
            // cell 13 reads row or column 3.
            percent = &type->percentages[at.x >> type->shift][at.z >> type->shift];
            __builtin_prefetch(percent);
        }
        *next++ = {percent, at.x, at.z, type->total, type->capacity, type->residential};
    };
    // The city's own lots are read without a virtual call for each question; any other lot
    // through its interface, by the same steps.
    for (const sCensusLot* at = mpBuildingDevelopment ? lots : found; at != found; ++at)
        if (typeid(*at->lot) == typeid(cVYRLot))
            take(static_cast<const cVYRLot*>(at->lot), *at);
        else
            take(at->lot, *at);
    cIVYRResidentialSimulator* const residential = mpResidential.get();
    for (const sCensusCount* counted = counts; counted != next; ++counted)
        _CountLot(*counted, residential);
    return count;
}

void cVYRDemandSimulator::_ResolveCensusType(sCensusType& type, Uint32 buildingTypeId,
                                             Uint32 wealth, const cIVYRLot& lot)
{
    type = {};
    type.slice = mCensusSlice;
    type.buildingTypeId = buildingTypeId;
    type.wealth = wealth;
    // Set before anything can return, so every early way out leaves the type marked as not
    // counted. The stamp above keeps that answer for the slice too, and the type is not looked up
    // again for each lot.
    type.total = kCensusKeyCount;
    const sVYRBuildingRecord* record = mpBuildingDevelopment->FindBuildingRecord(buildingTypeId);
    if (!record)
        return;
    const Uint32 purpose = record->purpose;
    type.residential = purpose == kDemandResidentialPurpose;
    if (!type.residential && !_DemandListed(kDemandJobPurposes, purpose))
        return;
    // Other wealths and job types have no census key.
    if (type.residential && (wealth < 1 || wealth > 3))
        return;
    type.developmentType = mpBuildingDevelopment->GetDemandId(purpose, wealth);
    // A job key is the development type plus one. Type 0x4200 gives 0x4201, at position 6 of the
    // list, so its total goes to census index 15 + 6 = 21.
    const Uint32* job =
        std::find(std::begin(kDemandJobKeys), std::end(kDemandJobKeys), type.developmentType + 1);
    // Wealth 1 to 3 takes census index 0 to 2, where the residents' keys stand.
    if (type.residential)
        type.total = wealth - 1;
    else if (job != std::end(kDemandJobKeys))
        type.total = kDemandCensusFirstJob + static_cast<Uint32>(job - kDemandJobKeys);
    else
        return;
    const cIVYRGrowthDeveloper* developer =
        mpBuildingDevelopment->GetDeveloper(type.developmentType);
    if (cIVYRZurGridSint16* percentages = developer ? developer->GetDesirabilityGrid() : nullptr)
    {
        // A bare pointer into the grid's rows, borrowed from the developer; the slice stamp limits
        // how long it is used.
        type.percentages = percentages->GetRows().data();
        type.shift = percentages->GetCellSizeShift();
    }
    // A developed lot holds its building type's capacity, so the first lot answers for all.
    type.capacity = lot.GetTypeCapacity(type.developmentType, false);
}

inline void cVYRDemandSimulator::_CountLot(const sCensusCount& counted,
                                           cIVYRResidentialSimulator* residential)
{
    // The residents are asked first, so that no figure worked out before has to be kept in
    // memory across the calls.
    Float32 workforceShare = 0.0f;
    // Without the residential simulator the level stays 1 and the workforce share 0, so residents
    // count but add no workers.
    Sint32 level = 1;
    if (counted.residential && residential)
    {
        residential->GetWorkforceShare(workforceShare, counted.x, counted.z);
        // The cast to eight bits keeps the index within the 256 entries of the table whatever the
        // level reads.
        level = kDemandLevels[static_cast<Uint8>(
            _DemandTrunc(residential->GetLevelAt(counted.x, counted.z)))];
    }
    // Without a desirability figure the share is 0 and the lot adds nothing. At 75 percent, a
    // capacity of 120 gives 90 people.
    const Float32 share =
        counted.percent ? _DemandUnitClamp(*counted.percent * kDemandPercent) : 0.0f;
    const Float32 people = counted.capacity * share;
    // Four levels follow each other for every wealth: wealth 2 has total 1, so at level 3 the
    // index is 3 + 4 * 1 + 2 = 9, key 0x2123. With 90 people and a share of 0.5, 45 workers are
    // added.
    if (counted.residential)
        mCensusTotals[kDemandCensusFirstWorkforce + 4 * counted.total +
                      static_cast<Uint32>(level - 1)] += people * workforceShare;
    mCensusTotals[counted.total] += people;
}

// Hands the demands the change since the last census and not the total, so that what buildings and
// regions added to the same figures stays in place.
void cVYRDemandSimulator::_ApplyCensus()
{
    // The totals are an array sized in the class, so a key added to the list without the constant
    // stops the build here.
    static_assert(std::size(kDemandCensusKeys) == kCensusKeyCount);
    for (size_t k = 0; k < std::size(kDemandCensusKeys); ++k)
    {
        const Uint32 key = kDemandCensusKeys[k];
        const Float32 total = mCensusTotals[k];
        Float32& previous = mPreviousCensusTotals[key];
        const Float32 change = total - previous;
        cIVYRDemand* demand = _Find(key);
        // A missing demand leaves its previous total alone, so nothing is lost: once the demand
        // exists, the next census adds the whole difference.
        if (change == 0.0f || !demand)
            continue;
        if (demand->GetKind() == 1)
            demand->AddToSupply(change);
        else if (demand->GetKind() == 2)
            demand->AddToNeed(change);
        previous = total;
    }
}

// Writes the finished census to the history from the demands' committed figures, not from the
// census totals.
void cVYRDemandSimulator::_RecordCensus()
{
    auto* history =
        VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse);
    if (!history)
        return;
    const auto supply = [this](Uint32 id)
    {
        const cIVYRDemand* demand = _Find(id);
        return demand ? demand->GetSupply() : 0.0f;
    };
    for (const sDemandSeries& series : kDemandResidentSeries)
        history->RecordValue(series.historyId, _DemandTrunc(supply(series.demandId)));
    // The sums wrap as the unsigned figures they are taken as.
    const auto recordJobs = [&](const auto& list, Uint32 sumSeries)
    {
        // Summed as unsigned, because overflow has no defined result in a signed sum.
        Uint32 sum = 0;
        for (const sDemandSeries& series : list)
        {
            const Sint32 workforce = GetWorkforceFor(series.demandId);
            history->RecordValue(series.historyId, workforce);
            sum += static_cast<Uint32>(workforce);
        }
        history->RecordValue(sumSeries, static_cast<Sint32>(sum));
        return sum;
    };
    const Uint32 commercial = recordJobs(kDemandCommercialSeries, kDemandCommercialSumSeries);
    const Uint32 industrial = recordJobs(kDemandIndustrialSeries, kDemandIndustrialSumSeries);
    const cIVYRDemand* jobs = _Find(kDemandJobsDemand);
    const Float32 need = jobs ? jobs->GetNeed() : 0.0f;
    history->RecordValue(kDemandJobsNeedSeries, _DemandTrunc(need));
    // The need for jobs less the workforce both groups take; a surplus of jobs is recorded as 0.
    const Float32 unmet =
        need - static_cast<Float32>(commercial) - static_cast<Float32>(industrial);
    history->RecordValue(kDemandUnmetJobsSeries, _DemandTrunc(std::max(0.0f, unmet)));
    Sint64 people = 0;
    Uint64 weighted = 0;
    for (size_t i = 0; i < std::size(kDemandWorkforceKeys); ++i)
    {
        const Sint32 value = _DemandTrunc(supply(kDemandWorkforceKeys[i]));
        people += value;
        // Each product is taken in 32 bits and wraps there before it goes into the 64-bit sum.
        weighted += static_cast<Uint32>(mWorkforceLevelWeights[i] * static_cast<Uint32>(value));
    }
    // The average weight by head: 30 workers at 100 and 10 at 200 give 5000 / 40 = 125. Without
    // workers it is 0, which keeps the division from failing.
    const Sint64 level = people != 0 ? static_cast<Sint64>(weighted) / people : 0;
    history->RecordValue(kDemandWeightedLevelSeries,
                         static_cast<Sint32>(static_cast<Uint32>(static_cast<Uint64>(level))));
}

// Every message counts as handled, known or not, so the answer is true in each case.
bool cVYRDemandSimulator::DoMessage(cIKWMessage* message)
{
    switch (message->GetType())
    {
        case kMessageStateChanged:
            _OnStateChanged(message);
            break;
        case kVYRMessageNeighborConnectionAdded:
        case kVYRMessageNeighborConnectionRemoved:
            _SumRegionalDemands(false);
            break;
        case kVYRMessagePreSave:
            // Nothing pending is left for the save.
            PropagateDemands();
            // Goes on where a first call that used up its sweeps stopped; if that one settled,
            // this call finds nothing to pass and ends after a sweep.
            PropagateDemands();
            break;
        case kVYRMessageTypeIngredChangesMade:
            _ReadTuningValues();
            break;
        case kVYRMessageZurBegin:
            for (const auto& [id, demand] : mDemands)
                demand->AnnounceValue();
            break;
        case kVYRMessageZurNewDay:
            // Comes before _DailyRecord, whose propagation then commits what a finished count has
            // just added.
            _CensusStep(kDemandCensusDayMilliseconds);
            _DailyRecord();
            break;
        case kVYRMessageZurNewMonth:
            // The scores and the exchange only add pending amounts, which the next propagation
            // settles.
            _UpdateConnectionScores();
            _ExchangeUnmetDemand();
            // A census still under way is not started over; it runs to its end, and the new one
            // waits for a later month.
            if (mCensusStage == 3)
                mCensusStage = 0;
            break;
        case kVYRMessageZurIdle:
            // The idle message says itself how many milliseconds may be used.
            _CensusStep(message->GetData3());
            break;
        default:
            break;
    }
    return true;
}

// The order and widths must match Read exactly, and any change to them needs a higher version
// number with a branch for the older ones there.
bool cVYRDemandSimulator::Write(cIKWWriteStream& stream)
{
    if (stream.IsFailed())
        return false;
    stream.WriteUint16(kVYRDemandSimulatorVersion);
    for (Float32 value :
         {mOfficeBonus, mIndustryBonus, mCommercialConnectionScore, mIndustrialConnectionScore})
        stream.WriteFloat32(value);
    stream.WriteUint32(static_cast<Uint32>(mDemands.size()));
    for (const auto& [id, demand] : mDemands)
    {
        stream.WriteUint32(id);
        VYRWriteObjectRef(stream, demand.get());
    }
    stream.WriteUint32(static_cast<Uint32>(mPreviousCensusTotals.size()));
    for (const auto& [key, total] : mPreviousCensusTotals)
    {
        stream.WriteUint32(key);
        stream.WriteFloat32(total);
    }
    // The census in progress: its stage, where its walk stands and what it has counted so far.
    stream.WriteUint32(mCensusStage);
    // The walk's bounds are not written; _OnInit works them out from the city.
    stream.WriteUint32(mCensusScan.state);
    stream.WriteSint32(mCensusScan.x);
    stream.WriteSint32(mCensusScan.z);
    for (Float32 total : mCensusTotals)
        stream.WriteFloat32(total);
    return !stream.IsFailed();
}

bool cVYRDemandSimulator::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // Versions newer than this code knows are refused, as their layout cannot be told.
    if (stream.IsFailed() || !stream.ReadUint16(&version) || version > kVYRDemandSimulatorVersion)
        return false;
    // Tells _OnInit that the figures come from a save, so that it neither clears them nor applies
    // start values.
    mbLoaded = true;
    // The first version begins with four words that are no longer used; they must be read past or
    // everything behind them would shift.
    if (version < 2)
        for (int i = 0; i < 4; ++i)
        {
            Uint32 discarded = 0;
            stream.ReadUint32(&discarded);
        }
    for (Float32* value :
         {&mOfficeBonus, &mIndustryBonus, &mCommercialConnectionScore, &mIndustrialConnectionScore})
        stream.ReadFloat32(value);
    Uint32 count = 0;
    if (!_DemandReadCount(stream, count))
        return false;
    for (Uint32 i = 0; i < count; ++i)
    {
        Uint32 id = 0;
        void* raw = nullptr;
        if (!stream.ReadUint32(&id) || !VYRReadObjectRef(stream, kVYRDemandIID, &raw, false) ||
            !raw)
        {
            // Every entry of the table must hold a demand.
            KWLogError("Error: cVYRDemandSimulator::Read : Demand did not read back (%08x)\n", id);
            return false;
        }
        cKWRefPtr<cIVYRDemand> demand;
        // Attach takes over the reference that reading the object returned; assigning it would add
        // a second one that nobody releases.
        demand.Attach(static_cast<cIVYRDemand*>(raw));
        mDemands[id] = demand;
        mbSweepTableStale = true;
    }
    if (!_DemandReadCount(stream, count))
        return false;
    for (Uint32 i = 0; i < count; ++i)
    {
        Uint32 key = 0;
        Float32 total = 0.0f;
        // A stream that ran dry answers zeros: stop rather than run the count out.
        if (!stream.ReadUint32(&key) || !stream.ReadFloat32(&total))
            return false;
        mPreviousCensusTotals[key] = total;
    }
    // Cleared for the early returns below, so a save without a usable census makes _OnInit start a
    // new one.
    mbCensusRead = false;
    // Saves before version 3 end here and hold no census in progress.
    if (version < 3)
        return !stream.IsFailed();
    Uint32 stage = 0;
    sCensusScan scan;
    // The census is read into locals first, so a record that breaks off or fails its checks leaves
    // the members untouched.
    Float32 totals[kCensusKeyCount] = {};
    if (!stream.ReadUint32(&stage) || !stream.ReadUint32(&scan.state) ||
        !stream.ReadSint32(&scan.x) || !stream.ReadSint32(&scan.z))
        return false;
    for (Float32& total : totals)
        if (!stream.ReadFloat32(&total))
            return false;
    // Counts of residents and jobs are numbers of 0 or more; a census the save cannot have
    // written starts again as the city opens.
    const bool counted =
        std::all_of(std::begin(totals), std::end(totals),
                    [](Float32 total) { return std::isfinite(total) && total >= 0.0f; });
    // A census that fails the checks is only dropped: the demands read above still stand, and the
    // answer depends on the stream alone.
    if (stage > 3 || scan.state > 2 || !counted)
    {
        KWLogError("Warning: cVYRDemandSimulator::Read : The saved census is not one the census "
                   "takes (stage %u); a census starts again\n",
                   stage);
        return !stream.IsFailed();
    }
    mbCensusRead = true;
    mCensusStage = stage;
    // Only state and position are set here; whether the position lies within the city is checked
    // in _OnInit, where the city's size is known.
    mCensusScan.state = scan.state;
    mCensusScan.x = scan.x;
    mCensusScan.z = scan.z;
    std::copy(std::begin(totals), std::end(totals), std::begin(mCensusTotals));
    return !stream.IsFailed();
}
