#pragma once

// A budget simulator that answers its departments by id, each made when its funding is set.

#include "simulation/budget/cVYRDepartmentBudget.h"
#include "tests/simulation/cTestBudgetSimulator.h"
#include "util/cKWRefPtr.h"

#include <map>

class cDepartmentBudgetStandIn : public cTestBudgetSimulator
{
public:
    cVYRDepartmentBudget* GetDepartmentBudget(Uint32 id) const override
    {
        const auto found = departments.find(id);
        return found == departments.end() ? nullptr : found->second.get();
    }
    void SetFunding(Uint32 id, Float32 fraction)
    {
        cKWRefPtr<cVYRDepartmentBudget>& department = departments[id];
        if (!department)
            department = new cVYRDepartmentBudget();
        department->SetFundingFraction(&fraction, 0);
    }
    std::map<Uint32, cKWRefPtr<cVYRDepartmentBudget>> departments;
};
