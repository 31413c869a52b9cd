/*
 * Implements a scroll bar window drawn from arrow, track and thumb images, or from plain bevelled
 * shapes when it has none. Setters change the range, position, images or orientation and mark
 * sizes or thumb layout dirty; the layout is recomputed when drawing, hit testing or a getter next
 * needs it. Mouse input is sorted by HitPart and ends in SetPosition, which clamps the value and
 * notifies the target window. A held arrow or track repeats through a timer whose callback posts a
 * message back to the window, so the stepping itself happens in DoWinMsg. Init hooks up the timer
 * and default images, and Shutdown undoes both.
 */
#include "ui/controls/KWWinSkinScrollbar.h"

#include "framework/KWServiceLookups.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKW2DRenderer.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/services/KWDrawPrimitives.h"
#include "ui/window/KWWinMsg.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace
{

Sint32 SkinClamp32(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                  std::numeric_limits<Sint32>::max()));
}

// A missing image measures 0, which lets the size code take the largest of the three without
// separate null checks.
Sint64 SkinWidth(cIKWBitmap* image)
{
    return image ? Sint64(image->GetWidth()) : 0;
}

Sint64 SkinHeight(cIKWBitmap* image)
{
    return image ? Sint64(image->GetHeight()) : 0;
}

// Plain-shape colours (0x00RRGGBB for the bevels, opaque for fills).
constexpr Uint32 kSkinPlainDisabled = 0x808080;
constexpr Uint32 kSkinPlainNormal = 0xc8c8ff;
constexpr Uint32 kSkinPlainHot = 0xdcdcff;
constexpr Uint32 kSkinPlainPressed = 0xb4b4ff;
constexpr Uint32 kSkinPlainArrowMark = 0xff646482;
constexpr Uint32 kSkinPlainTrack = 0xff9696be;
constexpr Uint32 kSkinPlainThumbDisabled = 0xffbebebe;

} // namespace

cIKWUnknown* KWWinSkinScrollbar::Create()
{
    auto* bar = new KWWinSkinScrollbar();
    return static_cast<cIKWWinSkinScrollbar*>(bar->GetBarInterface());
}

KWWinSkinScrollbar::KWWinSkinScrollbar()
{
    _SetUp();
}

KWWinSkinScrollbar::KWWinSkinScrollbar(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
    _SetUp();
}

void KWWinSkinScrollbar::_SetUp()
{
    SetFlagsWord(GetFlagsWord() & ~kKWWinFlagAcceptFocus);
    // The area as given; the thickness is forced only once the part sizes are asked for.
    KWWin::SetArea(0, 0, 32, 96);
}

KWWinSkinScrollbar::~KWWinSkinScrollbar()
{
    // The timer's callback receives a bare pointer to this bar, so it is stopped before the
    // members go away.
    mRepeatTimer.Stop();
}

bool KWWinSkinScrollbar::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinSkinScrollbarIID)
        return KWWin::QueryInterface(iid, out);
    *out = static_cast<cIKWWinSkinScrollbar*>(&mPart);
    AddRef();
    return true;
}

// Position and range

bool KWWinSkinScrollbar::SetPosition(Sint32 position, bool notify)
{
    // The minimum is applied last and so wins when the page is larger than the range. For 0 to 100
    // with a page of 20, a request for 90 becomes 80; with a page of 150 the upper limit is -50
    // and the result is 0.
    Sint64 p = std::min<Sint64>(position, Sint64(mMaximum) - mPageSize);
    p = std::max<Sint64>(p, mMinimum);
    // Setting the current position again sends no message and causes no redraw.
    if (p == mPosition)
        return true;
    mDirty |= kDirtyThumb;
    Invalidate();
    // Stored before the message goes out, so a handler that asks for the position gets the new
    // one.
    mPosition = Sint32(p);
    if (notify && IsInitialized())
        SendWinMsg(GetNotifyTarget(),
                   {kKWSkinScrollbarPosChanged,
                    reinterpret_cast<std::uintptr_t>(static_cast<cIKWWin*>(this)), GetID(),
                    Uint32(mPosition)});
    return true;
}

// The field is the minimum, maximum or page size. Any of them can push the position out of bounds,
// so it is clamped again and the target is told if it moved: at 80 in 0 to 100 with a page of 20,
// a new maximum of 50 moves it to 30.
void KWWinSkinScrollbar::_SetRangeValue(Sint32& field, Sint32 value)
{
    if (field == value)
        return;
    field = value;
    SetPosition(mPosition, true);
    // Needed even when the position stays put, since the thumb's size depends on these values too.
    mDirty |= kDirtyThumb;
    Invalidate();
}

// Arrow and cap sizes come from the images, so both layouts go stale. A changed thickness reaches
// the window at the next SetArea.
void KWWinSkinScrollbar::_SetImage(cKWRefPtr<cIKWBitmap>& field, cIKWBitmap* image)
{
    field = image;
    mDirty |= kDirtySizes | kDirtyThumb;
    Invalidate();
}

// Geometry

const KWWinSkinScrollbar::sSizes& KWWinSkinScrollbar::_Sizes()
{
    if (mDirty & kDirtySizes)
        _ComputeSizes();
    return mSizes;
}

// Derives part sizes from the images. Across the bar, the arrow and thumb images stack four states
// and the track has one; along it, the arrow image holds two arrows, and a cap is a quarter of the
// track or thumb image. For a vertical bar, a 64 by 32 arrow image gives a thickness of 16 and 16
// pixel arrows.
void KWWinSkinScrollbar::_ComputeSizes()
{
    mDirty &= ~kDirtySizes;
    const bool horizontal = mOrientation == kKWSkinScrollbarHorizontal;
    if (!mArrowImage && !mTrackImage && !mThumbImage)
    {
        // Plain shapes have 18 pixel arrows, no track caps and a thumb of at least 8 pixels, two
        // caps of 4. The preferred height of 0 for a horizontal bar makes SetArea keep the height
        // it is given.
        mSizes = {18, 0, 4};
        mPreferredWidth = horizontal ? 54 : 18;
        mPreferredHeight = horizontal ? 0 : 54;
        return;
    }
    // Along the bar and across it: a vertical bar swaps widths and heights.
    auto along = [&](cIKWBitmap* image)
    { return horizontal ? SkinWidth(image) : SkinHeight(image); };
    auto across = [&](cIKWBitmap* image)
    { return horizontal ? SkinHeight(image) : SkinWidth(image); };
    const Sint64 thickness = std::max(
        {across(mArrowImage.get()) / 4, across(mTrackImage.get()), across(mThumbImage.get()) / 4});
    const Sint64 arrow = along(mArrowImage.get()) / 2;
    const Sint64 trackCap = along(mTrackImage.get()) / 4;
    const Sint64 thumbCap = along(mThumbImage.get()) / 4;
    // The least length fits both arrows and the larger pair of caps: 16 pixel arrows with caps of
    // 10 and 6 need 20 + 32 = 52.
    const Sint64 length = std::max(2 * trackCap, 2 * thumbCap) + 2 * arrow;
    mSizes = {SkinClamp32(arrow), SkinClamp32(trackCap), SkinClamp32(thumbCap)};
    mPreferredWidth = SkinClamp32(horizontal ? length : thickness);
    mPreferredHeight = SkinClamp32(horizontal ? thickness : length);
}

Sint64 KWWinSkinScrollbar::_Length()
{
    return mOrientation == kKWSkinScrollbarHorizontal ? GetWidth() : GetHeight();
}

// Negative when the bar is shorter than its two arrows; _ComputeThumb treats that as having no
// room for a thumb.
Sint64 KWWinSkinScrollbar::_Track()
{
    return _Length() - 2 * Sint64(_Sizes().arrow);
}

// Thumb size follows the page's share of the range, and the offset counts from the end of the
// first arrow. With a track of 100, a range of 200, a page of 50 and position 75, the size is 25
// and the offset (75 + 75 * 75) / 150 = 38, which is 37.5 rounded by the added half divisor.
void KWWinSkinScrollbar::_ComputeThumb()
{
    // Fetching the sizes first clears their dirty bit too, so callers can test mDirty as a whole
    // and then read mSizes directly.
    const sSizes& sizes = _Sizes();
    mDirty &= ~kDirtyThumb;
    const Sint64 track = _Track();
    const Sint64 range = std::max<Sint64>(Sint64(mMaximum) - mMinimum, 0);
    const Sint64 page = mPageSize;
    if (track <= 2 * Sint64(sizes.thumbCap) + 2)
    {
        // A size of 0 means no thumb: drawing skips it and a drag has no effect.
        mThumbSize = 0;
        mThumbOffset = 0;
    }
    else if (range > page && range > 0)
    {
        // Below 2^32 times below 2^31: the products stay inside 64 bits.
        const Sint64 size = std::max(page * track / range, 2 * Sint64(sizes.thumbCap));
        const Sint64 free = track - size;
        const Sint64 offset =
            ((range - page) / 2 + (Sint64(mPosition) - mMinimum) * free) / (range - page);
        mThumbSize = SkinClamp32(size);
        mThumbOffset = SkinClamp32(offset);
    }
    else
    {
        // The page covers the whole range, so the thumb fills the track and there is nowhere to
        // scroll.
        mThumbSize = SkinClamp32(track);
        mThumbOffset = 0;
    }
}

Sint32 KWWinSkinScrollbar::GetThumbOffset()
{
    if (mDirty)
        _ComputeThumb();
    return mThumbOffset;
}

Sint32 KWWinSkinScrollbar::GetThumbSize()
{
    if (mDirty)
        _ComputeThumb();
    return mThumbSize;
}

// Tests run from the start of the bar to its end, and the first match wins. Without a thumb its
// offset and size are both 0, so everything between the arrows counts as the track after it.
Uint8 KWWinSkinScrollbar::HitPart(Sint32 x, Sint32 y)
{
    if (!ContainsPoint(x, y))
        return kKWSkinPartNone;
    if (mDirty)
        _ComputeThumb();
    const Sint64 p = _Along(x, y);
    const Sint64 a = mSizes.arrow;
    if (p < a)
        return kKWSkinPartFirstArrow;
    if (p < a + mThumbOffset)
        return kKWSkinPartTrackBefore;
    if (p < a + mThumbOffset + mThumbSize)
        return kKWSkinPartThumb;
    if (p >= _Length() - a)
        return kKWSkinPartSecondArrow;
    return kKWSkinPartTrackAfter;
}

// The caller chooses the length, but a nonzero preferred size fixes the thickness. A plain
// vertical bar given 10 to 50 across becomes 10 to 28.
void KWWinSkinScrollbar::SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    // Brings the preferred sizes up to date, since an image or orientation change just marks them
    // dirty.
    _Sizes();
    if (mOrientation == kKWSkinScrollbarHorizontal && mPreferredHeight != 0)
        bottom = SkinClamp32(Sint64(top) + mPreferredHeight);
    else if (mOrientation == kKWSkinScrollbarVertical && mPreferredWidth != 0)
        right = SkinClamp32(Sint64(left) + mPreferredWidth);
    KWWin::SetArea(left, top, right, bottom);
    mDirty |= kDirtyThumb;
}

// Input

void KWWinSkinScrollbar::_Step(Uint8 part)
{
    // The overlap keeps part of the old page in view: a page of 20 with an overlap of 5 moves by
    // 15. At least 1 keeps a click on the track moving when the overlap swallows the page or the
    // page is 0.
    const Sint64 page = std::max<Sint64>(Sint64(mPageSize) - mPageOverlap, 1);
    Sint64 delta = 0;
    switch (part)
    {
        case kKWSkinPartFirstArrow:
            delta = -Sint64(mLineStep);
            break;
        case kKWSkinPartSecondArrow:
            delta = mLineStep;
            break;
        case kKWSkinPartTrackBefore:
            delta = -page;
            break;
        case kKWSkinPartTrackAfter:
            delta = page;
            break;
        default:
            // The thumb and a miss don't step, so callers may pass any part.
            return;
    }
    SetPosition(SkinClamp32(Sint64(mPosition) + delta), true);
}

void KWWinSkinScrollbar::_StartRepeat()
{
    mRepeatTimer.Stop();
    // A press begins with its own first delay; the callback replaces it with the repeat interval
    // once it fires.
    mRepeatTimer.SetInterval(kFirstRepeatMs);
    mRepeatTimer.Start(kFirstRepeatMs, static_cast<cIKWWin*>(this));
}

void KWWinSkinScrollbar::_OnRepeatTimer(void* context)
{
    // On the timer thread: only the interval and a posted record, which the manager queues.
    auto* bar = static_cast<KWWinSkinScrollbar*>(context);
    bar->mRepeatTimer.SetInterval(kRepeatMs);
    bar->PostWinMsgFields(bar, kKWSkinScrollbarRepeat, 0, 0, 0);
}

bool KWWinSkinScrollbar::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type != kKWSkinScrollbarRepeat)
        return KWWin::DoWinMsg(msg);
    // The repeat pauses while the pointer is off the pressed part. A message still queued when the
    // button comes up finds no pressed part, and _Step ignores that.
    if (mPressedPart != kKWSkinPartThumb && mHotPart == mPressedPart)
        _Step(mPressedPart);
    return true;
}

bool KWWinSkinScrollbar::OnMouseDownL(Sint32 x, Sint32 y, Uint32)
{
    const Uint8 part = HitPart(x, y);
    CaptureMouse();
    switch (part)
    {
        case kKWSkinPartFirstArrow:
        case kKWSkinPartSecondArrow:
        case kKWSkinPartTrackBefore:
        case kKWSkinPartTrackAfter:
            _Step(part);
            _StartRepeat();
            break;
        case kKWSkinPartThumb:
            // Holds the pointer's distance from the thumb offset, arrow width included, so the
            // thumb doesn't jump to the pointer when grabbed. With an 18 pixel arrow and offset
            // 38, a press at 60 stores 22.
            mGrabOffset = _Along(x, y) - GetThumbOffset();
            break;
        default:
            break;
    }
    // The pointer is over what it pressed, so that a repeat goes on without a move first.
    mPressedPart = part;
    mHotPart = part;
    Invalidate();
    return false;
}

bool KWWinSkinScrollbar::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    if (!HasMouseCapture())
    {
        const Uint8 hot = HitPart(x, y);
        if (hot != mHotPart)
        {
            mHotPart = hot;
            Invalidate();
        }
        return false;
    }
    // Depends on the numeric order of the part codes. The pointer may leave the pressed part here,
    // and the changed hot part is what pauses the repeat.
    if (mPressedPart >= kKWSkinPartFirstArrow && mPressedPart <= kKWSkinPartSecondArrow)
    {
        const Uint8 hot = HitPart(x, y);
        if (hot != mHotPart)
        {
            mHotPart = hot;
            Invalidate();
        }
    }
    else if (mPressedPart == kKWSkinPartThumb && GetThumbSize() > 0)
    {
        // The distance the position can travel, which is 0 when the page covers the range.
        const Sint64 scroll =
            std::max<Sint64>(std::max<Sint64>(Sint64(mMaximum) - mMinimum, 0) - mPageSize, 0);
        const Sint64 free = _Track() - mThumbSize;
        if (free > 0)
        {
            // Beyond either end the position is clamped anyway; inside it the product fits.
            const Sint64 d = std::clamp<Sint64>(_Along(x, y) - mGrabOffset, 0, free);
            // Inverse of the offset in _ComputeThumb. With grab offset 22, a pointer at 70 gives d
            // = 48, and with a scroll of 150 over 75 free pixels the position is 96. At d = free
            // the division is exact, so the far end can be reached.
            SetPosition(SkinClamp32(Sint64(mMinimum) + d * scroll / free), true);
        }
        else
            SetPosition(mMinimum, true);
    }
    return false;
}

bool KWWinSkinScrollbar::OnMouseUpL(Sint32 x, Sint32 y, Uint32)
{
    if (!HasMouseCapture())
        return false;
    ReleaseMouseCapture();
    mPressedPart = kKWSkinPartNone;
    // Taken from the release point, so the part now under the pointer lights up without waiting
    // for a move.
    mHotPart = HitPart(x, y);
    Invalidate();
    mRepeatTimer.Stop();
    return false;
}

bool KWWinSkinScrollbar::OnMouseLeave(cIKWWin*)
{
    // During capture the hot part is left to OnMouseMove, which still gets the moves outside the
    // window.
    if (!HasMouseCapture() && mHotPart != kKWSkinPartNone)
    {
        mHotPart = kKWSkinPartNone;
        Invalidate();
    }
    return false;
}

// Life cycle

bool KWWinSkinScrollbar::Init()
{
    if (!IsInitialized())
    {
        // The context is passed as a KWWinSkinScrollbar pointer, the type _OnRepeatTimer casts it
        // back to.
        mRepeatTimer.SetCallback(&KWWinSkinScrollbar::_OnRepeatTimer, this);
        // An arrow or track image set beforehand keeps the default set out; a thumb image alone
        // doesn't, and is replaced. The orientation at this moment picks the images, so it should
        // be set before Init.
        if (!mArrowImage && !mTrackImage)
        {
            if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
            {
                const bool vertical = mOrientation == kKWSkinScrollbarVertical;
                mArrowImage = builder->GetImage(vertical ? kKWSkinScrollVertArrowsImage
                                                         : kKWSkinScrollHorzArrowsImage);
                mTrackImage = builder->GetImage(vertical ? kKWSkinScrollVertTrackImage
                                                         : kKWSkinScrollHorzTrackImage);
                mThumbImage = builder->GetImage(vertical ? kKWSkinScrollVertThumbImage
                                                         : kKWSkinScrollHorzThumbImage);
            }
        }
        // Called directly because the images were assigned above without going through _SetImage,
        // so the dirty bit may not be set.
        _ComputeSizes();
        mDirty |= kDirtyThumb;
    }
    return KWWin::Init();
}

bool KWWinSkinScrollbar::Shutdown()
{
    mRepeatTimer.Stop();
    // Cleared after the stop, so the timer no longer holds a pointer to the bar.
    mRepeatTimer.SetCallback(nullptr, nullptr);
    mArrowImage.Reset();
    mTrackImage.Reset();
    mThumbImage.Reset();
    // Without images the old part sizes no longer hold; the next use works them out again.
    mDirty |= kDirtySizes | kDirtyThumb;
    return KWWin::Shutdown();
}

// Drawing

bool KWWinSkinScrollbar::OnDraw()
{
    // The drawing methods read mSizes and the thumb fields directly and rely on this refresh.
    if (mDirty)
        _ComputeThumb();
    if (!GetDrawContext())
        return true;
    if (mArrowImage || mTrackImage || mThumbImage)
        _DrawImages();
    else
        _DrawPlain();
    return true;
}

namespace
{

// Rectangles given along and across the bar, turned into window or image coordinates.
struct sSkinAxes
{
    bool horizontal;
    // Lets the drawing code handle both orientations with one set of formulas: for a vertical bar
    // the along values become top and bottom.
    KWRect Rect(Sint64 along0, Sint64 across0, Sint64 along1, Sint64 across1) const
    {
        if (horizontal)
            return {SkinClamp32(along0), SkinClamp32(across0), SkinClamp32(along1),
                    SkinClamp32(across1)};
        return {SkinClamp32(across0), SkinClamp32(along0), SkinClamp32(across1),
                SkinClamp32(along1)};
    }
    Sint64 Along(cIKWBitmap* image) const
    {
        return horizontal ? SkinWidth(image) : SkinHeight(image);
    }
    Sint64 Across(cIKWBitmap* image) const
    {
        return horizontal ? SkinHeight(image) : SkinWidth(image);
    }
};

} // namespace

void KWWinSkinScrollbar::_DrawImages()
{
    cIKW2DDrawContext* context = GetDrawContext();
    const sSkinAxes axes{mOrientation == kKWSkinScrollbarHorizontal};
    const Sint64 length = _Length();
    const Sint64 a = mSizes.arrow;
    const bool enabled = IsEnabled();
    // Picks the state row: 0 disabled, 1 normal, 2 hot, 3 pressed. A pressed arrow shows as normal
    // once the pointer has left it, matching the paused repeat.
    auto arrowState = [&](Uint8 part) -> Sint64
    {
        if (!enabled)
            return 0;
        if (mHotPart == part)
            return mPressedPart == part ? 3 : 2;
        return 1;
    };
    if (cIKWBitmap* image = mArrowImage.get())
    {
        // With an arrow image 64 across, a frame is 16 and the pressed row covers 48 to 64.
        const Sint64 frame = axes.Across(image) / 4;
        const Sint64 first = arrowState(kKWSkinPartFirstArrow) * frame;
        const Sint64 second = arrowState(kKWSkinPartSecondArrow) * frame;
        const Sint64 half = axes.Along(image) / 2;
        context->DrawBitmap(image, axes.Rect(0, first, half, first + frame),
                            axes.Rect(0, 0, a, frame));
        context->DrawBitmap(image, axes.Rect(half, second, 2 * half, second + frame),
                            axes.Rect(length - a, 0, length, frame));
    }
    if (cIKWBitmap* image = mTrackImage.get())
    {
        // The two caps keep their size and the middle piece covers whatever lies between them.
        // With a length of 200, 16 pixel arrows and 10 pixel caps, the caps sit at 16 and 174 and
        // the middle runs from 26 to 174.
        const Sint64 c = mSizes.trackCap;
        const Sint64 w = axes.Along(image);
        const Sint64 h = axes.Across(image);
        context->DrawBitmap(image, axes.Rect(0, 0, c, h), axes.Rect(a, 0, a + c, h));
        context->DrawBitmap(image, axes.Rect(w - c, 0, w, h),
                            axes.Rect(length - a - c, 0, length - a, h));
        context->DrawBitmap(image, axes.Rect(c, 0, w - c, h),
                            axes.Rect(a + c, 0, length - a - c, h));
    }
    cIKWBitmap* image = mThumbImage.get();
    if (image && mThumbSize > 0)
    {
        const Sint64 c = mSizes.thumbCap;
        const Sint64 w = axes.Along(image);
        const Sint64 h = axes.Across(image) / 4;
        // Unlike an arrow, the thumb stays in its pressed state wherever the pointer goes, because
        // a drag can run well outside it.
        const Sint64 state = !enabled                           ? 0
                             : mPressedPart == kKWSkinPartThumb ? 3
                             : mHotPart == kKWSkinPartThumb     ? 2
                                                                : 1;
        const Sint64 s = state * h;
        // The stored offset excludes the first arrow, so it is added to get window coordinates.
        const Sint64 t = a + mThumbOffset;
        const Sint64 e = t + mThumbSize;
        context->DrawBitmap(image, axes.Rect(0, s, c, s + h), axes.Rect(t, 0, t + c, h));
        context->DrawBitmap(image, axes.Rect(w - c, s, w, s + h), axes.Rect(e - c, 0, e, h));
        context->DrawBitmap(image, axes.Rect(c, s, w - c, s + h), axes.Rect(t + c, 0, e - c, h));
    }
}

void KWWinSkinScrollbar::_DrawPlain()
{
    cIKW2DDrawContext* context = GetDrawContext();
    const bool horizontal = mOrientation == kKWSkinScrollbarHorizontal;
    const sSkinAxes axes{horizontal};
    const Sint64 length = _Length();
    const Sint64 thickness = horizontal ? GetHeight() : GetWidth();
    const Sint64 a = mSizes.arrow;
    const bool enabled = IsEnabled();

    const KWRect arrows[2] = {axes.Rect(0, 0, a, thickness),
                              axes.Rect(length - a, 0, length, thickness)};
    const Uint8 parts[2] = {kKWSkinPartFirstArrow, kKWSkinPartSecondArrow};
    for (int i = 0; i < 2; ++i)
    {
        const KWRect& r = arrows[i];
        Uint32 color = enabled ? kSkinPlainNormal : kSkinPlainDisabled;
        bool raised = true;
        // An arrow looks sunken while it is both pressed and under the pointer, and raised
        // otherwise.
        if (enabled && mHotPart == parts[i])
        {
            raised = mPressedPart != parts[i];
            color = raised ? kSkinPlainHot : kSkinPlainPressed;
        }
        Draw3DBoxColor(context, &r, color, raised);
        // The first arrow points up or left, the second down or right.
        const float w = float(Sint64(r.right) - r.left);
        const float h = float(Sint64(r.bottom) - r.top);
        const float left = float(r.left), top = float(r.top);
        const float right = float(r.right), bottom = float(r.bottom);
        KWPoint2f mark[3];
        if (!horizontal)
        {
            // Up for the first arrow, down for the second.
            const float tip = i == 0 ? top + h / 4 : bottom - h / 4;
            const float base = i == 0 ? bottom - h / 4 : top + h / 4;
            mark[0] = {left + w / 2, tip};
            mark[1] = {left + w / 4, base};
            mark[2] = {right - w / 4, base};
        }
        else
        {
            // Left for the first arrow, right for the second.
            const float tip = i == 0 ? left + w / 4 : right - w / 4;
            const float base = i == 0 ? right - w / 4 : left + w / 4;
            mark[0] = {tip, top + h / 2};
            mark[1] = {base, top + h / 4};
            mark[2] = {base, bottom - h / 4};
        }
        // The renderer fills triangles of one winding only.
        const float turn = (mark[1].x - mark[0].x) * (mark[2].y - mark[0].y) -
                           (mark[1].y - mark[0].y) * (mark[2].x - mark[0].x);
        // The cross product's sign tells the winding. In an 18 by 18 box the up arrow gives -81
        // and is kept, while the down arrow gives 81 and has its base corners swapped.
        if (turn > 0)
            std::swap(mark[1], mark[2]);
        context->SetColor(kSkinPlainArrowMark);
        context->DrawPrimitives(kKWPrimitive_Triangles, mark, 3);
    }
    context->SetColor(kSkinPlainTrack);
    context->FillRect(axes.Rect(a, 0, length - a, thickness));
    if (mThumbSize <= 0)
        return;
    const KWRect thumb = axes.Rect(a + mThumbOffset, 0, a + mThumbOffset + mThumbSize, thickness);
    if (!enabled)
    {
        context->SetColor(kSkinPlainThumbDisabled);
        context->FillRect(thumb);
    }
    else if (mPressedPart == kKWSkinPartThumb)
        Draw3DBoxColor(context, &thumb, kSkinPlainPressed, false);
    else
        Draw3DBoxColor(context, &thumb,
                       mHotPart == kKWSkinPartThumb ? kSkinPlainHot : kSkinPlainNormal, true);
}

// The interface

bool KWWinSkinScrollbar::cBarPart::SetOrientation(Uint32 orientation)
{
    // An unknown orientation is ignored, yet still reported as success.
    if (orientation > kKWSkinScrollbarVertical)
        return true;
    if (orientation != mBar.mOrientation)
    {
        mBar.mOrientation = Uint8(orientation);
        // Marks the layout stale but leaves the images and the window area alone; a new thickness
        // takes effect at the next SetArea.
        mBar.mDirty |= kDirtySizes | kDirtyThumb;
    }
    return true;
}

bool KWWinSkinScrollbar::cBarPart::GetOrientation(Uint32& out)
{
    out = mBar.mOrientation;
    return true;
}

bool KWWinSkinScrollbar::cBarPart::SetPosition(Sint32 position, bool notify)
{
    return mBar.SetPosition(position, notify);
}

bool KWWinSkinScrollbar::cBarPart::GetPosition(Sint32& out)
{
    out = mBar.mPosition;
    return true;
}

bool KWWinSkinScrollbar::cBarPart::SetMinimum(Sint32 minimum)
{
    mBar._SetRangeValue(mBar.mMinimum, minimum);
    return true;
}

bool KWWinSkinScrollbar::cBarPart::GetMinimum(Sint32& out)
{
    out = mBar.mMinimum;
    return true;
}

bool KWWinSkinScrollbar::cBarPart::SetMaximum(Sint32 maximum)
{
    mBar._SetRangeValue(mBar.mMaximum, maximum);
    return true;
}

bool KWWinSkinScrollbar::cBarPart::GetMaximum(Sint32& out)
{
    out = mBar.mMaximum;
    return true;
}

bool KWWinSkinScrollbar::cBarPart::SetPageSize(Sint32 size)
{
    // A negative page counts as 0, which gives the smallest thumb and track clicks of 1.
    mBar._SetRangeValue(mBar.mPageSize, std::max(size, 0));
    return true;
}

bool KWWinSkinScrollbar::cBarPart::GetPageSize(Sint32& out)
{
    out = mBar.mPageSize;
    return true;
}

bool KWWinSkinScrollbar::cBarPart::SetPageOverlap(Sint32 overlap)
{
    // Affects the next track click and nothing on screen, so no redraw is asked for.
    mBar.mPageOverlap = std::max(overlap, 0);
    return true;
}

bool KWWinSkinScrollbar::cBarPart::GetPageOverlap(Sint32& out)
{
    out = mBar.mPageOverlap;
    return true;
}

bool KWWinSkinScrollbar::cBarPart::SetLineStep(Sint32 step)
{
    // Negative steps become 0, so the arrows can't run backwards; at 0 they do nothing.
    mBar.mLineStep = std::max(step, 0);
    return true;
}

bool KWWinSkinScrollbar::cBarPart::GetLineStep(Sint32& out)
{
    out = mBar.mLineStep;
    return true;
}

bool KWWinSkinScrollbar::cBarPart::SetArrowImage(cIKWBitmap* image)
{
    mBar._SetImage(mBar.mArrowImage, image);
    return true;
}

bool KWWinSkinScrollbar::cBarPart::SetTrackImage(cIKWBitmap* image)
{
    mBar._SetImage(mBar.mTrackImage, image);
    return true;
}

bool KWWinSkinScrollbar::cBarPart::SetThumbImage(cIKWBitmap* image)
{
    mBar._SetImage(mBar.mThumbImage, image);
    return true;
}

// Writes the width, then the height. The sizes are refreshed first, so the answer reflects images
// or an orientation set just before.
bool KWWinSkinScrollbar::cBarPart::GetPreferredSize(Sint32 out[2])
{
    mBar._Sizes();
    out[0] = mBar.mPreferredWidth;
    out[1] = mBar.mPreferredHeight;
    return true;
}
