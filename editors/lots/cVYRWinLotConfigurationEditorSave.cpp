// Saving the edited lot into its exemplar's folder file, under its own key or a chosen file's.

#include "city/cIVYRLotConfiguration.h"
#include "editors/lots/cVYRWinLotConfigurationChooser.h"
#include "editors/lots/cVYRWinLotConfigurationEditor.h"
#include "editors/properties/cVYRIngredConfig.h"
#include "framework/KWServiceLookups.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/filebrowser/KWWinFileBrowser.h"
#include "ui/controls/filebrowser/cIKWWinFileBrowser.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXPath.h"
#include "util/cPXString.h"

namespace
{

constexpr Uint32 kLotFileBrowserPosition = 200;

// The file browser of the lot editors: a chosen file, or its OK button while a file is chosen,
// ends the modal run with 1; its cancel button ends it with 0.
class cVYRLotFileBrowser final : public KWWinFileBrowser
{
public:
    using KWWinFileBrowser::KWWinFileBrowser;

    // Handles the messages that can end the modal run and leaves the rest to the base class. The
    // numbers given to Close come back as the result in SaveLotConfigurationAs.
    bool DoWinMsg(const KWWinMsg& msg) override
    {
        if (msg.type == kKWFileBrowserActivated && msg.word2)
        {
            const auto* chosen = reinterpret_cast<const KWFileBrowserSelection*>(msg.word2);
            // Activating something other than a file, such as a folder, keeps the browser open,
            // though the message still counts as handled.
            if (chosen->kind == kKWFileBrowserSelFile)
                Close(1);
            return true;
        }
        if (msg.type == kKWWinMsgNotify && msg.word1 == kKWWinBtnMsgClicked)
        {
            if (msg.word2 == kKWFileBrowserOKID)
            {
                KWFileBrowserSelection chosen;
                // OK without a chosen file does nothing, so the run goes on.
                if (GetResult(chosen) && chosen.kind == kKWFileBrowserSelFile)
                    Close(1);
                return true;
            }
            if (msg.word2 == kKWFileBrowserCancelID)
            {
                Close(0);
                return true;
            }
        }
        return KWWinFileBrowser::DoWinMsg(msg);
    }
};

} // namespace

// Writes to wherever mSource points, so a caller that wants another file has to change mSource
// first.
bool cVYRWinLotConfigurationEditor::WriteLotConfiguration()
{
    if (!mLotConfigurationManager || !mLotConfiguration)
        return false;
    return mLotConfiguration->Save(mSource.key, mSource.segment);
}

// Saves under the current key. A lot without one goes through SaveLotConfigurationAs, which sets
// mSource to the chosen file and calls back here for the writing.
bool cVYRWinLotConfigurationEditor::Save(bool reportSuccess, bool reportFailure)
{
    if (mSource.key.type == 0)
        return SaveLotConfigurationAs(false, reportSuccess, reportFailure);
    // Checked before anything is written, so a lot that fails leaves its file untouched.
    if (!CheckObjectsInBounds(true, true))
        return false;
    VYRUsePropertyNames();
    // The order matters: the chosen name is kept only after the write succeeded, and the modified
    // mark is cleared only when both did.
    if (mLotConfigurationManager && WriteLotConfiguration() && mSource.KeepChosenName())
    {
        SetModified(false);
        // The editor works on its own copy, so for a city's lot the manager loads the key again to
        // pick up what was just written.
        if (IsCityLotConfiguration())
            mLotConfigurationManager->LoadLotConfiguration(mSource.key);
        if (reportSuccess)
            MessageBox("Lot configuration saved.", kNotice);
        return true;
    }
    if (reportFailure)
        MessageBox("Error saving lot configuration.", kNoCanDo);
    return false;
}

// Asks for a file and saves the lot there. With copy set, the editor goes back to its former
// location afterwards; otherwise it stays with the new one. Cancelling returns false and leaves
// mSource alone.
bool cVYRWinLotConfigurationEditor::SaveLotConfigurationAs(bool copy, bool reportSuccess,
                                                           bool reportFailure)
{
    cIKWWinMgr* manager = GetWinMgr() ? GetWinMgr() : KWGetCachedWinManager();
    if (!manager)
        return false;
    cKWRefPtr<cVYRLotFileBrowser> browser(
        new cVYRLotFileBrowser(manager, manager->GetKeyboardState()));
    cIKWWin* window = browser->AsWin();
    window->MoveTo(kLotFileBrowserPosition, kLotFileBrowserPosition);
    window->SetFlag(kKWWinFlagMoveable, true);
    browser->AddStyle(kKWFileBrowserStyleOpaque);
    // Makes the browser the target of its own notifications, so its button clicks reach DoWinMsg
    // above.
    window->SetNotifyTarget(window);
    cPXString folder;
    // Starts in the folder of the lot's present file, or in the templates folder for a lot not
    // saved yet.
    if (mSource.key.type != 0)
        PXGetPathDirectory(mSource.path, folder);
    else
        GetLotTemplatesFolder(folder);
    browser->SetDefaultPath(folder);
    const Sint32 result = VYRRunLotEditorModal(window);
    cVYRLotExemplarLocation chosen;
    bool located = false;
    // Either value leaves located false without a message box, so the save ends quietly.
    if (result != 0 && result != static_cast<Sint32>(0x80000000))
    {
        KWFileBrowserSelection selection;
        if (!browser->GetResult(selection))
            MessageBox("Unknown error in file selection.", kNotice);
        else if (selection.kind != kKWFileBrowserSelFile || !selection.fullPath ||
                 selection.fullPath->Strlen() == 0)
            MessageBox("You must select a file.", kNotice);
        else if (!(located = chosen.FindLocationOfFile(cPXString(selection.fullPath->ToChar()))))
            MessageBox("The file you selected was somehow invalid.", kNotice);
    }
    // The selection has been read by now and its path turned into a location, so the window can
    // go. The reference is released after that, and focus returns to the editor.
    manager->DestroyWindow(window);
    browser.Reset();
    manager->SetFocus(this);
    if (!located)
        return false;
    // Save works on mSource and the lot's ID, so both are switched to the chosen file for the
    // call. Saving a copy of instance 5 as 9 gives the lot ID 9 here and 5 again at the end.
    cVYRLotExemplarLocation kept = mSource;
    mSource = chosen;
    if (mLotConfiguration)
        mLotConfiguration->SetID(mSource.key.instance);
    const bool saved = Save(reportSuccess, reportFailure);
    if (saved)
    {
        // Adds a city's lot that the manager doesn't know by this ID yet. It has to come before
        // the restore below, while GetID still gives the chosen instance.
        if (IsCityLotConfiguration() && mLotConfigurationManager && mLotConfiguration &&
            !mLotConfigurationManager->GetLotConfiguration(mLotConfiguration->GetID()))
            mLotConfigurationManager->SetLotConfiguration(mLotConfiguration, true);
        if (mChooser)
            mChooser->RefreshList();
    }
    // A failed save goes back as well, so a later Save writes to the old location and not to the
    // file that failed.
    if (!saved || copy)
    {
        mSource = kept;
        if (mLotConfiguration)
            mLotConfiguration->SetID(mSource.key.instance);
    }
    return saved;
}
