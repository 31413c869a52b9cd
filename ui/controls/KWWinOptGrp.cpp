/*
 * Runs a set of child radio buttons as one choice. A click arrives in OnNotification, which passes
 * the button's id to the group part's SetSelection; that moves the toggle and posts a notification
 * to the group's own target. The group holds the fonts and colours, and bits in mStyle record
 * which colours differ from the font's, so an Update method has to run before its matching Apply
 * method. GetSizeLimits works out sizes and LayoutOptions positions, both from the same gutters,
 * title and buttons.
 */
#include "ui/controls/KWWinOptGrp.h"

#include "framework/KWServiceLookups.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWinMsg.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace
{

// A slot with this value takes the font's colour when the group fetches a font from the builder,
// and GetFontColor returns false for it.
constexpr Uint32 kOptGrpColorUnset = 0xffffffff;
// Kept by the group: which colours differ from their font style's own.
constexpr Uint32 kOptGrpLabelNormalDiffers = 0x100000;
// These bits share mStyle with the public style flags, so a mask given to SetStyleFlag must not
// overlap them.
constexpr Uint32 kOptGrpLabelDisabledDiffers = 0x400000;
constexpr Uint32 kOptGrpButtonNormalDiffers = 0x1000000;
constexpr Uint32 kOptGrpButtonHilitedDiffers = 0x2000000;
constexpr Uint32 kOptGrpButtonDisabledDiffers = 0x4000000;
constexpr Uint32 kOptGrpButtonStyleImage = 4;

Sint32 OptClamp32(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                   std::numeric_limits<Sint32>::max()));
}

// The void pointer is cast straight to a button, so this callback may only go to an enumeration
// that asks for kKWWinBtnIID.
bool OptCollectButton(cIKWWin*, Uint32, void* child, void* context)
{
    static_cast<std::vector<cKWRefPtr<cIKWWinBtn>>*>(context)->emplace_back(
        static_cast<cIKWWinBtn*>(child));
    return true;
}

} // namespace

// The pointer is that of the embedded part, not of the window. Its AddRef and Release go to the
// group, so both interfaces share one count.
cIKWUnknown* KWWinOptGrp::Create()
{
    auto* group = new KWWinOptGrp();
    return static_cast<cIKWWinOptGrp*>(group->GetOptGrpInterface());
}

KWWinOptGrp::KWWinOptGrp() = default;

KWWinOptGrp::KWWinOptGrp(cIKWWinMgr* manager, cKWKeyboardState* context) : KWWin(manager, context)
{
}

KWWinOptGrp::~KWWinOptGrp()
{
    KWWin::Shutdown();
    mBackImage.Reset();
    mLabelFont.Reset();
    mButtonFont.Reset();
}

bool KWWinOptGrp::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinOptGrpIID)
        return KWWin::QueryInterface(iid, out);
    if (!out)
        return false;
    *out = static_cast<cIKWWinOptGrp*>(&mPart);
    AddRef();
    return true;
}

std::vector<cKWRefPtr<cIKWWinBtn>> KWWinOptGrp::_Buttons()
{
    std::vector<cKWRefPtr<cIKWWinBtn>> buttons;
    EnumChildren(kKWWinBtnIID, OptCollectButton, &buttons);
    return buttons;
}

cKWRefPtr<cIKWWinText> KWWinOptGrp::_Title()
{
    cKWRefPtr<cIKWWinText> title;
    GetChildByIDAs(kKWWinOptGrpTitleID, kKWWinTextIID, title.AsPPVoid());
    return title;
}

cIKWFont* KWWinOptGrp::_BuilderButtonStyle()
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    if (!builder)
        return nullptr;
    cIKWFont* font = builder->GetFontStyle(kKWFontStyleCheckButton);
    return font ? font : builder->GetFontStyle(kKWFontStyleDefault);
}

bool KWWinOptGrp::_EnsureLabelFont()
{
    if (!mLabelFont)
    {
        cIKWFont* font = _BuilderButtonStyle();
        // The colours are filled in before SetLabelFontStyle, which compares them with the font's.
        // With a font colour of 0xff000000 an unset slot becomes 0xff000000 and raises no differs
        // bit; left at 0xffffffff it would pass for a chosen colour. Slots set earlier through
        // SetFontColor stay.
        if (font)
            for (Uint32 index : {0u, 1u})
                if (mFontColors[index] == kOptGrpColorUnset)
                    mFontColors[index] = font->GetColor();
        mPart.SetLabelFontStyle(font);
    }
    return mLabelFont != nullptr;
}

bool KWWinOptGrp::_EnsureButtonFont()
{
    if (!mButtonFont)
    {
        cIKWFont* font = _BuilderButtonStyle();
        if (font)
            for (Uint32 index : {2u, 3u, 4u})
                if (mFontColors[index] == kOptGrpColorUnset)
                    mFontColors[index] = font->GetColor();
        mPart.SetButtonFontStyle(font);
    }
    return mButtonFont != nullptr;
}

// Returns true at once when the title exists, so Init and SetStyleFlag can both call it. The
// colours come last because _ApplyLabelColors finds the title through _Title, which needs the ID
// set and the child added.
bool KWWinOptGrp::_CreateTitle()
{
    if (_Title())
        return true;
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    if (!builder || !_EnsureLabelFont())
        return false;
    cKWRefPtr<cIKWWinText> title;
    if (!builder->CreateWindowByKind(kKWWinKindText, kKWWinTextIID, title.AsPPVoid()) || !title)
        return false;
    cIKWWin* window = title->GetWindow();
    window->SetID(kKWWinOptGrpTitleID);
    title->SetCaption(GetCaption());
    title->SetFontStyle(mLabelFont.get());
    title->SetFlag(kKWWinTextFlagWrapped, false);
    title->SetOpaque(false);
    title->AutoFit(false, false);
    const bool added = AddChild(window);
    _UpdateLabelColors();
    _ApplyLabelColors();
    return added;
}

// Only records the comparison in mStyle; _ApplyLabelColors paints from it. Without a label font
// there is nothing to compare with, and the bits keep their last state.
void KWWinOptGrp::_UpdateLabelColors()
{
    if (!(mStyle & kKWWinOptGrpFlagMainCaption) || !mLabelFont)
        return;
    const Uint32 own = mLabelFont->GetColor();
    mStyle = mFontColors[0] != own ? mStyle | kOptGrpLabelNormalDiffers
                                   : mStyle & ~kOptGrpLabelNormalDiffers;
    mStyle = mFontColors[1] != own ? mStyle | kOptGrpLabelDisabledDiffers
                                   : mStyle & ~kOptGrpLabelDisabledDiffers;
}

void KWWinOptGrp::_ApplyLabelColors()
{
    if (!(mStyle & kKWWinOptGrpFlagMainCaption))
        return;
    const cKWRefPtr<cIKWWinText> title = _Title();
    if (!title)
        return;
    const bool enabled = IsEnabled();
    const Uint32 differs = enabled ? kOptGrpLabelNormalDiffers : kOptGrpLabelDisabledDiffers;
    if (mStyle & differs)
        title->SetTextColorNative(mFontColors[enabled ? 0 : 1]);
    else if (mLabelFont)
        // Back to the style's own colour, so that a re-enabled group loses the disabled one.
        title->SetTextColorNative(mLabelFont->GetColor());
    Invalidate();
}

void KWWinOptGrp::_UpdateButtonColors()
{
    if (!mButtonFont)
        return;
    const Uint32 own = mButtonFont->GetColor();
    const Uint32 bits[3] = {kOptGrpButtonNormalDiffers, kOptGrpButtonHilitedDiffers,
                            kOptGrpButtonDisabledDiffers};
    for (Uint32 k = 0; k < 3; ++k)
        mStyle = mFontColors[2 + k] != own ? mStyle | bits[k] : mStyle & ~bits[k];
}

void KWWinOptGrp::_ApplyButtonColorsTo(cIKWWinBtn& button)
{
    // Text and background slots of the normal, hilited and disabled states.
    const struct
    {
        Uint32 slot;
        // An index into mFontColors, not a colour value.
        Uint32 color;
        Uint32 bit;
    } states[] = {{0, 2, kOptGrpButtonNormalDiffers},
                  {2, 3, kOptGrpButtonHilitedDiffers},
                  {4, 4, kOptGrpButtonDisabledDiffers}};
    // A state whose bit is clear is reset, so that a colour applied earlier does not stay behind.
    for (const auto& state : states)
        for (Uint32 slot : {state.slot, state.slot + 1})
        {
            if (mStyle & state.bit)
                button.SetColor(slot, mFontColors[state.color]);
            else
                button.ResetColor(slot);
        }
}

void KWWinOptGrp::_ApplyButtonColors()
{
    Invalidate();
    for (const cKWRefPtr<cIKWWinBtn>& button : _Buttons())
        _ApplyButtonColorsTo(*button);
}

// The fonts and the title must be ready before the size is worked out, as the fit measures the
// title. When one cannot be had, the method returns false before it reaches KWWin::Init.
bool KWWinOptGrp::Init()
{
    if (IsInitialized())
        return true;
    if (!_EnsureButtonFont() || !_EnsureLabelFont())
        return false;
    if ((mStyle & kKWWinOptGrpFlagMainCaption) && !_CreateTitle())
        return false;
    if (mAutoFillType == 0)
        mPart.AutoFit();
    else
        LayoutOptions(GetWidth(), GetHeight());
    KWWin::Init();
    return true;
}

bool KWWinOptGrp::Shutdown()
{
    Hide();
    mBackImage.Reset();
    // The title and the buttons are given a null font while they are still children, so these
    // calls stand before KWWin::Shutdown. The differs bits stay as they are.
    mPart.SetLabelFontStyle(nullptr);
    mPart.SetButtonFontStyle(nullptr);
    return KWWin::Shutdown();
}

// The width plays no part, because columns break on height alone.
void KWWinOptGrp::LayoutOptions(Sint32, Sint32 height)
{
    Sint64 startY = mGutterY;
    if (mStyle & kKWWinOptGrpFlagMainCaption)
    {
        if (const cKWRefPtr<cIKWWinText> title = _Title())
        {
            title->AutoFit(false, false);
            cIKWWin* window = title->GetWindow();
            window->MoveTo(mGutterX, mGutterY);
            // One gutter lies above the title and one below it: with a gutter of 4 and a title 16
            // high, the buttons start at 24.
            startY = 2 * Sint64(mGutterY) + window->GetHeight();
        }
    }
    // Type 1 leaves the buttons where OptionMoveTo put them.
    if (mAutoFillType == 1)
        return;
    Sint64 x = mGutterX;
    Sint64 y = startY;
    Sint64 columnWidth = 0;
    for (const cKWRefPtr<cIKWWinBtn>& button : _Buttons())
    {
        cIKWWin* window = button->GetWindow();
        const Sint64 buttonHeight = window->GetHeight();
        // A button moves to the next column when it would enter the bottom gutter. With height
        // 100, gutters of 4, no title and buttons 60 wide and 20 high, four stand at y 4, 24, 44
        // and 64; the fifth would end at 104, past 96, and goes to x 68, y 4.
        if (Sint64(height) - mGutterY < y + buttonHeight)
        {
            x += mGutterX + columnWidth;
            y = startY;
        }
        columnWidth = std::max<Sint64>(columnWidth, window->GetWidth());
        window->MoveTo(OptClamp32(x), OptClamp32(y));
        y += buttonHeight;
    }
}

void KWWinOptGrp::SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    Sint64 w = std::max<Sint64>(Sint64(right) - left, 1);
    Sint64 h = std::max<Sint64>(Sint64(bottom) - top, 1);
    if (w != GetWidth() || h != GetHeight())
    {
        // For fill type 0 the limits are computed from mAutoFillSize, so the new height is stored
        // before GetSizeLimits reads it. A move without a change of size skips this block.
        if (mAutoFillType == 0)
            mAutoFillSize = OptClamp32(h);
        KWRect limits;
        if (mPart.GetSizeLimits(limits))
        {
            w = std::min<Sint64>(std::max<Sint64>(w, limits.left), limits.right);
            h = std::min<Sint64>(std::max<Sint64>(h, limits.top), limits.bottom);
        }
    }
    KWWin::SetArea(left, top, OptClamp32(Sint64(left) + w), OptClamp32(Sint64(top) + h));
    LayoutOptions(GetWidth(), GetHeight());
}

// The base flag changes first because _ApplyLabelColors asks IsEnabled which colour to use. The
// mask must be kKWWinFlagEnabled alone for the buttons to follow.
Uint32 KWWinOptGrp::SetFlag(Uint32 mask, bool on)
{
    const Uint32 result = KWWin::SetFlag(mask, on);
    if (mask == kKWWinFlagEnabled)
    {
        for (const cKWRefPtr<cIKWWinBtn>& button : _Buttons())
            button->GetWindow()->SetFlag(kKWWinFlagEnabled, on);
        _UpdateLabelColors();
        _ApplyLabelColors();
    }
    return result;
}

// The base keeps the text even without a title, so _CreateTitle can take it from GetCaption later.
void KWWinOptGrp::SetCaption(const cIKWString& text)
{
    if (const cKWRefPtr<cIKWWinText> title = _Title())
        title->SetCaption(text);
    KWWin::SetCaption(text);
}

bool KWWinOptGrp::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    if (!context)
        return true;
    const Sint32 r = GetWidth();
    const Sint32 b = GetHeight();
    if (mBackImage)
    {
        KWRect bounds;
        mBackImage->GetBounds(bounds);
        context->DrawBitmapTiled(mBackImage.get(), bounds, {0, 0, r, b}, 0, 0);
    }
    else if (mStyle & kKWWinOptGrpFlagDrawFill)
    {
        context->SetColor(0xff000000 | GetFillColorWord());
        context->FillRect({0, 0, r, b});
    }
    if (mStyle & kKWWinOptGrpFlagOutline)
    {
        // One-pixel strips in the order of mOutlineColors. A corner belongs to two strips and
        // shows the later one, so the bottom left corner takes the bottom colour.
        const KWRect lines[] = {
            {0, 0, 1, b}, {0, 0, r, 1}, {r - 1, 0, r, b}, {0, b - 1, r, b}};
        for (Uint32 side = 0; side < 4; ++side)
        {
            context->SetColor(mOutlineColors[side]);
            context->FillRect(lines[side]);
        }
    }
    return true;
}

bool KWWinOptGrp::OnKeyDown(Uint32 key, Uint32 flags)
{
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyDown, key, flags, 0);
}

bool KWWinOptGrp::OnKeyUp(Uint32 key, Uint32 flags)
{
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyUp, key, flags, 0);
}

// The sender is the button's window ID, which AddOption set to the option's id. A click returns
// true even when SetSelection finds no such option.
bool KWWinOptGrp::OnNotification(Uint32 code, Uint32 sender)
{
    if (code != kKWWinBtnMsgClicked)
        return false;
    mPart.SetSelection(sender);
    return true;
}

// The interface

bool KWWinOptGrp::cGroupPart::SetStyleFlag(Uint32 mask, bool on)
{
    // The bit is stored first because the colour methods behind _CreateTitle do nothing unless the
    // caption flag is already set.
    mGroup.mStyle = on ? mGroup.mStyle | mask : mGroup.mStyle & ~mask;
    // The whole mask is compared, so a mask that combines several flags is stored but matches no
    // case.
    switch (mask)
    {
        case kKWWinOptGrpFlagMainCaption:
            if (on)
                mGroup._CreateTitle();
            else if (cIKWWin* title = mGroup.GetChildByID(kKWWinOptGrpTitleID))
                mGroup.DestroyWindow(title);
            break;
        case kKWWinOptGrpFlagDrawFill:
        case kKWWinOptGrpFlagOutline: mGroup.Invalidate(); break;
        default: break;
    }
    return true;
}

bool KWWinOptGrp::cGroupPart::SetGutters(Sint32 x, Sint32 y)
{
    mGroup.mGutterX = static_cast<Uint8>(x);
    mGroup.mGutterY = static_cast<Uint8>(y);
    AutoFit();
    return true;
}

bool KWWinOptGrp::cGroupPart::GetGutters(Uint32& x, Uint32& y)
{
    x = mGroup.mGutterX;
    y = mGroup.mGutterY;
    return true;
}

// A new font leaves the colour slots alone and has the bits recomputed against its own colour.
// With slot 0 at 0xff000000, a font of colour 0xff0000ff makes the slot differ, so an enabled
// title stays black until ResetFontColorToFont(0).
bool KWWinOptGrp::cGroupPart::SetLabelFontStyle(cIKWFont* font)
{
    mGroup.mLabelFont = font;
    if (const cKWRefPtr<cIKWWinText> title = mGroup._Title())
    {
        title->SetFontStyle(font);
        title->AutoFit(false, false);
    }
    mGroup._UpdateLabelColors();
    mGroup._ApplyLabelColors();
    return true;
}

bool KWWinOptGrp::cGroupPart::SetButtonFontStyle(cIKWFont* font)
{
    mGroup.mButtonFont = font;
    for (const cKWRefPtr<cIKWWinBtn>& button : mGroup._Buttons())
        button->SetFont(font);
    mGroup._UpdateButtonColors();
    mGroup._ApplyButtonColors();
    return true;
}

// Slots 0 and 1 are the label's, 2 to 4 the buttons'. A colour may be set before there is a font:
// the slot keeps it, the _Ensure methods leave it alone, and its bit is worked out when the font
// arrives.
bool KWWinOptGrp::cGroupPart::SetFontColor(Sint32 index, Uint32 color)
{
    if (index < 0 || index >= Sint32(std::size(mGroup.mFontColors)))
        return false;
    mGroup.mFontColors[index] = color;
    if (index <= 1)
    {
        mGroup._UpdateLabelColors();
        mGroup._ApplyLabelColors();
    }
    else
    {
        mGroup._UpdateButtonColors();
        mGroup._ApplyButtonColors();
    }
    return true;
}

bool KWWinOptGrp::cGroupPart::GetFontColor(Sint32 index, Uint32& color)
{
    if (index < 0 || index >= Sint32(std::size(mGroup.mFontColors)) ||
        mGroup.mFontColors[index] == kOptGrpColorUnset)
        return false;
    color = mGroup.mFontColors[index];
    return true;
}

// Writing the font's own colour into the slot makes the two equal, which clears the differs bit.
// The result is false without a font or for an index outside 0 to 4.
bool KWWinOptGrp::cGroupPart::ResetFontColorToFont(Sint32 index)
{
    cIKWFont* font = nullptr;
    if (index == 0 || index == 1)
        font = mGroup.mLabelFont.get();
    else if (index >= 2 && index <= 4)
        font = mGroup.mButtonFont.get();
    return font && SetFontColor(index, font->GetColor());
}

// Choosing the current option again switches its toggle off and on and posts the notification once
// more.
bool KWWinOptGrp::cGroupPart::SetSelection(Uint32 id)
{
    cKWRefPtr<cIKWWinBtn> button;
    if (mGroup.GetChildByIDAs(mGroup.mSelection, kKWWinBtnIID, button.AsPPVoid()))
        button->SetBtnFlag(kKWWinBtnFlagToggle, false);
    button.Reset();
    if (!mGroup.GetChildByIDAs(id, kKWWinBtnIID, button.AsPPVoid()))
        return false;
    mGroup.mSelection = id;
    button->SetBtnFlag(kKWWinBtnFlagToggle, true);
    mGroup.PostWinMsgFields(mGroup.GetNotifyTarget(), kKWWinMsgNotify,
                            kKWWinOptGrpSelectionNotification, mGroup.GetID(), id);
    return true;
}

bool KWWinOptGrp::cGroupPart::AddOption(Uint32 id, const cIKWString& caption, Uint32,
                                        cIKWBitmap* image, const KWRect* imageRect)
{
    // Id 0 is refused because mSelection uses 0 for no selection. An id that a child already has,
    // the title included, is refused so that lookups by id stay unambiguous.
    if (id == 0 || mGroup.HasChildWithID(id) || !mGroup._EnsureButtonFont())
        return false;
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    cKWRefPtr<cIKWWinBtn> button;
    if (!builder ||
        !builder->CreateWindowByKind(kKWWinKindRadioButton, kKWWinBtnIID, button.AsPPVoid()) ||
        !button)
        return false;
    if (image)
        button->SetStyle(kOptGrpButtonStyleImage, image, imageRect);
    cIKWWin* window = button->GetWindow();
    window->SetID(id);
    window->SetCaption(caption);
    button->SetFont(mGroup.mButtonFont.get());
    // The item caption flag is read when the button is made; SetStyleFlag does not pass a later
    // change on to existing buttons.
    button->SetBtnFlag(kKWWinBtnFlagShowCaption,
                       (mGroup.mStyle & kKWWinOptGrpFlagItemCaptions) != 0);
    const bool added = mGroup.AddChild(window);
    mGroup._ApplyButtonColorsTo(*button);
    mGroup.LayoutOptions(mGroup.GetWidth(), mGroup.GetHeight());
    mGroup.Invalidate();
    return added;
}

// Removing the selected option clears the selection without posting a notification, and no new
// layout is run here for the remaining buttons.
bool KWWinOptGrp::cGroupPart::RemoveOption(Uint32 id)
{
    cIKWWin* child = mGroup.GetChildByID(id);
    if (!child || !mGroup.IsWindow(child))
        return false;
    mGroup.DestroyWindow(child);
    if (mGroup.mSelection == id)
        mGroup.mSelection = 0;
    mGroup.InvalidateParents();
    return true;
}

// The position lasts under fill type 1; under type 0 the next LayoutOptions puts the button back
// in its column.
bool KWWinOptGrp::cGroupPart::OptionMoveTo(Uint32 id, Sint32 x, Sint32 y)
{
    cIKWWin* child = mGroup.GetChildByID(id);
    if (!child || !mGroup.IsWindow(child))
        return false;
    child->MoveTo(x, y);
    return true;
}

bool KWWinOptGrp::cGroupPart::OptionSetSize(Uint32 id, Sint32 width, Sint32 height)
{
    cIKWWin* child = mGroup.GetChildByID(id);
    if (!child || !mGroup.IsWindow(child))
        return false;
    child->SetSize(width, height);
    return true;
}

bool KWWinOptGrp::cGroupPart::GetOption(Uint32 id, cIKWWinBtn*& out)
{
    return mGroup.GetChildByIDAs(id, kKWWinBtnIID, reinterpret_cast<void**>(&out));
}

bool KWWinOptGrp::cGroupPart::SetBackgroundImage(cIKWBitmap* image)
{
    mGroup.mBackImage = image;
    return true;
}

// Colours arrive as display pixels and go through UnmapColor into the side order that OnDraw uses;
// GetOutlineColors maps them back.
bool KWWinOptGrp::cGroupPart::SetOutlineColors(Uint32 left, Uint32 top, Uint32 right,
                                               Uint32 bottom)
{
    const Uint32 pixels[4] = {left, top, right, bottom};
    for (Uint32 side = 0; side < 4; ++side)
        mGroup.mOutlineColors[side] = mGroup.UnmapColor(pixels[side]);
    mGroup.Invalidate();
    return true;
}

bool KWWinOptGrp::cGroupPart::GetOutlineColors(Uint32& left, Uint32& top, Uint32& right,
                                               Uint32& bottom)
{
    left = mGroup.MapColorValue(mGroup.mOutlineColors[0]);
    top = mGroup.MapColorValue(mGroup.mOutlineColors[1]);
    right = mGroup.MapColorValue(mGroup.mOutlineColors[2]);
    bottom = mGroup.MapColorValue(mGroup.mOutlineColors[3]);
    return true;
}

bool KWWinOptGrp::cGroupPart::SetTag(Uint32 tag)
{
    mGroup.mTag = tag;
    return true;
}

bool KWWinOptGrp::cGroupPart::AutoFit()
{
    KWRect limits;
    if (GetSizeLimits(limits))
        mGroup.SetSize(limits.left, limits.top);
    return true;
}

// Fill type 0 steps through columns as the layout does, breaking at mAutoFillSize, and moves no
// button, though it refits the title. With gutters of 4, a size of 128, no title and seven buttons
// 60 wide and 20 high, six fill the first column down to y 124, the seventh starts a second at x
// 68, and the minimum is 132 by 128. With no title and no options it is 8 by 8.
bool KWWinOptGrp::cGroupPart::GetSizeLimits(KWRect& out)
{
    const Sint64 gx = mGroup.mGutterX;
    const Sint64 gy = mGroup.mGutterY;
    Sint64 minWidth = 0;
    Sint64 minHeight = 0;
    if (mGroup.mAutoFillType == 0)
    {
        minWidth = gx;
        minHeight = gy;
        Sint64 startY = gy;
        if (mGroup.mStyle & kKWWinOptGrpFlagMainCaption)
        {
            if (const cKWRefPtr<cIKWWinText> title = mGroup._Title())
            {
                title->AutoFit(false, false);
                cIKWWin* window = title->GetWindow();
                minWidth = std::max<Sint64>(minWidth, window->GetWidth() + gx);
                minHeight += window->GetHeight();
                startY = 2 * gy + window->GetHeight();
            }
        }
        Sint64 x = gx;
        Sint64 y = startY;
        Sint64 columnWidth = 0;
        for (const cKWRefPtr<cIKWWinBtn>& button : mGroup._Buttons())
        {
            cIKWWin* window = button->GetWindow();
            const Sint64 buttonWidth = window->GetWidth();
            const Sint64 buttonHeight = window->GetHeight();
            columnWidth = std::max(columnWidth, buttonWidth);
            if (Sint64(mGroup.mAutoFillSize) - gy < y + buttonHeight)
            {
                x += gx + columnWidth;
                y = startY;
                columnWidth = buttonWidth;
            }
            y += buttonHeight;
            minWidth = std::max(minWidth, x + columnWidth);
            minHeight = std::max(minHeight, y);
        }
    }
    else
    {
        // The other types measure the children where they stand, the title included, by their
        // furthest right and bottom edges.
        std::vector<cIKWWin*> children;
        mGroup.EnumChildren(
            kKWWinIID,
            [](cIKWWin*, Uint32, void* child, void* context)
            {
                static_cast<std::vector<cIKWWin*>*>(context)->push_back(
                    static_cast<cIKWWin*>(child));
                return true;
            },
            &children);
        for (cIKWWin* child : children)
        {
            minWidth = std::max<Sint64>(minWidth, child->GetRight());
            minHeight = std::max<Sint64>(minHeight, child->GetBottom());
        }
    }
    out = {OptClamp32(minWidth + gx), OptClamp32(minHeight + gy), 0xffff, 0xffff};
    return true;
}

// Under fill type 0 the size is the height at which columns break. Both values are only stored
// here, and AutoFit applies them. SetArea replaces the size with the group's new height whenever
// the area changes size under type 0.
bool KWWinOptGrp::cGroupPart::SetAutoFill(Sint32 type, Sint32 size)
{
    mGroup.mAutoFillType = type;
    mGroup.mAutoFillSize = std::max(size, 1);
    return true;
}

bool KWWinOptGrp::cGroupPart::GetAutoFill(Sint32& type, Sint32& size)
{
    type = mGroup.mAutoFillType;
    size = mGroup.mAutoFillSize;
    return true;
}
