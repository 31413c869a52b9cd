#pragma once

#include "gameui/tools/cVYREffectTriggerTool.h"

// The tool of one disaster exemplar: its effects, found by the exemplar's effect name or by the
// disaster id, are set off where the player clicks.
class cVYRDisasterTool final : public cVYREffectTriggerTool
{
public:
    explicit cVYRDisasterTool(Uint32 disasterId);

    Uint32 GetDisasterId() const { return mDisasterId; }
    // The exemplar's optional value, kept for the disaster.
    void SetDisasterValue(Uint32 value)
    {
        mValue = value;
        mbHasValue = true;
    }
    bool HasDisasterValue() const { return mbHasValue; }
    Uint32 GetDisasterValue() const { return mValue; }

private:
    ~cVYRDisasterTool() override;

    Uint32 mDisasterId = 0;
    Uint32 mValue = 0;
    bool mbHasValue = false;
};
