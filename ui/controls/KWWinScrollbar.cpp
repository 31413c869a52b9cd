/*
 * Turns a slider into a scroll bar by reserving room for an arrow at both ends of the track and
 * mapping clicks to line and page steps. Step sizes aren't stored: the bar keeps a line count and
 * a page count and divides the slider's current range by them. A press goes through HitTest to
 * _Step and on to the slider's SetValue, while a thumb drag goes through the slider's fraction
 * calls. A held arrow or track repeats from OnDraw, which invalidates the bar again for as long as
 * the repeat is due. The nested cBarPart exposes the same bar, reference count included, through
 * the scroll bar interface.
 */
#include "ui/controls/KWWinScrollbar.h"

#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

constexpr Uint32 kScrollRepeatMs = 200;

// Saturates instead of wrapping. Callers must widen an operand to Sint64 before the arithmetic, or
// the overflow happens before this sees it.
Sint32 ScrollClamp32(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                   std::numeric_limits<Sint32>::max()));
}

// Counts come from ranges up to 2^32 - 1 wide; a negative result means no steps.
Uint32 ScrollCount(Sint64 count)
{
    return static_cast<Uint32>(std::clamp<Sint64>(count, 0, 0xffffffff));
}

} // namespace

cIKWUnknown* KWWinScrollbar::Create()
{
    auto* bar = new KWWinScrollbar();
    return static_cast<cIKWWinScrollbar*>(bar->GetScrollbarInterface());
}

KWWinScrollbar::KWWinScrollbar()
{
    _SetUp();
}

KWWinScrollbar::KWWinScrollbar(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWinSlider(manager, context)
{
    _SetUp();
}

// Shared by both constructors. Counts equal to the range width replace the field defaults, so a
// line step starts as width / width = 1; an empty range gives counts of 0, which turn stepping
// off.
void KWWinScrollbar::_SetUp()
{
    SetFlagsWord(GetFlagsWord() & ~kKWWinFlagAcceptFocus);
    mLineCount = ScrollCount(GetRangeWidth());
    mPageCount = mLineCount;
    // The slider's constructor laid out the slider's track.
    KWWinScrollbar::UpdateTrack();
}

KWWinScrollbar::~KWWinScrollbar() = default;

bool KWWinScrollbar::QueryInterface(Uint32 iid, void** out)
{
    // The interface lives in a member, not a base class, so it is answered here; cBarPart forwards
    // AddRef and Release to the bar, and both share one count.
    if (iid != kKWWinScrollbarIID)
        return KWWinSlider::QueryInterface(iid, out);
    *out = static_cast<cIKWWinScrollbar*>(&mBarPart);
    AddRef();
    return true;
}

// Arrows take the thumb's size, which the track layout, hit test and size limits build on.
Sint32 KWWinScrollbar::GetArrowWidth()
{
    return GetThumbWidth();
}

Sint32 KWWinScrollbar::GetArrowHeight()
{
    return GetThumbHeight();
}

// The track bounds are positions of the thumb's leading edge, so the end leaves room for the thumb
// as well as the far arrow. With a width of 200 and 16 pixel parts, the edge runs from 16 to 168
// and the last arrow covers 184 to 200.
void KWWinScrollbar::UpdateTrack()
{
    const Sint32 direction = GetDirection();
    if (direction == kKWSliderHorizontal)
    {
        mTrackStart = GetArrowWidth();
        mTrackEnd = ScrollClamp32(Sint64(GetWidth()) - GetArrowWidth() - GetThumbWidth());
    }
    else if (direction == kKWSliderVertical)
    {
        mTrackStart = GetArrowHeight();
        mTrackEnd = ScrollClamp32(Sint64(GetHeight()) - GetArrowHeight() - GetThumbHeight());
    }
    UpdateThumbRect();
}

// Callers check the count first, since 0 would divide by zero. The division truncates: a width of
// 100 over 32 lines steps by 3.
Sint64 KWWinScrollbar::_LineStep() const
{
    return GetRangeWidth() / Sint64(mLineCount);
}

// Divides the number of values, one more than the width, so 0 to 99 in 10 pages steps by 10. The
// count must not be 0.
Sint64 KWWinScrollbar::_PageStep() const
{
    return (GetRangeWidth() + 1) / Sint64(mPageCount);
}

void KWWinScrollbar::_StepBy(Sint64 delta)
{
    // The sum is formed in 64 bits, so a step near either 32-bit limit saturates instead of
    // changing sign.
    SetValue(ScrollClamp32(Sint64(GetValue()) + delta));
}

void KWWinScrollbar::LineDown()
{
    if (mLineCount)
        _StepBy(-_LineStep());
}

void KWWinScrollbar::LineUp()
{
    if (mLineCount)
        _StepBy(_LineStep());
}

void KWWinScrollbar::PageDown()
{
    if (mPageCount)
        _StepBy(-_PageStep());
}

void KWWinScrollbar::PageUp()
{
    if (mPageCount)
        _StepBy(_PageStep());
}

// Scales the value's distance from the minimum onto 0 to count - 1 and truncates. In a range of 0
// to 100 with 5 steps, value 60 gives 60 * 4 / 100 = 2.4, so index 2.
Sint32 KWWinScrollbar::_Index(Uint32 count)
{
    const Sint64 range = GetRangeWidth();
    // An empty range or a single step has only index 0.
    if (count <= 1 || range == 0)
        return 0;
    // Computed in double because the product of two factors near 2^32 doesn't fit in a Sint64.
    const double index =
        double(Sint64(GetValue()) - GetMinValue()) * double(count - 1) / double(range);
    return ScrollClamp32(Sint64(std::trunc(index)));
}

// Maps index 0 to the minimum and count - 1 to the maximum: with 5 steps over 0 to 100, index 2
// gives 50. The index isn't checked against the count.
Sint32 KWWinScrollbar::_IndexToValue(Uint32 count, Uint32 index)
{
    if (count <= 1)
        return GetMinValue();
    const double offset = double(GetRangeWidth()) * double(index) / double(count - 1);
    return ScrollClamp32(Sint64(GetMinValue()) + Sint64(std::trunc(offset)));
}

Sint32 KWWinScrollbar::GetLineIndex()
{
    return _Index(mLineCount);
}

Sint32 KWWinScrollbar::LineIndexToValue(Uint32 index)
{
    return _IndexToValue(mLineCount, index);
}

Sint32 KWWinScrollbar::GetPageIndex()
{
    return _Index(mPageCount);
}

Sint32 KWWinScrollbar::PageIndexToValue(Uint32 index)
{
    return _IndexToValue(mPageCount, index);
}

// Works along the bar's axis alone once the point is known to be inside. With a length of 200, 16
// pixel parts and the thumb at 80, point 50 is page down, 90 the thumb, 100 page up and 190 line
// up.
bool KWWinScrollbar::HitTest(Uint32& part, Sint32 x, Sint32 y)
{
    if (!ContainsPoint(x, y))
    {
        // Written on a miss too, so a press outside the bar clears the pressed part in
        // OnMouseDownL.
        part = kKWScrollPartNone;
        return false;
    }
    const bool horizontal = GetDirection() == kKWSliderHorizontal;
    const Sint64 p = horizontal ? x : y;
    const Sint64 arrow = horizontal ? GetArrowWidth() : GetArrowHeight();
    const Sint64 thumb = horizontal ? GetThumbWidth() : GetThumbHeight();
    const Sint64 length = horizontal ? GetWidth() : GetHeight();
    const Sint64 position = GetThumbPosition();
    if (p < arrow)
        part = kKWScrollPartLineDown;
    else if (p < position)
        part = kKWScrollPartPageDown;
    else if (p >= position + thumb)
        part = p < length - arrow ? kKWScrollPartPageUp : kKWScrollPartLineUp;
    else
        part = kKWScrollPartThumb;
    return true;
}

void KWWinScrollbar::_Step(Uint32 part)
{
    switch (part)
    {
        case kKWScrollPartLineDown: LineDown(); break;
        case kKWScrollPartLineUp: LineUp(); break;
        case kKWScrollPartPageDown: PageDown(); break;
        case kKWScrollPartPageUp: PageUp(); break;
        default: break;
    }
}

bool KWWinScrollbar::OnMouseDownL(Sint32 x, Sint32 y, Uint32)
{
    if (HitTest(mPressedPart, x, y))
    {
        mOverPressedPart = 1;
        if (CaptureMouse())
        {
            // The timer starts with the press and the first step follows at once, so the first
            // repeat waits out a whole interval. Invalidate brings on the draw that drives the
            // repeat.
            mRepeatTimer.Start();
            Invalidate();
            _Step(mPressedPart);
        }
    }
    return true;
}

bool KWWinScrollbar::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    if (!HasMouseCapture())
        return true;
    if (mPressedPart == kKWScrollPartThumb)
    {
        Float32 fraction = 0;
        PointToFraction(fraction, x, y);
        SetFraction(fraction);
    }
    else
    {
        Uint32 part = kKWScrollPartNone;
        // While this is 0, OnDraw neither steps nor asks for another redraw, so dragging off the
        // pressed part halts the repeat.
        mOverPressedPart = HitTest(part, x, y) && part == mPressedPart;
    }
    return true;
}

bool KWWinScrollbar::OnMouseUpL(Sint32 x, Sint32 y, Uint32)
{
    if (!HasMouseCapture())
        return true;
    ReleaseMouseCapture();
    // The release point sets the final thumb position, so this must run before the pressed part is
    // cleared.
    if (mPressedPart == kKWScrollPartThumb)
    {
        Float32 fraction = 0;
        PointToFraction(fraction, x, y);
        SetFraction(fraction);
    }
    mPressedPart = kKWScrollPartNone;
    Invalidate();
    return true;
}

// The source holds twelve equal cells side by side, six for a horizontal bar and six for a
// vertical one. A source 192 wide has 16 pixel cells, and the vertical set starts at 96. The
// direction at the time of the call picks the set and which dimension of the window is resized. A
// null image returns the bar to plain shapes.
bool KWWinScrollbar::SetImage(cIKWBitmap* image, const KWRect* rect)
{
    mImage = image;
    if (!image)
        return true;
    const KWRect source =
        rect ? *rect
             : KWRect{0, 0, Sint32(std::min<Uint32>(image->GetWidth(), 0x7fffffff)),
                      Sint32(std::min<Uint32>(image->GetHeight(), 0x7fffffff))};
    const Sint32 cw = ScrollClamp32((Sint64(source.right) - source.left) / 12);
    mImageCell = {source.left, source.top, ScrollClamp32(Sint64(source.left) + cw), source.bottom};
    const Sint32 direction = GetDirection();
    if (direction == kKWSliderHorizontal)
        SetHeight(ScrollClamp32(Sint64(source.bottom) - source.top));
    else if (direction == kKWSliderVertical)
    {
        SetWidth(cw);
        // The vertical set follows the six horizontal cells.
        mImageCell.left = ScrollClamp32(Sint64(mImageCell.left) + 6 * Sint64(cw));
        mImageCell.right = ScrollClamp32(Sint64(mImageCell.right) + 6 * Sint64(cw));
    }
    else
        return false;
    return true;
}

bool KWWinScrollbar::OnDraw()
{
    // The bar keeps redrawing while the button is held, which keeps the repeat going.
    if (HasMouseCapture() && mOverPressedPart && mPressedPart >= kKWScrollPartLineDown &&
        mPressedPart <= kKWScrollPartPageUp)
    {
        // Stepping comes before the context check, so the repeat doesn't depend on having
        // something to draw on. The part test above relies on the four stepping parts having
        // consecutive codes.
        if (mRepeatTimer.GetElapsedTime() > kScrollRepeatMs)
        {
            _Step(mPressedPart);
            mRepeatTimer.Start();
        }
        Invalidate();
    }
    cIKW2DDrawContext* context = GetDrawContext();
    if (!context)
        return true;
    const Sint32 w = GetWidth();
    const Sint32 h = GetHeight();
    const bool horizontal = GetDirection() == kKWSliderHorizontal;
    const KWRect& thumb = GetThumbRect();
    if (mImage)
    {
        const Sint32 cw = mImageCell.right - mImageCell.left;
        const Sint32 ch = mImageCell.bottom - mImageCell.top;
        // Cells count from the first one of the bar's own set: 0 and 1 are the first arrow at rest
        // and pressed, 2 the thumb, 3 the track, 4 and 5 the second arrow at rest and pressed.
        auto cell = [&](Sint32 k) {
            return KWRect{mImageCell.left + k * cw, mImageCell.top, mImageCell.right + k * cw,
                          mImageCell.bottom};
        };
        context->DrawBitmap(mImage.get(), cell(mPressedPart == kKWScrollPartLineDown ? 1 : 0),
                            {0, 0, cw, ch});
        const Sint32 second = mPressedPart == kKWScrollPartLineUp ? 5 : 4;
        if (horizontal)
        {
            context->DrawBitmapTiled(mImage.get(), cell(3), {cw, 0, w - cw, ch}, 0, 0);
            context->DrawBitmap(mImage.get(), cell(second), {w - cw, 0, w, ch});
            // The thumb goes last, over the tiled track.
            context->DrawBitmap(mImage.get(), cell(2), {thumb.left, 0, thumb.left + cw, ch});
        }
        else
        {
            context->DrawBitmapTiled(mImage.get(), cell(3), {0, ch, cw, h - ch}, 0, 0);
            context->DrawBitmap(mImage.get(), cell(second), {0, h - ch, cw, h});
            context->DrawBitmap(mImage.get(), cell(2), {0, thumb.top, cw, thumb.top + ch});
        }
        return true;
    }
    const Sint32 tw = GetThumbWidth();
    const Sint32 th = GetThumbHeight();
    const Uint32 fill = GetFillColorWord() & 0xffffff;
    context->SetColor(0xff000000 | fill);
    context->FillRect({0, 0, tw, th});
    // The track takes the complement of the fill colour, so fill 0x102030 gives track 0xefdfcf;
    // alpha is forced to opaque.
    context->SetColor(0xff000000 | (~fill & 0xffffff));
    context->FillRect(horizontal ? KWRect{tw, 0, w - tw, th} : KWRect{0, th, tw, h - th});
    context->SetColor(0xff000000 | fill);
    context->FillRect(horizontal ? KWRect{w - tw, 0, w, th} : KWRect{0, h - th, tw, h});
    context->FillRect(horizontal ? KWRect{thumb.left, 0, thumb.left + tw, th}
                                 : KWRect{0, thumb.top, tw, thumb.top + th});
    return true;
}

// The counts stay as they are, so steps scale with the range: 32 lines over 0 to 320 step by 10,
// over 0 to 640 by 20.
bool KWWinScrollbar::cBarPart::SetRange(Sint32 minimum, Sint32 maximum)
{
    mBar.SetMinValue(minimum);
    mBar.SetMaxValue(maximum);
    return true;
}

bool KWWinScrollbar::cBarPart::GetRange(Sint32& minimum, Sint32& maximum)
{
    minimum = mBar.GetMinValue();
    maximum = mBar.GetMaxValue();
    return true;
}

bool KWWinScrollbar::cBarPart::SetDirection(Sint32 direction)
{
    mBar.KWWinSlider::SetDirection(
        direction == kKWSliderHorizontal || direction == kKWSliderVertical ? direction : 0);
    return true;
}

// The size is kept only as a count of whole pages. A size that is negative or larger than the
// range gives a count of 0, and paging then does nothing.
bool KWWinScrollbar::cBarPart::SetPageSize(Sint32 size)
{
    if (size == 0)
        return false;
    mBar.mPageCount = ScrollCount(mBar.GetRangeWidth() / size);
    mBar.UpdateTrack();
    return true;
}

Uint32 KWWinScrollbar::cBarPart::GetPageSize()
{
    return mBar.mPageCount ? ScrollCount(mBar._PageStep()) : 0;
}

// Stored as a truncated count, so the size read back can differ: 30 in a range 100 wide gives 3
// lines, and GetLineSize then returns 33.
bool KWWinScrollbar::cBarPart::SetLineSize(Sint32 size)
{
    if (size == 0)
        return false;
    mBar.mLineCount = ScrollCount(mBar.GetRangeWidth() / size);
    mBar.UpdateTrack();
    return true;
}

Uint32 KWWinScrollbar::cBarPart::GetLineSize()
{
    return mBar.mLineCount ? ScrollCount(mBar._LineStep()) : 0;
}

// Zero lines means a step of 1, through a count equal to the range width; zero pages means one
// page that spans the whole range.
void KWWinScrollbar::cBarPart::SetLinePageCount(Uint32 lines, Uint32 pages)
{
    mBar.mLineCount = lines ? lines : ScrollCount(mBar.GetRangeWidth());
    mBar.mPageCount = pages ? pages : 1;
    mBar.UpdateTrack();
}

void KWWinScrollbar::cBarPart::GetLinePageCount(Uint32& lines, Uint32& pages)
{
    lines = mBar.mLineCount;
    pages = mBar.mPageCount;
}

// The cell is filled in even when there is no image and the result is false.
bool KWWinScrollbar::cBarPart::GetImage(KWRect& cell, cIKWBitmap*& image, Uint32& reserved)
{
    cell = mBar.GetImageCell();
    image = mBar.GetImage();
    reserved = 0;
    return image != nullptr;
}

// The rectangle carries sizes, not edges: left and top hold the minimum width and height, right
// and bottom the maximum. The least length is three thumbs, enough for two arrows and the thumb.
bool KWWinScrollbar::cBarPart::GetSizeLimits(KWRect& out)
{
    const Sint32 tw = mBar.GetThumbWidth();
    const Sint32 th = mBar.GetThumbHeight();
    const Sint32 direction = mBar.GetDirection();
    if (direction == kKWSliderHorizontal)
        out = {ScrollClamp32(3 * Sint64(tw)), th, 0xffff, th};
    else if (direction == kKWSliderVertical)
        out = {tw, ScrollClamp32(3 * Sint64(th)), tw, 0xffff};
    else
        return false;
    return true;
}
