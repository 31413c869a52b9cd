/*
 * Offers homes without requiring the avatar's own wealth and makes the clicked one its home; the
 * tool ends even when no avatar is held.
 */
#include "advisors/avatars/tools/cVYRMyPellMoveInTool.h"

#include "advisors/cIVYRMyPell.h"

bool cVYRMyPellMoveInTool::Accepts(cIVYRBuildingOccupant* building)
{
    return AcceptsHome(building, false);
}

void cVYRMyPellMoveInTool::Describe(cIVYRBuildingOccupant* building)
{
    DescribeHome(building);
}

bool cVYRMyPellMoveInTool::Pick(cIVYRBuildingOccupant* building)
{
    if (cIVYRMyPell* avatar = GetAvatar())
        avatar->SetHomeBuilding(building);
    return true;
}
