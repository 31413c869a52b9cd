/*
 * Keeps a window with a two-column grid of the city's network lots and opens editors on them. Init
 * posts a message to the window itself; handling it finds the grid and the lot manager and fills
 * the rows, after which button clicks open editors, sort the list or close the editors. An editor
 * that opens a lot goes into mOpenEditors with a reference taken by hand, and RemoveEditor gives
 * that reference back. The editor holds the chooser in return, so a failed opening or a close has
 * to undo both sides.
 */
#include "editors/lots/cVYRWinNetworkLotChooser.h"

#include "city/VYRCityGlobals.h"
#include "editors/VYREditorWindows.h"
#include "editors/lots/VYRLotChooserSupport.h"
#include "editors/lots/cVYRWinLotConfigurationEditor.h"
#include "editors/lots/cVYRWinNetworkLotEditor.h"
#include "framework/KWServiceLookups.h"
#include "networks/lots/cIVYRNetworkLotManager.h"
#include "networks/lots/cVYRNetworkLotConfiguration.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "ui/winmgr/cKWKeyboardState.h"
#include "util/PXNumbers.h"
#include "util/cPXString.h"

namespace
{

// What the chooser posts to itself to fill its list once the layout has made its children.
constexpr Uint32 kNetworkChooserFillMsg = 0xe9aad665;
constexpr Uint32 kNetworkChooserGridID = 0x91c91ba;
constexpr Uint32 kNetworkChooserNewID = 0x91c91bb;
constexpr Uint32 kNetworkChooserEditID = 0x91c91bc;
constexpr Uint32 kNetworkChooserSortIdID = 0x942d1cb;
constexpr Uint32 kNetworkChooserSortPieceID = 0x942d1cc;
constexpr Uint32 kNetworkChooserShift = 0x10;
constexpr Uint32 kNetworkChooserControl = 0x11;

// The cached manager stands in while the window has none of its own. The result can still be null,
// so callers test it.
cIKWWinMgr* _NetworkChooserManager(cIKWWin* window)
{
    return window->GetWinMgr() ? window->GetWinMgr() : KWGetCachedWinManager();
}

} // namespace

cIKWUnknown* VYRCreateNetworkLotChooser()
{
    return static_cast<cIKWWin*>(new cVYRWinNetworkLotChooser());
}

cVYRWinNetworkLotChooser::cVYRWinNetworkLotChooser() = default;

// OpenEditor took a reference for each editor in the set, and those still there at the end have to
// be given back.
cVYRWinNetworkLotChooser::~cVYRWinNetworkLotChooser()
{
    VYRReleaseEditors(mOpenEditors);
}

// A second call returns early, so the fill message is not posted again.
bool cVYRWinNetworkLotChooser::Init()
{
    if (IsInitialized())
        return true;
    VYRInitChooserWindow(*this);
    // Posted rather than handled at once, so FillList runs when the message is delivered. Without
    // a manager nothing is posted, and the list waits for a direct call to FillList.
    if (cIKWWinMgr* manager = _NetworkChooserManager(this))
        manager->PostWinMsg(this, kNetworkChooserFillMsg, 0, 0, 0);
    return true;
}

bool cVYRWinNetworkLotChooser::Shutdown()
{
    if (!IsInitialized())
        return true;
    // Unsaved changes go without a question: the chooser's end ends its editors.
    VYRCloseEditorsUnasked(mOpenEditors);
    // The editors go first, since a closing editor calls back into RemoveEditor. Once mGrid is
    // empty, a late RefreshList or SortByColumn returns without doing anything.
    mGrid.Reset();
    mNetworkLotManager.Reset();
    return KWWinGen::Shutdown();
}

bool cVYRWinNetworkLotChooser::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type == kNetworkChooserFillMsg)
    {
        FillList();
        return true;
    }
    if (msg.type != kKWWinMsgNotify)
        return KWWinGen::DoWinMsg(msg);
    // Notifications other than clicks count as handled here and do not reach the base class.
    if (msg.word1 != kKWWinBtnMsgClicked)
        return true;
    cIKWWinMgr* manager = _NetworkChooserManager(this);
    cKWKeyboardState* keys = manager ? manager->GetKeyboardState() : nullptr;
    // Control or Shift held down reverses the order. Without a keyboard state the sort is
    // ascending.
    const bool descending =
        keys && (keys->IsKeyDown(kNetworkChooserControl) || keys->IsKeyDown(kNetworkChooserShift));
    switch (static_cast<Uint32>(msg.word2))
    {
        case kNetworkChooserNewID:
            OpenEditor(true);
            break;
        case kNetworkChooserEditID:
            OpenEditor(false);
            break;
        case kNetworkChooserSortIdID:
            SortByColumn(0, descending);
            break;
        case kNetworkChooserSortPieceID:
            SortByColumn(1, descending);
            break;
        // Unlike Shutdown, this way lets each editor ask about saving, and an editor that stays
        // open ends the round.
        case kKWWinGenCloseID:
            CloseAllEditors();
            break;
        default:
            break;
    }
    return true;
}

void cVYRWinNetworkLotChooser::FillList()
{
    // Both lookups are skipped once their pointer is held, so FillList can run again and pick up
    // whatever was missing the first time.
    if (!mGrid && FindWindowByIDAs(kNetworkChooserGridID, kKWWinGridIID, mGrid.AsPPVoid()) && mGrid)
        mGrid->ConfigureAsList(2, 1, false);
    if (!mNetworkLotManager)
        if (cIVYRCity* city = VYRGetCity())
            if (cIVYRCitySubsystem* lots = city->GetNetworkLotManager())
                lots->QueryInterface(kVYRNetworkLotManagerIID, mNetworkLotManager.AsPPVoid());
    RefreshList();
}

void cVYRWinNetworkLotChooser::RefreshList()
{
    if (!mGrid)
        return;
    mGrid->ClearAll();
    if (mNetworkLotManager)
    {
        // The set holds plain pointers, each with a reference that the loop gives back. A lot must
        // not be used after its Release.
        cVYRNetworkLotConfigurationSet lots;
        mNetworkLotManager->GetConfigurations(lots);
        Sint32 row = 0;
        for (cVYRNetworkLotConfiguration* lot : lots)
        {
            cPXString id, piece;
            // Eight padded digits make all ids equally long, so an order by text is also the order
            // by number. The piece column starts the same way: piece 0x4b00 named Road reads
            // "0x00004b00 - Road".
            id.Sprintf("0x%08x", lot->GetId());
            piece.Sprintf("0x%08x - %s", lot->GetPieceTextureId(), lot->name.c_str());
            mGrid->SetCellText(0, row, id.c_str(), -1, 0, false);
            mGrid->SetCellText(1, row, piece.c_str(), -1, 0, false);
            ++row;
            lot->Release();
        }
    }
    // The rows were cleared and added in the set's order, so the user's last choice of column and
    // direction is applied again. The second argument is true for ascending.
    mGrid->SortRows(static_cast<Sint32>(mSortColumn), mSortDescending == 0, true, nullptr);
}

void cVYRWinNetworkLotChooser::SortByColumn(Uint32 column, bool descending)
{
    if (!mGrid)
        return;
    // Remembered so that the next RefreshList, such as the one after a save, keeps this order.
    mSortColumn = column;
    mSortDescending = descending ? 1 : 0;
    mGrid->SortRows(static_cast<Sint32>(mSortColumn), mSortDescending == 0, true, nullptr);
}

Uint32 cVYRWinNetworkLotChooser::GetSelectedId()
{
    return VYRSelectedLotID(mGrid.get());
}

bool cVYRWinNetworkLotChooser::IsSelectedLotOpen()
{
    return !mOpenEditors.empty() && VYRIsLotOpen(mOpenEditors, GetSelectedId());
}

// Gives -1 when there is no window manager to show the box.
Sint32 cVYRWinNetworkLotChooser::_MessageBox(const char* text, const char* caption, Uint32 style)
{
    cIKWWinMgr* manager = _NetworkChooserManager(this);
    return manager ? manager->MessageBox(cPXString(text), cPXString(caption), style) : -1;
}

// A new lot passes a default-constructed key to the editor; an existing one passes a key whose
// instance is the selected lot id. Nothing happens when no row is selected for editing, or when
// the manager or the parent window is missing.
void cVYRWinNetworkLotChooser::OpenEditor(bool asNew)
{
    const Uint32 id = GetSelectedId();
    cKWPersistResourceKey key;
    if (!asNew)
    {
        if (id == 0)
            return;
        if (IsSelectedLotOpen())
        {
            _MessageBox("The lot you are trying to edit is already open for editing.", "No can do",
                        cVYRWinLotConfigurationEditor::kNoCanDo);
            return;
        }
        key = cKWPersistResourceKey(kVYRLotExemplarType, kVYRNetworkLotExemplarGroup, id);
    }
    cIKWWinMgr* manager = _NetworkChooserManager(this);
    cIKWWin* main = VYRGetLotEditorsParent();
    if (!manager || !main)
        return;
    // Attach takes over the reference that comes with the new window, while the editor pointer
    // below adds its own.
    cKWRefPtr<cIKWWin> window;
    window.Attach(CreateWindowFromLayout(
        cKWPersistResourceKey(0, kVYRLotEditorLayoutGroup, kVYRNetworkLotEditorLayoutInstance),
        main, kVYRLotEditorWindowID));
    // The layout names the editor's class; anything else it made is no network lot editor.
    cKWRefPtr<cVYRWinNetworkLotEditor> editor(dynamic_cast<cVYRWinNetworkLotEditor*>(window.get()));
    if (!editor)
    {
        if (window)
            main->RemoveChild(window);
        return;
    }
    // From here the editor refers to the chooser, which the failure path below has to undo.
    editor->SetNetworkLotChooser(this);
    manager->SetFocus(editor);
    if (editor->OpenLotConfiguration(key))
    {
        // The set stores plain pointers, so its reference is taken by hand. RemoveEditor is the
        // counterpart.
        editor->AddRef();
        mOpenEditors.insert(editor.get());
        return;
    }
    _MessageBox("Unable to open the lot for editing.", "No can do",
                cVYRWinLotConfigurationEditor::kNoCanDo);
    // The editor was not added to the set, so it is taken apart here. The local references keep it
    // alive until Shutdown has returned.
    editor->SetNetworkLotChooser(nullptr);
    main->RemoveChild(editor);
    editor->Shutdown();
}

// Starts again from begin() each time, because a closing editor erases itself from the set through
// RemoveEditor and would invalidate an iterator held across the call.
void cVYRWinNetworkLotChooser::CloseAllEditors()
{
    while (!mOpenEditors.empty())
    {
        cVYRWinNetworkLotEditor* editor = *mOpenEditors.begin();
        // CloseEditor can give up the set's reference, and the editor is still used afterwards.
        cKWRefPtr<cVYRWinNetworkLotEditor> held(editor);
        if (!editor->CloseEditor(true, true))
            return;
        // Usually finds nothing left to erase. It covers an editor that did not report back, so
        // the set shrinks on each pass and the loop ends.
        RemoveEditor(editor);
    }
}

// Closing can call this twice for one editor. The erase count makes sure the set's single
// reference is released once.
void cVYRWinNetworkLotChooser::RemoveEditor(cVYRWinNetworkLotEditor* editor)
{
    if (mOpenEditors.erase(editor) > 0)
        editor->Release();
}
