/*
 * Keeps a list of values and a style for each series, plus category labels, and turns them into
 * pixels when the chart base asks for grid, tick labels or data. The setters of the interface
 * change this stored state; the drawing overrides read it during a redraw. Which axis carries the
 * values depends on the orientation. Window, chart and interface are one object with one lifetime,
 * so a pointer to one of them can be turned into another.
 */
#pragma once

#include "ui/charts/KWWinChart.h"
#include "ui/charts/cIKWWinLineGraph.h"

// The line graph: values over categories as polylines with a marker glyph at every value. The
// categories spread evenly from one edge of the plot to the other.
class KWWinLineGraph : public KWWinChart, public cIKWWinLineGraph
{
public:
    KWWinLineGraph();
    KWWinLineGraph(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    // Both base branches reach the same reference count through these two forwards, so a reference
    // taken through the interface also keeps the window alive.
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }
    bool Shutdown() override;
    void CreateDefaultFonts() override;
    void DrawGrid(cIKWBitmap* surface, Uint32 mask) override;
    void DrawTickLabels(cIKWBitmap* surface, Uint32 mask) override;
    void DrawData(cIKWBitmap* surface) override;
    // The extremes of the finite values; -FLT_MAX and FLT_MAX without any.
    float GetDataMax(Sint32 axis) override;
    float GetDataMin(Sint32 axis) override;

    // Stores the choice without drawing, so the picture changes at the next redraw.
    void SetOrientation(Sint32 orientation) override { mOrientation = orientation; }
    void SetMarkerFont(cIKWFont* font, Uint32 color) override;
    void SetSeriesCount(Uint32 count) override;
    void AddSeries(Sint32 index) override;
    void RemoveSeries(Sint32 index) override;
    void RemoveAllSeries() override;
    void SetSeriesVisibility(bool markers, bool line, Sint32 series) override;
    void SetMarkerGlyph(char marker, Sint32 series) override;
    void SetMarkerSize(Sint32 size, Sint32 series) override;
    void SetSeriesColor(Uint32 color, Sint32 series) override;
    void SetSeriesName(const cIKWString& name, Sint32 series) override;
    void SetSeriesStyle(const KWLineSeriesStyle& style, Sint32 series) override;
    void InsertSeriesStyle(const KWLineSeriesStyle& style, Sint32 index) override;
    void RemoveSeriesStyle(Sint32 index) override;
    void SetCategoryLabel(const cIKWString& label, Sint32 index) override;
    void ClearCategoryLabel(Sint32 index) override;
    void RemoveAllCategoryLabels() override { mCategoryLabels.clear(); }
    // The series comes before the index here, while RemoveValue and SetValue take the index first.
    // Both are Sint32, so the compiler accepts swapped arguments silently.
    void InsertValue(float value, Sint32 series, Sint32 index) override;
    void RemoveValue(Sint32 index, Sint32 series) override;
    void SetSeriesValues(const std::vector<float>& values, Sint32 series) override;
    void SetValue(float value, Sint32 index, Sint32 series) override;
    void AppendValues(const std::vector<float>& values, Sint32 series) override;
    void RedrawChart(cIKWBitmap* surface) override { KWWinChart::RedrawChart(surface); }
    Sint32 CategoryToPixel(Sint32 index) override;
    void DrawMarker(cIKWBitmap* surface, const KWPoint& point, Sint32 series) override;
    void DrawSegment(cIKWBitmap* surface, const KWPoint& from, const KWPoint& to,
                     Sint32 series) override;
    KWWin* GetWindow() override { return this; }
    cIKWWinChart* GetChart() override { return this; }

    // These getters return references to the live vectors. Elements or iterators taken from them
    // may become invalid once a setter adds or removes entries.
    const std::vector<std::vector<float>>& GetValues() const { return mValues; }
    const std::vector<KWLineSeriesStyle>& GetStyles() const { return mStyles; }
    const std::vector<cPXString>& GetCategoryLabels() const { return mCategoryLabels; }
    // Adds no reference, so a caller that keeps the font beyond the graph's own hold on it must
    // add one.
    cIKWFont* GetMarkerFont() const { return mMarkerFont.get(); }

protected:
    // Protected, so outside code cannot delete the graph and has to give up its reference through
    // Release.
    ~KWWinLineGraph() override = default;

private:
    void _ConstructLine();
    // Orientation 1 puts the values on axis 0; every other number, the initial 0 included, puts
    // them on axis 1.
    Sint32 _ValueAxis() const { return mOrientation == 1 ? 0 : 1; }
    // The pixel point of value i of a series.
    KWPoint _Point(Sint32 index, float value);

    Sint32 mOrientation = 0;
    // The outer position is the series and the inner one the category. The inner vectors are
    // separate, so series may differ in length.
    std::vector<std::vector<float>> mValues;
    std::vector<KWLineSeriesStyle> mStyles;
    std::vector<cPXString> mCategoryLabels;
    cKWRefPtr<cIKWFont> mMarkerFont;
    Uint32 mMarkerFontColor = kKWChartNoColor;
};
