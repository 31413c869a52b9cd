/*
 * Asks for the instance and name of a new resource whose type and group are fixed. Init lays out
 * the fields, and after that DoWinMsg receives the changes: the spinner and the instance field
 * both write mKey.instance and bring each other up to date, and a change of name or instance
 * rebuilds mFileName. mUpdating marks a spinner change that the form makes itself, so that it is
 * not taken for the user's. The buttons end the modal run, with 0 for "Done" and 1 for "Cancel",
 * and the caller then reads the key and file name.
 */
#include "editors/properties/cVYRWinResourceKeyForm.h"

#include "editors/properties/VYREditorControls.h"
#include "editors/properties/cVYRWinEditorPanel.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinSpinner.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXNumbers.h"

#include <string>

namespace
{

// Keeps instances within 1 to kVYRHighestFormInstance by going round: 0 becomes the highest and
// one above the highest becomes 1. A number far outside goes to the same two ends and is not
// reduced by a remainder.
Sint32 _WrapFormInstance(Sint32 number)
{
    if (number < 1)
        return kVYRHighestFormInstance;
    if (number > kVYRHighestFormInstance)
        return 1;
    return number;
}

} // namespace

void VYRResourceFileName(const cIKWString& name, Uint32 instance, cIKWString& out)
{
    // Works on a copy, one byte at a time. Anything but a plain letter becomes "_", digits and
    // spaces included: "Oak tree 2" with instance 26 gives "Oak_tree___0000001a". An empty name
    // gives just "0000001a".
    std::string letters = name.ToChar();
    if (letters.empty())
        return out.Sprintf("%08x", instance);
    for (char& c : letters)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            c = '_';
    out.Sprintf("%s_%08x", letters.c_str(), instance);
}

Uint32 VYRFindFreeInstance(cIKWPersistResourceManager* manager, const cKWPersistResourceKey& key,
                           Sint32 requested)
{
    // The search goes on in the direction in which the user moved, judged from the instance still
    // in the key. Going from 5 to 4 with 4 and 3 taken gives 2; going from 5 to 6 with 6 taken
    // gives 7. Callers must therefore pass the key before they change its instance.
    const Sint32 step = static_cast<Uint32>(requested) < key.instance ? -1 : 1;
    const Sint32 asked = _WrapFormInstance(requested);
    // Without a manager there is no telling what is taken, so the number is just brought into
    // range.
    if (!manager)
        return static_cast<Uint32>(asked);
    Sint32 number = asked;
    // One round over every instance: with all of them taken the number asked for stands.
    for (Sint32 tried = 0; tried < kVYRHighestFormInstance; ++tried)
    {
        const cKWPersistResourceKey candidate(key.type, key.group, static_cast<Uint32>(number));
        if (!manager->DoesRecordExist(candidate))
            return static_cast<Uint32>(number);
        number = _WrapFormInstance(number + step);
    }
    return static_cast<Uint32>(asked);
}

cVYRWinResourceKeyForm::cVYRWinResourceKeyForm(const cKWPersistResourceKey& key) : mKey(key) {}

cVYRWinResourceKeyForm::~cVYRWinResourceKeyForm()
{
    // The caller may have shut the form down already, so Shutdown has to bear being run twice.
    Shutdown();
}

Sint32 cVYRWinResourceKeyForm::_AddLabel(const char* text, Sint32 y, cIKWFont* font)
{
    // Returns the y just below the label, or the y it was given when no label could be made.
    cKWRefPtr<cIKWWinText> label;
    VYREditorCreateLabel(label.AsOutParam(), cPXString(text), MapColor(0, 0, 0), font);
    if (!label)
        return y;
    cIKWWin* window = label->GetWindow();
    // Labels end at x 60, where the row's content begins.
    window->MoveTo(60 - window->GetWidth(), y);
    AddChild(window);
    return y + window->GetHeight();
}

bool cVYRWinResourceKeyForm::Init()
{
    // Keeps a second call from adding the controls again.
    if (GetFlag(kKWWinFlagInitialized))
        return true;
    const Uint32 black = MapColor(0, 0, 0);
    SetID(kVYRResourceKeyFormID);
    SetFlag(kKWWinFlagSortable, false);
    SetFlag(kKWWinFlagPixelBuffer, true);
    SetFillColor(224, 224, 224);
    VYREditorAddFrame(this);
    const Sint32 width = GetWidth();
    const Sint32 height = GetHeight();

    // The first button's right edge 5 from the form's, the second 5 left of it.
    Sint32 x = width - 5;
    const struct
    {
        Uint32 image;
        Uint32 id;
    } buttons[] = {{0x2001, kVYRKeyFormDoneID}, {0x2007, kVYRKeyFormCancelID}};
    for (const auto& b : buttons)
    {
        // A button without its picture is given a fixed size. This has to come before it is
        // placed, because the position is worked out from its width and height: on a form of 230
        // by 200, buttons of 26 by 16 stand at x 199 and 168, both at y 179.
        const bool pictured = VYREditorButtonImage(b.image, kVYREditorButtonImageGroup) != nullptr;
        cKWRefPtr<cIKWWinBtn> button;
        VYREditorCreateButton(button.AsOutParam(), b.image, kVYREditorButtonImageGroup, b.id,
                              cPXString());
        if (!button)
            continue;
        cIKWWin* window = button->GetWindow();
        if (!pictured)
            window->SetSize(26, 16);
        window->MoveTo(x - window->GetWidth(), height - 5 - window->GetHeight());
        x -= window->GetWidth() + 5;
        AddChild(window);
    }

    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    // Without a builder the font is null, and the form is still built, but without a spinner.
    cIKWFont* font = builder ? builder->GetFontStyle(kVYREditorTextStyle) : nullptr;
    cPXString text;
    // The texts draw straight into the form's buffer: a see-through text in a buffer of its own
    // shows nothing of its glyphs on the form.
    Sint32 y = 10;
    _AddLabel("Group:", y, font);
    text.Sprintf("0x%08X", mKey.group);
    cKWRefPtr<cIKWWinText> value;
    VYREditorCreateLabel(value.AsOutParam(), text, black, font);
    Sint32 rowHeight = 0;
    if (value)
    {
        value->GetWindow()->MoveTo(60, y);
        rowHeight = value->GetWindow()->GetHeight();
        AddChild(value->GetWindow());
    }
    // The first row starts at y 10, so this leaves 5 below it: with a text 14 high the type row
    // starts at 29 and the instance row at 48.
    y = rowHeight + 15;
    _AddLabel("Type:", y, font);
    text.Sprintf("0x%08X", mKey.type);
    value.Reset();
    VYREditorCreateLabel(value.AsOutParam(), text, black, font);
    rowHeight = 0;
    if (value)
    {
        value->GetWindow()->MoveTo(60, y);
        rowHeight = value->GetWindow()->GetHeight();
        AddChild(value->GetWindow());
    }
    y += rowHeight + 5;

    cIKWCOM* com = KWGetCOM();
    // Captures y by reference, so a field goes wherever y stands at the time of the call. A field
    // that exists already is left as it is.
    auto makeEdit = [&](Uint32 id, cKWRefPtr<cIKWWinTextEdit>& edit)
    {
        if (edit || !com ||
            !com->GetClassObject(kKWWinTextEditCID, kKWWinTextEditIID, edit.AsPPVoid()) || !edit)
            return;
        cIKWWin* window = edit->GetWindow();
        window->SetID(id);
        window->SetArea(60, y, 170, y + 18);
        edit->AddFlags(0x1);
        edit->AddFlags(0x200);
        edit->AddFlags(0x800);
        edit->SetFontStyle(font);
        edit->SetColorNative(0, black);
        AddChild(window);
    };
    _AddLabel("Instance:", y, font);
    makeEdit(kVYRKeyFormInstanceEditID, mInstanceEdit);
    if (mInstanceEdit)
    {
        // The instance is shown in decimal, unlike the group and type above. The whole text is
        // selected so that typing replaces it.
        text.Sprintf("%d", static_cast<Sint32>(mKey.instance));
        mInstanceEdit->SetTextString(text, false);
        mInstanceEdit->SetSelection(0, text.Strlen());
        mInstanceEdit->SetColorNative(4, black);
        if (cIKWWinMgr* manager = GetWinMgr())
            manager->SetFocus(mInstanceEdit->GetWindow());
    }
    cKWRefPtr<cIKWWinSpinner> spinner;
    // Attach takes over the reference that CreateSpinner returns. The spinner stands directly to
    // the right of the instance field, which ends at x 170.
    if (builder)
        spinner.Attach(builder->CreateSpinner(kVYRKeyFormInstanceSpinnerID, 2, 1, 0xffff, 1,
                                              static_cast<Sint32>(mKey.instance)));
    if (spinner)
    {
        cIKWWin* window = spinner->GetWindow();
        spinner->SetStyleFlag(1, true);
        spinner->SetStyleFlag(2, true);
        window->SetFillColor(224, 224, 224);
        window->SetArea(170, y, 230, y + 20);
        AddChild(window);
    }
    // 18 for the height of the field and 5 for the gap.
    if (mInstanceEdit)
        y += 23;
    _AddLabel("Name:", y, font);
    if (!mNameEdit)
    {
        makeEdit(kVYRKeyFormNameEditID, mNameEdit);
        y += 23;
    }
    _AddLabel("File:", y, font);
    // Made with a long sample text and then emptied, so that the label has room for the file names
    // set later.
    VYREditorCreateLabel(mFileText.AsOutParam(), cPXString("00000000_something with a long name"),
                         black, font);
    if (mFileText)
    {
        mFileText->GetWindow()->MoveTo(60, y);
        AddChild(mFileText->GetWindow());
        mFileText->SetCaption(cPXString());
    }
    return KWWin::Init();
}

bool cVYRWinResourceKeyForm::Shutdown()
{
    Hide();
    SetNotifyTarget(nullptr);
    // The fields are shut down while the form still holds them, and released afterwards. The null
    // tests let a second run, from the destructor, pass over them.
    for (cIKWWinTextEdit* edit : {mInstanceEdit.get(), mNameEdit.get()})
        if (edit)
            edit->GetWindow()->Shutdown();
    if (mFileText)
        mFileText->GetWindow()->Shutdown();
    mInstanceEdit.Reset();
    mNameEdit.Reset();
    mFileText.Reset();
    return KWWin::Shutdown();
}

void cVYRWinResourceKeyForm::_SetSpinner(Sint32 value)
{
    cKWRefPtr<cIKWWinSpinner> spinner;
    if (!GetChildByIDAs(kVYRKeyFormInstanceSpinnerID, kKWWinSpinnerIID, spinner.AsPPVoid()) ||
        !spinner)
        return;
    // The spinner reports its own change; the form is the one changing it.
    mUpdating = true;
    // The flag covers just this call, so it relies on the spinner reporting its change before
    // SetValue returns.
    spinner->SetValue(value);
    mUpdating = false;
}

void cVYRWinResourceKeyForm::_OnSpinner(Uint32 id, Sint32 value)
{
    if (id != kVYRKeyFormInstanceSpinnerID || mUpdating)
        return;
    cKWRefPtr<cIKWPersistResourceManager> manager;
    KWGetSystemService(kKWPersistResourceManagerServiceID, kKWPersistResourceManagerIID, manager);
    // mKey still holds the old instance here, which is how the search knows its direction.
    const Uint32 instance = VYRFindFreeInstance(manager, mKey, value);
    mKey.instance = instance;
    // The spinner already shows the number the user moved to. If that one was taken, say 4 with 3
    // free, the spinner has to be moved on to 3.
    if (static_cast<Sint32>(instance) != value)
        _SetSpinner(static_cast<Sint32>(instance));
    if (mInstanceEdit)
    {
        cPXString text;
        text.Sprintf("%d", static_cast<Sint32>(instance));
        mInstanceEdit->SetTextString(text, false);
        mInstanceEdit->SetSelection(0, text.Strlen());
        if (cIKWWinMgr* winMgr = GetWinMgr())
            winMgr->SetFocus(mInstanceEdit->GetWindow());
    }
    _UpdateFileName();
}

void cVYRWinResourceKeyForm::_UpdateFileName()
{
    // Without a name field the name stays empty and the file is called by its instance alone.
    // mFileName is what the form keeps; the caption just displays it.
    cPXString name;
    if (mNameEdit)
        mNameEdit->GetText(name);
    VYRResourceFileName(name, mKey.instance, mFileName);
    if (mFileText)
        mFileText->SetCaption(mFileName);
}

bool cVYRWinResourceKeyForm::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type == kKWSpinnerChanged)
    {
        // Only the echo of the form's own change is answered as handled. A change by the user is
        // acted on in _OnSpinner, but the answer is false.
        const bool handled = mUpdating && msg.word1 == kVYRKeyFormInstanceSpinnerID;
        _OnSpinner(static_cast<Uint32>(msg.word1), static_cast<Sint32>(msg.word2));
        return handled;
    }
    if (msg.type == kKWMsgTextEditChanged)
    {
        // The message names the edit by its interface; only the form's own fields count.
        const auto* edit = reinterpret_cast<const cIKWWinTextEdit*>(msg.word1);
        if (mNameEdit && edit == mNameEdit.get())
            _UpdateFileName();
        else if (mInstanceEdit && edit == mInstanceEdit.get())
        {
            cPXString text;
            mInstanceEdit->GetText(text);
            // A typed number is taken as it is, with no search for a free one, since the field
            // changes while the user is still typing: "12" passes through 1 first. The text is not
            // written back either. Whether the key is taken is checked by the browser after
            // "Done".
            mKey.instance = PXStrToUint32(text.ToChar());
            _SetSpinner(static_cast<Sint32>(mKey.instance));
            _UpdateFileName();
        }
        return true;
    }
    return KWWin::DoWinMsg(msg);
}

bool cVYRWinResourceKeyForm::OnNotification(Uint32 code, Uint32 data)
{
    if (code != kKWWinBtnMsgClicked || (data != kVYRKeyFormDoneID && data != kVYRKeyFormCancelID))
        return false;
    // Nothing needs collecting here, as mKey and mFileName are updated with the changes.
    // _AddNewResource goes on only when the result is 0.
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->EndModal(this, data == kVYRKeyFormDoneID ? 0 : 1);
    return true;
}

bool cVYRWinResourceKeyForm::OnDraw()
{
    cIKWBitmap* surface = GetDrawSurface();
    // Unlock belongs to a successful Lock, so both the fill and the unlock are skipped when there
    // is no surface or it cannot be locked.
    if (surface && surface->Lock(kKWWinLockFill))
    {
        surface->FillRect(0, &GetDrawRect(), nullptr);
        surface->Unlock(kKWWinLockFill);
    }
    return true;
}

bool cVYRWinResourceKeyForm::OnKeyDown(Uint32 key, Uint32 flags)
{
    // Keys that the form itself receives go on to its notify target, which decides the result.
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyDown, key, flags, 0);
}

bool cVYRWinResourceKeyForm::OnKeyUp(Uint32 key, Uint32 flags)
{
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyUp, key, flags, 0);
}
