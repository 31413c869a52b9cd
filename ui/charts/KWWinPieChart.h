/*
 * Declares a chart window whose slices come from two parallel vectors, values and styles, and
 * whose geometry is kept between draws. SetImages measures the disc picture into mDiscBox and
 * mDepth, SetPlotRect places that box on the plot as mPieRect, and DrawData and the point
 * functions work from the result. In mode 0 DrawData fits mPieRect to the plot itself, so the
 * point functions then answer for the last drawing.
 */
#pragma once

#include "ui/charts/KWWinChart.h"
#include "ui/charts/cIKWWinPieChart.h"

// The pie chart: slices of a disc with their percentages, flat or from pictures. It shows no
// axes, grid or value labels.
class KWWinPieChart : public KWWinChart, public cIKWWinPieChart
{
public:
    KWWinPieChart();
    KWWinPieChart(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    // The count is kept in one place for both base branches, so references through the interface
    // and through the window add up.
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }
    bool Init() override { return KWWinChart::Init(); }
    bool Shutdown() override;
    void CreateDefaultFonts() override;
    void DrawData(cIKWBitmap* surface) override;
    void SetPlotRect(const KWRect& rect) override;

    // DrawData treats 0 as flat and any other number as pictures. SetImages also sets the mode to
    // 1 when it gets both pictures.
    void SetMode(Sint32 mode) override { mMode = mode; }
    void SetImages(cIKWBitmap* shade, cIKWBitmap* disc) override;
    // The shares are running totals from the start of the circle, with 1 for a full turn, and not
    // the size of one slice.
    void GetPiePoint(float share, KWPoint& centre, KWPoint& rim) override;
    void GetLabelPoint(float from, float to, KWPoint& out) override;
    void GetSliceLabelPoint(Sint32 index, KWPoint& out) override;
    void ComputeShares(const std::vector<float>& values, std::vector<float>& out) override;
    void RedrawChart(cIKWBitmap* surface) override { KWWinChart::RedrawChart(surface); }
    void SetPercentDecimals(Uint32 decimals) override;
    void SetPercentFont(cIKWFont* font, Uint32 color) override;
    void SetLabelThreshold(float threshold) override;
    void SetSliceCount(Uint32 count) override;
    void AddSlice(Sint32 index) override;
    void RemoveSlice(Sint32 index) override;
    void RemoveAllSlices() override;
    void SetSliceColors(Uint32 color, Sint32 index, Uint32 labelColor) override;
    void SetSliceName(const cIKWString& name, Sint32 index) override;
    void SetSliceStyle(const KWPieSliceStyle& style, Sint32 index) override;
    void InsertSliceStyle(const KWPieSliceStyle& style, Sint32 index) override;
    void RemoveSliceStyle(Sint32 index) override;
    // Here -1 appends a slice, which SetValue does not do.
    void SetSliceValue(float value, Sint32 index) override;
    void RemoveSliceValue(Sint32 index) override;
    void SetValue(float value, Sint32 index) override;
    KWWin* GetWindow() override { return this; }
    cIKWWinChart* GetChart() override { return this; }

    Sint32 GetMode() const { return mMode; }
    float GetLabelThreshold() const { return mLabelThreshold; }
    const KWRect& GetPieRect() const { return mPieRect; }
    const KWRect& GetDiscBox() const { return mDiscBox; }
    Sint32 GetDepth() const { return mDepth; }
    const std::vector<float>& GetValues() const { return mValues; }
    const std::vector<KWPieSliceStyle>& GetStyles() const { return mStyles; }

protected:
    // Protected, so the chart ends through Release and not through an outside delete.
    ~KWWinPieChart() override = default;

private:
    void _ConstructPie();
    // The disc box moved by the plot's top-left corner.
    KWRect _PlacedDiscBox(const KWRect& plot) const;
    void _DrawLabel(cIKWBitmap* surface, size_t slice, float share, const KWPoint& seed);

    Sint32 mMode = 0;
    bool mShowPercentages = true;
    // Paired with mStyles by position; a value without a style takes up its share but is not
    // drawn.
    std::vector<float> mValues;
    Uint32 mPercentDecimals = 0;
    std::vector<KWPieSliceStyle> mStyles;
    // A fraction from 0 to 1, applied in flat mode; at 0 every styled slice gets its label there.
    float mLabelThreshold = 0.0f;
    cKWRefPtr<cIKWFont> mPercentFont;
    Uint32 mPercentFontColor = kKWChartNoColor;
    cKWRefPtr<cIKWBitmap> mShadeImage;
    cKWRefPtr<cIKWBitmap> mDiscImage;
    // Holds no usable place until a plot, a disc picture or a flat drawing sets it.
    KWRect mPieRect{kKWChartRectUnset, kKWChartRectUnset, Sint32(0x80000000), Sint32(0x80000000)};
    // In pixels of the disc picture, with right and bottom one past the disc. It is also the
    // source area for copying.
    KWRect mDiscBox;
    // Height of the side wall in pixels; 0 without a shade picture.
    Sint32 mDepth = 0;
};
