#include "advisors/avatars/tools/cVYRMyPellHomePickerTool.h"

#include "advisors/cIVYRMyPell.h"

bool cVYRMyPellHomePickerTool::Setup(cIVYRMyPell* avatar)
{
    if (!cVYRMyPellPickerTool::Setup(avatar))
        return false;
    // Waits for ui/: wealth 1 hides the portrait parts 0xcbf33d81 and 0xcbf33d8c, wealth 2 hides
    // 0xcbf33d8c.
    return true;
}

bool cVYRMyPellHomePickerTool::Accepts(cIVYRBuildingOccupant* building)
{
    return AcceptsHome(building, true);
}

void cVYRMyPellHomePickerTool::Describe(cIVYRBuildingOccupant* building)
{
    DescribeHome(building);
}

bool cVYRMyPellHomePickerTool::Pick(cIVYRBuildingOccupant* building)
{
    cIVYRMyPell* avatar = GetAvatar();
    return avatar && avatar->CanMoveInto(building, true, false) && avatar->MoveInto(building);
}
