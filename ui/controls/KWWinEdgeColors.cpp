#include "ui/controls/KWWinEdgeColors.h"

#include "gfx/2d/cIKW2DDrawContext.h"
#include "ui/window/KWWin.h"
#include "util/KWRect.h"

void KWWinStoreEdgeColors(KWWin& window, Uint32 (&edges)[4], Uint32 left, Uint32 top,
                          Uint32 right, Uint32 bottom)
{
    const Uint32 pixels[4] = {left, top, right, bottom};
    for (Uint32 side = 0; side < 4; ++side)
        edges[side] = window.UnmapColor(pixels[side]);
    window.Invalidate();
}

void KWWinReadEdgeColors(KWWin& window, const Uint32 (&edges)[4], Uint32& left, Uint32& top,
                         Uint32& right, Uint32& bottom)
{
    left = window.MapColorValue(edges[0]);
    top = window.MapColorValue(edges[1]);
    right = window.MapColorValue(edges[2]);
    bottom = window.MapColorValue(edges[3]);
}

void KWWinDrawEdges(cIKW2DDrawContext* context, const KWRect& rect, const Uint32 (&edges)[4])
{
    if (!context)
        return;
    const KWRect lines[] = {
        {rect.left, rect.top, rect.left + 1, rect.bottom},
        {rect.left, rect.top, rect.right, rect.top + 1},
        {rect.right - 1, rect.top, rect.right, rect.bottom},
        {rect.left, rect.bottom - 1, rect.right, rect.bottom},
    };
    for (Uint32 side = 0; side < 4; ++side)
    {
        context->SetColor(edges[side]);
        context->FillRect(lines[side]);
    }
}
