#pragma once

#include "advisors/cVYRAdvisorBase.h"

constexpr Uint32 kVYRAdvisorCitySituationsCID = 0x4be372cd;
// The advisor kind the scripts give it; the resident avatars find it by that.
constexpr Uint32 kVYRCitySituationsAdvisorKind = 0x1d;

// The advisor of the city situations: missions the situation manager runs. It publishes no
// figures; the resident avatar's missions are judged on request and shown or withdrawn at once.
class cVYRAdvisorCitySituations : public cVYRAdvisorBase
{
public:
    // Count 0, for the class registry.
    static cIKWUnknown* Create();

    bool Init(Uint32 tableIndex) override;
    Uint32 GetClassID() const override { return kVYRAdvisorCitySituationsCID; }

    // Shows every resident-avatar mission whose trigger holds, announcing it anew, and
    // withdraws the others, shown or not.
    virtual void UpdateMissionAdvice();
};
