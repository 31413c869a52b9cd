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

constexpr Uint32 kKWWinLineGraphIID = 0x12cf2351;

// How one series of a line graph is drawn.
struct KWLineSeriesStyle
{
    bool showMarkers = true;
    char marker = 'A';
    // Kept with the style; the glyph's size is the marker font's.
    Sint32 markerSize = 12;
    bool showLine = true;
    // kKWChartNoColor draws markers in the marker font's own colour.
    Uint32 color = 0;
    Sint32 lineWidth = 1;
    cPXString name;
};

// A line graph: series of values over evenly spaced categories, as polylines with a marker at
// every value. Series -1 means every series for the style setters, and series 0 when exactly one
// exists for the value operations; index -1 appends or names the last. An index or series that
// does not exist changes nothing.
class cIKWWinLineGraph : public cIKWUnknown
{
public:
    // 0: categories along the horizontal axis; 1: along the vertical one.
    virtual void SetOrientation(Sint32 orientation) = 0;
    virtual void SetMarkerFont(cIKWFont* font, Uint32 color) = 0;
    // Every style becomes the default of its place.
    virtual void SetSeriesCount(Uint32 count) = 0;
    virtual void AddSeries(Sint32 index) = 0;
    virtual void RemoveSeries(Sint32 index) = 0;
    virtual void RemoveAllSeries() = 0;
    virtual void SetSeriesVisibility(bool markers, bool line, Sint32 series) = 0;
    virtual void SetMarkerGlyph(char marker, Sint32 series) = 0;
    virtual void SetMarkerSize(Sint32 size, Sint32 series) = 0;
    virtual void SetSeriesColor(Uint32 color, Sint32 series) = 0;
    virtual void SetSeriesName(const cIKWString& name, Sint32 series) = 0;
    virtual void SetSeriesStyle(const KWLineSeriesStyle& style, Sint32 series) = 0;
    virtual void InsertSeriesStyle(const KWLineSeriesStyle& style, Sint32 index) = 0;
    virtual void RemoveSeriesStyle(Sint32 index) = 0;
    // Grows the labels with empty ones up to the index.
    virtual void SetCategoryLabel(const cIKWString& label, Sint32 index) = 0;
    virtual void ClearCategoryLabel(Sint32 index) = 0;
    virtual void RemoveAllCategoryLabels() = 0;
    virtual void InsertValue(float value, Sint32 series, Sint32 index) = 0;
    virtual void RemoveValue(Sint32 index, Sint32 series) = 0;
    virtual void SetSeriesValues(const std::vector<float>& values, Sint32 series) = 0;
    // The series is taken as given here.
    virtual void SetValue(float value, Sint32 index, Sint32 series) = 0;
    virtual void AppendValues(const std::vector<float>& values, Sint32 series) = 0;
    virtual float GetDataMax(Sint32 axis) = 0;
    virtual float GetDataMin(Sint32 axis) = 0;
    virtual void RedrawChart(cIKWBitmap* surface) = 0;
    virtual void DrawData(cIKWBitmap* surface) = 0;
    virtual void CreateDefaultFonts() = 0;
    // The pixel of a category along its axis.
    virtual Sint32 CategoryToPixel(Sint32 index) = 0;
    virtual void DrawMarker(cIKWBitmap* surface, const KWPoint& point, Sint32 series) = 0;
    virtual void DrawSegment(cIKWBitmap* surface, const KWPoint& from, const KWPoint& to,
                             Sint32 series) = 0;
    virtual KWWin* GetWindow() = 0;
    virtual cIKWWinChart* GetChart() = 0;
};
