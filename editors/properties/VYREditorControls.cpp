#include "editors/properties/VYREditorControls.h"

#include "editors/properties/cVYRWinEditorPanel.h"
#include "framework/KWServiceLookups.h"
#include "framework/cIKWCOM.h"
#include "gfx/2d/cIKWBitmap.h"
#include "resdb/cKWNamedResourceKey.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinFlatRect.h"
#include "ui/controls/cIKWWinSpinner.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/KWRect.h"
#include "util/cPXString.h"

namespace
{

cIKWFont* _EditorTextStyle()
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    return builder ? builder->GetFontStyle(kVYREditorTextStyle) : nullptr;
}

} // namespace

cKWRefPtr<cIKWUnknown> VYREditorButtonImage(Uint32 imageInstance, Uint32 imageGroup)
{
    // Format selector 1: the picture as it is stored.
    cKWNamedResourceKey key(0, imageGroup, imageInstance, 1, false);
    if (!key.Load())
        return nullptr;
    return key.GetImage();
}

void VYREditorCreateLabel(cIKWWinText** out, const cIKWString& caption, Uint32 textColor,
                          cIKWFont* font)
{
    *out = nullptr;
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIKWWinText> label;
    if (!com || !com->GetClassObject(kKWWinTextCID, kKWWinTextIID, label.AsPPVoid()) || !label)
        return;
    label->SetFlag(kKWWinTextFlagWrapped, false);
    label->SetFlag(kKWWinTextFlagOpaque, false);
    label->SetFontStyle(font ? font : _EditorTextStyle());
    label->SetTextColorNative(textColor);
    cIKWWin* window = label->GetWindow();
    window->SetFillColor(224, 224, 224);
    window->SetCaption(caption);
    label->AutoFit(false, false);
    window->SetFlag(kKWWinFlagPixelBuffer, false);
    *out = label.Detach();
}

void VYREditorCreateButton(cIKWWinBtn** out, Uint32 imageInstance, Uint32 imageGroup,
                           Uint32 controlId, const cIKWString& caption)
{
    *out = nullptr;
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    if (!builder)
        return;
    cKWRefPtr<cIKWUnknown> image;
    if (imageInstance != 0 && imageGroup != 0)
        image = VYREditorButtonImage(imageInstance, imageGroup);
    cKWRefPtr<cIKWBitmap> bitmap;
    if (image)
        image->QueryInterface(kKWBitmapIID, bitmap.AsPPVoid());
    cKWRefPtr<cIKWWinBtn> button;
    if (bitmap)
    {
        const KWRect area{0, 0, static_cast<Sint32>(bitmap->GetWidth()),
                          static_cast<Sint32>(bitmap->GetHeight())};
        button.Attach(builder->CreateStandardButton(controlId, cPXString(), bitmap, &area, 0));
    }
    else
        button.Attach(builder->CreateStandardButton(controlId, caption, nullptr, nullptr, 0));
    if (!button)
        return;
    button->GetWindow()->SetCaption(caption);
    button->AutoSize();
    button->SetBtnFlag(kKWWinBtnFlagTips, true);
    button->SetBtnFlag(kKWWinBtnFlagNoTipDelay, false);
    button->SetBtnFlag(kKWWinBtnFlagNoTipTimeOut, false);
    *out = button.Detach();
}

void VYREditorCreateTextEdit(Sint32 x, Sint32 y, cIKWWin* parent, Uint32 controlId,
                             const cIKWString& text, Uint32 textColor)
{
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIKWWinTextEdit> edit;
    if (!parent || !com ||
        !com->GetClassObject(kKWWinTextEditCID, kKWWinTextEditIID, edit.AsPPVoid()) || !edit)
        return;
    cIKWWin* window = edit->GetWindow();
    window->SetArea(x, y, parent->GetWidth() - 10, y + 18);
    edit->SetFontStyle(_EditorTextStyle());
    const Uint32 white = window->MapColor(255, 255, 255);
    const Uint32 darkBlue = window->MapColor(0, 0, 128);
    edit->SetColorNative(0, textColor);
    edit->SetColorNative(4, white);
    edit->SetColorNative(5, darkBlue);
    edit->SetCaretColorNative(textColor);
    edit->SetHighlightColorNative(darkBlue);
    edit->SetTextString(text, false);
    edit->AddFlags(1);
    edit->AddFlags(0x200);
    window->SetID(controlId);
    window->SetFlag(kKWWinFlagPixelBuffer, true);
    parent->AddChild(window);
}

void VYREditorCreateSpinner(Sint32 x, Sint32 y, cIKWWin* parent, Uint32 controlId, Sint32 minimum,
                            Sint32 maximum, Sint32 value)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    cKWRefPtr<cIKWWinSpinner> spinner;
    if (parent && builder)
        spinner.Attach(builder->CreateSpinner(controlId, 2, minimum, maximum, 1, value));
    if (!spinner)
        return;
    cIKWWin* window = spinner->GetWindow();
    window->SetFillColor(224, 224, 224);
    spinner->SetStyleFlag(1, true);
    spinner->SetStyleFlag(2, true);
    window->SetArea(x, y, x + 48, y + 20);
    parent->AddChild(window);
}

void VYREditorCloseDialog(cIKWWin* dialog, Uint32 result)
{
    if (!dialog)
        return;
    if (dialog->GetFlag(kKWWinFlagModal))
    {
        if (cIKWWinMgr* manager = dialog->GetWinMgr())
            manager->EndModal(dialog, static_cast<Sint32>(result));
        return;
    }
    // The parent hands the dialog to the window manager to be destroyed.
    // The words are pointer-wide, so the dialog travels whole.
    dialog->SendWinMsg(dialog->GetParent(),
                       {kKWWinMsgDestroyWindow, reinterpret_cast<std::uintptr_t>(dialog), 0, 0});
}

void VYREditorAddFrame(cIKWWin* window)
{
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIKWWinFlatRect> frame;
    if (!window || !com ||
        !com->GetClassObject(kKWWinFlatRectCID, kKWWinFlatRectIID, frame.AsPPVoid()) || !frame)
        return;
    cIKWWin* rect = frame->GetWindow();
    rect->SetArea(0, 0, window->GetWidth(), window->GetHeight());
    rect->SetFillColor(224, 224, 224);
    rect->SetFlag(kKWWinFlagSortable, false);
    frame->SetAllEdgeColorsPixel(window->MapColor(0, 0, 0) & 0xffff);
    frame->SetStyle(kKWWinFlatRectLeft | kKWWinFlatRectTop | kKWWinFlatRectRight |
                    kKWWinFlatRectBottom);
    window->AddChild(rect);
}
