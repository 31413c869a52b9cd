#pragma once

#include "advisors/avatars/tools/cVYRMyPellPickerTool.h"

// Gives a new avatar the home the player clicks as its first one; any click on a home ends it.
class cVYRMyPellMoveInTool final : public cVYRMyPellPickerTool
{
protected:
    bool Accepts(cIVYRBuildingOccupant* building) override;
    void Describe(cIVYRBuildingOccupant* building) override;
    bool Pick(cIVYRBuildingOccupant* building) override;
};
