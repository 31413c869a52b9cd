// The editor's choosers of what a click places: buildings and families, props, lot textures; and
// the mode commands that run them.

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRPropManager.h"
#include "editors/lots/VYRFamilyNames.h"
#include "editors/lots/cVYRWinLotConfigurationEditor.h"
#include "editors/properties/cVYRWinExemplarEditor.h"
#include "framework/KWServiceLookups.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "image/cIKWImageIO.h"
#include "image/cIKWImageReader.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cKWTypeGroupKeyFilter.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRFloraSimulator.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/grid/KWWinGridCell.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXNumbers.h"

#include <algorithm>
#include <functional>

// Ends a dialog's modal run with the id of the button pressed in it.
class cLotDialogButtons final : public cIKWWinMsgFilter
{
public:
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    bool FilterWinMsg(cIKWWin* window, const KWWinMsg& msg) override;

private:
    // Private, so an instance can't live on the stack or be deleted from outside; it goes away
    // through Release.
    ~cLotDialogButtons() = default;
    // Starts at 0: the first holder's AddRef brings it to 1, as when _RunDialog puts a new object
    // into its cKWRefPtr.
    Uint32 mRefCount = 0;
};

namespace
{

// The same value as kVYRLotEditorLayoutGroup, so the choosers' layouts are looked up in the group
// that holds the editor's own.
constexpr Uint32 kLotChooseLayoutGroup = 0x96a006b0;
// Signed, unlike Cancel, because it is compared with the Sint32 that a modal run returns; the
// message filter casts it back to compare it with a button id.
constexpr Sint32 kLotChooseOK = 0x42b7c356;
constexpr Uint32 kLotChooseCancel = 0x42b7c357;
// Limits the selection, not the list: it goes to ConfigureAsList and also sizes the cell array in
// _LotChooseReadSelection, so both must keep using this one constant. The number of rows is set
// separately and may be far larger.
constexpr Sint32 kLotChooseMostRows = 32;
constexpr Uint32 kLotChooseBuildingsInstance = 0xe9263d4f;
constexpr Uint32 kLotChooseBuildingsWindow = 0x89264bf9;
constexpr Uint32 kLotChooseBuildingsGrid = 0xe9264e71;
constexpr Uint32 kLotChooseFloraInstance = 0x89404462;
constexpr Uint32 kLotChooseFloraWindow = 0x89264bfa;
constexpr Uint32 kLotChooseFloraGrid = 0x69433083;
constexpr Uint32 kLotChoosePropsInstance = 0x697cef4c;
constexpr Uint32 kLotChoosePropsWindow = 0x097cefb0;
constexpr Uint32 kLotChoosePropsGrid = 0x097cefb1;
constexpr Uint32 kLotChooseTexturesInstance = 0x6987b3f7;
constexpr Uint32 kLotChooseTexturesWindow = 0x6987b3f8;
constexpr Uint32 kLotChooseTexturesGrid = 0x6987b3f9;
constexpr Uint32 kLotChooseImageType = 0x7ab50e44;
constexpr Uint32 kLotChooseTextureGroup = 0x0986135e;
// Width and height in pixels of the red square that stands in for a texture picture that can't be
// read.
constexpr Uint32 kLotChooseMissingSide = 32;
// A texture's records run from its id to id + 4; the chooser shows the one at + 3.
constexpr Uint32 kLotChoosePictureOffset = 3;
// These four are values of mMode. The header's other modes share the same numbering (4 network
// nodes, 6 water, 7 terrain, 8 fences), so a new mode must not reuse one of those.
constexpr Uint32 kLotChooseBuildingsMode = 1;
constexpr Uint32 kLotChooseFloraMode = 2;
constexpr Uint32 kLotChoosePropsMode = 3;
constexpr Uint32 kLotChooseTexturesMode = 5;

// The text in column 0 is also where the id is stored: _LotChooseReadSelection and
// _LotChooseCellId parse it back, so it must stay readable as hexadecimal. The padding gives each
// id ten characters, as 0x1a becomes "0x0000001a".
cPXString _LotChooseHex(Uint32 id)
{
    cPXString text;
    text.Sprintf("0x%08x", id);
    return text;
}

// A null list means that nothing is preselected, which is what the mode commands pass.
bool _LotChooseHolds(const std::vector<Uint32>* ids, Uint32 id)
{
    return ids && std::find(ids->begin(), ids->end(), id) != ids->end();
}

// The selected rows' ids, at most the grid's limit, zeros left out.
void _LotChooseReadSelection(cIKWWinGrid* grid, std::vector<Uint32>& out)
{
    KWPoint cells[kLotChooseMostRows];
    // Goes in as the room in cells and is then used as the number of selected cells. The loop
    // below also checks the array's size, so a larger count can't lead it past the end.
    Uint32 count = kLotChooseMostRows;
    if (!grid->GetSelection(cells, count))
        return;
    for (Uint32 i = 0; i < count && i < static_cast<Uint32>(kLotChooseMostRows); ++i)
    {
        // The id comes from the row's text and not from the list that filled the grid, because
        // sorting has moved the rows: row 0 on screen need not be entry 0 of that list. Column 0
        // is read whichever column the selected cell lies in.
        cPXString text;
        if (!grid->GetCellText(0, cells[i].y, text))
            continue;
        const Uint32 id = PXHexToUint32(text.c_str());
        if (id != 0)
            out.push_back(id);
    }
}

// The id in a text cell, or 0 for a null cell, a cell of another kind or one without content. The
// kind has to be tested before the cast, since content is a cPXString just for text cells.
Uint32 _LotChooseCellId(const KWWinGridCell* cell)
{
    if (!cell || cell->kind != kKWWinGridCellText || !cell->content)
        return 0;
    return PXHexToUint32(static_cast<const cPXString*>(cell->content)->c_str());
}

// Gives VYRCompareHexNames the signature that the grid's sort expects; ChooseLotTextures passes it
// on. It compares parsed ids, so it suits the id column and not the pictures.
Sint32 _LotChooseTextureOrder(const KWWinGridCell* a, const KWWinGridCell* b)
{
    return VYRCompareHexNames(_LotChooseCellId(a), _LotChooseCellId(b));
}

} // namespace

// On success the caller owns a reference; for an unknown interface out is left untouched.
bool cLotDialogButtons::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinMsgFilterIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWWinMsgFilter*>(this);
    AddRef();
    return true;
}

Uint32 cLotDialogButtons::Release()
{
    // A count of 0 takes the same path as 1, so releasing an object that was never referenced
    // deletes it instead of wrapping the counter.
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    // No member may be touched after this, which is why a plain 0 is returned.
    delete this;
    return 0;
}

bool cLotDialogButtons::FilterWinMsg(cIKWWin* window, const KWWinMsg& msg)
{
    // Acts on button clicks in a window that is running modally; other messages are left alone.
    // For a click, word2 carries the button's id.
    if (!window || msg.type != kKWWinMsgNotify || msg.word1 != kKWWinBtnMsgClicked ||
        !window->GetFlag(kKWWinFlagModal))
        return false;
    const Uint32 button = static_cast<Uint32>(msg.word2);
    // OK, Cancel and the close box end the run with their id; every other button (a sort
    // button, a check box) does its own work and the dialog stays.
    if (button != static_cast<Uint32>(kLotChooseOK) && button != kLotChooseCancel &&
        button != kKWWinGenCloseID)
        return false;
    // The id given here comes back as the result of DoModal and travels through
    // VYRRunLotEditorModal and _RunDialog to the chooser, which takes kLotChooseOK as confirmed
    // and anything else as cancelled.
    if (cIKWWinMgr* manager = window->GetWinMgr() ? window->GetWinMgr() : KWGetCachedWinManager())
        manager->EndModal(window, static_cast<Sint32>(button));
    return true;
}

// The result may be null and otherwise carries a reference that the caller takes over with Attach.
// The dialog is already a child of its parent by then, so every later way out has to pass through
// _EndDialog.
cIKWWin* cVYRWinLotConfigurationEditor::_MakeDialog(Uint32 instance, Uint32 windowId)
{
    cIKWWin* main = VYRGetLotDialogsParent();
    if (!main)
        return nullptr;
    return CreateWindowFromLayout(cKWPersistResourceKey(0, kLotChooseLayoutGroup, instance), main,
                                  windowId);
}

// The window must not be null. Without a window manager the result is 0, which is no button's id
// and so reads as not confirmed; without an application the window still runs, just unlisted.
Sint32 VYRRunLotEditorModal(cIKWWin* window)
{
    cIKWWinMgr* manager = window->GetWinMgr() ? window->GetWinMgr() : KWGetCachedWinManager();
    if (!manager)
        return 0;
    cIVYRApp* app = VYRGetCachedApp();
    if (app)
        app->BeginModalWindow(window, true);
    // Blocks until EndModal is called for the window. The application's begin and end calls must
    // enclose it, or its list of modal windows would not match what is on screen.
    const Sint32 result = manager->DoModal(window);
    if (app)
        app->EndModalWindow(window);
    return result;
}

Sint32 cVYRWinLotConfigurationEditor::_RunDialog(cIKWWin* dialog, bool filter)
{
    // Checked before any filter is added, so that the early return leaves nothing attached to the
    // dialog.
    cIKWWinMgr* manager = GetWinMgr() ? GetWinMgr() : KWGetCachedWinManager();
    if (!manager)
        return 0;
    // This reference keeps the button filter alive for the whole modal run, whatever the dialog
    // does with its own pointer.
    const cKWRefPtr<cLotDialogButtons> buttons(new cLotDialogButtons());
    dialog->AddMsgFilter(buttons.get());
    // With filter set, the editor's own FilterWinMsg also gets the dialog's messages; the button
    // filter is added in either case, since it is what ends the run.
    if (filter)
        dialog->AddMsgFilter(this);
    const Sint32 result = VYRRunLotEditorModal(dialog);
    manager->SetFocus(this);
    if (filter)
        dialog->RemoveMsgFilter(this);
    // Must happen before this method returns and drops its reference, so that the dialog is not
    // left with a filter that is gone.
    dialog->RemoveMsgFilter(buttons.get());
    return result;
}

// Takes the dialog off its parent first and shuts it down second. The caller must still hold its
// own reference, because RemoveChild may give up the parent's, and must have read what it needs
// from the dialog's children.
void cVYRWinLotConfigurationEditor::_EndDialog(cIKWWin* dialog)
{
    if (cIKWWin* parent = dialog->GetParent())
        parent->RemoveChild(dialog);
    dialog->Shutdown();
}

// Fills the grid, runs the dialog and appends the chosen ids to out if OK was pressed; on cancel
// or a missing layout out stays as it was. With no rows the dialog still opens, showing an empty
// list.
bool cVYRWinLotConfigurationEditor::_RunGridChooser(
    Uint32 instance, Uint32 windowId, Uint32 gridId,
    const std::vector<std::pair<Uint32, cPXString>>& rows, const std::vector<Uint32>* preselected,
    std::vector<Uint32>& out)
{
    cKWRefPtr<cIKWWin> dialog;
    // Attach takes over the reference that _MakeDialog returns without adding another.
    dialog.Attach(_MakeDialog(instance, windowId));
    if (!dialog)
        return false;
    cKWRefPtr<cIKWWinGrid> grid;
    if (!dialog->FindWindowByIDAs(gridId, kKWWinGridIID, grid.AsPPVoid()) || !grid)
    {
        // The dialog already hangs under its parent, so it has to be taken down here too, or it
        // would stay there unused.
        _EndDialog(dialog);
        return false;
    }
    grid->ConfigureAsList(2, kLotChooseMostRows, true);
    grid->ClearSelection();
    // Sizes the grid before the loop writes to its cells by row number.
    grid->SetColRowCount(2, static_cast<Sint32>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const Sint32 row = static_cast<Sint32>(i);
        const cPXString id = _LotChooseHex(rows[i].first);
        grid->SetCellText(0, row, id.c_str(), -1, 0, false);
        grid->SetCellText(1, row, rows[i].second.c_str(), -1, 0, false);
        // Selected before the sort, while row i still shows rows[i]; afterwards the index would
        // mark some other row.
        if (_LotChooseHolds(preselected, rows[i].first))
            grid->SetCellSelected(0, row, true);
    }
    // A null comparison leaves the order to the grid; the lot texture dialog passes its own.
    grid->SortRows(0, true, true, nullptr);
    const bool confirmed = _RunDialog(dialog, true) == kLotChooseOK;
    // The selection has to be read before _EndDialog shuts down the dialog and the grid with it.
    if (confirmed)
        _LotChooseReadSelection(grid, out);
    _EndDialog(dialog);
    return confirmed;
}

namespace
{

// At most eight members' labels, then ", ..." when there are more; "<Family>" for none.
void _LotChooseMemberList(const std::vector<Uint32>& members,
                          const std::function<void(Uint32, cPXString&)>& label, cIKWString& out)
{
    // Eight members are listed in full without dots. With nine, the pass for i = 8 writes ", " and
    // "..." and stops, so the ninth member's name is never looked up.
    constexpr size_t kLotChooseMostMembers = 8;
    if (members.empty())
    {
        out.FromChar("<Family>");
        return;
    }
    cPXString list;
    for (size_t i = 0; i < members.size(); ++i)
    {
        if (i > 0)
            list.Append(", ");
        if (i == kLotChooseMostMembers)
        {
            list.Append("...");
            break;
        }
        cPXString name;
        // The caller supplies the lookup, so buildings and props share this list format.
        label(members[i], name);
        list.Append(name.c_str());
    }
    out.FromChar(list.c_str());
}

} // namespace

void cVYRWinLotConfigurationEditor::GetBuildingLabel(Uint32 id, cIKWString& out)
{
    auto* buildings = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
        kVYRSubsystemBuildingDevelopmentSimulator);
    cKWPersistResourceKey key;
    cPXString name;
    // The order matters: GetBuildingKey fills the key that VYRGetExemplarName then reads. A
    // failure at either step, or an empty name, leads to the placeholder.
    if (buildings && buildings->GetBuildingKey(id, key) && VYRGetExemplarName(key, name) &&
        name.Strlen() > 0)
        out.FromChar(name.c_str());
    else
        out.FromChar("<Building>");
}

void cVYRWinLotConfigurationEditor::GetBuildingFamilyLabel(Uint32 familyId, cIKWString& out)
{
    // The table of names comes first and needs no city; the members are gathered just for families
    // it doesn't hold.
    const auto named = BuildingFamilyNames.find(familyId);
    if (named != BuildingFamilyNames.end())
    {
        out.FromChar(named->second.c_str());
        return;
    }
    // Stays empty when there is no simulator, which gives the label "<Family>".
    std::vector<Uint32> members;
    if (auto* buildings = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
            kVYRSubsystemBuildingDevelopmentSimulator))
        buildings->AppendFamilyMembers(members, familyId);
    _LotChooseMemberList(
        members, [this](Uint32 id, cPXString& name) { GetBuildingLabel(id, name); }, out);
}

void cVYRWinLotConfigurationEditor::GetPropLabel(Uint32 id, cIKWString& out)
{
    cIVYRCity* city = VYRGetCity();
    cIVYRCitySubsystem* subsystem = city ? city->GetPropManager() : nullptr;
    cKWRefPtr<cIVYRPropManager> manager;
    if (subsystem)
        subsystem->QueryInterface(kVYRPropManagerIID, manager.AsPPVoid());
    // The id is confirmed as a prop before its name is asked for, and a prop with an empty name
    // gets the placeholder as well.
    if (manager && manager->IsPropID(id) && !manager->GetPropName(id).empty())
        out.FromChar(manager->GetPropName(id).c_str());
    else
        out.FromChar("<Prop>");
}

void cVYRWinLotConfigurationEditor::GetPropFamilyLabel(Uint32 familyId, cIKWString& out)
{
    const auto named = PropFamilyNames.find(familyId);
    if (named != PropFamilyNames.end())
    {
        out.FromChar(named->second.c_str());
        return;
    }
    cIVYRCity* city = VYRGetCity();
    cIVYRCitySubsystem* subsystem = city ? city->GetPropManager() : nullptr;
    cKWRefPtr<cIVYRPropManager> manager;
    if (subsystem)
        subsystem->QueryInterface(kVYRPropManagerIID, manager.AsPPVoid());
    std::vector<Uint32> members;
    // An id that is itself a single prop is not expanded as a family; members stays empty and the
    // label becomes "<Family>".
    if (manager && !manager->IsPropID(familyId))
        manager->ResolvePropIDs(familyId, members);
    _LotChooseMemberList(
        members, [this](Uint32 id, cPXString& name) { GetPropLabel(id, name); }, out);
}

void cVYRWinLotConfigurationEditor::GetFloraFamilyLabel(Uint32 familyId, cIKWString& out)
{
    const auto named = FloraFamilyNames.find(familyId);
    out.FromChar(named != FloraFamilyNames.end() ? named->second.c_str() : "<Flora>");
}

// Families and single buildings share one list, and out receives bare ids with no mark of which
// kind each one is. Without the simulator the chooser opens empty.
bool cVYRWinLotConfigurationEditor::ChooseBuildingsAndFamilies(
    std::vector<Uint32>& out, const std::vector<Uint32>* preselected)
{
    std::vector<std::pair<Uint32, cPXString>> rows;
    if (auto* buildings = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
            kVYRSubsystemBuildingDevelopmentSimulator))
    {
        std::vector<Uint32> families, exemplars;
        buildings->ListFamilyIds(families);
        buildings->ListBuildingIds(exemplars);
        for (const Uint32 id : families)
        {
            // The prefix is what tells the two kinds apart on screen, since the id column looks
            // the same for both: an unnamed family without members shows "Family: <Family>".
            cPXString label("Family: "), name;
            GetBuildingFamilyLabel(id, name);
            label.Append(name.c_str());
            rows.emplace_back(id, label);
        }
        for (const Uint32 id : exemplars)
        {
            cPXString label("Bldg: "), name;
            GetBuildingLabel(id, name);
            label.Append(name.c_str());
            rows.emplace_back(id, label);
        }
    }
    return _RunGridChooser(kLotChooseBuildingsInstance, kLotChooseBuildingsWindow,
                           kLotChooseBuildingsGrid, rows, preselected, out);
}

// The flags pick which kinds are listed; with both false, or without a prop manager, the grid is
// empty. The endings " (F)" and " (P)" tell families from single props.
bool cVYRWinLotConfigurationEditor::ChooseProps(std::vector<Uint32>& out,
                                                const std::vector<Uint32>* preselected,
                                                bool families, bool props)
{
    std::vector<std::pair<Uint32, cPXString>> rows;
    cIVYRCity* city = VYRGetCity();
    cIVYRCitySubsystem* subsystem = city ? city->GetPropManager() : nullptr;
    cKWRefPtr<cIVYRPropManager> manager;
    if (subsystem)
        subsystem->QueryInterface(kVYRPropManagerIID, manager.AsPPVoid());
    if (manager)
    {
        std::vector<Uint32> ids;
        if (families)
        {
            manager->GetAllFamilyIDs(ids);
            for (const Uint32 id : ids)
            {
                cPXString label;
                GetPropFamilyLabel(id, label);
                label.Append(" (F)");
                rows.emplace_back(id, label);
            }
        }
        if (props)
        {
            // The vector still holds the family ids; left in, they could be listed a second time
            // as props.
            ids.clear();
            manager->GetAllPropIDs(ids);
            for (const Uint32 id : ids)
            {
                cPXString label;
                GetPropLabel(id, label);
                label.Append(" (P)");
                rows.emplace_back(id, label);
            }
        }
    }
    return _RunGridChooser(kLotChoosePropsInstance, kLotChoosePropsWindow, kLotChoosePropsGrid,
                           rows, preselected, out);
}

bool cVYRWinLotConfigurationEditor::ChooseFlora(std::vector<Uint32>& out,
                                                const std::vector<Uint32>* preselected)
{
    std::vector<std::pair<Uint32, cPXString>> rows;
    cIVYRCity* city = VYRGetCity();
    cIVYRCitySubsystem* subsystem = city ? city->GetFloraSimulator() : nullptr;
    cKWRefPtr<cIVYRFloraSimulator> flora;
    if (subsystem)
        subsystem->QueryInterface(kVYRFloraSimulatorIID, flora.AsPPVoid());
    if (flora)
    {
        std::vector<Uint32> ids;
        flora->GetFloraFamilyIDs(ids);
        for (const Uint32 id : ids)
        {
            cPXString label;
            GetFloraFamilyLabel(id, label);
            rows.emplace_back(id, label);
        }
        ids.clear();
        flora->GetFloraTypeIDs(ids);
        // Single flora types have no name lookup here, so their rows carry the same label and
        // differ just by the id in the first column.
        for (const Uint32 id : ids)
            rows.emplace_back(id, cPXString("<Flora>"));
    }
    return _RunGridChooser(kLotChooseFloraInstance, kLotChooseFloraWindow, kLotChooseFloraGrid,
                           rows, preselected, out);
}

// Gathers the ids and loads their pictures on first use, then serves later calls from mTextureIds
// and mTextureImages. Textures added while the editor is open therefore don't appear once the list
// is filled; an empty result is searched for again. out is replaced, not appended to.
void cVYRWinLotConfigurationEditor::FillLotTextureList(std::vector<Uint32>& out)
{
    cIKWPersistResourceManager* resources = KWGetCachedResourceManager();
    if (mTextureIds.empty() && resources)
    {
        cKWRefPtr<cKWTypeGroupKeyFilter> filter(
            new cKWTypeGroupKeyFilter(kLotChooseImageType, kLotChooseTextureGroup));
        cKWRefPtr<cIKWResourceKeyList> keys;
        resources->GetResourceKeyList(keys.AsOutParam(), filter.get());
        if (keys)
            for (Uint32 i = 0; i < keys->GetCount(); ++i)
                if (const cKWPersistResourceKey* key = keys->GetKey(i))
                    mTextureIds.push_back(key->instance);
        // Thinning comes before the pictures are loaded, so that one picture is read per texture
        // and not one per record, and so that both vectors end up with the same indices.
        VYRThinLotTextureIds(mTextureIds);
        cIKWGraphicSystem* graphics = KWGetCachedGraphicSystem();
        cIVYRApp* app = VYRGetCachedApp();
        cIKWImageIO* io = app ? app->GetImageIO() : nullptr;
        for (size_t i = 0; i < mTextureIds.size(); ++i)
        {
            // A texture's picture is the fourth of its series of records; an id so high that
            // the sum wraps would name another texture's record, so it has none.
            const cKWPersistResourceKey key(kLotChooseImageType, kLotChooseTextureGroup,
                                            mTextureIds[i] + kLotChoosePictureOffset);
            cKWRefPtr<cIKWBitmap> image;
            // A sum below the offset shows that the addition wrapped: 0xfffffffe + 3 gives 1,
            // which is less than 3. An ordinary id such as 0x1000 reads its picture from 0x1003.
            // Without an image reader the placeholder is used as well.
            if (!io || key.instance < kLotChoosePictureOffset ||
                !io->ReadFromResourceNew(key, kKWImageSelectByContent, image.AsOutParam(),
                                         kKWPixelFormat_Default16) ||
                !image)
            {
                // Drops whatever a failed read may have left behind before the pointer is filled
                // again.
                image.Reset();
                if (graphics && graphics->CreateBitmap(image.AsOutParam()) && image &&
                    image->Create(kLotChooseMissingSide, kLotChooseMissingSide,
                                  cKWPixelFormat(kKWPixelFormat_Default16)))
                    image->Clear(image->MakeColor(255, 0, 0), nullptr);
            }
            // Added even when null, because a picture is found by its texture's index; skipping
            // one would shift each later picture to the wrong id.
            mTextureImages.push_back(image);
        }
    }
    out = mTextureIds;
}

// Works like _RunGridChooser, with pictures in the second column. Its rows come from mTextureIds
// and mTextureImages, so FillLotTextureList must run first or the list is empty.
bool cVYRWinLotConfigurationEditor::RunLotTextureDialog(std::vector<Uint32>& out,
                                                        const std::vector<Uint32>* preselected,
                                                        Sint32 (*compare)(const KWWinGridCell*,
                                                                          const KWWinGridCell*))
{
    cKWRefPtr<cIKWWin> dialog;
    dialog.Attach(_MakeDialog(kLotChooseTexturesInstance, kLotChooseTexturesWindow));
    if (!dialog)
        return false;
    cKWRefPtr<cIKWWinGrid> grid;
    if (!dialog->FindWindowByIDAs(kLotChooseTexturesGrid, kKWWinGridIID, grid.AsPPVoid()) || !grid)
    {
        _EndDialog(dialog);
        return false;
    }
    grid->ConfigureAsList(2, kLotChooseMostRows, true);
    grid->ClearSelection();
    grid->SetColRowCount(2, static_cast<Sint32>(mTextureIds.size()));
    for (size_t i = 0; i < mTextureIds.size(); ++i)
    {
        const Sint32 row = static_cast<Sint32>(i);
        const cPXString id = _LotChooseHex(mTextureIds[i]);
        grid->SetCellText(0, row, id.c_str(), -1, 0, false);
        // A texture without a bitmap keeps its row and can still be chosen by its id.
        if (i < mTextureImages.size() && mTextureImages[i])
            grid->SetCellImage(1, row, mTextureImages[i], 0);
        // As in the other choosers, this has to precede the sort, while row and index still agree.
        if (_LotChooseHolds(preselected, mTextureIds[i]))
            grid->SetCellSelected(0, row, true);
    }
    grid->SortRows(0, true, true, compare);
    const bool confirmed = _RunDialog(dialog, true) == kLotChooseOK;
    if (confirmed)
        _LotChooseReadSelection(grid, out);
    _EndDialog(dialog);
    return confirmed;
}

bool cVYRWinLotConfigurationEditor::ChooseLotTextures(std::vector<Uint32>& out,
                                                      const std::vector<Uint32>* preselected)
{
    // The copy itself is not used; the call is made to fill the members that RunLotTextureDialog
    // reads.
    std::vector<Uint32> ids;
    FillLotTextureList(ids);
    return RunLotTextureDialog(out, preselected, _LotChooseTextureOrder);
}

void cVYRWinLotConfigurationEditor::BeginPlacingBuildings()
{
    // Returns before the pending ids are cleared, so repeating the command keeps what is being
    // placed.
    if (mMode == kLotChooseBuildingsMode)
        return;
    // The choosers append, so ids left from another mode, such as props, would otherwise be placed
    // as buildings.
    mPendingIds.clear();
    // OK with nothing selected still counts as confirmed, so the list is tested too; the mode is
    // not entered with nothing to place.
    if (ChooseBuildingsAndFamilies(mPendingIds, nullptr) && !mPendingIds.empty())
        SetMode(kLotChooseBuildingsMode);
}

void cVYRWinLotConfigurationEditor::BeginPlacingFlora()
{
    if (mMode == kLotChooseFloraMode)
        return;
    mPendingIds.clear();
    if (ChooseFlora(mPendingIds, nullptr) && !mPendingIds.empty())
        SetMode(kLotChooseFloraMode);
}

void cVYRWinLotConfigurationEditor::BeginPlacingProps(bool families, bool props)
{
    // One mode serves both families and single props, so while it is on, a call with different
    // flags returns without opening the chooser.
    if (mMode == kLotChoosePropsMode)
        return;
    mPendingIds.clear();
    if (ChooseProps(mPendingIds, nullptr, families, props) && !mPendingIds.empty())
        SetMode(kLotChoosePropsMode);
}

void cVYRWinLotConfigurationEditor::BeginPlacingLotTextures()
{
    if (mMode == kLotChooseTexturesMode)
        return;
    mPendingIds.clear();
    // The first use in an editor loads the picture of each listed texture before the dialog shows;
    // later uses find them in mTextureImages.
    if (ChooseLotTextures(mPendingIds, nullptr) && !mPendingIds.empty())
        SetMode(kLotChooseTexturesMode);
}
