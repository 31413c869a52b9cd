/*
 * Draws the free items by calling back into the chart's line, frame, fill and image primitives.
 * The primitives are called inside a lock bracket that opens a lock just when the surface has
 * none, so an item can be drawn alone or within a caller's lock. Without a chart nothing is drawn.
 */
#include "ui/charts/KWWinChartItem.h"

#include "ui/charts/KWChartSupport.h"
#include "ui/charts/cIKWWinChart.h"

#include <cmath>

namespace
{

// True when the bracket opened; the caller closes it.
bool ChartItemOpen(cIKWBitmap* surface, Uint32 flags, bool& opened)
{
    opened = false;
    if (!surface)
        return false;
    // An outer lock is used as it is, whatever its flags; opened stays false so that the close
    // leaves it to its owner.
    if (surface->IsLocked())
        return true;
    opened = surface->Lock(flags);
    return opened;
}

void ChartItemClose(cIKWBitmap* surface, Uint32 flags, bool opened)
{
    if (opened)
        surface->Unlock(flags);
}

// Fill and outline of a rectangle item or a text box.
void ChartItemBox(cIKWWinChart* chart, cIKWBitmap* surface, const KWRect& rect, bool fill,
                  Uint32 fillColor, bool frame, Uint32 frameColor, Sint32 frameWidth)
{
    // Fill comes before outline, or it would cover the inner part of the frame. Each has its own
    // bracket, so a failed fill lock does not stop the frame.
    bool opened = false;
    if (fill && ChartItemOpen(surface, kKWChartLockFill, opened))
    {
        chart->FillRect(surface, fillColor, rect);
        ChartItemClose(surface, kKWChartLockFill, opened);
    }
    if (frame && ChartItemOpen(surface, kKWChartLockFrame, opened))
    {
        chart->DrawFrame(surface, rect, frameColor, frameWidth);
        ChartItemClose(surface, kKWChartLockFrame, opened);
    }
}

} // namespace

void KWWinChartItem::Draw(cIKWWinChart*, cIKWBitmap*) {}

void KWWinChartLine::Draw(cIKWWinChart* chart, cIKWBitmap* surface)
{
    bool opened = false;
    if (!chart || !ChartItemOpen(surface, kKWChartLockLine, opened))
        return;
    chart->DrawLine(surface, from.x, from.y, to.x, to.y, color, width);
    ChartItemClose(surface, kKWChartLockLine, opened);
}

void KWWinChartRect::Draw(cIKWWinChart* chart, cIKWBitmap* surface)
{
    if (chart)
        ChartItemBox(chart, surface, rect, fill, fillColor, frame, frameColor, frameWidth);
}

void KWWinChartArrow::Draw(cIKWWinChart* chart, cIKWBitmap* surface)
{
    // A head needs a direction, so a shaft of no length gets one pixel.
    if ((headAtEnd || headAtStart) && from.x == to.x && from.y == to.y)
        to.x += 1;
    // A shift made above stays in the item, so the next draw finds a shaft one pixel long and does
    // not move it again.
    bool opened = false;
    if (!chart || !ChartItemOpen(surface, kKWChartLockLine, opened))
        return;
    chart->DrawLine(surface, from.x, from.y, to.x, to.y, color, width);
    ChartItemClose(surface, kKWChartLockLine, opened);
}

void KWWinChartImage::Draw(cIKWWinChart* chart, cIKWBitmap* surface)
{
    if (!chart || !image)
        return;
    // The sums are made in double because Sint32 could overflow near its limits. With x 10 and a
    // width of 64 the target runs from 10 to 74; a plot starting at 40 moves it to 50 and 104.
    KWRect target{x, y, KWChartTrunc(double(x) + image->GetWidth()),
                  KWChartTrunc(double(y) + image->GetHeight())};
    if (relativeToPlot)
    {
        KWRect plot;
        chart->GetPlotRect(plot);
        target = {KWChartTrunc(double(target.left) + plot.left),
                  KWChartTrunc(double(target.top) + plot.top),
                  KWChartTrunc(double(target.right) + plot.left),
                  KWChartTrunc(double(target.bottom) + plot.top)};
    }
    bool opened = false;
    if (!ChartItemOpen(surface, kKWChartLockCopy, opened))
        return;
    const KWRect whole{0, 0, Sint32(image->GetWidth()), Sint32(image->GetHeight())};
    chart->DrawImage(image.get(), surface, whole, target);
    ChartItemClose(surface, kKWChartLockCopy, opened);
}

bool KWWinChartImage::Prepare()
{
    // There is nothing to make for an image, so this is true even when none is set; Draw skips
    // that case.
    return true;
}

void KWWinChartImage::SetImage(cIKWBitmap* newImage)
{
    image = newImage;
}

void KWWinChartText::Draw(cIKWWinChart* chart, cIKWBitmap* surface)
{
    if (!chart)
        return;
    ChartItemBox(chart, surface, rect, fill, fillColor, frame, frameColor, 1);
    // The box's brackets are closed by now. Without a font the box still shows and just the text
    // is left out.
    if (font)
        KWChartDrawText(font.get(), surface, rect, text, align, textColor);
}

bool KWWinChartText::Prepare()
{
    if (!font)
        font.Attach(KWChartCreateFont("arial", "helvetica", 12));
    return font.get() != nullptr;
}

void KWWinChartText::SetFont(cIKWFont* newFont, Uint32 color)
{
    font = newFont;
    // The marker colour means "keep the present one", so a font can be changed alone.
    if (color != kKWChartNoColor)
        textColor = color;
}
