/*
 * Judges the resident avatar's missions on request and shows or withdraws each at once.
 * UpdateMissionAdvice publishes the selected avatar's fields, evaluates the trigger of each
 * matching entry, and keeps the active advice map in step with the entries it activates or
 * deactivates. Without a city or its avatar simulator it does nothing.
 */
#include "advisors/advisors/cVYRAdvisorCitySituations.h"

#include "advisors/cIVYRCitySituationAdvice.h"
#include "advisors/cIVYRMyPell.h"
#include "advisors/cIVYRMyPellAgentSimulator.h"
#include "city/VYRCityGlobals.h"

cIKWUnknown* cVYRAdvisorCitySituations::Create()
{
    return static_cast<cIVYRAdvisor*>(new cVYRAdvisorCitySituations());
}

bool cVYRAdvisorCitySituations::Init(Uint32 tableIndex)
{
    SetVariablesDirty(true);
    return cVYRAdvisorBase::Init(tableIndex);
}

void cVYRAdvisorCitySituations::UpdateMissionAdvice()
{
    const cIVYRCity* city = VYRGetCity();
    auto* avatars =
        city ? static_cast<cIVYRMyPellAgentSimulator*>(city->GetMyPellAgentSimulator()) : nullptr;
    if (!avatars)
        return;
    // The avatar's fields go to the scripts first, so that the mission triggers read its own.
    Sint32 selected = -1;
    if (cIVYRMyPell* avatar = avatars->GetSelected(selected))
        avatar->PublishScriptTable();
    std::vector<sEntry>& entries = EntriesToChange();
    for (Uint32 index = 0; index < entries.size(); ++index)
    {
        // Holds its own reference, because the trigger may change the entries and drop the one
        // stored there; the pointer is compared and used after that.
        const cKWRefPtr<cIVYRAdvice> advice = entries[index].advice;
        cKWRefPtr<cIVYRCitySituationAdvice> mission;
        if (!advice->QueryInterface(kVYRCitySituationAdviceIID, mission.AsPPVoid()) || !mission ||
            !(mission->GetMissionFlags() & kVYRMissionMyPell))
            continue;
        const bool holds = advice->EvaluateTrigger();
        // The trigger may have let the scripts change the entries.
        if (index >= entries.size() || entries[index].advice != advice)
            continue;
        cVYRActiveAdviceMap& shown = GetActiveAdvice();
        if (holds)
        {
            // The map records the entry's index, which is still right here because the check above
            // has just matched it.
            shown[advice] = index;
            ActivateEntry(index);
            continue;
        }
        if (const auto found = shown.find(advice); found != shown.end())
            shown.erase(found);
        DeactivateEntry(index);
    }
}
