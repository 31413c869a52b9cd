#pragma once

#include "util/cPXString.h"

#include <utility>
#include <vector>

// A plain modal list of ids and names from which the plop tool's player picks a lot or a
// building: the window's layout, one row per candidate, the current one selected.
struct sVYRPlopChoiceList
{
    Uint32 windowId;
    const char* caption;
    Sint32 width;
    Sint32 height;
    Sint32 listWidth;
    Sint32 listHeight;
    Sint32 nameColumnWidth;
};

extern const sVYRPlopChoiceList kVYRPlopLotList;
extern const sVYRPlopChoiceList kVYRPlopBuildingList;

// Shows the rows modally over the main window; the id of the row selected when the player
// closes it, or current when none is (or no window can be shown).
Uint32 VYRChoosePlopListRow(const sVYRPlopChoiceList& list,
                            const std::vector<std::pair<Uint32, cPXString>>& rows, Uint32 current);
