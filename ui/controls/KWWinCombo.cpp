/*
 * Shows one item of a string list in a child edit box, with an arrow button at the right that
 * opens the full list. Init fills in fonts, colours and the arrow image still unset, then creates
 * the edit box; later setters keep their value here and pass it on when that box exists. DropDown
 * builds a temporary list box, copies items and looks into it, waits in DoModal and hands the
 * result to SetSelection. SetSelection is the common path for keys, list and Init: it checks the
 * index, updates the edit box and, if asked, tells the notify target. mItems, mItemCount and
 * mSelection are the shared state.
 */
#include "ui/controls/KWWinCombo.h"

#include "framework/KWServiceLookups.h"
#include "framework/cIKWCOM.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/KWWinListBox.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/textedit/KWWinTextEdit.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWinDrawing.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace
{

// What the edit box tells its notify target: Enter pressed in it, and presses while read-only.
constexpr Uint32 kComboEditMsgKey = 0x9b1552d5;
constexpr Uint32 kComboEditMsgLButtonDown = 0x9b1552d6;
constexpr Uint32 kComboEditMsgRButtonDown = 0x9b1552d7;
// The builder's arrow strip.
constexpr Uint32 kComboImageArrow = 0x68963ed8;
constexpr Uint32 kComboKeyUp = 38;
constexpr Uint32 kComboKeyDown = 40;
// Caps the width of a fitted list when there is no main window to measure.
constexpr Sint32 kComboNoMainWidth = 1024;

// Sums are done in 64 bits and pinned to the 32-bit range here, so extreme coordinates do not
// wrap. A right edge of 2147483647 and a left of -10 differ by 2147483657, which becomes
// 2147483647.
Sint32 ComboClamp32(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                  std::numeric_limits<Sint32>::max()));
}

} // namespace

cIKWUnknown* KWWinCombo::Create()
{
    // No reference is added here; the caller takes its own.
    return static_cast<cIKWWinCombo*>(new KWWinCombo(true));
}

// Unset colours mark what the caller has not chosen, so that Init can tell them from real choices.
// The fill colour is set through KWWin directly, because this class's version would search for an
// edit box that does not exist yet.
KWWinCombo::KWWinCombo(bool editable) : KWWin()
{
    mEditable = editable;
    mTextColor[0] = mTextColor[1] = mTextColor[2] = kKWColorUnset;
    mHighlightColor = mArrowColor = kKWColorUnset;
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
        KWWin::SetFillColorNative(builder->GetColor(kKWColorUIFace));
}

KWWinCombo::KWWinCombo(cIKWWinMgr* manager, cKWKeyboardState* context, bool editable)
    : KWWin(manager, context)
{
    mEditable = editable;
    mTextColor[0] = mTextColor[1] = mTextColor[2] = kKWColorUnset;
    mHighlightColor = mArrowColor = kKWColorUnset;
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
        KWWin::SetFillColorNative(builder->GetColor(kKWColorUIFace));
}

KWWinCombo::~KWWinCombo()
{
    Shutdown();
    mItems.clear();
}

bool KWWinCombo::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinComboIID)
        return KWWin::QueryInterface(iid, out);
    if (!out)
        return false;
    *out = static_cast<cIKWWinCombo*>(this);
    // A successful query hands the caller a reference to release.
    AddRef();
    return true;
}

// Life

bool KWWinCombo::Init()
{
    if (IsInitialized())
        return true;
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
    {
        // Each default applies only where nothing was set before Init, so a caller's earlier
        // choice survives. Text colour 0 gets no default here and stays unset until someone sets
        // it.
        if (!mArrowImage)
            SetArrowImage(builder->GetImage(kComboImageArrow), nullptr);
        if (mArrowColor == kKWColorUnset)
            SetArrowColor(builder->GetColor(kKWColorSilver));
        if (!mFont)
            SetFont(builder->GetFontStyle(kKWFontStyleDefault));
        if (mTextColor[1] == kKWColorUnset)
            mTextColor[1] = builder->GetColor(kKWColorUITextDisabled);
        if (mTextColor[2] == kKWColorUnset)
            mTextColor[2] = builder->GetColor(kKWColorUITextHilite);
        if (mHighlightColor == kKWColorUnset)
            mHighlightColor = builder->GetColor(kKWColorUIHighlight);
    }
    // Without a builder the font must have been set beforehand, otherwise Init stops before it
    // makes the edit box.
    if (!mFont)
        return false;
    // Comes after the defaults because the new box takes its font from mFont. The three calls
    // below then bring it up to date: SetFlag passes on the enabled state and picks the arrow
    // frame, SetSelection fills in the text, and Layout gives it its size.
    CreateEditBox();
    SetFlag(kKWWinFlagEnabled, IsEnabled());
    SetSelection(mSelection, false);
    Layout(GetWidth(), GetHeight());
    return KWWin::Init();
}

bool KWWinCombo::Shutdown()
{
    Hide();
    mArrowImage.Reset();
    mFont.Reset();
    return KWWin::Shutdown();
}

// The edit box

cIKWWinTextEdit* KWWinCombo::FindEditBox()
{
    cKWRefPtr<cIKWWinTextEdit> edit;
    GetChildByIDAs(kKWWinComboEditID, kKWWinTextEditIID, edit.AsPPVoid());
    // The child list keeps it alive.
    return edit.get();
}

// Unlike FindEditBox this makes the box on demand, and is null only if that fails.
cIKWWinTextEdit* KWWinCombo::GetEditBox()
{
    if (!CreateEditBox())
        return nullptr;
    return FindEditBox();
}

bool KWWinCombo::CreateEditBox()
{
    if (FindEditBox())
        return true;
    cKWRefPtr<cIKWWinTextEdit> edit;
    cIKWCOM* com = KWGetCOM();
    // Made directly where the class registry has none.
    if (!com || !com->GetClassObject(kKWWinTextEditCID, kKWWinTextEditIID, edit.AsPPVoid()) ||
        !edit)
    {
        edit = nullptr;
        cIKWUnknown* made = KWWinTextEdit::Create();
        // The temporary reference holds the new object during the query. After Release, the
        // reference in edit is what keeps it, or nothing from here if the query failed.
        made->AddRef();
        if (!made->QueryInterface(kKWWinTextEditIID, edit.AsPPVoid()))
            edit = nullptr;
        made->Release();
    }
    if (!edit)
        return false;
    cIKWWin* window = edit->GetWindow();
    window->SetID(kKWWinComboEditID);
    window->MoveTo(0, 0);
    window->SetFillColorNative(MapFillColor());
    // Single line, editable, reporting Enter.
    edit->SetFlags(edit->GetFlags() | kKWWinTextEditSingleLine | kKWWinTextEditEditable |
                   kKWWinTextEditNotifyOnReturn);
    edit->SetFontStyle(mFont.get());
    edit->SetGutterX(mGutterH);
    edit->SetGutterY(mGutterV);
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    edit->SetOutline(true, builder ? builder->GetColor(kKWColorUIEdgeDark) : 0);
    const bool added = AddChild(window);
    // Must follow AddChild, since SetEditable finds the box through the child list. It clears the
    // editable flag set above when the combo is read-only.
    SetEditable(mEditable);
    return added;
}

bool KWWinCombo::SetEditable(bool on)
{
    if (cIKWWinTextEdit* edit = FindEditBox())
    {
        const Uint32 flags = edit->GetFlags();
        edit->SetFlags(on ? flags | kKWWinTextEditEditable : flags & ~kKWWinTextEditEditable);
    }
    mEditable = on;
    return true;
}

// Styles and looks

void KWWinCombo::AddComboStyle(Uint32 mask)
{
    if (!(mComboStyle & mask))
        SetComboStyle(mComboStyle | mask);
}

void KWWinCombo::SetComboStyle(Uint32 style)
{
    // The exclusive or leaves only bits that differ, so the widths are measured again just when
    // fit-widest is switched on or off.
    if ((style ^ mComboStyle) & kKWWinComboStyleFitWidest)
        mWidthsDirty = 1;
    mComboStyle = style;
}

void KWWinCombo::RemoveComboStyle(Uint32 mask)
{
    if (mComboStyle & mask)
        SetComboStyle(mComboStyle & ~mask);
}

void KWWinCombo::SetFont(cIKWFont* font)
{
    mFont = font;
    // Item widths depend on the font, so the cached widest one no longer holds.
    mWidthsDirty = 1;
    if (cIKWWinTextEdit* edit = FindEditBox())
        edit->SetFontStyle(font);
}

bool KWWinCombo::SetTextColor(Uint32 state, Uint32 color)
{
    if (state > 2)
        return false;
    if (mTextColor[state] != color)
    {
        mTextColor[state] = color;
        Invalidate();
        // The edit box keeps text colours at 0, 2 and 4, each followed by its background.
        if (cIKWWinTextEdit* edit = FindEditBox())
            edit->SetColorNative(2 * state, color);
    }
    return true;
}

bool KWWinCombo::GetTextColor(Uint32 state, Uint32& color)
{
    // An unset colour counts as a failure and leaves the caller's value alone; GetTextColorRaw
    // returns the unset mark instead.
    if (state > 2 || mTextColor[state] == kKWColorUnset)
        return false;
    color = mTextColor[state];
    return true;
}

Uint32 KWWinCombo::GetTextColorRaw(Uint32 state)
{
    return state > 2 ? kKWColorUnset : mTextColor[state];
}

void KWWinCombo::ResetTextColor(Uint32 state)
{
    SetTextColor(state, kKWColorUnset);
}

void KWWinCombo::SetHighlightColor(Uint32 color)
{
    // Index 5 is 2 * 2 + 1, the background that follows text colour 2 in the edit box.
    mHighlightColor = color;
    // The hilited text's background.
    if (cIKWWinTextEdit* edit = FindEditBox())
        edit->SetColorNative(5, color);
}

bool KWWinCombo::GetHighlightColor(Uint32& color)
{
    if (mHighlightColor == kKWColorUnset)
        return false;
    color = mHighlightColor;
    return true;
}

bool KWWinCombo::SetHighlightAlpha(float alpha)
{
    mHighlightAlpha = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
    return true;
}

bool KWWinCombo::GetHighlightAlpha(float& alpha)
{
    alpha = mHighlightAlpha;
    return true;
}

bool KWWinCombo::SetOutlineColor(Uint32 color)
{
    mOutlineColor = color;
    return true;
}

bool KWWinCombo::GetOutlineColor(Uint32& color)
{
    color = mOutlineColor;
    return true;
}

bool KWWinCombo::SetArrowColor(Uint32 color)
{
    mArrowColor = color;
    Invalidate();
    return true;
}

bool KWWinCombo::GetArrowColor(Uint32& color)
{
    color = mArrowColor;
    return true;
}

bool KWWinCombo::SetButtonGutter(Sint8 gutter)
{
    mButtonGutter = gutter;
    // The gutter changes the edit box's width but not the combo's, so the layout is run directly.
    Layout(GetWidth(), GetHeight());
    return true;
}

bool KWWinCombo::GetButtonGutter(Sint8& gutter)
{
    gutter = mButtonGutter;
    return true;
}

bool KWWinCombo::SetGutters(Sint8 x, Sint8 y)
{
    mGutterH = x;
    mGutterV = y;
    if (cIKWWinTextEdit* edit = FindEditBox())
    {
        edit->SetGutterX(x);
        edit->SetGutterY(y);
        SetSize(GetWidth(), GetHeight());
    }
    return true;
}

bool KWWinCombo::GetGutters(Sint8& x, Sint8& y)
{
    x = mGutterH;
    y = mGutterV;
    return true;
}

// The strip holds four frames side by side: the first is drawn when disabled, the second when
// enabled, the third while the list is open. A strip 64 wide gives a button 16 wide. A null frames
// means the whole bitmap, and a null image falls back to a button 16 wide and as high as the
// combo.
bool KWWinCombo::SetArrowImage(cIKWBitmap* image, const KWRect* frames)
{
    mArrowImage = image;
    if (image && frames)
    {
        mArrowSrcX = frames->left;
        mArrowSrcY = frames->top;
        mButtonWidth = ComboClamp32((Sint64(frames->right) - frames->left) / 4);
        mButtonHeight = ComboClamp32(Sint64(frames->bottom) - frames->top);
    }
    else if (image)
    {
        mArrowSrcX = mArrowSrcY = 0;
        mButtonWidth = ComboClamp32(image->GetWidth() / 4);
        mButtonHeight = ComboClamp32(image->GetHeight());
    }
    else
    {
        mArrowSrcX = mArrowSrcY = 0;
        mButtonWidth = 16;
        mButtonHeight = GetHeight();
    }
    // The combo grows if needed so that the button fits inside it.
    SetSize(std::max(GetWidth(), mButtonWidth), std::max(GetHeight(), mButtonHeight));
    // A size that stays the same lays nothing out, and the button would keep the old frame's
    // place.
    Layout(GetWidth(), GetHeight());
    return true;
}

bool KWWinCombo::GetArrowImage(cIKWBitmap*& image, KWRect& rect)
{
    // The pointer is lent without an added reference.
    image = mArrowImage.get();
    // Rebuilt from the frame width, so the remainder of the division by four is lost: a strip 66
    // wide has frames of 16 and is reported as 64 wide.
    rect = {mArrowSrcX, mArrowSrcY, ComboClamp32(Sint64(mArrowSrcX) + 4 * Sint64(mButtonWidth)),
            ComboClamp32(Sint64(mArrowSrcY) + mButtonHeight)};
    return image != nullptr;
}

bool KWWinCombo::GetSizeLimits(KWRect& limits)
{
    limits = {mArrowImage ? mButtonWidth : 16, mArrowImage ? mButtonHeight : 8, 0x7fffffff,
              0x7fffffff};
    if (FindEditBox())
    {
        // Leaves the edit box one pixel: with a button of 16 and a gutter of 2 the least width is
        // 19, and 19 - 16 - 2 = 1.
        limits.left = ComboClamp32(Sint64(limits.left) + mButtonGutter + 1);
        limits.top = std::max(limits.top, 1);
    }
    return true;
}

// Items

bool KWWinCombo::GetItemString(Sint32 index, const cPXString*& out)
{
    if (index < 0 || index > mItemCount - 1)
        return false;
    auto it = mItems.begin();
    std::advance(it, index);
    // Points into mItems instead of copying, so it must not be used once the item is removed.
    out = &*it;
    return true;
}

bool KWWinCombo::GetItemText(Sint32 index, cIKWString& out)
{
    const cPXString* item = nullptr;
    if (!GetItemString(index, item))
        return false;
    out.Copy(*item);
    return true;
}

// With duplicates the first match wins; without a match index is not changed.
bool KWWinCombo::FindItem(Sint32& index, const cIKWString& text)
{
    Sint32 at = 0;
    for (const cPXString& item : mItems)
    {
        if (item.IsEqual(text, true))
        {
            index = at;
            return true;
        }
        ++at;
    }
    return false;
}

// Index 0 puts the text first, and -2 or anything from mItemCount up appends it. Other negative
// values are refused. With three items, 1 inserts before the second, 3 appends and -1 fails.
bool KWWinCombo::InsertItem(const cIKWString& text, Sint32 index)
{
    if (index == 0)
        mItems.emplace_front(text);
    else if (index == -2 || index >= mItemCount)
        mItems.emplace_back(text);
    else if (index < 0)
        return false;
    else
    {
        auto it = mItems.begin();
        std::advance(it, index);
        mItems.emplace(it, text);
    }
    // The count is kept by hand beside the list, so code that adds or removes items must change
    // both, or the range checks go wrong.
    ++mItemCount;
    mWidthsDirty = 1;
    return true;
}

bool KWWinCombo::RemoveItem(Sint32 index)
{
    if (index < 0 || index > mItemCount - 1)
        return false;
    auto it = mItems.begin();
    std::advance(it, index);
    mItems.erase(it);
    --mItemCount;
    mWidthsDirty = 1;
    return true;
}

bool KWWinCombo::RemoveItemByText(const cIKWString& text)
{
    Sint32 index = 0;
    if (!FindItem(index, text))
        return false;
    mWidthsDirty = 1;
    return RemoveItem(index);
}

void KWWinCombo::RemoveAllItems()
{
    mItems.clear();
    mItemCount = 0;
    // -1 stands for no selection. It fails the range check in GetItemString, so GetSelection then
    // gives -1 and leaves the text as it was.
    mSelection = -1;
    mWidthsDirty = 1;
}

bool KWWinCombo::SetSelection(Sint32 index, bool notify)
{
    // Callers lean on this check: stepping past either end with the arrow keys, or closing the
    // list without a choice, arrives here as a bad index and neither changes nor notifies
    // anything. Choosing the current item again is accepted and does notify.
    if (index < 0 || index >= mItemCount)
        return false;
    mSelection = index;
    const cPXString* item = nullptr;
    cIKWWinTextEdit* edit = FindEditBox();
    if (edit && GetItemString(index, item))
        edit->SetText(item->ToChar(), item->Strlen(), false);
    Invalidate();
    if (notify)
        NotifySelChanged();
    return true;
}

bool KWWinCombo::GetSelection(Sint32& index, cIKWString& text)
{
    index = mSelection;
    GetItemText(mSelection, text);
    return true;
}

bool KWWinCombo::NotifySelChanged()
{
    // The message carries the combo's id, not the item, so the receiver has to ask GetSelection.
    // Enter in the edit box sends the same message, and then the typed text need not match the
    // selected item.
    SendWinMsgFields(GetNotifyTarget(), kKWWinMsgNotify, kKWWinComboSelectionNotification, GetID(),
                     0);
    return true;
}

// Layout and flags

bool KWWinCombo::Layout(Sint32 width, Sint32 height)
{
    if (!mArrowImage)
        mButtonHeight = height;
    // The button sits at the right edge, centred vertically, and the edit box takes what is left.
    // For 200 by 24 with a 16 by 16 button and a gutter of 2, the button is at 184, 4 and the edit
    // box is 182 wide.
    mButtonX = ComboClamp32(Sint64(width) - mButtonWidth);
    mButtonY = ComboClamp32((Sint64(height) - mButtonHeight) / 2);
    if (cIKWWinTextEdit* edit = FindEditBox())
        edit->GetWindow()->SetSize(ComboClamp32(Sint64(mButtonX) - mButtonGutter), height);
    Invalidate();
    return true;
}

void KWWinCombo::SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    KWRect limits;
    GetSizeLimits(limits);
    // A size that is too small grows to the right and downwards, with the left and top edges
    // fixed. With a least width of 19, an area from 100 to 110 becomes 100 to 119.
    const Sint32 width = std::max(ComboClamp32(Sint64(right) - left), limits.left);
    const Sint32 height = std::max(ComboClamp32(Sint64(bottom) - top), limits.top);
    // Runs before the base class takes the new area, so the new size is passed in; GetWidth and
    // GetHeight still give the old one here.
    if (width != GetWidth() || height != GetHeight())
        Layout(width, height);
    KWWin::SetArea(left, top, ComboClamp32(Sint64(left) + width),
                   ComboClamp32(Sint64(top) + height));
}

Uint32 KWWinCombo::SetFlag(Uint32 mask, bool on)
{
    // The enabled state is locked while the list is open. The whole call is dropped, including
    // other flags in the same mask.
    if ((mask & kKWWinFlagEnabled) && mDroppedDown)
        return 0;
    const Uint32 result = KWWin::SetFlag(mask, on);
    if (mask == kKWWinFlagEnabled)
    {
        if (cIKWWinTextEdit* edit = FindEditBox())
            edit->GetWindow()->SetFlag(mask, on);
        // Second frame when enabled, first when disabled.
        mArrowFrameX = on ? ComboClamp32(Sint64(mArrowSrcX) + mButtonWidth) : mArrowSrcX;
        Invalidate();
    }
    return result;
}

void KWWinCombo::SetFillColorNative(Uint32 pixel)
{
    KWWin::SetFillColorNative(pixel);
    if (cIKWWinTextEdit* edit = FindEditBox())
        edit->GetWindow()->SetFillColorNative(pixel);
}

// Input

bool KWWinCombo::DoWinMsg(const KWWinMsg& msg)
{
    switch (msg.type)
    {
        case kComboEditMsgKey:
            return NotifySelChanged();
        case kComboEditMsgLButtonDown:
        case kComboEditMsgRButtonDown:
            // A read-only edit box acts as part of the button, so a press on it opens the list. An
            // editable one keeps the press for itself, and the message counts as handled in both
            // cases.
            if (!mEditable)
                DropDown();
            return true;
        default:
            return KWWin::DoWinMsg(msg);
    }
}

bool KWWinCombo::OnMouseDownL(Sint32, Sint32, Uint32)
{
    DropDown();
    return true;
}

// Up and Down step through the items and count as handled even at the ends of the list. With no
// selection, Down asks for -1 + 1 = 0 and picks the first item. Alt with Down opens the list, and
// other keys go to the notify target.
bool KWWinCombo::OnKeyDown(Uint32 key, Uint32 flags)
{
    if (key == kComboKeyUp)
    {
        SetSelection(mSelection - 1, true);
        return true;
    }
    if (key == kComboKeyDown)
    {
        if (flags & kKWWinModAlt)
            DropDown();
        else
            SetSelection(mSelection + 1, true);
        return true;
    }
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyDown, key, flags, 0);
}

bool KWWinCombo::OnKeyUp(Uint32 key, Uint32 flags)
{
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyUp, key, flags, 0);
}

bool KWWinCombo::DropDown()
{
    // DoModal below does not return until the list closes, so this stops a second list from
    // opening over the first.
    if (mDroppedDown)
        return false;
    cKWRefPtr<KWWinListBox> list(new KWWinListBox(GetWinMgr(), GetWinMgrContext(), true));
    mArrowFrameX = ComboClamp32(Sint64(mArrowSrcX) + 2 * Sint64(mButtonWidth));
    mDroppedDown = 1;
    Invalidate();
    // The list is placed in screen coordinates, directly under the combo.
    KWRect screen;
    GetScreenArea(screen);
    Sint64 width = Sint64(screen.right) - screen.left;
    if (mComboStyle & kKWWinComboStyleFitWidest)
    {
        // Measuring every item is put off until a list is opened, and repeated only after the
        // items, the font or the fit-widest style changed.
        if (mWidthsDirty)
        {
            mWidestItem = 0;
            if (mFont)
                for (const cPXString& item : mItems)
                    mWidestItem =
                        std::max(mWidestItem,
                                 ComboClamp32(mFont->GetTextWidth(item.ToChar(), item.Strlen())));
            mWidthsDirty = 0;
        }
        // The list is at least as wide as the combo, but the cap below has the last word. With a
        // combo of 120, a widest item of 200 and a main window of 800, the width is max(120, 208)
        // = 208, under the cap of 784.
        width = std::max<Sint64>(width, Sint64(mWidestItem) + 8);
        cIKWWinMgr* manager = GetWinMgr();
        cIKWWin* main = manager ? manager->GetMainWindow() : nullptr;
        width = std::min<Sint64>(width, main ? Sint64(main->GetWidth()) - 16 : kComboNoMainWidth);
    }
    list->SetID(kKWWinComboListID);
    list->SetArea(screen.left, screen.bottom, ComboClamp32(Sint64(screen.left) + width),
                  ComboClamp32(Sint64(screen.bottom) + GetHeight()));
    list->SetFillColorNative(MapFillColor());
    list->SetFont(mFont.get());
    // Unset colours are skipped so that the list keeps its own.
    for (Uint32 state = 0; state < 3; ++state)
        if (mTextColor[state] != kKWColorUnset)
            list->SetTextColor(state, mTextColor[state]);
    list->SetOutline(true);
    list->SetOutlineColors(mOutlineColor, mOutlineColor);
    list->SetHighlightColor(mHighlightColor);
    list->SetHighlightAlpha(mHighlightAlpha);
    list->SetScrollbarGutters(0, 0);
    list->SetGutters(mGutterH, mGutterV);
    list->KWWin::SetFlag(kKWWinFlagPixelBuffer, false);
    for (const cPXString& item : mItems)
        list->InsertLine(item, -2, 0);
    list->KWWin::SetFlag(kKWWinFlagPixelBuffer, true);
    // Set before the modal loop so that the list opens on the current item, and without a
    // notification since nothing has been chosen yet.
    list->SetSelection(mSelection, false);
    cIKWWinMgr* manager = GetWinMgr();
    const Sint32 result = manager ? manager->DoModal(list.get()) : kKWModalResultFailed;
    // A dismissed pop-up answers an index outside the items, which changes nothing.
    SetSelection(result, true);
    list->Shutdown();
    list.Reset();
    mArrowFrameX = ComboClamp32(Sint64(mArrowSrcX) + mButtonWidth);
    // Cleared only after SetSelection has notified. A target that reacts at once still finds the
    // combo dropped down, so DropDown returns false and the enabled flag cannot be changed.
    mDroppedDown = 0;
    Invalidate();
    return true;
}

// Drawing

bool KWWinCombo::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    if (!context)
        return true;
    const KWRect button{mButtonX, mButtonY, ComboClamp32(Sint64(mButtonX) + mButtonWidth),
                        ComboClamp32(Sint64(mButtonY) + mButtonHeight)};
    // The source's left edge, mArrowFrameX, selects the frame, and the target is where Layout put
    // the button. Without an image a bevelled box in the arrow colour is drawn instead, switching
    // its look while the list is open; if that colour is unset too, no button is drawn.
    if (mArrowImage)
    {
        const KWRect source{mArrowFrameX, mArrowSrcY,
                            ComboClamp32(Sint64(mArrowFrameX) + mButtonWidth),
                            ComboClamp32(Sint64(mArrowSrcY) + mButtonHeight)};
        context->DrawBitmap(mArrowImage.get(), source, button);
    }
    else if (mArrowColor != kKWColorUnset)
        KWDrawBevelBox(context, &button, UnmapColor(mArrowColor) & 0xffffff, !mDroppedDown, 1);
    return true;
}
