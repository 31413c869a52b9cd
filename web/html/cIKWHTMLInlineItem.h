#pragma once

#include "util/PXTypes.h"

class cKWHTMLLayoutContext;

// How an element takes part in filling lines: text runs and images offer it to the layout
// context, which measures the pending items of a line and then places them.
class cIKWHTMLInlineItem
{
public:
    virtual ~cIKWHTMLInlineItem() = default;
    // 0 left, 1 centre, 2 right.
    virtual Sint32 GetAlignment() = 0;
    virtual void GetExtent(Sint32& ascent, Sint32& height) = 0;
    // True when the line is full after the item, or nothing of it fitted; with force the item
    // must take something even when it does not fit.
    virtual bool Fit(Sint32 available, Sint32& used, bool force) = 0;
    // Places the next part at the pen and advances it; true when the item is completely placed.
    virtual bool Place(cKWHTMLLayoutContext& context) = 0;
    virtual bool IsComplete() = 0;
};
