/*
 * Draws two arrows, optionally beside a number, and turns mouse and key input into clamped changes
 * of one integer. Clicks, repeats and key steps go through _Step to the part's SetValue, which
 * clamps, rebuilds the caption and tells the notify target. The mouse handlers record which part
 * is pressed and which is hovered; OnDraw picks the look of the arrows from these and also runs
 * the repeat timer. Changes of image, font, gutters or placement lead to _ReapplyArea, so that
 * SetArea can enforce the minimum size again.
 */
#include "ui/controls/KWWinSpinner.h"

#include "framework/KWServiceLookups.h"
#include "framework/cIKWLanguageManager.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/KWWinEdgeColors.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWinDrawing.h"
#include "ui/window/KWWinMsg.h"
#include "util/cIKWLanguage.h"
#include "util/cPXString.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>

namespace
{

// Marks a font colour slot as not set. Storing this exact value as a colour is therefore the same
// as clearing the slot.
constexpr Uint32 kSpinnerColorUnset = 0xdeadbeef;
constexpr Uint32 kSpinnerFirstDelayMs = 400;
// Taken off the wait at each repeat until 50 is left: 400, 350, 300 and so on, so seven repeats
// reach the floor.
constexpr Uint32 kSpinnerDelayStepMs = 50;
// Drawn by the font in its own colour.
constexpr Uint32 kSpinnerFontOwnColor = 0x8000000;
// The arrow face when no builder gives one.
constexpr Uint32 kSpinnerDefaultFace = 0xc0c0c0;

// Saturates, so 2147483647 + 5 stays 2147483647 instead of turning negative. Callers must widen to
// Sint64 before adding, or the overflow has already happened.
Sint32 SpinClamp32(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                   std::numeric_limits<Sint32>::max()));
}

} // namespace

// The pointer handed out is to the embedded part, not the window object. Its AddRef and Release
// forward to the window, so it still governs the whole object's life.
cIKWUnknown* KWWinSpinner::Create()
{
    auto* spinner = new KWWinSpinner();
    return static_cast<cIKWWinSpinner*>(spinner->GetSpinnerInterface());
}

KWWinSpinner::KWWinSpinner()
{
    _SetUp();
}

KWWinSpinner::KWWinSpinner(cIKWWinMgr* manager, cKWKeyboardState* context) : KWWin(manager, context)
{
    _SetUp();
}

// Shared by both constructors to fill the font id and colour slots, which have no default in the
// class. Otherwise _DrawText would take leftover memory for real colours.
void KWWinSpinner::_SetUp()
{
    mFontStyleID = kKWFontStyleDefault;
    std::fill(std::begin(mFontColors), std::end(mFontColors), kSpinnerColorUnset);
}

// Names the base Shutdown, so the Hide in this class's own Shutdown is not run during destruction.
KWWinSpinner::~KWWinSpinner()
{
    KWWin::Shutdown();
    mImage.Reset();
    mFontStyle.Reset();
}

bool KWWinSpinner::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinSpinnerIID)
        return KWWin::QueryInterface(iid, out);
    *out = static_cast<cIKWWinSpinner*>(&mPart);
    // The part has no count of its own; a Release through it gives back this reference on the
    // window.
    AddRef();
    return true;
}

// Supplies what the owner did not: the builder's image, and a font if a number field is shown.
// Both go in through the part's setters, so the arrow cells and text height are worked out too. An
// image or font set earlier is kept.
bool KWWinSpinner::Init()
{
    if (IsInitialized())
        return KWWin::Init();
    if (mDigits < 0 || mDigits > 2)
        return false;
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
    {
        if (!mImage)
            mPart.SetImage(builder->GetImage(kKWImageSpinner), nullptr);
        if (!mFontStyle && mDigits != 0)
        {
            cIKWFont* font = builder->GetFontStyle(mFontStyleID);
            mPart.SetFontStyle(font ? font : builder->GetFontStyle(kKWFontStyleDefault));
        }
    }
    if (GetWidth() < 1)
        SetWidth(1);
    if (GetHeight() < 1)
        SetHeight(1);
    // Needed even for an untouched value: SetValue skips a value equal to the current one, so the
    // starting 0 may have no caption yet.
    UpdateText();
    return KWWin::Init();
}

bool KWWinSpinner::Shutdown()
{
    Hide();
    mImage.Reset();
    mFontStyle.Reset();
    return KWWin::Shutdown();
}

// Grows the requested area until arrows, text and gutters fit; left and top stay while right and
// bottom move out. Without an image the arrow size is derived from the area. With one, the cell
// size is fixed and sets a lower limit for the area.
void KWWinSpinner::SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    Sint64 w = Sint64(right) - left;
    Sint64 h = Sint64(bottom) - top;
    const Sint64 textRoom = Sint64(mTextHeight) + 2 * Sint64(mGutterY);
    if (!mImage)
    {
        if (mDigits == 0)
        {
            w = std::max<Sint64>(w, mMinArrowWidth);
            h = std::max<Sint64>(h, mMinArrowWidth);
            mArrowHeight = SpinClamp32(h / 2);
            mArrowWidth = SpinClamp32(w);
        }
        else
        {
            h = std::max(h, textRoom);
            w = std::max<Sint64>(w, Sint64(mMinArrowWidth) + 2 * Sint64(mGutterX));
            mArrowHeight = SpinClamp32(h / 2);
            // Arrows beside a field are half as wide as the window is high, within limits. With
            // the defaults of 8 and 16, a height of 20 gives 10 and a height of 40 gives 16. The
            // inner max keeps the upper bound from falling below the lower one, which std::clamp
            // requires.
            mArrowWidth = SpinClamp32(
                std::clamp<Sint64>(h / 2, mMinArrowWidth, std::max(mMinArrowWidth, mMaxArrowWidth)));
        }
    }
    else if (mDigits == 0)
    {
        w = std::max<Sint64>(w, mArrowWidth);
        h = std::max<Sint64>(h, 2 * Sint64(mArrowHeight));
    }
    else
    {
        w = std::max<Sint64>(w, Sint64(mArrowWidth) + 2 * Sint64(mGutterX));
        h = std::max({h, textRoom, 2 * Sint64(mArrowHeight)});
    }
    const KWRect wanted{left, top, SpinClamp32(Sint64(left) + w), SpinClamp32(Sint64(top) + h)};
    KWRect current;
    GetArea(current);
    // An unchanged area is not passed on, but the arrow sizes have been refreshed by this point,
    // which _ReapplyArea relies on.
    if (!KWRectEquals(wanted, current))
    {
        KWWin::SetArea(wanted.left, wanted.top, wanted.right, wanted.bottom);
        Invalidate();
    }
}

// Uses the present area as a new request, so the window can grow to fit a changed setting but does
// not shrink.
void KWWinSpinner::_ReapplyArea()
{
    KWRect area;
    GetArea(area);
    SetArea(area.left, area.top, area.right, area.bottom);
}

// The sheet is four states wide and two arrows high, so 64 by 32 gives cells of 16 by 16. With no
// image, SetArea works out the arrow size instead.
void KWWinSpinner::_ImageChanged()
{
    if (mImage)
    {
        const KWRect source = (mStyle & kKWWinSpinnerStyleImageRect)
                                  ? mImageRect
                                  : KWRect{0, 0, Sint32(std::min<Uint32>(mImage->GetWidth(), 0xffff)),
                                           Sint32(std::min<Uint32>(mImage->GetHeight(), 0xffff))};
        // The origin is kept in 16 bits, so the rectangle's left and top must lie between 0 and
        // 65535 to survive the cast.
        mCellOriginX = static_cast<Uint16>(source.left);
        mCellOriginY = static_cast<Uint16>(source.top);
        mArrowWidth = SpinClamp32((Sint64(source.right) - source.left) / 4);
        mArrowHeight = SpinClamp32((Sint64(source.bottom) - source.top) / 2);
    }
    _ReapplyArea();
}

// With the auto number flag off the caption is left alone, so an owner can show its own text. The
// grouped format wins over currency, and the plain number is used when neither flag is set, no
// locale is found or the formatter returns false.
void KWWinSpinner::UpdateText()
{
    if (mStyle & kKWWinSpinnerStyleAutoNumber)
    {
        bool done = false;
        if (mStyle & (kKWWinSpinnerStyleComma | kKWWinSpinnerStyleCurrency))
        {
            cIKWLanguageManager* languages = KWGetCachedLanguageManager();
            cIKWLanguage* locale = languages ? languages->GetCurrentCountry(0) : nullptr;
            if (locale)
            {
                cPXString text;
                done = (mStyle & kKWWinSpinnerStyleComma)
                           ? locale->FormatGroupedNumber(Sint64(mValue), text)
                           : locale->FormatCurrency(Sint64(mValue), text, 0);
                if (done)
                    SetCaption(text);
            }
        }
        if (!done)
            SetCaption(cPXString(std::to_string(mValue)));
    }
    Invalidate();
}

// Goes through SetValue so a step gets the range, caption and message handling. At 98 with a step
// of 5 and a maximum of 100, stepping up asks for 103 and lands on 100.
void KWWinSpinner::_Step(Sint32 direction)
{
    // Near the ends of 32 bits the sum saturates before the range clamps it.
    mPart.SetValue(SpinClamp32(Sint64(mValue) + Sint64(direction) * Sint64(mStep)));
}

// The return value tells whether the point is in the window, not whether it is on an arrow: the
// number field gives true with part 0.
bool KWWinSpinner::HitTest(Uint32& part, Sint32 x, Sint32 y)
{
    if (!ContainsPoint(x, y))
    {
        part = 0;
        return false;
    }
    bool inColumn = true;
    if (mDigits == 1)
        inColumn = Sint64(x) >= Sint64(GetWidth()) - mArrowWidth;
    else if (mDigits == 2)
        inColumn = x <= mArrowWidth;
    // In a window 21 high, y from 0 to 9 is the up arrow and 10 to 20 the down arrow.
    part = !inColumn ? 0 : (y < GetHeight() / 2 ? 1 : 2);
    return true;
}

// Acts when the pointer crosses from one part to another. While an arrow is pressed the capture is
// left alone and the wait goes back to 400, so returning to the arrow repeats slowly at first.
bool KWWinSpinner::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    const Uint32 old = mHoverPart;
    HitTest(mHoverPart, x, y);
    if (mHoverPart == old)
        return true;
    if (mPressedPart == 0)
    {
        // The capture is held while the pointer is over an arrow, to see it leave.
        if (mHoverPart == 0)
            ReleaseMouseCapture();
        else
            CaptureMouse();
    }
    else
        mRepeatDelay = kSpinnerFirstDelayMs;
    Invalidate();
    return true;
}

// The first step comes at once; the timer measures the wait for the first repeat. A press on the
// number field leaves mPressedPart at 0 and steps nothing.
bool KWWinSpinner::OnMouseDownL(Sint32 x, Sint32 y, Uint32)
{
    HitTest(mPressedPart, x, y);
    mRepeatDelay = kSpinnerFirstDelayMs;
    mRepeatTimer.Start();
    if (mPressedPart == 1)
        _Step(1);
    else if (mPressedPart == 2)
        _Step(-1);
    Invalidate();
    return true;
}

// Off the arrows the capture is let go here, because OnMouseMove does not release it during a
// press. Over an arrow it is kept for hovering.
bool KWWinSpinner::OnMouseUpL(Sint32, Sint32, Uint32)
{
    mRepeatDelay = kSpinnerFirstDelayMs;
    if (mHoverPart == 0)
        ReleaseMouseCapture();
    mPressedPart = 0;
    Invalidate();
    return true;
}

// Losing the capture ends the press, since the button release may then go elsewhere and the arrow
// would keep repeating.
bool KWWinSpinner::OnCaptureChanged(cIKWWin*, cIKWWin* next)
{
    if (next != static_cast<cIKWWin*>(this))
    {
        mPressedPart = 0;
        mRepeatDelay = kSpinnerFirstDelayMs;
        Invalidate();
    }
    return true;
}

// The four codes handled here are consumed: two jump to the ends of the range and two step. Other
// keys go to the notify target, whose answer is returned.
bool KWWinSpinner::OnKeyDown(Uint32 key, Uint32 flags)
{
    switch (key)
    {
        case 0x23: mPart.SetValue(mMaxValue); return true;
        case 0x24: mPart.SetValue(mMinValue); return true;
        case 0x26: _Step(1); return true;
        case 0x28: _Step(-1); return true;
        default: return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyDown, key, flags, 0);
    }
}

void KWWinSpinner::_DrawText(cIKW2DDrawContext* context, const KWRect& textRect)
{
    cIKWString& caption = GetCaption();
    cIKWBitmap* surface = GetDrawSurface();
    if (!mFontStyle || !surface || caption.Strlen() == 0)
        return;
    // Disabled is tested before hover, so a disabled spinner's number does not light up under the
    // pointer.
    const Uint32 state = !IsEnabled() ? 2 : (mHoverPart != 0 ? 1 : 0);
    const Uint32 stored = mFontColors[state];
    const Uint32 color = stored == kSpinnerColorUnset ? kSpinnerFontOwnColor : MapColorValue(stored);
    // The font writes the surface itself, at the window's place on it.
    const KWRect& place = GetDrawRect();
    const KWRect box{SpinClamp32(Sint64(textRect.left) + place.left),
                     SpinClamp32(Sint64(textRect.top) + place.top),
                     SpinClamp32(Sint64(textRect.right) + place.left),
                     SpinClamp32(Sint64(textRect.bottom) + place.top)};
    if (box.right <= box.left || box.bottom <= box.top)
        return;
    cKWFontDrawScope scope(context);
    mFontStyle->BeginDraw(surface);
    mFontStyle->DrawTextInRect(surface, &box, caption.ToChar(), caption.Strlen(), mAlign, color,
                               kSpinnerFontOwnColor, nullptr, nullptr);
    mFontStyle->EndDraw(surface);
}

bool KWWinSpinner::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    if (context)
    {
        const Sint32 w = GetWidth();
        const Sint32 h = GetHeight();
        const Sint32 aw = mArrowWidth;
        const Sint32 ah = mArrowHeight;
        Sint32 column = 0;
        KWRect field{};
        KWRect textRect{};
        const Sint32 textTop = (h - mTextHeight) / 2;
        if (mDigits == 1)
        {
            // With a width of 80, arrows of 16 and a side gutter of 4, the arrows start at 64, the
            // field spans 0 to 60 and the text 4 to 56.
            column = w - aw;
            field = {0, 0, w - aw - mGutterX, h};
            textRect = {mGutterX, textTop, field.right - mGutterX, textTop + mTextHeight};
        }
        else if (mDigits == 2)
        {
            field = {aw + mGutterX, 0, w, h};
            textRect = {field.left + mGutterX, textTop, w - mGutterX, textTop + mTextHeight};
        }
        if (mDigits != 0 && (mStyle & kKWWinSpinnerStyleOutline))
        {
            KWWinDrawEdges(context, field, mOutlineColors);
            // One pixel off each side keeps the fill from painting over the outline.
            field = {field.left + 1, field.top + 1, field.right - 1, field.bottom - 1};
        }
        if (mDigits != 0 && (mStyle & kKWWinSpinnerStyleFill))
        {
            context->SetColor(0xff000000 | GetFillColorWord());
            context->FillRect(field);
        }
        for (Uint32 arrow = 1; arrow <= 2; ++arrow)
        {
            // Dragging off a held arrow lets it look raised without ending the press.
            const bool pressed = mPressedPart == arrow && mHoverPart == arrow;
            if (mImage)
            {
                // The sheet's columns run disabled, normal, pressed, hovered. Hover needs no arrow
                // held, so dragging from one arrow to the other does not light the second.
                Sint32 sourceColumn = 1;
                if (!IsEnabled())
                    sourceColumn = 0;
                else if (pressed)
                    sourceColumn = 2;
                else if (mPressedPart == 0 && mHoverPart == arrow)
                    sourceColumn = 3;
                const Sint32 sx = mCellOriginX + sourceColumn * aw;
                const Sint32 sy = mCellOriginY + Sint32(arrow - 1) * ah;
                // Centres the cell in its half: with a height of 40 and cells of 16, the arrows
                // start at 2 and 22.
                const Sint32 top = (h / 2 - ah) / 2 + (arrow == 2 ? h / 2 : 0);
                context->DrawBitmap(mImage.get(), {sx, sy, sx + aw, sy + ah},
                                    {column, top, column + aw, top + ah});
            }
            else
            {
                Uint32 face = kSpinnerDefaultFace;
                if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
                    face = UnmapColor(builder->GetColor(kKWColorUIFace)) & 0xffffff;
                // The down box runs to h, not to twice the arrow height, so an odd height leaves
                // no bare row at the bottom.
                const KWRect box = arrow == 1 ? KWRect{column, 0, column + aw, ah}
                                              : KWRect{column, ah, column + aw, h};
                KWDrawBevelBox(context, &box, face, !pressed, 0);
            }
        }
        if (mDigits != 0)
            _DrawText(context, textRect);
    }
    // A held arrow repeats, each wait shorter than the last.
    if (mPressedPart != 0 && mPressedPart == mHoverPart)
    {
        if (mRepeatTimer.GetElapsedTime() > mRepeatDelay)
        {
            // If the value moves, the changed message goes out from inside OnDraw, so a receiver
            // must expect it during drawing.
            _Step(mPressedPart == 1 ? 1 : -1);
            if (mRepeatDelay > kSpinnerDelayStepMs)
                mRepeatDelay -= kSpinnerDelayStepMs;
            mRepeatTimer.Start();
        }
        // The timer is looked at only while drawing, so another draw is requested even when no
        // step was due.
        Invalidate();
    }
    return true;
}

// The interface

bool KWWinSpinner::cSpinnerPart::SetDigits(Sint32 placement)
{
    if (placement < 0 || placement > 2)
        return false;
    // Fetched before the area is applied again, so SetArea knows the text height. Before Init this
    // just notes the id, and Init loads the font.
    if (placement != 0 && !mSpin.mFontStyle)
        SetFontStyleID(mSpin.mFontStyleID);
    mSpin.mDigits = placement;
    mSpin._ReapplyArea();
    return true;
}

bool KWWinSpinner::cSpinnerPart::GetDigits(Sint32& placement)
{
    placement = mSpin.mDigits;
    return true;
}

bool KWWinSpinner::cSpinnerPart::SetStyleFlag(Uint32 mask, bool on)
{
    // The switch below compares the whole mask, so its follow-up work is for one flag at a time; a
    // mask of several bits just changes the bits.
    mSpin.mStyle = on ? mSpin.mStyle | mask : mSpin.mStyle & ~mask;
    switch (mask)
    {
        case kKWWinSpinnerStyleOutline:
        case kKWWinSpinnerStyleFill: mSpin.Invalidate(); break;
        case kKWWinSpinnerStyleComma:
            if (on)
                mSpin.mStyle &= ~kKWWinSpinnerStyleCurrency;
            mSpin.UpdateText();
            break;
        case kKWWinSpinnerStyleCurrency:
            if (on)
                mSpin.mStyle &= ~kKWWinSpinnerStyleComma;
            mSpin.UpdateText();
            break;
        case kKWWinSpinnerStyleImageRect: mSpin._ImageChanged(); break;
        default: break;
    }
    return true;
}

// Clamps before comparing, so pushing against the end of the range sends no message. The range
// starts as 0 to 0, so requests end up as 0 until SetRange widens it.
bool KWWinSpinner::cSpinnerPart::SetValue(Sint32 value)
{
    // The maximum wins when the range is upside down.
    if (value < mSpin.mMinValue)
        value = mSpin.mMinValue;
    // With a range of 10 to 5, a value of 7 is raised to 10 and then lowered to 5.
    if (value > mSpin.mMaxValue)
        value = mSpin.mMaxValue;
    if (value == mSpin.mValue)
        return true;
    mSpin.mValue = value;
    mSpin.UpdateText();
    // Sent last, so a receiver that asks for the value already gets the new one.
    mSpin.SendWinMsgFields(mSpin.GetNotifyTarget(), kKWSpinnerChanged, mSpin.GetID(),
                           Uint32(value), 0);
    return true;
}

// Leaves the present value as it is, even outside the new range; the next SetValue brings it in.
bool KWWinSpinner::cSpinnerPart::SetRange(Sint32 lowest, Sint32 highest)
{
    mSpin.mMinValue = lowest;
    mSpin.mMaxValue = highest;
    return true;
}

bool KWWinSpinner::cSpinnerPart::GetRange(Sint32& lowest, Sint32& highest)
{
    lowest = mSpin.mMinValue;
    highest = mSpin.mMaxValue;
    return true;
}

// A step of 0 asks for the current value again, and a negative one swaps the directions of the
// arrows.
bool KWWinSpinner::cSpinnerPart::SetStepSize(Sint32 step)
{
    mSpin.mStep = step;
    return true;
}

bool KWWinSpinner::cSpinnerPart::GetStepSize(Sint32& step)
{
    step = mSpin.mStep;
    return true;
}

// The rectangle and its flag must be in place before _ImageChanged reads them.
bool KWWinSpinner::cSpinnerPart::SetImage(cIKWBitmap* image, const KWRect* rect)
{
    mSpin.mImage = image;
    if (rect)
    {
        mSpin.mStyle |= kKWWinSpinnerStyleImageRect;
        mSpin.mImageRect = *rect;
    }
    else
        mSpin.mStyle &= ~kKWWinSpinnerStyleImageRect;
    mSpin._ImageChanged();
    return true;
}

// Keeps the rectangle and its flag, which suits a sheet laid out like the last one.
bool KWWinSpinner::cSpinnerPart::ReplaceImage(cIKWBitmap* image)
{
    mSpin.mImage = image;
    mSpin._ImageChanged();
    return true;
}

bool KWWinSpinner::cSpinnerPart::GetImage(cIKWBitmap*& image)
{
    image = mSpin.mImage.get();
    return true;
}

// Takes effect while the image rectangle flag is on; otherwise it is just stored.
bool KWWinSpinner::cSpinnerPart::SetImageRect(const KWRect& rect)
{
    mSpin.mImageRect = rect;
    mSpin._ImageChanged();
    return true;
}

bool KWWinSpinner::cSpinnerPart::GetImageRect(KWRect& rect)
{
    rect = mSpin.mImageRect;
    return true;
}

bool KWWinSpinner::cSpinnerPart::SetFontStyle(cIKWFont* font)
{
    if (font != mSpin.mFontStyle.get())
    {
        mSpin.mFontStyle = font;
        if (font)
            mSpin.mTextHeight = static_cast<Sint16>(
                std::clamp<Sint32>(font->GetLineHeight(), std::numeric_limits<Sint16>::min(),
                                   std::numeric_limits<Sint16>::max()));
        mSpin._ReapplyArea();
    }
    return true;
}

// An id the builder does not know leaves the present font in place, but is still the id reported
// back.
bool KWWinSpinner::cSpinnerPart::SetFontStyleID(Uint32 id)
{
    mSpin.mFontStyleID = id;
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    if (mSpin.IsInitialized() && builder)
    {
        if (cIKWFont* font = builder->GetFontStyle(id))
            SetFontStyle(font);
    }
    return true;
}

bool KWWinSpinner::cSpinnerPart::GetFontStyleID(Uint32& id)
{
    id = mSpin.mFontStyleID;
    return true;
}

bool KWWinSpinner::cSpinnerPart::SetFontColorRaw(Uint32 state, Uint32 color)
{
    if (state >= std::size(mSpin.mFontColors))
        return false;
    if (mSpin.mFontColors[state] != color)
    {
        mSpin.mFontColors[state] = color;
        mSpin.Invalidate();
    }
    return true;
}

bool KWWinSpinner::cSpinnerPart::SetFontColor(Uint32 state, Uint32 color)
{
    return SetFontColorRaw(state, mSpin.UnmapColor(color));
}

// An unset slot returns false just as a bad index does, and color is not written.
bool KWWinSpinner::cSpinnerPart::GetFontColorRaw(Uint32 state, Uint32& color)
{
    if (state >= std::size(mSpin.mFontColors) || mSpin.mFontColors[state] == kSpinnerColorUnset)
        return false;
    color = mSpin.mFontColors[state];
    return true;
}

bool KWWinSpinner::cSpinnerPart::GetFontColor(Uint32 state, Uint32& color)
{
    Uint32 stored = 0;
    if (!GetFontColorRaw(state, stored))
        return false;
    color = mSpin.MapColorValue(stored);
    return true;
}

bool KWWinSpinner::cSpinnerPart::ResetFontColor(Uint32 state)
{
    return SetFontColorRaw(state, kSpinnerColorUnset);
}

bool KWWinSpinner::cSpinnerPart::SetAlign(Sint32 align)
{
    if (align < 0 || align > 2)
        return false;
    mSpin.mAlign = static_cast<Uint8>(align);
    mSpin.Invalidate();
    return true;
}

bool KWWinSpinner::cSpinnerPart::GetAlign(Sint32& align)
{
    align = mSpin.mAlign;
    return true;
}

// The arguments are cut to 8 bits, so 260 would be stored as 4; pass 0 to 255.
bool KWWinSpinner::cSpinnerPart::SetGutters(Sint32 x, Sint32 y)
{
    mSpin.mGutterX = static_cast<Uint8>(x);
    mSpin.mGutterY = static_cast<Uint8>(y);
    mSpin._ReapplyArea();
    return true;
}

bool KWWinSpinner::cSpinnerPart::GetGutters(Uint8& x, Uint8& y)
{
    x = mSpin.mGutterX;
    y = mSpin.mGutterY;
    return true;
}

bool KWWinSpinner::cSpinnerPart::SetOutlineColors(Uint32 left, Uint32 top, Uint32 right,
                                                  Uint32 bottom)
{
    KWWinStoreEdgeColors(mSpin, mSpin.mOutlineColors, left, top, right, bottom);
    return true;
}

bool KWWinSpinner::cSpinnerPart::GetOutlineColors(Uint32& left, Uint32& top, Uint32& right,
                                                  Uint32& bottom)
{
    KWWinReadEdgeColors(mSpin, mSpin.mOutlineColors, left, top, right, bottom);
    return true;
}

bool KWWinSpinner::cSpinnerPart::SetOutlineColorRaw(Uint32 index, const Uint32* color)
{
    if (index >= std::size(mSpin.mOutlineColors) || !color)
        return false;
    mSpin.mOutlineColors[index] = *color;
    mSpin.Invalidate();
    return true;
}

bool KWWinSpinner::cSpinnerPart::GetOutlineColorRaw(Uint32 index, Uint32& color)
{
    if (index >= std::size(mSpin.mOutlineColors))
        return false;
    color = mSpin.mOutlineColors[index];
    return true;
}
