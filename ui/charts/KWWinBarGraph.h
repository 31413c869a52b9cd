/*
 * Declares a chart window that shows series of values as bars, by overriding the drawing, data
 * limit and hit test calls of KWWinChart and adding the calls of cIKWWinBarGraph that fill it.
 * Values and styles are kept per series in mValues and mStyles. Drawing enters through DrawData,
 * which KWWinChart::RedrawChart calls between the tick labels and the items, and which passes the
 * surface on to DrawBars.
 */
#pragma once

#include "ui/charts/KWWinChart.h"
#include "ui/charts/cIKWWinBarGraph.h"

// The bar graph: vertical bars over categories, the series of one category stacked on each
// other or standing side by side. The gaps before, between and after the categories are equal.
class KWWinBarGraph : public KWWinChart, public cIKWWinBarGraph
{
public:
    KWWinBarGraph();
    KWWinBarGraph(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    // AddRef and Release both go to KWWin, so the graph keeps no reference counter of its own.
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }
    bool Shutdown() override;
    void DrawGrid(cIKWBitmap* surface, Uint32 mask) override;
    void DrawTickLabels(cIKWBitmap* surface, Uint32 mask) override;
    void DrawData(cIKWBitmap* surface) override { DrawBars(surface); }
    float GetDataMax(Sint32 axis) override;
    float GetDataMin(Sint32 axis) override;
    bool HitTest(const KWPoint& point, Uint32& code) override;
    void RedrawChart(cIKWBitmap* surface) override;

    void SetStacking(Sint32 stacking) override { mStacking = stacking; }
    void SetOrientation(Sint32 orientation) override { mOrientation = orientation; }
    void SetSeriesCount(Uint32 count) override;
    void AddSeries(Sint32 index) override;
    void RemoveSeries(Sint32 index) override;
    void SetSeriesName(const cIKWString& name, Sint32 series) override;
    void SetSeriesStyle(const KWBarSeriesStyle& style, Sint32 series) override;
    void InsertSeriesStyle(const KWBarSeriesStyle& style, Sint32 index) override;
    void RemoveSeriesStyle(Sint32 index) override;
    void SetCategoryLabel(const cIKWString& label, Sint32 index) override;
    void ClearCategoryLabel(Sint32 index) override;
    void SetBarFrameAndFill(bool frame, bool fill, Sint32 series) override;
    void SetBarFillColor(Uint32 color, Sint32 series) override;
    void SetBarFrameColor(Uint32 color, Sint32 series) override;
    void SetBarImage(cIKWBitmap* image, Sint32 series) override;
    void SetBarFraction(float fraction) override;
    // The series comes before the index here, while SetValue and RemoveValue take the index first.
    // Both are Sint32, so the compiler accepts swapped arguments without a word.
    void InsertValue(float value, Sint32 series, Sint32 index) override;
    void RemoveValue(Sint32 index, Sint32 series) override;
    void SetSeriesValues(const std::vector<float>& values, Sint32 series) override;
    void SetValue(float value, Sint32 index, Sint32 series) override;
    void AppendValues(const std::vector<float>& values, Sint32 series) override;
    Sint32 GetBarStart(Sint32 category, Sint32 series) override;
    Sint32 GetBarEnd(Sint32 category, Sint32 series) override;
    Sint32 GetBarCenter(Sint32 category, Sint32 series) override;
    bool GetBarRect(Sint32 category, Sint32 series, KWRect& out) override;
    bool GetCategoryRect(Sint32 category, KWRect& out) override;
    void DrawBars(cIKWBitmap* surface) override;
    void DrawBar(cIKWBitmap* surface, const KWRect& rect, Sint32 series, bool negative) override;
    void UpdateBarGeometry() override;
    Sint32 GetMaxBarWidth() override;
    // GetWindow and GetChart return plain pointers to this object without adding a reference.
    KWWin* GetWindow() override { return this; }
    cIKWWinChart* GetChart() override { return this; }

    float GetBarWidth() const { return mBarWidth; }
    float GetBarGap() const { return mBarGap; }
    float GetBarFraction() const { return mBarFraction; }
    // Hands out the live storage, not a copy, so a reference to an element can dangle once series
    // or values are added or removed.
    const std::vector<std::vector<float>>& GetValues() const { return mValues; }
    const std::vector<KWBarSeriesStyle>& GetStyles() const { return mStyles; }

protected:
    // Not public, so outside code can neither delete a graph directly nor put one on the stack.
    ~KWWinBarGraph() override = default;

private:
    void _ConstructBar();
    // The first series alone sets this count: with series of 3 and 5 values it gives 3, and with
    // an empty first series 0, whatever the others hold.
    size_t _Categories() const { return mValues.empty() ? 0 : mValues[0].size(); }
    size_t _LongestSeries() const;
    // The value, or 0 where the series has none or it is no number.
    float _ValueAt(size_t series, size_t category) const;
    // The vertical span of the bar of series s in category c.
    void _BarSpan(size_t category, size_t series, Sint32& top, Sint32& bottom);

    Sint32 mStacking = 0;
    Sint32 mOrientation = 0;
    // The outer index is the series and the inner one the category. The inner vectors may differ
    // in length, which is why _ValueAt has to cover a missing value.
    std::vector<std::vector<float>> mValues;
    std::vector<KWBarSeriesStyle> mStyles;
    std::vector<cPXString> mCategoryLabels;
    float mBarWidth = 1.0f;
    float mBarGap = 1.0f;
    float mBarFraction = 0.75f;
};
