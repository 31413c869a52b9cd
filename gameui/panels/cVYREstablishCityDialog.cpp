/*
 * Controls the dialog that asks for a city name, a mayor name and one of three choices, and cleans
 * up name texts. The constructor makes each control below the dialog report to the dialog window,
 * so clicks and text changes arrive in HandleMsg, which passes them to _OnButton, _OnChar or
 * UpdateOkButton. OK and Enter both go through UpdateOkButton before Close, which detaches the
 * controller and ends the dialog; after that mpDialog is null and messages are refused. The key
 * forwarder turns Tab and Enter key presses into the character messages _OnChar understands.
 */
#include "gameui/panels/cVYREstablishCityDialog.h"

#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cPXString.h"

#include <string>
#include <vector>

namespace
{
constexpr Uint8 kEstablishKeyTab = 9;
constexpr Uint8 kEstablishKeyEnter = 13;

// Null when there is no dialog, no such control, or the control is not a text field; callers have
// to test the result.
cKWRefPtr<cIKWWinTextEdit> EstablishField(cIKWWin* dialog, Uint32 id)
{
    cKWRefPtr<cIKWWinTextEdit> field;
    if (dialog)
        dialog->FindWindowByIDAs(id, kKWWinTextEditIID, field.AsPPVoid());
    return field;
}

// Every control below the dialog reports to the dialog.
void EstablishNotifyDialog(cIKWWin* dialog, cIKWWin* window)
{
    // The children are collected first and changed afterwards, so the enumeration is finished
    // before any window is touched. The recursion reaches controls nested in other controls.
    std::vector<cIKWWin*> children;
    window->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void* child, void* context)
        {
            static_cast<std::vector<cIKWWin*>*>(context)->push_back(static_cast<cIKWWin*>(child));
            return true;
        },
        &children);
    for (cIKWWin* child : children)
    {
        child->SetNotifyTarget(dialog);
        EstablishNotifyDialog(dialog, child);
    }
}
} // namespace

// The dialog controller

cVYREstablishCityDialog::cVYREstablishCityDialog(cIKWWinGen* dialog, Uint32 choice)
    : mChoice(choice < 3 ? choice : 0), mpDialog(dialog)
{
    if (cIKWWin* window = _Window())
        EstablishNotifyDialog(window, window);
    _SelectChoice(mChoice);
    UpdateOkButton();
}

cIKWWin* cVYREstablishCityDialog::_Window() const
{
    return mpDialog ? mpDialog->GetWindow() : nullptr;
}

bool cVYREstablishCityDialog::IsValidName(const cIKWString& name)
{
    const char* text = name.ToChar();
    const Uint32 length = name.Strlen();
    // One byte above the space is enough: " A" is valid, while an empty text or blanks and tabs
    // alone are not. The cast matters where char is signed, as the bytes of UTF-8 letters would be
    // negative and count as blank.
    for (Uint32 i = 0; i < length; ++i)
        if (static_cast<Uint8>(text[i]) > 0x20)
            return true;
    return false;
}

bool cVYREstablishCityDialog::UpdateOkButton()
{
    cIKWWin* dialog = _Window();
    const cKWRefPtr<cIKWWinTextEdit> city = EstablishField(dialog, kVYREstablishCityNameFieldID);
    const cKWRefPtr<cIKWWinTextEdit> mayor = EstablishField(dialog, kVYREstablishMayorNameFieldID);
    cIKWWin* ok = dialog ? dialog->FindWindowByID(kVYREstablishOkButtonID) : nullptr;
    // A layout that lacks one of these controls does not block the dialog: the answer is true, so
    // OK and Enter can still close it.
    if (!city || !mayor || !ok)
        return true;
    cPXString cityName;
    cPXString mayorName;
    city->GetText(cityName);
    mayor->GetText(mayorName);
    const bool valid = IsValidName(cityName) && IsValidName(mayorName);
    ok->SetFlag(kKWWinFlagEnabled, valid);
    return valid;
}

void cVYREstablishCityDialog::_SelectChoice(Uint32 choice)
{
    cIKWWin* dialog = _Window();
    if (!dialog)
        return;
    for (Uint32 i = 0; i < 3; ++i)
    {
        cKWRefPtr<cIKWWinBtn> button;
        if (dialog->FindWindowByIDAs(kVYREstablishChoiceButtonIDs[i], kKWWinBtnIID,
                                     button.AsPPVoid()) &&
            button)
            button->SetChecked(i == choice);
    }
}

void cVYREstablishCityDialog::Close(bool accepted)
{
    // A second Close finds no dialog and does nothing.
    if (!mpDialog)
        return;
    // The dialog's release of its listener may be the last reference.
    const cKWRefPtr<cVYREstablishCityDialog> self(this);
    // A reference of its own keeps the dialog alive through the steps below. The handler is
    // detached first, so messages raised by the closing no longer arrive here.
    const cKWRefPtr<cIKWWinGen> dialog = mpDialog;
    dialog->SetMsgHandler(nullptr);
    if (cIKWWin* window = dialog->GetWindow())
    {
        // A modal window is ended through its manager with 0 for accepted and 1 for cancelled; any
        // other is destroyed by its parent, and the result is not passed on.
        if (window->GetFlag(kKWWinFlagModal))
        {
            if (cIKWWinMgr* manager = window->GetWinMgr())
                manager->EndModal(window, accepted ? 0 : 1);
        }
        else if (cIKWWin* parent = window->GetParent())
            parent->DestroyChild(window);
    }
    mpDialog.Reset();
}

bool cVYREstablishCityDialog::HandleMsg(cIKWWinGen* window, KWWinMsg* msg)
{
    // Messages for another window, or arriving after Close, are left to others.
    if (!msg || !mpDialog || window != mpDialog.get())
        return false;
    switch (msg->type)
    {
        case kKWMsgTextEditChanged:
            UpdateOkButton();
            return true;
        case kKWWinMsgNotify:
            if (msg->word1 != kKWWinBtnMsgClicked)
                return false;
            return _OnButton(static_cast<Uint32>(msg->word2));
        case kKWWinMsgChar:
            return _OnChar(static_cast<Uint8>(msg->word1));
        // Focus given to the dialog itself is passed on to the city name field, so typing can
        // start there.
        case kKWWinMsgSetFocus:
        {
            cIKWWin* dialog = _Window();
            cIKWWin* city = dialog ? dialog->FindWindowByID(kVYREstablishCityNameFieldID) : nullptr;
            if (city)
                if (cIKWWinMgr* manager = city->GetWinMgr())
                    manager->SetFocus(city);
            return true;
        }
        case kKWWinGenMsgAttached:
        case kKWWinGenMsgDetached:
            return true;
        default:
            return false;
    }
}

bool cVYREstablishCityDialog::_OnButton(Uint32 id)
{
    // The three buttons act as one group: _SelectChoice checks the clicked one and unchecks the
    // other two.
    for (Uint32 i = 0; i < 3; ++i)
        if (id == kVYREstablishChoiceButtonIDs[i])
        {
            mChoice = i;
            _SelectChoice(i);
            return true;
        }
    if (id == kVYREstablishOkButtonID || id == kVYREstablishOkButtonAltID)
    {
        // The names are checked again at the click. If one is blank the dialog stays open, yet the
        // click counts as handled.
        if (UpdateOkButton())
            Close(true);
        return true;
    }
    for (Uint32 cancel : kVYREstablishCancelButtonIDs)
        if (id == cancel)
        {
            Close(false);
            return true;
        }
    return false;
}

bool cVYREstablishCityDialog::_OnChar(Uint8 ch)
{
    if (ch == kEstablishKeyEnter)
    {
        if (UpdateOkButton())
            Close(true);
        return true;
    }
    if (ch != kEstablishKeyTab)
        return false;
    cIKWWin* dialog = _Window();
    const cKWRefPtr<cIKWWinTextEdit> city = EstablishField(dialog, kVYREstablishCityNameFieldID);
    const cKWRefPtr<cIKWWinTextEdit> mayor = EstablishField(dialog, kVYREstablishMayorNameFieldID);
    // Past this test the dialog is not null either, since the fields are found only through it.
    if (!city || !mayor || !city->GetWindow() || !mayor->GetWindow())
        return true;
    cIKWWinMgr* manager = dialog->GetWinMgr();
    // From the city field Tab goes to the mayor field; from anywhere else, including no focus at
    // all, it goes to the city field.
    const bool onCity = manager && manager->GetFocus() == city->GetWindow();
    cIKWWinTextEdit* to = onCity ? mayor.get() : city.get();
    cIKWWinTextEdit* from = onCity ? city.get() : mayor.get();
    // The field entered has its whole text selected, and the one left loses its selection, so only
    // one shows a selection.
    to->SetSelection(0, to->GetTextLength());
    if (manager)
        manager->SetFocus(to->GetWindow());
    from->SetSelection(0, 0);
    return true;
}

// The key forwarder

cVYRDialogKeyForwarder::cVYRDialogKeyForwarder(cIKWWin* target) : mpTarget(target) {}

bool cVYRDialogKeyForwarder::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinMsgFilterIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWWinMsgFilter*>(this);
    AddRef();
    return true;
}

Uint32 cVYRDialogKeyForwarder::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

bool cVYRDialogKeyForwarder::FilterWinMsg(cIKWWin*, const KWWinMsg& msg)
{
    if ((msg.type != kKWWinMsgChar && msg.type != kKWWinMsgKeyDown) || !mpTarget)
        return false;
    const auto ch = static_cast<Uint8>(msg.word1);
    // The full word is tested as well as the byte: 0x109 would shrink to 9 and pass for Tab.
    if (msg.word1 > 0xff || (ch != kEstablishKeyTab && ch != kEstablishKeyEnter))
        return false;
    // The platform gives Tab and Enter as keys only, without their characters: the key down
    // stands for the character.
    return mpTarget->DoWinMsg({kKWWinMsgChar, ch, 0, 0});
}

// Names

void VYRCheckNameText(cIKWString& name, Uint32 maxLength)
{
    // Control bytes go first and blanks at the ends second, so blanks hidden behind a line break
    // are trimmed too. Bytes from 0x80 up are kept, as they belong to UTF-8 letters. The limit
    // counts bytes, not letters.
    const char* text = name.ToChar();
    const Uint32 length = name.Strlen();
    std::string kept;
    kept.reserve(length);
    for (Uint32 i = 0; i < length; ++i)
    {
        const auto byte = static_cast<Uint8>(text[i]);
        if (byte >= 0x20 && byte != 0x7f)
            kept.push_back(static_cast<char>(byte));
    }
    while (!kept.empty() && kept.back() == ' ')
        kept.pop_back();
    size_t start = 0;
    while (start < kept.size() && kept[start] == ' ')
        ++start;
    kept.erase(0, start);
    if (kept.size() > maxLength)
    {
        // A UTF-8 sequence is not cut in two.
        size_t end = maxLength;
        // Steps back while the first byte to be dropped continues a sequence. The bytes 61 62 C3
        // A9 with a limit of 3 would be cut before A9, so the end moves to 2 and only 61 62
        // remain.
        while (end > 0 && (static_cast<Uint8>(kept[end]) & 0xc0) == 0x80)
            --end;
        kept.resize(end);
    }
    name.FromChar(kept.c_str(), static_cast<Uint32>(kept.size()));
}
