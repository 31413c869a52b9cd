/*
 * Keeps an advisor's published city figures and its reward advice in step with the city. City
 * messages reach DoMessage, which republishes the figures through UpdateVariables, re-evaluates
 * reward advice, or posts an UpdateSelf message to do the work on a later drain. The first data
 * word of UpdateSelf picks the work: 0 for the pending bits of a derived advisor, 1 for the advice
 * whose GUID is in the second word, 2 for the advice flagged as reward. The advisor listens to the
 * city from a successful Init until Shutdown or destruction.
 */
#include "advisors/cVYRAdvisorBase.h"

#include "advisors/VYRAdvisorMessages.h"
#include "advisors/cIVYRAdvice.h"
#include "app/VYRAppMessages.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "framework/cIKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRCivicBuildingSimulator.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace
{
constexpr Uint32 kAdvisorBaseCityMessages[] = {
    kVYRMessageInsertOccupant,       kVYRMessageRemoveOccupant,   kVYRMessagePostCityInit,
    kVYRMessagePostCityInitComplete, kVYRMessageOrdinanceUpdated, kVYRMessageSaveBegin,
};
// Buildings that carry it may unlock a reward.
constexpr Uint32 kAdvisorBaseRewardProperty = 0xea3209f8;
constexpr Uint8 kAdvisorBaseRewardUnlocked = 0x2;
} // namespace

cVYRAdvisorBase::cVYRAdvisorBase() = default;

cVYRAdvisorBase::~cVYRAdvisorBase()
{
    // Covers an advisor destroyed without Shutdown; once it is unregistered, the flag makes this
    // call do nothing.
    _RegisterCity(false);
}

cIKWUnknown* cVYRAdvisorBase::Create()
{
    return static_cast<cIVYRAdvisor*>(new cVYRAdvisorBase());
}

void cVYRAdvisorBase::_RegisterCity(bool add)
{
    // The flag changes only when the call succeeds, so a failed registration can be tried again,
    // while a request for the state already held does nothing.
    if (mbCityRegistered != add && VYRSetMessageTargets(AsTarget(), kAdvisorBaseCityMessages,
                                                        std::size(kAdvisorBaseCityMessages), add))
        mbCityRegistered = add;
}

bool cVYRAdvisorBase::RefreshVariables()
{
    cVYRAdvisor::RefreshVariables();
    return UpdateVariables();
}

bool cVYRAdvisorBase::Init(Uint32 tableIndex)
{
    const bool result = cVYRAdvisor::Init(tableIndex);
    if (result)
    {
        // After a new Init the next Update publishes the figures, even if they were clean before.
        mbVariablesDirty = true;
        _RegisterCity(true);
    }
    return result;
}

bool cVYRAdvisorBase::Shutdown()
{
    const bool result = cVYRAdvisor::Shutdown();
    _RegisterCity(false);
    return result;
}

void cVYRAdvisorBase::AddPendingWork(Uint32 bits)
{
    // Only an empty mask posts, so requests made before the drain share one message: bits 1 and
    // then 2 give one UpdateSelf and a mask of 3. The test has to come before the bits are set.
    if (mPendingWork == 0)
        PostUpdateSelf(0, 0);
    mPendingWork |= bits;
}

Uint32 cVYRAdvisorBase::MessageOccupantType(cIKWMessage* message)
{
    cKWRefPtr<cIVYROccupant> occupant;
    if (!message || !message->GetObject(2, kVYROccupantIID, occupant.AsPPVoid()) || !occupant)
        return 0;
    return occupant->GetOccupantType();
}

bool cVYRAdvisorBase::DoDeferredWork(cIKWMessage* message, Uint32 bits,
                                     std::initializer_list<Uint32> watchedTypes,
                                     const std::function<void()>& work)
{
    switch (message ? message->GetType() : 0)
    {
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
            if (std::find(watchedTypes.begin(), watchedTypes.end(), MessageOccupantType(message)) !=
                watchedTypes.end())
                AddPendingWork(bits);
            break;
        case kMessageType_UpdateSelf:
            // Other data words are the base's own work.
            if (message->GetData(1) != 0)
                break;
            if ((mPendingWork & bits) && work)
                work();
            // The whole mask is cleared, even when none of the caller's bits were set, so that the
            // next AddPendingWork posts again.
            mPendingWork = 0;
            break;
        default:
            return false;
    }
    // The qualified name calls the base's handler directly. A virtual call would go to the derived
    // override, and would recurse without end if that override is the caller.
    cVYRAdvisorBase::DoMessage(message);
    return true;
}

bool cVYRAdvisorBase::Update()
{
    if (mbVariablesDirty)
    {
        // Cleared before the call, so an UpdateVariables that marks the figures dirty again is run
        // once more at the next Update.
        mbVariablesDirty = false;
        UpdateVariables();
    }
    return cVYRAdvisor::Update();
}

void cVYRAdvisorBase::_OnOccupant(cIKWMessage* message)
{
    cKWRefPtr<cIVYROccupant> occupant;
    if (!message->GetObject(2, kVYROccupantIID, occupant.AsPPVoid()) || !occupant ||
        occupant->GetOccupantType() != kVYROccupantTypeBuilding)
        return;
    bool reward = false;
    if (!GetPropertyBool(occupant->GetPropertyHolder(), kAdvisorBaseRewardProperty, reward) ||
        !reward)
        return;
    cKWRefPtr<cIVYRBuildingOccupant> building;
    const auto* development = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
        kVYRSubsystemBuildingDevelopmentSimulator);
    if (!occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()) || !building ||
        !development)
        return;
    Uint32 record[3] = {};
    // The third word of the record travels as the second data word, and DoMessage reads it back as
    // the GUID of the advice to evaluate.
    if (development->FindBuildingRewardRecord(building->GetBuildingKey(), record))
        PostUpdateSelf(1, record[2]);
}

bool cVYRAdvisorBase::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        case kMessageType_UpdateSelf:
            if (message->GetData(1) == 1)
            {
                const Uint32 guid = message->GetData(2);
                if (cIVYRAdvice* advice = FindAdviceByGUID(guid))
                    advice->EvaluateTrigger();
                auto* civic = VYRGetCachedCitySubsystemAs<cIVYRCivicBuildingSimulator>(
                    kVYRSubsystemCivicBuildingSimulator);
                const cVYRCivicBuildingRecord* record =
                    civic ? civic->FindRewardState(guid) : nullptr;
                // Without a record, or with the unlocked bit clear, the advice is marked
                // dismissed: a status of 1 masked with 2 gives 0 and dismisses it, a status of 3
                // gives 2 and leaves it alone.
                if (!record || !(record->status & kAdvisorBaseRewardUnlocked))
                {
                    // Evaluating may have let the scripts change the entries.
                    if (cIVYRAdvice* advice = FindAdviceByGUID(guid))
                    {
                        advice->SetFlags(kAdviceFlagDismissed, true);
                        mbVariablesDirty = true;
                    }
                }
            }
            else if (message->GetData(1) == 2)
            {
                // Evaluating may change the entries, which would break a loop running over them,
                // so the advice is collected first. The references keep it alive until the second
                // loop is done.
                std::vector<cKWRefPtr<cIVYRAdvice>> rewards;
                for (const sEntry& entry : GetEntries())
                    if (entry.advice->HasFlags(kAdviceFlagReward))
                        rewards.push_back(entry.advice);
                for (const cKWRefPtr<cIVYRAdvice>& advice : rewards)
                    advice->EvaluateTrigger();
            }
            break;
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
            _OnOccupant(message);
            break;
        case kVYRMessageOrdinanceUpdated:
            PostUpdateSelf(2, 0);
            break;
        case kVYRMessagePostCityInit:
        // The city opened again publishes its figures at once: those shown as it is saved are
        // published afresh too, so that it opens showing what it showed. They are read as the
        // save begins, once the simulators have settled what they save as the save was asked.
        case kVYRMessageSaveBegin:
            UpdateVariables();
            break;
        case kVYRMessagePostCityInitComplete:
        {
            std::vector<cKWRefPtr<cIVYRAdvice>> rewards;
            for (const sEntry& entry : GetEntries())
            {
                cKWRefPtr<cIKWSerializableObject> persist;
                // Reward advice is recognised here by its serialised class id, not by the reward
                // flag that UpdateSelf 2 goes by.
                if (entry.advice->QueryInterface(kKWSerializableObjectIID, persist.AsPPVoid()) &&
                    persist && persist->GetClassID() == kVYRRewardAdviceCID)
                    rewards.push_back(entry.advice);
            }
            for (const cKWRefPtr<cIVYRAdvice>& advice : rewards)
                advice->EvaluateTrigger();
            break;
        }
        default:
            break;
    }
    return cVYRAdvisor::DoMessage(message);
}
