#pragma once

#include "ui/charts/KWWinLineGraph.h"

// The graph panel's line graph: the toolkit's line graph, whose segments go through the clipped
// 2D line routine instead of the surface's own line drawing in a bracket, so that a segment
// leaving the surface is cut at its edge.
class cVYRGraphLineWindow final : public KWWinLineGraph
{
public:
    cVYRGraphLineWindow() = default;
    cVYRGraphLineWindow(cIKWWinMgr* manager, cKWKeyboardState* context)
        : KWWinLineGraph(manager, context)
    {
    }

    // Width 1 is clipped to the surface and drawn by the software line drawer; any other width
    // is the surface's own line. Nothing left of the segment is success.
    bool DrawLine(cIKWBitmap* surface, Sint32 x1, Sint32 y1, Sint32 x2, Sint32 y2, Uint32 color,
                  Sint32 width) override;

protected:
    ~cVYRGraphLineWindow() override = default;
};
