#pragma once

// How the budget simulator opens its expenses or income dialog without knowing the game's
// windows: the city screen puts its maker here while it is up, and takes it away again.
using tVYRBudgetDialogMaker = void (*)(bool expenses);

inline tVYRBudgetDialogMaker& VYRBudgetDialogMakerSlot()
{
    static tVYRBudgetDialogMaker maker = nullptr;
    return maker;
}
