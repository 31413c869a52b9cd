#pragma once

// The disaster layer's answers for stand-ins that serve only some of its operations.

#include "effects/cIVYRDisasterLayer.h"

class cDisasterLayerDefaults : public cIVYRDisasterLayer
{
public:
    const sVYRDisasterPeriodStatistics* GetPeriodStatistics() override { return nullptr; }
    bool IsDisasterInProgress() const override { return false; }
    Uint32 CountDisastersInState(Uint32) const override { return 0; }
    Uint32 GetDisasterCount() const override { return 0; }
    cIVYRDisaster* GetDisaster(Uint32, Sint32& cellX, Sint32& cellZ) const override
    {
        cellX = cellZ = -1;
        return nullptr;
    }
    void SetEnabled(bool) override {}
};
