#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"
#include "util/cPXString.h"

#include <vector>

class KWWin;
class cIKWBitmap;
class cIKWFont;
class cIKWString;
class cIKWWinChart;

constexpr Uint32 kKWWinXYGraphIID = 0x32cf2351;

struct KWChartPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

// How the points of one series are drawn.
struct KWPointSeriesStyle
{
    char marker = 'A';
    // Kept with the style; the glyph's size is the marker font's.
    Sint32 markerSize = 12;
    // kKWChartNoColor draws markers in the marker font's own colour.
    Uint32 color = 0;
    cPXString name;
    // Joins consecutive points with lines one pixel wide.
    bool connect = false;
};

// An XY graph: series of points on two numeric axes that share one automatic range over a
// square plot, each point a marker glyph. The index rules are those of the line graph.
class cIKWWinXYGraph : public cIKWUnknown
{
public:
    virtual void SetMarkerFont(cIKWFont* font, Uint32 color) = 0;
    virtual void SetSeriesCount(Uint32 count) = 0;
    virtual void AddSeries(Sint32 index) = 0;
    virtual void RemoveSeries(Sint32 index) = 0;
    virtual void SetMarkerGlyph(char marker, Sint32 series) = 0;
    virtual void SetMarkerSize(Sint32 size, Sint32 series) = 0;
    virtual void SetSeriesColor(Uint32 color, Sint32 series) = 0;
    virtual void SetSeriesName(const cIKWString& name, Sint32 series) = 0;
    virtual void SetConnectPoints(bool connect, Sint32 series) = 0;
    virtual void SetSeriesStyle(const KWPointSeriesStyle& style, Sint32 series) = 0;
    virtual void InsertSeriesStyle(const KWPointSeriesStyle& style, Sint32 index) = 0;
    virtual void RemoveSeriesStyle(Sint32 index) = 0;
    virtual void InsertPoint(float x, float y, Sint32 series, Sint32 index) = 0;
    virtual void InsertPointAt(const KWChartPoint& point, Sint32 series, Sint32 index) = 0;
    virtual void RemovePoint(Sint32 index, Sint32 series) = 0;
    virtual void SetSeriesPoints(const std::vector<KWChartPoint>& points, Sint32 series) = 0;
    virtual void SetPoint(float x, float y, Sint32 index, Sint32 series) = 0;
    // The series is taken as given here.
    virtual void SetPointAt(const KWChartPoint& point, Sint32 index, Sint32 series) = 0;
    virtual void AppendPoints(const std::vector<KWChartPoint>& points, Sint32 series) = 0;
    virtual void GetDefaultPlotRect(KWRect& out) = 0;
    virtual void GetAutoMin(Sint32 axis, float& out) = 0;
    virtual void GetAutoMax(Sint32 axis, float& out) = 0;
    virtual float GetDataMax(Sint32 axis) = 0;
    virtual float GetDataMin(Sint32 axis) = 0;
    virtual void RedrawChart(cIKWBitmap* surface) = 0;
    virtual void DrawData(cIKWBitmap* surface) = 0;
    virtual void CreateDefaultFonts() = 0;
    virtual void DrawMarker(cIKWBitmap* surface, const KWPoint& point, Sint32 series) = 0;
    virtual KWWin* GetWindow() = 0;
    virtual cIKWWinChart* GetChart() = 0;
};
