#pragma once

#include "advisors/avatars/tools/cVYRMyPellPickerTool.h"

// Moves the avatar into the home the player clicks; a home the avatar refuses keeps the tool.
class cVYRMyPellHomePickerTool final : public cVYRMyPellPickerTool
{
public:
    // Also hides the parts of the portrait that the avatar's wealth does not show.
    bool Setup(cIVYRMyPell* avatar) override;

protected:
    bool Accepts(cIVYRBuildingOccupant* building) override;
    void Describe(cIVYRBuildingOccupant* building) override;
    bool Pick(cIVYRBuildingOccupant* building) override;
};
