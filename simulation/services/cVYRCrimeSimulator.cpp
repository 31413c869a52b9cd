/*
 * Works out each month how many crimes happen and spreads them over random lots. A new month
 * starts a cycle of stages, and each day or idle message runs one: residents are counted and job
 * balances taken, criminals estimated, crimes derived from them, the old map decayed and new
 * crimes placed, and the finished map announced. Each stage reads what earlier ones left in
 * members, so their order matters, and those members are saved so that a cycle can go on after
 * loading. Occupants feed a second grid, which placement sets against police coverage.
 */
#include "simulation/services/cVYRCrimeSimulator.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantFilter.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropManager.h"
#include "city/cIVYRPropOccupant.h"
#include "city/cIVYRZoneManager.h"
#include "city/cVYRZurGrid.h"
#include "effects/cIVYRDisasterLayer.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRDemand.h"
#include "simulation/cIVYRDemandSimulator.h"
#include "simulation/cIVYROrdinanceSimulator.h"
#include "simulation/cIVYRPoliceSimulator.h"
#include "simulation/cIVYRPropDeveloper.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/frame/VYRGridSpreads.h"
#include "simulation/frame/VYRSimulatorRecords.h"
#include "simulation/frame/VYRTakeSubsystem.h"
#include "simulation/frame/VYRZurGridRecord.h"
#include "simulation/services/cVYRCrimeType.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace
{

constexpr Uint32 kCrimeSimulatorEvents[] = {kVYRZurNewDay, kVYRZurNewMonth, kVYRZurIdle};
constexpr Uint32 kCrimeSimulatorMessages[] = {kVYRMessageInsertOccupant, kVYRMessageRemoveOccupant,
                                              kVYRMessageOrdinanceUpdated,
                                              kKWMessageExemplarChanged};
// The curves, the single tuning values and the check for a changed exemplar all use this one key.
const cKWPersistResourceKey kCrimeTuningKey(kKWExemplarType, 0xe7e2c2db, 0xc8e8f6c5);
constexpr Uint32 kCrimeCellSizeProperty = 0x47e2c200;
constexpr Uint32 kCrimePropDensityProperty = 0x49a34301;
constexpr Uint32 kCrimeDecayProperty = 0x8a0cbaac;
constexpr Uint32 kCrimeReleasedProperty = 0x8a0cbaad;
constexpr Uint32 kCrimeCriminalsPerResidentProperties[] = {0x8a0cbaa4, 0x8a0cbaa5, 0x8a0cbaa6};
constexpr Uint32 kCrimeJobBalanceProperties[] = {0x8a0cbaa7, 0x8a0cbaa8, 0x8a0cbaa9};
constexpr Uint32 kCrimeAtLargeProperty = 0x8a0cbaaa;
constexpr Uint32 kCrimePreventionProperty = 0x8a0cbaab;
constexpr Uint32 kCrimeOrdinanceProperty = 0x28ed0380;
constexpr Uint32 kCrimeEffectProperty = 0xca5b9306;
constexpr Uint32 kCrimeIgnoredOccupantProperty = 0x029244db;
constexpr Uint32 kCrimeAutomatonType = 0x496e5783;
constexpr Uint32 kCrimeAutomatonGroup = 0x4102;
constexpr Uint32 kCrimeSceneType = 0xa823821e;
constexpr Uint32 kCrimeSceneProperty = 0x8aa864d5;
constexpr Uint32 kCrimeAutomatonIID = 0xa9b40f05;
constexpr Uint32 kCrimeFireValue = 2;
// Type id, resource key and the counts of an empty lot reference and name at the least.
constexpr Uint32 kCrimeIncidentMinBytes = 16;

const Uint32 kCrimeJobDemandsLevel0[] = {0x4100, 0x4200, 0x4300, 0x3110, 0x3120};
const Uint32 kCrimeJobDemandsLevel1[] = {0x4400, 0x3320, 0x3130};
const Uint32 kCrimeJobDemandsLevel2[] = {0x3330};
// Indexed by the same wealth level as the resident counts and the curves; _ComputeJobBalance adds
// up all demands of a row.
const std::vector<Uint32> kCrimeJobDemands[] = {
    {std::begin(kCrimeJobDemandsLevel0), std::end(kCrimeJobDemandsLevel0)},
    {std::begin(kCrimeJobDemandsLevel1), std::end(kCrimeJobDemandsLevel1)},
    {std::begin(kCrimeJobDemandsLevel2), std::end(kCrimeJobDemandsLevel2)}};

// Belongs to the program and not to one simulator, so the types are loaded once and serve later
// cities too.
bool gbCrimeTypesLoaded = false;

// The flag goes together with the table, so that a later _OnInit loads the types again and does
// not work with an empty table.
void CrimeFreeTypes(void*)
{
    gbCrimeTypesLoaded = false;
    VYRGetCrimeTypes().clear();
}

// Occupants of a type, in a group or carrying a property.
class cCrimeOccupantFilter final : public cIVYROccupantFilter
{
public:
    // A group other than 0 decides alone. The property is looked at only when the group is 0, so a
    // caller passes one of the two.
    cCrimeOccupantFilter(Uint32 type, Uint32 group, Uint32 property)
        : mType(type), mGroup(group), mProperty(property)
    {
    }
    bool QueryInterface(Uint32, void**) override { return false; }
    // The filter lives on the stack of _FindNearest and counts no references, so nothing may keep
    // it beyond that call.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool IsOccupantIncluded(cIVYROccupant* occupant) override
    {
        if (!occupant || occupant->GetOccupantType() != mType)
            return false;
        if (mGroup)
            return occupant->IsInGroup(mGroup);
        const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
        return properties && properties->HasProperty(mProperty);
    }
    bool IsOccupantTypeIncluded(Uint32 type) override { return type == mType; }
    bool IsPropertyHolderIncluded(const cIKWPropertyHolder*) override { return true; }

private:
    Uint32 mType;
    Uint32 mGroup;
    Uint32 mProperty;
};

// Sets the built-in points first, so that the curve has a shape before the exemplar is asked for
// its own.
void CrimeSetCurve(cVYRPiecewiseLinearCurve& curve,
                   std::initializer_list<cVYRPiecewiseLinearCurve::cPoint> points, Uint32 property)
{
    curve.SetPoints(points);
    curve.LoadFromExemplar(kCrimeTuningKey, property);
}

// A power of two has a single bit set, so taking 1 away clears it and fills the bits below: 4 & 3
// is 0, while 6 & 5 is 4. The first test keeps out 0 and negative values.
bool CrimeIsPowerOfTwo(Sint32 value)
{
    return value >= 1 && (value & (value - 1)) == 0;
}

// A sum of unsigned counts that stops at the largest.
Uint32 CrimeSaturatingAdd(Uint32 a, Uint64 b)
{
    // The sum is made in 64 bits and then cut: 4294967290 plus 10 gives 4294967295 and not 4. The
    // callers add values of at most 32 bits, so the wide sum cannot wrap either.
    return static_cast<Uint32>(std::min<Uint64>(Uint64{a} + b, std::numeric_limits<Uint32>::max()));
}

// Truncated toward zero; negative terms and NaN count 0.
Uint32 CrimeCount(Float32 value)
{
    // Written as a negated comparison because NaN fails every comparison and so ends up here as
    // well.
    if (!(value > 0.0f))
        return 0;
    // The conversion of a float beyond the integer's range is undefined in C++, so large values
    // are caught before it.
    if (value >= 4294967295.0f)
        return std::numeric_limits<Uint32>::max();
    return static_cast<Uint32>(value);
}

} // namespace

cVYRCrimeSimulator::cVYRCrimeSimulator() = default;

cVYRCrimeSimulator::~cVYRCrimeSimulator() = default;

cIKWUnknown* cVYRCrimeSimulator::Create()
{
    return static_cast<cIVYRCrimeSimulator*>(new cVYRCrimeSimulator());
}

// One generator serves every instance, and placing crimes, choosing their type and choosing props
// all draw from it. An added draw in one place shifts the results of the others.
cPXMersenneTwister& cVYRCrimeSimulator::GetCrimeGenerator()
{
    static cPXMersenneTwister generator;
    return generator;
}

// The wealth requester is a member object and not a base class, so the frame cannot find it. The
// reference is counted on the simulator, with which the member lives and dies.
bool cVYRCrimeSimulator::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRWealthRequesterIID)
        return cVYRSimulatorFrame::QueryInterface(iid, out);
    *out = static_cast<cIVYRWealthRequester*>(&mPlacementSource);
    AddRef();
    return true;
}

void cVYRCrimeSimulator::_OnInit()
{
    if (!gbCrimeTypesLoaded)
    {
        // The callback is added only along with a load, so it is not registered once per city.
        gbCrimeTypesLoaded = true;
        if (cIVYRApp* app = VYRGetCachedApp())
            app->AddShutdownCallback(&CrimeFreeTypes, nullptr);
        VYRLoadCrimeTypes();
    }
    // Must come before the grids are made, because mCellSize sets their resolution.
    _ReadTuningValues();
    mRegistrations.AddZurEvents(kCrimeSimulatorEvents, "cVYRCrimeSimulator",
                                kVYRZurModeEstablished);
    mRegistrations.AddMessages(kCrimeSimulatorMessages);
    if (!mpCity)
        mpCity = VYRGetCity();
    VYRTakeSubsystem(mpOccupantManager, kVYRSubsystemOccupantManager);
    VYRTakeSubsystem(mpOrdinance, kVYRSubsystemOrdinanceSimulator);
    VYRTakeSubsystem(mpPolice, kVYRSubsystemPoliceSimulator);
    if (VYREnsureZurGrid<cVYRZurGrid<Uint8>>(mpCrimeGrid, mCellSize, kCrimeGridID))
        mpCrimeGrid->Fill(0);
    if (VYREnsureZurGrid<cVYRZurGrid<Uint8>>(mpCrimeEffectGrid, mCellSize, kCrimeEffectGridID))
        mpCrimeEffectGrid->Fill(0);
    // A loaded simulator has its cell iterator from Read, which a fresh start would overwrite. The
    // rectangle includes its last cells, hence the width and height less one.
    if (!mbLoaded)
    {
        VYRSetNormalizedRect(mCellIterator, 0, 0, mpCrimeGrid->GetWidth() - 1,
                             mpCrimeGrid->GetHeight() - 1);
        if (auto* props =
                VYRGetCachedCitySubsystemAs<cIVYRPropDeveloper>(kVYRSubsystemPropDeveloper))
            props->AddWealthRequester(&mPlacementSource);
    }
    mHotSpotX = mHotSpotZ = mHotSpotValue = 0;
    mOrdinanceFactor = 1.0f;
}

void cVYRCrimeSimulator::_OnShutdown()
{
    VYRReleaseZurGrid(mpCrimeGrid);
    VYRReleaseZurGrid(mpCrimeEffectGrid);
    mpPolice.Reset();
    mpOrdinance.Reset();
    mpOccupantManager.Reset();
    mpCity.Reset();
    mIncidents.clear();
}

// Runs at start and again whenever the tuning exemplar changes. It goes back to the built-in
// values first, so that nothing from an earlier reading remains when the exemplar cannot be found.
void cVYRCrimeSimulator::_ReadTuningValues()
{
    mCellSize = 2;
    mDecayFactor = 0.5f;
    mReleasedFactor = 1.0f;
    // The curves take their defaults even without the exemplar: without them no crime happens.
    for (Uint32 level = 0; level < kLevels; ++level)
    {
        // The input is education: the built-in rate falls from one criminal in ten residents at 0
        // to none at 255.
        CrimeSetCurve(mCriminalsPerResidentCurves[level], {{0.0f, 0.1f}, {255.0f, 0.0f}},
                      kCrimeCriminalsPerResidentProperties[level]);
        // The input is the balance from _ComputeJobBalance, where 1 means demand at its upper cap.
        // With the built-in points joblessness adds criminals only above that: 1.5 gives a rate of
        // 0.05.
        CrimeSetCurve(mJobBalanceCurves[level], {{1.0f, 0.0f}, {2.0f, 0.1f}, {5.0f, 0.5f}},
                      kCrimeJobBalanceProperties[level]);
    }
    // With the built-in points one crime comes from 20 criminals at large, so 20000 of them give
    // 1000.
    CrimeSetCurve(mCriminalsAtLargeCurve, {{0.0f, 0.0f}, {1000000.0f, 50000.0f}},
                  kCrimeAtLargeProperty);
    CrimeSetCurve(mPreventionCurve, {{0.0f, 0.0f}, {255.0f, 1.0f}}, kCrimePreventionProperty);
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!resources ||
        !resources->GetResource(kCrimeTuningKey, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar)
        return;
    const cIKWPropertyHolder* tuning = exemplar->GetPropertySet();
    // Read into a local, so that a size that is refused leaves mCellSize at its default.
    Sint32 cellSize = mCellSize;
    // A grid needs a power of two of city cells per grid cell.
    if (GetPropertySint32(tuning, kCrimeCellSizeProperty, cellSize) && CrimeIsPowerOfTwo(cellSize))
        mCellSize = cellSize;
    mPropDensityCurve.LoadFromExemplar(kCrimeTuningKey, kCrimePropDensityProperty);
    GetPropertyFloat32(tuning, kCrimeDecayProperty, mDecayFactor);
    GetPropertyFloat32(tuning, kCrimeReleasedProperty, mReleasedFactor);
}

bool cVYRCrimeSimulator::DoMessage(cIKWMessage* message)
{
    switch (message->GetType())
    {
        case kVYRMessageZurNewDay:
        case kVYRMessageZurIdle:
            _AdvanceStage();
            break;
        case kVYRMessageZurNewMonth:
            // A month that begins while a cycle is still running does not restart it; that cycle
            // finishes, and the next one starts with a later month.
            if (mStage == kStageWaiting)
                mStage = 0;
            break;
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
        {
            cKWRefPtr<cIVYROccupant> occupant;
            if (message->GetObject(2, kVYROccupantIID, occupant.AsPPVoid()))
            {
                // The property is tested for insertion and removal alike, so an occupant that was
                // never added to the effect grid is not subtracted from it.
                const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
                if (!properties || !properties->HasProperty(kCrimeIgnoredOccupantProperty))
                    _ApplyOccupantEffect(occupant, message->GetType() == kVYRMessageInsertOccupant);
            }
            break;
        }
        case kVYRMessageOrdinanceUpdated:
            // The factor is kept from this message on, and _ComputeCrimesToCommit uses the kept
            // value without asking again.
            if (mpOrdinance)
                mOrdinanceFactor = mpOrdinance->GetEffectProduct(kCrimeOrdinanceProperty, 0);
            break;
        case kKWMessageExemplarChanged:
            // Data 1 is the group and data 2 the instance. The tuning exemplar must match in both,
            // while any exemplar of the crime type group reloads the whole table.
            if (message->GetData(1) == kCrimeTuningKey.group &&
                message->GetData(2) == kCrimeTuningKey.instance)
                _ReadTuningValues();
            else if (message->GetData(1) == cVYRCrimeType::kExemplarGroup)
                VYRLoadCrimeTypes();
            break;
        default:
            break;
    }
    return true;
}

// Runs one stage per call, which spreads the month's work over several messages. After stage 5 the
// counter goes to 6, where the default branch returns without doing anything.
void cVYRCrimeSimulator::_AdvanceStage()
{
    switch (mStage)
    {
        case 0:
            // The later stages use the grids without testing for them, so the cycle waits here
            // until the simulator is initialised.
            if (IsInitialised())
                mStage = 1;
            return;
        case 1:
            _CountResidents();
            _ComputeJobBalance();
            break;
        case 2:
            mCriminalTotal = _ComputeCriminalTotal();
            break;
        case 3:
            mCrimesToCommit = _ComputeCrimesToCommit();
            break;
        case 4:
            // The old crime fades before new crime is placed, so that the month's crimes enter the
            // map at full strength. The incident list is emptied at the same time and thus covers
            // one cycle only.
            _DecayCrime();
            mIncidents.clear();
            mCrimesCommitted = _PlaceCrimes(mCrimesToCommit);
            // The police close their period only after stage 3 has taken their prisoner figures
            // and placement has read their coverage.
            if (mpPolice)
                mpPolice->EndPeriod();
            // Comes after placement, so that the average includes the new crimes.
            _ComputeAverageCrime();
            break;
        case 5:
            _PostMapChanged();
            break;
        default:
            return;
    }
    // Stage 0 and the default branch return before this, so the counter moves only after a stage
    // has done its work.
    ++mStage;
}

// Sorts the residents of each wealth level into buckets by the education quotient of the cell they
// live in. Stage 2 needs only these sums and not the grids.
void cVYRCrimeSimulator::_CountResidents()
{
    auto* residential =
        VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(kVYRSubsystemResidentialSimulator);
    // The residents by wealth and their education quotients.
    cKWRefPtr<cIVYRZurGridUint16> grids[kLevels];
    cKWRefPtr<cIVYRZurGridFloat32> quotients[kLevels];
    if (residential)
    {
        residential->GetResidentGrids(grids[0].AsOutParam(), grids[1].AsOutParam(),
                                      grids[2].AsOutParam());
        residential->GetEQGrids(quotients[0].AsOutParam(), quotients[1].AsOutParam(),
                                quotients[2].AsOutParam());
    }
    for (Uint32 level = 0; level < kLevels; ++level)
    {
        // Cleared before the grids are tested, so that a level without grids counts no residents
        // and does not keep last month's.
        std::fill(std::begin(mBuckets[level]), std::end(mBuckets[level]), 0u);
        const cIVYRZurGridUint16* counts = grids[level];
        const cIVYRZurGridFloat32* values = quotients[level];
        if (!counts || !values)
            continue;
        for (Sint32 x = 0; x < counts->GetWidth(); ++x)
            for (Sint32 z = 0; z < counts->GetHeight(); ++z)
            {
                // A cell that lies outside the quotient grid is taken as 0, so its residents fall
                // into the lowest bucket and are still counted.
                const Float32 value = values->IsValidCell(x, z) ? values->GetCellValue(x, z) : 0.0f;
                // Values outside 0 to 200 fall into the nearest bucket.
                const Sint32 bucket = std::clamp(VYRGridTruncate(value * 0.02f), 0, 3);
                mBuckets[level][bucket] =
                    CrimeSaturatingAdd(mBuckets[level][bucket], counts->GetCellValue(x, z));
            }
    }
}

// Places each level's summed job demand between its summed caps, with -1 at the lower cap, 0
// halfway and 1 at the upper one. Caps of -100 and 100 with a value of 150 give 2 * 250 / 200 - 1,
// which is 1.5: more demand than the caps have room for.
void cVYRCrimeSimulator::_ComputeJobBalance()
{
    auto* demands = VYRGetCachedCitySubsystemAs<cIVYRDemandSimulator>(kVYRSubsystemDemandSimulator);
    for (Uint32 level = 0; level < kLevels; ++level)
    {
        Float32 value = 0.0f;
        Float32 upper = 0.0f;
        Float32 lower = 0.0f;
        // The sums are also kept in double from the start, so that the fallback below needs no
        // second pass over the demands. In the usual case only the float sums decide.
        Float64 wideValue = 0.0;
        Float64 wideUpper = 0.0;
        Float64 wideLower = 0.0;
        for (Uint32 id : kCrimeJobDemands[level])
            if (cIVYRDemand* demand = demands ? demands->GetDemand(id, 0) : nullptr)
            {
                value += demand->GetValue();
                upper += demand->GetUpperCap();
                lower += demand->GetLowerCap();
                wideValue += demand->GetValue();
                wideUpper += demand->GetUpperCap();
                wideLower += demand->GetLowerCap();
            }
        // Equal caps leave no room to balance in.
        Float32 balance = upper != lower ? 2.0f * (value - lower) / (upper - lower) - 1.0f : 0.0f;
        // Demands left at their default caps sum past the float's range, and the balance would
        // be no number and take the level's residents' criminals with it: the sums are then
        // taken wider, where they stay numbers.
        if (!std::isfinite(balance))
        {
            // Logged once per simulator, because the same caps would bring the message back every
            // month.
            if (!mbWideBalanceLogged)
                KWLogError("Warning: cVYRCrimeSimulator::_ComputeJobBalance : The job demands' "
                           "caps of a wealth sum beyond a float; their balance is taken in "
                           "double precision (%08x)\n",
                           level);
            mbWideBalanceLogged = true;
            balance = wideUpper != wideLower
                          ? static_cast<Float32>(
                                2.0 * (wideValue - wideLower) / (wideUpper - wideLower) - 1.0)
                          : 0.0f;
            // If even the wide sums give no number, the level counts as balanced, so that no NaN
            // gets into the criminal total.
            if (!std::isfinite(balance))
                balance = 0.0f;
        }
        mJobBalance[level] = balance;
    }
}

// Adds two shares for each wealth level: a rate by education for each bucket, and a rate by job
// balance for all its residents. With the built-in curves, 1000 residents in bucket 2 and a
// balance of 2 give about 80 plus 100, so 180 criminals.
Uint32 cVYRCrimeSimulator::_ComputeCriminalTotal()
{
    Uint32 total = 0;
    for (Uint32 level = 0; level < kLevels; ++level)
    {
        Float32 accumulated = 0.0f;
        Uint32 residents = 0;
        for (Uint32 bucket = 0; bucket < kBuckets; ++bucket)
        {
            // The curve is read at 25 times the bucket number, so bucket 3 stands for an input of
            // 75.
            accumulated += mCriminalsPerResidentCurves[level].Evaluate(25.0f * bucket) *
                           static_cast<Float32>(mBuckets[level][bucket]);
            residents = CrimeSaturatingAdd(residents, mBuckets[level][bucket]);
        }
        // Each level is cut to a whole number before it is added, so fractions of different levels
        // do not combine into another criminal.
        total = CrimeSaturatingAdd(
            total, CrimeCount(mJobBalanceCurves[level].Evaluate(mJobBalance[level]) *
                                  static_cast<Float32>(residents) +
                              accumulated));
    }
    return total;
}

// Adds crimes by released prisoners to those by criminals who are not in jail, then applies the
// ordinance factor. With 21000 criminals, 1000 in jail, 10 released and the built-in tuning this
// gives 10 + 1000 = 1010, and a factor of 0.9 brings it to 909.
Uint32 cVYRCrimeSimulator::_ComputeCrimesToCommit()
{
    const Uint32 held = mpPolice ? static_cast<Uint32>(mpPolice->GetPrisonersInJails()) : 0;
    const Uint32 released = mpPolice ? mpPolice->TakeCriminalsAtLarge() : 0;
    Uint32 crimes = CrimeCount(static_cast<Float32>(released) * mReleasedFactor);
    // Both numbers are unsigned, so with more prisoners than criminals the difference would wrap
    // to a huge count.
    if (mCriminalTotal > held)
        crimes = CrimeSaturatingAdd(crimes, CrimeCount(mCriminalsAtLargeCurve.Evaluate(
                                                static_cast<Float32>(mCriminalTotal - held))));
    // The result is held to the largest signed 32-bit value, the same bound that Read sets for a
    // saved count. A factor of 0 or less, or NaN, gives no crimes.
    const Float32 scaled = static_cast<Float32>(crimes) * mOrdinanceFactor;
    return scaled > 0.0f ? static_cast<Uint32>(std::min<Float64>(
                               VYRGridRound(scaled), std::numeric_limits<Sint32>::max()))
                         : 0;
}

// Makes the given number of attempts and returns how many became crimes. An attempt that finds no
// lot, is prevented or meets no fitting crime type is spent and not repeated, so the result can be
// smaller than count.
Uint32 cVYRCrimeSimulator::_PlaceCrimes(Uint32 count)
{
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    cIVYRZurGridUint8* coverage = mpPolice ? mpPolice->GetCoverageGrid() : nullptr;
    Uint32 committed = 0;
    if (!lots || !mpCrimeGrid)
        return 0;
    // Lots are measured in city cells and the map in larger ones. With a cell size of 2 the shift
    // is 1, so city cells 4 to 7 become grid cells 2 and 3.
    const Sint32 shift = mpCrimeGrid->GetCellSizeShift();
    for (Uint32 attempt = 0; attempt < count; ++attempt)
    {
        cIVYRLot* lot = lots->GetRandomLot();
        if (!lot)
            continue;
        Sint32 x1, z1, x2, z2;
        lot->GetCellRect(x1, z1, x2, z2);
        // The lot's rectangle includes its last cells, hence the added 1. Without police the
        // coverage counts as 0.
        const Sint32 p = coverage ? coverage->GetAverageValue(x1, z1, x2 - x1 + 1, z2 - z1 + 1) : 0;
        const Sint32 e = mpCrimeEffectGrid->GetAverageValue(x1, z1, x2 - x1 + 1, z2 - z1 + 1);
        // The effect grid works against the police: its average is taken from the coverage before
        // the curve is read. With the built-in curve a difference of 102 gives a chance of 0.4
        // that the crime is prevented.
        const Float32 chance = mPreventionCurve.Evaluate(static_cast<Float32>(p - e));
        if (chance > GetCrimeGenerator().NextDouble())
            continue;
        // A 0, which comes back when no crime type matches the lot, leaves the map alone and is
        // not counted.
        const Uint8 amount = _ChooseCrime(lot);
        if (amount == 0)
            continue;
        // The loop bounds are cut to the grid, because the rows are indexed directly without a
        // check of their own.
        auto& rows = mpCrimeGrid->GetRows();
        for (Sint32 i = std::max(x1 >> shift, 0);
             i <= std::min(x2 >> shift, mpCrimeGrid->GetWidth() - 1); ++i)
            for (Sint32 j = std::max(z1 >> shift, 0);
                 j <= std::min(z2 >> shift, mpCrimeGrid->GetHeight() - 1); ++j)
            {
                Uint8& cell = rows[static_cast<size_t>(i)][static_cast<size_t>(j)];
                // The sum is made as an int and stops at 255; in eight bits 250 + 20 would wrap to
                // 14.
                cell = static_cast<Uint8>(std::min(255, cell + amount));
                // Only a strictly greater value moves the hot spot, so among equal cells the first
                // one reached keeps it.
                if (cell > mHotSpotValue)
                {
                    mHotSpotX = i;
                    mHotSpotZ = j;
                    mHotSpotValue = cell;
                }
            }
        ++committed;
    }
    return committed;
}

// Truncates after multiplying, so that even small values die out. With a factor of 0.5 a cell at
// 255 goes to 127, 63, 31, 15, 7, 3, 1 and then 0.
void cVYRCrimeSimulator::_DecayCrime()
{
    for (auto& row : mpCrimeGrid->GetRows())
        for (Uint8& cell : row)
            if (cell != 0)
                cell = static_cast<Uint8>(
                    std::clamp(VYRGridTruncate(static_cast<Float32>(cell) * mDecayFactor), 0, 255));
    // The hot spot keeps its place but takes the faded value. Otherwise new crimes would be
    // measured against last month's peak and could not take over.
    if (mpCrimeGrid->IsValidCell(mHotSpotX, mHotSpotZ))
        mHotSpotValue = mpCrimeGrid->GetCellValue(mHotSpotX, mHotSpotZ);
}

// Averages only over zoned cells, so that empty land does not press the figure down. Each grid
// cell is judged by the zone of its first city cell.
void cVYRCrimeSimulator::_ComputeAverageCrime()
{
    const auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager);
    Uint64 sum = 0;
    Uint64 count = 0;
    // Without a zone manager the loop does not run, so the count stays 0 and so does the average.
    for (Sint32 i = 0; zones && i < mpCrimeGrid->GetWidth(); ++i)
        for (Sint32 j = 0; j < mpCrimeGrid->GetHeight(); ++j)
            if (zones->GetZoneType(i * mCellSize, j * mCellSize) != 0)
            {
                sum += mpCrimeGrid->GetCellValue(i, j);
                ++count;
            }
    // No zoned land has no crime to average.
    mAverageCrime = count ? static_cast<Float32>(sum) / static_cast<Float32>(count) : 0.0f;
}

// Sent in a stage of its own after placement and averaging, so that listeners who ask the
// simulator find the finished map.
void cVYRCrimeSimulator::_PostMapChanged()
{
    cKWRefPtr<cIKWMessageServer> server;
    if (!GetMessageServer(server))
        return;
    cKWRefPtr<cKWMessage> message(new cKWMessage(kMessageTypeMapChanged));
    message->SetDataPointer(1, static_cast<cIVYRCrimeSimulator*>(this));
    message->SetObject(2, static_cast<cIVYRCrimeSimulator*>(this));
    server->MessagePost(message, false);
}

// Adds the occupant's effect as a disc around its position, or takes it away again on removal. The
// first byte of the property is the strength and the second the radius.
void cVYRCrimeSimulator::_ApplyOccupantEffect(cIVYROccupant* occupant, bool inserted)
{
    std::vector<Uint8> effect;
    const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
    // A strength without a radius says nothing.
    if (!mpCrimeEffectGrid || !GetPropertyUint8Array(properties, kCrimeEffectProperty, effect) ||
        effect.size() < 2)
        return;
    // Removal is the same operation with the sign turned, so it relies on the occupant still
    // having the position and property it was inserted with.
    const Float32 strength = inserted ? effect[0] : -static_cast<Float32>(effect[0]);
    // The radius is converted to the grid's own cells: 8 with a cell size of 2 becomes 4.
    const Float32 radius =
        static_cast<Float32>(effect[1]) / static_cast<Float32>(mpCrimeEffectGrid->GetCellSize());
    Float32 position[3] = {};
    occupant->GetPosition(position);
    Sint32 x = 0;
    Sint32 z = 0;
    mpCrimeEffectGrid->WorldToCell(position[0], position[2], &x, &z);
    VYRGridAddRadialUint8(mpCrimeEffectGrid->GetRows(), mpCrimeEffectGrid->GetWidth(),
                          mpCrimeEffectGrid->GetHeight(), x, z, radius, strength, 0.0f);
}

// Describes a lot as a set of class values for cVYRCrimeType::Matches. A part that cannot be
// worked out, such as the zone of an unzoned lot, keeps the default of sVYRCrimeLotClasses.
sVYRCrimeLotClasses cVYRCrimeSimulator::_GetLotCrimeMasks(cIVYRLot* lot) const
{
    sVYRCrimeLotClasses classes;
    Sint32 x = 0;
    Sint32 z = 0;
    lot->GetAnchor(x, z);
    if (const auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager))
    {
        const Sint32 zone = zones->GetZoneType(x, z);
        // Zones 1 to 9 form three groups of three, with one bit each: 1 to 3 give 1, 4 to 6 give 2
        // and 7 to 9 give 4.
        if (zone >= 1 && zone <= 9)
            classes.zone = 1u << ((zone - 1) / 3);
    }
    // This value covers a lot without a building and also a building whose record is missing or
    // has purpose 0.
    classes.firstBuilding = 0x100;
    if (lot->GetBuilding())
    {
        // The building's two values: its purpose and the lot's wealth.
        const auto* development = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
            kVYRSubsystemBuildingDevelopmentSimulator);
        const sVYRBuildingRecord* record =
            development ? development->FindBuildingRecord(lot->GetBuildingTypeId(true)) : nullptr;
        const Uint32 purpose = record ? record->purpose : 0;
        classes.firstBuilding = purpose == 0 ? 0x100 : cVYRCrimeType::ClassFromValue(purpose);
        classes.secondBuilding = cVYRCrimeType::ClassFromValue(lot->GetLevel());
    }
    // Conditions 0 and 1 share a class, 4 has its own, and 2, 3, 5 and 6 share another. The civic
    // building simulator sets 2 on underfunded landmarks, so those move to the second class of
    // crimes.
    const Uint8 condition = lot->GetCondition();
    if (condition <= 1)
        classes.condition = 1;
    else if (condition == 2 || condition == 3 || condition == 5 || condition == 6)
        classes.condition = 2;
    else if (condition == 4)
        classes.condition = 4;
    return classes;
}

// Picks a crime type that fits the lot, with a chance in proportion to its weight, then records
// the incident, starts a fire if the type asks for one and tells listeners. Returns the amount the
// caller adds to the map, or 0 without any incident if nothing fits.
Uint8 cVYRCrimeSimulator::_ChooseCrime(cIVYRLot* lot)
{
    const sVYRCrimeLotClasses classes = _GetLotCrimeMasks(lot);
    const cVYRCrimeTypeTable& table = VYRGetCrimeTypes();
    std::vector<const cVYRCrimeType*> candidates;
    Float32 sum = 0.0f;
    for (const auto& type : table)
        if (type->Matches(classes))
        {
            candidates.push_back(type.get());
            sum += type->weight;
        }
    if (candidates.empty())
        return 0;
    // The weights are taken off the draw in turn until it goes below 0. With weights 1 and 3 and a
    // draw of 2.5 the rest is 1.5 and then -1.5, so the second type is chosen.
    Float64 r = GetCrimeGenerator().RangeDouble(0.0, sum);
    // Fallback for a draw that never gets below 0, because it equals the sum or because of
    // rounding.
    const cVYRCrimeType* chosen = candidates.back();
    for (const cVYRCrimeType* type : candidates)
    {
        r -= type->weight;
        if (r < 0.0)
        {
            chosen = type;
            break;
        }
    }
    // The incident copies the id, name and key and does not point at the type, since
    // VYRLoadCrimeTypes can run again while the incident is still listed.
    auto incident = std::make_unique<sVYRCrimeIncident>();
    incident->lot = lot;
    incident->typeId = chosen->id;
    incident->name = chosen->name;
    incident->resourceKey[0] = chosen->resourceKey.type;
    incident->resourceKey[1] = chosen->resourceKey.group;
    incident->resourceKey[2] = chosen->resourceKey.instance;
    // The list owns the incident from here on, which is why the message below is filled from its
    // last entry.
    mIncidents.push_back(std::move(incident));
    if (chosen->arson)
        _StartArson(*chosen, lot);
    _PostCrimeCommitted(*mIncidents.back());
    return chosen->amount;
}

// A lot without a building, or a city without a fire manager, gets no fire; the crime itself still
// counts.
void cVYRCrimeSimulator::_StartArson(const cVYRCrimeType&, cIVYRLot* lot)
{
    cIVYRBuildingOccupant* building = lot->GetBuilding();
    if (!building)
        return;
    cKWRefPtr<cIVYRFireDisasterManager> fire = VYRGetFireDisasterManager(
        VYRGetCachedCitySubsystemAs<cIVYRDisasterLayer>(kVYRSubsystemDisasterLayer));
    if (!fire)
        return;
    fire->StartFireAtBuilding(building->GetOccupant());
    fire->ForwardToInstance(kCrimeFireValue);
}

void cVYRCrimeSimulator::_PostCrimeCommitted(const sVYRCrimeIncident& incident)
{
    cKWRefPtr<cIKWMessageServer> server;
    if (!GetMessageServer(server))
        return;
    cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageCrimeCommitted));
    message->SetData(1, incident.typeId);
    cKWRefPtr<cPXString> name(cPXString::Create());
    *name = incident.name;
    message->SetObject(1, name);
    message->SetObject(2, incident.lot);
    server->MessagePost(message, false);
}

cIVYRZurGrid* cVYRCrimeSimulator::GetCrimeGrid()
{
    return mpCrimeGrid;
}

Sint32 cVYRCrimeSimulator::GetAverageCrime()
{
    return VYRGridTruncate(mAverageCrime);
}

// Gives false and leaves the outputs alone while the map has no hot spot. Each output may be null
// if the caller does not need it.
bool cVYRCrimeSimulator::GetCrimeHotSpot(Uint8* value, Sint32* x, Sint32* z)
{
    if (mHotSpotValue <= 0)
        return false;
    if (value)
        *value = static_cast<Uint8>(mHotSpotValue);
    // Turned back into city cells, as the first one of the grid cell: with a cell size of 2, grid
    // cell 3 gives 6.
    if (x)
        *x = mHotSpotX * mCellSize;
    if (z)
        *z = mHotSpotZ * mCellSize;
    return true;
}

// Collects candidates in a box around the position and then keeps the one with the smallest true
// distance. The radius sets only the box, so an occupant in a corner can be farther away than the
// radius. The result carries no reference of its own; a caller that keeps it must take one.
cIKWUnknown* cVYRCrimeSimulator::_FindNearest(const Float32 (&position)[3], Float32 radius,
                                              bool automaton)
{
    if (!mpOccupantManager)
        return nullptr;
    // The box has no limit in height, so that the ground level does not hide an occupant from the
    // search.
    const Float32 minimum[3] = {position[0] - radius, -FLT_MAX, position[2] - radius};
    const Float32 maximum[3] = {position[0] + radius, FLT_MAX, position[2] + radius};
    cCrimeOccupantFilter filter =
        automaton ? cCrimeOccupantFilter(kCrimeAutomatonType, kCrimeAutomatonGroup, 0)
                  : cCrimeOccupantFilter(kCrimeSceneType, 0, kCrimeSceneProperty);
    cVYROccupantRefList list;
    mpOccupantManager->GetOccupants(list, minimum, maximum, &filter, 0xffffffffu);
    Float32 best = FLT_MAX;
    cIKWUnknown* result = nullptr;
    for (const auto& occupant : list)
    {
        Float32 at[3] = {};
        occupant->GetPosition(at);
        const Float32 d = std::sqrt((at[0] - position[0]) * (at[0] - position[0]) +
                                    (at[1] - position[1]) * (at[1] - position[1]) +
                                    (at[2] - position[2]) * (at[2] - position[2]));
        // Of two occupants at the same distance the first found stays, and a distance that is NaN
        // is passed over.
        if (!(d < best))
            continue;
        if (automaton)
        {
            cKWRefPtr<cIKWUnknown> answer;
            if (!occupant->QueryInterface(kCrimeAutomatonIID, answer.AsPPVoid()))
                continue;
            result = answer;
        }
        else
        {
            // A building counts only while it is idle, in state 0.
            cKWRefPtr<cIVYRPropOccupant> building;
            if (!occupant->QueryInterface(kVYRPropOccupantIID, building.AsPPVoid()) ||
                building->GetState() != 0)
                continue;
            result = building;
        }
        // Set only after the interface and state tests, so that a near occupant that does not
        // qualify cannot shut out a farther one that does.
        best = d;
    }
    return result;
}

cIKWUnknown* cVYRCrimeSimulator::FindNearestAutomaton(Float32 x, Float32 y, Float32 z,
                                                      Float32 radius)
{
    return _FindNearest({x, y, z}, radius, true);
}

cIKWUnknown* cVYRCrimeSimulator::FindNearestIdleBuilding(Float32 x, Float32 y, Float32 z,
                                                         Float32 radius)
{
    return _FindNearest({x, y, z}, radius, false);
}

// The entries keep the order of mIncidents, so their index is the one that SetIncidentHandled and
// GetIncidentHandled take.
bool cVYRCrimeSimulator::GetCrimeIncidents(std::vector<sVYRCrimeIncidentInfo>& out)
{
    out.assign(mIncidents.size(), sVYRCrimeIncidentInfo{});
    for (size_t i = 0; i < mIncidents.size(); ++i)
    {
        const sVYRCrimeIncident& incident = *mIncidents[i];
        // An incident without a lot leaves a blank entry and is not dropped, since dropping it
        // would shift the indexes after it.
        if (!incident.lot)
            continue;
        Float32 position[3] = {};
        incident.lot->GetCenter(position);
        if (mpCity)
            mpCity->WorldToCell(position[0], position[2], out[i].cellX, out[i].cellZ);
        std::copy(std::begin(incident.resourceKey), std::end(incident.resourceKey),
                  out[i].resourceKey);
        out[i].typeId = incident.typeId;
        out[i].handled = incident.handled;
    }
    return !out.empty();
}

// An index is good only until the next cycle's stage 4 empties the list; after that the same
// number can mean another incident or none.
bool cVYRCrimeSimulator::SetIncidentHandled(Uint32 index, Uint8 value)
{
    if (index >= mIncidents.size())
        return false;
    mIncidents[index]->handled = value;
    return true;
}

// Gives 0 for an unknown index too, so a caller cannot tell that case from an incident whose value
// is 0.
Uint8 cVYRCrimeSimulator::GetIncidentHandled(Uint32 index)
{
    return index < mIncidents.size() ? mIncidents[index]->handled : 0;
}

Sint32 cVYRCrimeSimulator::GetPropDensity(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2)
{
    if (!mpCrimeGrid)
        return 0;
    const Float32 v = mpCrimeGrid->GetAverageValue(x1, z1, x2 - x1, z2 - z1);
    // The curve takes the average as a share of the largest cell value: an average of 51 goes in
    // as 0.2.
    return VYRGridRound(mPropDensityCurve.Evaluate(v / 255.0f));
}

// Chooses among props that may be tied to a crime type. A tagged prop qualifies only if that crime
// happened on the lot at this cell in the current list of incidents; otherwise it is left out
// altogether. Returns 0 if no prop qualifies.
Uint32 cVYRCrimeSimulator::ChooseProp(const std::vector<Uint32>& candidates, Sint32 x, Sint32 z)
{
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    const auto* props = VYRGetCachedCitySubsystemAs<cIVYRPropManager>(kVYRSubsystemPropManager);
    const cIVYRLot* lot = lots ? lots->GetLot(x, z, false) : nullptr;
    std::vector<Uint32> matching;
    std::vector<Uint32> untagged;
    for (Uint32 candidate : candidates)
    {
        const sVYRPropRecord* record = props ? props->FindPropRecord(candidate) : nullptr;
        // A prop without a record counts as untagged, so it can still be chosen.
        const Uint32 tag = record ? record->crimeTag : 0;
        if (tag == 0)
            untagged.push_back(candidate);
        else if (lot && std::find(matching.begin(), matching.end(), candidate) == matching.end() &&
                 std::any_of(mIncidents.begin(), mIncidents.end(),
                             [&](const auto& incident)
                             { return incident->typeId == tag && incident->lot == lot; }))
            matching.push_back(candidate);
    }
    // One matching prop is enough to set all untagged ones aside, so the traces of a crime take
    // precedence over ordinary props. Repeats are dropped among the matching ones only; an
    // untagged prop listed twice is twice as likely.
    const std::vector<Uint32>& pool = matching.empty() ? untagged : matching;
    if (pool.empty())
        return 0;
    return pool[GetCrimeGenerator().Uniform(static_cast<Uint32>(pool.size()))];
}

// The order of the fields is the saved format and Read follows it step by step. The part from the
// stage onwards is the one that Read expects only from version 7 on.
bool cVYRCrimeSimulator::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    VYRWriteObjectRef(stream, mpCrimeGrid);
    VYRWriteObjectRef(stream, mpCrimeEffectGrid);
    VYRWriteRandomCellIterator(stream, mCellIterator);
    stream.WriteUint32(mReserved[0]);
    stream.WriteUint32(mReserved[1]);
    stream.WriteFloat32(mAverageCrime);
    stream.WriteFloat32(mOrdinanceFactor);
    stream.WriteUint32(mCrimesCommitted);
    for (Sint32 value : {mHotSpotX, mHotSpotZ, mHotSpotValue})
        stream.WriteSint32(value);
    stream.WriteSint32(static_cast<Sint32>(mIncidents.size()));
    for (const auto& incident : mIncidents)
    {
        VYRWriteObjectRef(stream, incident->lot);
        stream.WriteUint32(incident->typeId);
        stream.WriteString(incident->name);
        for (Uint32 word : incident->resourceKey)
            stream.WriteUint32(word);
    }
    // The month's cycle in progress: its stage and what its stages have worked out so far.
    stream.WriteUint8(mStage);
    stream.WriteUint32(mCriminalTotal);
    stream.WriteUint32(mCrimesToCommit);
    for (const auto& buckets : mBuckets)
        for (Uint32 bucket : buckets)
            stream.WriteUint32(bucket);
    for (Float32 balance : mJobBalance)
        stream.WriteFloat32(balance);
    return !stream.IsFailed();
}

// Accepts version 6, which ends after the incidents, and later ones up to kVersion, which also
// carry the cycle in progress.
bool cVYRCrimeSimulator::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version < 6 || version > kVersion)
        return false;
    VYRReadZurGridRef(stream, mpCrimeGrid);
    VYRReadZurGridRef(stream, mpCrimeEffectGrid);
    if (!VYRReadRandomCellIterator(stream, mCellIterator))
        return false;
    stream.ReadUint32(&mReserved[0]);
    stream.ReadUint32(&mReserved[1]);
    stream.ReadFloat32(&mAverageCrime);
    stream.ReadFloat32(&mOrdinanceFactor);
    stream.ReadUint32(&mCrimesCommitted);
    for (Sint32* value : {&mHotSpotX, &mHotSpotZ, &mHotSpotValue})
        stream.ReadSint32(value);
    Uint32 count = 0;
    if (!VYRReadRecordCount(stream, count, kCrimeIncidentMinBytes, "cVYRCrimeSimulator::Read"))
        return false;
    mIncidents.clear();
    for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
    {
        auto incident = std::make_unique<sVYRCrimeIncident>();
        void* raw = nullptr;
        // A reference that cannot be read ends the loading, and the incidents read so far are
        // dropped. A null lot is accepted, and GetCrimeIncidents leaves its entry blank.
        if (!VYRReadObjectRef(stream, kVYRLotIID, &raw, false))
        {
            mIncidents.clear();
            return false;
        }
        incident->lot.Attach(static_cast<cIVYRLot*>(raw));
        stream.ReadUint32(&incident->typeId);
        stream.ReadString(incident->name);
        for (Uint32& word : incident->resourceKey)
            stream.ReadUint32(&word);
        mIncidents.push_back(std::move(incident));
    }
    // Set before the return for version 6, so that _OnInit treats that city as loaded too.
    mbLoaded = true;
    if (version < 7 || stream.IsFailed())
        return !stream.IsFailed();
    // The cycle goes into locals first, so that a short or impossible record leaves the members as
    // they were.
    Uint8 stage = kStageWaiting;
    Uint32 criminals = 0;
    Uint32 crimes = 0;
    Uint32 buckets[kLevels][kBuckets] = {};
    Float32 balance[kLevels] = {};
    stream.ReadUint8(&stage);
    stream.ReadUint32(&criminals);
    stream.ReadUint32(&crimes);
    for (auto& level : buckets)
        for (Uint32& bucket : level)
            stream.ReadUint32(&bucket);
    for (Float32& value : balance)
        stream.ReadFloat32(&value);
    if (stream.IsFailed())
        return false;
    // The crimes of a cycle are never more than its count can give; a stage or count the cycle
    // cannot have written leaves the city waiting for the next month's.
    if (stage > kStageWaiting || crimes > static_cast<Uint32>(std::numeric_limits<Sint32>::max()))
    {
        KWLogError("Warning: cVYRCrimeSimulator::Read : The saved crime cycle is not one the "
                   "cycle takes (stage %u); the city waits for the next month's\n",
                   stage);
        // Only the cycle is given up. The grids and incidents have been read by now, so the
        // loading as a whole counts as successful.
        return true;
    }
    // The next day or idle message goes on with this stage. A city saved at stage 4 therefore
    // places its saved number of crimes without counting its residents again.
    mStage = stage;
    mCriminalTotal = criminals;
    mCrimesToCommit = crimes;
    // A two-dimensional array lies in memory without gaps, so it can be copied as one run of
    // kLevels * kBuckets values.
    std::copy(&buckets[0][0], &buckets[0][0] + kLevels * kBuckets, &mBuckets[0][0]);
    std::copy(std::begin(balance), std::end(balance), std::begin(mJobBalance));
    return true;
}
