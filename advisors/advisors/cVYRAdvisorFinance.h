#pragma once

#include "advisors/cVYRAdvisorBase.h"

constexpr Uint32 kVYRAdvisorFinanceCID = 0xaa5292d7;

// The finance advisor: the city's money, its tax rates and its neighbour deals, for the advice
// scripts.
class cVYRAdvisorFinance final : public cVYRAdvisorBase
{
public:
    // Count 0, for the class registry.
    static cIKWUnknown* Create();

    Uint32 GetClassID() const override { return kVYRAdvisorFinanceCID; }
    bool Init(Uint32 tableIndex) override;
    bool UpdateVariables() override;
    bool DoMessage(cIKWMessage* message) override;
};
