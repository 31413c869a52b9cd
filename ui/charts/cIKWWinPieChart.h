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

constexpr Uint32 kKWWinPieChartIID = 0x42cf2351;

// How one slice is drawn.
struct KWPieSliceStyle
{
    Uint32 color = 0;
    // kKWChartNoColor labels in the percentage font's own colour.
    Uint32 labelColor = 0x80000000;
    cPXString name;
};

// A pie chart: the shares of a list of values as slices of a disc, starting at the top and going
// counter-clockwise, each with its percentage. Mode 0 draws a flat disc; mode 1 takes the disc's
// shape from a picture, stacks copies of it as a side wall and shades it with a second picture.
// Index -1 means every slice for the style setters and appends or names the last for
// insertions and removals.
class cIKWWinPieChart : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual void SetMode(Sint32 mode) = 0;
    // A disc picture with a shade picture switches to mode 1; the disc's drawn pixels place it.
    virtual void SetImages(cIKWBitmap* shade, cIKWBitmap* disc) = 0;
    // The centre of the disc and the point on its rim at the share, counted from the top.
    virtual void GetPiePoint(float share, KWPoint& centre, KWPoint& rim) = 0;
    // Where the label of the share range goes; also the seed of its fill.
    virtual void GetLabelPoint(float from, float to, KWPoint& out) = 0;
    virtual void GetSliceLabelPoint(Sint32 index, KWPoint& out) = 0;
    // Each value's size as a part of the sum of all sizes.
    virtual void ComputeShares(const std::vector<float>& values, std::vector<float>& out) = 0;
    virtual void RedrawChart(cIKWBitmap* surface) = 0;
    virtual void DrawData(cIKWBitmap* surface) = 0;
    virtual void SetPlotRect(const KWRect& rect) = 0;
    // At most 9.
    virtual void SetPercentDecimals(Uint32 decimals) = 0;
    virtual void SetPercentFont(cIKWFont* font, Uint32 color) = 0;
    // The smallest share labelled in mode 0; above 1 it is read as a percentage.
    virtual void SetLabelThreshold(float threshold) = 0;
    virtual void SetSliceCount(Uint32 count) = 0;
    // A new slice of value 1.
    virtual void AddSlice(Sint32 index) = 0;
    virtual void RemoveSlice(Sint32 index) = 0;
    virtual void RemoveAllSlices() = 0;
    virtual void SetSliceColors(Uint32 color, Sint32 index, Uint32 labelColor) = 0;
    virtual void SetSliceName(const cIKWString& name, Sint32 index) = 0;
    virtual void SetSliceStyle(const KWPieSliceStyle& style, Sint32 index) = 0;
    virtual void InsertSliceStyle(const KWPieSliceStyle& style, Sint32 index) = 0;
    virtual void RemoveSliceStyle(Sint32 index) = 0;
    // -1 grows the slices by one and sets the new last value.
    virtual void SetSliceValue(float value, Sint32 index) = 0;
    // -1 is slice 0 when exactly one value exists, here and in SetValue.
    virtual void RemoveSliceValue(Sint32 index) = 0;
    virtual void SetValue(float value, Sint32 index) = 0;
    virtual KWWin* GetWindow() = 0;
    virtual cIKWWinChart* GetChart() = 0;
};
