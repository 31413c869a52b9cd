/*
 * Offers occupied buildings other than residences that have traffic for the avatar's wealth, and
 * sends the avatar to the one clicked. While hovering, the base calls Accepts first and Describe
 * only for a building that passed, and Describe picks the balloon's layout from the building's
 * groups.
 */
#include "advisors/avatars/tools/cVYRMyPellJobPickerTool.h"

#include "advisors/cIVYRMyPell.h"
#include "city/VYROccupantRules.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"

#include <utility>

namespace
{
// The first group of the building found in this order names the layout.
constexpr std::pair<Uint32, Uint32> kJobPickerLayouts[] = {
    {0x1000, 0x14416208}, {0x1001, 0x14416202}, {0x1002, 0x14416206}, {0x1003, 0x14416209},
    {0x1004, 0x1441620a}, {0x1500, 0x14416207}, {0x1501, 0x14416207}, {0x1502, 0x14416203},
    {0x1503, 0x14416201}, {0x1504, 0x14416201}, {0x1505, 0x14416201}, {0x1506, 0x14416201},
    {0x1507, 0x14416201}, {0x150a, 0x1441620c}, {0x150b, 0x1441620c}, {0x1006, 0x14416204},
};
constexpr Uint32 kJobPickerOtherLayout = 0x14416200;
constexpr Uint32 kJobPickerResidencePurpose = 1;
constexpr Uint8 kJobPickerAbandonedCondition = 4;
} // namespace

Uint32 cVYRMyPellJobPickerTool::JobLayoutOf(cIVYROccupant* occupant)
{
    if (!occupant)
        return kJobPickerOtherLayout;
    const auto groups = VYRGetOccupantGroups(occupant);
    // The table's order decides, not the building's: one in groups 0x1006 and 0x1501 gets
    // 0x14416207, because 0x1006 stands last.
    for (const auto& [group, layout] : kJobPickerLayouts)
        if (VYRHoldsGroup(groups, group))
            return layout;
    return kJobPickerOtherLayout;
}

bool cVYRMyPellJobPickerTool::Accepts(cIVYRBuildingOccupant* building)
{
    if (building->GetBuildingRecord().purpose == kJobPickerResidencePurpose)
        return false;
    // The lot is looked up by the building's position here, unlike for homes, which go by the
    // occupant.
    const cIVYRLot* lot = LotOf(building, true);
    const cIVYRMyPell* avatar = GetAvatar();
    // The figure is read for the avatar's own wealth, so the same building can suit one avatar and
    // not another. Conditions of 4 and above are refused.
    return lot && avatar && lot->GetTrafficFigure(avatar->GetWealth()) > 0.0f &&
           lot->GetCondition() < kJobPickerAbandonedCondition &&
           lot->GetState() == kVYRLotStateOccupied;
}

void cVYRMyPellJobPickerTool::Describe(cIVYRBuildingOccupant* building)
{
    // The info balloon takes this layout's skin when it shows.
    Info().layout = JobLayoutOf(building->GetOccupant());
    if (const cIVYRMyPell* avatar = GetAvatar())
        avatar->GetJobKindText(building, Info().text);
}

bool cVYRMyPellJobPickerTool::Pick(cIVYRBuildingOccupant* building)
{
    if (cIVYRMyPell* avatar = GetAvatar())
        avatar->TravelTo(building->GetOccupant());
    // True even when no avatar is held, so the click ends the tool either way.
    return true;
}
