/*
 * Builds a message box from a text, an optional caption and a button set, and reports the user's
 * choice as the result of a modal run. A Setup call stores the content, and Init then creates the
 * child windows, sizes the box around them and centres it on the main window. Clicks arrive as
 * notifications carrying the button's id, and key presses are turned into the same notifications,
 * so both end the run in one place. Pressing the left button on the box starts a drag that moves
 * it until release.
 */
#include "ui/controls/KWWinMsgBox.h"

#include "framework/KWServiceLookups.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/KWWinText.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/window/KWWinDrawing.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/KWRect.h"

#include <algorithm>
#include <iterator>

namespace
{

// Set while the box is being dragged by the press that set the anchor.
constexpr Uint32 kMsgBoxFlagDragging = 0x400;
constexpr Uint32 kMsgBoxKeyEnter = 13;
constexpr Uint32 kMsgBoxKeyEscape = 27;
constexpr Uint32 kMsgBoxKeyF4 = 115;
constexpr Sint32 kMsgBoxButtonWidth = 100;
constexpr Sint32 kMsgBoxMargin = 8;
constexpr Sint32 kMsgBoxWidenStep = 16;

struct sMsgBoxSet
{
    Uint32 buttons[3];
    Uint32 count;
    // Must equal count * 100 plus 8 for each gap, since Init centres the row by it: three buttons
    // give 300 + 16 = 316.
    Sint32 rowWidth;
};

// Indexed by the low 16 bits of the button set, so the order of the rows is part of the interface:
// 4 selects Yes, No, Cancel.
const sMsgBoxSet kMsgBoxSets[] = {
    {{kKWWinMsgBoxIDOK}, 1, 100},
    {{kKWWinMsgBoxIDOK, kKWWinMsgBoxIDCancel}, 2, 208},
    {{kKWWinMsgBoxIDRetry, kKWWinMsgBoxIDCancel}, 2, 208},
    {{kKWWinMsgBoxIDYes, kKWWinMsgBoxIDNo}, 2, 208},
    {{kKWWinMsgBoxIDYes, kKWWinMsgBoxIDNo, kKWWinMsgBoxIDCancel}, 3, 316},
    {{kKWWinMsgBoxIDAbort, kKWWinMsgBoxIDRetry, kKWWinMsgBoxIDIgnore}, 3, 316},
};

// The values index the fills array in CreateButton, so both must keep the same order.
enum eMsgBoxFill
{
    kMsgBoxRed,
    kMsgBoxGreen,
    kMsgBoxYellow
};

struct sMsgBoxButton
{
    Uint32 id;
    const char* label;
    eMsgBoxFill fill;
};

const sMsgBoxButton kMsgBoxButtons[] = {
    {kKWWinMsgBoxIDAbort, "Abort", kMsgBoxRed},    {kKWWinMsgBoxIDCancel, "Cancel", kMsgBoxRed},
    {kKWWinMsgBoxIDIgnore, "Ignore", kMsgBoxYellow}, {kKWWinMsgBoxIDNo, "No", kMsgBoxRed},
    {kKWWinMsgBoxIDOK, "OK", kMsgBoxGreen},        {kKWWinMsgBoxIDRetry, "Retry", kMsgBoxGreen},
    {kKWWinMsgBoxIDYes, "Yes", kMsgBoxGreen},
};

} // namespace

cIKWUnknown* KWWinMsgBox::Create()
{
    // Goes through the interface so that the cIKWUnknown returned is that of cIKWWinMsgBox.
    return static_cast<cIKWWinMsgBox*>(new KWWinMsgBox());
}

KWWinMsgBox::KWWinMsgBox()
{
    mCaptionColor = MapColor(124, 144, 255);
}

KWWinMsgBox::KWWinMsgBox(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWinDialog(manager, context)
{
    mCaptionColor = MapColor(124, 144, 255);
}

KWWinMsgBox::~KWWinMsgBox()
{
    Shutdown();
}

// A successful query adds a reference, which the caller has to release.
bool KWWinMsgBox::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinMsgBoxIID)
        return KWWinDialog::QueryInterface(iid, out);
    if (!out)
        return false;
    *out = static_cast<cIKWWinMsgBox*>(this);
    AddRef();
    return true;
}

// Lets go of the references only; the windows are not destroyed here.
void KWWinMsgBox::_DropChildren()
{
    mFirstButton.Reset();
    mLastButton.Reset();
    mCaptionText.Reset();
    mMessageText.Reset();
}

// Has to run before Init, which reads the text and set once and returns early when already
// initialised.
bool KWWinMsgBox::Setup(const cIKWString& text, Uint32 buttonSet)
{
    mText = cPXString(text);
    mButtonSet = buttonSet;
    mCaptionColor = 0;
    _DropChildren();
    return true;
}

bool KWWinMsgBox::Setup(const cIKWString& text, const cIKWString& caption, Uint32 buttonSet)
{
    mText = cPXString(text);
    SetCaption(caption);
    mButtonSet = buttonSet;
    _DropChildren();
    return true;
}

void KWWinMsgBox::SetCaptionColor(Uint8 red, Uint8 green, Uint8 blue)
{
    // Init copies this into the caption window, so a later change does not reach a caption already
    // built.
    mCaptionColor = MapColor(red, green, blue);
}

// Prefers the cached builder and falls back to a directly created control, which needs its caption
// set by hand. Null means that neither way worked.
cKWRefPtr<cIKWWinText> KWWinMsgBox::_CreateText(const cIKWString& text)
{
    cKWRefPtr<cIKWWinText> made;
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
        made.Attach(builder->CreateText(0, text));
    if (!made)
    {
        cKWRefPtr<cIKWUnknown> object(KWWinText::Create());
        if (!object || !object->QueryInterface(kKWWinTextIID, made.AsPPVoid()) || !made)
            return nullptr;
        made->SetCaption(text);
    }
    return made;
}

// Makes a button by the builder or directly, then gives it label, colour and fixed width and adds
// it as a child. An id missing from kMsgBoxButtons, or a refused AddChild, has the window
// destroyed through the manager and yields null.
cKWRefPtr<cIKWWinBtn> KWWinMsgBox::CreateButton(Uint32 id)
{
    const Uint32 fills[3] = {MapColor(192, 0, 0), MapColor(0, 192, 0), MapColor(192, 192, 0)};
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    cIKWString* label = nullptr;
    cKWRefPtr<cIKWWinBtn> button;
    const cPXString empty;
    if (builder)
    {
        label = builder->GetText(id);
        button.Attach(builder->CreateStandardButton(id, empty, nullptr, nullptr, 0));
    }
    if (!button)
    {
        cKWRefPtr<cIKWUnknown> object(KWWinBtn::Create());
        if (!object || !object->QueryInterface(kKWWinBtnIID, button.AsPPVoid()) || !button)
            return nullptr;
        button->SetStyle(kKWWinBtnStyleStandard, nullptr, nullptr);
        button->GetWindow()->SetID(id);
    }
    cIKWWin* window = button->GetWindow();
    const sMsgBoxButton* known = nullptr;
    for (const sMsgBoxButton& entry : kMsgBoxButtons)
        if (entry.id == id)
            known = &entry;
    if (!known)
    {
        if (cIKWWinMgr* manager = GetWinMgr())
            manager->DestroyWindow(window);
        return nullptr;
    }
    // The builder's text for the id wins over the built-in label. The temporary string lives until
    // the end of this statement, long enough for the call.
    button->SetCaption(label ? *label : static_cast<const cIKWString&>(cPXString(known->label)));
    window->SetFillColorNative(fills[known->fill]);
    button->AutoSize();
    // Automatic sizing is switched off before the fixed width is set, because the row widths in
    // kMsgBoxSets count on 100 per button.
    button->SetBtnFlag(kKWWinBtnFlagAutoSize, false);
    window->SetWidth(kMsgBoxButtonWidth);
    if (!AddChild(window))
    {
        if (cIKWWinMgr* manager = GetWinMgr())
            manager->DestroyWindow(window);
        return nullptr;
    }
    return button;
}

bool KWWinMsgBox::Init()
{
    if (IsInitialized())
        return true;
    // Only the low 16 bits choose the buttons; higher bits are ignored here.
    const Uint32 set = mButtonSet & 0xffff;
    const sMsgBoxSet* buttons = set < std::size(kMsgBoxSets) ? &kMsgBoxSets[set] : nullptr;
    const Sint32 rowWidth = buttons ? buttons->rowWidth : 200;
    Sint32 width = std::max(rowWidth, 200);
    cIKWWinMgr* manager = GetWinMgr();
    cIKWWin* captionWindow = nullptr;
    if (GetCaption().Strlen() != 0)
    {
        mCaptionText = _CreateText(GetCaption());
        if (!mCaptionText)
            return false;
        captionWindow = mCaptionText->GetWindow();
        mCaptionText->SetOpaque(true);
        captionWindow->SetFillColorNative(mCaptionColor);
        mCaptionText->SetFlag(kKWWinTextFlagNotify, true);
        if (!AddChild(captionWindow))
        {
            if (manager)
                manager->DestroyWindow(captionWindow);
            mCaptionText.Reset();
            return false;
        }
        mCaptionText->AutoFit(false, false);
        width = std::max(width, captionWindow->GetWidth() + 2 * kMsgBoxMargin);
    }
    mMessageText = _CreateText(mText);
    if (!mMessageText)
        return false;
    cIKWWin* textWindow = mMessageText->GetWindow();
    // Centred both ways, wrapped, on the box's own fill.
    mMessageText->SetAlignment(4);
    mMessageText->SetFlag(kKWWinTextFlagWrapped, true);
    mMessageText->SetOpaque(false);
    if (!AddChild(textWindow))
    {
        if (manager)
            manager->DestroyWindow(textWindow);
        mMessageText.Reset();
        return false;
    }
    // Widened until the wrapped text is less than half as tall as the box is wide.
    for (;;)
    {
        textWindow->SetWidth(width);
        mMessageText->AutoFit(true, false);
        // Doubled in 64 bits so that a very tall text cannot overflow. At width 200 a height of
        // 100 is still too tall (200 < 200 fails), so 216 is tried next.
        if (Sint64(textWindow->GetHeight()) * 2 < width)
            break;
        width += kMsgBoxWidenStep;
    }
    // The 24 is three margins: above the caption, between caption and text, and above the buttons.
    // With a caption 16 high and a text 20 high the buttons start at 60.
    Sint32 y = textWindow->GetHeight() + 24 + (captionWindow ? captionWindow->GetHeight() : 0);
    Sint32 x = (width - rowWidth) / 2 + kMsgBoxMargin;
    if (!buttons)
        return false;
    cIKWWin* last = nullptr;
    for (Uint32 k = 0; k < buttons->count; ++k)
    {
        cKWRefPtr<cIKWWinBtn> button = CreateButton(buttons->buttons[k]);
        if (!button)
            return false;
        last = button->GetWindow();
        last->MoveTo(x, y);
        x += last->GetWidth() + kMsgBoxMargin;
        if (k == 0)
            mFirstButton = button;
        if (k + 1 == buttons->count)
            mLastButton = button;
    }
    y += last->GetHeight();
    // The row starts one margin in, so it can reach past the width: two buttons at 8 and 116 end
    // at 216, which widens 208 to 216 and makes the box 224 wide.
    width = std::max(width, last->GetLeft() + last->GetWidth());
    SetArea(0, 0, width + kMsgBoxMargin, y + kMsgBoxMargin);
    if (captionWindow)
    {
        captionWindow->SetWidth(GetWidth() - 2 * kMsgBoxMargin);
        captionWindow->MoveTo(kMsgBoxMargin, kMsgBoxMargin);
    }
    textWindow->SetWidth(GetWidth() - 2 * kMsgBoxMargin);
    textWindow->MoveTo(kMsgBoxMargin,
                       captionWindow ? captionWindow->GetBottom() + kMsgBoxMargin : kMsgBoxMargin);
    EnablePixelBuffer(true);
    cIKWWin* main = manager ? manager->GetMainWindow() : nullptr;
    if (!main)
        return false;
    // Centring needs the final size, so it follows SetArea: a box 224 wide in a main window 800
    // wide lands at 288.
    MoveTo((main->GetWidth() - GetWidth()) / 2, (main->GetHeight() - GetHeight()) / 2);
    SetFillColorNative(MapColor(124, 144, 255));
    mFrameLight = 0xffffffff;
    mFrameDark = 0xff808080;
    SetID(kKWWinMsgBoxWindowID);
    // Calls KWWin directly, bypassing any KWWinDialog step, as Shutdown does too.
    return KWWin::Init();
}

bool KWWinMsgBox::Shutdown()
{
    _DropChildren();
    Hide();
    EnablePixelBuffer(false);
    return KWWin::Shutdown();
}

bool KWWinMsgBox::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    if (!context)
        return true;
    const KWRect& surfaceRect = GetDrawRect();
    // Drawing starts at the box's own origin, so only the size of the draw rectangle is kept.
    const KWRect r{0, 0, surfaceRect.right - surfaceRect.left,
                   surfaceRect.bottom - surfaceRect.top};
    // Forces the top byte to full, making the fill opaque whatever the stored colour holds there.
    context->SetColor(0xff000000 | GetFillColorWord());
    context->FillRect(r);
    KWDrawFrame3D(context, &r, mFrameLight, mFrameDark);
    return true;
}

// Enter yields the OK id, Escape and Alt+F4 the Cancel id, whichever buttons are shown. Other keys
// do nothing, yet true is returned for them as well.
bool KWWinMsgBox::OnKeyDown(Uint32 key, Uint32 flags)
{
    if (key == kMsgBoxKeyEnter)
        OnNotification(kKWWinBtnMsgClicked, kKWWinMsgBoxIDOK);
    else if (key == kMsgBoxKeyEscape || (key == kMsgBoxKeyF4 && (flags & kKWWinModAlt)))
        OnNotification(kKWWinBtnMsgClicked, kKWWinMsgBoxIDCancel);
    return true;
}

bool KWWinMsgBox::OnNotification(Uint32 code, Uint32 argument)
{
    if (code != kKWWinBtnMsgClicked)
        return false;
    // The button id becomes the result of the modal run.
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->EndModal(this, Sint32(argument));
    return true;
}

bool KWWinMsgBox::OnMouseDownL(Sint32 x, Sint32 y, Uint32)
{
    SetDragAnchor(x, y);
    mDragX = x;
    mDragY = y;
    SetFlag(kMsgBoxFlagDragging, true);
    // With the capture held, moves and the release still arrive when the pointer leaves the box.
    CaptureMouse();
    return true;
}

bool KWWinMsgBox::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    if (GetFlag(kMsgBoxFlagDragging))
        MoveBy(x - mDragX, y - mDragY);
    return true;
}

bool KWWinMsgBox::OnMouseUpL(Sint32, Sint32, Uint32)
{
    // A release without a preceding press on the box is left unhandled.
    if (!GetFlag(kMsgBoxFlagDragging))
        return false;
    ReleaseMouseCapture();
    SetFlag(kMsgBoxFlagDragging, false);
    return true;
}
