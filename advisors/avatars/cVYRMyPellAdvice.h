#pragma once

#include "advisors/advice/cVYRAdvice.h"

constexpr Uint32 kVYRMyPellAdviceCID = 0x6a9335de;

// An avatar's own advice: its trigger sees the avatar it belongs to as "mypell".
class cVYRMyPellAdvice : public cVYRAdvice
{
public:
    // Count 0, for the class registry.
    static cIKWUnknown* Create();

    Uint32 GetClassID() const override { return kVYRMyPellAdviceCID; }

protected:
    bool GetTrigger() override;
};
