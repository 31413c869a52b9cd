#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class KWWin;
class KWWinChartArrow;
class KWWinChartImage;
class KWWinChartItem;
class KWWinChartLine;
class KWWinChartRect;
class KWWinChartText;
class cIKWBitmap;
class cIKWFont;
class cIKWString;

constexpr Uint32 kKWWinChartIID = 0x02cf2351;

// Sentinels of the layout values a chart fills in at its next redraw.
constexpr Sint32 kKWChartRectUnset = 0x7fffffff;
constexpr Sint8 kKWChartDecimalsUnset = -128;
// No colour given: text takes the font's own colour, and setters keep the colour held.
constexpr Uint32 kKWChartNoColor = 0x80000000;

// The chart's surface brackets: each drawing step opens the one it needs on the surface.
constexpr Uint32 kKWChartLockFill = 0x8001;
constexpr Uint32 kKWChartLockLine = 0x8004;
constexpr Uint32 kKWChartLockFrame = 0x8008;
constexpr Uint32 kKWChartLockCopy = 0x8010;
constexpr Uint32 kKWChartLockRotate = 0x8020;
constexpr Uint32 kKWChartLockPixels = 0x8040;
constexpr Uint32 kKWChartLockPixelRead = 0x8080;
constexpr Uint32 kKWChartLockEllipseFill = 0x8100;
constexpr Uint32 kKWChartLockEllipse = 0x8200;
constexpr Uint32 kKWChartLockFlood = 0x8400;

// The code a bar graph's hit test gives for a bar under the point.
constexpr Uint32 kKWChartHitBar = 1001;

// What every chart window offers: decoration, title, two axes (0 horizontal, 1 vertical) with
// ranges, ticks, labels and titles, free drawing items and the redraw. Setters only store; the
// client redraws when it is done. An axis other than 0 or 1 changes nothing.
class cIKWWinChart : public cIKWUnknown
{
public:
    virtual void SetFillBackground(bool on) = 0;
    virtual void SetFrameBackground(bool on) = 0;
    virtual void SetBackgroundColor(Uint32 color) = 0;
    virtual void SetFrameColor(Uint32 color) = 0;
    virtual void SetBackgroundImage(cIKWBitmap* image) = 0;
    virtual void SetPlotFrame(bool frame, bool fill) = 0;
    virtual void SetPlotFrameColor(Uint32 color) = 0;
    virtual void SetPlotColor(Uint32 color) = 0;
    virtual void SetPlotImage(cIKWBitmap* image) = 0;
    virtual void SetPlotRect(const KWRect& rect) = 0;
    virtual void GetPlotRect(KWRect& out) = 0;
    // Null draws on the window's own surface.
    virtual void RedrawChart(cIKWBitmap* surface) = 0;
    virtual void SetAxisMin(Sint32 axis, float value) = 0;
    virtual void SetAxisMax(Sint32 axis, float value) = 0;
    virtual void SetAxisOrigin(Sint32 axis, Sint32 pixel) = 0;
    virtual Uint32 SetAxisLineColor(Uint32 color) = 0;
    virtual void SetAxisTitle(Sint32 axis, const cIKWString& title, bool reset) = 0;
    virtual void SetAxisTitleRect(Sint32 axis, const KWRect& rect) = 0;
    virtual void SetAxisTitleFont(Sint32 axis, cIKWFont* font, Uint32 color) = 0;
    // 0 upright, 1 turned left, 2 upside down, 3 turned right; only the vertical axis's counts.
    virtual void SetAxisTitleOrientation(Sint32 axis, Sint32 orientation) = 0;
    virtual void SetShowMajorTicks(Sint32 axis, bool on) = 0;
    virtual void SetMajorStep(Sint32 axis, float step) = 0;
    // With snap the step is a whole number of pixels, at least 4.
    virtual void SetMajorDivisions(Sint32 axis, Uint32 count, bool snap) = 0;
    virtual void SetMajorGridFull(Sint32 axis, bool on) = 0;
    // Held within 0 to 9.
    virtual void SetDecimals(Sint32 axis, Sint32 decimals) = 0;
    virtual void SetMajorTickLength(Sint32 axis, Sint32 length) = 0;
    virtual void SetTickLabelFont(Sint32 axis, cIKWFont* font, Uint32 color) = 0;
    virtual void SetShowTickLabels(Sint32 axis, bool on) = 0;
    virtual void SetGridColor(Uint32 color) = 0;
    // Shown for mode 1 only.
    virtual void SetShowMinorTicks(Sint32 axis, Sint32 mode) = 0;
    virtual void SetMinorStep(Sint32 axis, float step) = 0;
    virtual void SetMinorDivisions(Sint32 axis, Uint32 count, bool snap) = 0;
    virtual void SetMinorGridFull(Sint32 axis, Sint32 mode) = 0;
    virtual void SetMinorTickLength(Sint32 axis, Sint32 length) = 0;
    virtual void SetTitle(const cIKWString& title, bool reset) = 0;
    virtual void SetTitleRect(const KWRect& rect) = 0;
    virtual void SetTitleFont(cIKWFont* font, Uint32 color) = 0;
    virtual bool HitTest(const KWPoint& point, Uint32& code) = 0;
    // Keeps a block of at least the size in the hit info.
    virtual bool AllocHitInfo(Uint32 size) = 0;
    virtual void* GetHitInfo() = 0;
    // Each opens its bracket on the surface unless one is open; false when it is refused.
    virtual bool DrawLine(cIKWBitmap* surface, Sint32 x1, Sint32 y1, Sint32 x2, Sint32 y2,
                          Uint32 color, Sint32 width) = 0;
    // The outline of rect, whose right and bottom are inclusive.
    virtual bool DrawFrame(cIKWBitmap* surface, const KWRect& rect, Uint32 color, Sint32 width) = 0;
    virtual bool FillRect(cIKWBitmap* surface, Uint32 color, const KWRect& rect) = 0;
    virtual bool DrawImage(cIKWBitmap* image, cIKWBitmap* surface, const KWRect& source,
                           const KWRect& target) = 0;
    // The chart owns an item it holds and deletes it at shutdown.
    virtual void AddItem(KWWinChartItem* item) = 0;
    // The caller owns the item again.
    virtual void RemoveItem(KWWinChartItem* item) = 0;
    virtual KWWinChartText* NewTextItem() = 0;
    virtual KWWinChartLine* NewLineItem() = 0;
    virtual KWWinChartRect* NewRectItem() = 0;
    virtual KWWinChartArrow* NewArrowItem() = 0;
    virtual KWWinChartImage* NewImageItem() = 0;
    // Without a reference.
    virtual KWWin* GetWindow() = 0;
};
