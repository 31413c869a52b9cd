#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kVYRMyPellAdvisorIID = 0x0a1da42f;

// What the advisor that shows the resident's advice answers about the resident's neighbourhood.
class cIVYRMyPellAdvisor : public cIKWUnknown
{
public:
    virtual Uint32 GetDistanceToClosestBuilding(Uint32 kind) = 0;
    virtual Uint32 GetDistanceToClosestLandmarkOrReward(Uint32 kind) = 0;
    // Fractions; null when there is none.
    virtual const Float32* GetLocalSchoolGrade(Uint32 kind) = 0;
    virtual const Float32* GetLocalHospitalGrade(Uint32 kind) = 0;
    virtual void StartDispatchTool() = 0;
};
