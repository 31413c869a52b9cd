/*
 * Wraps the toolkit's file browser in a modal window and turns its messages into a result for the
 * modal run. Init creates the browser and gives it the picture filters and the stored folder;
 * DoWinMsg and OnKeyDown end the run through _EndRun. The opener has to read the selected file
 * before Shutdown, which releases the browser and keeps only the folder. Methods that use the
 * browser outside Init check the pointer first, as it is null before Init and after Shutdown.
 */
#include "gameui/common/cVYRWinImageFileChooser.h"

#include "framework/cIKWCOM.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "resdb/cVYRLocalizedString.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/filebrowser/cIKWWinFileBrowser.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"

namespace
{

// This is 404 by 268 pixels; with the inset of 8 on each side, the browser gets the area from 8, 8
// to 396, 260.
constexpr KWRect kChooserArea{20, 20, 424, 288};
constexpr Sint32 kChooserInset = 8;
constexpr Uint32 kChooserSpacing = 4;
constexpr Uint32 kChooserTextGroup = 0x6a231eaa;
constexpr Uint32 kChooserFilterName = 0x4a9f1428;
constexpr Uint32 kChooserKeyEscape = 0x1b;

// Clears the target even when there is no source, so a selection record that is used again keeps
// no text from its last use.
void _Copy(const cIKWString* from, cPXString& to)
{
    to.Clear();
    if (from)
        to.Copy(*from);
}

} // namespace

const char* const cVYRWinImageFileChooser::kPatterns[6] = {"*.bmp", "*.png", "*.gif",
                                                           "*.jpg", "*.jpeg", "*.tga"};

cIKWUnknown* cVYRWinImageFileChooser::Create()
{
    return static_cast<cIKWWin*>(new cVYRWinImageFileChooser());
}

cVYRWinImageFileChooser::cVYRWinImageFileChooser()
{
    SetID(kVYRWinImageFileChooserID);
}

cVYRWinImageFileChooser::cVYRWinImageFileChooser(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
    SetID(kVYRWinImageFileChooserID);
}

cVYRWinImageFileChooser::~cVYRWinImageFileChooser()
{
    // In a destructor this virtual call resolves to this class's own Shutdown, which returns at
    // once if the window is not initialized.
    Shutdown();
}

bool cVYRWinImageFileChooser::Init()
{
    if (IsInitialized())
        return true;
    KWWin::Init();
    SetAreaRect(kChooserArea);
    EnablePixelBuffer(true);
    SetFillColor(25, 3, 220);
    cIKWCOM* com = KWGetCOM();
    if (!com || !com->GetClassObject(kKWWinFileBrowserCID, kKWWinFileBrowserIID,
                                     mpBrowser.AsPPVoid()) ||
        !mpBrowser)
    {
        mpBrowser.Reset();
        return false;
    }
    cIKWWin* browser = mpBrowser->AsWin();
    browser->SetID(kVYRImageChooserBrowserID);
    for (Uint32 i = 0; i < 6; ++i)
        mpBrowser->AddFilter(cPXString(kPatterns[i]), nullptr, i, 0);
    mpBrowser->SetFilterSetName(cVYRLocalizedString(kChooserTextGroup, kChooserFilterName,
                                                    "Image Files"),
                                0);
    mpBrowser->SelectFilterSet(0);
    // A folder given before Init has only been stored, and reaches the browser here.
    if (!mFolder.IsEmpty())
        mpBrowser->SetDefaultPath(mFolder);
    AddChild(browser);
    // Set once the browser has started, which lays itself out at its own size.
    browser->SetArea(kChooserInset, kChooserInset, GetWidth() - kChooserInset,
                     GetHeight() - kChooserInset);
    mpBrowser->SetExtraValues(kChooserSpacing, kChooserSpacing, kChooserSpacing);
    return true;
}

bool cVYRWinImageFileChooser::Shutdown()
{
    if (!IsInitialized())
        return true;
    if (mpBrowser)
    {
        // Kept so that the opener still reads the folder after the run.
        mpBrowser->GetPath(mFolder);
        mpBrowser.Reset();
    }
    return KWWin::Shutdown();
}

// Works at any time: without a browser the folder waits in mFolder for Init, with one the browser
// moves there at once.
void cVYRWinImageFileChooser::SetFolder(const cPXString& folder)
{
    mFolder = folder;
    if (mpBrowser)
    {
        mpBrowser->SetPath(mFolder);
        mpBrowser->Refresh();
    }
}

void cVYRWinImageFileChooser::GetFolder(cPXString& out)
{
    if (mpBrowser)
        mpBrowser->GetPath(mFolder);
    out = mFolder;
}

// On failure the output is left untouched. On success the texts are copied into the caller's own
// strings, and a null one becomes empty.
bool cVYRWinImageFileChooser::GetSelectedFile(sVYRImageChooserSelection& out)
{
    KWFileBrowserSelection selection;
    if (!mpBrowser || !mpBrowser->GetSelection(selection))
        return false;
    out.kind = selection.kind;
    out.data = selection.data;
    _Copy(selection.folder, out.folder);
    _Copy(selection.name, out.name);
    _Copy(selection.fullPath, out.fullPath);
    return true;
}

// A selection alone is not enough: it must be a file, so a selected folder does not end the run as
// a choice.
bool cVYRWinImageFileChooser::_FileChosen()
{
    sVYRImageChooserSelection selection;
    return GetSelectedFile(selection) && selection.kind == kKWFileBrowserSelFile;
}

void cVYRWinImageFileChooser::_EndRun(Sint32 result)
{
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->EndModal(this, result);
}

bool cVYRWinImageFileChooser::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type == kKWWinMsgNotify && Uint32(msg.word1) == kKWWinBtnMsgClicked)
    {
        // OK without a selected file is not consumed here; it goes on to KWWin and the dialog
        // stays open.
        if (Uint32(msg.word2) == kKWFileBrowserOKID && _FileChosen())
        {
            _EndRun(kVYRImageChooserChosen);
            return true;
        }
        if (Uint32(msg.word2) == kKWFileBrowserCancelID && mpBrowser)
        {
            _EndRun(kVYRImageChooserCancelled);
            return true;
        }
    }
    else if (msg.type == kKWFileBrowserActivated)
    {
        // Consumed in both cases, but only an activated file closes the dialog.
        if (_FileChosen())
            _EndRun(kVYRImageChooserChosen);
        return true;
    }
    return KWWin::DoWinMsg(msg);
}

bool cVYRWinImageFileChooser::OnKeyDown(Uint32 key, Uint32 flags)
{
    if (key == kChooserKeyEscape)
    {
        // Unlike the Cancel button, this does not depend on the browser being there.
        _EndRun(kVYRImageChooserCancelled);
        return true;
    }
    return KWWin::OnKeyDown(key, flags);
}

bool cVYRWinImageFileChooser::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    const KWRect r = GetDrawRect();
    // The subtraction is done in 64 bits so that extreme edges cannot overflow; an empty rectangle
    // then counts as drawn.
    const Sint32 width = Sint32(Sint64(r.right) - r.left);
    const Sint32 height = Sint32(Sint64(r.bottom) - r.top);
    if (!context || width <= 0 || height <= 0)
        return true;
    context->SetColor(0xff000000 | GetFillColorWord());
    context->FillRect({0, 0, width, height});
    return true;
}
