// The editor's pop-up menus: every command at the pointer, with the key that also runs it, and the
// small changes to one object that need no dialog.

#include "app/VYRGameHelpers.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cVYRLotObject.h"
#include "editors/lots/cVYRWinLotConfigurationEditor.h"
#include "framework/KWServiceLookups.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cIVYRNetworkManager.h"
#include "ui/controls/cIKWWinBMP.h"
#include "ui/controls/cIKWWinMsgBox.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cPXString.h"

#include <algorithm>
#include <initializer_list>

namespace
{

// Menus here are plain lists of text: a method builds the rows, shows them through _ShowMenu or
// _ShowPlanMenu, and switches on the row number that comes back, where separators count as rows
// and -1 means no command. Because a menu or chooser runs modally, the item menus hold an object
// by its index and look it up again with _ObjectAt before changing it. Commands shared with the
// keyboard call the same editor methods as OnKeyDown.
constexpr Uint32 kLotMenuYesNo = 3;
// How many types the network list offers, numbered from 0; a row above that range is not taken as
// a type.
constexpr Uint32 kLotMenuNetworkTypes = 13;
// Objects smaller than this in the catalogues are still given a rectangle one can click.
constexpr Float32 kLotMenuSmallestFootprint = 4.0f;
constexpr Float32 kLotMenuTextureHalf = 8.0f;

struct sLotMenuEdge
{
    // Written to the node unchanged. By the byte order below, 0x02000200 has a 2 for north and a 2
    // for south, the straight vertical piece.
    Uint32 value;
    const char* name;
};

// One byte per lot edge: east, south, west, north from the low byte up.
constexpr sLotMenuEdge kLotMenuEdges[] = {
    {0x00000000, "parking lot"},
    {0x00000200, "south"},
    {0x02000000, "north"},
    {0x00000002, "east"},
    {0x00020000, "west"},
    {0x00020200, "south-west 90"},
    {0x02020000, "north-west 90"},
    {0x02000002, "north-east 90"},
    {0x00000202, "south-east 90"},
    {0x02000200, "north-south (vertical)"},
    {0x00020002, "east-west (horizontal)"},
    {0x00020202, "SEW tee"},
    {0x02000202, "NSE tee"},
    {0x02020002, "NEW tee"},
    {0x02020200, "NSW tee"},
    {0x02020202, "4-way intersection"},
    {0x02040200, "NS west side (ave/hwy)"},
    {0x02000204, "NS east side (ave/hwy)"},
    {0x04020002, "EW north side (ave/hwy)"},
    {0x00020402, "EW south side (ave/hwy)"},
};
// Rows from this number on aren't edges: the edge list is followed by a separator and a row that
// changes nothing.
constexpr Sint32 kLotMenuEdgeCount = static_cast<Sint32>(std::size(kLotMenuEdges));

const char* const kLotMenuHelp = "Help... (F1)";
// _ShowMenu recognises a separator by this exact text, so no command may use it as its label.
const char* const kLotMenuSeparator = "---";
const char* const kLotMenuRotation =
    "To set the rotation, use the \"page up\" and \"page down\" keys.";

// Row numbers follow the order of the texts, so inserting one shifts every case after it in the
// switch that reads the result.
std::vector<cPXString> _LotMenuRows(std::initializer_list<const char*> texts)
{
    std::vector<cPXString> rows;
    for (const char* text : texts)
        rows.emplace_back(text);
    return rows;
}

// The detail rows, then a separator and the help row, which end every item menu that has them.
void _LotMenuAddDetailRows(std::vector<cPXString>& rows, const cVYRLotObject& object)
{
    static const char* const names[] = {"Enable in Low City Detail", "Enable in Medium City Detail",
                                        "Enable in High City Detail"};
    const Uint8 level = object.GetDetail();
    for (Uint8 row = 0; row < 3; ++row)
    {
        // The level in force is marked; the row number and the level are the same figure, which is
        // why callers subtract the first detail row.
        cPXString text(names[row]);
        if (row == level)
            text.Sprintf("%s <-- Current", names[row]);
        rows.push_back(text);
    }
    rows.emplace_back(kLotMenuSeparator);
    rows.emplace_back(kLotMenuHelp);
}

// Rewrites the whole flags byte, keeping just the optional flag beside the new level. The level
// isn't masked, so callers must pass 0 to 2.
void _LotMenuSetDetail(cVYRLotObject& object, Sint32 level)
{
    object.flags = static_cast<Uint8>((object.flags & cVYRLotObject::kOptionalFlag) |
                                      (level << cVYRLotObject::kDetailShift));
}

// A node's ids are read as slots: 0 the network type, 1 the minimal edges, 2 the maximal edges, 3
// the path. A list too short for a slot reads as 0.
Uint32 _LotMenuNodeId(const cVYRLotObject& node, size_t at)
{
    return at < node.ids.size() ? node.ids[at] : 0;
}

// Lengthens a short list with zeros first: setting slot 2 of an empty list leaves {0, 0, value}.
void _LotMenuSetNodeId(cVYRLotObject& node, size_t at, Uint32 value)
{
    if (node.ids.size() <= at)
        node.ids.resize(at + 1, 0);
    node.ids[at] = value;
}

// Asks the city's network manager when there is one, and the built-in names otherwise. The result
// may be null, so callers fall back on the number.
const char* _LotMenuNetworkTypeName(Uint32 type)
{
    if (cIVYRCity* city = VYRGetCity())
        if (auto* networks = static_cast<cIVYRNetworkManager*>(city->GetNetworkManager()))
            return networks->GetNetworkTypeName(type);
    return VYRNetworkTypeName(type);
}

} // namespace

// Takes window coordinates and returns the row, or -1 when the list was closed or a separator was
// picked. Callers can therefore switch on the result without a case for either.
Sint32 cVYRWinLotConfigurationEditor::_ShowMenu(Sint32 x, Sint32 y,
                                                const std::vector<cPXString>& rows)
{
    cPXString chosen;
    const Sint32 row = VYRDoModalListChoice(this, x, y, rows, chosen);
    // The list is a window of its own, so the focus is given back to the editor for its keys to go
    // on working.
    if (cIKWWinMgr* manager = GetWinMgr() ? GetWinMgr() : KWGetCachedWinManager())
        manager->SetFocus(this);
    // A separator runs nothing.
    if (row < 0 || row >= static_cast<Sint32>(rows.size()) ||
        rows[row] == cPXString(kLotMenuSeparator))
        return -1;
    return row;
}

// For points that come from the plan: they are moved into the editor's coordinates before the list
// opens. Without the view the point is used as it is.
Sint32 cVYRWinLotConfigurationEditor::_ShowPlanMenu(Sint32 x, Sint32 y,
                                                    const std::vector<cPXString>& rows)
{
    Sint32 px = x, py = y;
    if (mLotView)
        mLotView->GetWindow()->MapPointToWindow(this, px, py);
    return _ShowMenu(px, py, rows);
}

// Opened by a right click outside the plan, so its point needs no mapping.
void cVYRWinLotConfigurationEditor::ShowSaveMenu(Sint32 x, Sint32 y)
{
    const Sint32 row = _ShowMenu(
        x, y,
        _LotMenuRows({"Save (Control-S)", "Save As... (Control-Shift-S)",
                      "Save a Copy As... (Control-Alt-S)", kLotMenuSeparator, kLotMenuHelp}));
    // Row 3 is the separator and comes back as -1, which is why the numbers jump from 2 to 4.
    if (row == 0)
        Save(true, true);
    else if (row == 1)
        SaveLotConfigurationAs(false, true, true);
    else if (row == 2)
        SaveLotConfigurationAs(true, true, true);
    else if (row == 4)
        ShowHelp();
}

// The cases below count separators, which stand at rows 3, 9, 18 and 23. A new row moves all later
// numbers and needs the switch changed with it.
void cVYRWinLotConfigurationEditor::ShowMainMenu(Sint32 x, Sint32 y)
{
    const Sint32 row = _ShowPlanMenu(x, y,
                                     _LotMenuRows({"Save (Control-S)",
                                                   "Save As... (Control-Shift-S)",
                                                   "Save a Copy As... (Control-Alt-S)",
                                                   kLotMenuSeparator,
                                                   "Set Lot Name...",
                                                   "Set Lot Size...",
                                                   "Set Lot Foundation...",
                                                   "Set Lot Retaining Walls...",
                                                   "Set Lot Compatibilities...",
                                                   kLotMenuSeparator,
                                                   "Add New Building... (B)",
                                                   "Add New Flora... (F)",
                                                   "Add New Prop... (P)",
                                                   "Add New Lot Texture... (T)",
                                                   "Add New Network Node... (N)",
                                                   "Add Water Constraint",
                                                   "Add Terrain Constraint",
                                                   "Edit Fences... (Control-F)",
                                                   kLotMenuSeparator,
                                                   "Go To 3D View (G)",
                                                   "Refresh 3D View (R)",
                                                   "Cycle Lot Condition (C)",
                                                   "Set 3D View Slope...",
                                                   kLotMenuSeparator,
                                                   kLotMenuHelp}));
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
            ShowLotSizeDialog();
            break;
        case 6:
            ChooseFoundation(GetLotFoundationId(), nullptr);
            break;
        case 7:
            SetRetainingWalls();
            break;
        case 8:
            EditLotCompatibilities();
            break;
        case 10:
            BeginPlacingBuildings();
            break;
        case 11:
            BeginPlacingFlora();
            break;
        case 12:
            // Both flags set is what the P key passes without Shift or Control.
            BeginPlacingProps(true, true);
            break;
        case 13:
            BeginPlacingLotTextures();
            break;
        case 14:
            BeginPlacingNetworkNodes();
            break;
        case 15:
            // Mode 6 makes PlaceItem build a water constraint, and mode 7 a terrain constraint.
            SetConstraintMode(6);
            break;
        case 16:
            SetConstraintMode(7);
            break;
        case 17:
            BeginEditingFences();
            break;
        case 19:
            GoTo3DView();
            break;
        case 20:
            RebuildDisplayedLot();
            break;
        case 21:
            CycleLotCondition();
            break;
        case 22:
            SetDisplaySlope();
            break;
        case 24:
            ShowHelp();
            break;
        // Reached with -1, when the menu was closed or a separator picked.
        default:
            break;
    }
}

// Opened over the band beside the lot that HitTest reports as 2. It works on the lot's foundation
// and not on a building's.
void cVYRWinLotConfigurationEditor::ShowLotFoundationMenu(Sint32 x, Sint32 y)
{
    const Sint32 row = _ShowPlanMenu(x, y,
                                     _LotMenuRows({"Set Lot Foundation...", "Delete Lot Foundation",
                                                   kLotMenuSeparator, kLotMenuHelp}));
    if (row == 0)
        ChooseFoundation(GetLotFoundationId(), nullptr);
    else if (row == 1)
    {
        // With no foundation there is nothing to remove, so the question isn't asked; any answer
        // but Yes leaves the lot alone.
        if (GetLotFoundationId() == 0 ||
            MessageBox("Are you sure you want to remove the lot foundation?", kLotMenuYesNo) !=
                kKWWinMsgBoxIDYes)
            return;
        // SetLotFoundation neither marks the lot nor asks for the plan itself, so the three calls
        // after it do.
        SetLotFoundation(0, false);
        SetModified(true);
        DrawPlan();
        Invalidate();
    }
    else if (row == 3)
        ShowHelp();
}

// Lets the user replace the ids of a building, prop or flora and then fits its rectangle to the
// new choice. It takes an index because the object may have moved in memory by the time the
// chooser closes.
void cVYRWinLotConfigurationEditor::_ChangeFamily(Sint32 index)
{
    cVYRLotObject* object = _ObjectAt(index);
    if (!object || !mLotConfiguration)
        return;
    const Uint8 kind = object->type;
    // A copy, since the chooser is given its address and the object's own list might not stay
    // where it is.
    const std::vector<Uint32> current = object->ids;
    std::vector<Uint32> chosen;
    // Stays false for kinds without a chooser, so they leave below unchanged.
    bool confirmed = false;
    if (kind == kVYRLotObjectBuilding)
        confirmed = ChooseBuildingsAndFamilies(chosen, &current);
    else if (kind == kVYRLotObjectProp)
        confirmed = ChooseProps(chosen, &current, true, true);
    else if (kind == kVYRLotObjectFlora)
        confirmed = ChooseFlora(chosen, &current);
    // The chooser runs its own loop: find the object again.
    object = _ObjectAt(index);
    // An object of no ids would place nothing and could not be chosen again.
    if (!confirmed || !object || chosen.empty())
        return;
    object->ids = chosen;
    Float32 footprint[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The last branch is flora: other kinds were never confirmed and can't get this far. Without a
    // manager the footprint stays zero and the smallest size applies.
    if (mLotConfigurationManager)
    {
        if (kind == kVYRLotObjectBuilding)
            mLotConfigurationManager->GetBuildingFootprint(chosen, footprint);
        else if (kind == kVYRLotObjectProp)
            mLotConfigurationManager->GetPropFootprint(chosen, footprint);
        else
            mLotConfigurationManager->GetFloraFootprint(chosen, footprint);
    }
    // A footprint of 2 by 12 is widened to 4 by 12, giving halves of 2 and 6 around the object's
    // position.
    const Float32 halfWidth = std::max(footprint[0], kLotMenuSmallestFootprint) / 2.0f;
    const Float32 halfDepth = std::max(footprint[1], kLotMenuSmallestFootprint) / 2.0f;
    object->maxX = object->x + halfWidth;
    object->maxZ = object->z + halfDepth;
    object->minX = object->x - halfWidth;
    object->minZ = object->z - halfDepth;
    SetModified(true);
    RefreshPlan();
}

// The same course as _ChangeFamily, but textures have no footprint to look up: the rectangle is
// reset to 16 by 16 units around the position.
void cVYRWinLotConfigurationEditor::_ChangeTextures(Sint32 index)
{
    cVYRLotObject* object = _ObjectAt(index);
    if (!object)
        return;
    const std::vector<Uint32> current = object->ids;
    std::vector<Uint32> chosen;
    const bool confirmed = ChooseLotTextures(chosen, &current);
    // Looked up again after the chooser, before its answer is used. A cancelled or empty choice
    // keeps the old ids.
    object = _ObjectAt(index);
    if (!confirmed || !object || chosen.empty())
        return;
    object->ids = chosen;
    object->maxX = object->x + kLotMenuTextureHalf;
    object->maxZ = object->z + kLotMenuTextureHalf;
    object->minX = object->x - kLotMenuTextureHalf;
    object->minZ = object->z - kLotMenuTextureHalf;
    SetModified(true);
    RefreshPlan();
}

// The question is asked inside DeleteLotObject, so a change in the object count is the sign that
// the user agreed. The caller's pointer is stale afterwards.
void cVYRWinLotConfigurationEditor::_ItemMenuDelete(cVYRLotObject* object)
{
    const size_t before = mLotConfiguration ? mLotConfiguration->GetObjects().size() : 0;
    DeleteLotObject(object, true);
    if (mLotConfiguration && mLotConfiguration->GetObjects().size() != before)
        SetModified(true);
}

// Builds the rows for the object's kind, shows them, and acts on the object found again by index.
// If the index no longer leads to an object, the commands are dropped. Duplicating and deleting
// change the list, so they are the last thing done with the pointer.
void cVYRWinLotConfigurationEditor::ShowItemMenu(Sint32 x, Sint32 y, cVYRLotObject* object)
{
    // Taken before the menu opens; an object that isn't in the lot gets no menu.
    const Sint32 index = _IndexOf(object);
    if (index < 0)
        return;
    std::vector<cPXString> rows;
    switch (object->type)
    {
        case kVYRLotObjectBuilding:
        {
            rows = _LotMenuRows({"Set Building Family(s)...", "Set Building Foundation...",
                                 "Delete Building Foundation",
                                 "Set Building Rotation... (PageUp/PageDn)",
                                 "Duplicate Building (Control-D)", "Delete Building (Del)",
                                 kLotMenuSeparator, kLotMenuHelp});
            const Sint32 row = _ShowPlanMenu(x, y, rows);
            object = _ObjectAt(index);
            if (!object)
                return;
            switch (row)
            {
                case 0:
                    _ChangeFamily(index);
                    break;
                case 1:
                    // A building's value holds its own foundation, and passing the object directs
                    // the choice to it instead of the lot.
                    ChooseFoundation(object->value, object);
                    break;
                case 2:
                    // A value of 0 means the building has none, so the lot isn't marked modified
                    // for nothing.
                    if (object->value != 0)
                    {
                        object->value = 0;
                        SetModified(true);
                        RefreshPlan();
                    }
                    break;
                case 3:
                    // Explains the keys without turning anything; RotateItem is reached from the
                    // keyboard.
                    MessageBox(kLotMenuRotation, kNotice);
                    break;
                case 4:
                    DuplicateItem(object);
                    break;
                case 5:
                    _ItemMenuDelete(object);
                    break;
                case 7:
                    ShowHelp();
                    break;
                default:
                    break;
            }
            return;
        }
        case kVYRLotObjectProp:
        {
            rows = _LotMenuRows(
                {"Set Prop Family(s)...", "Set Prop Rotation... (PageUp/PageDn)",
                 "Set Prop Elevation... (<spacebar-arrow>)",
                 object->IsOptional() ? "Set Prop to Mandatory" : "Set Prop to Optional",
                 "Duplicate Prop (Control-D)", "Delete Prop (Del)", kLotMenuSeparator});
            // Seven rows stand before these, so the levels are rows 7 to 9, with the separator at
            // 10 and help at 11.
            _LotMenuAddDetailRows(rows, *object);
            const Sint32 row = _ShowPlanMenu(x, y, rows);
            object = _ObjectAt(index);
            if (!object)
                return;
            switch (row)
            {
                case 0:
                    _ChangeFamily(index);
                    break;
                case 1:
                    MessageBox(kLotMenuRotation, kNotice);
                    break;
                case 2:
                    MessageBox("To set the elevation, hold the spacebar while using the up and "
                               "down arrow keys.",
                               kNotice);
                    break;
                case 3:
                    // Flips this one bit and leaves the detail level beside it as it was.
                    object->flags ^= cVYRLotObject::kOptionalFlag;
                    break;
                case 4:
                    DuplicateItem(object);
                    break;
                case 5:
                    _ItemMenuDelete(object);
                    break;
                case 7:
                case 8:
                case 9:
                    // Row 7 is level 0, so row 9 gives level 2, the high one.
                    _LotMenuSetDetail(*object, row - 7);
                    break;
                case 11:
                    ShowHelp();
                    break;
                default:
                    break;
            }
            return;
        }
        case kVYRLotObjectLotTexture:
        {
            rows = _LotMenuRows(
                {"Set Lot Texture(s)...", "Set Lot Texture Rotation... (PageUp/PageDn)",
                 "Set Lot Texture Mirroring (M)", "Duplicate Lot Texture (Control-D)",
                 "Delete Lot Texture (Del)", kLotMenuSeparator});
            // Six rows come first here, so the levels are rows 6 to 8 and help is row 10.
            _LotMenuAddDetailRows(rows, *object);
            const Sint32 row = _ShowPlanMenu(x, y, rows);
            object = _ObjectAt(index);
            if (!object)
                return;
            switch (row)
            {
                case 0:
                    _ChangeTextures(index);
                    break;
                case 1:
                    MessageBox(kLotMenuRotation, kNotice);
                    break;
                case 2:
                    ToggleTextureMirroring(object);
                    break;
                case 3:
                    DuplicateItem(object);
                    break;
                case 4:
                    _ItemMenuDelete(object);
                    break;
                case 6:
                case 7:
                case 8:
                    _LotMenuSetDetail(*object, row - 6);
                    break;
                case 10:
                    ShowHelp();
                    break;
                default:
                    break;
            }
            return;
        }
        // A foundation object offers help alone; changing or removing it goes through
        // ShowLotFoundationMenu. Row 0 is the separator, so help is row 1.
        case kVYRLotObjectFoundation:
            if (_ShowPlanMenu(x, y, _LotMenuRows({kLotMenuSeparator, kLotMenuHelp})) == 1)
                ShowHelp();
            return;
        case kVYRLotObjectFlora:
        {
            rows = _LotMenuRows({"Set Flora Family(s)...", "Duplicate Flora (Control-D)",
                                 "Delete Flora (Del)", kLotMenuSeparator});
            // Four rows come first, so the levels are rows 4 to 6 and help is row 8. These numbers
            // differ from kind to kind and must follow the rows above them.
            _LotMenuAddDetailRows(rows, *object);
            const Sint32 row = _ShowPlanMenu(x, y, rows);
            object = _ObjectAt(index);
            if (!object)
                return;
            switch (row)
            {
                case 0:
                    _ChangeFamily(index);
                    break;
                case 1:
                    DuplicateItem(object);
                    break;
                case 2:
                    _ItemMenuDelete(object);
                    break;
                case 4:
                case 5:
                case 6:
                    _LotMenuSetDetail(*object, row - 4);
                    break;
                case 8:
                    ShowHelp();
                    break;
                default:
                    break;
            }
            return;
        }
        case kVYRLotObjectWaterConstraint:
        {
            // The first id serves as a switch: an absent or zero one is off.
            const bool docking = !object->ids.empty() && object->ids[0] != 0;
            rows = _LotMenuRows(
                {kLotMenuSeparator, docking ? "Docking constraint on" : "Docking constraint off"});
            const Sint32 row = _ShowPlanMenu(x, y, rows);
            object = _ObjectAt(index);
            if (row == 1 && object)
            {
                // A constraint placed by PlaceItem may have an empty list, so the slot is made
                // before it is flipped.
                if (object->ids.empty())
                    object->ids.push_back(0);
                // Any value but 0 counts as on and becomes 0.
                object->ids[0] = object->ids[0] == 0 ? 1 : 0;
            }
            return;
        }
        case kVYRLotObjectNetworkNode:
            _ShowNetworkNodeMenu(x, y, index);
            return;
        default:
            // Terrain constraints have no menu.
            return;
    }
}

// Shows the node's four id slots in the labels and lets each be changed, the type and the edges
// from a second list. The node is looked up again after every list.
void cVYRWinLotConfigurationEditor::_ShowNetworkNodeMenu(Sint32 x, Sint32 y, Sint32 index)
{
    cVYRLotObject* node = _ObjectAt(index);
    if (!node)
        return;
    // Copied out now, since the pointer isn't kept across the menu.
    const Uint32 type = _LotMenuNodeId(*node, 0);
    cPXString typeRow, minimalRow, maximalRow, pathRow;
    // A type the data set names no network of shows its number.
    if (const char* name = _LotMenuNetworkTypeName(type))
        typeRow.Sprintf("Change Network Type [%s]...", name);
    else
        typeRow.Sprintf("Change Network Type [%u]...", type);
    minimalRow.Sprintf("Change Minimal Edges [%08x]...", _LotMenuNodeId(*node, 1));
    maximalRow.Sprintf("Change Maximal Edges [%08x]...", _LotMenuNodeId(*node, 2));
    pathRow.Sprintf("Set path [%08x]...", _LotMenuNodeId(*node, 3));
    const std::vector<cPXString> rows = {cPXString("Delete Network Node (Del)"),
                                         typeRow,
                                         minimalRow,
                                         maximalRow,
                                         pathRow,
                                         cPXString(kLotMenuSeparator),
                                         cPXString(kLotMenuHelp)};
    const Sint32 row = _ShowPlanMenu(x, y, rows);
    node = _ObjectAt(index);
    if (!node)
        return;
    if (row == 0)
        _ItemMenuDelete(node);
    else if (row == 1)
    {
        std::vector<cPXString> types;
        // The list position is the type number itself, so the types have to be listed from 0
        // without gaps.
        for (Uint32 t = 0; t < kLotMenuNetworkTypes; ++t)
        {
            const char* name = _LotMenuNetworkTypeName(t);
            cPXString text;
            if (name)
                text.Sprintf("Set network type to \"%s\"", name);
            else
                text.Sprintf("Set network type to \"%u\"", t);
            types.push_back(text);
        }
        types.emplace_back(kLotMenuSeparator);
        types.emplace_back("Uncertain, try again later");
        const Sint32 chosen = _ShowPlanMenu(x, y, types);
        node = _ObjectAt(index);
        // The separator comes back as -1 and the closing row is number 14, past the 13 types, so
        // neither changes the node.
        if (node && chosen >= 0 && chosen < static_cast<Sint32>(kLotMenuNetworkTypes))
            _LotMenuSetNodeId(*node, 0, static_cast<Uint32>(chosen));
    }
    else if (row == 2 || row == 3)
    {
        std::vector<cPXString> edges;
        // Rows follow the table one for one, which lets the chosen row index it directly.
        for (const sLotMenuEdge& edge : kLotMenuEdges)
        {
            cPXString text;
            text.Sprintf("%08x: %s", edge.value, edge.name);
            edges.push_back(text);
        }
        edges.emplace_back(kLotMenuSeparator);
        edges.emplace_back("Oops");
        const Sint32 chosen = _ShowPlanMenu(x, y, edges);
        node = _ObjectAt(index);
        // Menu row 2 writes slot 1, the minimal edges, and row 3 writes slot 2, the maximal ones.
        // With 20 edges in the table, the closing row is number 21 and is refused.
        if (node && chosen >= 0 && chosen < kLotMenuEdgeCount)
            _LotMenuSetNodeId(*node, static_cast<size_t>(row - 1), kLotMenuEdges[chosen].value);
    }
    else if (row == 4)
        SetConnectionPathId(node);
    else if (row == 6)
        ShowHelp();
}
