#pragma once

// The modal dialogs around matching the terrain's edges to the neighbours'. They belong to the
// game's windows above the terrain, which install them; without them the terrain goes ahead as
// if the player had agreed.
struct sTRNEdgeDialogs
{
    // Whether to blend the edges at all.
    bool (*ask)() = nullptr;
    // Shown while the cells to be changed are highlighted.
    bool (*confirm)() = nullptr;
    // That the edges already match.
    void (*notice)() = nullptr;
};

sTRNEdgeDialogs& TRNEdgeDialogs();
