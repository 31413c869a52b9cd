/*
 * Runs the window around one lot: its setup, plan image, cursors, title, list dialogs and closing.
 * Init prepares what needs no child windows and posts a message, on which RunFirstShowSetup finds
 * the plan view and gives it the bitmap that DrawPlan later paints. Current item, scale and
 * configuration are shared state that the drawing reads, so a change to them shows after
 * RefreshPlan. CloseEditor is the way out that can ask and save, while Shutdown releases what is
 * held without asking; both take the editor out of the chooser's set.
 */
#include "editors/lots/cVYRWinLotConfigurationEditor.h"

#include "app/VYRServiceCache.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cVYRLotObject.h"
#include "editors/VYREditorWindows.h"
#include "editors/lots/VYRFamilyNames.h"
#include "editors/lots/VYRLotPlan.h"
#include "editors/lots/cVYRWinLotConfigurationChooser.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "gameui/cIVYRView3DWin.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "networks/cIVYRNetworkManager.h"
#include "networks/cIVYRNetworkPlacementTool.h"
#include "resdb/cKWCursorResourceKey.h"
#include "ui/cIKWFontManager.h"
#include "ui/controls/cIKWWinBMP.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinMsgBox.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWCursorManager.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "ui/winmgr/cKWKeyboardState.h"
#include "util/cPXString.h"

#include <algorithm>
#include <iterator>

namespace
{

constexpr Uint32 kLotEditorShift = 0x10;
constexpr Uint32 kLotEditorControl = 0x11;
// The plan view's image: the toolkit's default 16-bit format.
constexpr Uint32 kLotEditorPlanFlag = 0x2;
// The two modes that SetConstraintMode accepts; they also index the cursor table in GetModeCursor.
constexpr Uint32 kLotEditorWaterMode = 6;
constexpr Uint32 kLotEditorTerrainMode = 7;

// The sort buttons of the editor's list dialogs and the grids they sort.
struct sLotEditorSortButton
{
    Uint32 button;
    Uint32 grid;
    Sint32 column;
};
// Several buttons may share a grid and differ in the column: 0x97cefb2 and 0x97cefb3 sort columns
// 0 and 1 of grid 0x97cefb1. FilterWinMsg takes the first entry whose button matches.
constexpr sLotEditorSortButton kLotEditorSortButtons[] = {
    {0x97cefb2, 0x97cefb1, 0},   {0x97cefb3, 0x97cefb1, 1},   {0x69433011, 0x69433083, 0},
    {0x69433012, 0x69433083, 1}, {0x6987b3fa, 0x6987b3f9, 0}, {0xe9432dd7, 0xe9264e71, 0},
    {0xe9432dd8, 0xe9264e71, 1},
};
// The list that the letter keys jump in.
constexpr Uint32 kLotEditorJumpGrid = 0x97cefb1;

// Prefers the window's own manager and falls back on the cached one. Both may be missing, so
// callers test the result for null.
cIKWWinMgr* _LotEditorManager(cIKWWin* window)
{
    cIKWWinMgr* manager = window->GetWinMgr();
    return manager ? manager : KWGetCachedWinManager();
}

} // namespace

// The city view's window comes first, then the main window. Null means that neither exists, and
// the chooser then opens no editor.
cIKWWin* VYRGetLotEditorsParent()
{
    if (cIVYRView3DWin* view = VYRGetCachedView3DWin())
        if (cIKWWin* window = view->GetWindow())
            return window;
    cIKWWinMgr* manager = KWGetCachedWinManager();
    return manager ? manager->GetMainWindow() : nullptr;
}

cIKWWin* VYRGetLotDialogsParent()
{
    // A window opened at the root beside the city view, as a lot chooser is, lies in front of the
    // view and of everything under it; a modal dialog under the root comes up in front of it. The
    // view fills the root, so the dialog's layout puts it at the same place on the screen.
    cIKWWinMgr* manager = KWGetCachedWinManager();
    if (cIKWWin* root = manager ? manager->GetMainWindow() : nullptr)
        return root;
    return VYRGetLotEditorsParent();
}

cIKWUnknown* VYRCreateLotConfigurationEditor()
{
    // The class has more than one interface base, so the cast fixes which one is handed out: the
    // same pointer that QueryInterface returns for kKWUnknownIID.
    return static_cast<cIKWWin*>(new cVYRWinLotConfigurationEditor());
}

cVYRWinLotConfigurationEditor::cVYRWinLotConfigurationEditor() = default;

cVYRWinLotConfigurationEditor::~cVYRWinLotConfigurationEditor() = default;

// Unknown, window and message target all answer with one pointer, so callers can compare
// identities. A successful answer carries a new reference that the caller must release; an id not
// listed here returns false and leaves out untouched.
bool cVYRWinLotConfigurationEditor::QueryInterface(Uint32 iid, void** out)
{
    switch (iid)
    {
        case kKWWinMsgFilterIID:
            *out = static_cast<cIKWWinMsgFilter*>(this);
            break;
        case kKWWinGenIID:
            *out = GetGenInterface();
            break;
        case kKWUnknownIID:
        case kKWWinIID:
        case kKWWinMsgTargetIID:
            *out = static_cast<cIKWWin*>(this);
            break;
        default:
            return false;
    }
    AddRef();
    return true;
}

bool cVYRWinLotConfigurationEditor::Init()
{
    if (IsInitialized())
        return true;
    if (!FamilyNamesLoaded)
        LoadFamilyNames();
    // These flags are set ahead of the base Init, which therefore runs with them in place.
    SetFlag(kKWWinFlagPixelBuffer, true);
    cIKWWinGen* gen = GetGenInterface();
    gen->SetGenFlag(kKWWinGenFlagMoveable | kKWWinGenFlagCloseVisible, true);
    gen->SetGenFlag(kKWWinGenFlagCloseDisabled | kKWWinGenFlagDefaultKeys, false);
    KWWinGen::Init();
    // The font may stay null when the font service is missing; the plan drawing accepts that.
    if (!mFont)
    {
        cKWRefPtr<cIKWFontManager> fonts;
        if (KWGetSystemService(kKWFontManagerSysServiceID, kKWIIDFontManager, fonts) && fonts)
            mFont.Attach(fonts->CreateFont(cPXString("Arial"), 0, 12, 0, true));
    }
    mLotConfigurationManager.Reset();
    if (cIVYRCity* city = VYRGetCity())
        if (cIVYRCitySubsystem* manager = city->GetLotConfigurationManager())
            manager->QueryInterface(kVYRLotConfigurationManagerIID,
                                    mLotConfigurationManager.AsPPVoid());
    // The rest of the setup looks for child windows and runs when this message arrives in
    // DoWinMsg.
    if (cIKWWinMgr* manager = _LotEditorManager(this))
        manager->PostWinMsg(this, kVYRLotEditorSetupMsg, 0, 0, 0);
    // The places in mCursors follow kVYRLotEditorCursors, and GetModeCursor relies on that order.
    // Place 0 is also the cursor of mode 0, set just below.
    for (size_t i = 0; i < std::size(mCursors); ++i)
    {
        cKWCursorResourceKey cursor(kVYRLotEditorCursorGroup, kVYRLotEditorCursors[i]);
        mCursors[i] = cursor.GetCursor();
    }
    SetCursor(mCursors[0].get(), true);
    return true;
}

// Each part is guarded by its own pointer, so a second setup message fetches just what is still
// missing and does not replace the plan's image.
void cVYRWinLotConfigurationEditor::RunFirstShowSetup()
{
    if (!mLotView && FindWindowByIDAs(kVYRLotEditorPlanID, kKWWinBMPIID, mLotView.AsPPVoid()) &&
        mLotView)
    {
        cIKWWin* view = mLotView->GetWindow();
        // Mouse input over the plan reaches the editor.
        view->SetFlag(kKWWinFlagIgnoreMouse, true);
        mLotView->SetFlag(kLotEditorPlanFlag, true);
        cKWRefPtr<cIKWBitmap> image;
        cIKWGraphicSystem* graphics = KWGetCachedGraphicSystem();
        // The sizes are tested before the casts to unsigned: a width of -1 would otherwise ask for
        // 4294967295 pixels. If any step fails the view gets no bitmap from here.
        if (graphics && graphics->CreateBitmap(image.AsOutParam()) && image &&
            view->GetWidth() > 0 && view->GetHeight() > 0 &&
            image->Create(static_cast<Uint32>(view->GetWidth()),
                          static_cast<Uint32>(view->GetHeight()),
                          cKWPixelFormat(kKWPixelFormat_Default16)))
        {
            image->Clear(0, nullptr);
            mLotView->SetImage(image);
        }
    }
    if (cIKWWin* frame = FindWindowByID(kVYRLotEditorFrameID))
        frame->SetFlag(kKWWinFlagIgnoreMouse, true);
    if (!mReadout)
        FindWindowByIDAs(kVYRLotEditorReadoutID, kKWWinTextIID, mReadout.AsPPVoid());
    if (!mRoadTool)
        if (cIVYRCity* city = VYRGetCity())
            if (auto* networks = static_cast<cIVYRNetworkManager*>(city->GetNetworkManager()))
                if (cIVYRNetworkPlacementTool* tool = networks->GetNetworkTool(0, true))
                {
                    mRoadTool = tool;
                    // Paired with the tool's Shutdown call in the editor's own Shutdown.
                    mRoadTool->Init();
                }
}

bool cVYRWinLotConfigurationEditor::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type == kKWWinMsgNotify)
    {
        if (msg.word1 == kKWWinBtnMsgClicked && msg.word2 == kKWWinGenCloseID)
            CloseEditor(true, true);
        // Notifications count as handled whether or not they came from the close button.
        return true;
    }
    if (msg.type == kVYRLotEditorSetupMsg)
    {
        RunFirstShowSetup();
        return true;
    }
    return KWWinGen::DoWinMsg(msg);
}

bool cVYRWinLotConfigurationEditor::OnKeyUp(Uint32, Uint32)
{
    return true;
}

// A missing manager or keyboard state reads as a key that is up, so sorting then falls back to
// ascending.
bool cVYRWinLotConfigurationEditor::_IsKeyDown(Uint32 key)
{
    cIKWWinMgr* manager = _LotEditorManager(this);
    cKWKeyboardState* keys = manager ? manager->GetKeyboardState() : nullptr;
    return keys && keys->IsKeyDown(key);
}

// Handles messages of the list dialogs before they get there: true swallows a message, false lets
// it pass. Clicks on known sort buttons and the letters A to Z are swallowed even when the grid
// they aim at isn't found.
bool cVYRWinLotConfigurationEditor::FilterWinMsg(cIKWWin* window, const KWWinMsg& msg)
{
    if (msg.type == kKWWinMsgNotify && msg.word1 == kKWWinBtnMsgClicked)
    {
        const auto sort = std::find_if(
            std::begin(kLotEditorSortButtons), std::end(kLotEditorSortButtons),
            [&msg](const sLotEditorSortButton& button) { return button.button == msg.word2; });
        if (sort != std::end(kLotEditorSortButtons))
        {
            // The filtered window is the list dialog, or a window inside it.
            cIKWWin* dialog = window;
            // The grid is sought in the window itself and, failing that, one level up, not
            // further.
            if (dialog && !dialog->FindWindowByID(sort->grid) && dialog->GetParent())
                dialog = dialog->GetParent();
            cKWRefPtr<cIKWWinGrid> grid;
            if (dialog && dialog->FindWindowByIDAs(sort->grid, kKWWinGridIID, grid.AsPPVoid()) &&
                grid)
                grid->SortRows(sort->column,
                               !(_IsKeyDown(kLotEditorControl) || _IsKeyDown(kLotEditorShift)),
                               true, nullptr);
            return true;
        }
    }
    // The range 0x41 to 0x5a is the capitals A to Z in ASCII, so the cast to char below loses
    // nothing.
    if ((msg.type == kKWWinMsgNotify || msg.type == kKWWinMsgKeyDown) && msg.word1 >= 0x41 &&
        msg.word1 <= 0x5a)
    {
        const char letter = static_cast<char>(msg.word1);
        cKWRefPtr<cIKWWinGrid> grid;
        KWRect used;
        if (window &&
            window->FindWindowByIDAs(kLotEditorJumpGrid, kKWWinGridIID, grid.AsPPVoid()) && grid &&
            grid->GetUsedExtent(used))
            for (Sint32 row = used.top; row <= used.bottom; ++row)
            {
                cPXString text;
                if (grid->GetCellText(1, row, text) && text.Strlen() > 0 &&
                    text.c_str()[0] == letter)
                {
                    grid->ScrollTo(0, row);
                    break;
                }
            }
        return true;
    }
    return false;
}

bool cVYRWinLotConfigurationEditor::Shutdown()
{
    if (!IsInitialized())
        return true;
    // The editor leaves the chooser's set while mChooser is still there; the reset below ends that
    // link. After a CloseEditor this call finds the editor gone already and does nothing.
    if (mChooser)
        mChooser->RemoveEditor(this);
    mFont.Reset();
    mLotView.Reset();
    mReadout.Reset();
    mChooser.Reset();
    mLotConfigurationManager.Reset();
    // Just the segment references are dropped; id, key and path of the source keep their values.
    mSource.segment.Reset();
    mSource.segmentFile.Reset();
    if (mRoadTool)
        mRoadTool->Shutdown();
    mRoadTool.Reset();
    mTextureImages.clear();
    return KWWinGen::Shutdown();
}

// False means that the window stays open, after a Cancel or a failed save. An unmodified lot is
// neither asked about nor saved, whatever the arguments. Without the question, saveIfModified
// decides: CloseEditor(false, false) drops the changes.
bool cVYRWinLotConfigurationEditor::CloseEditor(bool askToSave, bool saveIfModified)
{
    // Kept alive until the close is done: leaving the chooser may drop the last reference.
    cKWRefPtr<cVYRWinLotConfigurationEditor> self(this);
    bool mustSave = saveIfModified;
    if (askToSave && mModified)
    {
        const Uint32 answer =
            MessageBox("Do you want to save this lot configuration?", kSaveQuestion);
        if (answer == kKWWinMsgBoxIDCancel)
            return false;
        // The answer outranks saveIfModified: No discards the changes even if it was true, and any
        // other answer but Cancel saves even if it was false.
        if (answer == kKWWinMsgBoxIDNo)
            mustSave = false;
        else
            mustSave = true;
    }
    if (mustSave && mModified && !_SaveForClose())
        return false;
    if (mChooser)
        mChooser->RemoveEditor(this);
    // The window is destroyed through its parent when it has one, otherwise through the window
    // manager. This comes after leaving the chooser, so the set holds no pointer to a destroyed
    // window.
    if (cIKWWin* parent = GetParent())
        parent->DestroyChild(this);
    else if (cIKWWinMgr* manager = _LotEditorManager(this))
        manager->DestroyWindow(this);
    return true;
}

bool cVYRWinLotConfigurationEditor::_SaveForClose()
{
    return Save(false, true);
}

// A changed lot named "Corner Shop" reads "Lot Editor -- Corner Shop *". Without a configuration
// the name is left out.
void cVYRWinLotConfigurationEditor::UpdateTitle()
{
    cPXString title("Lot Editor -- ");
    if (mLotConfiguration)
    {
        cPXString name;
        mLotConfiguration->GetName(name);
        title.Append(name.c_str());
    }
    if (mModified)
        title.Append(" *");
    SetCaption(title);
    Invalidate();
}

// Flag and title change together here, so that the star in the caption follows the flag.
void cVYRWinLotConfigurationEditor::SetModified(bool modified)
{
    mModified = modified;
    UpdateTitle();
}

// The lot's name serves as caption, empty when no configuration is loaded. Without a window
// manager the result is -1 as unsigned, 4294967295.
Uint32 cVYRWinLotConfigurationEditor::MessageBox(const char* text, Uint32 style)
{
    cIKWWinMgr* manager = _LotEditorManager(this);
    if (!manager)
        return static_cast<Uint32>(-1);
    cPXString caption;
    if (mLotConfiguration)
        mLotConfiguration->GetName(caption);
    return static_cast<Uint32>(manager->MessageBox(cPXString(text), caption, style));
}

bool cVYRWinLotConfigurationEditor::ShowHelp()
{
    if (cIKWWinMgr* manager = _LotEditorManager(this))
        manager->MessageBox(cPXString("Pick objects in the plan and place them with the menus."),
                            cPXString("Help System"), kNotice);
    return true;
}

void cVYRWinLotConfigurationEditor::SetChooser(cVYRWinLotConfigurationChooser* chooser)
{
    mChooser = chooser;
}

void cVYRWinLotConfigurationEditor::SetConstraintMode(Uint32 mode)
{
    // Choosing the active mode again is ignored, so the ids collected in it so far are kept; a
    // real change of mode discards them.
    if ((mode != kLotEditorWaterMode && mode != kLotEditorTerrainMode) || mMode == mode)
        return;
    mPendingIds.clear();
    SetMode(mode);
}

cIKWCursor* cVYRWinLotConfigurationEditor::GetModeCursor(Uint32 mode) const
{
    // The cursor of each mode, by its place in mCursors: the prop cursor serves the constraints.
    constexpr size_t kModeCursor[] = {0, 1, 2, 3, 4, 5, 3, 3, 6};
    // The table covers modes 0 to 8: mode 7 gives place 3 and mode 8 place 6, while mode 9 and
    // above give null.
    return mode < std::size(kModeCursor) ? mCursors[kModeCursor[mode]].get() : nullptr;
}

// Pending ids are left alone here; SetConstraintMode clears them before it calls this.
void cVYRWinLotConfigurationEditor::SetMode(Uint32 mode)
{
    mMode = mode;
    SetCursor(GetModeCursor(mode), true);
}

void cVYRWinLotConfigurationEditor::SetCurrentItem(cVYRLotObject* object)
{
    // Picking the current object again must not break off a running drag. Null doesn't take this
    // exit, so clearing the selection always ends the drag.
    if (object && object == mCurrentItem)
        return;
    _EndDrag();
    mCurrentItem = object;
    // An object that isn't found, or null, gives index 0, the same as the first object;
    // mCurrentItem tells the cases apart.
    mCurrentItemIndex = std::max(_IndexOf(object), 0);
}

void cVYRWinLotConfigurationEditor::_EndDrag()
{
    if (!mDragging)
        return;
    // Cleared before the capture is released, so that a nested call during the release returns at
    // once.
    mDragging = false;
    cIKWWinMgr* manager = _LotEditorManager(this);
    // The capture is given up only while this window holds it, so another window's capture isn't
    // taken away.
    if (manager && manager->GetCapture() == this)
        ReleaseMouseCapture();
}

// Paints into the bitmap that the plan view already holds and does nothing before the setup has
// found that view or while it has no image.
void cVYRWinLotConfigurationEditor::DrawPlan()
{
    if (!mLotView)
        return;
    cKWRefPtr<cIKWBitmap> image;
    if (!mLotView->GetImage(kKWBitmapIID, image.AsPPVoid()) || !image)
        return;
    VYRDrawLotPlan(image, mLotConfiguration.get(), mScale, mCurrentItem, mFont.get());
    KWRect lot;
    VYRGetLotPixelRect(mLotConfiguration.get(), mScale, lot);
    // Limits the shown part to the lot and its margin: a lot three cells wide is 48 units, at a
    // scale of 0.5 that makes 96 pixels, and the right edge lies at 96 + 7 = 103.
    mLotView->SetImageRect({0, 0, lot.right + kVYRLotPlanMargin, lot.bottom + kVYRLotPlanMargin});
    // Marked for the next drawing pass: a window draws only what has been marked.
    mLotView->GetWindow()->Invalidate();
}

// Redraws the image and then marks the editor as well, since DrawPlan marks just the plan view.
void cVYRWinLotConfigurationEditor::RefreshPlan()
{
    DrawPlan();
    Invalidate();
}

void cVYRWinLotConfigurationEditor::GetLotTemplatesFolder(cIKWString& out)
{
    cPXString folder;
    VYRGetAppDataFolder(folder);
    // Appended without a separator in front, so the app data folder has to bring its own. The
    // closing slash lets callers add a file name directly.
    folder.Append("Exemplar/Lot Templates/");
    out.Copy(folder);
}
