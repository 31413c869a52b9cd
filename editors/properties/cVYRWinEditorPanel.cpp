/*
 * Gives editor windows a grey panel with a thin black frame and helpers that put labels and
 * buttons on it. Init sets the colours and adds the frame, so it should run before AddLabel, which
 * uses the text colour. AddCommandButtons builds on AddButton and lays out the results from the
 * lower right corner. Key presses aren't handled here but passed on to the notify target.
 */
#include "editors/properties/cVYRWinEditorPanel.h"

#include "editors/properties/VYREditorControls.h"
#include "framework/KWServiceLookups.h"
#include "framework/cIKWCOM.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinFlatRect.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/window/KWWinMsg.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <algorithm>

// Returns at once when the initialized flag is set, so no second frame is added. A frame that
// can't be created isn't an error: the panel then works without one and Init still returns true.
bool cVYRWinEditorPanel::Init()
{
    if (GetFlag(kKWWinFlagInitialized))
        return true;
    mTextColor = MapColor(0, 0, 0);
    mAccentColor = MapColor(0, 0, 128);
    mLightColor = MapColor(255, 255, 255);
    const Uint32 black = MapColor(0, 0, 0);
    SetFillColor(224, 224, 224);
    SetFlag(kKWWinFlagSortable, false);
    SetFlag(kKWWinFlagPixelBuffer, true);

    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIKWWinFlatRect> frame;
    if (!com || !com->GetClassObject(kKWWinFlatRectCID, kKWWinFlatRectIID, frame.AsPPVoid()) ||
        !frame)
        return true;
    cIKWWin* window = frame->GetWindow();
    // The frame takes the panel's size as it is now, so the panel must have been sized before
    // Init.
    window->SetArea(0, 0, GetWidth(), GetHeight());
    window->SetFillColor(224, 224, 224);
    window->SetFlag(kKWWinFlagSortable, false);
    // Just the low 16 bits of the mapped colour are passed on.
    frame->SetAllEdgeColorsPixel(black & 0xffff);
    frame->SetStyle(kKWWinFlatRectLeft | kKWWinFlatRectTop | kKWWinFlatRectRight |
                    kKWWinFlatRectBottom);
    AddChild(window);
    return true;
}

// Returns null if the text control can't be made. The window comes back as a plain pointer without
// a reference for the caller.
cIKWWin* cVYRWinEditorPanel::AddLabel(Sint32 x, Sint32 y, const cIKWString& text, cIKWFont* font)
{
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIKWWinText> label;
    if (!com || !com->GetClassObject(kKWWinTextCID, kKWWinTextIID, label.AsPPVoid()) || !label)
        return nullptr;
    label->SetFlag(kKWWinTextFlagWrapped, false);
    label->SetFlag(kKWWinTextFlagOpaque, false);
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    // The caller's font wins, then the builder's editor text style; without a builder the style is
    // null.
    label->SetFontStyle(font      ? font
                        : builder ? builder->GetFontStyle(kVYREditorTextStyle)
                                  : nullptr);
    label->SetTextColorNative(mTextColor);
    cIKWWin* window = label->GetWindow();
    window->SetCaption(text);
    // Fitting comes after font and caption, since both decide the size.
    label->AutoFit(false, false);
    window->SetFlag(kKWWinFlagPixelBuffer, true);
    AddChild(window);
    window->MoveTo(x, y);
    return window;
}

// Creates the button with empty text, using the whole bitmap as its picture area. If the image is
// missing, a plain button of 26 by 16 takes its place. Null comes back when there is no window
// builder or the button can't be made.
cIKWWin* cVYRWinEditorPanel::AddButton(Sint32 x, Sint32 y, Uint32 imageInstance, Uint32 imageGroup,
                                       Uint32 buttonId, const cIKWString& caption)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    if (!builder)
        return nullptr;
    cKWRefPtr<cIKWUnknown> image = VYREditorButtonImage(imageInstance, imageGroup);
    cKWRefPtr<cIKWBitmap> bitmap;
    if (image)
        image->QueryInterface(kKWBitmapIID, bitmap.AsPPVoid());
    const cPXString empty;
    cKWRefPtr<cIKWWinBtn> button;
    if (bitmap)
    {
        const KWRect area{0, 0, static_cast<Sint32>(bitmap->GetWidth()),
                          static_cast<Sint32>(bitmap->GetHeight())};
        button.Attach(builder->CreateStandardButton(buttonId, empty, bitmap, &area, 0));
    }
    else
    {
        button.Attach(builder->CreateStandardButton(buttonId, empty, nullptr, nullptr, 0));
        if (button)
            button->GetWindow()->SetSize(26, 16);
    }
    if (!button)
        return nullptr;
    // The caption is the button's tool tip and, over its picture, its text: a developer reads
    // what each command does without pointing at it first.
    button->SetBtnFlag(kKWWinBtnFlagTips, true);
    button->SetBtnFlag(kKWWinBtnFlagNoTipDelay, false);
    button->SetBtnFlag(kKWWinBtnFlagNoTipTimeOut, false);
    button->SetTipText(caption);
    cIKWWin* window = button->GetWindow();
    window->SetCaption(caption);
    // Sized after the caption is set, so that AddCommandButtons reads the final width and height.
    button->AutoSize();
    AddChild(window);
    window->MoveTo(x, y);
    return window;
}

// Places the buttons from right to left, the first one rightmost, and starts a new row above when
// the left margin of 5 would be crossed. In a panel of 200 by 100, three buttons of 80 by 20 land
// at (115, 75), (30, 75) and (115, 50). The result, here 50, is the top of the highest button, so
// content can end above it; with no buttons it is the height less 5.
Sint32 cVYRWinEditorPanel::AddCommandButtons(std::initializer_list<sCommandButton> buttons)
{
    const Sint32 width = GetWidth();
    Sint32 x = width - 5;
    Sint32 bottom = GetHeight() - 5;
    Sint32 top = bottom;
    for (const sCommandButton& b : buttons)
    {
        // Created at 0, 0 because its place depends on a size known only afterwards.
        cIKWWin* button =
            AddButton(0, 0, b.image, kVYREditorButtonImageGroup, b.id, cPXString(b.caption));
        if (!button)
            continue;
        const Sint32 w = button->GetWidth();
        const Sint32 h = button->GetHeight();
        // A row's first button always stands in it, however wide.
        if (x - w < 5 && x != width - 5)
        {
            x = width - 5;
            // The new row ends 5 above the tallest button so far, so rows of mixed heights don't
            // overlap.
            bottom = top - 5;
        }
        x -= w;
        button->MoveTo(x, bottom - h);
        top = std::min(top, bottom - h);
        x -= 5;
    }
    return top;
}

// Fills the draw rectangle with pixel value 0. Unlock is paired with a successful Lock; without a
// surface or lock nothing is drawn, and the result is still true.
bool cVYRWinEditorPanel::OnDraw()
{
    cIKWBitmap* surface = GetDrawSurface();
    if (surface && surface->Lock(kKWWinLockFill))
    {
        surface->FillRect(0, &GetDrawRect(), nullptr);
        surface->Unlock(kKWWinLockFill);
    }
    return true;
}

// The result is that of the send to the notify target.
bool cVYRWinEditorPanel::OnKeyDown(Uint32 key, Uint32 flags)
{
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyDown, key, flags, 0);
}

bool cVYRWinEditorPanel::OnKeyUp(Uint32 key, Uint32 flags)
{
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyUp, key, flags, 0);
}
