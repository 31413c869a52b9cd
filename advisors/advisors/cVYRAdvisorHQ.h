#pragma once

#include "advisors/cVYRAdvisorBase.h"

constexpr Uint32 kVYRAdvisorHQCID = 0x6a5f8755;

// The health and education advisor: the residents' health and education and the hospitals,
// clinics, schools, museums and libraries that serve them, for the advice scripts.
class cVYRAdvisorHQ final : public cVYRAdvisorBase
{
public:
    // Count 0, for the class registry.
    static cIKWUnknown* Create();

    Uint32 GetClassID() const override { return kVYRAdvisorHQCID; }
    bool Init(Uint32 tableIndex) override;
    bool Shutdown() override;
    bool UpdateVariables() override;
    bool DoMessage(cIKWMessage* message) override;

private:
    void _UpdateServiceBuildings();

    bool mGroupListsFilled = false;
};
