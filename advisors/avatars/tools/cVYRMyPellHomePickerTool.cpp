/*
 * Offers only homes that pass the same-wealth check and moves the avatar in on a click, after
 * asking the avatar once more.
 */
#include "advisors/avatars/tools/cVYRMyPellHomePickerTool.h"

#include "advisors/cIVYRMyPell.h"

bool cVYRMyPellHomePickerTool::Setup(cIVYRMyPell* avatar)
{
    if (!cVYRMyPellPickerTool::Setup(avatar))
        return false;
    // The portrait shows as many of its wealth marks as the avatar's wealth.
    const Uint32 wealth = avatar ? avatar->GetWealth() : 0;
    // Wealth 1 hides both parts, wealth 2 only the second, and other values, 0 included, neither.
    if (wealth == 1)
        HidePortraitPart(0xcbf33d81);
    if (wealth == 1 || wealth == 2)
        HidePortraitPart(0xcbf33d8c);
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
    // False from either call keeps the tool running for another click.
    return avatar && avatar->CanMoveInto(building, true, false) && avatar->MoveInto(building);
}
