/*
 * Supplies small filter objects that answer yes or no about an occupant, a cell or the state of
 * the game. Each row of kAudioFilterClasses ties a class id and a name to a Create function, and
 * VYRAudioFilterClasses hands that table out. Create returns an unreferenced object;
 * QueryInterface then gives the interface of its kind, whose Evaluate runs the free test function
 * built into the class as a template argument. The tests fetch the city's subsystems and lots at
 * each run and answer false while one they need is missing. Occupant and cell filters also
 * remember their last question, so a test runs only when the question differs from the one before.
 */
#include "audio/ambience/cVYRAudioFilters.h"

#include "audio/ambience/cIVYRAudioFilter.h"
#include "automata/cIVYRAutomataManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRFloraOccupant.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRZoneManager.h"
#include "city/cIVYRZurGrid.h"
#include "gameui/cIVYRView3DWin.h"
#include "render/cIVYRLightingManager.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "simulation/cIVYRLandValueSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/cIVYRZoneDeveloperControl.h"
#include "util/cKWRefPtr.h"

#include <initializer_list>
#include <new>

namespace
{
// The parts every filter shares: the count, the two ids it answers, and an Init and Shutdown
// with nothing to do.
template <typename tKind, Uint32 kKindIID>
class cAudioFilterBase : public tKind
{
public:
    // The same tKind pointer goes out for the general id and for the kind's own id, so a holder of
    // a plain cIVYRAudioFilter can ask which kind it has. The caller owns the reference added
    // here. For any other id the output is cleared before false is returned.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (!out)
            return false;
        if (iid != kVYRAudioFilterIID && iid != kKindIID)
        {
            *out = nullptr;
            return false;
        }
        *out = static_cast<tKind*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++mRefCount; }
    // Deletes the object at a count of 0 as well as 1. A filter fresh from Create has a count of
    // 0, so one Release disposes of it even if no reference was ever taken, and the unsigned count
    // cannot wrap below zero.
    Uint32 Release() override
    {
        if (mRefCount < 2)
        {
            delete this;
            return 0;
        }
        return --mRefCount;
    }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }

protected:
    // Release deletes through this base class, so the destructor has to be virtual for the derived
    // filter to be destroyed whole. Being protected, it keeps outside code from deleting through
    // the base and past the count.
    virtual ~cAudioFilterBase() = default;

private:
    // Starts at 0, not 1: the first holder must call AddRef or QueryInterface to own the filter.
    Uint32 mRefCount = 0;
};

using tAfOccupantTest = bool (*)(cIVYROccupant*);
using tAfCellTest = bool (*)(Sint32, Sint32);
using tAfConditionTest = bool (*)();

// The occupant filters keep the answer for the occupant asked last (compared by address).
template <tAfOccupantTest kTest>
class cAudioOccupantFilter final
    : public cAudioFilterBase<cIVYRAudioOccupantFilter, kVYRAudioOccupantFilterIID>
{
public:
    // A null occupant gives false and never reaches kTest: on a new filter it equals the initial
    // mpLastOccupant and returns the initial false, later the && stops before the call. The
    // occupant tests below rely on this and use their argument without a check.
    bool Evaluate(cIVYROccupant* occupant) override
    {
        if (occupant == mpLastOccupant)
            return mbLastResult;
        mbLastResult = occupant && kTest(occupant);
        mpLastOccupant = occupant;
        return mbLastResult;
    }
    // A failed allocation yields null instead of an exception, and the cast keeps null as null, so
    // the caller has to check the result.
    static cIKWUnknown* Create()
    {
        return static_cast<cIVYRAudioFilter*>(new (std::nothrow) cAudioOccupantFilter);
    }

private:
    // Only compared, never dereferenced, and no reference is held on the occupant.
    cIVYROccupant* mpLastOccupant = nullptr;
    bool mbLastResult = false;
};

// The cell filters keep the answer for the cell asked last; nothing was asked yet at (-1, -1).
template <tAfCellTest kTest>
class cAudioCellFilter final : public cAudioFilterBase<cIVYRAudioCellFilter, kVYRAudioCellFilterIID>
{
public:
    // Both coordinates must match for the kept answer to be reused: after (4, 7), a question for
    // (4, 8) runs the test again.
    bool Evaluate(Sint32 x, Sint32 z) override
    {
        if (x == mLastX && z == mLastZ)
            return mbLastResult;
        mbLastResult = kTest(x, z);
        mLastX = x;
        mLastZ = z;
        return mbLastResult;
    }
    static cIKWUnknown* Create()
    {
        return static_cast<cIVYRAudioFilter*>(new (std::nothrow) cAudioCellFilter);
    }

private:
    // The start value pairs with the initial false of mbLastResult, so a new filter asked for (-1,
    // -1) answers false without running the test.
    Sint32 mLastX = -1;
    Sint32 mLastZ = -1;
    bool mbLastResult = false;
};

// Condition sources are single reads: nothing is kept.
template <tAfConditionTest kTest>
class cAudioConditionFilter final
    : public cAudioFilterBase<cIVYRAudioConditionFilter, kVYRAudioConditionFilterIID>
{
public:
    // Runs the test on every call, so a change of zoom, speed or light shows in the very next
    // answer.
    bool Evaluate() override { return kTest(); }
    static cIKWUnknown* Create()
    {
        return static_cast<cIVYRAudioFilter*>(new (std::nothrow) cAudioConditionFilter);
    }
};

// ---- Sources

constexpr Uint32 kAfAutomataGroupA = 0x4002;
// Used as the excluding group in AfOccupantGroupANotB; the same group also has a filter of its own
// in the table.
constexpr Uint32 kAfAutomataGroupB = 0x4005;
constexpr Uint32 kAfOccupantTypeTested = 0x6a11bd2b;
constexpr Uint32 kAfOccupantPropertyTested = 0x69dbebe1;
constexpr Uint32 kAfBuildingGroupTested = 0x1702;

// Values compared with the purpose field of a building record. The helpers return 0 for "no
// building", so 0 must not be given to a purpose here.
enum : Uint32
{
    kPurposeResidence = 1,
    kPurposeServices = 2,
    kPurposeAgriculture = 5,
    kPurposeProcessing = 6,
    kPurposeManufacturing = 7,
    kPurposeHighTech = 8,
};
enum : Uint8
{
    kLotStateConstructing = 2,
};
// Values of a lot's condition. The distressed ones are not contiguous, because kLotAbandoned lies
// between them with 4.
enum : Uint8
{
    kLotUnpowered = 1,
    kLotDistressed1 = 2,
    kLotDistressed2 = 3,
    kLotAbandoned = 4,
    kLotScorched1 = 5,
    kLotScorched2 = 6,
};
// Single bits, so that one filter can ask for several networks: kNetworkStreet | kNetworkAvenue
// gives the mask 0x48.
enum : Uint32
{
    kNetworkRoad = 0x1,
    kNetworkRail = 0x2,
    kNetworkHighway = 0x4,
    kNetworkStreet = 0x8,
    kNetworkPipe = 0x10,
    kNetworkAvenue = 0x40,
    kNetworkSubway = 0x80,
};

// May return null, which every caller checks. The tests call this on each run instead of keeping
// the pointer in the filter.
template <typename T>
T* AfCitySubsystem(eVYRCitySubsystem which)
{
    return VYRGetCachedCitySubsystemAs<T>(which);
}

cIVYRZoneDeveloper* AfLotManager()
{
    return AfCitySubsystem<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
}

// Null both when there is no lot manager and when the manager returns no lot; the tests treat the
// two alike. The pointer is borrowed, with no reference taken.
cIVYRLot* AfLotOnCell(Sint32 x, Sint32 z)
{
    cIVYRZoneDeveloper* lots = AfLotManager();
    return lots ? lots->GetLot(x, z, false) : nullptr;
}

// Names the four values one by one because a range from 2 to 6 would also take in the abandoned
// condition, 4. So 2, 3, 5 and 6 pass, while 1 and 4 do not.
bool AfIsDistressedCondition(Uint8 condition)
{
    return condition == kLotDistressed1 || condition == kLotDistressed2 ||
           condition == kLotScorched1 || condition == kLotScorched2;
}

// The same range 7 to 9 as the industrial zone filter in the table; the two have to change
// together. It decides which stage bands apply in AfCellLotStage.
bool AfIsIndustrialZone(Sint32 zone)
{
    return zone >= 7 && zone <= 9;
}

// One matching group is enough and ends the search; an empty list gives false.
bool AfInAnyGroup(cIVYROccupant* occupant, std::initializer_list<Uint32> groups)
{
    for (Uint32 group : groups)
        if (occupant->IsInGroup(group))
            return true;
    return false;
}

// The building's purpose; 0 for an occupant that is no building.
Uint32 AfBuildingPurpose(cIVYROccupant* occupant)
{
    cKWRefPtr<cIVYRBuildingOccupant> building;
    if (!occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()) || !building)
        return 0;
    return building->GetBuildingRecord().purpose;
}

// Looks only at the building that stands on the lot. A missing lot and a lot without a building
// both give 0, which the purpose tests refuse.
Uint32 AfLotBuildingPurpose(const cIVYRLot* lot)
{
    cIVYRBuildingOccupant* building = lot ? lot->GetBuilding() : nullptr;
    return building ? building->GetBuildingRecord().purpose : 0;
}

// Asks only whether the occupant offers the interface. A successful query returns a counted
// reference, and the smart pointer gives it back on leaving the function.
bool AfAnswers(cIVYROccupant* occupant, Uint32 iid)
{
    cKWRefPtr<cIKWUnknown> face;
    return occupant->QueryInterface(iid, face.AsPPVoid()) && face;
}

// The parcel on the occupant's first cell.
cIVYRLot* AfLotUnderOccupant(cIVYROccupant* occupant, bool checkCity)
{
    Sint32 rect[4] = {};
    occupant->GetCellRect(rect);
    // Checks the cell against the map before the lot lookup. Valid x values run from 0 to
    // GetCellCountX() - 1: with 64 cells across, 63 passes and 64 gives no lot. Without a city
    // there is no lot either.
    if (checkCity)
    {
        const cIVYRCity* city = VYRGetCity();
        if (!city || rect[0] < 0 || rect[1] < 0 || rect[0] >= city->GetCellCountX() ||
            rect[1] >= city->GetCellCountZ())
            return nullptr;
    }
    return AfLotOnCell(rect[0], rect[1]);
}

// Lets the lot manager find the lot from the occupant itself, where AfLotUnderOccupant goes by the
// first cell of its rectangle.
cIVYRLot* AfLotOfOccupant(cIVYROccupant* occupant)
{
    cIVYRZoneDeveloper* lots = AfLotManager();
    return lots ? lots->GetLotAtOccupant(occupant) : nullptr;
}

// Asks for night when wanted is true and for day when it is false. Without a lighting manager both
// answers are false, so AfFullLight is not simply the opposite of AfLowLight.
bool AfLightIsLow(bool wanted)
{
    const cIVYRLightingManager* lighting = VYRGetSceneLighting();
    return lighting && lighting->IsNight() == wanted;
}

bool AfFullLight()
{
    return AfLightIsLow(false);
}

bool AfLowLight()
{
    return AfLightIsLow(true);
}

// Matches one zoom index exactly; the table has one row for each index from 0 to 4.
template <Sint32 kZoom>
bool AfZoomIs()
{
    const cVYRViewTransform* view = VYRGetCurrentViewTransform();
    return view && view->zoomIndex == kZoom;
}

template <Uint32 kLevel>
bool AfViewLevelIs()
{
    const cIVYRView3DWin* view = VYRGetCachedView3DWin();
    return view && view->GetViewLevelValue() == kLevel;
}

// Compares the speed value alone; whether the simulator is paused is a separate question, answered
// by AfGamePaused.
template <Sint32 kSpeed>
bool AfSpeedIs()
{
    const cIVYRSimulator* simulator = AfCitySubsystem<cIVYRSimulator>(kVYRSubsystemSimulator);
    return simulator && simulator->GetZurSpeed() == kSpeed;
}

// An emergency pause does not count: with both IsPaused and IsEmergencyPaused true the answer is
// false.
bool AfGamePaused()
{
    const cIVYRSimulator* simulator = AfCitySubsystem<cIVYRSimulator>(kVYRSubsystemSimulator);
    return simulator && simulator->IsPaused() && !simulator->IsEmergencyPaused();
}

bool AfPlayerDriving()
{
    const cIVYRAutomataManager* vehicles =
        AfCitySubsystem<cIVYRAutomataManager>(kVYRSubsystemVehicleManager);
    return vehicles && vehicles->IsDriveToolActive();
}

// Expands the template's groups into a list, of which one has to match: AfOccupantInGroup<0x4224,
// 0x4225> holds for an occupant in either group.
template <Uint32... kGroups>
bool AfOccupantInGroup(cIVYROccupant* occupant)
{
    return AfInAnyGroup(occupant, {kGroups...});
}

// The second purpose defaults to the first, so one template serves filters for a single purpose
// and for a pair. The industry filter passes 6 and 7 and accepts both. The test against 0 keeps
// occupants that are no building out, whatever purposes are given.
template <Uint32 kPurpose, Uint32 kOtherPurpose = kPurpose>
bool AfOccupantPurposeIs(cIVYROccupant* occupant)
{
    const Uint32 purpose = AfBuildingPurpose(occupant);
    return purpose != 0 && (purpose == kPurpose || purpose == kOtherPurpose);
}

bool AfOccupantIsFlora(cIVYROccupant* occupant)
{
    return AfAnswers(occupant, kVYRFloraOccupantIID);
}

bool AfOccupantIsBuilding(cIVYROccupant* occupant)
{
    return AfAnswers(occupant, kVYRBuildingOccupantIID);
}

bool AfOccupantGroupANotB(cIVYROccupant* occupant)
{
    return occupant->IsInGroup(kAfAutomataGroupA) && !occupant->IsInGroup(kAfAutomataGroupB);
}

bool AfOccupantTypeIsTested(cIVYROccupant* occupant)
{
    return occupant->GetOccupantType() == kAfOccupantTypeTested;
}

// The property must be read successfully and also be true; an occupant without it gives the same
// false as one where it is switched off.
bool AfOccupantPropertyIsSet(cIVYROccupant* occupant)
{
    bool value = false;
    return GetPropertyBool(occupant->GetPropertyHolder(), kAfOccupantPropertyTested, value) &&
           value;
}

bool AfOccupantLotDistressed(cIVYROccupant* occupant)
{
    const cIVYRLot* lot = AfLotUnderOccupant(occupant, true);
    return lot && AfIsDistressedCondition(lot->GetCondition());
}

bool AfOccupantLotAbandoned(cIVYROccupant* occupant)
{
    const cIVYRLot* lot = AfLotUnderOccupant(occupant, false);
    return lot && lot->GetCondition() == kLotAbandoned;
}

// The lot's level is its wealth.
template <Uint8 kWealth>
bool AfOccupantWealthIs(cIVYROccupant* occupant)
{
    const cIVYRLot* lot = AfLotOfOccupant(occupant);
    return lot && lot->GetLevel() == kWealth;
}

// Every condition except kLotUnpowered passes, abandoned and distressed ones included. An occupant
// for which no lot is found counts as not powered.
bool AfOccupantPowered(cIVYROccupant* occupant)
{
    const cIVYRLot* lot = AfLotOfOccupant(occupant);
    return lot && lot->GetCondition() != kLotUnpowered;
}

// A missing occupant manager gives false, so a cell is not taken for empty when nobody can be
// asked. With a manager, a failed lookup and a null result both mean empty. The smart pointer
// releases the occupant that was found.
bool AfCellEmpty(Sint32 x, Sint32 z)
{
    cIVYROccupantManager* occupants =
        AfCitySubsystem<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    if (!occupants)
        return false;
    cKWRefPtr<cIVYROccupant> found;
    return !occupants->GetOccupantInCell(found.AsOutParam(), x, z, nullptr) || !found;
}

// Hands the whole mask to HasNetwork in one call, so a filter for two networks needs no second
// lookup.
template <Uint32 kMask>
bool AfCellHasNetwork(Sint32 x, Sint32 z)
{
    cIVYRZoneDeveloperControl* developer =
        AfCitySubsystem<cIVYRZoneDeveloperControl>(kVYRSubsystemZoneDeveloper);
    return developer && developer->HasNetwork(x, z, kMask);
}

bool AfCellTerrainTest(Sint32 x, Sint32 z)
{
    cIVYRZoneDeveloperControl* developer =
        AfCitySubsystem<cIVYRZoneDeveloperControl>(kVYRSubsystemZoneDeveloper);
    return developer && developer->TerrainCellTest(x, z);
}

// Both bounds are inclusive, and with one argument the range is a single zone: <4, 6> accepts 4, 5
// and 6, <11> only 11. Zone 0 has its own row as unzoned, while zone 10 falls in none of the
// ranges in the table.
template <Sint32 kFirst, Sint32 kLast = kFirst>
bool AfCellZoneIn(Sint32 x, Sint32 z)
{
    const cIVYRZoneManager* zones = AfCitySubsystem<cIVYRZoneManager>(kVYRSubsystemZoneManager);
    if (!zones)
        return false;
    const Sint32 zone = zones->GetZoneType(x, z);
    return zone >= kFirst && zone <= kLast;
}

bool AfCellLotConstructing(Sint32 x, Sint32 z)
{
    const cIVYRLot* lot = AfLotOnCell(x, z);
    return lot && lot->GetState() == kLotStateConstructing;
}

// A cell without a lot, or a lot without a configuration, fits no stage. The lot's zone type, not
// its building, decides whether the industrial bands are added.
template <eVYRAudioLotStage kWhich>
bool AfCellLotStage(Sint32 x, Sint32 z)
{
    const cIVYRLot* lot = AfLotOnCell(x, z);
    const cIVYRLotConfiguration* configuration = lot ? lot->GetLotConfiguration() : nullptr;
    if (!configuration)
        return false;
    const Sint32 stage = configuration->GetStage();
    return VYRAudioLotStageMatches(kWhich, stage, AfIsIndustrialZone(lot->GetZoneType()));
}

// The grids hold one byte per cell; the filters are false while the simulator is missing.
template <Uint8 kLow, Uint8 kHigh>
bool AfCellCrimeIn(Sint32 x, Sint32 z)
{
    // GetCrimeGrid returns a more general type, and the static_cast to a byte grid is not checked
    // at run time, so this depends on the crime grid holding Uint8 values. A null grid stays null
    // through the cast and is caught below.
    cIVYRCrimeSimulator* crime = AfCitySubsystem<cIVYRCrimeSimulator>(kVYRSubsystemCrimeSimulator);
    const auto* grid =
        crime ? static_cast<const cIVYRZurGridUint8*>(crime->GetCrimeGrid()) : nullptr;
    if (!grid)
        return false;
    const Uint8 value = grid->GetValue(x, z);
    // Both ends are inclusive. The table's bands 0 to 119, 120 to 199 and 200 to 255 cover a byte
    // without gap or overlap, so 119 is low, 120 medium and 200 high. Moving one limit means
    // moving its neighbour too.
    return value >= kLow && value <= kHigh;
}

// Works like the crime test but with its own limits: 139 is low, 140 is medium and 200 is high.
// Without a grid none of the three bands holds, not even the low one that starts at 0.
template <Uint8 kLow, Uint8 kHigh>
bool AfCellLandValueIn(Sint32 x, Sint32 z)
{
    const cIVYRLandValueSimulator* landValue =
        AfCitySubsystem<cIVYRLandValueSimulator>(kVYRSubsystemLandValueSimulator);
    const cIVYRZurGridUint8* grid = landValue ? landValue->GetLandValueGrid() : nullptr;
    if (!grid)
        return false;
    const Uint8 value = grid->GetValue(x, z);
    return value >= kLow && value <= kHigh;
}

bool AfCellLotAgriculture(Sint32 x, Sint32 z)
{
    const cIVYRLot* lot = AfLotOnCell(x, z);
    if (!lot)
        return false;
    // The lot's building, else the planned one of its configuration unless it is destroyed.
    const Uint32 type = lot->GetBuildingTypeId(true);
    cIVYRBuildingDevelopmentSimulator* buildings =
        AfCitySubsystem<cIVYRBuildingDevelopmentSimulator>(
            kVYRSubsystemBuildingDevelopmentSimulator);
    // The order matters: the record is fetched only once there is a type id and a simulator to
    // ask.
    return type != 0 && buildings &&
           buildings->GetBuildingRecord(type).purpose == kPurposeAgriculture;
}

bool AfCellLotDistressed(Sint32 x, Sint32 z)
{
    const cIVYRLot* lot = AfLotOnCell(x, z);
    return lot && AfIsDistressedCondition(lot->GetCondition());
}

// Counts only a standing building, unlike AfCellLotAgriculture, which also accepts a planned one.
// A lot still waiting for its factory is therefore not industry here.
template <Uint32 kPurpose, Uint32 kOtherPurpose = kPurpose>
bool AfCellLotPurposeIs(Sint32 x, Sint32 z)
{
    const Uint32 purpose = AfLotBuildingPurpose(AfLotOnCell(x, z));
    return purpose != 0 && (purpose == kPurpose || purpose == kOtherPurpose);
}

bool AfCellLotBuilding(Sint32 x, Sint32 z)
{
    const cIVYRLot* lot = AfLotOnCell(x, z);
    return lot && lot->GetBuilding();
}

bool AfCellLotAbandoned(Sint32 x, Sint32 z)
{
    const cIVYRLot* lot = AfLotOnCell(x, z);
    return lot && lot->GetCondition() == kLotAbandoned;
}

// Each step from lot to building to occupant may come up null, and the null is carried on to the
// last line, where it gives false.
bool AfCellLotBuildingInGroup(Sint32 x, Sint32 z)
{
    const cIVYRLot* lot = AfLotOnCell(x, z);
    cIVYRBuildingOccupant* building = lot ? lot->GetBuilding() : nullptr;
    cIVYROccupant* occupant = building ? building->GetOccupant() : nullptr;
    return occupant && occupant->IsInGroup(kAfBuildingGroupTested);
}

// Reads the level of the lot on the cell, so a cell without a lot has no wealth and fails all
// three wealth filters.
template <Uint8 kWealth>
bool AfCellWealthIs(Sint32 x, Sint32 z)
{
    const cIVYRLot* lot = AfLotOnCell(x, z);
    return lot && lot->GetLevel() == kWealth;
}

bool AfAlways()
{
    return true;
}

// These three templates turn a test function into the address of the matching class's Create.
// Naming one in a table row is what instantiates the filter class, and the test's signature
// decides which of the three fits.
template <tAfConditionTest kTest>
constexpr KWClassCreateFunc kAfCondition = &cAudioConditionFilter<kTest>::Create;
template <tAfOccupantTest kTest>
constexpr KWClassCreateFunc kAfOccupant = &cAudioOccupantFilter<kTest>::Create;
template <tAfCellTest kTest>
constexpr KWClassCreateFunc kAfCell = &cAudioCellFilter<kTest>::Create;

// To add a filter, write its test and add a row here with an id not yet used; the count follows
// from the array's size. Tests with template arguments share code between rows, so a change to one
// of them reaches every row that names it.
const sVYRAudioFilterClass kAudioFilterClasses[] = {
    {0xca426982, "cVYRAudioFilterFullLight", kAfCondition<AfFullLight>},
    {0x8a401e0f, "cVYRAudioFilterLowLight", kAfCondition<AfLowLight>},
    {0x2a426986, "cVYRAudioFilterZoom4", kAfCondition<AfZoomIs<4>>},
    {0x8a42698a, "cVYRAudioFilterZoom3", kAfCondition<AfZoomIs<3>>},
    {0x6a42698e, "cVYRAudioFilterZoom2", kAfCondition<AfZoomIs<2>>},
    {0x0a426991, "cVYRAudioFilterZoom1", kAfCondition<AfZoomIs<1>>},
    {0x6a426995, "cVYRAudioFilterZoom0", kAfCondition<AfZoomIs<0>>},
    {0x0a426998, "cVYRAudioFilterAlways", kAfCondition<AfAlways>},
    {0xaa54e710, "cVYRAudioFilterViewLevel3", kAfCondition<AfViewLevelIs<3>>},
    {0xaa54e715, "cVYRAudioFilterViewLevel2", kAfCondition<AfViewLevelIs<2>>},
    {0x0a54e719, "cVYRAudioFilterViewLevel1", kAfCondition<AfViewLevelIs<1>>},
    {0x0b817c41, "cVYRAudioFilterGamePaused", kAfCondition<AfGamePaused>},
    {0xab817c0b, "cVYRAudioFilterGameSpeed0", kAfCondition<AfSpeedIs<0>>},
    {0xcb817c1b, "cVYRAudioFilterGameSpeed1", kAfCondition<AfSpeedIs<1>>},
    {0x2b817c27, "cVYRAudioFilterGameSpeed2", kAfCondition<AfSpeedIs<2>>},
    {0x8b817c32, "cVYRAudioFilterPlayerDriving", kAfCondition<AfPlayerDriving>},

    {0x0a401ba0, "cVYRAudioFilterOccupantLotDistressed", kAfOccupant<AfOccupantLotDistressed>},
    {kVYRAudioFilterOccupantIndustryClassID, "cVYRAudioFilterOccupantIndustry",
     kAfOccupant<AfOccupantPurposeIs<kPurposeProcessing, kPurposeManufacturing>>},
    {0xca401bae, "cVYRAudioFilterOccupantHighTech",
     kAfOccupant<AfOccupantPurposeIs<kPurposeHighTech>>},
    {0x6a401bb3, "cVYRAudioFilterOccupantGreenery", kAfOccupant<AfOccupantIsFlora>},
    {0x6a401bba, "cVYRAudioFilterOccupantGroup4002Not4005", kAfOccupant<AfOccupantGroupANotB>},
    {0x0a42b520, "cVYRAudioFilterOccupantType6A11BD2B", kAfOccupant<AfOccupantTypeIsTested>},
    {0x6a43c75d, "cVYRAudioFilterOccupantBuilding", kAfOccupant<AfOccupantIsBuilding>},
    {0xca5a6a5f, "cVYRAudioFilterOccupantGroup4002", kAfOccupant<AfOccupantInGroup<0x4002>>},
    {0x0a5a6a64, "cVYRAudioFilterOccupantGroup4202",
     kAfOccupant<AfOccupantInGroup<0x4202, 0x4228, 0x4211>>},
    {0x2a5a6a68, "cVYRAudioFilterOccupantGroup4219", kAfOccupant<AfOccupantInGroup<0x4219>>},
    {0x6a5a6a6b, "cVYRAudioFilterOccupantGroup420B", kAfOccupant<AfOccupantInGroup<0x420b>>},
    {0x4a5a6a6f, "cVYRAudioFilterOccupantGroup420C", kAfOccupant<AfOccupantInGroup<0x420c>>},
    {0x0a5a6a72, "cVYRAudioFilterOccupantGroup420D", kAfOccupant<AfOccupantInGroup<0x420d>>},
    {0x0a5a6a76, "cVYRAudioFilterOccupantGroup420E", kAfOccupant<AfOccupantInGroup<0x420e>>},
    {0xaa5a6a7a, "cVYRAudioFilterOccupantGroup420A", kAfOccupant<AfOccupantInGroup<0x420a>>},
    {0xaa5a6a7d, "cVYRAudioFilterOccupantGroup4218", kAfOccupant<AfOccupantInGroup<0x4218>>},
    {0xca5a6a81, "cVYRAudioFilterOccupantGroup4005", kAfOccupant<AfOccupantInGroup<0x4005>>},
    {0x2a5a6a84, "cVYRAudioFilterOccupantGroup4200",
     kAfOccupant<AfOccupantInGroup<0x4200, 0x420f>>},
    {0x4a5a6a88, "cVYRAudioFilterOccupantGroup4206", kAfOccupant<AfOccupantInGroup<0x4206>>},
    {0xea5a6a8b, "cVYRAudioFilterOccupantGroup4205", kAfOccupant<AfOccupantInGroup<0x4205>>},
    {0x6a5a6a8f, "cVYRAudioFilterOccupantGroup4209", kAfOccupant<AfOccupantInGroup<0x4209>>},
    {0x4a5d0eb0, "cVYRAudioFilterOccupantResidence",
     kAfOccupant<AfOccupantPurposeIs<kPurposeResidence>>},
    {0xaa5d0eb5, "cVYRAudioFilterOccupantServices",
     kAfOccupant<AfOccupantPurposeIs<kPurposeServices>>},
    {0xea5f4954, "cVYRAudioFilterOccupantAgriculture",
     kAfOccupant<AfOccupantPurposeIs<kPurposeAgriculture>>},
    {0x8a5f603e, "cVYRAudioFilterOccupantProperty69DBEBE1", kAfOccupant<AfOccupantPropertyIsSet>},
    {0x8a60f033, "cVYRAudioFilterOccupantLotAbandoned", kAfOccupant<AfOccupantLotAbandoned>},
    {0x2a872395, "cVYRAudioFilterOccupantGroup4224",
     kAfOccupant<AfOccupantInGroup<0x4224, 0x4225>>},
    {0xca9d68a1, "cVYRAudioFilterOccupantLowWealth", kAfOccupant<AfOccupantWealthIs<1>>},
    {0xca9d68a5, "cVYRAudioFilterOccupantMediumWealth", kAfOccupant<AfOccupantWealthIs<2>>},
    {0xaa9d68a9, "cVYRAudioFilterOccupantHighWealth", kAfOccupant<AfOccupantWealthIs<3>>},
    {0x2aa17957, "cVYRAudioFilterOccupantPowered", kAfOccupant<AfOccupantPowered>},

    {0x8a427f7c, "cVYRAudioFilterCellEmpty", kAfCell<AfCellEmpty>},
    {0xea4298fc, "cVYRAudioFilterCellRoad", kAfCell<AfCellHasNetwork<kNetworkRoad>>},
    {0x2a429900, "cVYRAudioFilterCellRail", kAfCell<AfCellHasNetwork<kNetworkRail>>},
    {0x4a429903, "cVYRAudioFilterCellSubway", kAfCell<AfCellHasNetwork<kNetworkSubway>>},
    {0x2a429907, "cVYRAudioFilterCellPipe", kAfCell<AfCellHasNetwork<kNetworkPipe>>},
    {0xca42990a, "cVYRAudioFilterCellTerrainTest", kAfCell<AfCellTerrainTest>},
    {0x8a53e23e, "cVYRAudioFilterCellResidentialZone", kAfCell<AfCellZoneIn<1, 3>>},
    {0xca53e243, "cVYRAudioFilterCellCommercialZone", kAfCell<AfCellZoneIn<4, 6>>},
    {0x0a53e247, "cVYRAudioFilterCellIndustrialZone", kAfCell<AfCellZoneIn<7, 9>>},
    {0x4a53e24b, "cVYRAudioFilterCellAirportZone", kAfCell<AfCellZoneIn<11>>},
    {0x2a53e24f, "cVYRAudioFilterCellSeaportZone", kAfCell<AfCellZoneIn<12>>},
    {0xca53e252, "cVYRAudioFilterCellSpaceportZone", kAfCell<AfCellZoneIn<13>>},
    {0x0a53e290, "cVYRAudioFilterCellLandfillZone", kAfCell<AfCellZoneIn<14>>},
    {0x2a53f0c3, "cVYRAudioFilterCellLotConstructing", kAfCell<AfCellLotConstructing>},
    {0x8a53f0e4, "cVYRAudioFilterCellLotStageLow", kAfCell<AfCellLotStage<kVYRAudioLotStageLow>>},
    {0x4a53f0e8, "cVYRAudioFilterCellLotStageMid", kAfCell<AfCellLotStage<kVYRAudioLotStageMid>>},
    {0x8a53f584, "cVYRAudioFilterCellLotStageHigh", kAfCell<AfCellLotStage<kVYRAudioLotStageHigh>>},
    {0xea5a6fce, "cVYRAudioFilterCellHighCrime", kAfCell<AfCellCrimeIn<200, 255>>},
    {0x8a5a6fd1, "cVYRAudioFilterCellMediumCrime", kAfCell<AfCellCrimeIn<120, 199>>},
    {0xea5a6fd4, "cVYRAudioFilterCellLowCrime", kAfCell<AfCellCrimeIn<0, 119>>},
    {0x6a5d0682, "cVYRAudioFilterCellLowLandValue", kAfCell<AfCellLandValueIn<0, 139>>},
    {0x0a5d068d, "cVYRAudioFilterCellMediumLandValue", kAfCell<AfCellLandValueIn<140, 199>>},
    {0x2a5d0691, "cVYRAudioFilterCellHighLandValue", kAfCell<AfCellLandValueIn<200, 255>>},
    {0xea5f495c, "cVYRAudioFilterCellUnzoned", kAfCell<AfCellZoneIn<0>>},
    {0x4a60d870, "cVYRAudioFilterCellStreet",
     kAfCell<AfCellHasNetwork<kNetworkStreet | kNetworkAvenue>>},
    {0x8a60d873, "cVYRAudioFilterCellHighway", kAfCell<AfCellHasNetwork<kNetworkHighway>>},
    {0x6a60f166, "cVYRAudioFilterCellLotAgriculture", kAfCell<AfCellLotAgriculture>},
    {0xea80835e, "cVYRAudioFilterCellLotDistressed", kAfCell<AfCellLotDistressed>},
    {0x0a808367, "cVYRAudioFilterCellLotIndustry",
     kAfCell<AfCellLotPurposeIs<kPurposeProcessing, kPurposeManufacturing>>},
    {0xca80836c, "cVYRAudioFilterCellLotHighTech", kAfCell<AfCellLotPurposeIs<kPurposeHighTech>>},
    {0x2a808371, "cVYRAudioFilterCellLotBuilding", kAfCell<AfCellLotBuilding>},
    {0x4a808375, "cVYRAudioFilterCellLotAbandoned", kAfCell<AfCellLotAbandoned>},
    {0x4a8084f4, "cVYRAudioFilterCellLotGroup1702", kAfCell<AfCellLotBuildingInGroup>},
    {0x2a9d6690, "cVYRAudioFilterCellLowWealth", kAfCell<AfCellWealthIs<1>>},
    {0xaa9d6694, "cVYRAudioFilterCellMediumWealth", kAfCell<AfCellWealthIs<2>>},
    {0x2a9d6697, "cVYRAudioFilterCellHighWealth", kAfCell<AfCellWealthIs<3>>},
};
} // namespace

// The table is a constant with static lifetime, so the caller must not free it and may keep the
// pointer. The count is the number of rows, not bytes.
const sVYRAudioFilterClass* VYRAudioFilterClasses(std::size_t& count)
{
    count = sizeof kAudioFilterClasses / sizeof kAudioFilterClasses[0];
    return kAudioFilterClasses;
}

// For other parcels exactly one band holds: stage 2 is low, 3 and 6 are mid, 7 is high. An
// industrial parcel at stage 1 is both low and mid, at stage 2 low and high, at stage 3 mid and
// high, and from stage 7 on only high.
bool VYRAudioLotStageMatches(eVYRAudioLotStage which, Sint32 stage, bool industrial)
{
    // The plain bands apply to industrial parcels too, so their two tests may both hold.
    switch (which)
    {
        // Stage 0 and below lies inside the plain band, so low comes out the same for industrial
        // and other parcels.
        case kVYRAudioLotStageLow:
            return (industrial && stage < 1) || stage < 3;
        case kVYRAudioLotStageMid:
            return (industrial && stage == 1) || (stage >= 3 && stage <= 6);
        // Industrial parcels count as high from stage 2 on, others only from stage 7.
        case kVYRAudioLotStageHigh:
            return (industrial && stage >= 2) || stage >= 7;
    }
    // Reached only for a value outside the three stages, which matches nothing.
    return false;
}
