/*
 * Fills the query window fields of service buildings with figures from the city's simulators, and
 * writes funding sliders back to them. With toWindow true a filler fetches its figure through one
 * of the local helpers and hands it to a SetField function; it answers false when the simulator or
 * the building's record is missing, so the field counts as not taken. With toWindow false the
 * fillers that merely display a figure answer true and change nothing. The two funding fillers
 * work both ways: they hand themselves to SetupFundingSlider, which attaches them to write the
 * slider back.
 */
#include "gameui/query/VYRQueryServiceFields.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "gameui/query/VYRQueryCellDialogs.h"
#include "gameui/query/VYRQueryFields.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRFireProtectionSimulator.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "simulation/cIVYRPoliceSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/dispatch/cIVYRDispatchSource.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace
{

// The transit department, whose funding a stop's window shows; the budget purpose that makes a
// building a landmark.
constexpr Uint32 kServiceTransitDepartment = 0xc921ceeb;
constexpr Uint32 kServiceLandmarkPurpose = 0xaa59670c;
// The capacity properties of the garbage buildings, in the order the simulator takes them.
constexpr Uint32 kServiceIncineratorCapacity = 0xa8ebcf0c;
constexpr Uint32 kServiceWasteToEnergyCapacity = 0x48ebd0b1;

// The cast is valid only if the void pointer was made from a cIVYROccupant pointer; one made from
// a derived or sibling type could give a wrong address.
cIVYROccupant* ServiceOccupant(void* data)
{
    return static_cast<cIVYROccupant*>(data);
}

template <typename tSimulator>
tSimulator* ServiceSimulator(eVYRCitySubsystem subsystem)
{
    return VYRGetCachedCitySubsystemAs<tSimulator>(subsystem);
}

cIVYRPoliceSimulator* ServicePolice()
{
    return ServiceSimulator<cIVYRPoliceSimulator>(kVYRSubsystemPoliceSimulator);
}

cIVYRFireProtectionSimulator* ServiceFire()
{
    return ServiceSimulator<cIVYRFireProtectionSimulator>(kVYRSubsystemFireProtectionSimulator);
}

// The units of the station that the simulator's dispatch source counts.
bool ServiceUnits(cIKWUnknown* simulator, cIVYROccupant* station, Uint32& count)
{
    // The reference pointer receives the queried interface and gives it up again on return. A null
    // simulator is accepted and answers false, so callers pass their lookup result unchecked.
    cKWRefPtr<cIVYRDispatchSource> source;
    return simulator && simulator->QueryInterface(kVYRDispatchSourceIID, source.AsPPVoid()) &&
           source && source->GetStationUnits(station, nullptr, nullptr, &count);
}

// The jail's capacity at its funding and the prisoners it holds, as the city-wide fill shares
// them out.
bool ServiceJail(cIVYROccupant* jail, Uint32& capacity, Uint32& held)
{
    cIVYRPoliceSimulator* police = ServicePolice();
    if (!police)
        return false;
    // The fullness is one fraction for the whole city, so every jail is shown equally full: at
    // 0.75 a jail for 200 holds 150 and one for 40 holds 30.
    Float32 fill = 0.0f;
    police->GetJailFullness(&fill);
    capacity = police->GetJailCapacity(jail);
    // Whole prisoners only, never more than the capacity: a fill of 1.3 in a jail for 100 gives
    // 100. The clamp comes before the cast because a negative or too large float has no defined
    // value as Uint32.
    held = static_cast<Uint32>(
        std::clamp<Float64>(std::trunc(Float64(capacity) * fill), 0.0, Float64(capacity)));
    return true;
}

// The record of the school or health building; false for another building.
template <bool kSchool>
bool ServiceRecord(cIVYROccupant* building, sVYRServiceBuildingInfo& record)
{
    auto* residents =
        ServiceSimulator<cIVYRResidentialSimulator>(kVYRSubsystemResidentialSimulator);
    return residents && (kSchool ? residents->GetSchoolBuildingInfo(building, &record)
                                 : residents->GetHealthBuildingInfo(building, &record));
}

// The fields that follow a school's or health building's funding, refilled when its first
// slider moves.
constexpr Uint32 kServiceSchoolFollowers[] = {0x101a, 0x101b, 0x101d, 0x101f};
constexpr Uint32 kServiceHealthFollowers[] = {0x1023, 0x1024};

// Sets one of the building's two fundings from the slider and keeps the other.
template <bool kSchool>
bool ServiceApplyFunding(cIKWWin* parent, Uint32 id, cIVYROccupant* building, bool second)
{
    auto* residents =
        ServiceSimulator<cIVYRResidentialSimulator>(kVYRSubsystemResidentialSimulator);
    Sint32 position = 0;
    if (!residents || !GetFieldSliderValue(parent, id, position))
        return false;
    Float32 first = 1.0f, other = 1.0f;
    // Both fundings are read first because they are applied together; otherwise moving one slider
    // would set the other funding to 1. A slider at 85 gives the fraction 0.85.
    residents->GetBuildingFunding(building, &first, &other, kSchool);
    (second ? other : first) = static_cast<Float32>(position * 0.01);
    residents->ApplyAutoFunding(building, &first, &other, kSchool);
    return true;
}

// The garbage the building takes this month and what it could take.
bool ServiceGarbage(cIVYROccupant* building, Uint32& used, Uint32& capacity)
{
    auto* pollution = ServiceSimulator<cIVYRPollutionSimulator>(kVYRSubsystemPollutionSimulator);
    if (!pollution)
        return false;
    // The first capacity property the simulator accepts for the building decides which use is
    // read. A building with neither one answers false, and its field is not taken.
    if (pollution->GetEffectiveCapacity(kServiceIncineratorCapacity, building, capacity))
        pollution->GetIncineratorUsed(building, used);
    else if (pollution->GetEffectiveCapacity(kServiceWasteToEnergyCapacity, building, capacity))
        pollution->GetWasteToEnergyUsed(building, used);
    else
        return false;
    return true;
}

// Output, rated and delivered are amounts for the number fields; the factor goes to the bar
// unchanged. The percent field does not use the factor but divides delivered by output.
struct sServiceWater
{
    Uint32 output = 0, rated = 0, delivered = 0;
    Float32 factor = 0.0f;
};

bool ServiceWaterFigures(cIVYROccupant* source, sServiceWater& out)
{
    auto* plumbing = ServiceSimulator<cIVYRPlumbingSimulator>(kVYRSubsystemPlumbingSimulator);
    // The simulator reports this flag along with the figures, but no field here shows it.
    bool shutDown = false;
    return plumbing && plumbing->GetSourceInfo(source, &out.output, &out.rated, &out.factor,
                                               &shutDown, &out.delivered);
}

// The landmark's budget item and its department's funding.
bool ServiceLandmarkItem(cIVYROccupant* building, sVYRBudgetItem& item, Float32& funding)
{
    auto* budget = ServiceSimulator<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    if (!budget || !budget->FindOccupantBudgetItem(building->GetPropertyHolder(),
                                                   kServiceLandmarkPurpose, item))
        return false;
    const cVYRDepartmentBudget* department = budget->GetDepartmentBudget(item.departmentId);
    // Without a department the fraction is 1, so the funded cost equals the full cost.
    funding = department ? *department->GetFundingFraction() : 1.0f;
    return true;
}

} // namespace

// The bar of a fire station's effectiveness. Another building is refused by the station check, so
// it leaves the field untaken instead of showing an empty bar.
bool FillFireCoverage(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    cIVYRFireProtectionSimulator* fire = ServiceFire();
    if (!fire || !fire->IsFireStation(ServiceOccupant(data)))
        return false;
    Float32 coverage = 0.0f;
    fire->GetStationEffectiveness(&coverage, ServiceOccupant(data));
    return SetFieldBar(parent, id, coverage);
}

bool FillFireEngines(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    Uint32 engines = 0;
    return ServiceUnits(ServiceFire(), ServiceOccupant(data), engines) &&
           SetFieldInteger(parent, id, VYRQueryTruncate(engines));
}

bool FillPoliceCoverage(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    cIVYRPoliceSimulator* police = ServicePolice();
    if (!police || !police->IsStation(ServiceOccupant(data)))
        return false;
    Float32 coverage = 0.0f;
    police->GetStationStrength(&coverage, ServiceOccupant(data));
    return SetFieldBar(parent, id, coverage);
}

// Unlike the coverage bar this makes no station check of its own; it shows whatever count the
// simulator answers for the occupant.
bool FillPoliceCrimes(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    cIVYRPoliceSimulator* police = ServicePolice();
    return police &&
           SetFieldInteger(parent, id,
                           VYRQueryTruncate(police->GetStationCrimes(ServiceOccupant(data))));
}

bool FillPoliceArrests(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    cIVYRPoliceSimulator* police = ServicePolice();
    return police &&
           SetFieldInteger(parent, id,
                           VYRQueryTruncate(police->GetStationArrests(ServiceOccupant(data))));
}

bool FillPoliceCars(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    Uint32 cars = 0;
    return ServiceUnits(ServicePolice(), ServiceOccupant(data), cars) &&
           SetFieldInteger(parent, id, VYRQueryTruncate(cars));
}

// Shows room left, not use: a jail for 100 still has a full bar with 80 prisoners and an empty one
// with 100.
bool FillJailBar(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    Uint32 capacity = 0, held = 0;
    return ServiceJail(ServiceOccupant(data), capacity, held) &&
           SetFieldBar(parent, id, CapacityHeadroom(held, capacity));
}

// The number of prisoners at which the jail bar begins to fall, 80 % of the capacity cut to a
// whole number: 26 for a jail of 33.
bool FillJailLimit(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    Uint32 capacity = 0, held = 0;
    return ServiceJail(ServiceOccupant(data), capacity, held) &&
           SetFieldInteger(parent, id, VYRQueryTruncate(capacity * 0.8));
}

bool FillJailPrisoners(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    Uint32 capacity = 0, held = 0;
    return ServiceJail(ServiceOccupant(data), capacity, held) &&
           SetFieldInteger(parent, id, VYRQueryTruncate(held));
}

bool FillJailCost(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    cIVYRPoliceSimulator* police = ServicePolice();
    return police && SetFieldCurrency(parent, id, police->GetJailUpkeep(ServiceOccupant(data)));
}

template <bool kSchool>
bool FillServiceBar(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    sVYRServiceBuildingInfo record;
    return ServiceRecord<kSchool>(ServiceOccupant(data), record) &&
           SetFieldBar(parent, id, record.level);
}

// The first of the building's two fundings. Writing back needs no record and leaves early; filling
// reads the percent and the full cost from line A of the record.
template <bool kSchool>
bool FillServiceFunding(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    cIVYROccupant* building = ServiceOccupant(data);
    if (!toWindow)
        return ServiceApplyFunding<kSchool>(parent, id, building, false);
    sVYRServiceBuildingInfo record;
    if (!ServiceRecord<kSchool>(building, record))
        return false;
    const std::span<const Uint32> followers =
        kSchool ? std::span<const Uint32>(kServiceSchoolFollowers)
                : std::span<const Uint32>(kServiceHealthFollowers);
    // A minimum of 1 above a maximum of 0 means that no range is set on the slider. The follower
    // lists are constants of this namespace, so the pointer handed over stays valid after the
    // call.
    return SetupFundingSlider(parent, id, 1, 0, VYRQueryFundingPercent(record.lineAValue),
                              record.lineACost, building, &FillServiceFunding<kSchool>,
                              followers.data(), static_cast<Uint32>(followers.size()));
}

// The second funding, from line B of the record. It passes no follower list, so moving this slider
// refills no other fields.
template <bool kSchool>
bool FillServiceSecondFunding(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    cIVYROccupant* building = ServiceOccupant(data);
    if (!toWindow)
        return ServiceApplyFunding<kSchool>(parent, id, building, true);
    sVYRServiceBuildingInfo record;
    if (!ServiceRecord<kSchool>(building, record))
        return false;
    return SetupFundingSlider(parent, id, 1, 0, VYRQueryFundingPercent(record.lineBValue),
                              record.lineBCost, building, &FillServiceSecondFunding<kSchool>,
                              nullptr, 0);
}

// The building's pupils or patients served and its teachers or doctors, as the residents count
// them; false without the simulator or the building's record.
template <bool kSchool>
bool ServiceStaffing(void* data, Uint32& served, Uint32& staff)
{
    auto* residents =
        ServiceSimulator<cIVYRResidentialSimulator>(kVYRSubsystemResidentialSimulator);
    sVYRServiceBuildingInfo record;
    // The record's contents are not used here; asking for it makes sure that the building is of
    // the wanted kind before its staffing is read.
    if (!residents || !ServiceRecord<kSchool>(ServiceOccupant(data), record))
        return false;
    residents->GetBuildingStaffing(ServiceOccupant(data), &served, &staff);
    return true;
}

// Writing back is settled before the helper runs, so that direction never asks the simulator. The
// staff filler below works the same way.
template <bool kSchool>
bool FillServiceServed(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    Uint32 served = 0, staff = 0;
    return !toWindow || (ServiceStaffing<kSchool>(data, served, staff) &&
                         SetFieldInteger(parent, id, VYRQueryTruncate(served)));
}

template <bool kSchool>
bool FillServiceStaff(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    Uint32 served = 0, staff = 0;
    return !toWindow || (ServiceStaffing<kSchool>(data, served, staff) &&
                         SetFieldInteger(parent, id, VYRQueryTruncate(staff)));
}

// This count is the load in the building's record, not the served figure that the staffing call
// gives.
template <bool kSchool>
bool FillServiceCount(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    sVYRServiceBuildingInfo record;
    return ServiceRecord<kSchool>(ServiceOccupant(data), record) &&
           SetFieldInteger(parent, id, VYRQueryTruncate(record.load));
}

// The template bodies are in this source file, so other sources can link only to the variants
// instantiated here; a new one needs its own line. True stands for schools, false for health
// buildings.
template bool FillServiceBar<true>(cIKWWin*, Uint32, bool, void*);
template bool FillServiceBar<false>(cIKWWin*, Uint32, bool, void*);
template bool FillServiceFunding<true>(cIKWWin*, Uint32, bool, void*);
template bool FillServiceFunding<false>(cIKWWin*, Uint32, bool, void*);
template bool FillServiceSecondFunding<true>(cIKWWin*, Uint32, bool, void*);
template bool FillServiceSecondFunding<false>(cIKWWin*, Uint32, bool, void*);
template bool FillServiceServed<true>(cIKWWin*, Uint32, bool, void*);
template bool FillServiceServed<false>(cIKWWin*, Uint32, bool, void*);
template bool FillServiceStaff<true>(cIKWWin*, Uint32, bool, void*);
template bool FillServiceStaff<false>(cIKWWin*, Uint32, bool, void*);
template bool FillServiceCount<true>(cIKWWin*, Uint32, bool, void*);
template bool FillServiceCount<false>(cIKWWin*, Uint32, bool, void*);

// Shows use, the opposite of the jail bar: a full bar means the capacity is used up. More use than
// capacity is cut to 1, and no capacity gives an empty bar.
bool FillGarbageBar(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    Uint32 used = 0, capacity = 0;
    if (!ServiceGarbage(ServiceOccupant(data), used, capacity))
        return false;
    return SetFieldBar(parent, id,
                       capacity > 0 ? std::min(Float32(used) / Float32(capacity), 1.0f) : 0.0f);
}

bool FillGarbagePercent(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    Uint32 used = 0, capacity = 0;
    if (!ServiceGarbage(ServiceOccupant(data), used, capacity))
        return false;
    // Widened to 64 bits before the multiplication, since a use of 50,000,000 times 100 no longer
    // fits into 32. The division drops the fraction, so 2 of 3 gives 66, and unlike the bar it has
    // no cap: 150 of 100 shows 150.
    return SetFieldPercent(parent, id,
                           capacity > 0 ? VYRQueryTruncate(Uint64(used) * 100 / capacity) : 0);
}

bool FillWaterBar(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    sServiceWater water;
    return ServiceWaterFigures(ServiceOccupant(data), water) &&
           SetFieldBar(parent, id, water.factor);
}

bool FillWaterPercent(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    sServiceWater water;
    if (!ServiceWaterFigures(ServiceOccupant(data), water))
        return false;
    // The share of the output that is delivered: 300 of 400 gives 75. A source without output
    // shows 0, which also avoids a division by zero.
    return SetFieldPercent(
        parent, id,
        water.output > 0 ? VYRQueryTruncate(Uint64(water.delivered) * 100 / water.output) : 0);
}

// Figure 1 is the output, 2 the rated amount, and any other number the delivered amount, here
// instantiated as 5.
template <int kFigure>
bool FillWaterFigure(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    sServiceWater water;
    if (!ServiceWaterFigures(ServiceOccupant(data), water))
        return false;
    const Uint32 figure = kFigure == 1   ? water.output
                          : kFigure == 2 ? water.rated
                                         : water.delivered;
    return SetFieldInteger(parent, id, VYRQueryTruncate(figure));
}

template bool FillWaterFigure<1>(cIKWWin*, Uint32, bool, void*);
template bool FillWaterFigure<2>(cIKWWin*, Uint32, bool, void*);
template bool FillWaterFigure<5>(cIKWWin*, Uint32, bool, void*);

// The occupant is not looked at, because the funding belongs to the whole department and is the
// same for every stop.
bool FillTransitFunding(cIKWWin* parent, Uint32 id, bool toWindow, void*)
{
    if (!toWindow)
        return true;
    auto* budget = ServiceSimulator<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    const cVYRDepartmentBudget* department =
        budget ? budget->GetDepartmentBudget(kServiceTransitDepartment) : nullptr;
    // A missing department shows 0 and the field still counts as taken. The percent is cut, not
    // rounded as on the building sliders: a fraction of 0.556 shows 55 here and 56 there.
    return SetFieldPercent(
        parent, id, department ? VYRQueryTruncate(*department->GetFundingFraction() * 100.0) : 0);
}

// The item's cost before funding. The helper also returns the department's fraction, which this
// field leaves out.
bool FillLandmarkCost(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    sVYRBudgetItem item;
    Float32 funding = 1.0f;
    return ServiceLandmarkItem(ServiceOccupant(data), item, funding) &&
           SetFieldCurrency(parent, id, item.cost);
}

bool FillLandmarkFundedCost(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    if (!toWindow)
        return true;
    sVYRBudgetItem item;
    Float32 funding = 1.0f;
    // The product is cut toward zero, so a cost of 125 at half funding shows 62.
    return ServiceLandmarkItem(ServiceOccupant(data), item, funding) &&
           SetFieldCurrency(parent, id,
                            static_cast<Sint64>(std::trunc(Float64(item.cost) * funding)));
}

// Hands the field on to the cell fillers, with the first corner of the lot's cell rectangle as the
// cell. Both directions go through, so writing back also needs a lot. The answer is true once a
// lot is found, whatever the cell filler did with the field.
bool FillAtFirstCell(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    cIVYRLot* lot = VYRQueryLotAtOccupant(ServiceOccupant(data));
    if (!lot)
        return false;
    sVYRCellFieldRecord cell;
    Sint32 x2 = 0, z2 = 0;
    // Writes the first corner straight into the cell record; the opposite corner is required by
    // the call but not used.
    lot->GetCellRect(cell.x, cell.z, x2, z2);
    DispatchCellField(parent, id, toWindow, cell);
    return true;
}
