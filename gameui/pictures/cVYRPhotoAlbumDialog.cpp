/*
 * Runs the photo album window, in which the subfolders of an albums folder fill a combo box and
 * the picture files of the chosen one are stepped through, captioned and deleted. Open builds the
 * window and picks a first picture, RunModal runs it, and HandleMsg turns notifications and keys
 * into calls. Choosing an album leads from _SelectAlbum through _RescanPictures to _ShowPicture.
 * These methods share mCurrentAlbum, mCurrentPicture and mStoredCaption, from which file paths are
 * built and caption edits detected. _OnInit must have found the controls before they are used, and
 * _OnShutdown lets them go.
 */
#include "gameui/pictures/cVYRPhotoAlbumDialog.h"

#include "app/VYRServiceCache.h"
#include "app/VYRTextHelpers.h"
#include "app/cIVYRApp.h"
#include "app/cVYRSuspendScope.h"
#include "app/cVYRWindowPositionStore.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWServiceLookups.h"
#include "gameui/pictures/cVYRWinAlbumPicture.h"
#include "image/cIKWImageIO.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cVYRLocalizedString.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinCombo.h"
#include "ui/controls/cIKWWinListBox.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "ui/winmgr/cKWScopedCursor.h"
#include "util/PXFileSystem.h"
#include "util/cPXDirectoryIterator.h"
#include "web/dialogs/VYRModalDialogs.h"

#include <algorithm>
#include <iterator>

namespace
{
constexpr Uint32 kAlbumImageType = 0x856ddbac;
constexpr Uint32 kAlbumImageGroup = 0x46a006b0;
// With the type and group above, the key of the picture that _ClearDisplay shows when there is
// none to display.
constexpr Uint32 kAlbumPlaceholder = 0x2558a4cd;
constexpr Uint32 kAlbumDeleteFailedTitle = 0xaa56dd9d;
constexpr Uint32 kAlbumDeleteFailedText = 0x4a56ddc0;
constexpr Uint32 kAlbumWaitCursor = 15;
constexpr Uint32 kAlbumKeyEscape = 0x1b;
constexpr Uint32 kAlbumKeyEnter = 0x0d;
constexpr Uint32 kAlbumKeyF4 = 0x73;
constexpr Uint32 kAlbumAltModifier = 0x4;
constexpr const char* kAlbumExtensions[] = {".png", ".jpg", ".jpeg", ".jp2", ".gif", ".bmp"};
// The controls whose notifications _OnInit directs to the dialog window, so that they arrive in
// HandleMsg.
constexpr Uint32 kAlbumControlsWithTarget[] = {
    kVYRPhotoAlbumPreviousID, kVYRPhotoAlbumNextID,   kVYRPhotoAlbumCloseID,
    kVYRPhotoAlbumDeleteID,   kVYRPhotoAlbumEnlargeID, kVYRPhotoAlbumBackID,
    kVYRPhotoAlbumBackOtherID, kVYRPhotoAlbumComboID};

void AlbumSetEditText(cIKWWinTextEdit* edit, const cPXString& text)
{
    if (edit)
        edit->SetText(text.c_str(), text.size(), false);
}

// Byte order, a prefix before the longer name.
void AlbumSortNames(std::vector<cPXString>& names)
{
    std::sort(names.begin(), names.end(),
              [](const cPXString& a, const cPXString& b) { return a.str() < b.str(); });
}
} // namespace

cVYRPhotoAlbumDialog::cVYRPhotoAlbumDialog()
{
    for (const char* extension : kAlbumExtensions)
        mExtensions.emplace_back(extension);
}

cVYRPhotoAlbumDialog::~cVYRPhotoAlbumDialog() = default;

// Opening and running

cVYRPhotoAlbumDialog* cVYRPhotoAlbumDialog::Open(bool create, bool visible, cIKWWin* parent,
                                                 const char* pictureName)
{
    // A parent holds one album at a time: a second Open finds the existing child by its ID and
    // returns null.
    if (!create || !parent || parent->GetChildByID(kVYRPhotoAlbumWindowID))
        return nullptr;
    cKWRefPtr<cVYRPhotoAlbumDialog> dialog(new cVYRPhotoAlbumDialog());
    if (!dialog->_CreateWindow(parent))
    {
        dialog->_OnShutdown();
        return nullptr;
    }
    cIKWWin* window = dialog->mpWindow.get();
    if (!parent->IsChild(window))
        parent->AddChild(window);
    // Visibility is settled before a picture is chosen, because _RescanPictures returns without
    // reading the folder while the window is hidden.
    if (visible)
        window->Show();
    else
        window->Hide();
    window->BringToFront();
    if (pictureName && *pictureName)
        dialog->_ShowPictureByName(cPXString(pictureName), true);
    else
        dialog->_SelectCurrentCityAlbum(false);
    // The added reference outlives the local pointer and belongs to the caller, who has to release
    // it.
    cVYRPhotoAlbumDialog* result = dialog.get();
    result->AddRef();
    return result;
}

bool cVYRPhotoAlbumDialog::_CreateWindow(cIKWWin* parent)
{
    cKWRefPtr<cIKWWin> window;
    window.Attach(CreateWindowFromLayout(
        cKWPersistResourceKey(0, kVYRPhotoAlbumLayoutGroup, kVYRPhotoAlbumLayoutInstance), parent,
        kVYRPhotoAlbumWindowID));
    // The dialog needs both the window and its cIKWWinGen interface. If either is missing, a
    // window already placed under the parent is destroyed, so a failed Open leaves no child
    // behind.
    if (!window || !window->QueryInterface(kKWWinGenIID, mpGen.AsPPVoid()) || !mpGen)
    {
        if (window && parent && parent->IsChild(window.get()))
            parent->DestroyChild(window.get());
        return false;
    }
    window->SetID(kVYRPhotoAlbumWindowID);
    const Sint32 width = parent ? parent->GetWidth() : 640;
    const Sint32 height = parent ? parent->GetHeight() : 480;
    window->SetArea(0, 0, width, height);
    for (Uint32 id : {kVYRPhotoAlbumPanelID, kVYRPhotoAlbumViewerID})
        if (cIKWWin* child = window->FindWindowByID(id))
            child->MoveTo(Sint32(Uint32(width - child->GetWidth()) / 2),
                          Sint32(Uint32(height - child->GetHeight()) / 2));
    mpGen->SetMsgHandler(this);
    // Stored before _OnInit runs, which returns at once while mpWindow is null and would leave the
    // controls unset.
    mpWindow = window;
    _OnInit();
    return true;
}

Sint32 cVYRPhotoAlbumDialog::RunModal()
{
    if (!mpWindow)
        return 0;
    // Messages handled inside DoModal can reach _OnShutdown, which resets mpWindow. These two
    // references keep the dialog and its window alive until the position has been saved below.
    const cKWRefPtr<cVYRPhotoAlbumDialog> self(this);
    const cKWRefPtr<cIKWWin> window(mpWindow);
    cVYRSuspendScope suspended(false, false, true, true);
    cIVYRApp* app = VYRGetCachedApp();
    cVYRWindowPositionStore* positions = app ? app->GetWindowPositionStore() : nullptr;
    if (positions)
        for (Uint32 id : {kVYRPhotoAlbumPanelID, kVYRPhotoAlbumViewerID})
            if (cIKWWin* child = window->FindWindowByID(id))
                positions->RestorePosition(child, true);
    if (positions)
        positions->RestorePosition(window.get(), true);
    cIKWWinMgr* manager = window->GetWinMgr();
    // Without a window manager nothing runs and the result is 0, the same as for a dialog that has
    // no window.
    const Sint32 result = manager ? manager->DoModal(window.get()) : 0;
    if (positions)
        positions->SavePosition(window.get());
    return result;
}

bool cVYRPhotoAlbumDialog::CloseAlbumWindow(cIKWWin* window, Uint32 code)
{
    if (!window)
        return false;
    // The modal loop is ended only for a window that is running modally, so the same call also
    // closes an album that was merely opened.
    cIKWWinMgr* manager = window->GetWinMgr();
    if (window->GetFlag(kKWWinFlagModal) && manager)
        manager->EndModal(window, Sint32(code));
    // Destruction is posted to the parent rather than done here, since the callers are still
    // inside the window's own message handling. A window without a parent gets no such message,
    // yet the result is still true.
    if (cIKWWin* parent = window->GetParent())
        window->PostWinMsg(parent,
                           {kKWWinMsgDestroyWindow, reinterpret_cast<std::uintptr_t>(window), 0, 0});
    return true;
}

// The window's messages

bool cVYRPhotoAlbumDialog::HandleMsg(cIKWWinGen* gen, KWWinMsg* msg)
{
    if (!msg || !gen)
        return false;
    // Keeps the dialog alive until the handler returns, even if a message such as shutdown drops
    // other references to it.
    const cKWRefPtr<cVYRPhotoAlbumDialog> self(this);
    cIKWWin* window = gen->GetWindow();
    switch (msg->type)
    {
        case kKWWinGenMsgInit:
            return true;
        case kKWWinGenMsgShutdown:
            _OnShutdown();
            return false;
        case kKWWinGenMsgSizeQuery:
            // word1 carries the address of an array of four values to fill in; a null address is
            // left alone.
            if (auto* sizes = reinterpret_cast<Uint32*>(msg->word1))
            {
                sizes[0] = 100;
                sizes[1] = 100;
                sizes[2] = 1000;
                sizes[3] = 1000;
            }
            return true;
        case kKWWinGenMsgLayout:
            return true;
        case kKWWinMsgNotify:
        {
            const auto id = Uint32(msg->word2);
            if (msg->word1 == kKWWinComboSelectionNotification ||
                msg->word1 == kKWWinListBoxSelectionNotification)
            {
                // An empty selection of -1 becomes 4294967295 here, which _SelectAlbum rejects as
                // past the end of mAlbums.
                if (mpCombo && id == kVYRPhotoAlbumComboID)
                    _SelectAlbum(Uint32(mpCombo->GetSelectionIndex()));
                return false;
            }
            if (msg->word1 == kKWWinBtnMsgClicked)
                return _OnButton(window, id);
            return false;
        }
        case kKWWinMsgKeyDown:
            return _OnKey(Uint32(msg->word1), Uint32(msg->word2));
        case kVYRAlbumPictureViewChangedMsg:
            _OnViewSwitched();
            return true;
        default:
            return false;
    }
}

bool cVYRPhotoAlbumDialog::_OnKey(Uint32 key, Uint32 modifiers)
{
    const bool alt = (modifiers & kAlbumAltModifier) != 0;
    // Escape closes on its own, while Enter and F4 do so only together with Alt, so a plain Enter
    // is left unhandled.
    if (key == kAlbumKeyEscape || ((key == kAlbumKeyEnter || key == kAlbumKeyF4) && alt))
    {
        // Has to come before closing: once _OnShutdown has reset mpCaption, the typed text can no
        // longer be read.
        _SaveCaptionIfChanged();
        return CloseAlbumWindow(mpWindow.get(), kVYRPhotoAlbumResult);
    }
    return false;
}

void cVYRPhotoAlbumDialog::_OnViewSwitched()
{
    if (!mpPicture)
        return;
    // Shrunk to the new size.
    if (mpPicture->GetViewOption() && !mCurrentPicture.IsEmpty())
        _ShowPicture(mCurrentPicture);
    mpPicture->BringToFront();
}

void cVYRPhotoAlbumDialog::_MovePicture(bool large)
{
    cIKWWin* panel = mpWindow ? mpWindow->FindWindowByID(kVYRPhotoAlbumPanelID) : nullptr;
    cIKWWin* viewer = mpWindow ? mpWindow->FindWindowByID(kVYRPhotoAlbumViewerID) : nullptr;
    if (!mpPicture || !panel || !viewer)
        return;
    // Between RemoveChild and AddChild the picture has no parent to hold it; this reference
    // carries it across even if mpPicture were reset meanwhile.
    const cKWRefPtr<cVYRWinAlbumPicture> keep(mpPicture);
    cIKWWin* from = large ? panel : viewer;
    cIKWWin* to = large ? viewer : panel;
    (large ? panel : viewer)->Hide();
    // Both steps test for the child first, so the move also works when the picture is already in
    // its target frame.
    if (from->IsChild(mpPicture.get()))
        from->RemoveChild(mpPicture.get());
    if (!to->IsChild(mpPicture.get()))
        to->AddChild(mpPicture.get());
    to->Show();
    mpPicture->SetLargeView(large);
    // Loaded again only after SetLargeView, so that the picture is fitted to the area of its new
    // view.
    if (mpPicture->GetViewOption() && !mCurrentPicture.IsEmpty())
        _ShowPicture(mCurrentPicture);
}

bool cVYRPhotoAlbumDialog::_OnButton(cIKWWin* window, Uint32 id)
{
    switch (id)
    {
        case kVYRPhotoAlbumEnlargeID:
            _MovePicture(true);
            return true;
        case kVYRPhotoAlbumBackID:
        case kVYRPhotoAlbumBackOtherID:
            _MovePicture(false);
            return true;
        case kVYRPhotoAlbumPreviousID:
            _PreviousPicture();
            return true;
        case kVYRPhotoAlbumNextID:
            _NextPicture();
            return true;
        case kVYRPhotoAlbumDeleteID:
            _DeletePicture();
            return true;
        case kVYRPhotoAlbumCloseID:
        // The result code is also accepted as a control ID, so either one saves the caption and
        // closes the window.
        case kVYRPhotoAlbumResult:
            _SaveCaptionIfChanged();
            CloseAlbumWindow(window, kVYRPhotoAlbumResult);
            return true;
        default:
            return false;
    }
}

void cVYRPhotoAlbumDialog::_OnInit()
{
    // Makes a repeated call harmless. The flag is set at the very end, and _OnShutdown relies on
    // it to know that there is something to undo.
    if (mbInitialised || !mpWindow)
        return;
    for (Uint32 id : kAlbumControlsWithTarget)
        if (cIKWWin* control = mpWindow->FindWindowByID(id))
            control->SetNotifyTarget(mpWindow.get());
    // A control missing from the layout leaves its pointer null, which is why the methods below
    // test these pointers before use.
    mpWindow->FindWindowByIDAs(kVYRPhotoAlbumComboID, kKWWinComboIID, mpCombo.AsPPVoid());
    mpWindow->FindWindowByIDAs(kVYRPhotoAlbumDescriptionID, kKWWinTextEditIID,
                               mpDescription.AsPPVoid());
    mpWindow->FindWindowByIDAs(kVYRPhotoAlbumCounterID, kKWWinTextIID, mpCounter.AsPPVoid());
    mpWindow->FindWindowByIDAs(kVYRPhotoAlbumCaptionID, kKWWinTextEditIID, mpCaption.AsPPVoid());

    cIKWWin* viewer = mpWindow->FindWindowByID(kVYRPhotoAlbumViewerID);
    mpPicture = new cVYRWinAlbumPicture(mpWindow->GetWinMgr(), mpWindow->GetWinMgrContext());
    mpPicture->SetID(kVYRPhotoAlbumPictureID);
    mpPicture->SetNotifyTarget(mpWindow.get());
    if (viewer)
        viewer->AddChild(mpPicture.get());
    mpPicture->SetCenterMode(1);
    mpPicture->SetViewOption(true);
    mpPicture->SetArea(12, 39, 304, 257);
    // These sizes stand only where the layout has no window marking the large or small area.
    KWRect large{0, 0, 16, 16}, small{0, 0, 32, 32};
    if (cIKWWin* place = mpWindow->FindWindowByID(kVYRPhotoAlbumLargeAreaID))
        place->GetArea(large);
    if (cIKWWin* place = mpWindow->FindWindowByID(kVYRPhotoAlbumSmallAreaID))
        place->GetArea(small);
    mpPicture->SetAreas(large, small);
    mpPicture->SetZoomLimits(0.125f, 4.0f);
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
        mpPicture->SetFillColorNative(builder->GetColor(kKWColorUIHighlight));
    mpPicture->SetFlag(kKWWinFlagIgnoreMouse, true);
    mpPicture->SetLargeView(false);
    mpPicture->SetLargeView(true);
    // The album opens in its normal view, whose viewer frame is hidden: the picture shows in
    // the panel.
    _MovePicture(false);

    // The app is asked for the folder only when none is set, so a root given earlier stays in
    // force.
    if (mAlbumsRoot.IsEmpty())
        if (cIVYRApp* app = VYRGetCachedApp())
            app->GetAlbumsFolder(mAlbumsRoot);
    bool changed = false;
    // Comes after the lookups and the picture's creation because it fills the combo and may
    // already show the first album through those controls. Whether anything changed is of no
    // interest on the first scan.
    _RescanAlbums(changed, false);
    mbInitialised = true;
}

void cVYRPhotoAlbumDialog::_OnShutdown()
{
    // Only the first call after a completed _OnInit does any work. Clearing the flag straight away
    // also stops a nested call from running the clean-up twice.
    if (!mbInitialised)
        return;
    mbInitialised = false;
    mPictures.clear();
    mAlbums.clear();
    // The panel and viewer positions are saved while mpWindow can still find them; the pointers
    // are reset only afterwards.
    cIVYRApp* app = VYRGetCachedApp();
    if (cVYRWindowPositionStore* positions = app ? app->GetWindowPositionStore() : nullptr)
        for (Uint32 id : {kVYRPhotoAlbumViewerID, kVYRPhotoAlbumPanelID})
            if (cIKWWin* child = mpWindow ? mpWindow->FindWindowByID(id) : nullptr)
                positions->SavePosition(child);
    mpCombo.Reset();
    mpDescription.Reset();
    mpCounter.Reset();
    mpCaption.Reset();
    mpPicture.Reset();
    mpPlaceholder.Reset();
    mpGen.Reset();
    mpWindow.Reset();
}

// Albums

cPXString cVYRPhotoAlbumDialog::_AlbumFolderPath() const
{
    // Nothing is put between the parts, so the root has to end in a separator. Album names carry
    // their own, as _RescanAlbums stores them, and a file name can therefore be appended directly
    // to the result.
    cPXString folder(mAlbumsRoot);
    folder.Append(mCurrentAlbum.c_str());
    return folder;
}

bool cVYRPhotoAlbumDialog::_SelectCurrentCityAlbum(bool create)
{
    cPXString name;
    Uint32 number = 0;
    CurrentAlbumOwner(name, number);
    return _SelectAlbumFor(name, number, create);
}

bool cVYRPhotoAlbumDialog::_SelectAlbumFor(const cPXString& name, Uint32 number, bool create)
{
    cPXString albumName;
    AlbumFolderName(name, albumName);
    cPXString path;
    // Without a usable path the call gives up unless create is set and _CreateAlbum succeeds. The
    // rescan then brings the new folder into mAlbums, which is where the lookup below searches.
    if (!_MakeAlbumPath(albumName, number, path))
    {
        if (!create || !_CreateAlbum(albumName, number))
            return false;
        bool changed = false;
        _RescanAlbums(changed, false);
    }
    cPXString folderName;
    // Has to match the form in which _RescanAlbums keeps folders, closing slash included: album
    // name "Lake" and number 12 give "Lake--12/".
    folderName.Sprintf("%s--%u/", albumName.c_str(), number);
    const Sint32 index = _FindAlbumIndex(folderName);
    if (index < 0)
        return false;
    _SelectAlbum(Uint32(index));
    return true;
}

Sint32 cVYRPhotoAlbumDialog::_FindAlbumIndex(const cPXString& folderName) const
{
    for (size_t i = 0; i < mAlbums.size(); ++i)
        if (mAlbums[i].IsEqual(folderName, true))
            return Sint32(i);
    return -1;
}

bool cVYRPhotoAlbumDialog::_AddPictureForCurrentCity(const cPXString& path)
{
    cPXString info, name;
    _BuildInfoRecord(info);
    Uint32 number = 0;
    CurrentAlbumOwner(name, number);
    return _AddPicture(path, false, info, cPXString(), name, number);
}

Uint32 cVYRPhotoAlbumDialog::_RescanAlbums(bool& changed, bool needPictures)
{
    std::vector<cPXString> folders;
    // With no root the folder list stays empty, so the scan ends with no albums and a cleared
    // display.
    if (!mAlbumsRoot.IsEmpty())
    {
        cPXDirectoryIterator search(mAlbumsRoot, cPXString());
        search.FindNext(folders, 0);
    }
    // Sorting gives the albums a stable order. mAlbums and the combo are then filled in the same
    // loop with the same folders left out, since a combo index is used directly as an index into
    // mAlbums.
    AlbumSortNames(folders);
    const std::vector<cPXString> previous = mAlbums;
    if (mpCombo)
        mpCombo->RemoveAllItems();
    mAlbums.clear();
    for (cPXString folder : folders)
    {
        if (folder.IsEmpty())
            continue;
        // Ensures a closing separator, which _AlbumFolderPath and the comparison in
        // _SelectAlbumFor depend on.
        const char last = folder[folder.size() - 1];
        if (last != '/' && last != '\\')
            folder.Append('/');
        cPXString display;
        if (!_StripAlbumNumber(folder, display) || !_IsAlbumFolder(folder, needPictures))
            continue;
        mAlbums.push_back(folder);
        // This finds added folders, and the count check after the loop finds removed ones: going
        // from A, B, C to A, C brings no new name, but 2 differs from 3. The flag is only ever
        // raised, so the caller sets it to false beforehand.
        if (std::none_of(previous.begin(), previous.end(),
                         [&](const cPXString& old) { return old.IsEqual(folder, true); }))
            changed = true;
        if (mpCombo)
            mpCombo->InsertItem(display, -2);
    }
    if (mAlbums.size() != previous.size())
        changed = true;
    const Sint32 current = mCurrentAlbum.IsEmpty() ? -1 : _FindAlbumIndex(mCurrentAlbum);
    // When the current album has disappeared, or there is no combo, the display starts over with
    // the first album; otherwise only the combo's selection is restored.
    if (!mpCombo || current < 0)
    {
        mCurrentAlbum.Clear();
        if (mAlbums.empty())
            _ClearDisplay(true);
        else
        {
            mCurrentAlbum = mAlbums.front();
            _ShowPictureByName(cPXString(), true);
            _UpdateCounter();
        }
        // The list is tested afresh because showing the first album can lead through
        // _RescanPictures to _DeleteAlbumAtSelection.
        if (mpCombo && !mAlbums.empty())
            mpCombo->SetSelection(0, false);
    }
    else if (mpCombo)
        mpCombo->SetSelection(current, false);
    return Uint32(mAlbums.size());
}

void cVYRPhotoAlbumDialog::_SelectAlbum(Uint32 index)
{
    if (index >= mAlbums.size())
        return;
    // The caption's path is built from mCurrentAlbum and mCurrentPicture, so an edit must be
    // written before the album changes, or it would end up in the wrong folder.
    _SaveCaptionIfChanged();
    if (mpCombo && mpCombo->GetSelectionIndex() != Sint32(index))
        mpCombo->SetSelection(Sint32(index), false);
    mCurrentAlbum = mAlbums[index];
    _RescanPictures(nullptr);
    if (mPictures.empty())
        _ClearDisplay(true);
    else
    {
        _ShowPicture(mPictures.front());
        _UpdateCounter();
    }
}

void cVYRPhotoAlbumDialog::_DeleteAlbumAtSelection()
{
    if (mpCombo && mpCombo->GetSelectionIndex() >= 0)
        _DeleteAlbum(Uint32(mpCombo->GetSelectionIndex()));
}

// Pictures

void cVYRPhotoAlbumDialog::_RescanPictures(bool* changed)
{
    // While the window is hidden the previous list stays as it is and *changed is not written, so
    // callers set it themselves first.
    if (mAlbumsRoot.IsEmpty() || !mpWindow || !mpWindow->IsVisible())
        return;
    if (mCurrentAlbum.IsEmpty())
    {
        // With no album chosen the combo decides; a missing combo counts as no selection and leads
        // to an empty display.
        const Sint32 selection = mpCombo ? mpCombo->GetSelectionIndex() : -1;
        if (selection < 0 || Uint32(selection) >= mAlbums.size())
        {
            _ClearDisplay(true);
            return;
        }
        mCurrentAlbum = mAlbums[Uint32(selection)];
    }
    std::vector<cPXString> files;
    cPXDirectoryIterator search(_AlbumFolderPath(), cPXString());
    search.ListFiles(files);
    AlbumSortNames(files);
    const std::list<cPXString> previous = mPictures;
    mPictures.clear();
    for (const cPXString& file : files)
        if (IsPictureName(file))
            mPictures.push_back(file);
    // The test is on the unfiltered listing: a folder holding only files that are not pictures
    // leaves mPictures empty but is not deleted.
    if (files.empty() && mpCombo)
    {
        _DeleteAlbumAtSelection();
        _ClearDisplay(true);
    }
    _UpdateCounter();
    // Sizes are compared first, which keeps std::equal from reading past the end of a shorter new
    // list.
    if (changed)
        *changed = previous.size() != mPictures.size() ||
                   !std::equal(previous.begin(), previous.end(), mPictures.begin(),
                               [](const cPXString& a, const cPXString& b)
                               { return a.IsEqual(b, true); });
}

void cVYRPhotoAlbumDialog::_UpdateCounter()
{
    // Counts from 0, and _SetCounterText adds 1 for display: the third of five pictures has
    // position 2 and shows as (3/5).
    Uint32 position = 0;
    for (const cPXString& name : mPictures)
    {
        if (name.IsEqual(mCurrentPicture, true))
            break;
        ++position;
    }
    _SetCounterText(position, Uint32(mPictures.size()));
}

void cVYRPhotoAlbumDialog::_SetCounterText(Uint32 index, Uint32 count)
{
    cPXString text;
    // A count of 0 leaves the text empty, which is how _ClearDisplay blanks the counter.
    if (count != 0)
        text.Sprintf("(%u/%u)", index + 1, count);
    if (mpCounter)
        mpCounter->SetCaption(text);
}

void cVYRPhotoAlbumDialog::_Enable(Uint32 id, bool on)
{
    if (cIKWWin* control = mpWindow ? mpWindow->FindWindowByID(id) : nullptr)
        control->SetFlag(kKWWinFlagEnabled, on);
}

void cVYRPhotoAlbumDialog::_EnableNavigation(bool on)
{
    // Remembered so that _DeletePicture can tell whether the buttons still have to be switched
    // off.
    mbNavigationEnabled = on;
    _Enable(kVYRPhotoAlbumPreviousID, on);
    _Enable(kVYRPhotoAlbumNextID, on);
}

bool cVYRPhotoAlbumDialog::_ShowPicture(const cPXString& name)
{
    cPXString path = _AlbumFolderPath();
    path.Append(name.c_str());
    // A missing file is refused before any state changes, so the picture shown so far remains the
    // current one.
    if (!name.IsEmpty() && !PXFileExists(path))
        return false;
    mCurrentPicture = name;
    mLoadedPath = path;
    if (mpPicture)
        mpPicture->LoadImageFile(path);
    cPXString description;
    _ReadInfoDescription(path, description);
    AlbumSetEditText(mpDescription.get(), description);
    // A picture without a caption starts with an empty box: the placeholder text would be
    // typed onto and stored as part of the caption.
    if (!_ReadCaption(path, mStoredCaption))
        mStoredCaption.Clear();
    // The box and mStoredCaption now hold the same text. _SaveCaptionIfChanged takes any later
    // difference between them as an edit.
    AlbumSetEditText(mpCaption.get(), mStoredCaption);
    _UpdateCounter();
    return true;
}

bool cVYRPhotoAlbumDialog::_ShowPictureByName(const cPXString& name, bool rescan)
{
    if (!name.IsEmpty())
    {
        cPXString path = _AlbumFolderPath();
        path.Append(name.c_str());
        if (!PXFileExists(path))
            return false;
    }
    cKWScopedCursor wait(kAlbumWaitCursor);
    _SaveCaptionIfChanged();
    if (rescan)
        _RescanPictures(nullptr);
    // An empty name asks for the first picture of the album. If there is none, the call fails and
    // leaves the display untouched.
    const cPXString chosen = name.IsEmpty() && !mPictures.empty() ? mPictures.front() : name;
    if (chosen.IsEmpty())
        return false;
    _ShowPicture(chosen);
    // A single picture can be deleted, but stepping needs at least two.
    _Enable(kVYRPhotoAlbumDeleteID, !mPictures.empty());
    _EnableNavigation(mPictures.size() >= 2);
    return true;
}

bool cVYRPhotoAlbumDialog::_NextPicture()
{
    return _StepPicture(true);
}

bool cVYRPhotoAlbumDialog::_PreviousPicture()
{
    return _StepPicture(false);
}

bool cVYRPhotoAlbumDialog::_StepPicture(bool forward)
{
    cKWScopedCursor wait(kAlbumWaitCursor);
    // With nothing to step from, the folder is read again and the first picture shown, whichever
    // direction was asked for.
    if (mCurrentPicture.IsEmpty() || mPictures.empty())
    {
        _RescanPictures(nullptr);
        if (mPictures.empty())
        {
            _ClearDisplay(true);
            return false;
        }
        return _ShowPicture(mPictures.front());
    }
    _SaveCaptionIfChanged();
    // With a single picture both directions come back to it, since each end wraps to the other.
    auto at = std::find_if(mPictures.begin(), mPictures.end(),
                           [&](const cPXString& n) { return n.IsEqual(mCurrentPicture, true); });
    // A picture no longer listed starts over at the first; the ends wrap round.
    if (at == mPictures.end())
        at = mPictures.begin();
    else if (forward)
        at = ++at == mPictures.end() ? mPictures.begin() : at;
    else
        at = at == mPictures.begin() ? std::prev(mPictures.end()) : std::prev(at);
    return _ShowPicture(*at);
}

bool cVYRPhotoAlbumDialog::_DeletePicture()
{
    if (mCurrentPicture.IsEmpty())
        return false;
    cPXString path = _AlbumFolderPath();
    path.Append(mCurrentPicture.c_str());
    // The picture goes first: if that fails, its info and caption files, the list and the display
    // all stay as they were.
    if (!PXDeleteFile(path))
    {
        ShowMessageDialog(cVYRLocalizedString(kVYRPhotoAlbumTextGroup, kAlbumDeleteFailedTitle, false),
                          cVYRLocalizedString(kVYRPhotoAlbumTextGroup, kAlbumDeleteFailedText, false));
        return false;
    }
    // The results of these two deletions are not checked, so a picture that lacks either file is
    // deleted all the same.
    cPXString companion;
    _InfoPathOf(path, companion);
    PXDeleteFile(companion);
    _CaptionPathOf(path, companion);
    PXDeleteFile(companion);
    // The caption of a deleted picture is not written back.
    mStoredCaption.Clear();
    // With the box and mStoredCaption both empty, the save that _NextPicture makes finds no
    // difference and creates no caption file for the deleted picture.
    AlbumSetEditText(mpCaption.get(), mStoredCaption);
    if (mPictures.size() > 1)
    {
        // Copied because _NextPicture replaces mCurrentPicture. The deleted name stays listed
        // until the step is done, as its place determines the neighbour: deleting B from A, B, C
        // shows C, and the counter ends at (2/2).
        const cPXString deleted = mCurrentPicture;
        _NextPicture();
        mPictures.remove_if([&](const cPXString& n) { return n.IsEqual(deleted, true); });
        _RescanPictures(nullptr);
        if (mPictures.size() < 2 && mbNavigationEnabled)
            _EnableNavigation(false);
        _UpdateCounter();
        return true;
    }
    // The last picture leaves nothing to step to, so the display is cleared, and the album itself
    // goes only if mbDeleteEmptyAlbum is set.
    mPictures.clear();
    _ClearDisplay(true);
    if (mbDeleteEmptyAlbum)
        _DeleteAlbumAtSelection();
    return true;
}

void cVYRPhotoAlbumDialog::_SaveCaptionIfChanged()
{
    if (!mpCaption || mCurrentPicture.IsEmpty())
        return;
    cPXString text;
    mpCaption->GetText(text);
    if (text.IsEqual(mStoredCaption, true))
        return;
    // Updated along with the file, so a second call with the same text writes nothing.
    mStoredCaption = text;
    cPXString path = _AlbumFolderPath();
    path.Append(mCurrentPicture.c_str());
    _WriteCaption(path, mStoredCaption);
}

void cVYRPhotoAlbumDialog::_ClearDisplay(bool showPlaceholder)
{
    // With no current picture _SaveCaptionIfChanged does nothing, so text typed beside the
    // placeholder is not stored.
    mCurrentPicture.Clear();
    if (mpPicture)
    {
        if (showPlaceholder)
        {
            // Read on first need and kept until _OnShutdown; while the pointer is still null, each
            // later call tries again.
            if (!mpPlaceholder)
                if (cIKWImageIO* reader = cVYRWinPictureView::SharedImageReader())
                    if (reader->ReadFromResourceNew(
                            cKWPersistResourceKey(kAlbumImageType, kAlbumImageGroup,
                                                  kAlbumPlaceholder),
                            0, mpPlaceholder.AsOutParam(), kKWPixelFormat_A8R8G8B8) &&
                        mpPlaceholder)
                        if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
                            mpPlaceholder->SetColorKey(builder->GetColor(kKWColorTransparent));
            mpPicture->SetImage(mpPlaceholder.get());
        }
        else
            mpPicture->ClearImage();
    }
    AlbumSetEditText(mpDescription.get(), cPXString());
    mStoredCaption.Clear();
    AlbumSetEditText(mpCaption.get(), cPXString());
    _SetCounterText(0, 0);
}
