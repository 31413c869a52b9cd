/*
 * Breaks queued inline items into lines and keeps the margins those lines run between.
 * AddInlineItem queues an item; FlushLine measures the queue through MeasureLine, places what fits
 * and calls Advance, which moves the pen down and ends the floats it has passed. Pen and margins
 * are canvas coordinates that Reset derives from area and view, so both must be set before it
 * runs.
 */
#include "web/html/cKWHTMLLayoutContext.h"

#include "web/html/cIKWHTMLInlineItem.h"

#include <algorithm>

void cKWHTMLLayoutContext::Reset()
{
    lineHeight = 0;
    lineAscent = 0;
    // With area.left 10 and view.left 30 the left margin is -20: document x 0 lies off the canvas
    // to the left.
    left = area.left - view.left;
    indent = left;
    penX = left;
    penY = area.top - view.top;
    right = area.right - view.left;
}

void cKWHTMLLayoutContext::ToCanvas(Sint32 x, Sint32 y, Sint32& cx, Sint32& cy) const
{
    cx = x + area.left - view.left;
    cy = y + area.top - view.top;
}

KWRect cKWHTMLLayoutContext::RectToCanvas(const KWRect& rect) const
{
    const Sint32 dx = area.left - view.left;
    const Sint32 dy = area.top - view.top;
    return KWRect{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// The inverse of RectToCanvas; the table code uses it to turn pen positions into element bounds.
KWRect cKWHTMLLayoutContext::RectToDocument(const KWRect& rect) const
{
    const Sint32 dx = view.left - area.left;
    const Sint32 dy = view.top - area.top;
    return KWRect{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

bool cKWHTMLLayoutContext::IsVisible(const KWRect& rect) const
{
    return rect.right > view.left && rect.left < view.right && rect.bottom > view.top &&
           rect.top < view.bottom;
}

void cKWHTMLLayoutContext::AddInlineItem(cIKWHTMLInlineItem* item)
{
    // A line has one alignment, so items waiting with another are forced out before this one
    // joins.
    if (!pending.empty() && item->GetAlignment() != pending.back()->GetAlignment())
        FlushLine(true);
    pending.push_back(item);
    // Unforced, this places full lines only. A partly filled line stays queued, because centring
    // and right alignment need its final free width.
    FlushLine(false);
}

bool cKWHTMLLayoutContext::FloatNarrowsLine() const
{
    // Entries that last for ever are column edges and do not count: moving down would never widen
    // the line. Right entries carry no isFloat because every one of them is a float.
    const bool leftFloat = !leftStack.empty() && leftStack.back().isFloat &&
                           leftStack.back().untilY < kHTMLMarginForever;
    const bool rightFloat = !rightStack.empty() && rightStack.back().untilY < kHTMLMarginForever;
    return leftFloat || rightFloat;
}

bool cKWHTMLLayoutContext::MeasureLine(Sint32& free)
{
    free = right - left;
    bool first = true;
    mFitting = 0;
    for (cIKWHTMLInlineItem* item : pending)
    {
        Sint32 ascent = 0;
        Sint32 height = 0;
        item->GetExtent(ascent, height);
        lineAscent = std::max(lineAscent, ascent);
        lineHeight = std::max(lineHeight, height);
        Sint32 used = 0;
        bool full = item->Fit(free, used, false);
        free -= used;
        // Nothing of the first item fits and no float will end further down, so it is forced in to
        // make progress. Beside an expiring float it is not forced, since lower lines may be
        // wider.
        if (used == 0 && full && first && !FloatNarrowsLine())
        {
            full = item->Fit(free, used, true);
            free -= used;
        }
        // With 100 free, items using 60 and 30 leave 10; a third that reports full and uses
        // nothing is not counted, so mFitting is 2.
        if (used > 0 || !full)
            ++mFitting;
        if (full)
            return true;
        first = false;
    }
    return false;
}

void cKWHTMLLayoutContext::FlushLine(bool force)
{
    for (;;)
    {
        while (!pending.empty() && pending.front()->IsComplete())
            pending.pop_front();
        if (pending.empty())
            return;
        Sint32 free = 0;
        const bool full = MeasureLine(free);
        if (!full && !force)
            return;
        // A forced item can be wider than the line; without the clamp, centred or right-aligned
        // content would start left of the margin.
        free = std::max(free, 0);
        // With left 10 and free 41, centring starts at 30. Other alignment values leave the pen
        // where it is.
        switch (pending.back()->GetAlignment())
        {
            case 0:
                penX = left;
                break;
            case 1:
                penX = left + free / 2;
                break;
            case 2:
                penX = left + free;
                break;
            default:
                break;
        }
        bool removed = false;
        // Only what the measure found room for: an item that did not fit waits for the next
        // line instead of running past the right edge. The first always goes, fitting or not.
        const std::size_t placing = std::max<std::size_t>(mFitting, 1);
        std::size_t index = 0;
        for (auto it = pending.begin(); it != pending.end(); ++index)
        {
            // By count: once the first item has left the list, the next one is its begin.
            if (index > 0 && (penX >= right || index >= placing))
                break;
            if ((*it)->Place(*this))
            {
                it = pending.erase(it);
                removed = true;
            }
            else
                ++it;
        }
        if (lineHeight > 0)
        {
            // Advance may widen the margins by ending floats, so the pen returns to left only
            // afterwards.
            Advance(lineHeight);
            lineHeight = 0;
            lineAscent = 0;
            penX = left;
        }
        else if (!removed)
            return; // a line of no height that placed nothing would repeat for ever
    }
}

void cKWHTMLLayoutContext::Advance(Sint32 dy)
{
    penY += dy;
    lineHeight = 0;
    lineAscent = 0;
    left = indent;
    // Only the top entry is tested, so an indented block's margin shields the floats below it
    // until PopMargin. A float with untilY 120 ends once penY reaches 120.
    while (!leftStack.empty() && leftStack.back().isFloat && leftStack.back().untilY <= penY)
    {
        left = leftStack.back().savedLeft;
        indent = leftStack.back().savedIndent;
        leftStack.pop_back();
    }
    while (!rightStack.empty() && rightStack.back().untilY <= penY)
    {
        right = rightStack.back().savedRight;
        rightStack.pop_back();
    }
}

void cKWHTMLLayoutContext::PushLeftFloat(Sint32 newLeft, Sint32 untilY)
{
    leftStack.push_back(LeftEntry{true, untilY, left, indent});
    left = newLeft;
    indent = newLeft;
}

void cKWHTMLLayoutContext::PushRightFloat(Sint32 newRight, Sint32 untilY)
{
    rightStack.push_back(RightEntry{untilY, right});
    right = newRight;
}

void cKWHTMLLayoutContext::PushMargin(Sint32 newLeft)
{
    // Not a float, so Advance never removes it; PopMargin has to.
    leftStack.push_back(LeftEntry{false, kHTMLMarginForever, left, indent});
    left = newLeft;
    indent = newLeft;
}

void cKWHTMLLayoutContext::PopMargin()
{
    if (leftStack.empty())
        return;
    left = leftStack.back().savedLeft;
    indent = leftStack.back().savedIndent;
    leftStack.pop_back();
}

void cKWHTMLLayoutContext::SetIndentToPen()
{
    Sint32 free = 0;
    MeasureLine(free);
    // With left 20, right 220 and 12 pending pixels, free is 188 and indent becomes 32. The
    // current line keeps its left; Advance applies the indent to the next one.
    indent = right - free;
}
