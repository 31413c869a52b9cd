/*
 * Turns a button press in the city view's panels into a command, a tool, a panel or an item menu.
 * _OnButtonClick tries its tables and lists in a fixed order, stops at the first that takes the
 * button, and leaves the rest to the building menus. Two slots hold what is open, mModalPanel and
 * mSecondModalPanel, each with an id and a pointer to a saved scroll row and choice; asking for
 * the id already open closes it instead. Item menus are filled from exemplars or by the shared
 * item builder, then placed beside the pressed button. CloseModalPanel and CloseSecondModalPanel
 * store the menu's state before the window goes, and the next opening restores it.
 */
#include "gameui/cityview/cVYRView3DWin.h"

#include "advisors/avatars/cIVYRMyStreetPell.h"
#include "advisors/cIVYRTutorialSystem.h"
#include "automata/cIVYRAutomataManager.h"
#include "automata/cIVYRCitySituationManager.h"
#include "automata/managers/sVYRAutomatonTemplateRecord.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLotConfiguration.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCommandServer.h"
#include "gameui/common/VYRItemMenus.h"
#include "gameui/common/cVYRButtonMenuItem.h"
#include "gameui/common/cVYRWinButtonMenu.h"
#include "gameui/common/cVYRWinButtonMenuFrame.h"
#include "gameui/common/cVYRWinCommonWindow.h"
#include "gameui/datamap/cIVYRWinMapView.h"
#include "gameui/panels/budget/cVYRBudgetPanelController.h"
#include "gameui/panels/cVYRTokenExpander.h"
#include "gameui/panels/cVYRTractDeveloperPanel.h"
#include "gameui/panels/graphs/cVYRGraphPanel.h"
#include "gameui/tools/cVYRPlopTool.h"
#include "gameui/tools/cVYRZoningTool.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cVYRLocalizedString.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRCivicBuildingSimulator.h"
#include "simulation/cIVYROrdinanceSimulator.h"
#include "simulation/cIVYRPropDeveloper.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "terrain/cITRNTerrain.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "web/dialogs/VYRWindowPlacement.h"

#include <algorithm>
#include <iterator>

namespace
{
constexpr Uint32 kButtonsLayoutGroup = 0x96a006b0;

// Buttons that run a view command; the restore and hide buttons toggle the panels.
constexpr struct
{
    // _OnButtonClick looks here before any other table, so a button listed here that also appears
    // elsewhere is handled as a command. Two buttons may share one command, as 0x44 and 0x43 do.
    Uint32 button;
    Uint32 command;
} kButtonsCommands[] = {
    {0xc998bb81, 0x6a935cad}, // ZurSpeedPause
    {0x6a4fbb31, 0x6a935cb0}, // ZurSpeedSlow
    {0x4a4fbb60, 0x6a935cb2}, // ZurSpeedMedium
    {0x8998bbdf, 0x6a935cb5}, // ZurSpeedFast
    {0x4992046a, 0x6a935cb7}, // ZoomIn
    {0xe9920494, 0x6a935cba}, // ZoomOut
    {0x2a4fbb08, 0x6a935cc9}, // RotateCW
    {0x8a4fbaea, 0x6a935ccc}, // RotateCCW
    {0x99887766, 0x6a935cf3}, // QueryTool
    {0x8b96b73e, 0x6a935cf4}, // TrafficQueryTool
    {0xe999c820, 0x6a935d36}, // DemolishTool
    {0xe99237b4, 0x6a935dc9}, // PlaceBusStopTool
    {0x2992f72c, 0x6a935dee}, // PipesTool
    {0x0b954123, 0x0b980581}, // SignTool
    {0xcb95412c, 0x0b980587}, // LabelTool
    {0xeb9541eb, 0x6b98058a}, // ToggleSignsAndLabels
    {0xaba7ed0a, 0xabcdee11}, // DemolishSignsAndLabels
    {0xaa5543a1, 0x2a94a5b6}, // OpenObliterateCityDialog
    {0xca58ebb7, 0x6a935e2a}, // OpenPlayOptionsDialog
    {0x098f4f6c, 0x6a935e2d}, // OpenGraphicOptionsDialog
    {0xa98f4f88, 0x6a935e34}, // OpenAudioOptionsDialog
    {0x44, 0x6a935e3f},       // ToggleUIVisibility
    {0x43, 0x6a935e3f},       // ToggleUIVisibility, after its sound
};
// Must stay equal to the 0x43 row of kButtonsCommands: the sound is played inside that table's
// match, so an id without a row there would play nothing.
constexpr Uint32 kButtonsRestore = 0x43;
constexpr Uint32 kButtonsRestoreSound = 0x4a5c31d7;
// Also a row of kButtonsCommands; naming it here lets the click close the second panel before the
// command runs.
constexpr Uint32 kButtonsPipes = 0x2992f72c;

// Buttons that open a modal panel: the layout and the panel's window id.
constexpr struct
{
    // The panel id, not the layout, decides whether a press opens or closes, because _OpenPanelOf
    // compares ids alone.
    Uint32 button;
    Uint32 layout;
    Uint32 panel;
} kButtonsModalPanels[] = {
    {0x6991ee42, 0x899302fc, 0x0992fd17}, {0x0991ee13, 0xe9949936, 0x69923479},
    {0x0991ee39, 0xc9930681, 0x699306ed}, {0xe991ee2f, 0x4992f764, 0xe992f711},
    {0xa994824d, 0xe99237ff, 0xc99237a0}, {0xa9ed5617, 0xaa356502, 0xca35cbed},
};

// The day and night panel's buttons of the lighting modes 0, 1 and 2.
constexpr Uint32 kButtonsDayNight[] = {0xca35cb74, 0xca35cb76, 0xca35cb78};

constexpr Uint32 kButtonsSignPanelButton = 0xab9537b7;
constexpr Uint32 kButtonsSignPanelLayout = 0xcb95403e;
constexpr Uint32 kButtonsSignPanel = 0xab954023;
// The press itself runs through kButtonsCommands. Here the id serves to find the button in the
// freshly opened sign panel and give it the right check mark.
constexpr Uint32 kButtonsSignsToggle = 0xeb9541eb;

// The emergency panel, opened as the second modal panel by its button; its buttons, like the
// others of the view's panels, send the police, the fire department or their air units, in a
// city founded or not.
constexpr Uint32 kButtonsEmergencyPanelButton = 1;
constexpr Uint32 kButtonsEmergencyPanelLayout = 0x09de3002;
constexpr Uint32 kButtonsEmergencyPanel = 0x09de3002;
constexpr struct
{
    // The kind goes unchanged to PushDispatchTool; the numbers need not be consecutive.
    Uint32 button;
    Uint32 dispatchKind;
} kButtonsDispatch[] = {{0x33, 0}, {0x69a30679, 1}, {0x6bfc8c55, 5}, {0x4bfc8c2f, 6}};

// The mission panel and its vehicle menus: the panel's button, the vehicle, aircraft and
// watercraft menus' buttons, the street resident's ride and the offer markers' switch.
constexpr Uint32 kButtonsMissionPanelButton = 0xabb27a7a;
constexpr Uint32 kButtonsMissionPanelLayout = 0x6bb27447;
constexpr Uint32 kButtonsMissionPanel = 0x8bb27c12;
// _OnButtonClick hands on just the buttons listed here, so a new case in _OnMissionPanelButton
// needs its id in this list as well. 0xabb27b91 and 0xebf9e342 have no case of their own and end
// in the default branch.
constexpr Uint32 kButtonsMissionButtons[] = {0xabb27a7a, 0xabb27b91, 0xebf9e342, 0xebfac717,
                                             0xebfac718, 0xebfac719, 0xebfac720};
constexpr Uint32 kButtonsVehicleMenu = 0xebfac717;
constexpr Uint32 kButtonsAircraftMenu = 0xebfac718;
constexpr Uint32 kButtonsWatercraftMenu = 0xebfac719;
constexpr Uint32 kButtonsOfferMarkersToggle = 0xebfac720;
// Added to the pressed button's id to make the id of its menu.
constexpr Uint32 kButtonsVehicleMenuOffset = 0x6bb2e4bc;
constexpr Uint32 kButtonsVehicleMenuFrame = 0x14215edd;
// Its presence alone counts; _CollectDrivableItems does not read the value.
constexpr Uint32 kButtonsDrivableProperty = 0x8bbd735e;
constexpr Uint32 kButtonsOfferedIconProperty = 0xabe1af70;

constexpr Uint32 kButtonsBuildPanel[] = {0x30, 0x29920899, 0xa998af42, 0xc998af00};
// Mirrors the cases of _OnGodPanelButton together with the rows of kButtonsGodMenus. A button
// added there but not here would not reach that method from _OnButtonClick.
constexpr Uint32 kButtonsGodPanel[] = {
    0x36,       0x0a32ddd2, 0x0aa44502, 0x0aa44503, 0x0aa44504, 0x0aa44505, 0x152231f3,
    0x29923215, 0x49e95d2b, 0x4a22ea06, 0x4a32ddc7, 0x4a551a6b, 0x6a3d638c, 0x8991ee08,
    0x899231e6, 0x8a32dddb, 0xc99231da, 0xea32ddbb, 0xea32dde5,
};
// The button's id doubles as the id of the panel: it is passed to ShowExclusivePanel as it is.
constexpr Uint32 kButtonsExclusivePanels[] = {
    kVYRExclusiveBudgetPanel,   kVYRExclusiveGraphPanel, 0x15200003,
    kVYRExclusiveAdvisorsPanel, kVYRExclusiveDataMap,    0xabc54125};
// The demand bars and the Mayor panel's graph button.
constexpr Uint32 kButtonsGraphs[] = {0x09d27eb0, 0x29d27ec0, 0x49d27ed0, 0xaa9211b3};
constexpr Uint32 kButtonsPowerLines = 0x32;
constexpr Uint32 kButtonsPowerLineNetwork = 5;

// The building menus: groups, values, frame picture and saved state (0 none).
struct sButtonsMenuRow
{
    // Zero fills the unused places of this array and of the groups, so neither a button nor a
    // group can have the id 0.
    Uint32 buttons[2];
    Uint32 include[4];
    Uint32 exclude;
    Uint32 valueA;
    // Anything from 0 down means no such items, since _CreateBuildingMenuList tests for more than
    // 0. The field is signed to allow the -1, so an id stored here must stay below 0x80000000.
    Sint32 valueB;
    Uint32 frame;
    // Counts from 1, so 8 means mMenuStates[7]. These numbers share one array with those of
    // kButtonsZoneMenus and kButtonsGodMenus; using a number twice would make two menus overwrite
    // each other's scroll row and choice.
    Uint32 state;
};
constexpr sButtonsMenuRow kButtonsMenus[] = {
    {{3, 0}, {0x1006}, 0, 0, -1, 0x14215ed4, 8},
    {{0x34, 0}, {0x150b}, 0, 0, -1, 0x14215ed4, 0},
    {{0x37, 0}, {0x1500, 0x1501}, 0, 0, -1, 0x14215ed4, 4},
    {{0x38, 0}, {0x1502}, 0, 0, -1, 0x14215ed4, 5},
    {{0x42, 0}, {0x1503, 0x1504, 0x1505, 0x1506}, 0, 0, -1, 0x14215ed4, 7},
    {{0x09930709, 0}, {0x150a}, 0, 0, -1, 0x14215ed4, 9},
    {{0x89dd5405, 0}, {0x1507}, 0, 0, -1, 0x14215ed4, 6},
    {{0x35, 0}, {0x1400}, 0x1402, 0x4003, -1, 0x14215ed3, 11},
    {{0x39, 0}, {0x1401}, 0, 0x4004, -1, 0x14215ed3, 12},
    {{0x40, 0}, {0x1402}, 0x1401, 0, 0x2a49d7ca, 0x14215ed3, 13},
    {{0x29, 0}, {0x1300}, 0, 0x4001, -1, 0x14215ed2, 16},
    {{0x31, 0}, {}, 0, 0x4005, -1, 0x14215ed2, 15},
    {{0x299237bf, 0}, {0x130a}, 0, 0x4002, -1, 0x14215ed2, 17},
    {{0x2b730c5b, 0x6999bf56}, {}, 0, 0x4000, -1, 0x14215ed2, 14},
    {{0xe99234b3, 0}, {0x1508}, 0, 0, -1, 0x14215ed2, 18},
    {{0xa99234a6, 0}, {0x1519}, 0, 0, -1, 0x14215ed2, 19},
    {{0x2b79e398, 0xea6e379d}, {}, 0, 0, -1, 0x14215ed2, 0},
};
// The first set of button 0x35 widens while this ordinance is in force.
constexpr Uint32 kButtonsWideningButton = 0x35;
constexpr Uint32 kButtonsWideningOrdinance = 0xe0d0722e;
constexpr Uint32 kButtonsWideningGroup = 0x6a650ffe;

// The item menus: 44-pixel cells 5 apart, 1 to 8 rows (6 on a low view), in a frame picture
// of this group with these measures.
constexpr Sint32 kButtonsMenuCell = 44;
constexpr Sint32 kButtonsMenuSpacing = 5;
constexpr Uint32 kButtonsMenuMaxRows = 8;
constexpr Uint32 kButtonsMenuLowViewRows = 6;
// The limit itself still counts as low: with ten items a view 600 high gets 6 rows, one 601 high
// gets 8.
constexpr Sint32 kButtonsMenuLowView = 600;
constexpr Sint32 kButtonsMenuMargin = 10;
constexpr Uint32 kButtonsMenuFrameGroup = 0x46a006b0;
// Handed to SetFrameSkin one by one in this order, so the positions matter as much as the values.
constexpr Sint32 kButtonsMenuFrameSkin[] = {0x35, 0x19, 0x50, 0x35, 4, 0x1b, 0x1d};
constexpr Uint32 kButtonsMenuFrameId = 0x8a6e61e0;
// Given to the list in both kinds of menu, the frame and the menu panel. ButtonsMenuOf finds the
// list by it, and without that the scroll row and choice could not be saved.
constexpr Uint32 kButtonsMenuListId = 0x8a2cad8b;
constexpr Uint32 kButtonsMenuTitleFont = 0xa85f1a83;
constexpr Uint32 kButtonsMenuTextFont = 0xe9c86c9d;
// The items of the menus, by kind, and the tool kinds they start.
constexpr Uint32 kButtonsItemKind = 0x2a3858e4;
constexpr Uint32 kButtonsKindMenuFrame = 0x14215ed1;
// The God panel's menus: brushes, and the lot-placement family.
constexpr Uint32 kButtonsBrushItemKind = 0x6a01fc2a;
constexpr Uint32 kButtonsPlacementItemKind = 0xe83e0437;
constexpr Uint32 kButtonsBrushMenuFrame = 0x14215ed0;
constexpr Uint32 kButtonsBrushToolKind = 0x4a2b2462;
constexpr Uint32 kButtonsPlacementToolKind = 0xea5ad08d;
constexpr struct
{
    Uint32 button;
    // Chooses between _OpenKindMenuA with the brush tool kind and _OpenKindMenuB with the
    // placement tool kind.
    bool brushes;
    Uint32 menu;
    Uint32 state;
} kButtonsGodMenus[] = {
    {0xc99231da, true, 0x6a33d682, 20},  {0x152231f3, true, 0xea33d694, 21},
    {0x6a3d638c, true, 0x8a3f131b, 22},  {0x29923215, true, 0x8a3143b7, 23},
    {0x4a22ea06, false, 0x8a2602bb, 25},
};
constexpr Uint32 kButtonsZoneToolKind = 0x4a2b2466;
constexpr Uint32 kButtonsNetworkToolKind = 0x4a2b2467;
// The zone buttons: the menu and its saved state.
constexpr struct
{
    Uint32 button;
    Uint32 menu;
    Uint32 state;
} kButtonsZoneMenus[] = {
    {0x29920899, 0x8a3f1505, 1},
    {0xa998af42, 0x8a3f14dc, 2},
    {0xc998af00, 0x8a3f1502, 3},
};

// What a building's exemplar tells its menu item.
constexpr Uint32 kButtonsGroupsProperty = 0xaa1dd396;
constexpr Uint32 kButtonsLotProperty = 0xea260589;
constexpr Uint32 kButtonsNameKeyProperty = 0x8a416a99;
constexpr Uint32 kButtonsNameProperty = 0x899afbad;
// The last resort for both a name and a description, when neither the localised text nor the
// string gives anything.
constexpr Uint32 kButtonsExemplarNameProperty = 0x20;
constexpr Uint32 kButtonsTextKeyProperty = 0xca416ab5;
constexpr Uint32 kButtonsTextProperty = 0x8a2602a9;
constexpr Uint32 kButtonsOrderProperty = 0x49cac341;
constexpr Uint32 kButtonsCostProperty = 0x8a2602b9;
constexpr Uint32 kButtonsIconProperty = 0x8a2602b8;
constexpr Uint32 kButtonsIconGroup = 0x6a386d26;
// A unique building already standing, the civic record that unlocks one, and the terminals of
// a kind of which a city takes 16 at most.
constexpr Uint32 kButtonsUniqueProperty = 0xea2e078b;
constexpr Uint32 kButtonsRecordedProperty = 0xea3209f8;
constexpr Uint32 kButtonsTerminalProperty = 0x0bd86fd3;
// A count of 15 still leaves the item enabled; at 16 it is greyed out but stays in the menu.
constexpr Uint32 kButtonsTerminalLimit = 16;
// The two are separate bits of a record's status. Status 0 shows the item disabled with the
// record's text, 1 leaves it out, 2 shows it enabled, and 3 leaves it out although it is unlocked.
constexpr Uint8 kButtonsRecordHidden = 1;
constexpr Uint8 kButtonsRecordUnlocked = 2;
constexpr Uint32 kButtonsTextGroup = 0x6a231eaa;
constexpr Uint32 kButtonsUniqueText = 0x0a765619;
// Why a vehicle of the menus cannot be had: none drives the city, and none can be put on the
// network beside a building it comes from.
// Where a vehicle, an aircraft or a boat of the drive panel's menus comes from, said beside one
// the city cannot hand over yet.
constexpr Uint32 kButtonsNoVehicleText = 0x0bb2e43f;
constexpr Uint32 kButtonsNoAircraftText = 0x0bb2e440;
constexpr Uint32 kButtonsNoWatercraftText = 0x0bb2e441;

// The first of the localised text, the string and the exemplar's name.
bool ButtonsItemText(const cIKWPropertyHolder* set, Uint32 keyProperty, Uint32 property,
                     cIVYRTokenExpander* tokens, cPXString& out)
{
    // An empty text counts as missing at each step, so the search goes on to the next source. On
    // false the caller has no usable text in out.
    return (cVYRLocalizedString::LoadFromProperty(out, set, keyProperty, tokens) &&
            !out.IsEmpty()) ||
           (GetPropertyString(set, property, out) && !out.IsEmpty()) ||
           (GetPropertyString(set, kButtonsExemplarNameProperty, out) && !out.IsEmpty());
}

void ButtonsAppendNotice(cPXString& description, const cPXString& notice)
{
    // The notice becomes a paragraph of its own, after a blank line. The text is put together in a
    // std::string and then replaces the old description as a whole.
    std::string text = description.ToChar();
    text += "\n\n";
    text += notice.ToChar();
    description = cPXString(text.c_str());
}

// An empty wanted list matches nothing. A menu without include groups therefore gets no buildings,
// and one without exclude groups turns none away.
bool ButtonsAnyOf(const std::vector<Uint32>& groups, const std::vector<Uint32>& wanted)
{
    for (Uint32 group : groups)
        if (std::find(wanted.begin(), wanted.end(), group) != wanted.end())
            return true;
    return false;
}

// Null for no frame, for a window without the list, and for a child of another type, so callers
// may pass any open panel.
cVYRWinButtonMenu* ButtonsMenuOf(cIKWWin* frame)
{
    cIKWWin* window = frame ? frame->GetChildByID(kButtonsMenuListId) : nullptr;
    return dynamic_cast<cVYRWinButtonMenu*>(window);
}

// The God panel's disaster menu: the exemplars of the disasters that name a localised title,
// each starting its disaster tool, in the menu panel of this layout, of 1 to 6 rows.
constexpr Uint32 kButtonsDisasterMenu = 0x69b9324a;
constexpr Uint32 kButtonsDisasterMenuLayout = 0x4a2b2fe2;
constexpr Uint32 kButtonsDisasterMenuPanel = 0x8a2564a2;
constexpr Uint32 kButtonsDisasterGroup = 0x29b6c670;
constexpr Uint32 kButtonsDisasterToolClass = 0x4a2b2464;
constexpr Uint32 kButtonsMenuPanelMaxRows = 6;

// The God panel's click sound by zoom index.
constexpr Uint32 kButtonsGodSounds[] = {0xea8b965c, 0x0a8b96a0, 0x4a8b96d4, 0x0a8b96f1, 0xca8b9720};
// Terrain commands 3 and 4 raise and lower the whole land by its step, 5 and 6 post erosion of
// kind 0 and 1.
constexpr Uint32 kButtonsRaiseAllCommand = 3;
constexpr Uint32 kButtonsErosionCommand = 5;

template <size_t N>
bool ButtonsListed(const Uint32 (&list)[N], Uint32 id)
{
    return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

// The balloon that names the item under the mouse, hidden until then.
void ButtonsGiveBalloon(cVYRWinButtonMenu& list, cIKWWinMgr* manager, cKWKeyboardState* context)
{
    const cKWRefPtr<cVYRWinCommonWindow> balloon(new cVYRWinCommonWindow(manager, context));
    balloon->SetTitleFont(kButtonsMenuTitleFont);
    balloon->SetTextFont(kButtonsMenuTextFont);
    balloon->Hide();
    list.SetTooltip(balloon.get());
}

// The menu's scroll row and chosen item, kept for its next opening.
void ButtonsSaveMenuState(cIKWWin* panel, std::array<Uint32, 2>* state)
{
    if (!state)
        return;
    if (cVYRWinButtonMenu* list = ButtonsMenuOf(panel))
    {
        (*state)[0] = static_cast<Uint32>(list->GetScrollPos());
        (*state)[1] = list->GetSelectedID();
    }
}

void ButtonsTakeDown(cKWRefPtr<cIKWWin>& window, cIKWWinMsgFilter* filter)
{
    // An empty slot is allowed, so the close functions can be called with nothing open.
    if (!window)
        return;
    // The filter goes first, so that messages sent while the window is being destroyed no longer
    // come back to the view through it.
    window->RemoveMsgFilter(filter);
    // A window the manager knows is destroyed by it; otherwise, also when there is no manager, it
    // is merely taken from its parent. The caller's reference keeps the object alive until
    // Shutdown has run, and Reset then empties the slot.
    if (cIKWWinMgr* manager = window->GetWinMgr(); manager && manager->IsWindow(window.get()))
        manager->DestroyWindow(window.get());
    else if (cIKWWin* parent = window->GetParent())
        parent->RemoveChild(window.get());
    window->Shutdown();
    window.Reset();
}
} // namespace

// A plain lookup that leaves out alone when it returns false. For example, button 0x35 with the
// ordinance on gives include {0x1400, 0x6a650ffe}, exclude {0x1402}, valueA 0x4003, valueB -1 and
// saved state 11; with it off, include is {0x1400} alone.
bool cVYRView3DWin::GetBuildingMenu(Uint32 button, bool ordinanceOn, sBuildingMenu& out)
{
    for (const sButtonsMenuRow& row : kButtonsMenus)
    {
        // Without the test for 0, that id would match the empty second button slot of the first
        // row.
        if (button == 0 || (row.buttons[0] != button && row.buttons[1] != button))
            continue;
        // Clears what the caller passed in, as the groups below are appended and would otherwise
        // join old ones.
        out = sBuildingMenu{};
        for (Uint32 group : row.include)
            if (group != 0)
                out.include.push_back(group);
        if (button == kButtonsWideningButton && ordinanceOn)
            out.include.push_back(kButtonsWideningGroup);
        if (row.exclude != 0)
            out.exclude.push_back(row.exclude);
        out.valueA = row.valueA;
        out.valueB = row.valueB;
        out.frame = row.frame;
        out.savedState = row.state;
        return true;
    }
    return false;
}

// Modal panels

void cVYRView3DWin::_OpenPanelOf(cKWRefPtr<cIKWWin>& panel, Uint32& panelId, Uint32 layout,
                                 Uint32 id)
{
    PopAllInputControls(false);
    // Has to be worked out before the old panel is taken down, since that empties the slot. Two
    // layouts with one panel id count as the same panel: pressing the second button closes what
    // the first one opened.
    const bool same = panel && panelId == id;
    ButtonsTakeDown(panel, this);
    // Cleared at once and set again only after the new panel is up, so a layout that fails to load
    // leaves an empty slot with id 0.
    panelId = 0;
    if (same)
        return;
    panel = _LoadChildWindow(layout, id);
    if (!panel)
        return;
    _KeepKeysInView(panel.get());
    // Paired with the RemoveMsgFilter in ButtonsTakeDown; this is how the view gets to see the
    // panel's messages.
    panel->AddMsgFilter(this);
    panel->SetFlag(kKWWinFlagSortable, true);
    panel->BringToFront();
    panel->Show();
    panelId = id;
}

// The source and the button are accepted but not used; the panel is placed by its layout, not by
// the button.
void cVYRView3DWin::OpenModalPanel(Uint32 layout, Uint32 panelId, cIKWWin*, Uint32)
{
    // The panel open before goes, and a menu opened from it with it.
    if (mModalPanel)
        CloseSecondModalPanel();
    _OpenPanelOf(mModalPanel, mModalPanelId, layout, panelId);
}

// Leaves the first modal panel open, so the new one stands beside it.
void cVYRView3DWin::OpenSecondModalPanel(Uint32 layout, Uint32 panelId, cIKWWin*, Uint32)
{
    _OpenPanelOf(mSecondModalPanel, mSecondModalPanelId, layout, panelId);
}

// Puts an item list into a panel loaded from a layout and takes the first modal slot. A null
// source, list or button still closes the open panel before the method returns.
void cVYRView3DWin::OpenMenuPanel(Uint32 layout, cIKWWin* source, Uint32 button,
                                  cVYRWinButtonMenu* list, Uint32 panelId,
                                  std::array<Uint32, 2>* state)
{
    PopAllInputControls(false);
    // Read before CloseModalPanel resets the id. All panels opened here share kMenuPanelId, so
    // while one is up the button of another closes it and does not swap it; a further press opens
    // the new one.
    const bool same = mModalPanel && mModalPanelId == kMenuPanelId;
    CloseModalPanel();
    cIKWWin* pressed = source ? source->GetChildByID(button) : nullptr;
    if (same || !list || !pressed)
        return;
    cKWRefPtr<cIKWWin> panel = _LoadChildWindow(layout, panelId);
    if (!panel)
        return;
    list->SetItemMetrics(kButtonsMenuCell, kButtonsMenuCell, kButtonsMenuSpacing);
    list->SetNotifyTarget(this);
    KWPoint size{};
    // An empty list still takes one row: 0 items give 1 row, 4 give 4, and 20 give 6 with the rest
    // reached by scrolling.
    list->GetSizeForRows(size, std::clamp<Uint32>(list->GetCount(), 1, kButtonsMenuPanelMaxRows));
    ButtonsGiveBalloon(*list, GetWinMgr(), GetWinMgrContext());

    // The list takes the panel's client rectangle, and the panel keeps its margins round it.
    KWRect client{0, 0, panel->GetWidth(), panel->GetHeight()};
    // Only a window with this interface can report a client rectangle. For others the whole window
    // counts as client, and the margins come out as 0.
    cKWRefPtr<cIKWWinGen> gen;
    if (panel->QueryInterface(kKWWinGenIID, gen.AsPPVoid()) && gen)
        gen->GetClientRect(client);
    // The margins of the loaded layout are added to the size of the list. A panel 200 wide with a
    // client area from 10 to 180 and a list 44 wide becomes 44 + 10 + 20 = 74 wide.
    const Sint32 width = size.x + client.left + (panel->GetWidth() - client.right);
    const Sint32 height = size.y + client.top + (panel->GetHeight() - client.bottom);
    // Above the pressed button and the control bar, centred over the button, inside the view;
    // the button stays clear for the press that closes the menu.
    KWRect place{}, mine{}, bar{};
    // Screen areas share one origin, so subtracting the view's own corner turns the others into
    // positions inside the view, which SetArea on a child needs.
    pressed->GetScreenArea(place);
    GetScreenArea(mine);
    if (mUIRoot)
        mUIRoot->GetScreenArea(bar);
    // Without a control bar the bottom of the view takes its place.
    const Sint32 barTop = mUIRoot ? bar.top - mine.top : GetHeight();
    const Sint32 below = std::min(place.top - mine.top, barTop) - kButtonsMenuMargin;
    const Sint32 centre = (place.left + place.right) / 2 - mine.left;
    // In a view 800 wide, a menu 100 wide over a button centred at 20 moves from -30 to 0, and
    // over one at 790 from 740 to 700. The inner max keeps the upper bound from dropping below 0,
    // which std::clamp does not permit; a menu wider than the view starts at its left edge.
    const Sint32 left = std::clamp(centre - width / 2, 0, std::max(GetWidth() - width, 0));
    // A menu too tall for the space starts at the top of the view and reaches further down than
    // intended for the others.
    const Sint32 top = std::max(below - height, 0);
    panel->SetArea(left, top, left + width, top + height);
    list->SetArea(client.left, client.top, client.left + size.x, client.top + size.y);
    list->SetID(kButtonsMenuListId);
    panel->AddChild(list);
    list->Init();
    list->Show();

    _KeepKeysInView(panel.get());
    panel->AddMsgFilter(this);
    panel->SetFlag(kKWWinFlagSortable, true);
    panel->BringToFront();
    panel->Show();
    // The slot is filled only now, so every early return above leaves it empty.
    mModalPanel = panel;
    mModalPanelId = kMenuPanelId;
    // Kept until the menu closes, when the state is written back through it; the array must
    // outlive the panel.
    mModalPanelState = state;
    _TellTutorialOfMenu(list);
    if (!state)
        return;
    // Restores the view of the list and the marked item only. No tool is started from the old
    // choice here, unlike in _OpenItemMenu.
    list->ScrollTo(static_cast<Sint32>((*state)[0]));
    list->SelectByID((*state)[1]);
}

void cVYRView3DWin::CloseModalPanel()
{
    // A menu opened from the panel goes with it; the item menu panel opens none, and the
    // emergency panel open beside it stays.
    if (mModalPanel && mModalPanelId != kMenuPanelId)
        CloseSecondModalPanel();
    // Comes before the take-down, while the list can still be found in the panel.
    ButtonsSaveMenuState(mModalPanel.get(), mModalPanelState);
    ButtonsTakeDown(mModalPanel, this);
    mModalPanelId = 0;
    mModalPanelState = nullptr;
}

// Safe to repeat: with an empty slot nothing is saved or taken down, and the id and state are
// merely cleared again.
void cVYRView3DWin::CloseSecondModalPanel()
{
    ButtonsSaveMenuState(mSecondModalPanel.get(), mSecondModalPanelState);
    ButtonsTakeDown(mSecondModalPanel, this);
    mSecondModalPanelId = 0;
    mSecondModalPanelState = nullptr;
}

// Clicks

void cVYRView3DWin::_OnButtonClick(cIKWWin* source, Uint32 button)
{
    // The panel handlers read the button from word2 of a message, so the click is packed into one
    // for them.
    const KWWinMsg msg{kKWWinMsgNotify, kKWWinBtnMsgClicked, button, 0};
    for (const auto& entry : kButtonsCommands)
        if (entry.button == button)
        {
            if (button == kButtonsRestore)
                KWPlayUISound(kButtonsRestoreSound);
            if (button == kButtonsPipes)
                CloseSecondModalPanel();
            // Without a command server just the buttons that show or hide the panels still work,
            // by toggling them directly; the others do nothing, yet the press counts as handled.
            if (cIKWCommandServer* commands = KWGetCachedCommandServer())
                commands->ExecuteCommand(entry.command, nullptr, nullptr);
            else if (button == kButtonsRestore || entry.command == 0x6a935e3f)
                SetControlPanelHidden(!mControlPanelHidden);
            return;
        }
    for (const auto& entry : kButtonsModalPanels)
        if (entry.button == button)
        {
            OpenModalPanel(entry.layout, entry.panel, source, button);
            // Runs after the panel is up, as the day and night buttons to be marked may be in it.
            _CheckDayNightButtons();
            return;
        }
    for (const Uint32 dayNight : kButtonsDayNight)
        if (dayNight == button)
        {
            SetDayNightButton(button);
            return;
        }
    if (button == kButtonsSignPanelButton)
    {
        OpenSecondModalPanel(kButtonsSignPanelLayout, kButtonsSignPanel, source, button);
        cKWRefPtr<cIKWWinBtn> shown;
        // The same press closes the panel if it was already open, so the slot may be empty here
        // and there is nothing to mark.
        if (mSecondModalPanel &&
            mSecondModalPanel->FindWindowByIDAs(kButtonsSignsToggle, kKWWinBtnIID,
                                                shown.AsPPVoid()) &&
            shown)
            shown->SetChecked(VYRAreSignsVisible());
        return;
    }
    if (ButtonsListed(kButtonsBuildPanel, button))
    {
        _OnBuildPanelButton(source, msg);
        return;
    }
    if (ButtonsListed(kButtonsGodPanel, button))
    {
        _OnGodPanelButton(source, msg);
        return;
    }
    if (ButtonsListed(kButtonsExclusivePanels, button))
    {
        ShowExclusivePanel(button);
        return;
    }
    if (button == kButtonsPowerLines)
    {
        CloseSecondModalPanel();
        PushNetworkTool(kButtonsPowerLineNetwork);
        return;
    }
    if (ButtonsListed(kButtonsGraphs, button))
    {
        // The tract panel steps aside for the graph, but not while exclusive panels are barred.
        if (!mNoExclusivePanel && mTractController && mTractController->IsVisible())
            mTractController->Hide();
        // The panel is requested first and the demand graph chosen in it afterwards; all four
        // buttons lead to the same graph.
        ShowExclusivePanel(kVYRExclusiveGraphPanel);
        if (mGraphController)
            mGraphController->ShowGraph(kVYRGraphDemandGraph);
        return;
    }
    // Asked before the disaster, emergency, dispatch and mission buttons, so whatever it accepts
    // does not reach them.
    if (_OnSituationButton(button))
        return;
    if (button == kButtonsDisasterMenu)
    {
        cKWRefPtr<cVYRWinButtonMenu> list;
        list.Attach(VYRBuildItemMenu(kButtonsDisasterGroup, kButtonsDisasterToolClass, 0,
                                     kButtonsNameKeyProperty));
        // No state array is given, so the scroll row and choice of this menu are not carried over
        // to its next opening.
        OpenMenuPanel(kButtonsDisasterMenuLayout, source, button, list.get(),
                      kButtonsDisasterMenuPanel, nullptr);
        return;
    }
    if (button == kButtonsEmergencyPanelButton)
    {
        OpenSecondModalPanel(kButtonsEmergencyPanelLayout, kButtonsEmergencyPanel, source, button);
        return;
    }
    for (const auto& dispatch : kButtonsDispatch)
        if (dispatch.button == button)
        {
            PushDispatchTool(dispatch.dispatchKind);
            return;
        }
    if (ButtonsListed(kButtonsMissionButtons, button))
    {
        _OnMissionPanelButton(source, msg);
        return;
    }
    // The last stop. Its result is ignored, so a button that no table knows is quietly passed
    // over.
    _OnBuildingMenuButton(source, button);
}

void cVYRView3DWin::_OnMissionPanelButton(cIKWWin* source, const KWWinMsg& msg)
{
    const Uint32 button = static_cast<Uint32>(msg.word2);
    auto* situations =
        VYRGetCachedCitySubsystemAs<cIVYRCitySituationManager>(kVYRSubsystemCitySituationManager);
    // Finds the offer markers' switch, but only while the mission panel is the open one. It fails
    // after a press that has just closed the panel, and callers then leave the markers as they
    // are.
    const auto toggle = [this](cKWRefPtr<cIKWWinBtn>& out)
    {
        return mModalPanel && mModalPanelId == kButtonsMissionPanel &&
               mModalPanel->FindWindowByIDAs(kButtonsOfferMarkersToggle, kKWWinBtnIID,
                                             out.AsPPVoid()) &&
               out;
    };
    switch (button)
    {
        case kButtonsVehicleMenu:
        case kButtonsAircraftMenu:
        case kButtonsWatercraftMenu:
        {
            const eVYRCitySubsystem which =
                button == kButtonsVehicleMenu    ? kVYRSubsystemVehicleManager
                : button == kButtonsAircraftMenu ? kVYRSubsystemAircraftManager
                                                 : kVYRSubsystemWatercraftManager;
            const Uint32 notice = button == kButtonsVehicleMenu    ? kButtonsNoVehicleText
                                  : button == kButtonsAircraftMenu ? kButtonsNoAircraftText
                                                                   : kButtonsNoWatercraftText;
            _OpenVehicleMenu(source, button,
                             VYRGetCachedCitySubsystemAs<cIVYRAutomataManager>(which), notice,
                             nullptr);
            return;
        }
        case kButtonsMissionPanelButton:
        {
            // The panel is rebuilt at each opening, so its switch is set from the situation
            // manager; a press on the switch carries the value the other way.
            OpenModalPanel(kButtonsMissionPanelLayout, kButtonsMissionPanel, source, button);
            cKWRefPtr<cIKWWinBtn> shown;
            if (situations && toggle(shown))
                shown->SetChecked(situations->GetShowOfferMarkers());
            return;
        }
        case kButtonsOfferMarkersToggle:
        {
            cKWRefPtr<cIKWWinBtn> shown;
            // The button has already changed its own check mark by the click, so its state is read
            // as the new setting, not inverted.
            if (situations && toggle(shown))
                situations->SetShowOfferMarkers(shown->IsChecked());
            return;
        }
        default:
            // The resident in the street rides along with a carrier the player picks.
            if (button == kVYRCommandStreetPellRide)
                VYRStartStreetPellRide();
            return;
    }
}

void cVYRView3DWin::_OpenVehicleMenu(cIKWWin* source, Uint32 button, cIVYRAutomataManager* manager,
                                     Uint32 notice, std::array<Uint32, 2>* state)
{
    // Each menu's id is its own, so its button closes it again.
    const Uint32 menuId = button + kButtonsVehicleMenuOffset;
    const cKWRefPtr<cVYRWinButtonMenu> list = _CollectDrivableItems(manager, notice);
    _OpenItemMenu(menuId, source, button, list.get(), kButtonsVehicleMenuFrame, state);
}

cKWRefPtr<cVYRWinButtonMenu> cVYRView3DWin::_CollectDrivableItems(cIVYRAutomataManager* manager,
                                                                  Uint32 notice)
{
    cKWRefPtr<cVYRWinButtonMenu> list(new cVYRWinButtonMenu());
    auto* situations =
        VYRGetCachedCitySubsystemAs<cIVYRCitySituationManager>(kVYRSubsystemCitySituationManager);
    // The list is returned empty, not null, so the menu still opens, one row high.
    if (!manager || !situations)
        return list;
    for (const sVYRAutomatonTemplateRecord& record : manager->GetTemplates())
    {
        const cIKWPropertyHolder* set =
            record.mExemplar ? record.mExemplar->GetPropertySet() : nullptr;
        // Templates that do not carry the property are not meant for the player and get no item.
        if (!set || !set->HasProperty(kButtonsDrivableProperty))
            continue;
        cPXString name, description;
        if (!ButtonsItemText(set, kButtonsNameKeyProperty, kButtonsNameProperty, nullptr, name))
            continue;
        // The result is ignored on purpose of the flow here: a vehicle needs a name to be listed,
        // but not a description.
        ButtonsItemText(set, kButtonsTextKeyProperty, kButtonsTextProperty, nullptr, description);
        const Uint32 id = record.mKey.instance;
        // Both stay 0 when the exemplar lacks the property, which makes the item free of cost and
        // lets the icon lookup go on with 0.
        Uint32 icon = 0, cost = 0;
        // A vehicle whose kind a mission waits for shows its own icon.
        if (!situations->IsSourceKind(record.mOccupantGroupId) ||
            !GetPropertyUint32(set, kButtonsOfferedIconProperty, icon))
            GetPropertyUint32(set, kButtonsIconProperty, icon);
        GetPropertyUint32(set, kButtonsCostProperty, cost);
        // Offered only where the city can hand one over; otherwise shown with the reason.
        const bool available = situations->CanDriveKinds({record.mOccupantGroupId});
        if (!available)
        {
            cPXString reason;
            cVYRLocalizedString::Load(reason, kButtonsTextGroup, notice, nullptr);
            ButtonsAppendNotice(description, reason);
        }
        cKWRefPtr<cVYRButtonMenuItem> item(new cVYRButtonMenuItem());
        item->command = kVYRDrivableToolClass;
        item->enabled = available;
        item->id = id;
        item->name = name;
        item->description = description;
        item->cost = cost;
        cKWRefPtr<cIKWBitmap> image;
        image.Attach(LoadLayoutImage(kButtonsIconGroup, icon));
        if (image)
        {
            image->SetColorKey(image->MakeColor(255, 0, 255));
            item->image = image;
        }
        list->AddItem(item.get());
    }
    return list;
}

// Returns whether the button belongs to a building menu, also when the press only closed it. A
// city without the ordinance simulator counts as having the ordinance off.
bool cVYRView3DWin::_OnBuildingMenuButton(cIKWWin* source, Uint32 button)
{
    sBuildingMenu menu;
    auto* ordinances =
        VYRGetCachedCitySubsystemAs<cIVYROrdinanceSimulator>(kVYRSubsystemOrdinanceSimulator);
    if (!GetBuildingMenu(button, ordinances && ordinances->IsOrdinanceOn(kButtonsWideningOrdinance),
                         menu))
        return false;
    // _OpenItemMenu would close the menu too, but testing here spares collecting all the buildings
    // for a list that would be dropped.
    if (mSecondModalPanelId == button)
    {
        CloseSecondModalPanel();
        return true;
    }
    const cKWRefPtr<cVYRWinButtonMenu> list = _CreateBuildingMenuList(menu);
    // Saved state 0 stands for none and must not be turned into an index; it becomes a null
    // pointer.
    _OpenItemMenu(button, source, button, list.get(), menu.frame,
                  menu.savedState != 0 ? &mMenuStates[menu.savedState - 1] : nullptr);
    return true;
}

// Items come in a fixed order: those of valueA, those of valueB, then the buildings sorted by key.
// The first two kinds start the network tool and the zone tool.
cKWRefPtr<cVYRWinButtonMenu> cVYRView3DWin::_CreateBuildingMenuList(const sBuildingMenu& menu)
{
    cKWRefPtr<cVYRWinButtonMenu> list(new cVYRWinButtonMenu());
    if (menu.valueA != 0)
        VYRCollectMenuItems(*list, kButtonsItemKind, kButtonsNetworkToolKind, menu.valueA, 0);
    if (menu.valueB > 0)
        VYRCollectMenuItems(*list, kButtonsItemKind, kButtonsZoneToolKind,
                            static_cast<Uint32>(menu.valueB), 0);
    // A multimap, so buildings with equal keys all stay, in the order they were found. A plain map
    // would drop all but the first.
    std::multimap<Uint64, cKWRefPtr<cVYRButtonMenuItem>> buildings;
    _CollectBuildingItems(menu.include, menu.exclude, buildings);
    for (const auto& [key, item] : buildings)
        list->AddItem(item.get());
    return list;
}

void cVYRView3DWin::_CollectBuildingItems(const std::vector<Uint32>& include,
                                          const std::vector<Uint32>& exclude,
                                          std::multimap<Uint64, cKWRefPtr<cVYRButtonMenuItem>>& out)
{
    const auto* buildings = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
        kVYRSubsystemBuildingDevelopmentSimulator);
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRLotConfigurationManager>(
        kVYRSubsystemLotConfigurationManager);
    auto* civic = VYRGetCachedCitySubsystemAs<cIVYRCivicBuildingSimulator>(
        kVYRSubsystemCivicBuildingSimulator);
    const auto* traffic =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
    cKWPersistResourceManagerPtr resources;
    // These three are needed for any item at all. The civic and traffic simulators may be missing;
    // the checks that use them are then skipped or find nothing.
    if (!buildings || !lots || !resources)
        return;
    std::vector<Uint32> ids;
    buildings->ListBuildingIds(ids);
    const cKWRefPtr<cVYRCityInfoTokens> tokens(new cVYRCityInfoTokens());
    tokens->Init();
    // The building records keep no flags word, so no building is kept off the menus by it.
    for (Uint32 id : ids)
    {
        cKWPersistResourceKey key;
        cKWRefPtr<cIKWExemplar> exemplar;
        if (!buildings->GetBuildingKey(id, key) ||
            !resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) || !exemplar)
            continue;
        const cIKWPropertyHolder* set = exemplar->GetPropertySet();
        std::vector<Uint32> groups;
        GetPropertyUint32Array(set, kButtonsGroupsProperty, groups);
        // One matching include group is enough, and one matching exclude group outweighs it.
        if (!ButtonsAnyOf(groups, include) || ButtonsAnyOf(groups, exclude))
            continue;
        Uint32 lot = 0;
        // The item places a lot, so a building without one, or whose lot the manager does not
        // know, would have nothing to start.
        if (!GetPropertyUint32(set, kButtonsLotProperty, lot) || lot == 0 ||
            !lots->GetLotConfiguration(lot))
            continue;
        // The texts may name numbers of the building's own exemplar.
        auto* context = const_cast<cIKWPropertyHolder*>(set);
        // One token object serves all buildings, so the resolver is pointed at this exemplar for
        // its two texts only. It is withdrawn below before the loop can continue, so that it does
        // not outlast the building it refers to.
        tokens->SetResolver(&VYRFormatPropertyToken, context, true);
        cPXString name, description;
        const bool named = ButtonsItemText(set, kButtonsNameKeyProperty, kButtonsNameProperty,
                                           tokens.get(), name) &&
                           ButtonsItemText(set, kButtonsTextKeyProperty, kButtonsTextProperty,
                                           tokens.get(), description);
        tokens->SetResolver(&VYRFormatPropertyToken, context, false);
        if (!named)
            continue;
        Uint32 order = 0, cost = 0, icon = 0;
        GetPropertyUint32(set, kButtonsOrderProperty, order);
        GetPropertyUint32(set, kButtonsCostProperty, cost);
        GetPropertyUint32(set, kButtonsIconProperty, icon);

        bool enabled = true;
        bool shown = true;
        Uint32 tag = 0;
        // A unique building that already stands is disabled first, and the later checks require an
        // enabled item. Neither an unlocking record nor mUnlockAll therefore brings it back.
        if (GetPropertyUint32(set, kButtonsUniqueProperty, tag) && civic &&
            civic->HasUniqueTag(tag))
        {
            cPXString notice;
            cVYRLocalizedString::Load(notice, kButtonsTextGroup, kButtonsUniqueText, nullptr);
            ButtonsAppendNotice(description, notice);
            enabled = false;
        }
        bool recorded = false;
        if (enabled && GetPropertyBool(set, kButtonsRecordedProperty, recorded) && recorded)
        {
            // Locked until a record says otherwise: with no civic simulator or no record the item
            // is shown disabled, without a notice.
            enabled = false;
            if (const cVYRCivicBuildingRecord* record =
                    civic ? civic->GetBuildingRecord(id) : nullptr)
            {
                if (record->status & kButtonsRecordUnlocked)
                    enabled = true;
                else
                    ButtonsAppendNotice(description, record->text);
                if (record->status & kButtonsRecordHidden)
                    shown = false;
            }
            // Overrides both the lock and the hiding, but only for buildings that depend on a
            // record.
            if (mUnlockAll)
                enabled = shown = true;
        }
        Uint8 terminal = 0;
        if (enabled && traffic && GetPropertyUint8(set, kButtonsTerminalProperty, terminal) &&
            traffic->GetFerryTerminalCount(terminal) >= kButtonsTerminalLimit)
            enabled = false;
        if (!shown)
            continue;

        cKWRefPtr<cVYRButtonMenuItem> item(new cVYRButtonMenuItem());
        item->command = kVYRPlopToolClass;
        // The plop tool places the building's lot.
        item->id = lot;
        item->name = name;
        item->description = description;
        item->cost = cost;
        item->enabled = enabled;
        cKWRefPtr<cIKWBitmap> image;
        image.Attach(LoadLayoutImage(kButtonsIconGroup, icon));
        if (image)
        {
            image->SetColorKey(image->MakeColor(255, 0, 255));
            item->image = image;
        }
        // The map sorts by the key made of cost and order, so the sequence in which the simulator
        // lists the buildings matters only between equal keys.
        out.emplace(BuildingMenuKey(cost, order), item);
    }
}

// Recognises just the plop tool in lot mode and the zoning tool. Any other tool, or none, gives
// false, so an item that starts a network counts as not current.
bool cVYRView3DWin::_IsToolCurrent(Uint32 toolClass, Uint32 toolType)
{
    cVYRViewInputControl* current = GetCurrentInputControl();
    if (const auto* plop = dynamic_cast<const cVYRPlopTool*>(current))
        return toolClass == kVYRPlopToolClass && plop->GetMode() == cVYRPlopTool::kModeLot &&
               plop->GetLotConfigurationId() == toolType;
    if (const auto* zoning = dynamic_cast<const cVYRZoningTool*>(current))
        return toolClass == kButtonsZoneToolKind && zoning->GetZoneKind() == toolType;
    return false;
}

// The three variants differ in the kind of items they gather and in the frame picture; this one
// and _OpenKindMenuB share a picture.
void cVYRView3DWin::_OpenKindMenuA(cIKWWin* source, Uint32 button, Uint32 menuId, Uint32 toolKind,
                                   std::array<Uint32, 2>* state)
{
    _OpenKindMenu(kButtonsBrushItemKind, kButtonsBrushMenuFrame, source, button, menuId, toolKind,
                  state);
}

void cVYRView3DWin::_OpenKindMenuB(cIKWWin* source, Uint32 button, Uint32 menuId, Uint32 toolKind,
                                   std::array<Uint32, 2>* state)
{
    _OpenKindMenu(kButtonsPlacementItemKind, kButtonsBrushMenuFrame, source, button, menuId,
                  toolKind, state);
}

void cVYRView3DWin::_OpenKindMenuC(cIKWWin* source, Uint32 button, Uint32 menuId, Uint32 toolKind,
                                   std::array<Uint32, 2>* state)
{
    _OpenKindMenu(kButtonsItemKind, kButtonsKindMenuFrame, source, button, menuId, toolKind, state);
}

void cVYRView3DWin::_OpenKindMenu(Uint32 kind, Uint32 framePicture, cIKWWin* source, Uint32 button,
                                  Uint32 menuId, Uint32 toolKind, std::array<Uint32, 2>* state)
{
    cKWRefPtr<cVYRWinButtonMenu> list;
    // The menu id has two uses: here it selects the items, and in _OpenItemMenu it identifies the
    // open menu. The list is built even when the press will only close the menu.
    list.Attach(VYRBuildItemMenu(kind, toolKind, menuId, 0));
    _OpenItemMenu(menuId, source, button, list.get(), framePicture, state);
}

void cVYRView3DWin::_OpenItemMenu(Uint32 menuId, cIKWWin* source, Uint32 button,
                                  cVYRWinButtonMenu* list, Uint32 framePicture,
                                  std::array<Uint32, 2>* state)
{
    // Another menu in the slot is closed and replaced; the same one is closed and stays closed.
    // The comparison comes before the close, which resets the id.
    if (mSecondModalPanel)
    {
        const bool same = mSecondModalPanelId == menuId;
        CloseSecondModalPanel();
        if (same)
            return;
    }
    cIKWWin* pressed = source ? source->GetChildByID(button) : nullptr;
    if (!list || !pressed)
        return;
    list->SetItemMetrics(kButtonsMenuCell, kButtonsMenuCell, kButtonsMenuSpacing);
    list->SetNotifyTarget(this);
    // At least one row even for an empty list, and the cap drops from 8 to 6 on a low view: 7
    // items take 7 rows in a view 900 high and 6 in one 600 high.
    Uint32 rows = std::clamp<Uint32>(list->GetCount(), 1, kButtonsMenuMaxRows);
    if (GetHeight() <= kButtonsMenuLowView)
        rows = std::min(rows, kButtonsMenuLowViewRows);
    KWPoint size{};
    list->GetSizeForRows(size, rows);

    ButtonsGiveBalloon(*list, GetWinMgr(), GetWinMgrContext());
    // Done before the saved choice is picked up again further down, since a tool started first
    // would be dropped here.
    PopAllInputControls(false);

    // The centre of the pressed button, in the view.
    KWRect place{}, mine{};
    pressed->GetScreenArea(place);
    GetScreenArea(mine);
    // A button from 300 to 344 on the screen, in a view that starts at 100, has its centre at (300
    // + 344) / 2 - 100 = 222.
    const Sint32 x = (place.left + place.right) / 2 - mine.left;
    const Sint32 y = (place.top + place.bottom) / 2 - mine.top;
    KWRect bar{};
    if (mUIRoot)
        mUIRoot->GetScreenArea(bar);
    const Sint32 barTop = mUIRoot ? bar.top - mine.top : GetHeight();

    const cKWRefPtr<cVYRWinButtonMenuFrame> frame(
        new cVYRWinButtonMenuFrame(GetWinMgr(), GetWinMgrContext()));
    frame->SetID(kButtonsMenuFrameId);
    AddChild(frame.get());
    frame->Init();
    cKWRefPtr<cIKWBitmap> picture;
    picture.Attach(LoadLayoutImage(kButtonsMenuFrameGroup, framePicture));
    // The pointer's ground is magenta, seen through so that the pressed button stays in sight.
    if (picture)
        picture->SetColorKey(picture->MakeColor(255, 0, 255));
    const auto& skin = kButtonsMenuFrameSkin;
    frame->SetFrameSkin(picture.get(), skin[0], skin[1], skin[2], skin[3], skin[4], skin[5],
                        skin[6]);
    // The frame is fitted round a list of this size, with its bottom limit 10 pixels above the
    // control bar. The content rectangle read below depends on this call.
    frame->LayoutAround(size.x, size.y, x, y, kButtonsMenuMargin, barTop - kButtonsMenuMargin);
    frame->BringToFront();
    frame->Show();
    mSecondModalPanel = frame.get();
    mSecondModalPanelId = menuId;

    KWRect content{};
    frame->GetContentRect(content);
    list->SetAreaRect(content);
    // Needed for saving: CloseSecondModalPanel looks the list up in the frame by this id.
    list->SetID(kButtonsMenuListId);
    frame->AddChild(list);
    list->Init();
    list->Show();
    frame->SetNotifyTarget(list);

    // A running tutorial allows only its task's item, and the player picks it himself.
    const bool filtered = _TellTutorialOfMenu(list);
    // Set after the old menu was closed, so its state went to its own array. The pointer is used
    // again at the close and must stay valid until then.
    mSecondModalPanelState = state;
    if (!state)
        return;
    // The saved row and item may no longer exist if the contents changed; the chosen item is
    // looked up again below and may be null.
    list->ScrollTo(static_cast<Sint32>((*state)[0]));
    list->SelectByID((*state)[1]);
    if (filtered)
        return;
    const cVYRButtonMenuItem* item = list->GetSelectedItem();
    if (!item)
        return;
    // Reopening a menu takes up its last tool again. An item that has become disabled, or whose
    // tool is already in hand, loses its mark instead.
    if (item->IsEnabled() && !_IsToolCurrent(item->GetCommand(), item->GetID()))
        SelectTool(item->GetCommand(), item->GetID(), false);
    else
        list->ClearSelection();
}

// True only while a tutorial runs, which tells _OpenItemMenu not to start the saved item's tool.
bool cVYRView3DWin::_TellTutorialOfMenu(cVYRWinButtonMenu* list)
{
    auto* tutorial = VYRGetCachedCitySubsystemAs<cIVYRTutorialSystem>(kVYRSubsystemTutorialSystem);
    if (!tutorial || !tutorial->IsTutorialRunning())
        return false;
    // The tutorial learns of the list first, so that the refresh that follows can take it into
    // account.
    tutorial->OnItemMenuShown(static_cast<IVYRWinButtonMenu*>(list));
    // The task's buttons are walked again, now with the new menu among them.
    tutorial->RefreshWindowStates();
    return true;
}

void cVYRView3DWin::_OnBuildPanelButton(cIKWWin* source, const KWWinMsg& msg)
{
    const auto button = static_cast<Uint32>(msg.word2);
    // This button has no row in kButtonsZoneMenus: it starts zoning of kind 0 directly, while the
    // other three open their menus.
    if (button == 0x30)
        PushZoneTool(0);
    for (const auto& zone : kButtonsZoneMenus)
        if (zone.button == button)
            _OpenKindMenuC(source, button, zone.menu, kButtonsZoneToolKind,
                           &mMenuStates[zone.state - 1]);
}

// The God panel

void cVYRView3DWin::_PlayGodClick()
{
    // There are five sounds, so zoom 5 and above use the one at index 4. The comparison is
    // unsigned, which sends a negative zoom to the last sound as well instead of before the array.
    const Uint32 zoom = std::min<Uint32>(GetZoom(), std::size(kButtonsGodSounds) - 1);
    KWPlayUISound(kButtonsGodSounds[zoom]);
}

void cVYRView3DWin::_OnGodPanelButton(cIKWWin* source, const KWWinMsg& msg)
{
    const auto button = static_cast<Uint32>(msg.word2);
    cITRNTerrain* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    switch (button)
    {
        // 0x0aa44504 runs command 3 and 0x0aa44505 runs command 3 + 1 = 4.
        case 0x0aa44504:
        case 0x0aa44505:
            // The whole land raised or lowered by its step is the terrain commands' own work.
            RunTerrainCommand(kButtonsRaiseAllCommand + (button == 0x0aa44505 ? 1 : 0));
            return;
        // 0x0aa44502 runs command 5 and 0x0aa44503 runs command 5 + 1 = 6.
        case 0x0aa44503:
        case 0x0aa44502:
            // The command clicks before it runs.
            RunTerrainCommand(kButtonsErosionCommand + (button == 0x0aa44503 ? 1 : 0));
            return;
        case 0x4a551a6b:
            // The panel closes even when there is no terrain to work on.
            CloseModalPanel();
            if (terrain)
                terrain->Reconcile(true, true, true);
            return;
        case 0x0a32ddd2:
        case 0x899231e6:
            CloseSecondModalPanel();
            // The terrain offers no tool setting 6, so these two open no brush tool.
            return;
        case 0xea32dde5:
        case 0xea32ddbb:
        case 0x4a32ddc7:
            CloseSecondModalPanel();
            PushFootprintTool(button == 0xea32dde5   ? 0x4a524342
                              : button == 0xea32ddbb ? 0xea33e2fd
                                                     : 0x0a33e37b,
                              false);
            return;
        // This button and 0x8991ee08 load different layouts under one panel id, so either of them
        // closes the panel the other opened.
        case 0x49e95d2b:
            OpenModalPanel(0xe9923283, 0x49923239, source, button);
            return;
        case 0x8991ee08:
            OpenModalPanel(0x09923283, 0x49923239, source, button);
            return;
        // Both buttons open the same panel, whose id is also that of the last row of
        // kButtonsModalPanels; any of the three closes it when it is open.
        case 0x36:
        case 0x8a32dddb:
            OpenModalPanel(0xaaa44448, 0xca35cbed, source, button);
            return;
        default:
            // The remaining buttons open menus. One without a row here falls through without
            // effect.
            for (const auto& menu : kButtonsGodMenus)
                if (menu.button == button)
                {
                    if (menu.brushes)
                        _OpenKindMenuA(source, button, menu.menu, kButtonsBrushToolKind,
                                       &mMenuStates[menu.state - 1]);
                    else
                        _OpenKindMenuB(source, button, menu.menu, kButtonsPlacementToolKind,
                                       &mMenuStates[menu.state - 1]);
                }
            return;
    }
}
