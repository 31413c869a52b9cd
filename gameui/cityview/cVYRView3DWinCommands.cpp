/*
 * Turns the city view's commands, from keys, menus, links or scripts, into tools, dialogs,
 * simulator changes and camera moves. DoCommand tries _DoOtherCommand and _DoSignCommand first,
 * then its own zoning, network, panel, save and tool branches, and last the camera table. Tools
 * chosen by class and type go through SelectTool, which lets _SelectTool push an input control and
 * then sets the view level that the tool wants. Constant tables map command ids to tool types, so
 * a new command usually needs a row in kView3DCommands and one in the table that handles it. Many
 * tools need an established city, and without one their commands are accepted but do nothing.
 */
#include "advisors/cIVYR24HourClock.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRAnimationTickManager.h"
#include "app/cIVYRApp.h"
#include "audio/radio/cVYRAudioOptionsDialog.h"
#include "automata/cIVYRAutomataManager.h"
#include "automata/cIVYRCitySituationManager.h"
#include "automata/managers/sVYRAutomatonTemplateRecord.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRZoneManager.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCommandServer.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWCommandParameters.h"
#include "framework/cKWMessage.h"
#include "gameui/cityview/cVYRView3DWin.h"
#include "gameui/panels/cVYRChoiceDialog.h"
#include "gameui/panels/dialogs/cVYROptionsDialog.h"
#include "gameui/pictures/cVYRPhotoAlbumDialog.h"
#include "gameui/pictures/cVYRWinSnapshotFrame.h"
#include "gameui/query/cVYRQueryTool.h"
#include "gameui/tools/cVYRDemolishTool.h"
#include "gameui/tools/cVYRFloraBrushTool.h"
#include "gameui/tools/cVYRPlopTool.h"
#include "gameui/tools/cVYRTerrainBrushTool.h"
#include "gameui/tools/cVYRTerrainLevelTool.h"
#include "gameui/tools/cVYRZoningTool.h"
#include "render/cIVYR3DRender.h"
#include "render/decals/cIVYRDecalShadowList.h"
#include "simulation/cIVYRSimulator.h"
#include "terrain/cITRNTerrain.h"
#include "terrain/cITRNTerrainView.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "ui/winmgr/cKWKeyboardState.h"
#include "util/cKWVariant.h"
#include "web/dialogs/cVYRGraphicOptionsDialog.h"

#include <iterator>
#include <numbers>

namespace
{

// The view's command vocabulary, registered whole, with the arguments each takes.
const KWCommandRecord kView3DCommands[] = {
    {0x6a935c34, "ToggleGodPanel", ""},
    {0x6a935ca4, "ToggleMayorPanel", ""},
    {0x6a935ca8, "ToggleMyPellPanel", ""},
    {0x6a935cab, "ToggleOptionsPanel", ""},
    {0x6a935cad, "ZurSpeedPause", ""},
    {0x6a935cb0, "ZurSpeedSlow", ""},
    {0x6a935cb2, "ZurSpeedMedium", ""},
    {0x6a935cb5, "ZurSpeedFast", ""},
    {0x6a935cb7, "ZoomIn", ""},
    {0x6a935cba, "ZoomOut", ""},
    {0x6a935cbd, "Zoom0", ""},
    {0x6a935cbf, "Zoom1", ""},
    {0x6a935cc2, "Zoom2", ""},
    {0x6a935cc4, "Zoom3", ""},
    {0x6a935cc7, "Zoom4", ""},
    {0x2bcbd5f1, "Zoom5", ""},
    {0x6a935cc9, "RotateCW", ""},
    {0x6a935ccc, "RotateCCW", ""},
    {0x6a935cd5, "RotateLotCW", ""},
    {0x6a935cd1, "RotateLotCCW", ""},
    {0x6a935cd8, "ScrollLeft", ""},
    {0x2a9484da, "ScrollLeftOnce", ""},
    {0x2a948275, "ScrollLeftStop", ""},
    {0x6a935cdd, "ScrollUp", ""},
    {0x2a9484f2, "ScrollUpOnce", ""},
    {0x2a948272, "ScrollUpStop", ""},
    {0x6a935ce0, "ScrollRight", ""},
    {0x2a9484ff, "ScrollRightOnce", ""},
    {0x2a94826e, "ScrollRightStop", ""},
    {0x6a935ce2, "ScrollDown", ""},
    {0x2a94850b, "ScrollDownOnce", ""},
    {0x2a94826b, "ScrollDownStop", ""},
    {0x6a935ce5, "CenterOnCursor", ""},
    {0x6a935ce8, "ToggleGridVisibility", ""},
    {0x6a935cf1, "Cancel", ""},
    {0x6a935cf3, "QueryTool", ""},
    {0x6a935cf4, "TrafficQueryTool", ""},
    {0x6a935cf7, "ZoneLowResidentialTool", ""},
    {0x6a935d0b, "ZoneMediumResidentialTool", ""},
    {0x6a935d0e, "ZoneHighResidentialTool", ""},
    {0x6a935d11, "ZoneLowCommercialTool", ""},
    {0x6a935d17, "ZoneMediumCommercialTool", ""},
    {0x6a935d1a, "ZoneHighCommercialTool", ""},
    {0x6a935d1d, "ZoneAgriculturalTool", ""},
    {0x6a935d25, "ZoneMediumIndustrialTool", ""},
    {0x6a935d2b, "ZoneHighIndustrialTool", ""},
    {0x6a935d28, "ZoneLandfillTool", ""},
    {0x6a935d2e, "DeZoneTool", ""},
    {0x6a935d36, "DemolishTool", ""},
    {0x6a935d39, "DispatchFireTool", ""},
    {0xca935dbd, "DispatchPoliceTool", ""},
    {0x6a935dc0, "RoadTool", ""},
    {0x6a935dc2, "StreetTool", ""},
    {0x6a935dc5, "HighwayTool", ""},
    {0x6b730f78, "AvenueTool", ""},
    {0x6a935dc9, "PlaceBusStopTool", ""},
    {0x6a935dda, "RailTool", ""},
    {0x2b79e72b, "LightRailTool", ""},
    {0x6a935ddd, "PlacePassengerDepotTool", ""},
    {0x6a935ddf, "PlaceFreightDepotTool", ""},
    {0x2bfe11c9, "PlaceLightRailStationTool", ""},
    {0x6a935de3, "SubwayTool", ""},
    {0x6a935de6, "PlaceSubwayStationTool", ""},
    {0x6a935deb, "PowerLinesTool", ""},
    {0x6a935dee, "PipesTool", ""},
    {0x6a935df1, "PlaceSmallPoliceStationTool", ""},
    {0x6a935df4, "PlaceLargePoliceStationTool", ""},
    {0x2bfe0bea, "PlacePoliceKioskTool", ""},
    {0x6a935df7, "PlaceJailTool", ""},
    {0x6a935dfa, "PlaceSmallFireStationTool", ""},
    {0x6a935dfd, "PlaceLargeFireStationTool", ""},
    {0x6a935e0a, "PlaceClinicTool", ""},
    {0x6a935e0d, "PlaceHospitalTool", ""},
    {0x6a935e14, "PlaceElementarySchoolTool", ""},
    {0x6a935e11, "PlaceHighSchoolTool", ""},
    {0x6a935e17, "PlaceCollegeTool", ""},
    {0x2bfe1095, "PlaceFerryTerminalTool", ""},
    {0xec3e82f8, "PlaceLotTool", "lot:uint?"},
    {0x6a935e1e, "EnableDayOnly", ""},
    {0x6a935e21, "EnableNightOnly", ""},
    {0x6a935e27, "EnableDayAndNight", ""},
    {0x6a935e2a, "OpenPlayOptionsDialog", ""},
    {0x6a935e2d, "OpenGraphicOptionsDialog", ""},
    {0x6a935e34, "OpenAudioOptionsDialog", ""},
    {0x6a935e45, "OpenPhotoAlbumDialog", ""},
    {0x6a935e4b, "OpenSnapshotDialog", ""},
    {0x6a935e36, "SaveCity", "dontAsk:bool?"},
    {0x6a935e37, "SaveCityQuick", "dontAsk:bool?"},
    {0x6a935e39, "QuitCity", "dontAsk:bool?"},
    {0x6a935e3c, "QuitGame", "dontAsk:bool? save:bool?"},
    {0x6a935e3f, "ToggleUIVisibility", ""},
    {0x2a9496c9, "OpenCheatCodeDialog", ""},
    {0x2a94a04b, "ToggleTerrainContourDisplay", ""},
    {0x2a94a5b6, "OpenObliterateCityDialog", ""},
    {0x6aa9fe51, "SetExpandedToolTips", "on:bool?"},
    {0x0b980581, "SignTool", ""},
    {0x0b980587, "LabelTool", ""},
    {0x6b98058a, "ToggleSignsAndLabels", ""},
    {0xabcdee11, "DemolishSignsAndLabels", ""},
    {0x6a9391a0, "FullScreenRefresh", ""},
    {0x6a9753ea, "PauseAnimation", ""},
    {0x6a9753ed, "StepAnimation", ""},
    {0x6a9757c2, "RegionBitmapLoad", ""},
    {0xcab22c64, "AnimationRecorder", ""},
};

// The one command of the table that _AddCommandNotifications leaves out of the view's
// notifications.
constexpr Uint32 kView3DOpenCheatCodeDialog = 0x2a9496c9;
constexpr Uint32 kView3DDemolishTool = 0x6a935d36;
constexpr Uint32 kView3DQueryTool = 0x6a935cf3;
constexpr Uint32 kView3DTrafficQueryTool = 0x6a935cf4;
// The query tool's hover delay in milliseconds.
constexpr Uint32 kView3DQueryHoverDelay = 50;
// Tool classes say which branch of _SelectTool runs; the tool type passed along is then read in
// that branch's own way, as a zone kind, a brush id, a terrain command or a lot type.
constexpr Uint32 kView3DZoneToolClass = 0x4a2b2466;
constexpr Uint32 kView3DTerrainCommandClass = 0x6a5ac478;
// Both brush classes build the same terrain brush tool; this one passes true for its free
// argument, the next one false.
constexpr Uint32 kView3DFreeBrushToolClass = 0x4a2b2462;
constexpr Uint32 kView3DBrushToolClass = 0x8a313c52;
constexpr Uint32 kView3DDisasterToolClass = 0x4a2b2464;
constexpr Uint32 kView3DFloraToolClass = 0xea5ad08d;
// The terraforming panel's terrain commands: the ground's choice, the two shapings of the
// whole land, raising and lowering it by the terrain's step, erosion with data word 1 0 or 1,
// and the levelling tool.
constexpr Uint32 kView3DTerrainGroundCommand = 0;
constexpr Uint32 kView3DTerrainLevelPlateausCommand = 1;
constexpr Uint32 kView3DTerrainShapeShoresCommand = 2;
// Takes two command numbers: 3 raises the whole land and 4 lowers it.
constexpr Uint32 kView3DTerrainRaiseAllCommand = 3;
// Takes two command numbers: 5 sends data word 0 and 6 sends data word 1.
constexpr Uint32 kView3DTerrainErosionCommand = 5;
// Also the highest valid command; RunTerrainCommand ignores anything above it.
constexpr Uint32 kView3DTerrainLevelCommand = 7;
constexpr Uint32 kView3DNetworkToolClass = 0x4a2b2467;
// The network tool types of the menus and the network type each one lays.
constexpr std::pair<Uint32, Uint32> kView3DNetworkToolTypes[] = {
    {0x8c329937, 0},  {0x00000029, 1},  {0x00000031, 2},  {0xea6e379d, 3}, {0x2992f72c, 4},
    {0x00000032, 5},  {0x2b730c5b, 6},  {0x299237bf, 7},  {0x2b79e398, 8}, {0x4be099de, 9},
    {0x0be099c1, 10}, {0x2be099a9, 11}, {0x0be0998f, 12},
};
// Types of the second network tool kind, which takes the low 16 bits.
constexpr Uint32 kView3DNetworkPlacementBase = 0x6a470000;

// The zoning commands and the zone kind each one selects.
constexpr struct
{
    Uint32 id;
    // Passed to PushZoneTool as it stands, which refuses values from kVYRZoneTypeCount up. The
    // kinds are not contiguous: after 9 the table goes to 14, so a row's position cannot replace
    // this field.
    Uint32 kind;
} kView3DZoneCommands[] = {
    {0x6a935d2e, 0}, {0x6a935cf7, 1}, {0x6a935d0b, 2},  {0x6a935d0e, 3},
    {0x6a935d11, 4}, {0x6a935d17, 5}, {0x6a935d1a, 6},  {0x6a935d1d, 7},
    {0x6a935d25, 8}, {0x6a935d2b, 9}, {0x6a935d28, 14},
};

// The network commands and the network type each one lays.
constexpr struct
{
    Uint32 id;
    // Matched against the second value of kView3DNetworkToolTypes, so a type with no row there
    // makes its command do nothing.
    Uint32 type;
} kView3DNetworkCommands[] = {
    {0x6a935dc0, 0},  {0x6a935dda, 1},  {0x6a935dc5, 2},  {0x6a935dc2, 3}, {0x6a935dee, 4},
    {0x6a935deb, 5},  {0x6b730f78, 6},  {0x6a935de3, 7},  {0x2b79e72b, 8}, {0x8be098f4, 9},
    {0x4be098f7, 10}, {0x6be098fa, 11}, {0x4be098fd, 12},
};

// Zoning and demolishing belong to a city that has been founded.
bool View3DCityEstablished()
{
    // No city at all counts as not established, so callers need no null test of their own.
    const cIVYRCity* city = VYRGetCity();
    return city && city->IsEstablished();
}

// The building commands and the plop tool type each one selects.
constexpr std::pair<Uint32, Uint32> kView3DBuildingCommands[] = {
    {0x6a935dc9, 0x05000001}, {0x6a935de6, 0x05000002}, {0x6a935ddd, 0x6a8a358f},
    {0x6a935ddf, 0x6a3855d4}, {0x2bfe11c9, 0x4bafba9f}, {0x2bfe1095, 0x0b96ae64},
    {0x6a935df1, 0x69de426b}, {0x6a935df4, 0x01000005}, {0x2bfe0bea, 0x6bb942d7},
    {0x6a935df7, 0x01000003}, {0x6a935dfa, 0xa9dd1e4c}, {0x6a935dfd, 0x01000007},
    {0x6a935e0a, 0x2a2735a0}, {0x6a935e0d, 0xea273867}, {0x6a935e14, 0x89dd094e},
    {0x6a935e11, 0x4a2af441}, {0x6a935e17, 0x4a2829d1},
};
constexpr Uint32 kView3DPlaceLotTool = 0xec3e82f8;
// The emergency commands and the dispatch kind each one sends; the ground units need a city.
constexpr struct
{
    Uint32 id;
    Uint32 kind;
    // When true and the city is not established, the command is still taken as handled but no
    // dispatch tool is pushed.
    bool needsCity;
} kView3DDispatchCommands[] = {
    {0xca935dbd, 0, true},
    {0x6a935d39, 1, true},
    {0x8c0b0e46, 5, false},
    {0xec0b0e6a, 6, false},
};
constexpr Uint32 kView3DSpeedPause = 0x6a935cad;
// Slow, medium and fast, the speeds 0 to 2.
constexpr Uint32 kView3DSpeeds[] = {0x6a935cb0, 0x6a935cb2, 0x6a935cb5};
constexpr Uint32 kView3DCenterOnCursor = 0x6a935ce5;
constexpr Uint32 kView3DToggleGrid = 0x6a935ce8;
constexpr Uint32 kView3DToggleContour = 0x2a94a04b;
// The ground's height contour among the terrain's overlays.
constexpr Uint32 kView3DContourOverlay = 0x07f94205;
constexpr Uint32 kView3DEnableDayOnly = 0x6a935e1e;
constexpr Uint32 kView3DEnableNightOnly = 0x6a935e21;
constexpr Uint32 kView3DEnableDayAndNight = 0x6a935e27;
constexpr Uint32 kView3DOpenPlayOptions = 0x6a935e2a;
constexpr Uint32 kView3DOpenAudioOptions = 0x6a935e34;
constexpr Uint32 kView3DOpenGraphicOptions = 0x6a935e2d;
constexpr Uint32 kView3DCancel = 0x6a935cf1;
constexpr Uint32 kView3DQuitCity = 0x6a935e39;
constexpr Uint32 kView3DQuitGame = 0x6a935e3c;
constexpr Uint32 kView3DFullScreenRefresh = 0x6a9391a0;
constexpr Uint32 kView3DOpenPhotoAlbum = 0x6a935e45;
constexpr Uint32 kView3DOpenSnapshot = 0x6a935e4b;
constexpr Uint32 kView3DAnimationRecorder = 0xcab22c64;
constexpr Uint32 kView3DPauseAnimation = 0x6a9753ea;
constexpr Uint32 kView3DStepAnimation = 0x6a9753ed;

// Argument i as a boolean; one that is not there, as from a key or a link, is false.
bool View3DArgumentBool(const cKWCommandParameters* in, Uint32 index)
{
    // Three conditions must hold: there are parameters, the one at index converts to a boolean,
    // and that boolean is true. A value of another kind that does not convert therefore reads as
    // false.
    bool value = false;
    return in && in->GetParameter(index).GetBool(value) && value;
}

constexpr Uint32 kView3DToggleUIVisibility = 0x6a935e3f;
constexpr Uint32 kView3DSaveCity = 0x6a935e36;
constexpr Uint32 kView3DSaveCityQuick = 0x6a935e37;
// The panel toggle commands and their tab buttons.
constexpr std::pair<Uint32, Uint32> kView3DPanelToggles[] = {
    {0x6a935c34, 0x2988bc85},
    {0x6a935ca4, 0xc988bc79},
    {0x6a935ca8, 0x4988bc6a},
    {0x6a935cab, 0x8988bc94},
};

// The kinds of camera command that DoCommand's last switch knows. Several ids can share a kind and
// differ only in the numbers of their table row, as the six zoom levels do.
enum class eView3DCommand
{
    kNone,
    kZoomIn,
    kZoomOut,
    kZoomLevel,
    kRotateNext,
    kRotatePrevious,
    kScroll,
    kScrollOnce,
    kScrollStop,
};

struct sView3DCommand
{
    Uint32 id;
    eView3DCommand kind;
    // The meaning depends on kind: for kZoomLevel x is the level, from 0 to 5; for the two scroll
    // kinds x and y are a direction, with left and up negative. The other kinds ignore both.
    Sint32 x, y;
};

// What the view does itself; the other commands belong to the city screen's panels and tools.
constexpr sView3DCommand kView3DCameraCommands[] = {
    {0x6a935cb7, eView3DCommand::kZoomIn, 0, 0},
    {0x6a935cba, eView3DCommand::kZoomOut, 0, 0},
    {0x6a935cbd, eView3DCommand::kZoomLevel, 0, 0},
    {0x6a935cbf, eView3DCommand::kZoomLevel, 1, 0},
    {0x6a935cc2, eView3DCommand::kZoomLevel, 2, 0},
    {0x6a935cc4, eView3DCommand::kZoomLevel, 3, 0},
    {0x6a935cc7, eView3DCommand::kZoomLevel, 4, 0},
    {0x2bcbd5f1, eView3DCommand::kZoomLevel, 5, 0},
    {0x6a935cc9, eView3DCommand::kRotateNext, 0, 0},
    {0x6a935ccc, eView3DCommand::kRotatePrevious, 0, 0},
    {0x6a935cd8, eView3DCommand::kScroll, -1, 0},
    {0x6a935cdd, eView3DCommand::kScroll, 0, -1},
    {0x6a935ce0, eView3DCommand::kScroll, 1, 0},
    {0x6a935ce2, eView3DCommand::kScroll, 0, 1},
    {0x2a9484da, eView3DCommand::kScrollOnce, -1, 0},
    {0x2a9484f2, eView3DCommand::kScrollOnce, 0, -1},
    {0x2a9484ff, eView3DCommand::kScrollOnce, 1, 0},
    {0x2a94850b, eView3DCommand::kScrollOnce, 0, 1},
    {0x2a948275, eView3DCommand::kScrollStop, 0, 0},
    {0x2a948272, eView3DCommand::kScrollStop, 0, 0},
    {0x2a94826e, eView3DCommand::kScrollStop, 0, 0},
    {0x2a94826b, eView3DCommand::kScrollStop, 0, 0},
};

} // namespace

// Hands out the static table itself, so the pointer stays valid for the whole run and must not be
// freed; count receives the number of rows.
const KWCommandRecord* cVYRView3DWin::GetCommandTable(Uint32& count)
{
    count = static_cast<Uint32>(std::size(kView3DCommands));
    return kView3DCommands;
}

void cVYRView3DWin::_AddCommandNotifications()
{
    // Inserts into the view's notification set one id at a time, so a row added to kView3DCommands
    // is picked up here with no further change.
    for (const KWCommandRecord& command : kView3DCommands)
        if (command.id != kView3DOpenCheatCodeDialog)
            mNotifications.insert(command.id);
}

void cVYRView3DWin::_RegisterCommands(bool on)
{
    // The server may be missing, for instance while the program starts or ends; then neither
    // registering nor unregistering happens.
    cIKWCommandServer* commands = KWGetCachedCommandServer();
    if (!commands)
        return;
    // Both directions pass the same table and count, so what was registered is exactly what is
    // taken back.
    if (on)
        commands->RegisterCommands(kView3DCommands,
                                   static_cast<Uint32>(std::size(kView3DCommands)));
    else
        commands->UnregisterCommands(kView3DCommands,
                                     static_cast<Uint32>(std::size(kView3DCommands)));
}

void cVYRView3DWin::PushZoneTool(Uint32 zoneKind)
{
    // Guards the tool against kinds that do not exist, since the value can come straight from a
    // menu's tool type.
    if (zoneKind >= kVYRZoneTypeCount)
        return;
    const cKWRefPtr<cVYRViewInputControl> tool(new cVYRZoningTool(zoneKind));
    PushInputControl(tool.get(), 2);
}

void cVYRView3DWin::PushFootprintTool(Uint32 brushId, bool free)
{
    const cKWRefPtr<cVYRViewInputControl> tool(new cVYRTerrainBrushTool(brushId, free));
    PushInputControl(tool.get(), 2);
}

// Returns a reference to one program-wide slot, which is null until someone assigns a function
// through it. That lets the code that builds network tools be plugged in from outside, while
// PushNetworkTool only calls what it finds.
cVYRView3DWin::tNetworkToolMaker& cVYRView3DWin::NetworkToolMaker()
{
    static tNetworkToolMaker maker = nullptr;
    return maker;
}

// A slot separate from NetworkToolMaker's, though of the same type; _SelectTool uses it for types
// under kView3DNetworkPlacementBase.
cVYRView3DWin::tNetworkToolMaker& cVYRView3DWin::IntersectionToolMaker()
{
    static tNetworkToolMaker maker = nullptr;
    return maker;
}

void cVYRView3DWin::PushNetworkTool(Uint32 networkType, Uint32 mode)
{
    const tNetworkToolMaker maker = NetworkToolMaker();
    // 12 is the highest network type in the tables above. A maker that was not assigned is a quiet
    // no-op, like a type out of range.
    if (networkType > 12 || !maker)
        return;
    // The maker may decline by returning null, and then nothing is pushed and the current tool
    // stays.
    const cKWRefPtr<cVYRViewInputControl> tool(maker(networkType));
    if (tool)
        PushInputControl(tool.get(), mode);
}

void cVYRView3DWin::SelectTool(Uint32 toolClass, Uint32 toolType, bool closePanel)
{
    // A tool that was taken is used at its own view level: the pipes are laid below the ground.
    const cVYRViewInputControl* before = GetCurrentInputControl();
    // Whether a tool was taken is judged by comparing the current input control before and after
    // this call. If the branch pushed nothing, for example because there is no city, the pointers
    // are equal and the view level is left alone. Terrain commands are left out of that step even
    // when they push the levelling tool.
    _SelectTool(toolClass, toolType, closePanel);
    if (toolClass != kView3DTerrainCommandClass && GetCurrentInputControl() != before &&
        GetCurrentInputControl())
        SetViewLevel(ViewLevelWantedBy(toolClass, toolType));
}

void cVYRView3DWin::_SelectTool(Uint32 toolClass, Uint32 toolType, bool closePanel)
{
    // A tool picked from a menu closes the menu; a terrain command closes its panel.
    if (toolClass == kView3DZoneToolClass)
    {
        // The test comes before the menu is closed, so without an established city the menu stays
        // open and no tool is pushed.
        if (View3DCityEstablished())
        {
            if (closePanel)
                CloseSecondModalPanel();
            PushZoneTool(toolType);
        }
    }
    else if (toolClass == kView3DTerrainCommandClass)
    {
        if (closePanel)
            CloseModalPanel();
        RunTerrainCommand(toolType);
    }
    else if (toolClass == kView3DFreeBrushToolClass || toolClass == kView3DBrushToolClass)
    {
        // Brushes are chosen from an item menu, which the choice closes.
        if (closePanel)
            CloseSecondModalPanel();
        PushFootprintTool(toolType, toolClass == kView3DFreeBrushToolClass);
    }
    else if (toolClass == kView3DNetworkToolClass && View3DCityEstablished())
    {
        if (closePanel)
            CloseSecondModalPanel();
        // Translates the menu's type into a network type: 0x00000031 gives 2, which
        // PushNetworkTool then lays. Each menu type occurs once in the table, so running on after
        // a match pushes no second tool.
        for (const auto& [type, network] : kView3DNetworkToolTypes)
            if (type == toolType)
                PushNetworkTool(network);
        // The high half of the type marks this kind and the low half is the number for the maker:
        // 0x6a470003 matches the base and calls the maker with 3.
        if ((toolType & 0xffff0000) == kView3DNetworkPlacementBase)
            if (const tNetworkToolMaker maker = IntersectionToolMaker())
            {
                const cKWRefPtr<cVYRViewInputControl> tool(maker(toolType & 0xffff));
                PushInputControl(tool.get(), 2);
            }
    }
    else if (toolClass == kVYRDrivableToolClass)
        _SelectDrivableVehicle(toolType);
    else if (toolClass == kView3DDisasterToolClass)
    {
        // The disasters are chosen from the item menu panel, which the choice closes.
        if (closePanel && mModalPanelId == kMenuPanelId)
            CloseModalPanel();
        // Runs whether or not a panel was closed; a modal panel other than the item menu stays
        // open.
        SelectDisasterTool(toolType);
    }
    else if (toolClass == kView3DFloraToolClass)
    {
        if (closePanel)
            CloseSecondModalPanel();
        const cKWRefPtr<cVYRViewInputControl> tool(new cVYRFloraBrushTool(toolType));
        PushInputControl(tool.get(), 2);
    }
    else if (toolClass == kVYRPlopToolClass && View3DCityEstablished())
    {
        if (closePanel)
            CloseSecondModalPanel();
        // Kept as the plop tool's own type and held by this reference, because OnMouseMove is
        // called on it after the push.
        const cKWRefPtr<cVYRPlopTool> tool(
            new cVYRPlopTool(cVYRPlopTool::kModeLot, toolType, 0, false));
        PushInputControl(tool.get(), 2);
        // Shown under the cursor at once, without waiting for the next move.
        cIKWWinMgr* windows = GetWinMgr();
        Sint32 x = 0, y = 0;
        if (windows)
            windows->GetCursorPos(x, y);
        // The first position is for finding the window under the cursor. Only if that is the view
        // itself, and not a panel lying over it, are x and y fetched again relative to the view
        // and given to the tool.
        if (windows && windows->WindowFromPoint(x, y) == static_cast<cIKWWin*>(this))
        {
            windows->GetCursorPosInWindow(this, x, y);
            tool->OnMouseMove(x, y, 0);
        }
    }
}

bool cVYRView3DWin::_SelectDrivableVehicle(Uint32 toolType)
{
    // A later manager's match replaces an earlier one's.
    Uint32 kind = 0;
    // A flag of its own is needed because kind starts at 0, which by itself would not tell a
    // missing match from a template whose group id is 0.
    bool found = false;
    for (const eVYRCitySubsystem which : {kVYRSubsystemVehicleManager, kVYRSubsystemAircraftManager,
                                          kVYRSubsystemWatercraftManager})
    {
        const auto* manager = VYRGetCachedCitySubsystemAs<cIVYRAutomataManager>(which);
        if (!manager)
            continue;
        for (const sVYRAutomatonTemplateRecord& record : manager->GetTemplates())
            if (record.mKey.instance == toolType)
            {
                kind = record.mOccupantGroupId;
                found = true;
                // Leaves only the inner loop: the first matching record of a manager counts, and
                // the search then goes on to the next manager.
                break;
            }
    }
    // No manager knows the vehicle, so the menu is left open and the caller gets false.
    if (!found)
        return false;
    CloseSecondModalPanel();
    auto* situations =
        VYRGetCachedCitySubsystemAs<cIVYRCitySituationManager>(kVYRSubsystemCitySituationManager);
    // Also false when the city situation manager is missing, although the menu has been closed by
    // then.
    return situations && situations->StartForKinds({kind}, true, true);
}

// Returns true when the id belongs to this method, even if a missing city, simulator or argument
// meant that nothing was done. DoCommand relies on this to stop there; false sends the id on to
// its other branches.
bool cVYRView3DWin::_DoOtherCommand(Uint32 id, const cKWCommandParameters* in)
{
    for (const auto& dispatch : kView3DDispatchCommands)
        if (dispatch.id == id)
        {
            // The tool is skipped without a city, but the id still counts as handled.
            if (!dispatch.needsCity || View3DCityEstablished())
                PushDispatchTool(dispatch.kind);
            return true;
        }
    for (const auto& [command, type] : kView3DBuildingCommands)
        if (command == id)
        {
            // Goes through SelectTool and not straight to a push, so the city test, the hover
            // under the cursor and the view level all apply. The panels stay open because
            // closePanel is false.
            SelectTool(kVYRPlopToolClass, type, false);
            return true;
        }
    // May be null; the speed and pause commands test it before use and still report the id as
    // handled.
    cIVYRSimulator* simulator = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    for (Uint32 speed = 0; speed < std::size(kView3DSpeeds); ++speed)
        if (kView3DSpeeds[speed] == id)
        {
            if (simulator)
            {
                // The row's position is the speed: 0x6a935cb5 is at index 2, so it sets speed 2.
                // Choosing a speed also ends a pause, so the simulation runs at once.
                simulator->SetZurSpeed(Sint32(speed));
                if (simulator->IsPaused())
                    simulator->Unpause();
            }
            UpdateSpeedButtons();
            return true;
        }
    switch (id)
    {
        case kView3DPlaceLotTool:
        {
            Uint32 type = 0;
            // A missing argument, one that is not a number and a lot of 0 all leave the current
            // tool as it is.
            if (in && in->GetParameter(0).GetUint32(type) && type != 0)
                SelectTool(kVYRPlopToolClass, type, false);
            return true;
        }
        case kView3DEnableDayOnly:
            _SetLightingMode(kVYRClockModeDayOnly);
            return true;
        case kView3DEnableNightOnly:
            _SetLightingMode(kVYRClockModeNightOnly);
            return true;
        case kView3DEnableDayAndNight:
            _SetLightingMode(kVYRClockModeCycle);
            return true;
        case kView3DSpeedPause:
            if (simulator)
            {
                // A toggle: the same command pauses a running simulation and resumes a paused one.
                if (simulator->IsPaused())
                    simulator->Unpause();
                else
                    simulator->Pause();
            }
            return true;
        case kView3DCenterOnCursor:
            if (cIKWWinMgr* windows = GetWinMgr())
            {
                Sint32 x = 0, y = 0;
                // Window coordinates are fetched because _CentreOnCursor works from a position
                // inside this view.
                windows->GetCursorPosInWindow(this, x, y);
                _CentreOnCursor(x, y);
            }
            return true;
        case kView3DToggleGrid:
            // Only posts a message; the grid is switched by whoever listens for it. Without a
            // server or a message nothing changes.
            if (cIKWMessageServer* server = KWGetCachedMessageServer())
                if (const cKWRefPtr<cKWMessage> message =
                        KWCreateMessage(kVYRMessageToggleTerrainGridDisplay))
                    server->Post(message.get(), false);
            return true;
        case kView3DToggleContour:
            ToggleContourDisplay();
            return true;
        case kView3DOpenPlayOptions:
            VYRRunPlayOptionsDialog();
            return true;
        case kView3DOpenAudioOptions:
        case kView3DOpenGraphicOptions:
            id == kView3DOpenAudioOptions ? VYRRunAudioOptionsDialog()
                                          : VYRRunGraphicOptionsDialog();
            return true;
        case kView3DCancel:
            // Cancel peels off one layer for each use: with a tool active and both panels open,
            // the first use drops the tools, the second closes the second panel and the third
            // closes the modal panel.
            if (GetInputControlCount() > 0)
                PopAllInputControls(false);
            else if (mSecondModalPanel)
                CloseSecondModalPanel();
            else
                CloseModalPanel();
            return true;
        case kView3DQuitCity:
        case kView3DQuitGame:
        {
            // Leaving the city takes its view down: the view stays alive until the command
            // returns.
            const cKWRefPtr<cVYRView3DWin> keep(this);
            // The arguments say "don't ask" while the app's methods take the opposite, hence the
            // negation. From a key there are no arguments, so the player is asked, and for
            // quitting the save argument is false.
            if (cIVYRApp* app = VYRGetCachedApp())
                id == kView3DQuitCity
                    ? app->ExitToRegion(!View3DArgumentBool(in, 0))
                    : app->QuitGame(!View3DArgumentBool(in, 0), View3DArgumentBool(in, 1));
            return true;
        }
        case kView3DOpenPhotoAlbum:
        {
            cKWRefPtr<cVYRPhotoAlbumDialog> album;
            album.Attach(cVYRPhotoAlbumDialog::Open(true, true, this, nullptr));
            // Open can give no album, so the pointer is tested before the dialog is run.
            if (album)
                album->RunModal();
            return true;
        }
        case kView3DOpenSnapshot:
            VYRShowSnapshotFrame(this, 0);
            return true;
        case kView3DAnimationRecorder:
            return _ShowAnimationWindow(true);
        case kView3DFullScreenRefresh:
            // The command is handled even before there is a renderer to redraw with.
            if (mRenderer)
                mRenderer->RedrawAll();
            return true;
        case kView3DPauseAnimation:
            // Only for the developer who typed the animation code.
            if (mAnimationDebug && mAnimationTickManager)
                mAnimationTickManager->SetPaused(!mAnimationTickManager->IsPaused());
            return true;
        case kView3DStepAnimation:
            if (mAnimationDebug && mAnimationTickManager)
                mAnimationTickManager->RequestStep();
            return true;
        default:
            return false;
    }
}

void cVYRView3DWin::RunTerrainCommand(Uint32 command)
{
    // Commands past the levelling tool's are none of the panel's.
    if (command > kView3DTerrainLevelCommand)
        return;
    // Sounds for every command from 0 to 7, before it is known whether there is a terrain to
    // change.
    _PlayGodClick();
    cITRNTerrain* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    switch (command)
    {
        case kView3DTerrainGroundCommand:
            if (terrain)
            {
                // The ground the land is covered with, as a choice of the dialog's.
                Sint32 choice = static_cast<Sint32>(terrain->GetTerrainType());
                const cKWRefPtr<cVYRChoiceDialog> dialog(new cVYRChoiceDialog());
                // Run takes the current type as the starting choice and changes it in place. The
                // terrain is touched only when Run returns true, so a dismissed dialog keeps the
                // old ground.
                if (dialog->Run(choice))
                    terrain->SetTerrainType(static_cast<Uint32>(choice));
            }
            return;
        case kView3DTerrainLevelPlateausCommand:
            if (terrain)
                terrain->LevelPlateaus(true);
            return;
        case kView3DTerrainShapeShoresCommand:
            if (terrain)
                terrain->ShapeShores(true);
            return;
        case kView3DTerrainRaiseAllCommand:
        case kView3DTerrainRaiseAllCommand + 1:
            // The comparison turns the command into a direction: 3 passes true and raises, 4
            // passes false and lowers, both by the amount the terrain itself reports.
            if (terrain)
                terrain->RaiseLowerAll(command == kView3DTerrainRaiseAllCommand,
                                       terrain->GetRaiseLowerAllAmount());
            return;
        case kView3DTerrainErosionCommand:
        case kView3DTerrainErosionCommand + 1:
            if (cIKWMessageServer* server = KWGetCachedMessageServer())
                if (const cKWRefPtr<cKWMessage> message =
                        KWCreateMessage(kVYRMessageTerrainDoErosion))
                {
                    // 5 stores 0 and 6 stores 1. The word must be set before the message is
                    // posted.
                    message->SetData(1, command - kView3DTerrainErosionCommand);
                    server->Post(message.get(), false);
                }
            return;
        default:
            break;
    }
    // Reached only by command 7: 0 to 6 return inside the switch and higher numbers were refused
    // at the top.
    const cKWRefPtr<cVYRViewInputControl> tool(new cVYRTerrainLevelTool());
    PushInputControl(tool.get(), 2);
}

bool cVYRView3DWin::DoCommand(Uint32 id, const cKWCommandParameters* in, cKWCommandParameters* out)
{
    // Runs before the other branches, so an id handled here or by the sign commands never reaches
    // the tables below.
    if (_DoOtherCommand(id, in))
        return false;
    if (_DoSignCommand(id))
        return false;
    for (const auto& zoning : kView3DZoneCommands)
        if (zoning.id == id)
        {
            if (View3DCityEstablished())
                PushZoneTool(zoning.kind);
            return false;
        }
    for (const auto& network : kView3DNetworkCommands)
        if (network.id == id)
        {
            // The command is mapped twice: 0x6a935dc5 gives network type 2, whose menu type is
            // 0x00000031, and SelectTool turns that back into 2. The detour makes a key behave
            // like a menu click, including the view level.
            if (View3DCityEstablished())
                for (const auto& [type, laid] : kView3DNetworkToolTypes)
                    if (laid == network.type)
                        SelectTool(kView3DNetworkToolClass, type, false);
            return false;
        }
    for (const auto& [command, button] : kView3DPanelToggles)
        if (command == id)
        {
            // The button's own notification opens or closes the panel.
            cKWRefPtr<cIKWWinBtn> toggle;
            // Only the button's check state is flipped here. Without a control bar or the button
            // itself the command does nothing.
            if (cIKWWin* root = GetControlBar();
                root && root->FindWindowByIDAs(button, kKWWinBtnIID, toggle.AsPPVoid()) && toggle)
                toggle->SetChecked(!toggle->IsChecked());
            return false;
        }
    if (id == kView3DSaveCity || id == kView3DSaveCityQuick)
    {
        // Alt makes a plain save quick.
        cKWKeyboardState* keys = GetWinMgrContext();
        // The state is read when the command runs, so Alt must still be down then; a missing
        // keyboard state counts as not held.
        const bool quick = id == kView3DSaveCityQuick || (keys && keys->IsKeyDown(0x12));
        cIVYRApp* app = VYRGetCachedApp();
        // With no app there is nothing to save with, and saved is false, which is reported below
        // as a failed save.
        const bool saved = app && app->SaveCityWithMessages(!View3DArgumentBool(in, 0), quick);
        // A script learns whether the city was saved: a failed save fails the command, and its
        // first value says so.
        if (out)
        {
            // Value 0 is written for success and failure alike, while the result status is changed
            // only on failure. Callers that want no answer pass a null out.
            out->SetValue(0, cKWVariant(saved));
            if (!saved)
                out->SetResult(kKWCommandStatusFailed);
        }
        return false;
    }
    if (id == kView3DToggleUIVisibility)
    {
        // Flips the remembered state, so the same command hides the panel and brings it back.
        SetControlPanelHidden(!mControlPanelHidden);
        return false;
    }
    if (id == kView3DDemolishTool || id == kView3DQueryTool || id == kView3DTrafficQueryTool)
    {
        if (!View3DCityEstablished())
            return false;
        // The id the current tool should have at the end, used first to decide what to drop and
        // then whether a new tool is needed.
        const Uint32 wanted = id == kView3DDemolishTool ? kVYRDemolishToolID
                              : id == kView3DQueryTool  ? kVYRQueryControlID
                                                        : kVYRTrafficQueryControlID;
        // A different tool that cannot be stacked is removed first; a stackable one stays beneath
        // the new tool. The wanted tool itself is never popped here.
        if (const cVYRViewInputControl* current = GetCurrentInputControl();
            current && !current->IsStackable() && current->GetId() != wanted)
            PopInputControl(false);
        // Asked again after the pop, since another control may now be on top. If the wanted tool
        // is already current, repeating the command changes nothing and no second copy is pushed.
        if (VYRCurrentInputControlId(this) != wanted)
        {
            cKWRefPtr<cVYRViewInputControl> tool;
            if (id == kView3DDemolishTool)
                tool = new cVYRDemolishTool();
            else
                tool = new cVYRQueryTool(id == kView3DTrafficQueryTool ? 1 : 0,
                                         kView3DQueryHoverDelay);
            PushInputControl(tool.get(), 0);
        }
        return false;
    }
    // Stays null for an id that is in none of the tables, and the command then ends without
    // effect.
    const sView3DCommand* found = nullptr;
    for (const sView3DCommand& command : kView3DCameraCommands)
        if (command.id == id)
            found = &command;
    if (!found)
        return false;
    // True if either axis is being scrolled already; both scroll kinds below then leave the
    // camera's movement alone.
    const bool keysHeld = mKeyScroll[0] != 0 || mKeyScroll[1] != 0;
    switch (found->kind)
    {
        case eView3DCommand::kZoomIn:
            ZoomIn();
            _UpdateZoomButtons();
            break;
        case eView3DCommand::kZoomOut:
            ZoomOut();
            _UpdateZoomButtons();
            break;
        case eView3DCommand::kZoomLevel:
            // For this kind x holds the level, so Zoom3 passes 3. The buttons are updated after
            // the zoom so that they show the new level.
            SetZoom(found->x);
            _UpdateZoomButtons();
            break;
        case eView3DCommand::kRotateNext:
            RotateNext();
            break;
        case eView3DCommand::kRotatePrevious:
            RotatePrevious();
            break;
        case eView3DCommand::kScroll:
            // A held axis keeps the scroll it started.
            if (!keysHeld)
                SetKeyScroll(found->x, found->y);
            break;
        case eView3DCommand::kScrollOnce:
            if (!keysHeld)
            {
                const Float32 pi = std::numbers::pi_v<Float32>;
                // Angles in radians with y growing downwards: right is 0, down is pi / 2, left is
                // pi and up is 3 pi / 2. ScrollUpOnce has x 0 and y -1, so it falls through the
                // first two tests and takes the third.
                const Float32 angle = found->x < 0   ? pi
                                      : found->x > 0 ? 0.0f
                                      : found->y < 0 ? 3.0f * pi / 2.0f
                                                     : pi / 2.0f;
                // Required by _MoveCamera as an output; its value is not used here.
                bool moved = false;
                _MoveCamera(angle, 1.0f, moved);
            }
            break;
        case eView3DCommand::kScrollStop:
            // Not guarded by keysHeld, since a scroll in progress is just what has to end. The
            // four stop commands carry no direction and all make this same call.
            StopKeyScroll();
            break;
        case eView3DCommand::kNone:
            break;
    }
    // Callers do not use the answer.
    return false;
}

void cVYRView3DWin::ToggleContourDisplay()
{
    // Flipped before the terrain is looked up, so the setting changes even when there are no
    // overlays to draw on.
    mContourDisplayOn = !mContourDisplayOn;
    const cITRNTerrain* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    cIVYRDecalShadowList* overlays = terrain ? terrain->GetOverlayList() : nullptr;
    if (!overlays)
        return;
    // The handle is tested as well as the setting, so a contour that is already drawn is not added
    // a second time.
    if (mContourDisplayOn && mContourHandle == kVYRNoDecal)
        mContourHandle = overlays->AddContourDecal(kView3DContourOverlay);
    else if (!mContourDisplayOn && mContourHandle != kVYRNoDecal)
    {
        // The handle is cleared after the removal; left as it was, the next switch on would take
        // the contour as still drawn and add none.
        overlays->Remove(mContourHandle);
        mContourHandle = kVYRNoDecal;
    }
}
