#pragma once

#include "advisors/advice/cVYRAdvice.h"
#include "advisors/cVYRAdvisorBase.h"

// The advice of a reward: the script's function "condition" answers whether the reward is
// locked, unlocked or how far along it is. The state lives in the civic building simulator's
// reward record of the advice's GUID, so a new advice object for the GUID finds it again; the
// advice fires once, at the first answer that unlocks the reward.
class cVYRRewardAdvice : public cVYRAdvice
{
public:
    // Count 0, for the class registry.
    static cIKWUnknown* Create();

    bool Load(Uint32 luaIndex) override;
    bool EvaluateTrigger() override;
    Uint32 GetClassID() const override { return kVYRRewardAdviceCID; }
};
