/*
 * Declares a chart window that stores points per series and plots them on two numeric axes. The
 * base asks it for data extremes, automatic limits and a default plot, then calls DrawData to put
 * markers and lines on the surface. The setters only change stored points and styles, so a redraw
 * is needed to show the result.
 */
#pragma once

#include "ui/charts/KWWinChart.h"
#include "ui/charts/cIKWWinXYGraph.h"

// The XY graph: points on two numeric axes. Both axes share one automatic range and the plot is
// square, so that a curve keeps its shape.
class KWWinXYGraph : public KWWinChart, public cIKWWinXYGraph
{
public:
    KWWinXYGraph();
    KWWinXYGraph(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    // Sends both base branches to the same count, so the object lives until the last reference of
    // either kind is released.
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }
    bool Shutdown() override;
    void CreateDefaultFonts() override;
    void DrawData(cIKWBitmap* surface) override;
    // The extremes of the finite coordinates; -FLT_MAX and FLT_MAX without any.
    float GetDataMax(Sint32 axis) override;
    float GetDataMin(Sint32 axis) override;
    void GetDefaultPlotRect(KWRect& out) override;
    // With equal scales the answer is the same for axis 0 and axis 1; otherwise the base decides
    // for each axis.
    void GetAutoMin(Sint32 axis, float& out) override;
    void GetAutoMax(Sint32 axis, float& out) override;

    void SetMarkerFont(cIKWFont* font, Uint32 color) override;
    void SetSeriesCount(Uint32 count) override;
    void AddSeries(Sint32 index) override;
    void RemoveSeries(Sint32 index) override;
    void SetMarkerGlyph(char marker, Sint32 series) override;
    void SetMarkerSize(Sint32 size, Sint32 series) override;
    void SetSeriesColor(Uint32 color, Sint32 series) override;
    void SetSeriesName(const cIKWString& name, Sint32 series) override;
    void SetConnectPoints(bool connect, Sint32 series) override;
    void SetSeriesStyle(const KWPointSeriesStyle& style, Sint32 series) override;
    void InsertSeriesStyle(const KWPointSeriesStyle& style, Sint32 index) override;
    void RemoveSeriesStyle(Sint32 index) override;
    // Series first, then index; SetPoint and RemovePoint take them the other way round, and the
    // compiler cannot tell them apart.
    void InsertPoint(float x, float y, Sint32 series, Sint32 index) override;
    void InsertPointAt(const KWChartPoint& point, Sint32 series, Sint32 index) override;
    void RemovePoint(Sint32 index, Sint32 series) override;
    void SetSeriesPoints(const std::vector<KWChartPoint>& points, Sint32 series) override;
    void SetPoint(float x, float y, Sint32 index, Sint32 series) override;
    void SetPointAt(const KWChartPoint& point, Sint32 index, Sint32 series) override;
    void AppendPoints(const std::vector<KWChartPoint>& points, Sint32 series) override;
    void RedrawChart(cIKWBitmap* surface) override { KWWinChart::RedrawChart(surface); }
    void DrawMarker(cIKWBitmap* surface, const KWPoint& point, Sint32 series) override;
    KWWin* GetWindow() override { return this; }
    cIKWWinChart* GetChart() override { return this; }

    // Refers to the live data, so references to points may become invalid when points or series
    // are added or removed.
    const std::vector<std::vector<KWChartPoint>>& GetPoints() const { return mPoints; }
    const std::vector<KWPointSeriesStyle>& GetStyles() const { return mStyles; }

protected:
    ~KWWinXYGraph() override = default;

private:
    void _ConstructXY();

    // Switches the shared automatic limits; the square default plot does not depend on it.
    bool mEqualScales = true;
    // The outer position is the series, the same number as in mStyles. The two lengths can differ
    // after a style is inserted or removed alone, and drawing stops at the shorter.
    std::vector<std::vector<KWChartPoint>> mPoints;
    std::vector<KWPointSeriesStyle> mStyles;
    // Without a font DrawData draws nothing, lines included.
    cKWRefPtr<cIKWFont> mMarkerFont;
    Uint32 mMarkerFontColor = kKWChartNoColor;
};
