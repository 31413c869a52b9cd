// The query window's filler table, and the fillers of the building's name, its funding sliders,
// its occupancy, the lot's ratings and its wealth bar.

#include "gameui/query/VYRLotEvaluators.h"
#include "gameui/query/VYRQueryCellDialogs.h"
#include "gameui/query/VYRQueryFields.h"
#include "gameui/query/VYRQueryServiceFields.h"
#include "gameui/query/VYRQueryTexts.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cVYRLocalizedString.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRFireProtectionSimulator.h"
#include "simulation/cIVYRPoliceSimulator.h"
#include "simulation/cIVYRPortDeveloper.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "ui/controls/cIKWWinBMP.h"
#include "ui/window/cIKWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

namespace
{

// The data handed through the walk must have been a cIVYROccupant pointer before it became void; a
// pointer to another interface of the same object would be misread here without an error. Null is
// not caught either: fillers such as FillBuildingName dereference the result at once and rely on
// CallQueryFieldFiller refusing null data.
cIVYROccupant* TableOccupant(void* data)
{
    return static_cast<cIVYROccupant*>(data);
}

// The bar of the port's headroom on the lot at the cell: empty without a lot or an answer.
bool FillPortBar(cIKWWin* parent, Uint32 id, bool toWindow, Sint32 x, Sint32 z,
                 eVYRCitySubsystem subsystem)
{
    if (!toWindow)
        return true;
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    cIVYRLot* lot = lots ? lots->GetLot(x, z, false) : nullptr;
    if (!lot)
        return false;
    auto* ports = VYRGetCachedCitySubsystemAs<cIVYRPortDeveloper>(subsystem);
    Uint32 used = 0, capacity = 0;
    // A missing developer or a refused query sets the bar to 0, so a figure from an earlier fill
    // does not stay on it.
    const bool answered = ports && ports->GetPortUsageAndCapacity(lot, used, capacity);
    SetFieldBar(parent, id, answered ? CapacityHeadroom(used, capacity) : 0.0f);
    return true;
}

// A slider's position as the funding fraction it stands for.
bool TableSliderFraction(cIKWWin* parent, Uint32 id, Float32& fraction)
{
    // The slider counts whole percent, so a position of 85 gives 0.85. Without a slider the result
    // is false and fraction is not written, and the funding fillers then leave the simulator
    // alone.
    Sint32 position = 0;
    if (!GetFieldSliderValue(parent, id, position))
        return false;
    fraction = static_cast<Float32>(position * 0.01);
    return true;
}

// The building's own name: the one the player gave, else its type's.
bool FillBuildingName(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    cKWRefPtr<cIVYRBuildingOccupant> building;
    TableOccupant(data)->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid());
    cPXString name;
    if (building)
        building->GetName(name);
    if (toWindow)
        return SetFieldEditText(parent, id, name);
    cPXString typed;
    Uint32 length = 0;
    const bool read = ReadFieldEditText(parent, id, typed, length);
    // Only a text that differs from the building's present name is stored; otherwise applying an
    // untouched window would turn the type's name into a custom one.
    if (read && building && !typed.IsEqual(name, true))
        building->SetCustomName(typed);
    return read;
}

// Works in both directions for the fire station's funding: reading takes the slider's position and
// sets the station's share, filling puts the present share and its cost on the slider. It also
// hands itself to SetupFundingSlider, which attaches it to the slider, so that a later move can be
// written back through the same function.
bool FillFireFunding(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    auto* fire = VYRGetCachedCitySubsystemAs<cIVYRFireProtectionSimulator>(
        kVYRSubsystemFireProtectionSimulator);
    cIVYROccupant* station = TableOccupant(data);
    if (!fire)
        return false;
    if (!toWindow)
    {
        Float32 fraction = 0.0f;
        return TableSliderFraction(parent, id, fraction) &&
               fire->SetStationFunding(station, &fraction);
    }
    Float32 cost = 0.0f, funding = 0.0f;
    if (!fire->GetStationFunding(station, &cost, &funding))
        return false;
    return SetupFundingSlider(parent, id, 1, 0, VYRQueryFundingPercent(funding),
                              VYRQueryTruncate(cost), station, &FillFireFunding, nullptr, 0);
}

// Shows the cost at full funding, the same figure SetupFundingSlider scales by the percentage; a
// missing simulator or an unknown station gives false and leaves the field alone.
bool FillFireCost(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    auto* fire = VYRGetCachedCitySubsystemAs<cIVYRFireProtectionSimulator>(
        kVYRSubsystemFireProtectionSimulator);
    Float32 cost = 0.0f, funding = 0.0f;
    if (!toWindow)
        return true;
    return fire && fire->GetStationFunding(TableOccupant(data), &cost, &funding) &&
           SetFieldCurrency(parent, id, VYRQueryTruncate(cost));
}

// Follows FillFireFunding, but the police simulator takes the fraction by value and gives the cost
// as a whole number, so no truncation is needed.
bool FillPoliceFunding(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    auto* police = VYRGetCachedCitySubsystemAs<cIVYRPoliceSimulator>(kVYRSubsystemPoliceSimulator);
    cIVYROccupant* station = TableOccupant(data);
    if (!police)
        return false;
    if (!toWindow)
    {
        Float32 fraction = 0.0f;
        return TableSliderFraction(parent, id, fraction) &&
               police->SetStationFunding(station, fraction);
    }
    Uint32 cost = 0;
    Float32 funding = 0.0f;
    if (!police->GetStationBudget(station, &cost, &funding))
        return false;
    return SetupFundingSlider(parent, id, 1, 0, VYRQueryFundingPercent(funding), cost, station,
                              &FillPoliceFunding, nullptr, 0);
}

bool FillPoliceCost(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    auto* police = VYRGetCachedCitySubsystemAs<cIVYRPoliceSimulator>(kVYRSubsystemPoliceSimulator);
    Uint32 cost = 0;
    Float32 funding = 0.0f;
    if (!toWindow)
        return true;
    return police && police->GetStationBudget(TableOccupant(data), &cost, &funding) &&
           SetFieldCurrency(parent, id, cost);
}

// Cost and funding come from two separate queries here, and both must succeed before the slider is
// touched, so it does not show a share beside a cost of 0 from a failed query.
bool FillPlantFunding(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    auto* power = VYRGetCachedCitySubsystemAs<cIVYRPowerSimulator>(kVYRSubsystemPowerSimulator);
    cIVYROccupant* plant = TableOccupant(data);
    if (!power)
        return false;
    if (!toWindow)
    {
        Float32 fraction = 0.0f;
        return TableSliderFraction(parent, id, fraction) &&
               power->SetPlantFunding(plant, &fraction);
    }
    Float32 funding = 0.0f;
    Sint64 cost = 0;
    if (!power->GetPlantFunding(plant, funding) || !power->GetPlantUpkeep(plant, cost))
        return false;
    return SetupFundingSlider(parent, id, 1, 0, VYRQueryFundingPercent(funding), cost, plant,
                              &FillPlantFunding, nullptr, 0);
}

// Occupancy is worked out from the same capacity, so the first number does not exceed the second;
// a place without a lot shows 0/0.
bool FillOccupancyOfCapacity(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    cPXString text;
    text.Sprintf("%d/%d", static_cast<Sint32>(GetLotOccupancy(TableOccupant(data))),
                 static_cast<Sint32>(GetLotCapacity(TableOccupant(data))));
    return SetFieldText(parent, id, text);
}

bool FillCapacity(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    const Uint16 capacity = GetLotCapacity(TableOccupant(data));
    // Without a capacity the layout's text stays.
    return capacity == 0 || SetFieldInteger(parent, id, capacity);
}

// Divides the counted occupants, already truncated, by the capacity: an occupancy ratio of 0.6 on
// 12 places is 7 occupants and shows 58, not 60.
bool FillOccupancyPercent(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    const Uint32 capacity = GetLotCapacity(TableOccupant(data));
    const Uint32 used = GetLotOccupancy(TableOccupant(data));
    // The 64-bit 100 keeps the product from overflowing, and the test for 0 keeps the division
    // defined.
    return SetFieldInteger(parent, id,
                           capacity == 0 ? 0 : static_cast<Sint32>(used * 100ull / capacity));
}

// Shows two figures in one bar: its length is a third of the field per unit of wealth, and its
// fill is the lot's level divided by the wealth. Wealth 2 with level 1 gives a bar two thirds as
// long as laid out and half full.
bool FillWealthBar(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    cIVYRLot* lot = VYRQueryLotAtOccupant(TableOccupant(data));
    // Without a lot the wealth is 0 and the function returns below, so lot is not null in the
    // lines that read its level.
    const Uint32 wealth = lot ? GetLotWealth(lot) : 0;
    if (wealth == 0)
        return SetFieldBar(parent, id, 1.0f);
    const Uint32 occupants = lot->GetLevel();
    const Float32 length = std::min(1.0f, static_cast<Float32>(wealth) * 0.33333334f);
    const Float32 fill =
        std::min(1.0f, static_cast<Float32>(occupants) / static_cast<Float32>(wealth));
    cKWRefPtr<cIKWWinBMP> bar;
    if (parent->FindWindowByIDAs(id, kKWWinBMPIID, bar.AsPPVoid()) && bar && bar->GetWindow())
    {
        cIKWWin* window = bar->GetWindow();
        KWRect area{};
        window->GetArea(area);
        // The laid-out left edge, kept from the first fill on.
        cKWRefPtr<cIKWUnknown> held;
        cKWRefPtr<cKWVariant> edge;
        // Each refresh shortens the area again, so it has to start from the stored edge: measured
        // from the moved one, a bar at wealth 2 would shrink from 90 to about 60 and then to about
        // 40 pixels.
        if (window->GetAttachedObject(kVYRQueryLeftEdgeKey, held.AsOutParam()) && held)
            held->QueryInterface(kKWVariantIID, edge.AsPPVoid());
        if (!edge)
        {
            edge = cKWVariant::Create();
            edge->SetSint32(area.left);
            window->SetAttachedObject(kVYRQueryLeftEdgeKey, edge.get());
        }
        Sint32 left = area.left;
        edge->GetSint32(left);
        // The right edge stays and the left one moves in: an area from 100 to 190 at wealth 2
        // begins at about 130.
        area.left =
            left + static_cast<Sint32>(static_cast<Float32>(area.right - left) * (1.0f - length));
        window->SetAreaRect(area);
    }
    return SetFieldBar(parent, id, fill);
}

// The port bars of the first cell of the occupant's lot.
template <eVYRCitySubsystem kSubsystem>
bool FillOccupantPortBar(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    // Goes from the occupant to its lot and on to the lot's first cell, where the port bar looks
    // the lot up again; without a lot it gives false in both directions.
    cIVYRLot* lot = VYRQueryLotAtOccupant(TableOccupant(data));
    if (!lot)
        return false;
    Sint32 x1 = 0, z1 = 0, x2 = 0, z2 = 0;
    lot->GetCellRect(x1, z1, x2, z2);
    return kSubsystem == kVYRSubsystemAirportDeveloper
               ? FillAirportBar(parent, id, toWindow, x1, z1)
               : FillSeaportBar(parent, id, toWindow, x1, z1);
}

// The figures of the transit stop at the occupant's cell.
bool FillStopBar(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    sVYRTransitStopInfo record;
    // The result goes into the meter rather than ending the fill, so a cell without a stop sets
    // the bar to 0 and clears an older value.
    const bool found = VYRQueryTrafficRecord(TableOccupant(data), record);
    return SetFieldBar(parent, id, VYRQueryTrafficMeter(found, record));
}

bool FillStopLoadPercent(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    sVYRTransitStopInfo record;
    const bool found = VYRQueryTrafficRecord(TableOccupant(data), record);
    // Measured against capacity, whereas the stop's bar uses effectiveCapacity, so the two need
    // not agree. The result is not capped: a load of 150 on a capacity of 100 shows 150%.
    const Float64 percent = found && record.capacity != 0
                                ? static_cast<Float64>(record.lastLoad) / record.capacity * 100.0
                                : 0.0;
    return SetFieldPercent(parent, id, VYRQueryTruncate(percent));
}

// kWord picks the figure at compile time: 1 is the capacity, 3 the last load and every other
// number the budget amount, which the table asks for with 4. Without a stop the field keeps its
// text.
template <int kWord>
bool FillStopFigure(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    sVYRTransitStopInfo record;
    if (!VYRQueryTrafficRecord(TableOccupant(data), record))
        return false;
    switch (kWord)
    {
        case 1:
            return SetFieldInteger(parent, id, VYRQueryTruncate(record.capacity));
        case 3:
            return SetFieldInteger(parent, id, VYRQueryTruncate(record.lastLoad));
        default:
            return SetFieldCurrency(parent, id, record.budgetAmount);
    }
}

// An element of the occupant's exemplar list 0x27812851.
template <size_t kElement>
bool FillExemplarListElement(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    std::vector<Uint32> values;
    // kElement counts from 0, so element 1 needs a list of at least two; a shorter or missing list
    // gives false and the text stays.
    if (!GetPropertyUint32Array(TableOccupant(data)->GetPropertyHolder(), 0x27812851, values) ||
        values.size() <= kElement)
        return false;
    return SetFieldInteger(parent, id, VYRQueryTruncate(values[kElement]));
}

// The full monthly cost of the occupant's budget items for every purpose its exemplar lists.
bool FillBudgetPurposesCost(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    const cIKWPropertyHolder* properties = TableOccupant(data)->GetPropertyHolder();
    std::vector<Uint32> purposes;
    if (!GetPropertyUint32Array(properties, kVYRBudgetItemPurposes, purposes))
        return false;
    const auto* budget =
        VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    Sint64 sum = 0;
    for (const Uint32 purpose : purposes)
    {
        sVYRBudgetItem item;
        // A purpose with no budget item adds nothing, while one listed twice is counted twice.
        // Without the simulator the sum stays 0 and is still shown.
        if (budget && budget->FindOccupantBudgetItem(properties, purpose, item))
            sum += item.cost;
    }
    return SetFieldCurrency(parent, id, sum);
}

bool FillOccupantAuraCurve(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    return FillAuraCurveValue(parent, id, toWindow, TableOccupant(data)->GetPropertyHolder(),
                              kVYRAuraCurveProperty);
}

// The rating texts by level.
constexpr std::array<Uint32, 3> kRatingTableA = {0x4a5fe266, 0x0a5fe260, 0xaa5fe249};
constexpr std::array<Uint32, 3> kRatingTableB = {0xaa71fae3, 0x6a71fadc, 0x0a71fad3};

// Runs an evaluator at the cell under the lot's centre and loads the text for the level it
// returns. Without a lot, a city or a developer record it leaves text alone; its callers pass a
// fresh string, so the field then loses its old rating.
void SetLotRatingText(cIVYROccupant* occupant, tVYRLotEvaluator evaluator,
                      const std::array<Uint32, 3>& table, cIKWString& text)
{
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    cIVYRLot* lot = lots ? lots->GetLotAtOccupant(occupant) : nullptr;
    const cIVYRCity* city = VYRGetCity();
    if (!lot || !city)
        return;
    Float32 centre[3] = {};
    lot->GetCenter(centre);
    Sint32 x = 0, z = 0;
    city->WorldToCell(centre[0], centre[2], x, z);
    cVYRGrowthDeveloper* record = GetLotDeveloperRecord(lot);
    if (!record)
        return;
    Sint32 priority = 0;
    // Levels above 2 share the last text, since the table has three. The priority is required by
    // the evaluator and not used for the text.
    const Uint32 level = std::min<Uint32>(evaluator(record, x, z, priority), 2);
    cVYRLocalizedString::Load(text, kVYRQueryTextGroup, table[level], nullptr);
}

// One instance per evaluator, so that the table can hold a plain function pointer. It gives true
// even when no text was found, which stops the walk from looking for fields below this one.
template <tVYRLotEvaluator kEvaluator>
bool FillRating(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    cPXString text;
    SetLotRatingText(TableOccupant(data), kEvaluator, kRatingTableA, text);
    SetFieldText(parent, id, text);
    return true;
}

// Tests the lot's state before any evaluator runs, so this case needs neither a city nor a
// developer record; all other lots go through SetLotRatingText with the trip length table.
bool FillTripLengthRating(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    cPXString text;
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    cIVYRLot* lot = lots ? lots->GetLotAtOccupant(TableOccupant(data)) : nullptr;
    // A lot left for its terrible commute says so whatever the figure.
    if (lot && lot->GetState() == 4 && lot->GetReason() == 4)
        cVYRLocalizedString::Load(text, kVYRQueryTextGroup, kRatingTableB[2], nullptr);
    else
        SetLotRatingText(TableOccupant(data), &EvaluateTripLength, kRatingTableB, text);
    SetFieldText(parent, id, text);
    return true;
}

// The buildings whose simulator answers a field, by their occupant groups: a field of one
// simulator shows nothing in the window of another's building.
constexpr Uint32 kFireGroups[] = {0x1502};
constexpr Uint32 kPoliceGroups[] = {0x1500};
constexpr Uint32 kJailGroups[] = {0x1501};
constexpr Uint32 kAirportGroups[] = {0x1508};
constexpr Uint32 kSeaportGroups[] = {0x1509};
constexpr Uint32 kSchoolGroups[] = {0x1503, 0x1504, 0x1505, 0x1506, 0x150f, 0x1510, 0x1514, 0x151b};
constexpr Uint32 kHealthGroups[] = {0x1507, 0x1512, 0x1513, 0x151c};
constexpr Uint32 kGarbageGroups[] = {0x1402};
constexpr Uint32 kPowerGroups[] = {0x1400};
constexpr Uint32 kWaterGroups[] = {0x1401};
constexpr Uint32 kTransitGroups[] = {0x1300, 0x1301, 0x1302};
constexpr Uint32 kLandmarkGroups[] = {0x150a, 0x150b};

// Entries whose figures the simulators do not give yet stay empty: their fields stay as the
// layout made them. An entry without groups reads what every building has.
struct sTableEntry
{
    // The low twelve bits of the field's id. It must stay below kVYRQueryFieldCount, because
    // FillerTable writes to this position unchecked.
    Uint32 index;
    tVYRQueryFiller filler;
    // Only a view of one of the arrays above, which last as long as the program; a temporary list
    // must not be put here.
    std::span<const Uint32> groups = {};
};
// Add a filler by adding one row; both lookups read from here. Each index may appear once only:
// with duplicates FillerTable would keep the last filler and TableEntry would find the first
// groups. The same filler can stand in several rows, as FillBudgetPurposesCost does at 16 and 108.
constexpr sTableEntry kTableEntries[] = {
    {0, &FillBuildingName},
    {1, &FillFireCoverage, kFireGroups},
    {2, &FillFireFunding, kFireGroups},
    {3, &FillFireEngines, kFireGroups},
    {4, &FillFireCost, kFireGroups},
    {6, &FillPoliceCoverage, kPoliceGroups},
    {7, &FillPoliceCrimes, kPoliceGroups},
    {8, &FillPoliceArrests, kPoliceGroups},
    {9, &FillPoliceFunding, kPoliceGroups},
    {10, &FillPoliceCars, kPoliceGroups},
    {11, &FillPoliceCost, kPoliceGroups},
    {12, &FillJailBar, kJailGroups},
    {13, &FillJailLimit, kJailGroups},
    {14, &FillJailPrisoners, kJailGroups},
    {15, &FillJailCost, kJailGroups},
    {16, &FillBudgetPurposesCost},
    {17, &FillOccupantPortBar<kVYRSubsystemAirportDeveloper>, kAirportGroups},
    {19, &FillAtFirstCell, kAirportGroups},
    {21, &FillOccupantPortBar<kVYRSubsystemSeaportDeveloper>, kSeaportGroups},
    {22, &FillExemplarListElement<1>},
    {23, &FillServiceBar<true>, kSchoolGroups},
    {24, &FillServiceFunding<true>, kSchoolGroups},
    {25, &FillServiceSecondFunding<true>, kSchoolGroups},
    {26, &FillServiceStaff<true>, kSchoolGroups},
    {27, &FillServiceServed<true>, kSchoolGroups},
    {28, &FillServiceCount<true>, kSchoolGroups},
    {29, &FillServiceServed<true>, kSchoolGroups},
    {30, &FillServiceCount<true>, kSchoolGroups},
    {31, &FillServiceServed<true>, kSchoolGroups},
    {32, &FillServiceBar<false>, kHealthGroups},
    {33, &FillServiceFunding<false>, kHealthGroups},
    {34, &FillServiceSecondFunding<false>, kHealthGroups},
    {35, &FillServiceStaff<false>, kHealthGroups},
    {36, &FillServiceServed<false>, kHealthGroups},
    {37, &FillServiceCount<false>, kHealthGroups},
    {42, &FillGarbagePercent, kGarbageGroups},
    {44, &FillExemplarListElement<0>},
    {58, &FillWaterBar, kWaterGroups},
    {59, &FillWaterPercent, kWaterGroups},
    {60, &FillWaterFigure<2>, kWaterGroups},
    {61, &FillWaterFigure<1>, kWaterGroups},
    {62, &FillWaterFigure<5>, kWaterGroups},
    {65, &FillStopBar, kTransitGroups},
    {66, &FillStopLoadPercent, kTransitGroups},
    {67, &FillStopFigure<4>, kTransitGroups},
    {68, &FillStopFigure<3>, kTransitGroups},
    {69, &FillStopFigure<1>, kTransitGroups},
    {70, &FillTransitFunding, kTransitGroups},
    {71, &FillLandmarkCost, kLandmarkGroups},
    {73, &FillLandmarkFundedCost, kLandmarkGroups},
    {81, &FillOccupancyOfCapacity},
    {82, &FillCapacity},
    {83, &FillWealthBar},
    {84, &FillRating<&EvaluatePollution>},
    {85, &FillRating<&EvaluateCrime>},
    {87, &FillTripLengthRating},
    {89, &FillRating<&EvaluateSchool>},
    {90, &FillRating<&EvaluateHospital>},
    {92, &FillOccupancyPercent},
    {94, &FillGarbageBar, kGarbageGroups},
    {99, &FillPlantFunding, kPowerGroups},
    {107, &FillOccupantAuraCurve},
    {108, &FillBudgetPurposesCost},
    {109, &FillWaterBar, kWaterGroups},
    {116, &FillRating<&EvaluateTraffic>},
    {117, &FillRating<&EvaluateGarbage>},
    {120, &FillAtFirstCell, kSeaportGroups},
    {123, &FillAtFirstCell, kAirportGroups},
    {124, &FillAtFirstCell, kAirportGroups},
    {125, &FillAtFirstCell, kSeaportGroups},
    {126, &FillAtFirstCell, kSeaportGroups},
};

// A plain scan, so the rows need no order; an index without a row, such as 5, gives null.
const sTableEntry* TableEntry(Uint32 index)
{
    for (const sTableEntry& entry : kTableEntries)
        if (entry.index == index)
            return &entry;
    return nullptr;
}

// Built once, on the first call, from kTableEntries. The braces set every slot to null first, so
// an index without a row yields no filler.
const std::array<tVYRQueryFiller, kVYRQueryFieldCount>& FillerTable()
{
    static const std::array<tVYRQueryFiller, kVYRQueryFieldCount> table = []
    {
        std::array<tVYRQueryFiller, kVYRQueryFieldCount> made{};
        for (const sTableEntry& entry : kTableEntries)
            made[entry.index] = entry.filler;
        return made;
    }();
    return table;
}

} // namespace

// An id counts only with the field flag set, and its low twelve bits are the index: 0x052 is 82
// and gives FillCapacity. The bound is checked before the array is read, so an index past the
// table comes back as null.
tVYRQueryFiller VYRGetQueryFiller(Uint32 id)
{
    const Uint32 index = id & 0xfff;
    if (!(id & kVYRQueryFieldFlag) || index >= kVYRQueryFieldCount)
        return nullptr;
    return FillerTable()[index];
}

// False covers two cases, a field without a row and a field open to every building; a caller that
// must tell them apart can ask VYRGetQueryFiller, which gives null for the first. The list is
// cleared at the start, so on false it is empty.
bool VYRGetQueryFieldGroups(Uint32 id, std::vector<Uint32>& groups)
{
    groups.clear();
    const Uint32 index = id & 0xfff;
    const sTableEntry* entry = (id & kVYRQueryFieldFlag) ? TableEntry(index) : nullptr;
    if (!entry || entry->groups.empty())
        return false;
    groups.assign(entry->groups.begin(), entry->groups.end());
    return true;
}

bool FillAirportBar(cIKWWin* parent, Uint32 id, bool toWindow, Sint32 x, Sint32 z)
{
    return FillPortBar(parent, id, toWindow, x, z, kVYRSubsystemAirportDeveloper);
}

bool FillSeaportBar(cIKWWin* parent, Uint32 id, bool toWindow, Sint32 x, Sint32 z)
{
    return FillPortBar(parent, id, toWindow, x, z, kVYRSubsystemSeaportDeveloper);
}
