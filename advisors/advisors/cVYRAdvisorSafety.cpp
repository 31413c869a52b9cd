/*
 * Turns simulator state and city messages into named variables and advice events for the advice
 * scripts. UpdateVariables publishes a full set of figures and ends with _UpdateStationVariables,
 * which DoMessage also hands to DoDeferredWork so that the station figures can be refreshed on
 * their own. Init registers for the messages in kSafetyMessages, and _OnEventMessage consumes
 * them, usually by publishing a variable first and then firing an event with or without a subject.
 * The disaster flags carry state from the start of a period to its end: they decide which
 * variables the end changes and whether disaster and pipe burst events are held back.
 */
#include "advisors/advisors/cVYRAdvisorSafety.h"

#include "advisors/VYRAdvisorMessages.h"
#include "advisors/advisors/VYRAdvisorPublishing.h"
#include "advisors/cIVYRAdviceSubject.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "effects/cIVYRDisasterLayer.h"
#include "framework/KWMessages.h"
#include "framework/cIKWMessage.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "simulation/cIVYRFireProtectionSimulator.h"
#include "simulation/cIVYRFlammabilitySimulator.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "simulation/cIVYRPoliceSimulator.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/dispatch/cIVYRDispatchManager.h"

#include <iterator>

namespace
{
// The department ids are passed to VYRPublishDepartmentFunding in _UpdateStationVariables.
constexpr Uint32 kSafetyFireDepartment = 0x28f55a9f;
constexpr Uint32 kSafetyPoliceDepartment = 0xa2963983;
constexpr Uint32 kSafetyCrimeHistorySeries = 0xaa662693;
// This id and the next are types of incoming messages. The advice events they lead to have other
// ids, written out in _OnEventMessage.
constexpr Uint32 kSafetyZooEscape = 0xaa667ce2;
constexpr Uint32 kSafetyRouteBlocked = 0xca8dcdb4;
// The form of a disaster's events while a period of a suppressed kind runs.
constexpr Uint32 kSafetySuppressedDisasterEvent = 0xcc3298dc;
// This event follows the one for the particular kind of disaster and carries no subject. It is
// held back while mSuppressDisasterEvents is set.
constexpr Uint32 kSafetyDisasterEvent = 0xca3c0412;
constexpr Uint32 kSafetyDisasterEndedEvent = 0xaa31a2f7;

// The same list serves to add and to remove the registrations, so the two cannot drift apart. A
// type added here also needs a case in _OnEventMessage, otherwise the message falls through to the
// base class.
constexpr Uint32 kSafetyMessages[] = {
    kVYRMessagePipeBurst,
    cIVYRPoliceSimulator::kMessageTypeStrikeBegin,
    cIVYRPoliceSimulator::kMessageTypeStrikeEnd,
    cIVYRPoliceSimulator::kMessageTypeJailbreakBegin,
    cIVYRPoliceSimulator::kMessageTypeJailbreakEnd,
    kSafetyZooEscape,
    kMessageTypeStrikeBegin,
    kMessageTypeStrikeEnd,
    kMessageTypeDisasterPeriodStarted,
    kMessageTypeDisasterPeriodEnded,
    kMsgTransitStrikeBegin,
    kMsgTransitStrikeFinished,
    kVYRMessageSchoolStrike,
    kVYRMessageHealthStrike,
    kSafetyRouteBlocked,
    kVYRMessagePowerPlantFailure,
};

// A null subject is a normal argument: the events for the end of a strike are fired that way.
// Without an advisor system the event is dropped, not kept for later.
void SafetyFire(Uint32 eventId, cIVYRAdviceSubject* subject)
{
    if (cIVYRAdvisorSystem* system = VYRGetAdvisorSystem())
        system->FireAdviceEvent(eventId, subject);
}

// Fires the event with a new subject holding the message's second object.
void SafetyFireWithObject(Uint32 eventId, cIKWMessage* message)
{
    cKWRefPtr<cIVYRAdviceSubject> subject;
    subject.Attach(VYRNewAdviceSubject());
    // If no subject could be made, the event is still fired, with a null subject.
    if (subject)
        subject->SetObject(message->GetObject(2));
    SafetyFire(eventId, subject.get());
}

// Works like SafetyFireWithObject, but the subject holds a position in place of an object.
void SafetyFireAtCell(Uint32 eventId, Float32 x, Float32 z)
{
    cKWRefPtr<cIVYRAdviceSubject> subject;
    subject.Attach(VYRNewAdviceSubject());
    if (subject)
        subject->SetLocation(x, z);
    SafetyFire(eventId, subject.get());
}

// Result of one pass over a station list. Either pointer stays null when no station met its
// condition, and the publishing code relies on that to tell "none found" from a real figure.
struct sSafetyStations
{
    // The starting value is also the limit: only a station funded below it can become the lowest.
    // Funding is a fraction here, so 0.75 stands for 75 percent.
    Float32 lowestFunding = 100.0f;
    cKWRefPtr<cIKWUnknown> lowest;
    cKWRefPtr<cIKWUnknown> withoutRoad;
};

// The lowest funded station of the list and the first one whose lot reaches no road.
template <typename tFunding>
sSafetyStations SafetySearchStations(cVYROccupantRefList& stations, tFunding funding)
{
    // Both searches share one pass. With fundings of 0.9, 0.4 and 0.4 the second station is kept,
    // because a later one must be strictly lower to replace it.
    sSafetyStations found;
    auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    for (const cKWRefPtr<cIVYROccupant>& station : stations)
    {
        if (!station)
            continue;
        // The result keeps this reference, so the station found stays valid after the list is
        // cleared below.
        cKWRefPtr<cIKWUnknown> base;
        station->QueryInterface(kKWUnknownIID, base.AsPPVoid());
        Float32 first = 0.0f;
        Float32 second = 0.0f;
        // Only the second value of the callback is compared. A station whose callback returns
        // false is left out of the funding search but is still checked for a road.
        if (funding(station.get(), &first, &second) && second < found.lowestFunding)
        {
            found.lowestFunding = second;
            found.lowest = base;
        }
        // Once a station without a road is found, the lot lookups stop, while the funding
        // comparison goes on for the rest of the list. Without the lot manager no station can be
        // reported as lacking a road.
        if (found.withoutRoad || !zones)
            continue;
        cIVYRLot* lot = zones->GetLotAtOccupant(station.get());
        // A station that has no lot is not counted as lacking a road.
        if (lot && !lot->HasRoadAccess())
            found.withoutRoad = base;
    }
    // This empties the caller's own list, which must not be used for the stations afterwards.
    stations.clear();
    return found;
}

void SafetyPublishStations(const sSafetyStations& found, const char* fundingName,
                           const char* noRoadName)
{
    // A lowest funding of 0.4 is published as 40 together with the station. With no station found
    // the value is 10000, the starting limit of 100 times 100, and the object is null, so a script
    // testing for low funding does not react to a city without stations.
    VYRPublishWithObject(fundingName,
                         found.lowest ? static_cast<double>(found.lowestFunding) * 100.0 : 10000.0,
                         found.lowest.get());
    VYRPublishWithObject(noRoadName, found.withoutRoad ? 1.0 : 0.0, found.withoutRoad.get());
}
} // namespace

cVYRAdvisorSafety::~cVYRAdvisorSafety()
{
    // After a Shutdown that removed the registrations this does nothing, because the flag is
    // already false.
    _RegisterMessages(false);
}

cIKWUnknown* cVYRAdvisorSafety::Create()
{
    return static_cast<cIVYRAdvisor*>(new cVYRAdvisorSafety());
}

// The flag changes only when the call succeeds. Repeated calls with the same value therefore do
// nothing, and a failed attempt is tried again by the next call.
void cVYRAdvisorSafety::_RegisterMessages(bool add)
{
    if (mMessagesRegistered != add &&
        VYRSetMessageTargets(AsTarget(), kSafetyMessages, std::size(kSafetyMessages), add))
        mMessagesRegistered = add;
}

bool cVYRAdvisorSafety::Init(Uint32 tableIndex)
{
    // A base that fails to start leaves no registrations behind.
    if (!cVYRAdvisorBase::Init(tableIndex))
        return false;
    _RegisterMessages(true);
    return true;
}

bool cVYRAdvisorSafety::Shutdown()
{
    // Reverses the order of Init: the messages stop before the base class is taken down.
    _RegisterMessages(false);
    return cVYRAdvisorBase::Shutdown();
}

bool cVYRAdvisorSafety::UpdateVariables()
{
    // Each simulator may be absent. Its figures are then not published in this pass, and the
    // others go on.
    auto* fire = VYRGetCachedCitySubsystemAs<cIVYRFireProtectionSimulator>(
        kVYRSubsystemFireProtectionSimulator);
    auto* residential =
        VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(kVYRSubsystemResidentialSimulator);
    auto* flammability =
        VYRGetCachedCitySubsystemAs<cIVYRFlammabilitySimulator>(kVYRSubsystemFlammabilitySimulator);
    auto* crime = VYRGetCachedCitySubsystemAs<cIVYRCrimeSimulator>(kVYRSubsystemCrimeSimulator);
    auto* police = VYRGetCachedCitySubsystemAs<cIVYRPoliceSimulator>(kVYRSubsystemPoliceSimulator);
    if (fire)
    {
        // The chance starts at 0 so that a defined value is published even if the getter writes
        // nothing. It is a fraction, so 0.25 becomes 25.
        Float32 chance = 0.0f;
        fire->GetStrikeChance(&chance);
        VYRPublishNumber("g_fire_strike_chance", static_cast<double>(chance) * 100.0);
    }
    if (residential)
        VYRPublishNumber("g_population", residential->GetPopulation());
    if (flammability)
    {
        // The value is published with its cell, so that the advice can point at the place.
        Uint8 value = 0;
        Sint32 x = 0;
        Sint32 z = 0;
        flammability->GetHottestSpot(&value, &x, &z);
        VYRPublishAtCell("l_flammability_h", value, static_cast<Float32>(x),
                         static_cast<Float32>(z));
    }
    if (crime)
    {
        // The average is narrowed to a byte once, so the script variable and the history record
        // receive the same number.
        const Uint8 average = static_cast<Uint8>(crime->GetAverageCrime());
        VYRPublishNumber("ga_crime", average);
        SendGameMessage(kVYRMessageHistoryRecord, kSafetyCrimeHistorySeries, average);
        Uint8 value = 0;
        Sint32 x = 0;
        Sint32 z = 0;
        crime->GetCrimeHotSpot(&value, &x, &z);
        VYRPublishAtCell("l_crime_h", value, static_cast<Float32>(x), static_cast<Float32>(z));
    }
    if (police)
    {
        VYRPublishNumber("g_inmate_count", police->GetPrisonersInJails());
        VYRPublishNumber("g_criminal_count", police->GetCriminalCount());
    }
    if (crime)
        VYRPublishNumber("g_crime_commited_count", crime->GetCrimeCount());
    if (police)
    {
        VYRPublishNumber("g_arrest_count", police->GetLastArrests());
        Float32 chance = 0.0f;
        police->GetStrikeChance(&chance);
        VYRPublishNumber("g_police_strike_chance", static_cast<double>(chance) * 100.0);
    }
    if (residential)
    {
        Float32 chance = 0.0f;
        residential->GetSchoolStrikeChance(&chance);
        VYRPublishNumber("g_school_strike_chance", static_cast<double>(chance) * 100.0);
        // The variable is reused for the second strike chance and is cleared so that the school
        // figure cannot carry over.
        chance = 0.0f;
        residential->GetHealthStrikeChance(&chance);
        VYRPublishNumber("g_health_strike_chance", static_cast<double>(chance) * 100.0);
    }
    _UpdateStationVariables();
    return true;
}

// Looks up its simulators itself, because it also runs from DoMessage without UpdateVariables
// before it. Fire and police are handled independently, and department funding is published even
// when the simulator is absent.
void cVYRAdvisorSafety::_UpdateStationVariables()
{
    VYRPublishDepartmentFunding("g_fire_funding_p", kSafetyFireDepartment);
    if (auto* fire = VYRGetCachedCitySubsystemAs<cIVYRFireProtectionSimulator>(
            kVYRSubsystemFireProtectionSimulator))
    {
        VYRPublishNumber("g_fire_station_count", static_cast<Uint32>(fire->GetStationCount()));
        if (auto* flammability = VYRGetCachedCitySubsystemAs<cIVYRFlammabilitySimulator>(
                kVYRSubsystemFlammabilitySimulator))
            VYRPublishNumber("ga_flammability", flammability->GetAverageFlammability());
        VYRPublishNumber("ga_fire_coverage", fire->GetAverageCoverage());
        VYRPublishNumber("g_fire_coverage_p",
                         static_cast<double>(*fire->GetCoveredFraction()) * 100.0);
        cVYROccupantRefList stations;
        fire->GetFireStations(stations);
        // The lambda adapts the simulator's own funding call to the shared search. It captures a
        // plain pointer, which is enough because the search finishes before this statement ends.
        SafetyPublishStations(
            SafetySearchStations(stations,
                                 [fire](cIVYROccupant* station, Float32* first, Float32* second)
                                 { return fire->GetStationFunding(station, first, second); }),
            "l_fire_funding_p", "l_fire_station_no_roads");
    }
    VYRPublishDepartmentFunding("g_police_funding_p", kSafetyPoliceDepartment);
    if (auto* police =
            VYRGetCachedCitySubsystemAs<cIVYRPoliceSimulator>(kVYRSubsystemPoliceSimulator))
    {
        VYRPublishNumber("g_jail_capacity", police->GetTotalJailCapacity());
        VYRPublishNumber("g_police_station_count", police->GetStationCount());
        VYRPublishNumber("g_jail_count", police->GetJailCount());
        VYRPublishNumber("ga_police_coverage", police->GetAverageCoverage());
        VYRPublishNumber("g_police_coverage_p",
                         static_cast<double>(police->GetCoveredFraction()) * 100.0);
        cVYROccupantRefList stations;
        police->GetPoliceStations(stations);
        SafetyPublishStations(
            SafetySearchStations(stations,
                                 [police](cIVYROccupant* station, Float32* first, Float32* second)
                                 { return police->GetStationFunding(station, first, second); }),
            "l_police_funding_p", "l_police_no_roads");
    }
}

// Publishes what has started, then fires up to two events: one for the particular kind, carrying
// the place, and a general one. Variables come before events, so the figures are in place when an
// event is handled.
void cVYRAdvisorSafety::_OnDisasterPeriodStarted(cIKWMessage* message)
{
    cKWRefPtr<cIVYRDisaster> disaster;
    // When the message carries no disaster, the kind, the variables and the first event are
    // skipped, but the general event below can still fire.
    if (message->GetObject(2, kVYRDisasterIID, disaster.AsPPVoid()) && disaster)
    {
        VYRPublishNumber("g_disasters_in_progress", 1);
        cKWRefPtr<cIVYRAdviceSubject> subject;
        subject.Attach(VYRNewAdviceSubject());
        if (subject)
            subject->SetLocation(static_cast<Float32>(message->GetData(2)),
                                 static_cast<Float32>(message->GetData(3)));
        const Uint32 kind = disaster->GetKind();
        const bool fire = kind == kVYRDisasterKindFire;
        // The started and ended variables are set as a pair, so an earlier fire's end does not
        // remain beside a new start.
        VYRPublishNumber("g_disasters_fire_started", fire ? 1 : 0);
        VYRPublishNumber("g_disasters_fire_ended", 0);
        if (fire)
        {
            // Remembered until the period ends, because the message for the end does not say which
            // kinds took part.
            mFireInDisasterPeriod = true;
            // All three causes are cleared first, since at most one is set below and the previous
            // fire's cause would otherwise remain.
            VYRPublishNumber("g_disasters_fire_cause_arson", 0);
            VYRPublishNumber("g_disasters_fire_cause_effects", 0);
            VYRPublishNumber("g_disasters_fire_cause_flammability", 0);
            cKWRefPtr<cIVYRFireDisaster> burning;
            // Cause 0 stands for a disaster without the fire interface. It sets no cause variable
            // and suppresses nothing.
            const Uint32 cause =
                disaster->QueryInterface(kVYRFireDisasterIID, burning.AsPPVoid()) && burning
                    ? burning->GetCause()
                    : 0;
            if (cause == 2)
                VYRPublishNumber("g_disasters_fire_cause_arson", 1);
            else if (cause == 4)
                VYRPublishNumber("g_disasters_fire_cause_effects", 1);
            else if (cause == 5)
                VYRPublishNumber("g_disasters_fire_cause_flammability", 1);
            // This test is separate from the one above because the two overlap only at 4. Causes 2
            // and 5 publish a variable and keep the events, 1 and 3 only suppress, and 4 does
            // both.
            if (cause == 1 || cause == 3 || cause == 4)
                mSuppressDisasterEvents = true;
        }
        const bool riot = kind == kVYRDisasterKindRiot;
        VYRPublishNumber("g_disasters_riot_started", riot ? 1 : 0);
        if (riot)
            mRiotInDisasterPeriod = true;
        VYRPublishNumber("g_disasters_riot_ended", 0);
        // Fires were decided above by their cause. Riots and pipe bursts leave the flag as it is,
        // and any other kind sets it.
        if (!fire && !riot && kind != kVYRDisasterKindPipeBurst)
            mSuppressDisasterEvents = true;
        // The event id is the base id XORed with the kind, which gives each kind its own event in
        // both forms. The flag has been updated by now, so a disaster that causes suppression
        // already uses the suppressed form itself. It stays set until the period ends, so a riot
        // that starts later in the same period uses that form too.
        SafetyFire((mSuppressDisasterEvents ? kSafetySuppressedDisasterEvent
                                            : kMessageTypeDisasterPeriodStarted) ^
                       kind,
                   subject.get());
    }
    if (!mSuppressDisasterEvents)
        SafetyFire(kSafetyDisasterEvent, nullptr);
}

// Publishes the totals of the period and clears the state that its start left behind.
void cVYRAdvisorSafety::_OnDisasterPeriodEnded()
{
    auto* layer = VYRGetCachedCitySubsystemAs<cIVYRDisasterLayer>(kVYRSubsystemDisasterLayer);
    // A missing layer and missing statistics are treated alike: no figures are published, but the
    // end event still fires.
    if (const sVYRDisasterPeriodStatistics* statistics =
            layer ? layer->GetPeriodStatistics() : nullptr)
    {
        VYRPublishNumber("g_disasters_in_progress", 0);
        VYRPublishNumber("g_disasters_damage_building_count", statistics->damagedBuildingCount);
        VYRPublishNumber("g_disasters_damage_cost", static_cast<double>(statistics->damageCost));
        VYRPublishNumber("g_disasters_police_dispatch_effectiveness",
                         static_cast<double>(statistics->policeDispatchEffectiveness) * 100.0);
        VYRPublishNumber("g_disasters_fire_dispatch_effectiveness",
                         static_cast<double>(statistics->fireDispatchEffectiveness) * 100.0);
        // Only a kind that was seen in this period is marked as ended, so a period with a riot
        // alone leaves the fire variables untouched.
        if (mFireInDisasterPeriod)
        {
            VYRPublishNumber("g_disasters_fire_ended", 1);
            VYRPublishNumber("g_disasters_fire_started", 0);
        }
        if (mRiotInDisasterPeriod)
        {
            VYRPublishNumber("g_disasters_riot_ended", 1);
            VYRPublishNumber("g_disasters_riot_started", 0);
        }
        mFireInDisasterPeriod = false;
        mRiotInDisasterPeriod = false;
    }
    SafetyFire(kSafetyDisasterEndedEvent, nullptr);
    // Cleared only after the end event, so IsSuppressingDisasterEvents still gives the period's
    // answer while that event is being fired.
    mSuppressDisasterEvents = false;
}

// Several cases return true without doing anything when the message lacks what they need. Such a
// message counts as consumed and does not reach the base class.
bool cVYRAdvisorSafety::_OnEventMessage(cIKWMessage* message)
{
    const bool hasObject = message->GetObject(2) != nullptr;
    switch (message->GetType())
    {
        case kVYRMessageHealthStrike:
        case kVYRMessageSchoolStrike:
        {
            const bool health = message->GetType() == kVYRMessageHealthStrike;
            const bool on = message->GetData(2) != 0;
            VYRPublishNumber(health ? "g_health_strike" : "g_school_strike", on ? 1 : 0);
            // The start of a strike passes on the object from the message. The end has no subject.
            if (on)
                SafetyFireWithObject(health ? 0xaa60faca : 0xea60fabf, message);
            else
                SafetyFire(health ? 0x2a60facf : 0x2a60fac7, nullptr);
            return true;
        }
        case cIVYRPoliceSimulator::kMessageTypeJailbreakBegin:
        case cIVYRPoliceSimulator::kMessageTypeJailbreakEnd:
        {
            // Without an object neither the variable nor the event changes.
            if (!hasObject)
                return true;
            const bool begins =
                message->GetType() == cIVYRPoliceSimulator::kMessageTypeJailbreakBegin;
            VYRPublishNumber("g_jailbreak", begins ? 1 : 0);
            SafetyFireWithObject(begins ? 0xca616650 : 0x6a61665a, message);
            return true;
        }
        // The unqualified strike types belong to the fire service here. The police types are
        // qualified by their simulator's class, and mixing them up would set the wrong variable.
        case kMessageTypeStrikeBegin:
            VYRPublishNumber("g_fire_strike", 1);
            SafetyFireWithObject(0x0a31a314, message);
            return true;
        case kMessageTypeStrikeEnd:
            VYRPublishNumber("g_fire_strike", 0);
            SafetyFire(0x6a31a319, nullptr);
            return true;
        case cIVYRPoliceSimulator::kMessageTypeStrikeBegin:
            VYRPublishNumber("g_police_strike", 1);
            SafetyFireWithObject(0x6a31a2fe, message);
            return true;
        case cIVYRPoliceSimulator::kMessageTypeStrikeEnd:
            VYRPublishNumber("g_police_strike", 0);
            SafetyFire(0x8a31a303, nullptr);
            return true;
        case kMsgTransitStrikeBegin:
        case kMsgTransitStrikeFinished:
        {
            const bool begins = message->GetType() == kMsgTransitStrikeBegin;
            VYRPublishNumber("g_transit_strike", begins ? 1 : 0);
            // The message type itself serves as the event id, so begin and end need no separate
            // constants.
            SafetyFire(message->GetType(), nullptr);
            return true;
        }
        case kSafetyZooEscape:
            if (hasObject)
                SafetyFireWithObject(0x2a667fc3, message);
            return true;
        case kVYRMessagePowerPlantFailure:
            SafetyFireWithObject(kVYRMessagePowerPlantFailure, message);
            return true;
        case kVYRMessagePipeBurst:
            // A burst during a suppressed period is consumed silently. Its cell is in data 1 and
            // 2, unlike the start of a disaster period, which uses 2 and 3.
            if (!mSuppressDisasterEvents)
                SafetyFireAtCell(0x4a31cf15, static_cast<Float32>(message->GetData(1)),
                                 static_cast<Float32>(message->GetData(2)));
            return true;
        case kSafetyRouteBlocked:
            // The second value must be at least 3 before anything is fired. The first then picks
            // the event, and a value other than 0 or 1 fires none.
            if (hasObject && message->GetData(2) > 2)
            {
                if (message->GetData(1) == 0)
                    SafetyFire(0xca3fcefa, nullptr);
                else if (message->GetData(1) == 1)
                    SafetyFire(0xca3fcef4, nullptr);
            }
            return true;
        case kMessageTypeDisasterPeriodStarted:
            _OnDisasterPeriodStarted(message);
            return true;
        case kMessageTypeDisasterPeriodEnded:
            _OnDisasterPeriodEnded();
            return true;
        default:
            return false;
    }
}

bool cVYRAdvisorSafety::DoMessage(cIKWMessage* message)
{
    // The order matters: the first handler that returns true ends the chain. Deferred work gets
    // the message first, even a null one, the events follow, and the base class sees only what
    // both left over.
    return DoDeferredWork(message, 1, {kVYROccupantTypeBuilding},
                          [this] { _UpdateStationVariables(); }) ||
           (message && _OnEventMessage(message)) || cVYRAdvisorBase::DoMessage(message);
}
