/*
 * Declares the shared part of the charts: a window that maps axis values to pixels and paints
 * itself in stages, where a kind can override one stage and hand the rest of the work back to the
 * base. Setters put colours, fonts, limits and rectangles into protected fields, which the kinds
 * read directly. Per-axis fields are pairs, index 0 for the horizontal axis and 1 for the vertical
 * one. Marker values stand for layout values nobody has set, so the layout must be brought up to
 * date before the plot rectangle or the scale is used.
 */
#pragma once

#include "gfx/2d/cIKWBitmap.h"
#include "ui/charts/KWWinChartItem.h"
#include "ui/charts/cIKWWinChart.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <vector>

// The common base of the chart windows: a window with its own pixel buffer that draws the
// background, the plot area, two axes with their ticks, labels and titles, the chart title and
// free items, in one fixed order. The kinds add their data. Layout values a client leaves unset
// are filled in at the next redraw and then kept. Charts are made with new, not by the class
// factory.
class KWWinChart : public KWWin, public cIKWWinChart
{
public:
    KWWinChart();
    KWWinChart(cIKWWinMgr* manager, cKWKeyboardState* context);

    // Its own id, then 1, the window's and the message target's; nothing else.
    bool QueryInterface(Uint32 iid, void** out) override;
    // Counting goes to the window's own count, so a pointer got through QueryInterface and a
    // pointer to the window keep the same object alive.
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }
    bool Init() override;
    bool Shutdown() override;
    void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    bool OnDraw() override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;

    // An override makes its own fonts and then calls this one, as the line graph does with its
    // marker font; without that call the base gets no turn to make its fonts.
    virtual void CreateDefaultFonts();
    virtual void DrawBackground(cIKWBitmap* surface);
    virtual void DrawPlotArea(cIKWBitmap* surface);
    virtual void DrawAxisLines(cIKWBitmap* surface);
    // Mask bit 1 is the horizontal axis, bit 2 the vertical one.
    virtual void DrawGrid(cIKWBitmap* surface, Uint32 mask);
    // A kind with a category axis passes on just the bit of its value axis. With mask 3 and values
    // on the vertical axis, the line graph hands 2 to the base and handles 1 itself.
    virtual void DrawTickLabels(cIKWBitmap* surface, Uint32 mask);
    virtual void DrawData(cIKWBitmap* surface);
    virtual void DrawItems(cIKWBitmap* surface);
    virtual void DrawTitles(cIKWBitmap* surface);
    virtual Sint32 ValueToPixel(Sint32 axis, float value, bool clamp);
    virtual float PixelToValue(Sint32 axis, Sint32 pixel, bool clamp);
    virtual Sint32 ValueToPixels(Sint32 axis, float length);
    virtual float PixelsToValue(Sint32 axis, Sint32 pixels);
    // An override may find no usable number. The line graph then returns -FLT_MAX here and FLT_MAX
    // from GetDataMin, so the maximum lies below the minimum, and code that derives a scale has to
    // expect that.
    virtual float GetDataMax(Sint32 axis);
    virtual float GetDataMin(Sint32 axis);
    virtual void UpdateAxisOrigin(Sint32 axis);
    virtual Sint32 WindowToPlot(Sint32 axis, Sint32 coordinate);
    virtual Sint32 PlotToWindow(Sint32 axis, Sint32 coordinate);
    // The line graph uses the result as the gap in pixels between the plot's edge and its category
    // labels.
    virtual Sint32 GetTickExtent(Sint32 axis);
    virtual void UpdateLayout();
    virtual void GetDefaultTitleRect(KWRect& out);
    virtual void GetDefaultPlotRect(KWRect& out);
    virtual void GetDefaultAxisTitleRect(Sint32 axis, KWRect& out);
    virtual void GetAutoMin(Sint32 axis, float& out);
    virtual void GetAutoMax(Sint32 axis, float& out);
    virtual void GetDefaultMajorStep(Sint32 axis, float& out);
    virtual void GetDefaultMinorStep(Sint32 axis, float& out);

    // The inline setters just store the value. They ask for no redraw, so a change shows when the
    // chart is next drawn.
    void SetFillBackground(bool on) override { mFillBackground = on; }
    void SetFrameBackground(bool on) override { mFrameBackground = on; }
    void SetBackgroundColor(Uint32 color) override { mBackgroundColor = color; }
    void SetFrameColor(Uint32 color) override { mFrameColor = color; }
    void SetBackgroundImage(cIKWBitmap* image) override { mBackgroundImage = image; }
    void SetPlotFrame(bool frame, bool fill) override;
    void SetPlotFrameColor(Uint32 color) override { mPlotFrameColor = color; }
    void SetPlotColor(Uint32 color) override { mPlotColor = color; }
    void SetPlotImage(cIKWBitmap* image) override { mPlotImage = image; }
    void SetPlotRect(const KWRect& rect) override { mPlotRect = rect; }
    // Gives the rectangle as it stands, which can still be the unset marker before the first
    // layout. Image items placed relative to the plot add its left and top to their own position.
    void GetPlotRect(KWRect& out) override { out = mPlotRect; }
    void RedrawChart(cIKWBitmap* surface) override;
    void SetAxisMin(Sint32 axis, float value) override;
    void SetAxisMax(Sint32 axis, float value) override;
    void SetAxisOrigin(Sint32 axis, Sint32 pixel) override;
    // Returns the colour just set, not the former one, so a caller that wants to restore the old
    // colour must have kept it. Both axes share this colour.
    Uint32 SetAxisLineColor(Uint32 color) override { return mChartAxisLineColor = color; }
    void SetAxisTitle(Sint32 axis, const cIKWString& title, bool reset) override;
    void SetAxisTitleRect(Sint32 axis, const KWRect& rect) override;
    void SetAxisTitleFont(Sint32 axis, cIKWFont* font, Uint32 color) override;
    void SetAxisTitleOrientation(Sint32 axis, Sint32 orientation) override;
    void SetShowMajorTicks(Sint32 axis, bool on) override;
    void SetMajorStep(Sint32 axis, float step) override;
    void SetMajorDivisions(Sint32 axis, Uint32 count, bool snap) override;
    void SetMajorGridFull(Sint32 axis, bool on) override;
    void SetDecimals(Sint32 axis, Sint32 decimals) override;
    void SetMajorTickLength(Sint32 axis, Sint32 length) override;
    void SetTickLabelFont(Sint32 axis, cIKWFont* font, Uint32 color) override;
    void SetShowTickLabels(Sint32 axis, bool on) override;
    void SetGridColor(Uint32 color) override { mGridColor = color; }
    void SetShowMinorTicks(Sint32 axis, Sint32 mode) override;
    void SetMinorStep(Sint32 axis, float step) override;
    void SetMinorDivisions(Sint32 axis, Uint32 count, bool snap) override;
    void SetMinorGridFull(Sint32 axis, Sint32 mode) override;
    void SetMinorTickLength(Sint32 axis, Sint32 length) override;
    void SetTitle(const cIKWString& title, bool reset) override;
    void SetTitleRect(const KWRect& rect) override { mTitleRect = rect; }
    void SetTitleFont(cIKWFont* font, Uint32 color) override;
    bool HitTest(const KWPoint& point, Uint32& code) override;
    bool AllocHitInfo(Uint32 size) override;
    // An empty vector may give a non-null data(), hence the test. The pointer goes into the
    // vector's storage and must be fetched again after the buffer's size changes.
    void* GetHitInfo() override { return mHitInfo.empty() ? nullptr : mHitInfo.data(); }
    // Takes no lock on behalf of its callers in the items and the line graph: they bracket the
    // surface first and draw inside the bracket.
    bool DrawLine(cIKWBitmap* surface, Sint32 x1, Sint32 y1, Sint32 x2, Sint32 y2, Uint32 color,
                  Sint32 width) override;
    bool DrawFrame(cIKWBitmap* surface, const KWRect& rect, Uint32 color, Sint32 width) override;
    bool FillRect(cIKWBitmap* surface, Uint32 color, const KWRect& rect) override;
    // The source is in the image's own pixels, the target in those of the surface. Both are
    // KWRect, so swapped arguments would still compile.
    bool DrawImage(cIKWBitmap* image, cIKWBitmap* surface, const KWRect& source,
                   const KWRect& target) override;
    void AddItem(KWWinChartItem* item) override;
    void RemoveItem(KWWinChartItem* item) override;
    KWWinChartText* NewTextItem() override;
    KWWinChartLine* NewLineItem() override;
    KWWinChartRect* NewRectItem() override;
    KWWinChartArrow* NewArrowItem() override;
    KWWinChartImage* NewImageItem() override;
    KWWin* GetWindow() override { return this; }

    // Read by the tests and the kinds.
    float GetAxisMin(Sint32 axis) const { return mChartAxisMin[_Axis(axis)]; }
    // These getters fold the axis through _Axis, so a wrong index reads the horizontal axis
    // instead of running past the array: GetAxisMax(5) gives mChartAxisMax[0].
    float GetAxisMax(Sint32 axis) const { return mChartAxisMax[_Axis(axis)]; }
    float GetMajorStep(Sint32 axis) const { return mMajorStep[_Axis(axis)]; }
    float GetMinorStep(Sint32 axis) const { return mMinorStep[_Axis(axis)]; }
    Sint32 GetDecimals(Sint32 axis) const { return mDecimals[_Axis(axis)]; }
    Sint32 GetAxisOrigin(Sint32 axis) const { return mChartAxisOrigin[_Axis(axis)]; }
    bool GetShowMinorTicks(Sint32 axis) const { return mShowMinorTicks[_Axis(axis)]; }
    const KWRect& GetTitleRect() const { return mTitleRect; }
    const KWRect& GetAxisTitleRect(Sint32 axis) const { return mChartAxisTitleRect[_Axis(axis)]; }
    cIKWFont* GetTitleFont() const { return mTitleFont.get(); }
    cIKWFont* GetTickLabelFont(Sint32 axis) const { return mTickLabelFont[_Axis(axis)].get(); }
    cIKWFont* GetAxisTitleFont(Sint32 axis) const { return mChartAxisTitleFont[_Axis(axis)].get(); }
    Uint32 GetTitleColor() const { return mTitleColor; }
    Uint32 GetKeyColor() const { return mKeyColor; }
    Uint32 GetHitInfoSize() const { return Uint32(mHitInfo.size()); }
    // This is the live list, not a copy, so adding or removing an item during a loop over it can
    // invalidate the iterators.
    const std::vector<KWWinChartItem*>& GetItems() const { return mItems; }

protected:
    // Protected, so outside code cannot delete a chart or put one on the stack; it lets go of a
    // chart through Release.
    ~KWWinChart() override;

    // The axis as an index, 0 for anything but 1.
    static Sint32 _Axis(Sint32 axis) { return axis == 1 ? 1 : 0; }
    // Tells a wrong axis apart where _Axis hides it: for 2 this is false, while _Axis gives 0.
    static bool _ValidAxis(Sint32 axis) { return axis == 0 || axis == 1; }
    // Plot width for axis 0, height for axis 1.
    Sint32 _Extent(Sint32 axis) const;
    double _UnitsPerPixel(Sint32 axis) const;
    // A plot of no width or height has no scale: nothing of the data, ticks or labels is drawn.
    bool _HasScale() const;
    // The grid and label loops go on with the step only while it moves them visibly on.
    bool _StepUsable(Sint32 axis, float v, float step) const;
    // A value label in the axis's decimals.
    cPXString _Label(Sint32 axis, float value) const;
    // Both lines of one grid position, to the tick length beyond the plot.
    void _GridLineX(cIKWBitmap* surface, Sint32 x, bool full, Sint32 tick);
    void _GridLineY(cIKWBitmap* surface, Sint32 y, bool full, Sint32 tick);
    // The fonts of the base, in the fallback rule.
    void _CreateBaseFonts();

    // The marker sits in left and the other three are zero, so code must not take this for a real
    // rectangle at a far position.
    KWRect mPlotRect{kKWChartRectUnset, 0, 0, 0};
    bool mFontsCreated = false;
    cPXString mTitle;
    KWRect mTitleRect{kKWChartRectUnset, 0, 0, 0};
    cKWRefPtr<cIKWFont> mTitleFont;
    Uint32 mTitleColor = kKWChartNoColor;
    Sint32 mTitleHeight = 32;
    Sint32 mTitleAlign = 1;
    Uint32 mBackgroundColor = 0xffffffff;
    bool mFillBackground = true;
    bool mFrameBackground = true;
    Uint32 mFrameColor = 0;
    bool mFillPlot = false;
    Uint32 mPlotColor = 0x12345678;
    bool mFramePlot = true;
    Uint32 mPlotFrameColor = 0;
    cKWRefPtr<cIKWBitmap> mBackgroundImage;
    cKWRefPtr<cIKWBitmap> mPlotImage;
    bool mDrawAxisLines = false;
    // A kind changes these defaults in its constructor; the line graph turns off entry 0 here and
    // in mMajorGridFull.
    bool mShowMajorTicks[2] = {true, true};
    bool mShowMinorTicks[2] = {false, false};
    bool mMajorGridFull[2] = {true, true};
    bool mMinorGridFull[2] = {false, false};
    bool mShowTickLabels[2] = {false, true};
    Uint32 mChartAxisLineColor = 0;
    // The limits and steps have no initial value here, unlike the fields around them, so
    // construction must fill all four arrays before anything reads them.
    float mChartAxisMin[2];
    float mChartAxisMax[2];
    float mMajorStep[2];
    float mMinorStep[2];
    // Kept in eight bits although the setter and getter use Sint32, so just -128 to 127 can be
    // held.
    Sint8 mDecimals[2] = {kKWChartDecimalsUnset, kKWChartDecimalsUnset};
    Sint32 mMajorTickLength[2] = {4, 4};
    Sint32 mMinorTickLength[2] = {2, 2};
    Uint32 mGridColor = 0;
    Sint32 mTickLabelAlign[2] = {1, 2};
    Sint32 mChartAxisOrigin[2] = {kKWChartRectUnset, kKWChartRectUnset};
    cPXString mChartAxisTitle[2];
    KWRect mChartAxisTitleRect[2] = {{kKWChartRectUnset, 0, 0, 0}, {kKWChartRectUnset, 0, 0, 0}};
    Sint32 mChartAxisTitleAlign[2] = {1, 0};
    cKWRefPtr<cIKWFont> mChartAxisTitleFont[2];
    Uint32 mChartAxisTitleColor[2] = {kKWChartNoColor, kKWChartNoColor};
    cKWRefPtr<cIKWFont> mTickLabelFont[2];
    Uint32 mTickLabelColor[2] = {kKWChartNoColor, kKWChartNoColor};
    Sint32 mChartAxisTitleOrientation[2] = {0, 0};
    Uint32 mKeyColor = 0x00ff00ff;
    // Plain bytes without a type; whoever fills them and whoever reads them must agree on the
    // layout.
    std::vector<Uint8> mHitInfo;
    // Plain pointers, as items carry no reference count. The virtual destructor of KWWinChartItem
    // lets them be deleted through this type.
    std::vector<KWWinChartItem*> mItems;

private:
    // Not virtual, since a kind's part does not exist yet while the base is constructed. Kinds run
    // their own set-up afterwards, so their defaults win.
    void _Construct();
    void _DeleteItems();
};

// The "not set" float of axis limits and steps.
float KWChartUnsetFloat();
bool KWChartIsUnset(float value);
bool KWChartIsUnset(const KWRect& rect);
