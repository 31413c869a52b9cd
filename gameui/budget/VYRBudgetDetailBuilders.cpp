/*
 * Makes the child controls the budget dialogs are put together from: text labels, picture buttons,
 * check boxes, pictures, sliders and combo boxes. The builders share one path: BuilderMake gets a
 * control from the class registry, the builder sets its id, place, look and flags, and the parent
 * takes it as a child. The pointers handed back carry no reference, so they serve only while the
 * parent keeps the control. The last functions tie a row's control to the object it stands for and
 * close a dialog window, modal or not.
 */
#include "gameui/budget/VYRBudgetDetailBuilders.h"

#include "framework/KWServiceLookups.h"
#include "framework/cIKWCOM.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/cIKWWinBMP.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinCombo.h"
#include "ui/controls/cIKWWinFlatRect.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <algorithm>

namespace
{
constexpr Sint32 kFallbackButtonWidth = 26;
constexpr Sint32 kFallbackButtonHeight = 16;
constexpr Sint32 kSliderHeight = 14;
// The right edge a left-placed label's box is widened to.
constexpr Sint32 kVYRLeftLabelRight = 1000;
constexpr Uint32 kCaptionFontStyle = 0x4a809919;

// A new control of the class in its window interface, or null.
cKWRefPtr<cIKWWin> BuilderMake(Uint32 classId)
{
    cKWRefPtr<cIKWWin> window;
    cIKWCOM* com = KWGetCOM();
    void* raw = nullptr;
    // The registry hands the object out with a reference, which Attach takes over without adding
    // another. A missing registry, a refused class or a null object all end in the same empty
    // pointer, so callers need a single test.
    if (com && com->GetClassObject(classId, kKWWinIID, &raw) && raw)
        window.Attach(static_cast<cIKWWin*>(raw));
    return window;
}

// The image button both button builders share: the layout image's picture, cut into the state
// frames of the style that lie side by side in it, and the size of one frame.
cKWRefPtr<cIKWWin> BuilderButton(Uint32 id, Uint32 image, Uint32 style,
                                 cKWRefPtr<cIKWWinBtn>& button)
{
    cKWRefPtr<cIKWWin> window = BuilderMake(kKWWinBtnCID);
    if (!window || !window->QueryInterface(kKWWinBtnIID, button.AsPPVoid()) || !button)
        return {};
    window->SetID(id);
    // The size is the builder's: a button that sized itself when it starts would leave its
    // holder, or the caption's room, behind.
    button->SetBtnFlag(kKWWinBtnFlagAutoSize, false);
    cKWRefPtr<cIKWBitmap> picture;
    picture.Attach(LoadLayoutImage(kVYRBudgetImageGroup, image));
    // SetStyle comes before the size is read, because the frame width and height depend on how the
    // style cuts the picture. A missing picture or a refused style gives the fixed 26 x 16
    // instead, so the button can still be clicked.
    if (picture && button->SetStyle(style, picture.get(), nullptr))
        window->SetSize(button->GetFrameWidth(), button->GetFrameHeight());
    else
        window->SetSize(kFallbackButtonWidth, kFallbackButtonHeight);
    window->SetFlag(kKWWinFlagSortable | kKWWinFlagAcceptFocus, false);
    return window;
}
} // namespace

// Adds the label to the parent first and measures afterwards, in two rounds: the sample caption
// gives the line height, the real text gives the width. The answer is the width of the text and
// not of the box; 0 also stands for a label that could not be made or added.
Sint32 VYRAddTextLabel(cIKWWin* parent, Uint32 id, Sint32 x, Sint32 y, const cIKWString& text,
                       Uint32 placement, Uint32 fontStyle, Uint8 red, Uint8 green, Uint8 blue)
{
    if (!parent)
        return 0;
    cKWRefPtr<cIKWWin> window = BuilderMake(kKWWinTextCID);
    cKWRefPtr<cIKWWinText> label;
    if (!window || !window->QueryInterface(kKWWinTextIID, label.AsPPVoid()) || !label)
        return 0;
    window->SetID(id);
    label->SetFont(fontStyle);
    // Packs an opaque colour with alpha in the top byte: red 0x44, green 0x55 and blue 0x66 become
    // 0xff445566.
    label->SetColor(0, 0xff000000u | (Uint32(red) << 16) | (Uint32(green) << 8) | blue);
    // The label takes its font from the style when it starts, which adding it does: measured
    // before, it had no font and kept a box of one pixel that showed none of its text.
    if (!parent->AddChild(window.get()))
        return 0;
    // A line of the font's height, whatever the text, so that a cell made empty and written
    // later has room for its text.
    label->SetCaption(cPXString("Xg"));
    label->AutoFit(false, true);
    const Sint32 height = window->GetHeight();
    label->SetCaption(text);
    label->AutoFit(false, true);
    const Sint32 width = window->GetWidth();
    if (placement == kVYRLabelRight)
    {
        // The box ends at x and reaches 180 pixels to its left: x = 482 gives 302 to 482. A later
        // caption of another length thus still ends at x without a new layout.
        window->SetArea(x - kVYRRightLabelWidth, y, x, y + height);
        label->SetAlignment(kVYRLabelRight);
    }
    else if (placement == kVYRLabelSpan)
    {
        // The left margin is repeated on the right: with x = 15 in a parent 300 wide the box runs
        // from 15 to 285, and down to the parent's bottom edge. The wrapped text gets its room
        // from this box, not from the measured line height.
        window->SetArea(x, y, parent->GetWidth() - x, parent->GetHeight());
        label->SetFlag(kKWWinTextFlagWrapped, true);
        label->SetAlignment(0);
    }
    else
    {
        // A short or empty label still gets a box up to 1000, so a name written into it later is
        // not cut at the width measured now. Only a text that runs past 1000 makes the box wider.
        window->SetArea(x, y, std::max(x + width, kVYRLeftLabelRight), y + height);
        label->SetAlignment(0);
    }
    window->SetFlag(kKWWinFlagSortable | kKWWinFlagAcceptFocus, false);
    // The panel behind shows through round the letters.
    label->SetFlag(kKWWinTextFlagOpaque, false);
    return width;
}

// Puts the button at (0, 0) of its holder, and the holder carries the place in the parent. Code
// that moves, resizes or hides such a button has to treat the holder, found under id + 0x100,
// along with it.
cIKWWin* VYRAddFramedImageButton(cIKWWin* parent, Uint32 id, Sint32 x, Sint32 y, Uint32 image,
                                 bool caption)
{
    if (!parent)
        return nullptr;
    cKWRefPtr<cIKWWinBtn> button;
    // Disabled, normal, pressed and hilited.
    cKWRefPtr<cIKWWin> window = BuilderButton(id, image, kKWWinBtnStyleStandard, button);
    if (!window)
        return nullptr;
    if (caption)
    {
        window->SetFlag(kKWWinFlagPixelBuffer, false);
        window->SetFlag(kKWWinFlagPixelBufferTransparent | kKWWinFlagPixelBufferErase, true);
        button->SetBtnFlag(kKWWinBtnFlagShowCaption, true);
        button->SetFontID(kCaptionFontStyle);
        button->SetColorRGB(0, 0x3f4967);
        button->SetColorRGB(2, 0x3f4967);
        button->SetColorRGB(1, 0x666666);
    }
    window->SetFlag(kKWWinFlagAlphaBlend, true);
    cKWRefPtr<cIKWWin> holder = BuilderMake(kKWWinFlatRectCID);
    if (!holder)
        return window.get();
    holder->SetID(id + 0x100);
    holder->SetArea(x, y, x + window->GetWidth(), y + window->GetHeight());
    cKWRefPtr<cIKWWinFlatRect> rect;
    if (holder->QueryInterface(kKWWinFlatRectIID, rect.AsPPVoid()) && rect)
        rect->SetFillColor(0xff, 0, 0xff);
    holder->SetFlag(kKWWinFlagPixelBuffer | kKWWinFlagPixelBufferTransparent |
                        kKWWinFlagPixelBufferErase | kKWWinFlagSortable | kKWWinFlagAcceptFocus,
                    false);
    // From here on the button's coordinates count from the holder's corner, so a caller who wants
    // the row's position must ask the holder.
    window->MoveTo(0, 0);
    holder->AddChild(window.get());
    parent->AddChild(holder.get());
    return window.get();
}

// Unlike the framed button this one is a direct child of the parent at (x, y), with no holder
// behind it. The toggle flag is set before the checked state, and a click afterwards flips the
// state that IsChecked reports.
cIKWWin* VYRAddImageButton(cIKWWin* parent, Uint32 id, Sint32 x, Sint32 y, Uint32 image,
                           bool checked)
{
    if (!parent)
        return nullptr;
    cKWRefPtr<cIKWWinBtn> button;
    // In pairs, checked then unchecked: normal, hilited, pressed and disabled.
    cKWRefPtr<cIKWWin> window = BuilderButton(id, image, kKWWinBtnStyleRadioCheck, button);
    if (!window)
        return nullptr;
    button->SetBtnFlag(kKWWinBtnFlagToggle, true);
    button->SetChecked(checked);
    window->SetFlag(kKWWinFlagPixelBuffer | kKWWinFlagPixelBufferTransparent |
                        kKWWinFlagPixelBufferErase | kKWWinFlagAlphaBlend,
                    true);
    window->MoveTo(x, y);
    parent->AddChild(window.get());
    return window.get();
}

// Answers null without adding anything when the picture or the control is missing. The panel
// builder counts on that: it then reserves a fallback height for the slice and notes that the
// background is incomplete.
cIKWWin* VYRAddPicture(Uint32 image, Sint32 x, Sint32 y, cIKWWin* parent, Uint32 id)
{
    if (!parent)
        return nullptr;
    cKWRefPtr<cIKWBitmap> picture;
    picture.Attach(LoadLayoutImage(kVYRBudgetImageGroup, image));
    cKWRefPtr<cIKWWin> window = BuilderMake(kKWWinBMPCID);
    cKWRefPtr<cIKWWinBMP> bmp;
    if (!picture || !window || !window->QueryInterface(kKWWinBMPIID, bmp.AsPPVoid()) || !bmp)
        return nullptr;
    bmp->SetImage(picture.get());
    window->SetArea(x, y, x + static_cast<Sint32>(picture->GetWidth()),
                    y + static_cast<Sint32>(picture->GetHeight()));
    window->SetFlag(kKWWinFlagPixelBufferTransparent | kKWWinFlagPixelBuffer | kKWWinFlagAlphaBlend,
                    true);
    window->SetFlag(kKWWinFlagSortable, false);
    window->SetID(id);
    parent->AddChild(window.get());
    return window.get();
}

// Prefers the slider of the window builder and falls back on a bare one from the class registry.
// Direction, range and value are set for both, since the bare one has been given none of them yet.
cIKWWin* VYRAddSlider(cIKWWin* parent, Uint32 id, Sint32 x, Sint32 y, Sint32 width, Sint32 minimum,
                      Sint32 maximum, Sint32 value)
{
    if (!parent)
        return nullptr;
    // The window builder's slider has the program's horizontal look.
    cKWRefPtr<cIKWWinSlider> slider;
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
        slider.Attach(builder->CreateSlider(id, kKWSliderHorizontal, minimum, maximum, value));
    cKWRefPtr<cIKWWin> window =
        slider ? cKWRefPtr<cIKWWin>(slider->GetWindow()) : BuilderMake(kKWWinSliderCID);
    // The interface is asked for only on the fallback path; the window builder's slider already
    // came as one.
    if (!window ||
        (!slider && (!window->QueryInterface(kKWWinSliderIID, slider.AsPPVoid()) || !slider)))
        return nullptr;
    window->SetID(id);
    slider->SetDirection(kKWSliderHorizontal);
    window->SetArea(x, y, x + width, y + kSliderHeight);
    slider->SetMinValue(minimum);
    slider->SetMaxValue(maximum);
    slider->SetValue(value);
    window->SetFlag(kKWWinFlagPixelBuffer | kKWWinFlagSortable, false);
    window->SetFlag(kKWWinFlagAlphaBlend, true);
    parent->AddChild(window.get());
    return window.get();
}

// Replaces whatever object the control carried before, which is what lets a scrolled table reuse
// the same control for another row. Nothing happens when the window or the child is missing.
void VYRSetChildTag(cIKWWin* window, Uint32 childId, cIKWUnknown* object)
{
    if (cIKWWin* child = window ? window->FindWindowByID(childId) : nullptr)
        child->SetAttachedObject(kBudgetDetailControlTag, object);
}

// Gives the pointer for immediate use: it is good until the tag is replaced or the control goes,
// so a caller who refreshes the rows in between must take its own reference.
cIKWUnknown* VYRGetChildTag(cIKWWin* window, Uint32 childId)
{
    cIKWWin* child = window ? window->FindWindowByID(childId) : nullptr;
    cKWRefPtr<cIKWUnknown> object;
    if (!child || !child->GetAttachedObject(kBudgetDetailControlTag, object.AsOutParam()))
        return nullptr;
    // The control keeps its own reference.
    return object.get();
}

// A modal window only has its run ended here and is not destroyed; a second call, once it is no
// longer flagged modal, has the parent destroy it. The answer is true for any window, even one
// without a manager or a parent.
bool VYRCloseWindow(cIKWWin* window, Uint32 result)
{
    if (!window)
        return false;
    cIKWWinMgr* manager = window->GetWinMgr();
    if (window->GetFlag(kKWWinFlagModal))
    {
        if (manager)
            manager->EndModal(window, static_cast<Sint32>(result));
        return true;
    }
    // The destroy request is posted and not carried out on the spot, so a window may ask for it
    // from inside its own message handler.
    if (cIKWWin* parent = window->GetParent())
        window->PostWinMsg(
            parent, {kKWWinMsgDestroyWindow, reinterpret_cast<std::uintptr_t>(window), 0, 0});
    return true;
}

cIKWWin* VYRAddComboBox(cIKWWin* parent, Uint32 id, Sint32 x, Sint32 y)
{
    constexpr Uint32 kComboFontStyle = 0x4a809917;
    cKWRefPtr<cIKWWin> window = BuilderMake(kKWWinComboCID);
    cKWRefPtr<cIKWWinCombo> combo;
    if (!parent || !window || !window->QueryInterface(kKWWinComboIID, combo.AsPPVoid()) || !combo)
        return nullptr;
    window->SetID(id);
    window->SetArea(x, y, x + 120, y + 15);
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
        if (cIKWFont* font = builder->GetFontStyle(kComboFontStyle))
            combo->SetFont(font);
    combo->SetTextColor(0, 0x3f4967);
    combo->SetTextColor(2, 0xffffff);
    combo->SetHighlightColor(0x112266);
    combo->SetOutlineColor(0);
    window->SetFillColor(0xde, 0xe8, 0xe3);
    window->SetFlag(kKWWinFlagPixelBuffer | kKWWinFlagAlphaBlend, true);
    window->SetFlag(kKWWinFlagSortable, false);
    // Here a refused child makes the answer null, so the caller never gets a pointer to a combo
    // box that no parent holds.
    if (!parent->AddChild(window.get()))
        return nullptr;
    return window.get();
}
