/*
 * Publishes the script table of the advice's own avatar just before the base class evaluates the
 * trigger, so that the trigger's script can refer to that avatar.
 */
#include "advisors/avatars/cVYRMyPellAdvice.h"

#include "advisors/cIVYRAdvisorSystem.h"
#include "advisors/cIVYRMyPell.h"

cIKWUnknown* cVYRMyPellAdvice::Create()
{
    return static_cast<cIVYRAdvice*>(new cVYRMyPellAdvice());
}

bool cVYRMyPellAdvice::GetTrigger()
{
    cIVYRAdvisorSystem* system = VYRGetAdvisorSystem();
    cIVYRAdvisor* subject =
        system ? system->GetAdvisor(static_cast<Sint32>(GetAdvisorID())) : nullptr;
    cKWRefPtr<cIVYRMyPell> pell;
    // Without an advisor, or with one that is no avatar, the trigger is still evaluated, only
    // without publishing a table first.
    if (subject && subject->QueryInterface(kVYRMyPellIID, pell.AsPPVoid()))
        pell->PublishScriptTable();
    return cVYRAdvice::GetTrigger();
}
