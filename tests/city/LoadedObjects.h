#pragma once

// What a test's or a fuzz target's load of a save file made, and its letting go: a department
// budget and its line items refer to each other until the department shuts down, as the budget
// simulator of a running city makes it do; so do a resident and its pylon.

#include "advisors/cIVYRAdvisorSystem.h"
#include "advisors/cIVYRMyPell.h"
#include "framework/cIKWSerializableObject.h"
#include "resdb/cIKWPersistObjectTable.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "util/cKWRefPtr.h"

#include <vector>

using cVYRLoadedObjects = std::vector<cKWRefPtr<cIKWSerializableObject>>;

// Every object of the table, held.
inline void VYRTestKeepLoaded(cIKWPersistObjectTable& table, cVYRLoadedObjects& out)
{
    table.ForEachObject([](cIKWSerializableObject* object, void* kept)
                        { static_cast<cVYRLoadedObjects*>(kept)->emplace_back(object); },
                        &out);
}

inline void VYRTestLetGoOfLoaded(cVYRLoadedObjects& objects)
{
    for (const cKWRefPtr<cIKWSerializableObject>& object : objects)
    {
        cKWRefPtr<cVYRDepartmentBudget> department;
        if (object && object->QueryInterface(kVYRDepartmentBudgetIID, department.AsPPVoid()))
            department->Shutdown();
        // A resident and its pylon, which it owns, hold each other until it shuts down.
        cKWRefPtr<cIVYRMyPell> pell;
        if (object && object->QueryInterface(kVYRMyPellIID, pell.AsPPVoid()))
            pell->GetAdviceSubject()->Shutdown();
    }
    objects.clear();
}
