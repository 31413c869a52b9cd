/*
 * Adapts the general lot editor to network lots. The base class edits a plain lot configuration,
 * while this class keeps a network lot beside it and carries id, name and objects from one to the
 * other. The piece id and the compatibilities exist on the network lot alone and are changed there
 * directly. To show the lot, RebuildDisplayedLot clears a corner of the city, hands the network
 * lot to the manager and then builds the piece with the road or highway tool. An editor with a
 * chooser has it refresh its list after a save and drop the editor after a close.
 */
#include "editors/lots/cVYRWinNetworkLotEditor.h"

#include "app/VYRServiceCache.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cVYRLotObject.h"
#include "editors/VYREditorWindows.h"
#include "editors/lots/cVYRWinNetworkLotChooser.h"
#include "framework/KWServiceLookups.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cIVYRNetworkManager.h"
#include "networks/cIVYRNetworkPlacementTool.h"
#include "networks/lots/cIVYRNetworkLotManager.h"
#include "networks/lots/cVYRNetworkLotConfiguration.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "util/PXNumbers.h"
#include "util/cPXRectBitGrid.h"
#include "util/cPXString.h"

#include <initializer_list>

namespace
{

constexpr Uint32 kNetworkEditorInputInstance = 0xe9263d4c;
constexpr Uint32 kNetworkEditorInputWindow = 0xc9264be2;
constexpr Uint32 kNetworkEditorInputField = 0x89264d48;
constexpr Sint32 kNetworkEditorOK = 0x42b7c356;
// The piece and what stands around it: cells 0 to 3 of both axes.
constexpr Sint32 kNetworkEditorLastCell = 3;
constexpr Uint32 kNetworkEditorDemolishFlags = 0x2000;
constexpr Sint32 kNetworkEditorPieceCell = 1;
constexpr Uint32 kNetworkEditorHighwayByte = 0x02;

std::vector<cPXString> _NetworkMenuRows(std::initializer_list<const char*> texts)
{
    std::vector<cPXString> rows;
    for (const char* text : texts)
        rows.emplace_back(text);
    return rows;
}

} // namespace

cIKWUnknown* VYRCreateNetworkLotEditor()
{
    return static_cast<cIKWWin*>(new cVYRWinNetworkLotEditor());
}

// Each part is optional: without a city the editor still gets an empty network lot, but no manager
// and no highway tool, and the other methods test for that.
cVYRWinNetworkLotEditor::cVYRWinNetworkLotEditor()
{
    cIVYRCity* city = VYRGetCity();
    if (cIVYRCitySubsystem* lots = city ? city->GetNetworkLotManager() : nullptr)
        lots->QueryInterface(kVYRNetworkLotManagerIID, mNetworkLotManager.AsPPVoid());
    mNetworkLot = new cVYRNetworkLotConfiguration();
    if (auto* networks =
            city ? static_cast<cIVYRNetworkManager*>(city->GetNetworkManager()) : nullptr)
        if (cIVYRNetworkPlacementTool* tool = networks->GetPlacementTool(kVYRNetworkHighway, true))
        {
            // This Init is matched by one Shutdown of the tool, either in the window's Shutdown or
            // in the destructor.
            mHighwayTool = tool;
            mHighwayTool->Init();
        }
}

cVYRWinNetworkLotEditor::~cVYRWinNetworkLotEditor()
{
    mNetworkLotChooser.Reset();
    mNetworkLot.Reset();
    mNetworkLotManager.Reset();
    // Still set only if the window's Shutdown did not run, since that empties the pointer. The
    // tool is therefore not shut down twice.
    if (mHighwayTool)
        mHighwayTool->Shutdown();
    mHighwayTool.Reset();
}

bool cVYRWinNetworkLotEditor::Shutdown()
{
    if (mHighwayTool)
        mHighwayTool->Shutdown();
    mHighwayTool.Reset();
    return cVYRWinLotConfigurationEditor::Shutdown();
}

void cVYRWinNetworkLotEditor::SetNetworkLotChooser(cVYRWinNetworkLotChooser* chooser)
{
    mNetworkLotChooser = chooser;
}

bool cVYRWinNetworkLotEditor::SaveLotConfigurationAs(bool copy, bool reportSuccess,
                                                     bool reportFailure)
{
    const bool saved =
        cVYRWinLotConfigurationEditor::SaveLotConfigurationAs(copy, reportSuccess, reportFailure);
    // A save can change an id or a name or add a lot, so the list is read again.
    if (saved && mNetworkLotChooser)
        mNetworkLotChooser->RefreshList();
    return saved;
}

// False means the editor stays open, and it then also stays in the chooser's set.
bool cVYRWinNetworkLotEditor::CloseEditor(bool askToSave, bool saveIfModified)
{
    // The base close and RemoveEditor can both give up references to this editor. Without this one
    // it could be destroyed while the method is still running.
    cKWRefPtr<cVYRWinNetworkLotEditor> self(this);
    // A copy, so the chooser can still be reached after the base close, whatever that does to the
    // member.
    const cKWRefPtr<cVYRWinNetworkLotChooser> chooser = mNetworkLotChooser;
    if (!cVYRWinLotConfigurationEditor::CloseEditor(askToSave, saveIfModified))
        return false;
    if (chooser)
        chooser->RemoveEditor(this);
    return true;
}

bool cVYRWinNetworkLotEditor::WriteLotConfiguration()
{
    // The edits were made on the plain lot, so without this copy the network lot would be stored
    // with its old name and objects.
    CopyLotToNetworkLot();
    return mNetworkLotManager && mNetworkLot &&
           mNetworkLotManager->SaveConfiguration(mNetworkLot, GetSource().segment.get());
}

// The piece id is put in place before the base makes its lot. Id, name and objects follow once
// that lot exists, and not at all if making it failed.
bool cVYRWinNetworkLotEditor::NewLot()
{
    if (mNetworkLot)
        mNetworkLot->pieceTextureId = kVYRNewNetworkLotPieceId;
    const bool made = cVYRWinLotConfigurationEditor::NewLot();
    if (made)
        CopyLotToNetworkLot();
    return made;
}

bool cVYRWinNetworkLotEditor::LoadLotConfiguration(const cKWPersistResourceKey& key)
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    // Checked before anything is changed, so a key without an exemplar leaves the current lot as
    // it was.
    if (!resources || !resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar)
        return false;
    // Calls the base version by name, passing over the override above with its default piece id
    // and its copy to the network lot. The blank lot it makes is what CopyNetworkLotToLot fills.
    cVYRWinLotConfigurationEditor::NewLot();
    const bool read =
        mNetworkLotManager && mNetworkLot &&
        mNetworkLotManager->LoadConfiguration(exemplar->GetPropertySet(), mNetworkLot);
    exemplar.Reset();
    if (read)
        CopyNetworkLotToLot();
    return read;
}

void cVYRWinNetworkLotEditor::GetLotTemplatesFolder(cIKWString& out)
{
    cPXString folder;
    VYRGetAppDataFolder(folder);
    // Appended as it stands, so the application data folder has to end in a separator.
    folder.Append("Exemplar/Networks/Lots/");
    out.Copy(folder);
}

// Carries over just these three fields. The rest of the network lot, such as piece id, zones and
// slopes, keeps its values.
void cVYRWinNetworkLotEditor::CopyLotToNetworkLot()
{
    cIVYRLotConfiguration* lot = GetLotConfiguration();
    if (!lot || !mNetworkLot)
        return;
    mNetworkLot->id = lot->GetID();
    lot->GetName(mNetworkLot->name);
    mNetworkLot->lotObjects = lot->GetObjects();
}

void cVYRWinNetworkLotEditor::CopyNetworkLotToLot()
{
    cIVYRLotConfiguration* lot = GetLotConfiguration();
    if (!lot || !mNetworkLot)
        return;
    // The editor points into the objects it replaces.
    SetCurrentItem(nullptr);
    lot->SetID(mNetworkLot->id);
    lot->SetName(mNetworkLot->name);
    lot->GetObjects() = mNetworkLot->lotObjects;
}

// The case numbers are positions in this list, separators included: the lines at 3, 7, 10 and 13
// have no case, so "Set Lot Name..." is 4 and "Help..." is 14. A row added in the middle shifts
// every case after it. Any other result does nothing.
void cVYRWinNetworkLotEditor::ShowMainMenu(Sint32 x, Sint32 y)
{
    const Sint32 row = _ShowPlanMenu(
        x, y,
        _NetworkMenuRows({"Save (Control-S)", "Save As... (Control-Shift-S)",
                          "Save a Copy As... (Control-Alt-S)", "---", "Set Lot Name...",
                          "Set Network Piece Id", "Set Lot Compatibilities...", "---",
                          "Add New Flora... (F)", "Add New Prop... (P)", "---", "Go To 3D View (G)",
                          "Refresh 3D View (R)", "---", "Help... (F1)"}));
    switch (row)
    {
        case 0:
            Save(true, true);
            break;
        case 1:
            SaveLotConfigurationAs(false, true, true);
            break;
        case 2:
            SaveLotConfigurationAs(true, true, true);
            break;
        case 4:
            SetLotName();
            break;
        case 5:
            SetNetworkPieceId();
            break;
        case 6:
            EditNetworkLotCompatibilities();
            break;
        case 8:
            BeginPlacingFlora();
            break;
        case 9:
            BeginPlacingProps(true, true);
            break;
        case 11:
            GoTo3DView();
            break;
        case 12:
            RebuildDisplayedLot();
            break;
        case 14:
            ShowHelp();
            break;
        default:
            break;
    }
}

// The result tells whether the dialog was confirmed, not whether the id differs from before.
bool cVYRWinNetworkLotEditor::SetNetworkPieceId()
{
    cKWRefPtr<cIKWWin> dialog;
    dialog.Attach(_MakeDialog(kNetworkEditorInputInstance, kNetworkEditorInputWindow));
    if (!dialog)
        return false;
    cKWRefPtr<cIKWWinTextEdit> field;
    dialog->FindWindowByIDAs(kNetworkEditorInputField, kKWWinTextEditIID, field.AsPPVoid());
    if (field && mNetworkLot)
    {
        cPXString text;
        // Shown in hexadecimal because the text is read back that way: a new lot offers 0x4b00.
        text.Sprintf("0x%x", mNetworkLot->pieceTextureId);
        field->SetTextString(text, false);
    }
    const bool confirmed = _RunDialog(dialog, false) == kNetworkEditorOK;
    if (confirmed && field && mNetworkLot)
    {
        cPXString typed;
        field->GetText(typed);
        mNetworkLot->pieceTextureId = PXHexToUint32(typed.c_str());
        // The piece id is not part of the plain lot, so the change is marked by hand.
        SetModified(true);
        RebuildDisplayedLot();
    }
    // Reached on confirm and cancel alike, so that the dialog is ended either way.
    _EndDialog(dialog);
    return confirmed;
}

// Clears the corner, hands over the network lot, then places the piece. The order matters: the old
// piece and its lot have to be gone before the new piece goes to cell (1, 1), and the network lot
// has to be waiting before the piece is placed.
void cVYRWinNetworkLotEditor::RebuildDisplayedLot()
{
    const cPXRectBitGrid cells(KWRect{0, 0, kNetworkEditorLastCell, kNetworkEditorLastCell}, true);
    if (auto* demolition = VYRGetCachedCitySubsystemAs<cIVYRDemolition>(kVYRSubsystemDemolition))
        demolition->DemolishCells(true, &cells, 0, kNetworkEditorDemolishFlags, false, nullptr,
                                  nullptr, nullptr, nullptr, 0, 0);
    if (auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager))
        lots->RemoveLotsInRect(0, 0, kNetworkEditorLastCell, kNetworkEditorLastCell);
    // Without a lot to show, the corner is left cleared.
    if (!GetLotConfiguration() || !mNetworkLot)
        return;
    // The plan may have changed since the last copy, and the manager is given the network lot.
    CopyLotToNetworkLot();
    // The next network lot made is the one on the piece built here.
    if (mNetworkLotManager)
        mNetworkLotManager->SetNextConfiguration(mNetworkLot);
    // The top byte of the id picks the tool: 0x02001234 gives 0x02 and goes to the highway tool,
    // while 0x4b00 gives 0 and goes to the road tool.
    const Uint32 piece = mNetworkLot->pieceTextureId;
    cIVYRNetworkPlacementTool* tool =
        (piece >> 24) == kNetworkEditorHighwayByte ? mHighwayTool.get() : GetRoadTool();
    // A piece not built makes no network lot, and the one waiting would go to the next piece
    // built anywhere, for good.
    if ((!tool ||
         !tool->PlaceSinglePiece(kNetworkEditorPieceCell, kNetworkEditorPieceCell, piece, 1, 0)) &&
        mNetworkLotManager)
        mNetworkLotManager->SetNextConfiguration(nullptr);
}
