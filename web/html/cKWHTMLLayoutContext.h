#pragma once

// The record through which the HTML element tree is laid out and drawn. It carries the pen, the
// extent of the line being filled, the left and right margins with their stacks (indented blocks
// and side floats) and the inline items waiting for the current line, and converts between the
// document coordinates of element bounds and the canvas coordinates the window draws in.

#include "util/KWRect.h"
#include "util/PXTypes.h"

#include <list>
#include <vector>

class cIKWBitmap;
class cIKWHTMLInlineItem;
class cIKWWin;
class cKWHTMLDocument;

// A margin entry with this untilY never expires (table cells).
constexpr Sint32 kHTMLMarginForever = 0x3fffffff;

class cKWHTMLLayoutContext
{
public:
    struct LeftEntry
    {
        bool isFloat;
        Sint32 untilY;
        Sint32 savedLeft;
        Sint32 savedIndent;
    };
    struct RightEntry
    {
        Sint32 untilY;
        Sint32 savedRight;
    };

    void Reset();
    void ToCanvas(Sint32 x, Sint32 y, Sint32& cx, Sint32& cy) const;
    KWRect RectToCanvas(const KWRect& rect) const;
    KWRect RectToDocument(const KWRect& rect) const;
    bool IsVisible(const KWRect& rect) const;

    void AddInlineItem(cIKWHTMLInlineItem* item);
    void FlushLine(bool force);
    // Measures the pending line; true when it is full. free is the width still free.
    bool MeasureLine(Sint32& free);
    void Advance(Sint32 dy);
    void PushLeftFloat(Sint32 newLeft, Sint32 untilY);
    void PushRightFloat(Sint32 newRight, Sint32 untilY);
    void PushMargin(Sint32 newLeft);
    void PopMargin();
    void SetIndentToPen();

    cIKWWin* window = nullptr;
    cKWHTMLDocument* document = nullptr;
    cIKWBitmap* surface = nullptr;
    KWRect area;
    KWRect view;
    Sint32 lineHeight = 0;
    Sint32 lineAscent = 0;
    Sint32 penX = 0;
    Sint32 penY = 0;
    Uint32 fillColour = 0;
    Sint32 left = 0;
    Sint32 indent = 0;
    Sint32 right = 0;
    std::list<cIKWHTMLInlineItem*> pending;
    std::vector<LeftEntry> leftStack;
    std::vector<RightEntry> rightStack;

private:
    bool FloatNarrowsLine() const;

    // How many pending items the last measure found room for, the one that filled the line
    // among them when something of it fitted.
    std::size_t mFitting = 0;
};
