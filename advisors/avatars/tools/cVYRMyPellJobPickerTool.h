#pragma once

#include "advisors/avatars/tools/cVYRMyPellPickerTool.h"

class cIVYROccupant;

// Sends the avatar to work in the building the player clicks; the click ends the tool.
class cVYRMyPellJobPickerTool final : public cVYRMyPellPickerTool
{
public:
    // The info window's layout for the building's kind of work.
    static Uint32 JobLayoutOf(cIVYROccupant* occupant);

protected:
    bool Accepts(cIVYRBuildingOccupant* building) override;
    void Describe(cIVYRBuildingOccupant* building) override;
    bool Pick(cIVYRBuildingOccupant* building) override;
};
