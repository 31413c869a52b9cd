/*
 * Runs the play options dialog and the information page that opens over it.
 * VYRRunPlayOptionsDialog opens the dialog, which loads its window and copies the settings into
 * the check boxes, then starts a modal run. Clicks come in through HandleMsg and OnWinMessage to
 * _OnButton, where OK alone copies the boxes back to the settings. Both dialogs share
 * RunOptionsModal to enter the modal run and CloseOptionsWindow to end it, so Close is called from
 * inside the run it finishes. The open flag is shared by all instances and must be cleared by
 * Close before another dialog can open.
 */
#include "gameui/panels/dialogs/cVYROptionsDialog.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "app/cVYRSuspendScope.h"
#include "framework/KWMessages.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cVYRLocalizedString.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinKeepInside.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXString.h"
#include "web/window/cIKWHTMLWindow.h"

namespace
{
constexpr Uint32 kOptionsLayoutGroup = 0x96a006b0;
constexpr Uint32 kOptionsTextGroup = 0x8a4924f3;
constexpr Uint32 kOptionsTextInstance = 0x4a5d648f;
constexpr Sint32 kOptionsTextFontSizes[7] = {8, 10, 12, 16, 19, 24, 48};

// One dialog at a time, program-wide.
bool sOptionsInitialised = false;
// Set at the end of a successful Open and cleared by Close. An Open that finds it set returns
// without a window, which is how callers notice the refusal.
bool sOptionsOpen = false;

cIVYRApp* OptionsApp()
{
    return VYRGetCachedApp();
}

// The reference comes back empty when the window is null or the lookup yields no button, so
// callers test it before use.
cKWRefPtr<cIKWWinBtn> OptionsButton(cIKWWin* window, Uint32 id)
{
    cKWRefPtr<cIKWWinBtn> button;
    if (window)
        window->FindWindowByIDAs(id, kKWWinBtnIID, button.AsPPVoid());
    return button;
}

// The option byte of check box i (0 to 4) of the settings record.
bool GetOptionByte(const cVYRPreferences& settings, Uint32 i)
{
    switch (i)
    {
        case 0:
            return settings.GetOption1();
        case 1:
            return settings.GetOption2();
        case 2:
            return settings.GetOption3();
        case 3:
            return settings.GetOption4();
        // Every index above 3 lands here, so callers must keep i within 0 to 4.
        default:
            return settings.GetExpandedToolTips();
    }
}

// The mapping must stay the mirror of GetOptionByte: if the two disagreed, OK would write a box's
// state into a different option from the one it was read from.
void SetOptionByte(cVYRPreferences& settings, Uint32 i, bool on)
{
    switch (i)
    {
        case 0:
            settings.SetOption1(on);
            break;
        case 1:
            settings.SetOption2(on);
            break;
        case 2:
            settings.SetOption3(on);
            break;
        case 3:
            settings.SetOption4(on);
            break;
        default:
            settings.SetExpandedToolTips(on);
            break;
    }
}

// The modal run both dialogs share: the simulation and the city view wait meanwhile.
void RunOptionsModal(cIKWWin* window, bool focus)
{
    cIKWWinMgr* manager = window ? window->GetWinMgr() : nullptr;
    if (!manager)
        return;
    // Lives until the function returns, so the suspension outlasts both the modal run and
    // EndModalWindow.
    const cVYRSuspendScope suspend(false, false, true, true);
    // A button handler destroys the window while DoModal is still running. This reference keeps
    // the object valid for the EndModalWindow call afterwards.
    const cKWRefPtr<cIKWWin> held(window);
    cIVYRApp* app = OptionsApp();
    if (app)
        app->BeginModalWindow(window, true);
    if (focus)
        manager->SetFocus(window);
    manager->DoModal(window);
    if (app)
        app->EndModalWindow(window);
}

// Ends the window's modal run with 1 and takes the window down.
void CloseOptionsWindow(cIKWWinGen* dialog)
{
    cIKWWin* window = dialog ? dialog->GetWindow() : nullptr;
    cIKWWinMgr* manager = window ? window->GetWinMgr() : nullptr;
    if (!manager)
        return;
    // Close can also come when no modal run is under way, for example after the run has already
    // ended, and then there is nothing to end.
    if (window->GetFlag(kKWWinFlagModal))
        manager->EndModal(window, 1);
    // The handler goes first, so the dialog gets no messages from a window that is being
    // destroyed.
    dialog->SetMsgHandler(nullptr);
    manager->DestroyWindow(window);
}
} // namespace

// ---- The options dialog

bool cVYROptionsDialog::IsOpen()
{
    return sOptionsOpen;
}

cIKWWin* cVYROptionsDialog::GetWindow() const
{
    return mpDialog ? mpDialog->GetWindow() : nullptr;
}

// Gives no result: a caller learns of failure from GetWindow() being null afterwards.
void cVYROptionsDialog::Open(Uint32 key)
{
    if (!sOptionsInitialised)
    {
        sOptionsInitialised = true;
        sOptionsOpen = false;
    }
    if (sOptionsOpen || key != 0)
        return;
    mpDialog.Reset();
    if (!LoadWindowFromLayout(
            cKWPersistResourceKey(0, kOptionsLayoutGroup, kVYROptionsDialogLayout), nullptr,
            kVYROptionsDialogID, kKWWinGenIID, mpDialog.AsPPVoid()) ||
        !mpDialog || !mpDialog->GetWindow())
    {
        // The open flag is still false here, so a failed load does not block a later attempt.
        mpDialog.Reset();
        return;
    }
    cIKWWin* window = mpDialog->GetWindow();
    cIKWWin* parent = window->GetParent();
    // The dialog covers its screen; its panel stays where the layout put it.
    if (parent)
        KWWinCoverParent(window);
    else
        window->SetArea(0, 0, 640, 480);
    // The dialog starts on pane B, with pane A hidden.
    _ShowPaneA(false);

    cIVYRApp* app = OptionsApp();
    // The pointer is borrowed from the application and kept for OK to write through; the dialog
    // does not own the record.
    if (!mpSettings && app)
        mpSettings = app->GetPreferences();
    if (mpSettings)
    {
        // Held to the end of this block, so the five options are read as one consistent set.
        const cPXCriticalSectionLock lock(app->GetPreferencesLock());
        for (Uint32 i = 0; i < 5; ++i)
            if (const cKWRefPtr<cIKWWinBtn> box = OptionsButton(window, kVYROptionsCheckIDs[i]))
                box->SetChecked(GetOptionByte(*mpSettings, i));
        // OnWinMessage accepts messages only from the dialog's own window, so the buttons must
        // send their notifications there.
        for (Uint32 id : {kVYROptionsOKID, kVYROptionsCancelID, kVYROptionsInfoID})
            if (cIKWWin* button = window->FindWindowByID(id))
                button->SetNotifyTarget(window);
        for (Uint32 id : {kVYROptionsPaneBButtonID, kVYROptionsRescanID})
            if (cIKWWin* button = parent ? parent->FindWindowByID(id) : nullptr)
                button->SetNotifyTarget(window);
        if (const cKWRefPtr<cIKWWinBtn> paneA = OptionsButton(window, kVYROptionsPaneAButtonID))
        {
            // The regions pane belongs to the region screen: inside a city it is closed.
            cIKWWin* button = paneA->GetWindow();
            if (app->GetCity())
                button->SetFlag(kKWWinFlagEnabled, false);
            else
                button->SetNotifyTarget(window);
        }
    }
    sOptionsOpen = true;
    mpDialog->SetMsgHandler(this);
}

bool cVYROptionsDialog::RunModal()
{
    cIKWWin* window = GetWindow();
    cIKWWinMgr* manager = window ? window->GetWinMgr() : nullptr;
    // Remembered before the run moves the focus to the dialog.
    const cKWRefPtr<cIKWWin> focus(manager ? manager->GetFocus() : nullptr);
    RunOptionsModal(window, true);
    // The window that had the focus may have been destroyed during the run, so the manager is
    // asked before it gets the focus back.
    if (manager && manager->IsWindow(focus.get()))
        manager->SetFocus(focus.get());
    // After a button has closed the dialog this returns at once, because the open flag is already
    // false. It matters when the run ended in another way.
    Close();
    return true;
}

void cVYROptionsDialog::Close()
{
    if (!sOptionsOpen)
        return;
    // Taking the handler off the window may give up the last outside reference; this one keeps the
    // object alive until the flag is cleared.
    const cKWRefPtr<cVYROptionsDialog> self(this);
    CloseOptionsWindow(mpDialog.get());
    mpDialog.Reset();
    sOptionsOpen = false;
}

// The two panes exclude each other: showing one hides the other. A pane missing from the layout is
// skipped.
void cVYROptionsDialog::_ShowPaneA(bool on)
{
    cIKWWin* window = GetWindow();
    if (!window)
        return;
    if (cIKWWin* paneA = window->FindWindowByID(kVYROptionsPaneAID))
        paneA->SetFlag(kKWWinFlagVisible, on);
    if (cIKWWin* paneB = window->FindWindowByID(kVYROptionsPaneBID))
        paneB->SetFlag(kKWWinFlagVisible, !on);
}

bool cVYROptionsDialog::HandleMsg(cIKWWinGen* window, KWWinMsg* msg)
{
    return window && msg && OnWinMessage(window->GetWindow(), *msg);
}

bool cVYROptionsDialog::OnWinMessage(cIKWWin* source, const KWWinMsg& msg)
{
    // After Close, GetWindow() is null, so late messages from the old window fail this test and
    // are left unhandled.
    if (!source || source != GetWindow() || !source->GetFlag(kKWWinFlagVisible))
        return false;
    if (msg.type != kKWWinMsgNotify)
        return false;
    if (msg.word1 != kKWWinBtnMsgClicked)
        return true;
    const auto id = static_cast<Uint32>(msg.word2);
    // A click on a check box matches none of these ids and is swallowed with no action. The box
    // keeps its own state until OK reads it.
    for (Uint32 button : {kVYROptionsOKID, kVYROptionsInfoID, kVYROptionsCancelID,
                          kVYROptionsPaneBButtonID, kVYROptionsRescanID, kVYROptionsPaneAButtonID})
        if (id == button)
            return _OnButton(id);
    return true;
}

bool cVYROptionsDialog::_OnButton(Uint32 id)
{
    cIVYRApp* app = OptionsApp();
    switch (id)
    {
        case kVYROptionsOKID:
        {
            if (mpSettings && app)
            {
                // The lock covers the copy alone. It is released before the message is posted and
                // the preferences are saved, so neither runs under it.
                const cPXCriticalSectionLock lock(app->GetPreferencesLock());
                for (Uint32 i = 0; i < 5; ++i)
                    if (const cKWRefPtr<cIKWWinBtn> box =
                            OptionsButton(GetWindow(), kVYROptionsCheckIDs[i]))
                        SetOptionByte(*mpSettings, i, box->IsChecked());
            }
            // Announced after the copy, so a receiver that reads the settings finds the new
            // values.
            if (cIKWMessageServer* server = KWGetCachedMessageServer())
                if (const cKWRefPtr<cKWMessage> message =
                        KWCreateMessage(kVYRMessagePreferencesChanged))
                    server->MessagePost(message.get(), false);
            if (app)
                app->SavePreferences();
            Close();
            break;
        }
        // Nothing has to be undone, because the boxes were never written to the settings.
        case kVYROptionsCancelID:
            Close();
            break;
        case kVYROptionsPaneBButtonID:
            _ShowPaneA(false);
            break;
        case kVYROptionsPaneAButtonID:
            _ShowPaneA(true);
            break;
        case kVYROptionsRescanID:
            if (app)
            {
                // Changes made to the check boxes are dropped here as with Cancel; only OK stores
                // them.
                SendGameMessageNow(kVYRMessageRescanRegions);
                Close();
            }
            break;
        case kVYROptionsInfoID:
        {
            cIKWWin* window = GetWindow();
            cIKWWinMgr* manager = window ? window->GetWinMgr() : nullptr;
            const cKWRefPtr<cIKWWin> focus(manager ? manager->GetFocus() : nullptr);
            // The page has its own modal run, nested in the handler of the outer one. This
            // reference keeps it alive after its Close has taken down the window.
            const cKWRefPtr<cVYROptionsTextDialog> text(new cVYROptionsTextDialog());
            if (text->Open(0))
                text->RunModal();
            if (manager && focus && manager->IsWindow(focus.get()))
                manager->SetFocus(focus.get());
            break;
        }
        default:
            break;
    }
    return true;
}

// ---- The information page

cIKWWin* cVYROptionsTextDialog::GetWindow() const
{
    return mpDialog ? mpDialog->GetWindow() : nullptr;
}

bool cVYROptionsTextDialog::Open(Uint32 key)
{
    if (key != 0)
        return false;
    mpDialog.Reset();
    if (!LoadWindowFromLayout(cKWPersistResourceKey(0, kOptionsLayoutGroup, kVYROptionsTextLayout),
                              nullptr, kVYROptionsTextDialogID, kKWWinGenIID,
                              mpDialog.AsPPVoid()) ||
        !mpDialog || !mpDialog->GetWindow())
    {
        mpDialog.Reset();
        return false;
    }
    _FillText();
    mpDialog->SetMsgHandler(this);
    return true;
}

// Replaces the layout's placeholder with an HTML window of the same area. If any piece is missing
// the placeholder stays, and Open still succeeds. A text window that already exists stops a second
// fill.
void cVYROptionsTextDialog::_FillText()
{
    cIKWWin* window = GetWindow();
    cIKWWin* placeholder = window ? window->FindWindowByID(kVYROptionsTextPlaceholderID) : nullptr;
    cIKWWin* parent = placeholder ? placeholder->GetParent() : nullptr;
    cIKWCOM* com = KWGetCOM();
    if (!parent || mpText || !com ||
        !com->GetClassObject(kKWHTMLWindowCID, kKWHTMLWindowIID, mpText.AsPPVoid()) || !mpText)
        return;
    // The localized text passes through the placeholder's caption and is read back from there as
    // the HTML source.
    placeholder->SetCaption(cVYRLocalizedString(kOptionsTextGroup, kOptionsTextInstance, false));
    const cPXString text(placeholder->GetCaption());
    mpText->SetFontSizes(kOptionsTextFontSizes);
    cIKWWin* html = mpText->GetWindow();
    html->SetArea(placeholder->GetLeft(), placeholder->GetTop(), placeholder->GetRight(),
                  placeholder->GetBottom());
    html->SetFillColor(200, 220, 220);
    mpText->ClearOption(0x40 | 0x4);
    mpText->SetOption(0x8);
    parent->AddChild(html);
    mpText->LoadText(text, cPXString());
    // Comes last, because the placeholder supplied both the text and the area used above.
    parent->DestroyChild(placeholder);
}

bool cVYROptionsTextDialog::RunModal()
{
    RunOptionsModal(GetWindow(), false);
    return true;
}

// Needs no open flag: with no window left, CloseOptionsWindow returns at once and the resets do
// nothing.
void cVYROptionsTextDialog::Close()
{
    const cKWRefPtr<cVYROptionsTextDialog> self(this);
    CloseOptionsWindow(mpDialog.get());
    mpDialog.Reset();
    mpText.Reset();
}

bool cVYROptionsTextDialog::HandleMsg(cIKWWinGen* window, KWWinMsg* msg)
{
    return window && msg && OnWinMessage(window->GetWindow(), *msg);
}

bool cVYROptionsTextDialog::OnWinMessage(cIKWWin* source, const KWWinMsg& msg)
{
    if (!source || source != GetWindow() || !source->GetFlag(kKWWinFlagVisible))
        return false;
    if (msg.type != kKWWinMsgNotify)
        return false;
    if (msg.word1 == kKWWinBtnMsgClicked && msg.word2 == kVYROptionsTextCloseID)
        Close();
    return true;
}

void VYRRunPlayOptionsDialog()
{
    const cKWRefPtr<cVYROptionsDialog> dialog(new cVYROptionsDialog());
    dialog->Open(0);
    // There is no window if the layout failed to load or another options dialog is already open.
    if (dialog->GetWindow())
        dialog->RunModal();
}

void cVYROptionsDialog::_OnLastRelease()
{
    // The settings are only forgotten, not released, since the application owns them.
    ForgetSettings();
    mpDialog.Reset();
}

void cVYROptionsTextDialog::_OnLastRelease()
{
    mpText.Reset();
    mpDialog.Reset();
}
