/*
 * Passes simulation values to the advisor system as named numbers, alone or with a subject that
 * says where or what they concern. The publishing functions look up the advisor system on each
 * call and do nothing without one. Subjects are made through the class registry, and a failure
 * there costs the subject but not the number.
 */
#include "advisors/advisors/VYRAdvisorPublishing.h"

#include "advisors/cIVYRAdviceSubject.h"
#include "advisors/cIVYRAdvisorSystem.h"
#include "city/VYRCityGlobals.h"
#include "framework/cIKWCOM.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "util/cKWRefPtr.h"

void VYRPublishNumber(const char* name, double value)
{
    if (cIVYRAdvisorSystem* system = VYRGetAdvisorSystem())
        system->SetGameNumber(name, value);
}

// Returns null on failure, else an object with one reference that the caller must take over, as
// the Attach calls below do.
cIVYRAdviceSubject* VYRNewAdviceSubject()
{
    cIKWCOM* com = KWGetCOM();
    cIVYRAdviceSubject* subject = nullptr;
    if (!com || !com->GetClassObject(kVYRAdviceSubjectCID, kVYRAdviceSubjectIID,
                                     reinterpret_cast<void**>(&subject)))
        return nullptr;
    return subject;
}

void VYRPublishAtCell(const char* name, double value, Float32 x, Float32 z)
{
    cIVYRAdvisorSystem* system = VYRGetAdvisorSystem();
    if (!system)
        return;
    cKWRefPtr<cIVYRAdviceSubject> subject;
    // Attach adopts the reference already counted; an ordinary assignment would add a second one
    // and leak the subject.
    subject.Attach(VYRNewAdviceSubject());
    if (subject)
        subject->SetLocation(x, z);
    system->SetGameNumberWithSubject(name, value, subject.get());
}

void VYRPublishWithObject(const char* name, double value, cIKWUnknown* object)
{
    cIVYRAdvisorSystem* system = VYRGetAdvisorSystem();
    if (!system)
        return;
    cKWRefPtr<cIVYRAdviceSubject> subject;
    // Without an object no subject is made, and the number goes out with a null one.
    if (object)
    {
        subject.Attach(VYRNewAdviceSubject());
        if (subject)
            subject->SetObject(object);
    }
    system->SetGameNumberWithSubject(name, value, subject.get());
}

bool VYRGetDepartmentFunding(Uint32 departmentId, Float32& out)
{
    auto* budget = VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    const cVYRDepartmentBudget* department =
        budget ? budget->GetDepartmentBudget(departmentId) : nullptr;
    // On false, out keeps the caller's value.
    if (!department)
        return false;
    out = *department->GetFundingFraction();
    return true;
}

void VYRPublishDepartmentFunding(const char* name, Uint32 departmentId)
{
    Float32 funding = 0.0f;
    // The fraction is published as a percentage, 0.85 as 85. For an unknown department nothing is
    // published, not even 0.
    if (VYRGetDepartmentFunding(departmentId, funding))
        VYRPublishNumber(name, static_cast<double>(funding) * 100.0);
}
