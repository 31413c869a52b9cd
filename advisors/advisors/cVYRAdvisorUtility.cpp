/*
 * Publishes the power, water, garbage, pollution and neighbour deal figures that the advice
 * scripts read, and matches events to advices. UpdateVariables refreshes all of it, while messages
 * in between only mark buildings or deals stale in mPendingWork and post a self update, whose
 * handling recounts the marked part. Deal changes with codes 3 to 6 also queue an event with the
 * deal as its subject; ProcessEvents later takes it from the queue and finds, reuses or clones an
 * advice for that deal. Init and Shutdown pair the message registration and the token resolver
 * under one flag.
 */
#include "advisors/advisors/cVYRAdvisorUtility.h"

#include "advisors/VYRAdvisorMessages.h"
#include "advisors/advisors/VYRAdvisorPublishing.h"
#include "advisors/cIVYRAdviceNeghborDeal.h"
#include "advisors/cIVYRAdviceSubject.h"
#include "advisors/cIVYRAdvisorSystem.h"
#include "advisors/advice/cVYRAdviceNeghborDeal.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRZoneManager.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "region/cIVYRRegionalCity.h"
#include "simulation/cIVYRLandfillDeveloper.h"
#include "simulation/cIVYRNeighborDeal.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRPowerSimulator.h"

#include <algorithm>
#include <iterator>

namespace
{
// Init and Shutdown both pass this one array, so a message added here is registered and withdrawn
// together.
constexpr Uint32 kUtilityMessages[] = {
    kVYRMessageNeighborDealChanged,
    kMessageTypePowerStrikeBegin,
    kMessageTypePowerStrikeEnd,
};
// The deal events of the notification codes 3 to 6.
constexpr Uint32 kUtilityDealEvents[] = {0x3a383059, 0x0a383053, 0xaa383052, 0x4a383049};
// Code of the first entry in kUtilityDealEvents. An entry's position plus 3 is its code, so the
// array must stay in code order: code 5 picks index 2, which is 0xaa383052.
constexpr Uint32 kUtilityFirstDealCode = 3;
// Occupants whose coming and going makes the building counts stale.
constexpr Uint32 kUtilityWatchedType = 0xc772bf98;

struct sPlantKind
{
    const char* name;
    Uint32 kind;
};
// Each number goes unchanged to GetPlantCountOfType, so a new row is enough to publish another
// count. Number 4 has no row; plants of a type not listed appear in none of these variables.
constexpr sPlantKind kUtilityPlantKinds[] = {
    {"g_power_plant_count_coal", 1},  {"g_power_plant_count_gas", 3},
    {"g_power_plant_count_oil", 6},   {"g_power_plant_count_wind", 9},
    {"g_power_plant_count_solar", 7}, {"g_power_plant_count_nuclear", 5},
    {"g_power_plant_count_waste", 8}, {"g_power_plant_count_fusion", 2},
};

// One row shape serves two tables: the first publishes how many deals of a type exist, the second
// a 1 or 0 for whether a deal of that type is on offer.
struct sDealFigure
{
    const char* name;
    Uint32 type;
};
constexpr sDealFigure kUtilityDealCounts[] = {
    {"g_nd_count_buy_water", kNeighborDealBuyWater},
    {"g_nd_count_sell_water", kNeighborDealSellWater},
    {"g_nd_count_buy_power", kNeighborDealBuyPower},
    {"g_nd_count_sell_power", kNeighborDealSellPower},
    {"g_nd_count_export_garbage", kNeighborDealExportGarbage},
    {"g_nd_count_import_garbage", kNeighborDealImportGarbage},
};
// DoMessage never reads these rows directly; _UpdateDealVariables keeps a flag array parallel to
// them by index and sizes it from the table, so rows can be added or reordered here without
// touching the loop.
constexpr sDealFigure kUtilityDealsAvailable[] = {
    {"g_nd_can_buy_water", kNeighborDealBuyWater},
    {"g_nd_can_buy_power", kNeighborDealBuyPower},
    {"g_nd_can_export_garbage", kNeighborDealExportGarbage},
    {"g_nd_can_sell_water", kNeighborDealSellWater},
    {"g_nd_can_sell_power", kNeighborDealSellPower},
    {"g_nd_can_import_garbage", kNeighborDealImportGarbage},
};

template <typename T>
T* _UtilitySubsystem(eVYRCitySubsystem which)
{
    return VYRGetCachedCitySubsystemAs<T>(which);
}

// The budget departments whose funding the scripts read.
constexpr Uint32 kUtilityWaterDepartment = 0xaa4014b4;
constexpr Uint32 kUtilityPollutionDepartment = 0x6a42a8f5;

cKWRefPtr<cIVYRAdviceSubject> _UtilityNewSubject()
{
    cKWRefPtr<cIVYRAdviceSubject> subject;
    subject.Attach(VYRNewAdviceSubject());
    return subject;
}

// Gives null when there is no app or no current regional city, so callers test the result before
// use.
cKWRefPtr<cIVYRRegionalCity> _UtilityRegionalCity()
{
    cKWRefPtr<cIVYRRegionalCity> city;
    const cIVYRApp* app = VYRGetCachedApp();
    if (cIKWUnknown* current = app ? app->GetCurrentRegionalCity() : nullptr)
        current->QueryInterface(kVYRRegionalCityIID, city.AsPPVoid());
    return city;
}

// The deal a subject holds; null for anything else.
cKWRefPtr<cIVYRNeighborDeal> _UtilityDealOf(const cIVYRAdviceSubject* subject)
{
    cKWRefPtr<cIVYRNeighborDeal> deal;
    if (cIKWUnknown* object = subject ? subject->GetObject() : nullptr)
        object->QueryInterface(kVYRNeighborDealIID, deal.AsPPVoid());
    return deal;
}

// A count the simulators keep unsigned, published as it is.
double _UtilityUnsigned(Uint32 value)
{
    // Going straight from unsigned to double keeps large counts positive: 4294967295 stays that
    // number, where a detour through Sint32 would give -1.
    return static_cast<double>(value);
}

// Averages and highest values of the pollution simulator below 0 publish as 0.
double _UtilityAtLeastZero(Uint32 value)
{
    // The simulator's value is read back as signed before the comparison: 0xFFFFFFFB is -5 and
    // publishes as 0, while 120 stays 120. Comparing it unsigned would let the -5 through as a
    // huge figure.
    return static_cast<double>(std::max(0, static_cast<Sint32>(value)));
}
} // namespace

cIKWUnknown* cVYRAdvisorUtility::Create()
{
    // The cast names cIVYRAdvisor as the base through which the cIKWUnknown pointer is reached. No
    // reference is taken here on the new object.
    return static_cast<cIVYRAdvisor*>(new cVYRAdvisorUtility());
}

// Can be called again without registering twice: the variables are marked dirty on each successful
// base Init, but the rest runs only while mbTokenHandlerRegistered is false.
bool cVYRAdvisorUtility::Init(Uint32 tableIndex)
{
    if (!cVYRAdvisorBase::Init(tableIndex))
        return false;
    SetVariablesDirty(true);
    if (!mbTokenHandlerRegistered)
    {
        VYRSetMessageTargets(AsTarget(), kUtilityMessages, std::size(kUtilityMessages), true);
        if (const cKWRefPtr<cIVYRRegionalCity> region = _UtilityRegionalCity())
            region->SetAdvisorName(GetName());
        const cIVYRApp* app = VYRGetCachedApp();
        mpTextTokens = app ? app->GetTokenExpander() : nullptr;
        // The context is kept as a member so that Shutdown can hand SetResolver the same function
        // and context pair that was registered here, without asking for the advisor system again.
        mpTokenContext = VYRGetAdvisorSystem();
        if (mpTextTokens)
            mpTextTokens->SetResolver(&NeighborDealTokenHandler, mpTokenContext, true);
        // Set even if no token expander was found, because the messages are registered by now and
        // Shutdown must still withdraw them.
        mbTokenHandlerRegistered = true;
    }
    return true;
}

// Undoes Init's own registrations before the base class shuts down. Clearing the flag makes a
// second call skip straight to the base and lets a later Init register afresh.
bool cVYRAdvisorUtility::Shutdown()
{
    if (mbTokenHandlerRegistered)
    {
        VYRSetMessageTargets(AsTarget(), kUtilityMessages, std::size(kUtilityMessages), false);
        if (mpTextTokens)
            mpTextTokens->SetResolver(&NeighborDealTokenHandler, mpTokenContext, false);
        mpTextTokens.Reset();
        mpTokenContext = nullptr;
        mbTokenHandlerRegistered = false;
    }
    return cVYRAdvisorBase::Shutdown();
}

// ---- Messages

void cVYRAdvisorUtility::_AddWork(Uint32 bits)
{
    // Only the first request posts a self update; later ones just add their bit and share it. The
    // test must come before the bits are merged in, or nothing would ever be posted. The recount
    // methods clear the bits, which lets the next request post again.
    if (mPendingWork == 0)
        PostUpdateSelf(0, 0);
    mPendingWork |= bits;
}

bool cVYRAdvisorUtility::DoMessage(cIKWMessage* message)
{
    // A null message counts as handled and does not reach the base class.
    if (!message)
        return true;
    cIVYRAdvisorSystem* system = VYRGetAdvisorSystem();
    switch (message->GetType())
    {
        case kMessageTypePowerStrikeBegin:
        case kMessageTypePowerStrikeEnd:
        {
            const bool begins = message->GetType() == kMessageTypePowerStrikeBegin;
            // Published at once so that scripts run by the event below see the new state.
            // UpdateVariables writes the same variable from the simulator's own strike state.
            VYRPublishNumber("g_power_strike", begins ? 1.0 : 0.0);
            if (system)
                system->FireAdviceEvent(
                    begins ? kAdviceEventPowerStrikeBegin : kAdviceEventPowerStrikeEnd, nullptr);
            return true;
        }
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
        {
            cKWRefPtr<cIVYROccupant> occupant;
            // A burst of inserted or removed occupants costs one recount, since each only sets the
            // same bit. The message still goes on to the base class afterwards.
            if (message->GetObject(2, kVYROccupantIID, occupant.AsPPVoid()) && occupant &&
                (occupant->GetOccupantType() == kVYROccupantTypeBuilding ||
                 occupant->GetOccupantType() == kUtilityWatchedType))
                _AddWork(kWorkBuildings);
            break;
        }
        case kVYRMessageNeighborDealChanged:
        {
            _AddWork(kWorkDeals);
            const Uint32 code = message->GetData(1);
            // Codes outside 3 to 6 still leave the deal figures marked stale but queue no event.
            // The lower bound also keeps the unsigned subtraction below from wrapping: code 2
            // would otherwise give a huge index.
            if (code < kUtilityFirstDealCode ||
                code >= kUtilityFirstDealCode + std::size(kUtilityDealEvents))
                return true;
            if (const cKWRefPtr<cIVYRAdviceSubject> subject = _UtilityNewSubject())
            {
                subject->SetObject(message->GetObject(2));
                QueueEvent(kUtilityDealEvents[code - kUtilityFirstDealCode], subject.get());
            }
            return true;
        }
        case kMessageType_UpdateSelf:
            // Either bit may already have been cleared by an UpdateVariables that ran after the
            // post; the recount is then skipped and the base class still gets the message.
            if (mPendingWork & kWorkBuildings)
                _UpdateBuildingCounts();
            if (mPendingWork & kWorkDeals)
                _UpdateDealVariables();
            break;
        default:
            break;
    }
    return cVYRAdvisorBase::DoMessage(message);
}

// ---- Events

bool cVYRAdvisorUtility::ProcessEvents()
{
    cPendingEvents& pending = PendingEvents();
    // The length is taken once, so events queued by a handler cannot keep the loop going: with 3
    // waiting and one added meanwhile, 3 passes are made. The empty test covers a handler that
    // shortens the queue.
    size_t count = pending.size();
    while (count-- > 0 && !pending.empty())
    {
        // A copy, not a reference into the queue, so the event's subject stays held while the
        // handler runs even if the queue changes.
        const auto [eventId, subject] = pending.front();
        const bool deal = std::find(std::begin(kUtilityDealEvents), std::end(kUtilityDealEvents),
                                    eventId) != std::end(kUtilityDealEvents);
        // The result of the deal handler is not looked at: an event leaves the queue whether or
        // not an advice took it.
        if (deal)
            _HandleDealEvent(eventId, subject.get());
        else
            _HandleOtherEvent(eventId, subject.get());
        if (!pending.empty())
            pending.pop_front();
    }
    return true;
}

// Offers the event to every advice listed for it, unlike the deal handler, which settles on one. A
// hidden advice is activated if its trigger passes; a shown one changes subject if its trigger
// passes with the new one.
void cVYRAdvisorUtility::_HandleOtherEvent(Uint32 eventId, cIVYRAdviceSubject* subject)
{
    const std::vector<Uint32> indices = GetEventEntries(eventId);
    std::vector<sEntry>& entries = EntriesToChange();
    for (Uint32 index : indices)
    {
        if (index >= entries.size())
            continue;
        // A counted reference keeps the advice alive through the trigger call, after which the
        // entry is checked again: the index must still be in range and must still hold this same
        // advice before it is activated.
        const cKWRefPtr<cIVYRAdvice> advice = entries[index].advice;
        if (!advice->HasFlags(kAdviceFlagShown))
        {
            entries[index].lastEvaluatedTick = GetTickCount();
            if (advice->EvaluateTrigger() && index < entries.size() &&
                entries[index].advice == advice)
            {
                GetActiveAdvice()[advice] = index;
                // The subject is set before ActivateEntry, so the advice already carries it when
                // it is activated.
                advice->SetSubject(subject);
                ActivateEntry(index);
            }
            continue;
        }
        // Held by reference because the next SetSubject replaces it. The trigger has to run with
        // the new subject in place; if it refuses, the old one is put back and the advice goes on
        // showing it.
        const cKWRefPtr<cIVYRAdviceSubject> before(advice->GetSubject());
        advice->SetFlags(kAdviceFlagTextDirty, true);
        advice->SetSubject(subject);
        if (!advice->EvaluateTrigger())
            advice->SetSubject(before.get());
    }
}

// Finds a place for one deal among the advices of its kind: a hidden advice is tried first come, a
// shown advice about the same deal is refreshed, and if all matches are shown with other deals a
// clone is made. False means the subject held no deal, no advice fitted, or the clone failed or
// was refused by its trigger.
bool cVYRAdvisorUtility::_HandleDealEvent(Uint32 eventId, cIVYRAdviceSubject* subject)
{
    const cKWRefPtr<cIVYRNeighborDeal> deal = _UtilityDealOf(subject);
    if (!deal)
        return false;
    const Uint32 kind = deal->GetDealKind();
    const std::vector<Uint32> indices = GetEventEntries(eventId);

    std::vector<sEntry>& entries = EntriesToChange();
    cKWRefPtr<cIVYRAdvice> candidate;
    for (Uint32 index : indices)
    {
        if (index >= entries.size())
            continue;
        const cKWRefPtr<cIVYRAdvice> advice = entries[index].advice;
        cKWRefPtr<cIVYRAdviceNeghborDeal> dealAdvice;
        // Several kinds of deal share one event, so entries that are not deal advices, or are for
        // another kind, are passed over.
        if (!advice->QueryInterface(kVYRAdviceNeghborDealIID, dealAdvice.AsPPVoid()) ||
            !dealAdvice || dealAdvice->GetDealType() != kind)
            continue;
        if (!advice->HasFlags(kAdviceFlagShown))
        {
            entries[index].lastEvaluatedTick = GetTickCount();
            if (advice->EvaluateTrigger() && index < entries.size() &&
                entries[index].advice == advice)
            {
                GetActiveAdvice()[advice] = index;
                advice->SetSubject(subject);
                ActivateEntry(index);
            }
            // The first hidden match ends the search even when its trigger refuses, so no clone is
            // made in that case.
            return true;
        }
        const cIVYRAdviceSubject* current = advice->GetSubject();
        // Sameness is judged by the object inside the subject, not by the subject, since DoMessage
        // makes a new subject for each message about the same deal.
        if (current && current->GetObject() == subject->GetObject())
        {
            advice->SetFlags(kAdviceFlagTextDirty, true);
            advice->SetSubject(subject);
            return true;
        }
        // Overwritten on each pass, so the last busy match is the one cloned.
        candidate = advice;
    }
    if (!candidate)
        return false;
    // Every advice of the type is busy with another deal: this one gets a copy of its own,
    // which keeps the original's GUID and stays among the entries.
    cKWRefPtr<cIVYRAdvice> clone;
    // The clone is tested before it is added, so a refused one leaves no trace in the entries.
    if (!candidate->Clone(clone.AsOutParam()) || !clone || !clone->EvaluateTrigger())
        return false;
    // Taken after the trigger has run and just before the push, so it is the clone's true
    // position: with 12 entries the clone becomes index 12. The event index and the active map
    // below both record it, and the former lets later events for this deal find the clone.
    const Uint32 index = static_cast<Uint32>(entries.size());
    entries.push_back({clone, 0, 0, GetTickCount()});
    EventIndexToChange().emplace(static_cast<Sint32>(clone->GetEvent()), index);
    GetActiveAdvice()[clone] = index;
    clone->SetSubject(subject);
    ActivateEntry(index);
    return true;
}

// ---- Figures

void cVYRAdvisorUtility::_UpdateBuildingCounts()
{
    if (auto* power = _UtilitySubsystem<cIVYRPowerSimulator>(kVYRSubsystemPowerSimulator))
    {
        VYRPublishNumber("g_power_plant_count", power->GetPlantCount());
        for (const sPlantKind& kind : kUtilityPlantKinds)
            VYRPublishNumber(kind.name, power->GetPlantCountOfType(kind.kind));
        VYRPublishNumber("g_aged_power_plant_count", power->GetOldPlantCount());
        VYRPublishNumber("g_power_pole_count", _UtilityUnsigned(power->GetPoleCount()));
        cKWRefPtr<cIVYROccupant> lowFunded;
        cKWRefPtr<cIVYROccupant> oldest;
        // Starting values of full funding and age 0, which publish as 100 and 0 with no object if
        // the call below leaves them untouched. A fraction of 0.4 publishes as 40.
        Float32 fraction = 1.0f;
        Sint32 age = 0;
        power->GetWorstPlants(lowFunded.AsOutParam(), fraction, oldest.AsOutParam(), age);
        VYRPublishWithObject("l_power_plant_funding_pl", fraction * 100.0, lowFunded.get());
        VYRPublishWithObject("l_power_plant_age_h", age, oldest.get());
    }
    if (auto* water = _UtilitySubsystem<cIVYRPlumbingSimulator>(kVYRSubsystemPlumbingSimulator))
    {
        VYRPublishNumber("g_water_source_count", _UtilityUnsigned(water->GetWaterSourceCount()));
        VYRPublishNumber("g_water_pipe_count", _UtilityUnsigned(water->GetPipeCount()));
        VYRPublishNumber("g_water_distressed_pipe_count",
                         _UtilityUnsigned(water->GetDistressedPipeCount()));
        VYRPublishNumber("g_water_burst_pipe_count", _UtilityUnsigned(water->GetBurstPipeCount()));
        VYRPublishNumber("g_watered_building_count",
                         _UtilityUnsigned(water->GetWateredBuildingCount()));
        VYRPublishNumber("g_unwatered_building_count",
                         _UtilityUnsigned(water->GetUnwateredBuildingCount()));
        VYRPublishNumber("g_water_pollution_pump_shutdown_count",
                         _UtilityUnsigned(water->GetPollutedSourceCount()));
        cKWRefPtr<cIVYROccupant> lowFunded;
        cKWRefPtr<cIVYROccupant> oldest;
        Float32 fraction = 1.0f;
        Sint32 age = 0;
        water->GetWorstSources(lowFunded.AsOutParam(), fraction, oldest.AsOutParam(), age);
        VYRPublishWithObject("l_water_building_funding_pl", fraction * 100.0, lowFunded.get());
        VYRPublishWithObject("l_water_building_age_h", age, oldest.get());
    }
    if (auto* garbage = _UtilitySubsystem<cIVYRPollutionSimulator>(kVYRSubsystemPollutionSimulator))
    {
        VYRPublishNumber("g_incinerator_count", _UtilityUnsigned(garbage->GetIncineratorCount()));
        VYRPublishNumber("g_waste_to_energy_building_count",
                         _UtilityUnsigned(garbage->GetWasteToEnergyCount()));
        VYRPublishNumber("g_water_treatment_plant_count",
                         _UtilityUnsigned(garbage->GetWaterTreatmentCount()));
        VYRPublishNumber("g_recycling_center_count",
                         _UtilityUnsigned(garbage->GetRecyclingCenterCount()));
    }
    // Cleared even when a simulator was absent, since _AddWork posts nothing while a bit remains
    // set. Variables of an absent simulator keep what was last published.
    mPendingWork &= ~kWorkBuildings;
}

// Walks every cell of the city, 4096 of them for 64 by 64, so it runs from UpdateVariables and not
// from the recounts that messages set off.
void cVYRAdvisorUtility::_PublishZoneSupply()
{
    // Nothing grows on zoned land without power, so the buildings in the dark never tell of
    // zones that no plant reaches: their cells are counted, and those no pipe waters.
    const cIVYRCity* city = VYRGetCity();
    auto* zones = _UtilitySubsystem<cIVYRZoneManager>(kVYRSubsystemZoneManager);
    auto* power = _UtilitySubsystem<cIVYRPowerSimulator>(kVYRSubsystemPowerSimulator);
    auto* water = _UtilitySubsystem<cIVYRPlumbingSimulator>(kVYRSubsystemPlumbingSimulator);
    Uint32 unpowered = 0, unwatered = 0;
    // Without a city or zone manager the loop body never runs and both counts publish as 0.
    for (Sint32 x = 0; city && zones && x < city->GetCellCountX(); ++x)
        for (Sint32 z = 0; z < city->GetCellCountZ(); ++z)
        {
            const Sint32 zone = zones->GetZoneType(x, z);
            // Values of 0 and below are dropped before the cast, which would turn -1 into a huge
            // zone type.
            if (zone <= 0 || !zones->IsRCIZoneType(static_cast<Uint32>(zone)))
                continue;
            // Adds 1 or 0. A missing simulator adds nothing, so its count stays 0 instead of
            // reporting every zoned cell as unsupplied.
            unpowered += power && !power->IsPoweredAt(x, z);
            unwatered += water && !water->HasWater(x, z);
        }
    VYRPublishNumber("g_unpowered_zone_count", unpowered);
    VYRPublishNumber("g_unwatered_zone_count", unwatered);
}

bool cVYRAdvisorUtility::UpdateVariables()
{
    const cKWRefPtr<cIVYRRegionalCity> region = _UtilityRegionalCity();
    // Traded amounts come from the regional city, with 0 when there is none. The kinds used below
    // are 1 with the power figures, 2 with water and 3 with garbage.
    const auto traded = [&region](bool purchased, Uint32 kind)
    {
        if (!region)
            return 0.0;
        return purchased ? region->GetPurchasedAmount(kind) : region->GetSoldAmount(kind);
    };
    if (auto* power = _UtilitySubsystem<cIVYRPowerSimulator>(kVYRSubsystemPowerSimulator))
    {
        const Float32* funding = power->GetDepartmentFunding();
        // Funding is a fraction behind a pointer that may be null: 0.85 publishes as 85, no
        // pointer as 0.
        VYRPublishNumber("g_power_funding_p", funding ? *funding * 100.0 : 0.0);
        VYRPublishNumber("g_power_production_capacity", power->GetCapacity());
        VYRPublishNumber("g_power_consumed", power->GetNetworkDemand());
        VYRPublishNumber("g_power_imported", traded(true, 1));
        VYRPublishNumber("g_power_exported", traded(false, 1));
        VYRPublishNumber("g_overworked_power_plant_count", power->GetOverloadedPlantCount());
        VYRPublishNumber("g_unpowered_building_count", power->GetUnpoweredConsumerCount());
        VYRPublishNumber("g_power_strike", power->IsOnStrike() ? 1.0 : 0.0);
        Float32 chance = 0.0f;
        power->GetStrikeChance(chance);
        VYRPublishNumber("g_power_strike_chance", chance * 100.0);
    }
    VYRPublishDepartmentFunding("g_water_funding_p", kUtilityWaterDepartment);
    if (auto* water = _UtilitySubsystem<cIVYRPlumbingSimulator>(kVYRSubsystemPlumbingSimulator))
    {
        VYRPublishNumber("g_water_production_capacity", water->GetWaterProduction());
        VYRPublishNumber("g_water_consumed", water->GetWaterConsumption());
    }
    VYRPublishNumber("g_water_imported", traded(true, 2));
    VYRPublishNumber("g_water_exported", traded(false, 2));
    _PublishZoneSupply();
    VYRPublishDepartmentFunding("g_pollution_funding_p", kUtilityPollutionDepartment);
    if (auto* garbage = _UtilitySubsystem<cIVYRPollutionSimulator>(kVYRSubsystemPollutionSimulator))
    {
        // The published figure is thirty times what the simulator reports: 100 gives 3000.
        VYRPublishNumber("g_incinerator_capacity_daily",
                         static_cast<Uint32>(garbage->GetIncineratorCapacity() * 30u));
        VYRPublishNumber("g_waste_to_energy_capacity_daily",
                         static_cast<Uint32>(garbage->GetWasteToEnergyCapacity() * 30u));
        const Float32* effect = garbage->GetRecyclingEffect();
        VYRPublishNumber("g_recycling_center_effect_p", effect ? *effect * 100.0 : 0.0);
        VYRPublishNumber("ga_air_pollution", _UtilityAtLeastZero(garbage->GetAirAverage()));
        VYRPublishNumber("ga_water_pollution", _UtilityAtLeastZero(garbage->GetWaterAverage()));
        VYRPublishNumber("ga_garbage_pollution", _UtilityAtLeastZero(garbage->GetGarbageAverage()));
        VYRPublishNumber("g_uncollected_garbage",
                         _UtilityUnsigned(garbage->GetUncollectedGarbage()));
    }
    if (auto* landfill = _UtilitySubsystem<cIVYRLandfillDeveloper>(kVYRSubsystemLandfillDeveloper))
    {
        Uint32 used = 0;
        Uint32 capacity = 0;
        // With 300 used of 1000 the free space is 700; with 1200 used of 1000 it is 0.
        landfill->GetLandfillCapacity(used, capacity);
        VYRPublishNumber("g_landfill_capacity", capacity);
        // Held at capacity, so an overfull report cannot wrap round to a huge free space.
        VYRPublishNumber("g_available_landfill_capacity", capacity - std::min(used, capacity));
    }
    if (auto* garbage = _UtilitySubsystem<cIVYRPollutionSimulator>(kVYRSubsystemPollutionSimulator))
    {
        VYRPublishNumber("g_garbage_produced",
                         static_cast<double>(garbage->GetLastMonthProduced()));
        // Purchased and sold are the other way round from power and water: garbage taken in is
        // read from the sold amount, garbage sent out from the purchased amount.
        VYRPublishNumber("g_garbage_imported", traded(false, 3));
        VYRPublishNumber("g_garbage_exported", traded(true, 3));
        VYRPublishNumber("g_garbage_recycled",
                         static_cast<double>(garbage->GetLastMonthRecycled()));
        VYRPublishNumber("g_garbage_to_energy",
                         static_cast<double>(garbage->GetLastMonthToEnergy()));
        VYRPublishNumber("g_garbage_to_landfill",
                         static_cast<double>(garbage->GetLastMonthLandfilled()));
        // One set of variables serves all three queries, so each result must be published before
        // the next call overwrites it.
        Uint16 x = 0;
        Uint16 z = 0;
        Uint32 value = 0;
        garbage->GetHighestAir(x, z, value);
        VYRPublishAtCell("l_air_pollution_h", _UtilityAtLeastZero(value), x, z);
        garbage->GetHighestWater(x, z, value);
        VYRPublishAtCell("l_water_pollution_h", _UtilityAtLeastZero(value), x, z);
        garbage->GetHighestGarbage(x, z, value);
        VYRPublishAtCell("l_uncollected_garbage_h", _UtilityAtLeastZero(value), x, z);
    }
    // Both recounts run here whatever the pending bits say, and clear them, so a self update still
    // under way finds nothing left to do.
    _UpdateBuildingCounts();
    _UpdateDealVariables();
    return true;
}

void cVYRAdvisorUtility::_UpdateDealVariables()
{
    auto* neighbors = _UtilitySubsystem<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator);
    if (neighbors)
    {
        cVYRNeighborDealList deals;
        for (const sDealFigure& figure : kUtilityDealCounts)
        {
            // The list is reused, so it is emptied before each query to keep one type's deals out
            // of the next type's count.
            deals.clear();
            neighbors->GetDealsOfType(figure.type, deals);
            VYRPublishNumber(figure.name, static_cast<double>(deals.size()));
        }

        bool water = false;
        bool power = false;
        bool garbage = false;
        cVYRNeighborConnectionList connections;
        neighbors->GetConnections(connections);
        // Stops as soon as all three kinds are found. A null connection is read as type 0, and
        // either rail or road is enough for garbage.
        for (size_t i = 0; i < connections.size() && !(water && power && garbage); ++i)
        {
            const Uint32 type = connections[i] ? connections[i]->GetConnectionType() : 0;
            water = water || type == kVYRConnectionPipe;
            power = power || type == kVYRConnectionPowerLine;
            garbage = garbage || type == kVYRConnectionRail || type == kVYRConnectionRoad;
        }
        VYRPublishNumber("g_nd_connection_present_water", water ? 1.0 : 0.0);
        VYRPublishNumber("g_nd_connection_present_power", power ? 1.0 : 0.0);
        VYRPublishNumber("g_nd_connection_present_garbage", garbage ? 1.0 : 0.0);

        deals.clear();
        neighbors->ProposeDeals(deals, false);
        bool available[std::size(kUtilityDealsAvailable)] = {};
        size_t found = 0;
        // Marks each type once however often it is proposed, and stops when every row is marked.
        // Two offers to buy water and one to sell power give found = 2: those two variables
        // publish 1, the other four 0.
        for (size_t i = 0; i < deals.size() && found < std::size(available); ++i)
        {
            const Uint32 type = deals[i] ? deals[i]->GetDealKind() : 0;
            for (size_t k = 0; k < std::size(available); ++k)
                if (kUtilityDealsAvailable[k].type == type && !available[k])
                {
                    available[k] = true;
                    ++found;
                }
        }
        for (size_t k = 0; k < std::size(available); ++k)
            VYRPublishNumber(kUtilityDealsAvailable[k].name, available[k] ? 1.0 : 0.0);
    }
    // Cleared even without a neighbours simulator, so that the next deal change can post a self
    // update again.
    mPendingWork &= ~kWorkDeals;
}
