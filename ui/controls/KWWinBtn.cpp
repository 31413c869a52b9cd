/*
 * Runs a push button, toggle, check box or label from window messages and draws it from an image
 * strip, a bevel or a small tick box. State sits in one flag word that the input handlers change
 * through SetBtnFlag, which posts a notification and lays out again. UpdateLayout chooses the
 * strip frame and the caption's place, and OnDraw only reads them, so a change of size, font,
 * caption or state has to pass through UpdateLayout before it shows. A click is settled between
 * _Press and _Release with the mouse captured, and the space key feeds the same path.
 */
#include "ui/controls/KWWinBtn.h"

#include "audio/cISndEventMessage.h"
#include "audio/cISndEventService.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/KWTickMessage.h"
#include "framework/cIKWTickMessageServer.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWinDrawing.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/KWToolTipRequest.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cIKWString.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{

// Means no upper bound in the size hints, and caps the widths and heights handed to the font.
constexpr Sint32 kBtnNoLimit = 0x7fffffff;
constexpr Uint32 kBtnKeyReturn = 0x0d;
constexpr Uint32 kBtnKeySpace = 0x20;

Sint32 BtnClamp(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                  std::numeric_limits<Sint32>::max()));
}

// Asked about the full value before BtnClamp16 cuts it, so a caption whose real place is out of
// range can be told from one that fits.
bool BtnFitsInt16(Sint64 value)
{
    return value >= std::numeric_limits<Sint16>::min() &&
           value <= std::numeric_limits<Sint16>::max();
}

Sint16 BtnClamp16(Sint64 value)
{
    return static_cast<Sint16>(std::clamp<Sint64>(value, std::numeric_limits<Sint16>::min(),
                                                  std::numeric_limits<Sint16>::max()));
}

// Frames lie side by side in the strip. The count is never 0, because SetStyle divides by it: a
// strip 96 wide gives standard frames 24 wide and check box frames 12 wide.
Uint32 BtnFrameCount(Uint32 style)
{
    if (style == kKWWinBtnStyleStandard || style == kKWWinBtnStyleToggle)
        return 4;
    return style == kKWWinBtnStyleRadioCheck ? 8 : 1;
}

// A size of zero or less becomes no limit, so an empty measure does not forbid the window any
// size.
Sint32 BtnPositive(Sint32 value)
{
    return value > 0 ? value : kBtnNoLimit;
}

// The side of the box a check box without a picture draws, and the gap to its caption.
constexpr Sint64 kBtnTickBox = 13;
constexpr Sint64 kBtnTickGap = 4;

} // namespace

cIKWUnknown* KWWinBtn::Create()
{
    return static_cast<cIKWWin*>(new KWWinBtn());
}

KWWinBtn::KWWinBtn()
{
    _Construct();
}

KWWinBtn::KWWinBtn(cIKWWinMgr* manager, cKWKeyboardState* context) : KWWin(manager, context)
{
    _Construct();
}

void KWWinBtn::_Construct()
{
    // The base setter is enough here: the override adds work for the visible and enabled flags
    // only.
    KWWin::SetFlag(kKWWinFlagSortable, false);
    SetFillColorPacked(0xffc0c0c0);
}

KWWinBtn::~KWWinBtn()
{
    Shutdown();
}

bool KWWinBtn::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWWinBtnIID)
    {
        *out = static_cast<cIKWWinBtn*>(&mPart);
        AddRef();
        return true;
    }
    if (iid == kKWUnknownIID || iid == kKWWinIID || iid == kKWWinMsgTargetIID)
        return KWWin::QueryInterface(iid, out);
    return false;
}

// Life

bool KWWinBtn::Init()
{
    if (IsInitialized())
        return true;
    KWWin::Init();
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    // A font the client has set stays. One that was only borrowed to measure the caption counts as
    // none and is looked up again.
    if (builder && GetBtnFlag(kKWWinBtnFlagShowCaption) && (!mpFont || mFontForMeasuring))
    {
        // A font borrowed for measuring stays when the builder has no other.
        cIKWFont* font = builder->GetFontStyle(mFontID ? mFontID : kKWFontStyleDefault);
        // Passing even the borrowed font through SetFont matters: that call ends the borrowing and
        // fills the colours still unset.
        SetFont(font ? font : mpFont.get());
    }
    // Without a builder image the style is still standard, but no frame is set up and the button
    // draws itself as a bevel.
    if (mStyle == kKWWinBtnStyleUnset)
    {
        cIKWBitmap* image = builder ? builder->GetImage(kKWImageButton) : nullptr;
        if (image)
            SetStyle(kKWWinBtnStyleStandard, image, image->GetBoundsRef());
        else
            SetStyle(kKWWinBtnStyleStandard, nullptr, nullptr);
    }
    // Comes after font and style, because the size is made from the caption's measure and the
    // frame.
    if (GetBtnFlag(kKWWinBtnFlagAutoSize))
        AutoSize();
    // A sound of 0 is taken as not chosen and gets the default. To silence an event, set it to 0
    // after Init.
    if (builder)
        for (Uint32 event = 0; event < 3; ++event)
            if (mSounds[event] == 0)
                SetSound(event, builder->GetDefaultUISound(event));
    return true;
}

bool KWWinBtn::Shutdown()
{
    if (!IsInitialized())
        return true;
    // The timer's callback works on a plain pointer to this button, so the timer stops before
    // anything is released.
    mBlinkTimer.Stop();
    _HideTip();
    Hide();
    mpImage.Reset();
    mpFont.Reset();
    // With the font gone nothing is borrowed; the next measuring fetches a font anew.
    mFontForMeasuring = false;
    return KWWin::Shutdown();
}

// Window operations

void KWWinBtn::SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    // A right edge left of the left one gives width 0: left 50 and right 30 are stored as 50 and
    // 50. The layout below uses these sizes rather than asking the base.
    const Sint32 width = BtnClamp(std::max<Sint64>(Sint64(right) - left, 0));
    const Sint32 height = BtnClamp(std::max<Sint64>(Sint64(bottom) - top, 0));
    KWWin::SetArea(left, top, BtnClamp(Sint64(left) + width), BtnClamp(Sint64(top) + height));
    UpdateLayout(width, height);
}

Uint32 KWWinBtn::SetFlag(Uint32 mask, bool on)
{
    const Uint32 result = KWWin::SetFlag(mask, on);
    // The extra work is for a mask that names exactly one of these flags; a combined mask only
    // reaches the base.
    if (mask == kKWWinFlagVisible)
        Invalidate();
    else if (mask == kKWWinFlagEnabled)
    {
        // The frame shown depends on the enabled state.
        UpdateLayout(GetWidth(), GetHeight());
        Invalidate();
    }
    return result;
}

void KWWinBtn::SetCaption(const cIKWString& text)
{
    KWWin::SetCaption(text);
    const bool shown = text.Strlen() != 0;
    // The flag is written directly, since SetBtnFlag would lay out once more before the final
    // UpdateLayout. An empty text hides the caption.
    mBtnFlags =
        shown ? mBtnFlags | kKWWinBtnFlagShowCaption : mBtnFlags & ~kKWWinBtnFlagShowCaption;
    if (shown)
        _MeasureCaption();
    UpdateLayout(GetWidth(), GetHeight());
}

void KWWinBtn::SetPosKey(Uint32 key)
{
    KWWin::SetPosKey(key);
    // A copy: the caption is replaced by itself.
    const cPXString caption(GetCaption());
    // Goes through SetCaption for its measuring and layout, which also shows a non-empty caption
    // that had been hidden.
    SetCaption(caption);
}

// Configuration

bool KWWinBtn::SetStyle(Uint32 style, cIKWBitmap* image, const KWRect* rect)
{
    if (style == kKWWinBtnStyleUnset)
        return false;
    mStyle = style;
    if (style == kKWWinBtnStyleLabel)
    {
        // A label has no frame: the image and rectangle passed in are ignored, and the caption
        // gets all the room within the gutters.
        mImageLayout = 0;
        return true;
    }
    if (style > kKWWinBtnStyleRadioCheck)
        return false;
    const Uint32 frames = BtnFrameCount(style);
    // Layout 1 lets the frame fill the button with the caption over it, 2 puts the frame beside
    // the caption, and 0 means no frame.
    mImageLayout = style == kKWWinBtnStyleRadioCheck ? 2 : 1;
    if (style == kKWWinBtnStyleRadioCheck)
        SetBtnFlag(kKWWinBtnFlagShiftCaption, false);
    if (image != mpImage.get())
        mpImage = image;
    // The rectangle spans the whole strip, but only its first frame is kept: 0 to 96 with 4 frames
    // becomes 0 to 24. UpdateLayout steps from there to the frame of the current state.
    if (rect)
        mFrameRect = {rect->left, rect->top,
                      BtnClamp(rect->left + (Sint64(rect->right) - rect->left) / frames),
                      rect->bottom};
    else if (!image)
    {
        // With neither image nor rectangle there is nothing to cut frames from. The style remains
        // set and the plain drawing takes over, although the result is false.
        mImageLayout = 0;
        return false;
    }
    else
        mFrameRect = {0, 0, BtnClamp(Sint64(image->GetWidth()) / frames),
                      BtnClamp(image->GetHeight())};
    return UpdateLayout(GetWidth(), GetHeight());
}

bool KWWinBtn::SetStyleKeepImage(Uint32 style)
{
    // The stored rectangle is one frame, so the strip is rebuilt with the old style's count before
    // SetStyle divides by the new one. A standard frame 24 wide gives a strip of 96, which a check
    // box splits into 8 frames of 12.
    const Sint64 width = Sint64(mFrameRect.right) - mFrameRect.left;
    KWRect full = mFrameRect;
    full.right = BtnClamp(mFrameRect.left + width * BtnFrameCount(mStyle));
    SetStyle(style, mpImage.get(), &full);
    Invalidate();
    return true;
}

bool KWWinBtn::SetImage(cIKWBitmap* image)
{
    SetStyle(mStyle, image, nullptr);
    Invalidate();
    return true;
}

bool KWWinBtn::SetFont(cIKWFont* font)
{
    // A font the caption was only measured with has not yet given its colours.
    if (font == mpFont.get() && !mFontForMeasuring)
        return true;
    mpFont = font;
    mFontForMeasuring = false;
    // Only unset colours are filled: even slots with the font's text colour, odd ones with its
    // background. Colours taken from a first font therefore stay when a second one is set.
    if (font)
        for (Uint32 slot = 0; slot < 6; ++slot)
            if (mColors[slot] == kKWWinBtnColorUnset)
                mColors[slot] = slot % 2 == 0 ? font->GetColor() : font->GetBackColor();
    UpdateLayout(GetWidth(), GetHeight());
    return true;
}

bool KWWinBtn::SetFontID(Uint32 id)
{
    mFontID = id;
    // Before Init, and with no font yet, only the id is kept; Init or the first measuring looks it
    // up.
    if (IsInitialized() || mpFont)
        if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
            SetFont(builder->GetFontStyle(id ? id : kKWFontStyleDefault));
    return true;
}

bool KWWinBtn::GetFontID(Uint32& id) const
{
    if (mFontID == 0)
        return false;
    id = mFontID;
    return true;
}

bool KWWinBtn::SetColor(Uint32 index, Uint32 native)
{
    if (index >= 6)
        return false;
    if (mColors[index] != native)
    {
        mColors[index] = native;
        Invalidate();
    }
    return true;
}

bool KWWinBtn::SetColorRGB(Uint32 index, Uint32 rgb)
{
    return index < 6 && SetColor(index, MapColorValue(rgb));
}

bool KWWinBtn::GetColor(Uint32 index, Uint32& native) const
{
    // An unset slot reports false and leaves the caller's value as it was.
    if (index >= 6 || mColors[index] == kKWWinBtnColorUnset)
        return false;
    native = mColors[index];
    return true;
}

bool KWWinBtn::GetColorRGB(Uint32 index, Uint32& rgb)
{
    Uint32 native = 0;
    if (!GetColor(index, native))
        return false;
    rgb = UnmapColor(native);
    return true;
}

bool KWWinBtn::SetAlign(Uint32 align)
{
    mAlign = align;
    // The two alignments count differently: here 0 is centred, 1 left and 2 right, while the wrap
    // value swaps the first two. Another value leaves the wrap alignment as it was.
    if (align == 0)
        mWrapAlign = 1;
    else if (align == 1)
        mWrapAlign = 0;
    else if (align == 2)
        mWrapAlign = 2;
    UpdateLayout(GetWidth(), GetHeight());
    return true;
}

bool KWWinBtn::SetGutters(Uint32 left, Uint32 top, Uint32 right, Uint32 bottom)
{
    // Gutters are held in one byte each, so only 0 to 255 survive: 260 is stored as 4.
    mGutters[0] = static_cast<Uint8>(left);
    mGutters[1] = static_cast<Uint8>(top);
    mGutters[2] = static_cast<Uint8>(right);
    mGutters[3] = static_cast<Uint8>(bottom);
    UpdateLayout(GetWidth(), GetHeight());
    return true;
}

void KWWinBtn::GetGutters(Uint32& left, Uint32& top, Uint32& right, Uint32& bottom) const
{
    left = mGutters[0];
    top = mGutters[1];
    right = mGutters[2];
    bottom = mGutters[3];
}

bool KWWinBtn::SetTipFlags(Uint32 flags)
{
    mTipFlags = flags;
    return true;
}

bool KWWinBtn::SetTipOffsets(Sint32 x, Sint32 y)
{
    // Held in 16 bits, so offsets from -32768 to 32767 come back unchanged.
    mTipOffsetX = static_cast<Sint16>(x);
    mTipOffsetY = static_cast<Sint16>(y);
    return true;
}

void KWWinBtn::GetTipOffsets(Sint32& x, Sint32& y) const
{
    x = mTipOffsetX;
    y = mTipOffsetY;
}

bool KWWinBtn::SetTipColor(Uint32 index, Uint8 red, Uint8 green, Uint8 blue)
{
    if (index >= 3)
        return false;
    // Packed with red highest: 0x12, 0x34 and 0x56 become 0x123456, and GetTipColor takes them
    // apart by the same shifts.
    mTipColors[index] = (Uint32(red) << 16) | (Uint32(green) << 8) | blue;
    return true;
}

bool KWWinBtn::GetTipColor(Uint32 index, Uint8& red, Uint8& green, Uint8& blue) const
{
    if (index >= 3)
        return false;
    red = static_cast<Uint8>(mTipColors[index] >> 16);
    green = static_cast<Uint8>(mTipColors[index] >> 8);
    blue = static_cast<Uint8>(mTipColors[index]);
    return true;
}

bool KWWinBtn::SetSound(Uint32 event, Uint32 soundId)
{
    if (event >= 3)
        return false;
    mSounds[event] = soundId;
    return true;
}

Uint32 KWWinBtn::GetSound(Uint32 event) const
{
    return event < 3 ? mSounds[event] : 0;
}

// Layout

Sint32 KWWinBtn::_StateFrame() const
{
    const bool disabled = !const_cast<KWWinBtn*>(this)->IsEnabled();
    // An odd count shows the lit frame. That includes -1, whose remainder is -1, so an endless
    // blink between -1 and -2 alternates too.
    const bool lit = mBlinkCount % 2 != 0;
    const bool pressed = GetBtnFlag(kKWWinBtnFlagPressed);
    const bool hilited = GetBtnFlag(kKWWinBtnFlagHilited);
    const bool checked = GetBtnFlag(kKWWinBtnFlagToggle);
    // In a strip of four, 0 is disabled, 1 normal, 2 pressed and 3 hilited or lit. The order of
    // the tests is the precedence: a disabled button never blinks, and a press hides the hilite.
    if (mImageLayout == 1)
    {
        if (disabled)
            return 0;
        if (lit)
            return 3;
        if (pressed || (checked && mStyle == kKWWinBtnStyleToggle))
            return 2;
        return hilited ? 3 : 1;
    }
    // Eight frames come in pairs, checked before unchecked: normal 0 and 1, hilited 2 and 3,
    // pressed 4 and 5, disabled 6 and 7. An unchecked box that is pressed but not hilited shows 5.
    // Unlike above, the hilite wins over the press.
    const Sint32 unchecked = checked ? 0 : 1;
    if (disabled)
        return 6 + unchecked;
    if (lit || hilited)
        return 2 + unchecked;
    return (pressed ? 4 : 0) + unchecked;
}

bool KWWinBtn::UpdateLayout(Sint32 width, Sint32 height)
{
    Invalidate();
    // Measured first, because every placement below uses the caption's size.
    _MeasureCaption();
    const bool shown = GetBtnFlag(kKWWinBtnFlagShowCaption);
    const Sint64 w = width;
    const Sint64 h = height;
    const KWRect gutterBox{mGutters[0], mGutters[1], BtnClamp(w - mGutters[2]),
                           BtnClamp(h - mGutters[3])};
    // In these cases no picture stands beside the caption, so it is placed within the gutters,
    // less the room for a tick the button draws itself.
    if (mImageLayout == 0 || mImageLayout == 1 || _HasTickBox())
    {
        if (mImageLayout == 1)
        {
            // Moves the source to the state's frame: with frames 24 wide from 0, frame 2 starts at
            // 48.
            mFrameX = BtnClamp(mFrameRect.left + Sint64(_StateFrame()) *
                                                     (Sint64(mFrameRect.right) - mFrameRect.left));
            mImageX = mImageY = 0;
        }
        if (shown && _HasTick())
        {
            // Keeps 13 + 4 = 17 pixels free on the tick's side, which is the right for alignment 1
            // and the left otherwise. In a button 100 wide without gutters the caption gets 17 to
            // 100.
            KWRect beside = gutterBox;
            if (mAlign == 1)
                beside.right = BtnClamp(Sint64(beside.right) - kBtnTickBox - kBtnTickGap);
            else
                beside.left = BtnClamp(Sint64(beside.left) + kBtnTickBox + kBtnTickGap);
            _PlaceCaption(beside);
        }
        else if (shown)
            _PlaceCaption(gutterBox);
        return true;
    }
    const Sint64 fw = Sint64(mFrameRect.right) - mFrameRect.left;
    const Sint64 fh = Sint64(mFrameRect.bottom) - mFrameRect.top;
    mFrameX = BtnClamp(mFrameRect.left + _StateFrame() * fw);
    KWRect box{};
    if (mAlign == 0 || mAlign == 2)
    {
        // The picture stands at the left edge, centred in height: a frame 20 high in a button 30
        // high starts at 5. The caption's box is exactly as large as the caption, so alignments 0
        // and 2 look the same here.
        mImageX = 0;
        mImageY = BtnClamp((h - fh) / 2);
        box = {BtnClamp(mGutters[0] + fw), mGutters[1], BtnClamp(mGutters[0] + fw + mCaptionWidth),
               mGutters[1] + mCaptionHeight};
    }
    else if (mAlign == 1)
    {
        // Mirrored for alignment 1: the picture ends at the right edge and the caption starts at
        // the left gutter.
        mImageX = BtnClamp(w - fw);
        mImageY = BtnClamp((h - fh) / 2);
        box = {mGutters[0], mGutters[1], mGutters[0] + mCaptionWidth, mGutters[1] + mCaptionHeight};
    }
    else
        return false;
    if (shown)
        _PlaceCaption(box);
    return true;
}

void KWWinBtn::_PlaceCaption(const KWRect& box)
{
    const Sint64 left = box.left;
    const Sint64 right = box.right;
    Sint64 x = 0;
    // For a box from 0 to 100 and a caption 40 wide, x is 30 centred, 0 at the left and 60 at the
    // right.
    if (mAlign == 0)
        x = left + (right - mCaptionWidth - left) / 2;
    else if (mAlign == 1)
        x = left;
    else if (mAlign == 2)
        x = right - mCaptionWidth;
    else
    {
        mCaptionX = mCaptionY = 0;
        return;
    }
    // Always centred in height. A caption taller than its box starts above it: 16 high in a box
    // from 0 to 10 gives -3.
    const Sint64 y = box.top + (Sint64(box.bottom) - mCaptionHeight - box.top) / 2;
    mCaptionX = BtnClamp16(x);
    mCaptionY = BtnClamp16(y);
    // Gutters that leave no room, or a place past the stored range, show no caption.
    mCaptionFits =
        box.right >= box.left && box.bottom >= box.top && BtnFitsInt16(x) && BtnFitsInt16(y);
}

void KWWinBtn::_MeasureCaption()
{
    // The layout may need a size before Init has chosen a font. The font is borrowed in the order
    // own id, button style, default style, and marked so that SetFont still treats it as new.
    if (!mpFont)
        if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
        {
            cIKWFont* font = mFontID ? builder->GetFontStyle(mFontID) : nullptr;
            if (!font)
                font = builder->GetFontStyle(kKWFontStyleButton);
            if (!font)
                font = builder->GetFontStyle(kKWFontStyleDefault);
            mpFont = font;
            mFontForMeasuring = font != nullptr;
        }
    if (!mpFont || !GetBtnFlag(kKWWinBtnFlagShowCaption))
    {
        // A hidden caption measures 0, so the hints and the layout give it no room.
        mCaptionWidth = mCaptionHeight = 0;
        return;
    }
    cIKWString& caption = GetCaption();
    const char* text = caption.ToChar();
    const Uint32 length = caption.Strlen();
    KWRect extent{};
    if (!GetBtnFlag(kKWWinBtnFlagWrapCaption))
    {
        mpFont->GetTextExtent(text, length, extent);
        mCaptionWidth = BtnClamp16(Sint64(extent.right) - extent.left);
        mCaptionHeight = BtnClamp16(Sint64(extent.bottom) - extent.top);
        return;
    }
    // The wrapping width comes from the current window, so the caption's height can change with
    // each resize. A check box 100 wide with gutters of 4 and a frame of 16 leaves 76.
    Sint64 available = Sint64(GetWidth()) - mGutters[2] - mGutters[0];
    if (mStyle == kKWWinBtnStyleRadioCheck)
        available -= Sint64(mFrameRect.right) - mFrameRect.left;
    // Held at 0 or more before it turns unsigned; a negative width would otherwise become a huge
    // one and the text would never wrap.
    const Uint32 lines = mpFont->CountLines(
        text, length, static_cast<Uint32>(std::clamp<Sint64>(available, 0, kBtnNoLimit)));
    const Sint64 height = Sint64(mpFont->GetLineHeight()) * lines;
    mCaptionHeight = BtnClamp16(height);
    if (lines <= 1)
    {
        mpFont->GetTextExtent(text, length, extent);
        mCaptionWidth = BtnClamp16(Sint64(extent.right) - extent.left);
    }
    else
        mCaptionWidth = BtnClamp16(mpFont->GetWidthForHeight(
            text, length, static_cast<Uint32>(std::clamp<Sint64>(height, 0, kBtnNoLimit))));
}

// The rectangle serves as four numbers: left and top are the wanted width and height, right and
// bottom the largest ones. It relies on the measures of the last layout.
bool KWWinBtn::GetSizeHints(KWRect& hints)
{
    const Sint64 textW = Sint64(mGutters[0]) + mCaptionWidth + mGutters[2];
    const Sint64 textH = Sint64(mGutters[1]) + mCaptionHeight + mGutters[3];
    const Sint64 fw = Sint64(mFrameRect.right) - mFrameRect.left;
    const Sint64 fh = Sint64(mFrameRect.bottom) - mFrameRect.top;
    const bool shown = GetBtnFlag(kKWWinBtnFlagShowCaption);
    Sint64 width = 0;
    Sint64 height = 0;
    Sint32 maxWidth = kBtnNoLimit;
    Sint32 maxHeight = kBtnNoLimit;
    switch (mStyle)
    {
        case kKWWinBtnStyleLabel:
            width = textW;
            height = textH;
            break;
        case kKWWinBtnStyleStandard:
        case kKWWinBtnStyleToggle:
            width = fw;
            height = fh;
            if (shown)
            {
                // A wrapped caption keeps the present width, because its height was counted for
                // just that width.
                width = GetBtnFlag(kKWWinBtnFlagWrapCaption) ? GetWidth() : std::max(textW, fw);
                height = std::max(textH, fh);
            }
            break;
        case kKWWinBtnStyleRadioCheck:
            if (_HasTickBox())
            {
                // The tick, the gap and the text in a row: a text 40 wide with its gutters gives
                // 13 + 4 + 40 = 57. Only the height gets an upper limit, so the box may be made
                // wider.
                width = kBtnTickBox + (shown ? kBtnTickGap + textW : 0);
                height = shown ? std::max(kBtnTickBox, textH) : kBtnTickBox;
                maxHeight = BtnPositive(BtnClamp(height));
            }
            else if (shown)
            {
                width = fw + textW;
                height = std::max(fh, textH);
                maxHeight = BtnPositive(BtnClamp(height));
            }
            else
            {
                width = fw;
                height = fh;
                // A bare picture gains nothing from more room, so its own size is also the limit,
                // unless that size is 0.
                maxWidth = BtnPositive(BtnClamp(fw));
                maxHeight = BtnPositive(BtnClamp(fh));
            }
            break;
        default:
            if (mpImage)
            {
                width = shown ? std::max<Sint64>(fw, mCaptionWidth) : fw;
                height = shown ? std::max<Sint64>(fh, mCaptionHeight) : fh;
            }
            else if (shown)
            {
                width = mCaptionWidth;
                height = mCaptionHeight;
            }
            else
            {
                width = GetWidth();
                height = GetHeight();
            }
            // Other styles are held at exactly the wanted size, and their captions count without
            // gutters.
            maxWidth = BtnPositive(BtnClamp(width));
            maxHeight = BtnPositive(BtnClamp(height));
            break;
    }
    hints = {BtnClamp(width), BtnClamp(height), maxWidth, maxHeight};
    return true;
}

bool KWWinBtn::AutoSize()
{
    KWRect hints{};
    GetSizeHints(hints);
    // Hints of 0 by 0 leave the window as it is instead of shrinking it to nothing.
    if (hints.left != 0 || hints.top != 0)
        SetSize(hints.left, hints.top);
    return true;
}

// Drawing

bool KWWinBtn::OnDraw()
{
    // The context's origin is the window's corner.
    const KWRect& place = GetDrawRect();
    const KWRect local{0, 0, BtnClamp(Sint64(place.right) - place.left),
                       BtnClamp(Sint64(place.bottom) - place.top)};
    // The caption comes last so that it lies over the image or the bevel.
    if (mpImage)
        _DrawImage(local);
    else
        _DrawPlain(local);
    if (GetBtnFlag(kKWWinBtnFlagShowCaption))
        _DrawCaption();
    return true;
}

void KWWinBtn::_DrawImage(const KWRect& local)
{
    cIKW2DDrawContext* context = GetDrawContext();
    if (!context)
        return;
    const Sint64 fw = Sint64(mFrameRect.right) - mFrameRect.left;
    const Sint64 fh = Sint64(mFrameRect.bottom) - mFrameRect.top;
    const KWRect source{mFrameX, mFrameRect.top, BtnClamp(mFrameX + fw),
                        BtnClamp(mFrameRect.top + fh)};
    // A button sized to its bare picture is copied one to one, as is one just as wide as its
    // frame.
    const bool stretch = !GetBtnFlag(kKWWinBtnFlagAutoSize) || GetBtnFlag(kKWWinBtnFlagShowCaption);
    // A frame too small for three cells each way is drawn as it is.
    if (stretch && local.right != fw && mStyle != kKWWinBtnStyleRadioCheck && fw >= 3 && fh >= 3)
    {
        // The corner cell is a third of the frame each way: a 24 by 21 frame has corners of 8 by
        // 7. It starts at the state's frame, not at the strip's left.
        const KWRect corner{mFrameX, mFrameRect.top, BtnClamp(mFrameX + fw / 3),
                            BtnClamp(mFrameRect.top + fh / 3)};
        KWDrawImageNineGrid(context, mpImage.get(), &corner, &local, true);
        return;
    }
    context->DrawBitmap(mpImage.get(), source,
                        {mImageX, mImageY, BtnClamp(mImageX + fw), BtnClamp(mImageY + fh)});
}

void KWWinBtn::_DrawPlain(const KWRect& local)
{
    cIKW2DDrawContext* context = GetDrawContext();
    // Comes before the test for no fill, so a check box keeps its box even when its background is
    // not painted.
    if (context && _HasTickBox())
    {
        _DrawTickBox(local);
        return;
    }
    if (!context || GetBtnFlag(kKWWinBtnFlagNoFill))
        return;
    const bool pressed = GetBtnFlag(kKWWinBtnFlagPressed);
    bool raised = true;
    if (mStyle == kKWWinBtnStyleStandard)
        raised = !pressed;
    else if (mStyle == kKWWinBtnStyleToggle || mStyle == kKWWinBtnStyleRadioCheck)
        raised = !pressed && !GetBtnFlag(kKWWinBtnFlagToggle);
    KWDrawBevelBox(context, &local, GetFillColorWord() & 0xffffff, raised, 1);
    if (GetBtnFlag(kKWWinBtnFlagHilited))
    {
        // One pixel further in, so the hilite does not cover the bevel's edge.
        const KWRect inset{local.left + 1, local.top + 1, local.right - 1, local.bottom - 1};
        KWDrawFrameRect(context, &inset, 0xffffffff, 1);
    }
    // A switch that is on says so with a tick beside its caption, not with its bevel alone.
    if (_HasTick() && GetBtnFlag(kKWWinBtnFlagToggle))
    {
        const KWRect box =
            _TickBoxRect(Sint64(local.right) - local.left, Sint64(local.bottom) - local.top);
        if (box.right - box.left >= 5)
            _DrawTick(box, IsEnabled() ? 0xff202020u : 0xff8c8c8cu);
    }
}

KWRect KWWinBtn::_TickBoxRect(Sint64 width, Sint64 height) const
{
    // The box shrinks with a small window: a height of 9 gives a side of 9. Its place must match
    // the room UpdateLayout keeps free beside the caption, at the right for alignment 1 and at the
    // left otherwise.
    const Sint64 side = std::min({kBtnTickBox, width, height});
    const Sint64 top = (height - side) / 2;
    const Sint64 left = mAlign == 1 ? width - mGutters[2] - side : mGutters[0];
    return {BtnClamp(left), BtnClamp(top), BtnClamp(left + side), BtnClamp(top + side)};
}

void KWWinBtn::_DrawTickBox(const KWRect& local)
{
    cIKW2DDrawContext* context = GetDrawContext();
    const KWRect box =
        _TickBoxRect(Sint64(local.right) - local.left, Sint64(local.bottom) - local.top);
    if (box.right - box.left < 5)
        return;
    const bool enabled = IsEnabled();
    context->SetColor(enabled ? 0xffffffffu : 0xffd4d4d4u);
    context->FillRect(box);
    const Uint32 ink = enabled ? 0xff202020u : 0xff8c8c8cu;
    // The hilite colours the frame alone; the tick keeps the ink of the enabled or disabled state.
    KWDrawFrameRect(context, &box, GetBtnFlag(kKWWinBtnFlagHilited) ? 0xff000080u : ink, 1);
    if (GetBtnFlag(kKWWinBtnFlagToggle))
        _DrawTick(box, ink);
}

void KWWinBtn::_DrawTick(const KWRect& box, Uint32 ink)
{
    cIKW2DDrawContext* context = GetDrawContext();
    // Down from the left third to the foot, then up to the far corner, two wide.
    const Sint32 l = box.left + 3, t = box.top + 3, r = box.right - 4, b = box.bottom - 4;
    // For a box from 0 to 13 the corners are l = t = 3 and r = b = 9, and the foot is at 5, 9. The
    // strokes run from 3, 6 to 5, 9 and on to 9, 3, then once more one pixel lower.
    const Sint32 mx = l + (r - l) / 3, my = b;
    context->SetColor(ink);
    for (Sint32 shift = 0; shift < 2; ++shift)
    {
        context->DrawLine(l, t + (b - t) / 2 + shift, mx, my + shift);
        context->DrawLine(mx, my + shift, r, t + shift);
    }
}

void KWWinBtn::_DrawCaption()
{
    cIKWBitmap* surface = GetDrawSurface();
    if (!mpFont || !surface || !mCaptionFits)
        return;
    // Colours come in pairs of text and background: 0 and 1 normal, 2 and 3 hilited, 4 and 5
    // disabled. Disabled is tested first and wins over a hilite.
    Uint32 slot = 0;
    if (!IsEnabled())
        slot = 4;
    else if (GetBtnFlag(kKWWinBtnFlagHilited))
        slot = 2;
    const Uint32 color = mColors[slot];
    const Uint32 back = mColors[slot + 1];
    // A pressed caption moves one pixel right and down, if the button asks for it.
    const Sint64 shift =
        GetBtnFlag(kKWWinBtnFlagShiftCaption) && GetBtnFlag(kKWWinBtnFlagPressed) ? 1 : 0;
    const KWRect& buffer = GetDrawRect();
    // The caption's place is relative to the window, but the font draws straight on the surface,
    // so the window's corner there is added.
    const Sint64 x = Sint64(buffer.left) + mCaptionX + shift;
    const Sint64 y = Sint64(buffer.top) + mCaptionY + shift;
    cIKWString& caption = GetCaption();
    // The font writes the surface's pixels itself, past the context's renderer.
    const cKWFontDrawScope external(GetDrawContext());
    mpFont->BeginDraw(surface);
    if (!GetBtnFlag(kKWWinBtnFlagWrapCaption))
        mpFont->DrawText(surface, BtnClamp(x), BtnClamp(y), caption.ToChar(), caption.Strlen(),
                         color, back, &buffer, nullptr);
    else
    {
        // A wrapped caption too tall for the button starts at its top edge, which keeps the first
        // line in view; a single line stays centred and is cut at both ends.
        const KWRect box{BtnClamp(x), BtnClamp(std::max<Sint64>(y, buffer.top)),
                         BtnClamp(x + mCaptionWidth), BtnClamp(y + mCaptionHeight)};
        mpFont->DrawTextInRect(surface, &box, caption.ToChar(), caption.Strlen(), mWrapAlign, color,
                               back, &buffer, nullptr);
    }
    mpFont->EndDraw(surface);
}

// Flags and notifications

bool KWWinBtn::SetBtnFlag(Uint32 mask, bool on)
{
    const Uint32 flags = on ? mBtnFlags | mask : mBtnFlags & ~mask;
    // Nothing is posted or laid out when the flags stay the same, so callers such as _Release and
    // OnCaptureChanged can clear a flag without first testing it.
    if (flags == mBtnFlags)
        return true;
    mBtnFlags = flags;
    Uint32 code = 0;
    // Only these three states are reported, and only when the mask is exactly that flag.
    if (mask == kKWWinBtnFlagToggle)
        code = kKWWinBtnMsgCheckChanged;
    else if (mask == kKWWinBtnFlagPressed)
        code = kKWWinBtnMsgPressChanged;
    else if (mask == kKWWinBtnFlagHilited)
        code = kKWWinBtnMsgHiliteChanged;
    if (code)
        PostWinMsgFields(GetNotifyTarget(), kKWWinMsgNotify, code, GetID(), on ? 1 : 0);
    // State flags change the frame and the caption flags its measure, so both need a layout. The
    // auto-size flag is laid out too, but the window is resized only by AutoSize.
    if (code || mask == kKWWinBtnFlagShowCaption || mask == kKWWinBtnFlagAutoSize ||
        mask == kKWWinBtnFlagWrapCaption)
        UpdateLayout(GetWidth(), GetHeight());
    else if (mask == kKWWinBtnFlagRedraw)
        Invalidate();
    return true;
}

bool KWWinBtn::NotifyClick()
{
    // Carries the toggle state at the time of the click; after _Click that is the new one.
    PostWinMsgFields(GetNotifyTarget(), kKWWinMsgNotify, kKWWinBtnMsgClicked, GetID(),
                     GetBtnFlag(kKWWinBtnFlagToggle) ? 1 : 0);
    return true;
}

bool KWWinBtn::NotifyRightClick()
{
    PostWinMsgFields(GetNotifyTarget(), kKWWinMsgNotify, kKWWinBtnMsgRightClicked, GetID(), 0);
    return true;
}

void KWWinBtn::_PlaySound(Uint32 event)
{
    const Uint32 soundId = GetSound(event);
    if (soundId == 0)
        return;
    cKWRefPtr<cISndEventService> system;
    // Without the sound service the button just stays silent.
    if (!KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, system))
        return;
    cISndEventMessage* sound = nullptr;
    const bool made = system->CreateEvent(1, kSndEventMessageIID, reinterpret_cast<void**>(&sound),
                                          soundId, 0, 0, 0);
    if (made && sound)
        system->DispatchEvent(sound);
    // CreateEvent handed over a reference, which is given back whether or not the sound was
    // dispatched.
    if (sound)
        sound->Release();
}

void KWWinBtn::_Click()
{
    _PlaySound(kKWWinBtnSoundClick);
    // Flips before the click is reported, so the target gets the check change first and then the
    // click.
    SetBtnFlag(kKWWinBtnFlagToggle, !GetBtnFlag(kKWWinBtnFlagToggle));
    NotifyClick();
}

// Input

bool KWWinBtn::OnMouseDownL(Sint32, Sint32, Uint32)
{
    return _Press(false);
}

bool KWWinBtn::OnMouseDownR(Sint32, Sint32, Uint32)
{
    return _Press(true);
}

bool KWWinBtn::OnMouseUpL(Sint32 x, Sint32 y, Uint32)
{
    return _Release(false, x, y);
}

bool KWWinBtn::OnMouseUpR(Sint32 x, Sint32 y, Uint32)
{
    return _Release(true, x, y);
}

void KWWinBtn::_ClickBy(bool right)
{
    // The left button always clicks; the right one only with right-button clicks, and
    // otherwise reports a right click alone.
    if (!right || GetBtnFlag(kKWWinBtnFlagRightClicks))
        _Click();
    else
        NotifyRightClick();
}

bool KWWinBtn::_Press(bool right)
{
    // While one mouse button holds the press, a second one changes nothing.
    if (GetBtnFlag(kKWWinBtnFlagPressed))
        return true;
    _PlaySound(kKWWinBtnSoundPress);
    // The capture brings the release here even after the pointer has left the button, and _Release
    // clicks only while it is held.
    CaptureMouse();
    _HideTip();
    SetBtnFlag(kKWWinBtnFlagPressed, true);
    if (GetBtnFlag(kKWWinBtnFlagTriggerOnDown) && (right || !GetBtnFlag(kKWWinBtnFlagRightClicks)))
        _ClickBy(right);
    Invalidate();
    return true;
}

bool KWWinBtn::_Release(bool right, Sint32 x, Sint32 y)
{
    // Remembered before the flag is cleared, since the click and the redraw below depend on it.
    const bool wasPressed = GetBtnFlag(kKWWinBtnFlagPressed);
    if (wasPressed)
    {
        _PlaySound(kKWWinBtnSoundRelease);
        SetBtnFlag(kKWWinBtnFlagPressed, false);
    }
    if (HasMouseCapture())
    {
        // Letting go outside the button cancels the click, and a button that triggers on the press
        // does not click a second time.
        if (!GetBtnFlag(kKWWinBtnFlagTriggerOnDown) && ContainsPoint(x, y) && wasPressed)
            _ClickBy(right);
        // Given up after the click. The pressed flag is already clear, so losing the capture
        // reports no second press change.
        ReleaseMouseCapture();
    }
    if (wasPressed)
        Invalidate();
    return true;
}

bool KWWinBtn::OnMouseMove(Sint32, Sint32, Uint32)
{
    return true;
}

bool KWWinBtn::OnMouseEnter(cIKWWin*)
{
    // While the button is held down, coming back to it brings neither the hilite nor the tip.
    if (!GetBtnFlag(kKWWinBtnFlagPressed))
    {
        SetBtnFlag(kKWWinBtnFlagHilited, true);
        _ShowTip();
    }
    return true;
}

bool KWWinBtn::OnMouseLeave(cIKWWin*)
{
    SetBtnFlag(kKWWinBtnFlagHilited, false);
    _HideTip();
    return true;
}

bool KWWinBtn::OnCaptureChanged(cIKWWin*, cIKWWin* next)
{
    if (next != static_cast<cIKWWin*>(this))
    {
        // Another window took the capture: the press ends without a click.
        SetBtnFlag(kKWWinBtnFlagHilited, false);
        SetBtnFlag(kKWWinBtnFlagPressed, false);
        _HideTip();
    }
    return true;
}

bool KWWinBtn::OnKeyDown(Uint32 key, Uint32 flags)
{
    // Return only reports a click: it makes no sound, shows no press and leaves the toggle state
    // alone.
    if (key == kBtnKeyReturn)
        return NotifyClick();
    if (key == kBtnKeySpace)
    {
        // Key repeat presses once.
        if (!GetBtnFlag(kKWWinBtnFlagSpaceHeld))
        {
            SetBtnFlag(kKWWinBtnFlagSpaceHeld, true);
            // Space acts as a left press near the window's corner, so sound, capture and
            // notifications are those of the mouse. The release goes to the same point, which lets
            // it count as inside.
            SendWinMsgFields(this, kKWWinMsgLButtonDown, 1, 1, flags);
        }
        return true;
    }
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyDown, key, flags, 0);
}

bool KWWinBtn::OnKeyUp(Uint32 key, Uint32 flags)
{
    if (key == kBtnKeySpace)
    {
        // Cleared first, so that the next key down presses again.
        SetBtnFlag(kKWWinBtnFlagSpaceHeld, false);
        return SendWinMsgFields(this, kKWWinMsgLButtonUp, 1, 1, flags);
    }
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyUp, key, flags, 0);
}

// Blinking

void KWWinBtn::Blink(Sint32 count, Uint32 periodMs)
{
    mBlinkTimer.Stop();
    // The count falls by one at each tick. With 3 the button is lit at once and at the first tick,
    // dark at the second, lit at the third and dark at the fourth, when the timer stops. A count
    // of -1 blinks until Blink is called again or the button shuts down.
    mBlinkCount = count;
    UpdateLayout(GetWidth(), GetHeight());
    mBlinkTimer.SetCallback(&KWWinBtn::_OnBlinkTimer, this);
    mBlinkTimer.Start(periodMs, static_cast<cIKWWin*>(this));
}

void KWWinBtn::_OnBlinkTimer(void* context)
{
    // Runs on the timer thread: the tick is handled when the window dispatch delivers it.
    auto* button = static_cast<KWWinBtn*>(context);
    // A button without a window manager drops the tick, and its count stays put.
    if (cIKWWinMgr* manager = button->GetWinMgr())
        manager->PostWinMsg(button, kKWWinBtnMsgBlinkTick, 0, 0, 0);
}

bool KWWinBtn::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type != kKWWinBtnMsgBlinkTick)
        return KWWin::DoWinMsg(msg);
    // Shows the present count before changing it, so the unlit frame of count 0 is laid out before
    // the timer stops.
    UpdateLayout(GetWidth(), GetHeight());
    if (mBlinkCount == 0)
        mBlinkTimer.Stop();
    else if (mBlinkCount == -1)
        mBlinkCount = -2;
    else if (mBlinkCount == -2)
        mBlinkCount = -1;
    else if (mBlinkCount != std::numeric_limits<Sint32>::min())
        --mBlinkCount;
    return true;
}

// Tooltips

bool KWWinBtn::SetTipText(const cIKWString& text)
{
    if (text.Strlen() == 0)
    {
        // An empty text turns tips off, so a later SetBtnFlag with the tips flag alone still shows
        // nothing until a text is set.
        SetBtnFlag(kKWWinBtnFlagTips, false);
        ClearTipText();
        return true;
    }
    mTipText.Copy(text);
    SetBtnFlag(kKWWinBtnFlagTips, true);
    return true;
}

bool KWWinBtn::ClearTipText()
{
    // The tip goes first, because the request that showed it was given the address of this text.
    _HideTip();
    mTipText.Clear();
    return true;
}

bool KWWinBtn::_ShowTip()
{
    if (!GetBtnFlag(kKWWinBtnFlagTips) || mTipText.Strlen() == 0)
        return false;
    KWToolTipRequest request;
    request.flags = mTipFlags;
    if (GetBtnFlag(kKWWinBtnFlagNoTipDelay))
        request.flags |= kKWToolTipNoDelay;
    if (GetBtnFlag(kKWWinBtnFlagNoTipTimeOut))
        request.flags |= kKWToolTipNoTimeOut;
    request.text = &mTipText;
    // At a point, the tip gets an empty rectangle at the offsets from the window's corner;
    // otherwise it gets the button's whole area on the screen.
    if (request.flags & kKWToolTipAtPoint)
    {
        Sint32 x = mTipOffsetX;
        Sint32 y = mTipOffsetY;
        WindowToScreen(x, y);
        request.left = request.right = x;
        request.top = request.bottom = y;
    }
    else
    {
        KWRect area{};
        GetScreenArea(area);
        request.left = area.left;
        request.top = area.top;
        request.right = area.right;
        request.bottom = area.bottom;
    }
    std::copy(mTipColors, mTipColors + 3, request.colors);
    cKWRefPtr<cIKWTickMessageServer> server;
    if (KWGetSystemService(kKWTickMessageServerSysServiceID, kKWTickMessageServerIID, server))
    {
        // The message holds the address of a local request, which is valid only until this method
        // returns. That is why it is sent at once.
        KWTickMessage message{kKWToolTipMsgShow, reinterpret_cast<std::uintptr_t>(&request), 0, 0};
        server->Send(&message);
    }
    // Read back after the send; _HideTip names the tip by this id.
    mTipID = request.tipID;
    return true;
}

bool KWWinBtn::_HideTip()
{
    cKWRefPtr<cIKWTickMessageServer> server;
    if (KWGetSystemService(kKWTickMessageServerSysServiceID, kKWTickMessageServerIID, server))
    {
        // Sent without checking that a tip is up, always with the id last stored.
        KWTickMessage message{kKWToolTipMsgHide, mTipID, 0, 0};
        server->Send(&message);
    }
    return true;
}

// The button interface's out-parameter forms

Sint32 KWWinBtn::cBtnPart::GetFrameWidth()
{
    // The width of one state's frame, not of the whole strip.
    return BtnClamp(Sint64(mBtn.mFrameRect.right) - mBtn.mFrameRect.left);
}

Sint32 KWWinBtn::cBtnPart::GetFrameHeight()
{
    return BtnClamp(Sint64(mBtn.mFrameRect.bottom) - mBtn.mFrameRect.top);
}

bool KWWinBtn::cBtnPart::GetFrameRect(KWRect& rect)
{
    rect = mBtn.mFrameRect;
    return true;
}

bool KWWinBtn::cBtnPart::GetImage(cIKWBitmap*& image)
{
    // A plain pointer with no reference added; a caller that keeps it must take its own. It is
    // null for a button without a picture.
    image = mBtn.mpImage.get();
    return true;
}

bool KWWinBtn::cBtnPart::GetAlign(Uint32& align)
{
    align = mBtn.mAlign;
    return true;
}

bool KWWinBtn::cBtnPart::GetGutters(Uint32& left, Uint32& top, Uint32& right, Uint32& bottom)
{
    mBtn.GetGutters(left, top, right, bottom);
    return true;
}

bool KWWinBtn::cBtnPart::GetGuttersSymmetric(Uint32& x, Uint32& y)
{
    // Reports the left and top gutters only; right and bottom may differ from them.
    x = mBtn.mGutters[0];
    y = mBtn.mGutters[1];
    return true;
}

bool KWWinBtn::cBtnPart::GetTipText(cIKWString& out)
{
    out.Copy(mBtn.mTipText);
    return true;
}

bool KWWinBtn::cBtnPart::GetTipFlags(Uint32& out)
{
    out = mBtn.mTipFlags;
    return true;
}

bool KWWinBtn::cBtnPart::GetTipOffsets(Sint32& x, Sint32& y)
{
    mBtn.GetTipOffsets(x, y);
    return true;
}
