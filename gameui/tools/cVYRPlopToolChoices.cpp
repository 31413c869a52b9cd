/*
 * Turns the tool's candidate lots or buildings into rows of id and name and hands them to the
 * shared list chooser, whose answer goes back to the caller unchanged.
 */
#include "gameui/tools/cVYRPlopTool.h"

#include "city/cIVYRLotConfiguration.h"
#include "gameui/tools/cVYRPlopChoiceList.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"

#include <utility>
#include <vector>

Uint32 cVYRPlopTool::ChooseLotConfiguration(Uint32 current)
{
    std::vector<std::pair<Uint32, cPXString>> rows;
    // The candidates are an unordered set, so the rows are gathered in no fixed order.
    for (const Uint32 id : mCandidateLots)
    {
        cPXString name;
        // Without a manager or a configuration the id still gets its row, with the name left
        // empty.
        if (cIVYRLotConfiguration* configuration =
                mpLots ? mpLots->GetLotConfiguration(id) : nullptr)
            configuration->GetName(name);
        rows.emplace_back(id, name);
    }
    return VYRChoosePlopListRow(kVYRPlopLotList, rows, current);
}

Uint32 cVYRPlopTool::ChooseBuilding(Uint32 current)
{
    std::vector<std::pair<Uint32, cPXString>> rows;
    for (const Uint32 id : mCandidateBuildings)
    {
        cPXString name;
        if (mpBuildings)
            name.Copy(mpBuildings->GetBuildingName(id));
        rows.emplace_back(id, name);
    }
    return VYRChoosePlopListRow(kVYRPlopBuildingList, rows, current);
}
