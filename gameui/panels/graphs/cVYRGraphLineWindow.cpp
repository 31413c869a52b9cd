#include "gameui/panels/graphs/cVYRGraphLineWindow.h"

#include "gfx/effects/KW2DDrawing.h"
#include "ui/charts/KWChartSupport.h"

bool cVYRGraphLineWindow::DrawLine(cIKWBitmap* surface, Sint32 x1, Sint32 y1, Sint32 x2,
                                   Sint32 y2, Uint32 color, Sint32 width)
{
    if (!surface)
        return false;
    return KWDrawLineAAClipped(surface, x1, y1, x2, y2, KWChartPixel(surface, color), width,
                               nullptr);
}
