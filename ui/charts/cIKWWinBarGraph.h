#pragma once

#include "gfx/2d/cIKWBitmap.h"
#include "util/KWRect.h"
#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <vector>

class KWWin;
class cIKWString;
class cIKWWinChart;

constexpr Uint32 kKWWinBarGraphIID = 0x22cf2351;

// How the bars of one series are drawn. With an image the bar shows it repeated instead of its
// fill and outline.
struct KWBarSeriesStyle
{
    bool frame = true;
    Uint32 frameColor = 0;
    bool fill = true;
    Uint32 fillColor = 0xffffffff;
    cKWRefPtr<cIKWBitmap> image;
    cPXString name;
};

// What a bar graph's hit test writes into the chart's hit info.
struct KWBarHitInfo
{
    Uint32 reserved;
    Uint32 series;
    Uint32 category;
};

// A bar graph: series of values as bars over categories, stacked or side by side. The index
// rules are those of the line graph.
class cIKWWinBarGraph : public cIKWUnknown
{
public:
    // 0 stacked, 1 side by side.
    virtual void SetStacking(Sint32 stacking) = 0;
    virtual void SetOrientation(Sint32 orientation) = 0;
    virtual void SetSeriesCount(Uint32 count) = 0;
    virtual void AddSeries(Sint32 index) = 0;
    virtual void RemoveSeries(Sint32 index) = 0;
    virtual void SetSeriesName(const cIKWString& name, Sint32 series) = 0;
    virtual void SetSeriesStyle(const KWBarSeriesStyle& style, Sint32 series) = 0;
    virtual void InsertSeriesStyle(const KWBarSeriesStyle& style, Sint32 index) = 0;
    virtual void RemoveSeriesStyle(Sint32 index) = 0;
    virtual void SetCategoryLabel(const cIKWString& label, Sint32 index) = 0;
    virtual void ClearCategoryLabel(Sint32 index) = 0;
    virtual void SetBarFrameAndFill(bool frame, bool fill, Sint32 series) = 0;
    virtual void SetBarFillColor(Uint32 color, Sint32 series) = 0;
    virtual void SetBarFrameColor(Uint32 color, Sint32 series) = 0;
    virtual void SetBarImage(cIKWBitmap* image, Sint32 series) = 0;
    // The share of the category axis the bars cover, held within 0.1 to 1.
    virtual void SetBarFraction(float fraction) = 0;
    virtual void InsertValue(float value, Sint32 series, Sint32 index) = 0;
    virtual void RemoveValue(Sint32 index, Sint32 series) = 0;
    virtual void SetSeriesValues(const std::vector<float>& values, Sint32 series) = 0;
    virtual void SetValue(float value, Sint32 index, Sint32 series) = 0;
    virtual void AppendValues(const std::vector<float>& values, Sint32 series) = 0;
    virtual Sint32 GetBarStart(Sint32 category, Sint32 series) = 0;
    virtual Sint32 GetBarEnd(Sint32 category, Sint32 series) = 0;
    virtual Sint32 GetBarCenter(Sint32 category, Sint32 series) = 0;
    // False, with an empty rectangle, when the series has no such value.
    virtual bool GetBarRect(Sint32 category, Sint32 series, KWRect& out) = 0;
    virtual bool GetCategoryRect(Sint32 category, KWRect& out) = 0;
    // A bar under the point: its series and category go to the hit info and the code is
    // kKWChartHitBar.
    virtual bool HitTest(const KWPoint& point, Uint32& code) = 0;
    virtual void RedrawChart(cIKWBitmap* surface) = 0;
    virtual void DrawData(cIKWBitmap* surface) = 0;
    virtual void DrawBars(cIKWBitmap* surface) = 0;
    virtual void DrawBar(cIKWBitmap* surface, const KWRect& rect, Sint32 series, bool negative) = 0;
    virtual float GetDataMax(Sint32 axis) = 0;
    virtual float GetDataMin(Sint32 axis) = 0;
    virtual void UpdateBarGeometry() = 0;
    virtual Sint32 GetMaxBarWidth() = 0;
    virtual KWWin* GetWindow() = 0;
    virtual cIKWWinChart* GetChart() = 0;
};
