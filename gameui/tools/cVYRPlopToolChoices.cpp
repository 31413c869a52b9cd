#include "gameui/tools/cVYRPlopTool.h"

Uint32 cVYRPlopTool::ChooseLotConfiguration(Uint32 current)
{
    // Waits for gameui/tools/: the "Lot Plop" list window over the candidate lots, run
    // modally; until a row is picked the current lot stays.
    return current;
}

Uint32 cVYRPlopTool::ChooseBuilding(Uint32 current)
{
    // Waits for gameui/tools/: the "Building Selection" list window over the candidate
    // buildings, run modally; until a row is picked the current building stays.
    return current;
}
