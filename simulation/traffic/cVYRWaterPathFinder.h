#pragma once

#include "util/PXTypes.h"

#include <unordered_map>
#include <vector>

class cITRNSurfaceWater;

// Boat routes across the city's water: a best-first search over a grid of navigable depths,
// written as path records both ways. The depth grid is rebuilt lazily over what changed.
class cVYRWaterPathFinder
{
public:
    bool Init(Sint32 cellCountX, Sint32 cellCountZ);
    bool Shutdown();
    bool IsInitialized() const { return mbInitialized; }

    // Either route may be null. False, with the outputs untouched, when no route joins the cells.
    bool FindWaterPath(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, Uint32& nodeCount,
                       std::vector<Uint8>* route, std::vector<Uint8>* reverseRoute);

    // The cells to rebuild before the next search, clamped to the city and joined to any pending.
    void MarkDirty(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2);
    void MarkAllDirty() { MarkDirty(0, 0, mCellCountX - 1, mCellCountZ - 1); }
    // Rebuilds the pending rectangle from the surface water, when one is pending.
    void RebuildDirty();
    bool IsDirty() const { return mbDirty; }
    // 0 not navigable, else ceil(5 x min(depth, 40)).
    Uint8 GetDepth(Sint32 x, Sint32 z) const;
    void SetDepth(Sint32 x, Sint32 z, Uint8 value);

private:
    struct sNode
    {
        Uint16 key;
        Sint32 parent;
        Float32 g;
        Float32 f;
        Uint8 inOpen;
        Uint8 inClosed;
        Sint32 nextInOpen;
    };

    cITRNSurfaceWater* _Water() const;
    Sint32 _NodeOf(Sint32 x, Sint32 z);
    void _InsertOpen(Sint32 node);
    void _RemoveOpen(Sint32 node);

    bool mbInitialized = false;
    Sint32 mCellCountX = 0;
    Sint32 mCellCountZ = 0;
    std::vector<Uint8> mDepths;
    Sint32 mDirtyRect[4] = {};
    bool mbDirty = false;
    std::vector<sNode> mNodes;
    std::unordered_map<Uint16, Sint32> mNodeIndex;
    Sint32 mOpenHead = -1;
};
