#include "gameui/panels/graphs/cVYRGraphLineWindow.h"

#include "gfx/effects/KW2DDrawing.h"
#include "ui/charts/KWChartSupport.h"

bool cVYRGraphLineWindow::DrawLine(cIKWBitmap* surface, Sint32 x1, Sint32 y1, Sint32 x2, Sint32 y2,
                                   Uint32 color, Sint32 width)
{
    if (!surface)
        return false;
    // The software drawer writes the pixel as given: on a 32-bit surface its top byte is the
    // alpha the window is composed with, and it must be opaque or the view shows through.
    Uint32 pixel = KWChartPixel(surface, color);
    if (surface->GetBitsPerPixel() == 32)
        pixel |= 0xff000000u;
    return KWDrawLineAAClipped(surface, x1, y1, x2, y2, pixel, width, nullptr);
}
