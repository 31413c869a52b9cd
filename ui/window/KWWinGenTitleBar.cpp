/*
 * Lays out and draws a window's title bar: a caption on the left and up to three buttons packed
 * against the right edge. Init cuts the buttons out of one image and applies the stored title
 * flags to them; later flag or size changes lead to _LayoutButtons, which places the visible
 * buttons and records in mTextLimit where the caption must stop. _FitCaption then shortens a copy
 * of the full caption into mText, and OnDraw paints that copy. Font, flags and text limit are the
 * state these steps share, so a font has to be set before any caption can be fitted.
 */
#include "ui/window/KWWinGenTitleBar.h"

#include "framework/KWServiceLookups.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cKWBitmap.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/window/KWWinDrawing.h"

#include <algorithm>
#include <limits>

namespace
{

constexpr Uint32 kTitleEllipsis = 0x5377be31;

// Per button (close, go-back, minimise): its id, the title flag that shows it and the one that
// disables it.
struct sTitleButton
{
    Uint32 id;
    Uint32 visible;
    Uint32 disabled;
};
// The order matters three times: it is the index into mButtons, the row of the button image from
// the top, and the placement from the right edge leftwards.
constexpr sTitleButton kTitleButtons[3] = {
    {kKWWinGenCloseID, kKWTitleBarCloseVisible, kKWTitleBarCloseDisabled},
    {kKWWinGenGoBackID, kKWTitleBarGoBackVisible, kKWTitleBarGoBackDisabled},
    {kKWWinGenMinMaxID, kKWTitleBarMinMaxVisible, kKWTitleBarMinMaxDisabled},
};

// Saturates instead of wrapping, so 3000000000 becomes 2147483647. Callers widen to Sint64 before
// they add or subtract, otherwise the overflow would happen before the clamp.
Sint32 TitleClamp(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                   std::numeric_limits<Sint32>::max()));
}

} // namespace

KWWinGenTitleBar::KWWinGenTitleBar(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWinFlatRect(manager, context)
{
}

KWWinGenTitleBar::~KWWinGenTitleBar()
{
    // Inside a destructor this runs this class's Shutdown, never an override further down.
    Shutdown();
}

// Null for an index past 2, and for a button that Init has not yet created or Shutdown has
// released.
cIKWWinBtn* KWWinGenTitleBar::GetButton(Uint32 index) const
{
    return index < 3 ? mButtons[index].get() : nullptr;
}

bool KWWinGenTitleBar::Init()
{
    if (IsInitialized())
        return true;
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    if (!builder)
        return false;
    // The font comes before the layout below, because _FitCaption empties the text when there is
    // none.
    cIKWFont* font = builder->GetFontStyle(kKWFontStyleWindowTitle);
    SetFont(font ? font : builder->GetFontStyle(kKWFontStyleDefault));
    cKWRefPtr<cIKWBitmap> image(builder->GetImage(kKWImageTitleBarButtons));
    if (!image)
    {
        cKWRefPtr<cKWBitmap> plain(new cKWBitmap);
        if (!plain->Create(64, 64, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)) ||
            !plain->Clear(0xffffffff, nullptr))
            return false;
        image = static_cast<cIKWBitmap*>(plain.get());
    }
    // Three rows of buttons, each a quarter of the image high.
    const Sint32 rowHeight = TitleClamp(Sint64(image->GetHeight()) / 4);
    KWRect row{0, 0, TitleClamp(image->GetWidth()), rowHeight};
    for (Uint32 index = 0; index < 3; ++index)
    {
        if (!_CreateButton(kTitleButtons[index].id, image.get(), row, mButtons[index]))
            return false;
        cIKWWin* window = mButtons[index]->GetWindow();
        // Flags set before Init only reached mTitleFlags, so they take effect on the buttons here.
        window->SetFlag(kKWWinFlagVisible, (mTitleFlags & kTitleButtons[index].visible) != 0);
        window->SetFlag(kKWWinFlagEnabled, !(mTitleFlags & kTitleButtons[index].disabled));
        row.top = TitleClamp(Sint64(row.top) + rowHeight);
        row.bottom = TitleClamp(Sint64(row.bottom) + rowHeight);
    }
    KWWin::Init();
    // Needs all buttons with their visibility settled, since hidden ones take no room.
    _LayoutButtons();
    return true;
}

bool KWWinGenTitleBar::_CreateButton(Uint32 id, cIKWBitmap* image, const KWRect& row,
                                     cKWRefPtr<cIKWWinBtn>& out)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    if (!builder || !image)
        return false;
    cKWRefPtr<cIKWWinBtn> button;
    button.Attach(builder->CreateButton(kKWWinBtnStyleStandard, id, cPXString(""), image, &row, 0));
    if (!button || !AddChild(button->GetWindow()))
        return false;
    // The buttons are children of the bar but notify the bar's parent. It is read once here, so
    // the bar must have its parent before Init.
    button->GetWindow()->SetNotifyTarget(GetParent());
    button->SetBtnFlag(kKWWinBtnFlagShowCaption, false);
    out = button;
    return true;
}

bool KWWinGenTitleBar::Shutdown()
{
    if (!IsInitialized())
        return true;
    for (cKWRefPtr<cIKWWinBtn>& button : mButtons)
        button.Reset();
    mText.Clear();
    Hide();
    SetFont(nullptr);
    return KWWin::Shutdown();
}

bool KWWinGenTitleBar::SetFont(cIKWFont* font)
{
    if (font != mpFont.get())
    {
        mpFont = font;
        Invalidate();
    }
    return true;
}

// The mask is compared whole with each button's flags, so a button reacts to a call that carries
// just its one flag. Disabled flags are inverted on the way to the window's enabled flag.
bool KWWinGenTitleBar::SetButtonFlag(Uint32 mask, bool on)
{
    for (Uint32 index = 0; index < 3; ++index)
    {
        cIKWWin* window = mButtons[index] ? mButtons[index]->GetWindow() : nullptr;
        if (!window)
            continue;
        if (mask == kTitleButtons[index].visible)
            window->SetFlag(kKWWinFlagVisible, on);
        else if (mask == kTitleButtons[index].disabled)
            window->SetFlag(kKWWinFlagEnabled, !on);
    }
    // Kept even while no buttons exist, for Init to apply.
    mTitleFlags = on ? mTitleFlags | mask : mTitleFlags & ~mask;
    if (mask & (kKWTitleBarCloseVisible | kKWTitleBarMinMaxVisible | kKWTitleBarGoBackVisible))
        _LayoutButtons();
    return true;
}

// The height is the larger need of font and close button, shown or not: a line height of 16 asks
// for 24, a button 20 high for 22, so the result is 24.
void KWWinGenTitleBar::GetMinSize(Sint32& width, Sint32& height)
{
    width = 0x80;
    Sint64 h = 8;
    if (mpFont)
        h = std::max<Sint64>(h, Sint64(mpFont->GetLineHeight()) + 8);
    if (mButtons[0])
        h = std::max<Sint64>(h, Sint64(mButtons[0]->GetWindow()->GetHeight()) + 2);
    height = TitleClamp(h);
}

bool KWWinGenTitleBar::FitToRect(const KWRect& rect)
{
    if (!mpFont)
        return false;
    KWWinFlatRect::FitToRect(rect);
    Sint32 minWidth = 0;
    Sint32 minHeight = 0;
    GetMinSize(minWidth, minHeight);
    if (GetHeight() < minHeight)
        SetHeight(minHeight);
    const bool moved = mTextX != 4;
    mTextX = 4;
    // Centres the line in the height after any raise to the minimum: 24 high with a 16 high line
    // gives 4.
    mTextY = TitleClamp((Sint64(GetHeight()) - mpFont->GetLineHeight()) / 2);
    // The caption was cut for the text's old start while the buttons moved.
    if (moved)
        _FitCaption();
    return true;
}

void KWWinGenTitleBar::SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    const Sint32 width = GetWidth();
    const Sint32 height = GetHeight();
    KWWin::SetArea(left, top, right, bottom);
    // Button positions depend on the bar's size alone, so a plain move skips the layout.
    if (GetWidth() != width || GetHeight() != height)
        _LayoutButtons();
}

void KWWinGenTitleBar::SetCaption(const cIKWString& text)
{
    KWWin::SetCaption(text);
    _FitCaption();
}

void KWWinGenTitleBar::_LayoutButtons()
{
    // Works leftwards from 4 pixels inside the right edge. With a width of 200 and three visible
    // buttons 16 wide, they land at 180, 164 and 148, and 148 becomes the text limit.
    Sint64 x = Sint64(GetWidth()) - 4;
    for (const cKWRefPtr<cIKWWinBtn>& button : mButtons)
    {
        cIKWWin* window = button ? button->GetWindow() : nullptr;
        if (!window || !window->IsVisible())
            continue;
        const Sint64 w = window->GetWidth();
        window->MoveTo(TitleClamp(x - w), TitleClamp((Sint64(GetHeight()) - window->GetHeight()) / 2));
        window->SetFlag(kKWWinFlagSortable, true);
        window->SendToBack();
        window->SetFlag(kKWWinFlagSortable, false);
        x -= w;
    }
    const Sint32 limit = TitleClamp(x);
    const bool changed = limit != mTextLimit;
    mTextLimit = limit;
    if (limit > 0 && changed)
        _FitCaption();
}

bool KWWinGenTitleBar::_FitCaption()
{
    // Starts from the full caption each time, so text cut for a narrow bar comes back when the bar
    // widens.
    mText.Copy(GetCaption());
    if (!mpFont)
    {
        mText.Clear();
        return false;
    }
    const Uint32 length = mText.Strlen();
    if (length <= 1)
        return true;
    const Sint64 available = Sint64(mTextLimit) - mTextX;
    const Uint32 fitting =
        available < 1 ? 0
                      : mpFont->FitChars(mText.ToChar(), length, static_cast<Uint32>(std::min<Sint64>(
                                                                      available, 0x7fffffff)),
                                         nullptr);
    if (fitting == 0)
    {
        mText.Clear();
        return true;
    }
    if (fitting >= length)
        return true;
    // Used when there is no builder or it has no text under the key.
    cPXString ellipsis("...");
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
        if (cIKWString* text = builder->GetText(kTitleEllipsis))
            ellipsis.Copy(*text);
    const Sint64 ellipsisWidth = mpFont->GetTextWidth(ellipsis.ToChar(), ellipsis.Strlen());
    // Past this check the width left for characters is at least 1, so the unsigned cast below
    // cannot wrap. With 144 available and an ellipsis 12 wide, the caption gets 132.
    if (ellipsisWidth >= available)
    {
        mText.Clear();
        return true;
    }
    const Uint32 kept = mpFont->FitChars(mText.ToChar(), length,
                                         static_cast<Uint32>(available - ellipsisWidth), nullptr);
    cPXString cut;
    cut.FromChar(mText.ToChar(), std::min(kept, length));
    cut.Append(ellipsis);
    mText.Copy(cut);
    return true;
}

bool KWWinGenTitleBar::OnDraw()
{
    // The background goes first, so that the caption lies on top of it.
    KWWinFlatRect::OnDraw();
    cIKWBitmap* surface = GetDrawSurface();
    if (!mpFont || !surface || mText.Strlen() == 0)
        return true;
    const KWRect& buffer = GetDrawRect();
    cIKW2DDrawContext* context = GetDrawContext();
    // The font writes the surface's pixels itself, past the context's renderer.
    cKWFontDrawScope scope(context);
    mpFont->BeginDraw(surface);
    // mTextX and mTextY are relative to the bar; the draw rect's corner shifts them to the
    // surface, so a left of 100 puts the text at 104.
    mpFont->DrawText(surface, TitleClamp(Sint64(buffer.left) + mTextX),
                     TitleClamp(Sint64(buffer.top) + mTextY), mText.ToChar(), mText.Strlen(),
                     0x8000000, 0x8000000, nullptr, nullptr);
    mpFont->EndDraw(surface);
    return true;
}
