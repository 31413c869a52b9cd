#pragma once

#include "gfx/2d/cIKWBitmap.h"
#include "ui/fonts/cIKWFont.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

class cIKWWinChart;

// A drawing laid over a chart after its data and before its titles. Coordinates are the
// chart window's pixels; the client fills in the public fields.
class KWWinChartItem
{
public:
    KWWinChartItem() = default;
    KWWinChartItem(const KWWinChartItem&) = delete;
    KWWinChartItem& operator=(const KWWinChartItem&) = delete;
    virtual ~KWWinChartItem() = default;
    virtual void Draw(cIKWWinChart* chart, cIKWBitmap* surface);
};

class KWWinChartLine : public KWWinChartItem
{
public:
    void Draw(cIKWWinChart* chart, cIKWBitmap* surface) override;

    KWPoint from;
    KWPoint to;
    Uint32 color = 0;
    Sint32 width = 1;
};

class KWWinChartRect : public KWWinChartItem
{
public:
    void Draw(cIKWWinChart* chart, cIKWBitmap* surface) override;

    KWRect rect;
    bool frame = true;
    Sint32 frameWidth = 1;
    Uint32 frameColor = 0;
    bool fill = false;
    Uint32 fillColor = 0xffffffff;
};

// Only the shaft is drawn; the head settings are kept for the client.
class KWWinChartArrow : public KWWinChartItem
{
public:
    void Draw(cIKWWinChart* chart, cIKWBitmap* surface) override;

    KWPoint from;
    KWPoint to;
    Uint32 color = 0;
    Sint32 width = 1;
    bool headAtEnd = true;
    bool headAtStart = false;
    Sint32 headLength = 8;
    float headAngle = 0.7854f;
};

class KWWinChartImage : public KWWinChartItem
{
public:
    void Draw(cIKWWinChart* chart, cIKWBitmap* surface) override;
    virtual bool Prepare();
    virtual void SetImage(cIKWBitmap* image);

    cKWRefPtr<cIKWBitmap> image;
    Sint32 x = 0;
    Sint32 y = 0;
    bool relativeToPlot = false;
};

class KWWinChartText : public KWWinChartItem
{
public:
    void Draw(cIKWWinChart* chart, cIKWBitmap* surface) override;
    // Makes the default font when none is set; whether a font is there.
    virtual bool Prepare();
    virtual void SetFont(cIKWFont* font, Uint32 color);

    cPXString text;
    KWRect rect;
    Sint32 align = 0;
    bool frame = false;
    Uint32 frameColor = 0;
    bool fill = false;
    Uint32 fillColor = 0xffffffff;
    cKWRefPtr<cIKWFont> font;
    Uint32 textColor = 0x80000000;
};
