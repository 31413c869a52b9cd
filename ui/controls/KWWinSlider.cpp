/*
 * Keeps one stored fraction of the range and derives both the thumb and the reported value from
 * it. Mouse handlers turn a point into a fraction through PointToFraction and SetFraction, while
 * SetValue works out its own; both end in _ApplyFraction, which moves the thumb, notifies the
 * target and asks for a redraw. Size and range changes rerun UpdateTrack, which sets the track
 * ends and then places the thumb through UpdateThumbRect. OnDraw only reads these results, so they
 * must be current before it runs.
 */
#include "ui/controls/KWWinSlider.h"

#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/window/KWWinMsg.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// Saturates where a plain cast would wrap: 2147483648 becomes 2147483647. Callers widen one
// operand to Sint64 before adding, otherwise the sum would overflow before it gets here.
Sint32 SliderClamp32(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                   std::numeric_limits<Sint32>::max()));
}

// NaN and anything outside 0..1 would become a wild pixel position.
Float32 SliderSaneFraction(Float32 fraction)
{
    // Tested first because std::clamp would let a NaN through: its comparisons with NaN are all
    // false.
    if (std::isnan(fraction))
        return 0.0f;
    return std::clamp(fraction, 0.0f, 1.0f);
}

} // namespace

cIKWUnknown* KWWinSlider::Create()
{
    return static_cast<cIKWWin*>(new KWWinSlider());
}

KWWinSlider::KWWinSlider()
{
    _SetUp();
}

KWWinSlider::KWWinSlider(cIKWWinMgr* manager, cKWKeyboardState* context) : KWWin(manager, context)
{
    _SetUp();
}

void KWWinSlider::_SetUp()
{
    // A slider never takes the keyboard focus.
    SetFlagsWord(GetFlagsWord() & ~kKWWinFlagAcceptFocus);
    // Also computes the first track and thumb. Virtual calls made during construction stop at this
    // class, so a derived override is not reached here.
    KWWinSlider::SetArea(0, 0, 32, 96);
}

KWWinSlider::~KWWinSlider()
{
    mImage.Reset();
}

bool KWWinSlider::QueryInterface(Uint32 iid, void** out)
{
    // The slider interface is answered by the nested part, but the reference is counted on the
    // window, which the part forwards to. The out pointer is written without a test.
    if (iid != kKWWinSliderIID)
        return KWWin::QueryInterface(iid, out);
    *out = static_cast<cIKWWinSlider*>(&mSliderPart);
    AddRef();
    return true;
}

bool KWWinSlider::Init()
{
    // Repeats the track computation once the object is complete, so overrides of the thumb and
    // track methods now take effect.
    if (!IsInitialized())
        UpdateTrack();
    return KWWin::Init();
}

bool KWWinSlider::Shutdown()
{
    mImage.Reset();
    return KWWin::Shutdown();
}

void KWWinSlider::SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    // With an image the thickness is always the image cell's.
    if (mImage)
    {
        if (mDirection == kKWSliderVertical)
            right = SliderClamp32(Sint64(left) + mImageCell.right - mImageCell.left);
        else if (mDirection == kKWSliderHorizontal)
            bottom = SliderClamp32(Sint64(top) + mImageCell.bottom - mImageCell.top);
    }
    // The base must store the area first, since UpdateTrack reads it back through GetWidth and
    // GetHeight.
    KWWin::SetArea(left, top, right, bottom);
    UpdateTrack();
}

Sint32 KWWinSlider::GetValue()
{
    // Adding 0.5 before truncating rounds to the nearest step: with a range of 0 to 32, a fraction
    // of 0.26 gives 8.82 and so 8.
    const double value =
        double(mMinValue) + std::trunc(double(GetRangeWidth()) * mFraction + 0.5);
    return SliderClamp32(Sint64(std::clamp(value, -4e18, 4e18)));
}

bool KWWinSlider::SetValue(Sint32 value)
{
    // Set while the target is being notified, so a handler that sets the value again gets false
    // and cannot recurse. Each early return below has to clear it, or the slider would refuse
    // every later change.
    if (mInValueChange)
        return false;
    mInValueChange = 1;
    if (value == GetValue())
    {
        mInValueChange = 0;
        return false;
    }
    // The minimum is applied last, so it wins if the maximum lies below it.
    if (value > mMaxValue)
        value = mMaxValue;
    if (value < mMinValue)
        value = mMinValue;
    // An empty range keeps the thumb at the start instead of dividing by zero.
    const Sint64 range = GetRangeWidth();
    // The distance from the minimum over the width: 20 in a range of 10 to 50 gives 10 / 40 =
    // 0.25.
    const double fraction = range == 0 ? 0.0 : double(Sint64(value) - mMinValue) / double(range);
    _ApplyFraction(SliderSaneFraction(Float32(fraction)));
    return true;
}

bool KWWinSlider::SetFraction(Float32 fraction)
{
    if (mInValueChange)
        return false;
    mInValueChange = 1;
    // Compared before cleaning, so a NaN is never equal; it goes on and is stored as 0.
    if (fraction == mFraction)
    {
        mInValueChange = 0;
        return false;
    }
    _ApplyFraction(SliderSaneFraction(fraction));
    return true;
}

void KWWinSlider::_ApplyFraction(Float32 fraction)
{
    // The fraction and thumb are updated before the notification so that the handler reads the new
    // state. The guard is lifted only after the target has returned.
    mFraction = fraction;
    UpdateThumbRect();
    Notify(kKWSliderChanged);
    mInValueChange = 0;
    Invalidate();
}

void KWWinSlider::Notify(Uint32 code)
{
    SendWinMsgFields(GetNotifyTarget(), kKWWinMsgNotify, code, GetID(), 0);
}

void KWWinSlider::SetMinValue(Sint32 value)
{
    // The fraction stays and the value moves with the range, without a notification. At a fraction
    // of 0.25, widening 0 to 32 into 0 to 64 turns a value of 8 into 16.
    mMinValue = value;
    UpdateTrack();
    Invalidate();
}

void KWWinSlider::SetMaxValue(Sint32 value)
{
    mMaxValue = value;
    UpdateTrack();
    Invalidate();
}

Sint32 KWWinSlider::GetThumbWidth()
{
    // Without an image the thumb is a square whose side is the slider's thickness.
    if (mImage)
        return SliderClamp32(Sint64(mImageCell.right) - mImageCell.left);
    return mDirection == kKWSliderHorizontal ? GetHeight() : GetWidth();
}

Sint32 KWWinSlider::GetThumbHeight()
{
    if (mImage)
        return SliderClamp32(Sint64(mImageCell.bottom) - mImageCell.top);
    return mDirection == kKWSliderHorizontal ? GetHeight() : GetWidth();
}

void KWWinSlider::UpdateTrack()
{
    if (mDirection == kKWSliderHorizontal)
    {
        // The track holds positions of the thumb's left or top edge, so the thumb's own length is
        // taken off. A plain vertical slider of 32 by 96 has a 32 pixel thumb and runs from 64 up
        // to 0.
        mTrackStart = 0;
        mTrackEnd = SliderClamp32(Sint64(GetWidth()) - GetThumbWidth());
    }
    else if (mDirection == kKWSliderVertical)
    {
        // The minimum is at the bottom: the thumb rises as the value grows.
        mTrackStart = SliderClamp32(Sint64(GetHeight()) - GetThumbHeight());
        mTrackEnd = 0;
    }
    UpdateThumbRect();
    Invalidate();
}

void KWWinSlider::UpdateThumbRect()
{
    const Float32 fraction = SliderSaneFraction(mFraction);
    // An empty range pins the thumb to the start whatever the fraction is. Otherwise the signed
    // track length is scaled: from 64 to 0 at 0.25, the position is 64 - 16 = 48.
    if (mMaxValue == mMinValue)
        mThumbPosition = mTrackStart;
    else
        mThumbPosition = SliderClamp32(
            Sint64(mTrackStart) +
            Sint64(std::trunc(double(Sint64(mTrackEnd) - mTrackStart) * fraction)));
    const Sint32 thumbWidth = GetThumbWidth();
    const Sint32 thumbHeight = GetThumbHeight();
    if (mDirection == kKWSliderHorizontal)
    {
        mThumbRect.left = mThumbPosition;
        mThumbRect.right = SliderClamp32(Sint64(mThumbPosition) + thumbWidth);
        // Across the track the thumb is centred in the window.
        mThumbRect.top = GetHeight() / 2 - thumbHeight / 2;
        mThumbRect.bottom = SliderClamp32(Sint64(mThumbRect.top) + thumbHeight);
    }
    else if (mDirection == kKWSliderVertical)
    {
        mThumbRect.left = GetWidth() / 2 - thumbWidth / 2;
        mThumbRect.right = SliderClamp32(Sint64(mThumbRect.left) + thumbWidth);
        mThumbRect.top = mThumbPosition;
        mThumbRect.bottom = SliderClamp32(Sint64(mThumbPosition) + thumbHeight);
    }
}

bool KWWinSlider::PointToFraction(Float32& out, Sint32 x, Sint32 y)
{
    // The pointer holds the thumb by its centre.
    Sint64 p = mDirection == kKWSliderHorizontal ? Sint64(x) - GetThumbWidth() / 2
                                                 : Sint64(y) - GetThumbHeight() / 2;
    const Sint64 low = std::min(mTrackStart, mTrackEnd);
    const Sint64 high = std::max(mTrackStart, mTrackEnd);
    p = std::clamp(p, low, high);
    // Negative on a vertical track, as is the numerator, so the quotient stays within 0 to 1. On
    // the track from 64 to 0 with a 32 pixel thumb, y = 64 gives p = 48 and -16 / -64 = 0.25.
    const Sint64 length = Sint64(mTrackEnd) - mTrackStart;
    // A track of no length has only its start.
    out = length == 0 ? 0.0f : Float32(double(p - mTrackStart) / double(length));
    return true;
}

bool KWWinSlider::OnMouseDownL(Sint32 x, Sint32 y, Uint32)
{
    // The drag lives on the mouse capture: without it the press is refused, and moves and releases
    // are ignored. A press on the track moves the thumb there at once.
    if (!CaptureMouse())
        return false;
    Float32 fraction = 0;
    PointToFraction(fraction, x, y);
    SetFraction(fraction);
    return true;
}

bool KWWinSlider::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    if (!HasMouseCapture())
        return false;
    Float32 fraction = 0;
    PointToFraction(fraction, x, y);
    SetFraction(fraction);
    return true;
}

bool KWWinSlider::OnMouseUpL(Sint32 x, Sint32 y, Uint32)
{
    if (!HasMouseCapture())
        return false;
    // The last position is applied before the release is reported, so a change notification comes
    // first. The release is sent even if the value did not move.
    ReleaseMouseCapture();
    Float32 fraction = 0;
    PointToFraction(fraction, x, y);
    SetFraction(fraction);
    Notify(kKWSliderReleased);
    return true;
}

bool KWWinSlider::OnKeyDown(Uint32 key, Uint32 flags)
{
    // Keys are handed to the notify target, and its answer becomes the result.
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyDown, key, flags, 0);
}

bool KWWinSlider::OnKeyUp(Uint32 key, Uint32 flags)
{
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyUp, key, flags, 0);
}

bool KWWinSlider::SetImage(cIKWBitmap* image, const KWRect* rect)
{
    mImage = image;
    if (!image)
        mImageCell = {0, 0, 16, 16};
    else
    {
        // The strip holds four equal cells along the slider's direction, and mImageCell keeps the
        // first. A horizontal strip 66 wide gives cells of 16, leaving the last 2 pixels unused.
        // Without a rectangle the whole bitmap is the strip.
        const KWRect source =
            rect ? *rect
                 : KWRect{0, 0, Sint32(std::min<Uint32>(image->GetWidth(), 0x7fffffff)),
                          Sint32(std::min<Uint32>(image->GetHeight(), 0x7fffffff))};
        mImageCell = source;
        if (mDirection == kKWSliderHorizontal)
            mImageCell.right = SliderClamp32(Sint64(source.left) +
                                             (Sint64(source.right) - source.left) / 4);
        else
            mImageCell.bottom = SliderClamp32(Sint64(source.top) +
                                              (Sint64(source.bottom) - source.top) / 4);
    }
    // The window takes the cell's thickness, or 16 once the image is removed.
    if (mDirection == kKWSliderHorizontal)
        SetHeight(SliderClamp32(Sint64(mImageCell.bottom) - mImageCell.top));
    else if (mDirection == kKWSliderVertical)
        SetWidth(SliderClamp32(Sint64(mImageCell.right) - mImageCell.left));
    else
        return false;
    return true;
}

bool KWWinSlider::cSliderPart::GetImage(cIKWBitmap*& image, KWRect& cell)
{
    // Hands out the plain pointer without an AddRef for the caller; it is null when no image is
    // set.
    image = mSlider.mImage.get();
    cell = mSlider.mImageCell;
    return true;
}

bool KWWinSlider::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    if (!context)
        return true;
    // The context's origin is the window's corner.
    const Sint32 w = GetWidth();
    const Sint32 h = GetHeight();
    const bool horizontal = mDirection == kKWSliderHorizontal;
    if (!mImage)
    {
        // The track line and thumb use the inverse of the fill colour, at full alpha: 0x202020 is
        // paired with 0xdfdfdf.
        const Uint32 fill = GetFillColorWord() & 0xffffff;
        context->SetColor(0xff000000 | fill);
        context->FillRect({0, 0, w, h});
        context->SetColor(0xff000000 | (~fill & 0xffffff));
        if (horizontal)
            context->DrawLine(0, h / 2, w, h / 2);
        else
            context->DrawLine(w / 2, 0, w - w / 2, h - 1);
        context->FillRect(mThumbRect);
        return true;
    }
    const Sint32 cw = mImageCell.right - mImageCell.left;
    const Sint32 ch = mImageCell.bottom - mImageCell.top;
    // Cell k lies k cell sizes further along the strip: 0 and 2 are the track's ends, 1 is tiled
    // between them and 3 is the thumb.
    auto cell = [&](Sint32 k) {
        KWRect r = mImageCell;
        const Sint32 dx = horizontal ? k * cw : 0;
        const Sint32 dy = horizontal ? 0 : k * ch;
        return KWRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    };
    context->DrawBitmap(mImage.get(), cell(0), {0, 0, cw, ch});
    if (horizontal)
    {
        context->DrawBitmapTiled(mImage.get(), cell(1), {cw, 0, w - cw, ch}, 0, 0);
        context->DrawBitmap(mImage.get(), cell(2), {w - cw, 0, w, ch});
    }
    else
    {
        context->DrawBitmapTiled(mImage.get(), cell(1), {0, ch, cw, h - ch}, 0, 0);
        context->DrawBitmap(mImage.get(), cell(2), {0, h - ch, cw, h});
    }
    // Drawn last so that it covers the track.
    context->DrawBitmap(mImage.get(), cell(3),
                        {mThumbRect.left, mThumbRect.top, mThumbRect.left + cw,
                         mThumbRect.top + ch});
    return true;
}
