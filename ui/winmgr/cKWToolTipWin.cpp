/*
 * Paints a tooltip's text into an off-screen picture of at most 256 by 64 pixels and places the
 * window around an anchor rectangle. A caller sets the font and margins, then the content, through
 * an inner interface object that writes straight into the window's fields. Nothing is painted at
 * that point: the show message runs the layout, which measures, fills, writes and frames the
 * picture and then sets the window's area. Drawing afterwards only copies the picture. The style
 * has to come first, because the caption is shortened with the font as the content arrives.
 */
#include "ui/winmgr/cKWToolTipWin.h"

#include "framework/KWServiceLookups.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cIKWString.h"
#include "util/cPXString.h"

#include <algorithm>
#include <limits>

namespace
{

// Looked up in the window builder's texts when a caption is cut; three plain dots serve when the
// builder gives none.
constexpr Uint32 kToolTipEllipsisText = 0x5377be31;
constexpr Uint32 kToolTipLockFill = 0x8001;
constexpr Uint32 kToolTipLockLines = 0x8004;
// The tip keeps this far inside the main window, and this far from its anchor.
constexpr Sint64 kToolTipGap = 2;

// Positions are worked out in 64 bits, where sums of 32-bit edges cannot overflow, and are brought
// back into range only at the end: 2147483650 becomes 2147483647.
Sint32 TipClamp(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                  std::numeric_limits<Sint32>::max()));
}

} // namespace

cKWToolTipWin::cKWToolTipWin() = default;

cKWToolTipWin::cKWToolTipWin(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
}

cKWToolTipWin::~cKWToolTipWin()
{
    // Inside a destructor the virtual call resolves to this class, so the picture and the font go
    // first and the base class shuts down after them.
    Shutdown();
}

bool cKWToolTipWin::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWToolTipWinIID)
        return KWWin::QueryInterface(iid, out);
    if (!out)
        return false;
    *out = static_cast<cIKWToolTipWin*>(&mPart);
    // The part handed out has no count of its own: it passes AddRef and Release on to the window,
    // so the reference is taken on the window.
    AddRef();
    return true;
}

bool cKWToolTipWin::DoWinMsg(const KWWinMsg& msg)
{
    switch (msg.type)
    {
        case kKWToolTipCmdShow:
            // When Layout fails the window is neither raised nor shown, yet the message still
            // counts as handled.
            if (Layout())
            {
                SetFlag(kKWWinFlagSortable, true);
                BringToFront();
                SetFlag(kKWWinFlagSortable, false);
                Show();
            }
            return true;
        case kKWToolTipCmdHide:
            Hide();
            return true;
        case kKWToolTipCmdTextColor:
        case kKWToolTipCmdBackColor:
        case kKWToolTipCmdBorderColor:
            // Colours are kept in the picture's own format, so without a picture there is nothing
            // to convert to and the command changes nothing.
            if (mSurface)
            {
                Uint32& color = msg.type == kKWToolTipCmdTextColor   ? mTextColor
                                : msg.type == kKWToolTipCmdBackColor ? mBackColor
                                                                     : mBorderColor;
                MakeColor(color, msg.word1);
                // The picture is painted once and then copied, so a new colour appears only after
                // another layout. That also places the window again.
                Layout();
            }
            return true;
        default:
            return false;
    }
}

bool cKWToolTipWin::Init()
{
    if (IsInitialized())
        return true;
    SetFlag(kKWWinFlagSeparatePass, true);
    if (!KWWin::Init())
        return false;
    cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
    // A picture that cannot be created does not fail Init. The pointer is cleared, and from then
    // on Layout returns false, so the show command leaves the window hidden.
    if (system && system->CreateBitmap(mSurface.AsOutParam()) && mSurface &&
        !mSurface->Create(kSurfaceWidth, kSurfaceHeight, cKWPixelFormat(kKWPixelFormat_Display)))
        mSurface = nullptr;
    Hide();
    return true;
}

bool cKWToolTipWin::Shutdown()
{
    mSurface = nullptr;
    mFont = nullptr;
    return KWWin::Shutdown();
}

// Red, green and blue are the third, second and lowest byte: 0xFF8040 gives 255, 128 and 64.
// Without a picture the old value stays.
void cKWToolTipWin::MakeColor(Uint32& out, Uint32 rgb)
{
    if (mSurface)
        out = mSurface->MakeColor(static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                                  static_cast<Uint8>(rgb));
}

bool cKWToolTipWin::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    if (context && mSurface)
        context->DrawBitmap(
            mSurface.get(), mTextRect,
            {0, 0, mTextRect.right - mTextRect.left, mTextRect.bottom - mTextRect.top});
    return true;
}

bool cKWToolTipWin::Layout()
{
    cIKWString& caption = GetCaption();
    if (caption.Strlen() == 0 || !mSurface || !mFont)
        return false;
    const char* text = caption.ToChar();
    const Uint32 length = caption.Strlen();
    Sint64 width = 0;
    Sint64 height = 0;
    // Measures line by line: the width is that of the widest line, the height the sum of all. The
    // test includes start == length, so text that ends in a line break has its empty last line
    // measured too: "ab\n" runs with start 0 and 3, then stops at 4.
    for (Uint32 start = 0; start <= length;)
    {
        Uint32 end = start;
        while (end < length && text[end] != '\n')
            ++end;
        KWRect extent{};
        mFont->GetTextExtent(text + start, end - start, extent);
        width = std::max<Sint64>(width, extent.right);
        height += Sint64(extent.bottom) - extent.top;
        start = end + 1;
    }
    // A text 100 wide with a margin of 4 gives 108, and one 300 wide stops at the picture's 256.
    // Margins are signed, so a negative one could take the sum below zero, which the later max
    // catches.
    width = std::min<Sint64>(width + 2 * Sint64(mMarginX), kSurfaceWidth);
    height = std::min<Sint64>(height + 2 * Sint64(mMarginY), kSurfaceHeight);
    width = std::max<Sint64>(width, 0);
    height = std::max<Sint64>(height, 0);
    mTextRect = {0, 0, Sint32(width), Sint32(height)};
    if (mSurface->Lock(kToolTipLockFill))
    {
        mSurface->FillRect(mBackColor, &mTextRect, nullptr);
        mSurface->Unlock(kToolTipLockFill);
    }
    const KWRect inner{mMarginX, mMarginY, TipClamp(width - mMarginX), TipClamp(height - mMarginY)};
    mFont->BeginDraw(mSurface.get());
    mFont->DrawTextInRect(mSurface.get(), &inner, text, length, 1, mTextColor, 0x8000000, nullptr,
                          nullptr);
    mFont->EndDraw(mSurface.get());
    // The far lines lie on the last pixel inside, column 107 for a width of 108. An empty tip has
    // no such pixel, so it gets no frame.
    if (width > 0 && height > 0 && mSurface->Lock(kToolTipLockLines))
    {
        const Sint32 r = Sint32(width) - 1;
        const Sint32 b = Sint32(height) - 1;
        mSurface->DrawLine(0, 0, r, 0, mBorderColor, 1);
        mSurface->DrawLine(0, b, r, b, mBorderColor, 1);
        mSurface->DrawLine(0, 0, 0, b, mBorderColor, 1);
        mSurface->DrawLine(r, 0, r, b, mBorderColor, 1);
        mSurface->Unlock(kToolTipLockLines);
    }
    _Place(Sint32(width), Sint32(height));
    return true;
}

void cKWToolTipWin::_Place(Sint32 w, Sint32 h)
{
    const Sint64 l = mAnchor.left, t = mAnchor.top, r = mAnchor.right, b = mAnchor.bottom;
    const Sint64 gap = kToolTipGap;
    const Sint64 beside = (b - t - h) / 2;
    const Sint64 across = (r - l - w) / 2;
    struct sPlace
    {
        Uint32 flag;
        Sint64 x, y;
    };
    const sPlace places[] = {
        {0x10000, l, t},
        {0x20000, l - w - gap, t},
        {0x40000, l - w - gap, t + beside},
        {0x80000, l - w - gap, b - h},
        {0x100000, r + gap, t},
        {0x200000, r + gap, t + beside},
        {0x400000, r + gap, b - h},
        {0x800000, l, t - h - gap},
        {0x1000000, l + across, t - h - gap},
        {0x2000000, r - w, t - h - gap},
        {0x4000000, l, b + gap},
        {0x8000000, l + across, b + gap},
        {0x10000000, r - w, b + gap},
    };
    // The default is centred below the anchor. For an anchor from 100,50 to 140,70 and a tip of 60
    // by 20, across is (40 - 60) / 2 = -10, so the tip goes to 90,72.
    Sint64 x = l + across;
    Sint64 y = b + gap;
    // When several flags are set, the first in the table's order wins.
    for (const sPlace& place : places)
        if (mPlacement & place.flag)
        {
            x = place.x;
            y = place.y;
            break;
        }
    cIKWWinMgr* manager = GetWinMgr();
    cIKWWin* main = manager ? manager->GetMainWindow() : nullptr;
    if (main)
    {
        x = std::max<Sint64>(x, gap);
        // In a main window 200 wide, a tip 60 wide at 150 would end at 210, past 198, and moves to
        // 138. The far edge is tested last, so a tip too wide for the window keeps its right edge
        // inside and runs out on the left.
        if (x + w > main->GetWidth() - gap)
            x = main->GetWidth() - gap - w;
        y = std::max<Sint64>(y, gap);
        if (y + h > main->GetHeight() - gap)
            y = main->GetHeight() - gap - h;
    }
    SetArea(TipClamp(x), TipClamp(y), TipClamp(x + w), TipClamp(y + h));
}

void cKWToolTipWin::_FitCaption()
{
    cIKWString& caption = GetCaption();
    const Uint32 length = caption.Strlen();
    if (!mFont || length == 0)
        return;
    const Uint32 fit = mFont->FitChars(caption.ToChar(), length, kSurfaceWidth, nullptr);
    if (fit == 0 || fit >= length)
        return;
    cPXString ellipsis("...");
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
        if (const cIKWString* own = builder->GetText(kToolTipEllipsisText))
            ellipsis.Copy(*own);
    const Uint32 ellipsisWidth = mFont->GetTextWidth(ellipsis.ToChar(), ellipsis.Strlen());
    // Stops the subtraction below from reaching zero or wrapping, as the widths are unsigned. The
    // emptied caption makes Layout fail, so no tip is shown.
    if (ellipsisWidth >= kSurfaceWidth)
    {
        caption.FromChar("");
        return;
    }
    // Measures again in the room the ellipsis leaves, then drops one more character: with an
    // ellipsis 12 wide the limit is 244, and if 30 characters fit, 29 are kept.
    const Uint32 kept =
        mFont->FitChars(caption.ToChar(), length, kSurfaceWidth - ellipsisWidth, nullptr);
    cPXString shortened;
    shortened.FromChar(caption.ToChar(), kept > 0 ? kept - 1 : 0);
    shortened.Append(ellipsis);
    caption.Copy(shortened);
}

// The tooltip window's interface

bool cKWToolTipWin::cTipPart::SetStyle(cIKWFont* font, Sint8 marginX, Sint8 marginY)
{
    if (font != mWindow.mFont.get())
        mWindow.mFont = font;
    // A new font or margin does not repaint the picture; it takes effect at the next Layout.
    if (marginX != mWindow.mMarginX || marginY != mWindow.mMarginY)
    {
        mWindow.mMarginX = marginX;
        mWindow.mMarginY = marginY;
    }
    return true;
}

bool cKWToolTipWin::cTipPart::SetContent(const KWToolTipRequest& request)
{
    cIKWString& caption = mWindow.GetCaption();
    if (request.text)
        caption.Copy(*request.text);
    else
        caption.FromChar("");
    // Needs the font from SetStyle: without one the caption stays at its full length.
    mWindow._FitCaption();
    mWindow.mAnchor = {request.left, request.top, request.right, request.bottom};
    mWindow.mPlacement = request.flags;
    // A request that names no place gets the default one, so that mPlacement holds a placement
    // flag for _Place to find.
    if (!(request.flags & kKWToolTipPlacementMask))
        mWindow.mPlacement |= kKWToolTipBelowCentred;
    if (mWindow.mSurface)
    {
        mWindow.MakeColor(mWindow.mTextColor, request.colors[0]);
        mWindow.MakeColor(mWindow.mBackColor, request.colors[1]);
        mWindow.MakeColor(mWindow.mBorderColor, request.colors[2]);
    }
    return true;
}
