/*
 * Turns script commands into changes of the open city and its camera. DoCommand picks a handler by
 * id; the handler reads its arguments by position, checks that the city and the subsystems it
 * needs are there, and answers with a result code. Zoning and demolition share CollectCells, which
 * turns groups of four numbers into one cell grid and leaves the cost at output key 0. Lots and
 * networks instead go through a tool that is made, initialised and shut down within the one
 * command. A dragged network is played by VYRScriptedDrag while cVYRScriptedNetworkDrag holds the
 * view's current control.
 */
#include "gameui/commands/cVYRCityCommands.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRZoneManager.h"
#include "framework/KWSystemServices.h"
#include "framework/cKWCommandParameters.h"
#include "gameui/cVYRViewInputControl.h"
#include "gameui/cityview/cVYRView3DWin.h"
#include "gameui/tools/cVYRPlopTool.h"
#include "networks/cIVYRNetworkManager.h"
#include "networks/cIVYRNetworkPlacementTool.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/view/VYRViewTypes.h"
#include "render/view/cVYRViewTransform.h"
#include "terrain/cITRNTerrain.h"
#include "util/cKWVariant.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <vector>

namespace
{

// Each record ties an id to a name and an argument form. In a form a question mark marks an
// optional argument, dots a repeated one, and a semicolon parts two alternative forms. Handlers
// read by position, so a changed form needs the matching index changed: both forms of
// SetViewTarget start their coordinates at argument 1.
const KWCommandRecord kCityCommands[] = {
    {kCommandID_PlaceNetwork, "PlaceNetwork",
     "network:int|word x1:int z1:int x2:int z2:int drag:bool?"},
    {kCommandID_PlaceNetworkIntersection, "PlaceNetworkIntersection", ""},
    {kCommandID_PlaceLot, "PlaceLot", "lot:uint x:uint z:uint rotation:int|word? effects:bool?"},
    {kCommandID_PlaceZone, "PlaceZone", "zone:int x1:int z1:int x2:int z2:int more:int|word..."},
    {kCommandID_Demolish, "Demolish", "x1:int z1:int x2:int z2:int more:int|word..."},
    {kCommandID_GetViewTarget, "GetViewTarget", "unit:word?"},
    {kCommandID_SetViewTarget, "SetViewTarget",
     "cell:word x:uint z:uint ; unused:text x:float y:float z:float"},
};

// The words PlaceNetwork takes for the first network types; the others go by number.
const char* const kCityNetworkWords[] = {"Road",      "Rail",   "Highway", "Street",   "Pipe",
                                         "PowerLine", "Avenue", "Subway",  "LightRail"};
// Types run from 0 to 12. The nine words cover 0 to 8, so 9 to 12 can be given only as numbers.
constexpr Sint32 kCityNetworkTypeCount = 13;
constexpr Float32 kCityCellSize = 16.0f;
// The lower and upper search bounds of a cell group: at most 15 groups after the first.
constexpr Uint32 kCityCellGroupReach = 64;

cITRNTerrain* _CityTerrain()
{
    return VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
}

cVYRCameraControl* _CityCamera()
{
    cIVYR3DRender* renderer = VYRGetCurrent3DRender();
    return renderer ? renderer->GetCameraControl() : nullptr;
}

cVYRViewTransform* _CityViewTransform()
{
    cIVYR3DRender* renderer = VYRGetCurrent3DRender();
    return renderer ? renderer->GetViewTransform() : nullptr;
}

// The city's cells as an inclusive rectangle; empty (right < left) without cells.
KWRect _CityCellRect(const cIVYRCity& city)
{
    return {0, 0, city.GetCellCountX() - 1, city.GetCellCountZ() - 1};
}

// Both rectangles are inclusive. In a city of 64 by 64 cells, (-5, 10, 70, 20) becomes (0, 10, 63,
// 20), while (70, 10, 80, 20) gives left 70 and right 63 and so nothing.
std::optional<KWRect> _ClipToCity(const KWRect& cells, const KWRect& city)
{
    const KWRect clipped{std::max(cells.left, city.left), std::max(cells.top, city.top),
                         std::min(cells.right, city.right), std::min(cells.bottom, city.bottom)};
    if (clipped.right < clipped.left || clipped.bottom < clipped.top)
        return std::nullopt;
    return clipped;
}

// Four arguments in the order x1, z1, x2, z2 fill left, top, right and bottom, so top and bottom
// are z values here.
KWRect _ArgRect(const cKWCommandParameters* input, Uint32 first)
{
    return {cVYRScriptCommandSet::ArgSint32(input, first),
            cVYRScriptCommandSet::ArgSint32(input, first + 1),
            cVYRScriptCommandSet::ArgSint32(input, first + 2),
            cVYRScriptCommandSet::ArgSint32(input, first + 3)};
}

// A screen coordinate from a projected one; none when it is not a finite 32-bit number.
std::optional<Sint32> _ScreenCoordinate(Float32 value)
{
    // Casting a float outside the Sint32 range is undefined, so the range is tested first. The
    // bounds are powers of two because the largest Sint32 has no exact float.
    if (!std::isfinite(value) || value <= -2147483648.0f || value >= 2147483648.0f)
        return std::nullopt;
    return static_cast<Sint32>(value);
}

} // namespace

cVYRCityCommands::cVYRCityCommands() : cVYRScriptCommandSet(kCityCommands) {}

// The result starts as failed, so a case that only breaks reports failure. An id outside the
// switch returns at once and leaves output untouched.
void cVYRCityCommands::DoCommand(Uint32 commandId, const cKWCommandParameters* input,
                                 cKWCommandParameters* output)
{
    Sint32 result = kResultFailed;
    switch (commandId)
    {
        case kCommandID_PlaceNetwork:
            result = _PlaceNetwork(input);
            break;
        case kCommandID_PlaceNetworkIntersection:
            break;
        case kCommandID_PlaceLot:
            result = _PlaceLot(input);
            break;
        case kCommandID_PlaceZone:
            result = _PlaceZone(input, output);
            break;
        case kCommandID_Demolish:
            result = _Demolish(input, output);
            break;
        case kCommandID_GetViewTarget:
            result = _GetViewTarget(input, output);
            break;
        case kCommandID_SetViewTarget:
            result = _SetViewTarget(input);
            break;
        default:
            return;
    }
    // Only a result other than done is written; after success output holds just the values the
    // handler put there.
    if (result != kResultDone)
        SetResult(output, result);
}

std::unique_ptr<cPXRectBitGrid> cVYRCityCommands::CollectCells(const cKWCommandParameters* input,
                                                               Uint32 first,
                                                               const KWRect& cityCells)
{
    // The first rectangle may be a single cell, as with 5 5 5 5, because only a right or bottom
    // below its left or top is refused. One that is well formed but wholly outside the city is
    // dropped, and the later groups are still read.
    const KWRect firstRect = _ArgRect(input, first);
    if (firstRect.right < firstRect.left || firstRect.bottom < firstRect.top)
        return nullptr;
    std::vector<KWRect> rects;
    if (const auto clipped = _ClipToCity(firstRect, cityCells))
        rects.push_back(*clipped);
    // With first at 1 the further groups start at 5, 9 and so on up to 61, which makes 15.
    for (Uint32 group = first + 4; group < first + kCityCellGroupReach; group += 4)
    {
        const KWRect rect = _ArgRect(input, group);
        // Equality ends the list here, unlike in the first rectangle: a later group of 5 5 5 9 is
        // one cell wide and stops the reading. The test comes before clipping, so a group outside
        // the city does not end the list.
        if (rect.right <= rect.left || rect.bottom <= rect.top)
            break;
        if (const auto clipped = _ClipToCity(rect, cityCells))
            rects.push_back(*clipped);
    }
    if (rects.empty())
        return nullptr;
    // A cell covered by two rectangles is still one set bit, so overlaps do no harm.
    auto cells = std::make_unique<cPXRectBitGrid>(rects.front(), true);
    for (auto it = std::next(rects.begin()); it != rects.end(); ++it)
        cells->SetRect(*it, true);
    return cells;
}

// Without a current view both members stay null, and Finish then has nothing to take off.
cVYRScriptedNetworkDrag::cVYRScriptedNetworkDrag(Uint32 type) : mpView(cVYRView3DWin::GetCurrent())
{
    if (!mpView)
        return;
    // PushNetworkTool's own answer is not used. The current control is compared before and after
    // instead, so when no tool was pushed the player's control is not mistaken for the drag's.
    const cVYRViewInputControl* before = mpView->GetCurrentInputControl();
    // Over the player's tool, not in its place: popped again, it leaves that tool current.
    mpView->PushNetworkTool(type, 0);
    if (cVYRViewInputControl* pushed = mpView->GetCurrentInputControl(); pushed != before)
        mpControl = pushed;
}

cVYRScriptedNetworkDrag::~cVYRScriptedNetworkDrag()
{
    Finish();
}

// Can be called more than once: the first call clears both members and the destructor's call then
// does nothing. The control is popped only while it is still on top, so a control pushed over it
// by something else is left alone.
void cVYRScriptedNetworkDrag::Finish()
{
    // The view may have gone with the city while the drag played.
    if (mpControl && mpView == cVYRView3DWin::GetCurrent() &&
        mpView->GetCurrentInputControl() == mpControl.get())
        mpView->PopInputControl(false);
    mpControl.Reset();
    mpView = nullptr;
}

Sint32 cVYRCityCommands::_PlaceNetwork(const cKWCommandParameters* input)
{
    if (!VYRGetCity())
        return kResultFailed;
    Sint32 type = -1;
    // The loop stops at the first match, and the index is the network type: Street gives 3.
    for (Sint32 i = 0; i < static_cast<Sint32>(std::size(kCityNetworkWords)) && type < 0; ++i)
        if (ArgIs(input, 0, kCityNetworkWords[i]))
            type = i;
    if (type < 0)
    {
        // No word matched, so the argument is read as a number. A number of 13 or more is refused
        // here, a negative one by the test before the tool is made.
        type = ArgSint32(input, 0);
        if (type >= kCityNetworkTypeCount)
            return kResultFailed;
    }
    const Sint32 x1 = ArgSint32(input, 1);
    const Sint32 z1 = ArgSint32(input, 2);
    const Sint32 x2 = ArgSint32(input, 3);
    const Sint32 z2 = ArgSint32(input, 4);
    const bool drag = ArgBool(input, 5);
    auto* networks = VYRGetCachedCitySubsystemAs<cIVYRNetworkManager>(kVYRSubsystemNetworkManager);
    if (!networks || type < 0)
        return kResultFailed;
    // A tool of the command's own, as the player's network tool takes: the manager's kept tool
    // must not be shut down under it.
    const cKWRefPtr<cIVYRNetworkPlacementTool> tool(
        networks->CreateNetworkTool(static_cast<Uint32>(type), true));
    if (!tool || !tool->Init())
        return kResultFailed;
    bool placed = false;
    if (!drag)
        placed = tool->PlaceBetween(x1, z1, x2, z2, 0, nullptr, true, -1);
    else
    {
        cVYRScriptedNetworkDrag helper(static_cast<Uint32>(type));
        VYRScriptedDrag(x1, z1, x2, z2);
        helper.Finish();
    }
    // Both branches come through here, so a tool whose Init succeeded is shut down whether or not
    // anything was placed.
    tool->Shutdown();
    return placed ? kResultDone : kResultFailed;
}

Sint32 cVYRCityCommands::_PlaceLot(const cKWCommandParameters* input)
{
    if (!VYRGetCity())
        return kResultFailed;
    // An id of 0 is refused, and any other must be known to the lot configuration manager, before
    // a tool is made.
    const Uint32 id = ArgUint32(input, 0);
    if (id == 0)
        return kResultFailed;
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRLotConfigurationManager>(
        kVYRSubsystemLotConfigurationManager);
    if (!lots || !lots->GetLotConfiguration(id))
        return kResultFailed;
    // A tool of the command's own, never the view's current one.
    const cKWRefPtr<cVYRPlopTool> tool(new cVYRPlopTool(cVYRPlopTool::kModeLot, id, 0, false));
    if (!tool->Init())
        return kResultFailed;
    // The cell's lower corner, not its centre.
    const Float32 position[3] = {static_cast<Float32>(16u * ArgUint32(input, 1)), 0.0f,
                                 static_cast<Float32>(16u * ArgUint32(input, 2))};
    // The word West stands for rotation 0; anything else is read as a number and passed on without
    // a range check.
    const Uint32 rotation = ArgIs(input, 3, "West") ? 0 : static_cast<Uint32>(ArgSint32(input, 3));
    Sint32 rect[4] = {};
    const bool placed = tool->PlaceLot(position, rotation, ArgBool(input, 4), rect);
    tool->Shutdown();
    return placed ? kResultDone : kResultFailed;
}

Sint32 cVYRCityCommands::_PlaceZone(const cKWCommandParameters* input, cKWCommandParameters* output)
{
    const cIVYRCity* city = VYRGetCity();
    auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager);
    if (!city || !zones)
        return kResultFailed;
    const Sint32 zoneType = ArgSint32(input, 0);
    // The cell groups start at argument 1, because argument 0 is the zone type.
    const std::unique_ptr<cPXRectBitGrid> cells = CollectCells(input, 1, _CityCellRect(*city));
    if (!cells)
        return kResultFailed;
    // The word is looked for among all the arguments, so it can follow the last cell group. It
    // turns playerAction off.
    const bool playerAction = !ArgIs(input, kAnyArgument, "Zur");
    Sint64 cost = 0;
    Sint32 reason = 0;
    if (!zones->PlaceZone(*cells, static_cast<Uint32>(zoneType), true, false, playerAction, true,
                          false, &cost, &reason, nullptr))
        return kResultFailed;
    // The cost is reported only after success; a caller that passes no output still gets its cells
    // zoned.
    if (output)
        output->SetValue(0, cKWVariant(cost));
    return kResultDone;
}

Sint32 cVYRCityCommands::_Demolish(const cKWCommandParameters* input, cKWCommandParameters* output)
{
    const cIVYRCity* city = VYRGetCity();
    auto* demolition = VYRGetCachedCitySubsystemAs<cIVYRDemolition>(kVYRSubsystemDemolition);
    if (!city || !demolition)
        return kResultFailed;
    const std::unique_ptr<cPXRectBitGrid> cells = CollectCells(input, 0, _CityCellRect(*city));
    if (!cells)
        return kResultFailed;
    const bool playerAction = !ArgIs(input, kAnyArgument, "Zur");
    // The demolition effect: none, the ordinary one or an explosion.
    Uint32 effect = 1;
    // Explode is tested first and wins when both words are given. With neither word the effect
    // stays 1.
    if (ArgIs(input, kAnyArgument, "Explode"))
        effect = 2;
    else if (ArgIs(input, kAnyArgument, "None"))
        effect = 0;
    Sint64 cost = 0;
    if (!demolition->DemolishCells(true, cells.get(), playerAction, effect, false, nullptr, &cost,
                                   nullptr, nullptr, 0, 0))
        return kResultFailed;
    if (output)
        output->SetValue(0, cKWVariant(cost));
    return kResultDone;
}

Sint32 cVYRCityCommands::_GetViewTarget(const cKWCommandParameters* input,
                                        cKWCommandParameters* output)
{
    const cVYRCameraControl* camera = _CityCamera();
    if (!VYRGetCity() || !camera || !_CityTerrain())
        return kResultFailed;
    const Vec3& target = camera->GetTarget();
    // Without output there is nowhere to put the target, yet the command still counts as done.
    if (!output)
        return kResultDone;
    if (ArgIs(input, 0, "cell"))
    {
        // The camera keeps its target within +-100000, so the cell numbers fit.
        output->SetValue(0, cKWVariant(static_cast<Sint32>(target.x * 0.0625f)));
        output->SetValue(1, cKWVariant(static_cast<Sint32>(target.z * 0.0625f)));
        return kResultDone;
    }
    output->SetValue(0, cKWVariant(target.x));
    output->SetValue(1, cKWVariant(target.y));
    output->SetValue(2, cKWVariant(target.z));
    return kResultDone;
}

Sint32 cVYRCityCommands::_SetViewTarget(const cKWCommandParameters* input)
{
    cVYRCameraControl* camera = _CityCamera();
    const cITRNTerrain* terrain = _CityTerrain();
    if (!VYRGetCity() || !camera || !terrain)
        return kResultFailed;
    Vec3 target;
    if (ArgIs(input, 0, "cell"))
    {
        // Half a cell is added to aim at the centre: cell 10 gives 168. The height is read last,
        // since it depends on x and z.
        target.x = (static_cast<Float32>(ArgUint32(input, 1)) + 0.5f) * kCityCellSize;
        target.z = (static_cast<Float32>(ArgUint32(input, 2)) + 0.5f) * kCityCellSize;
        target.y = terrain->GetAltitude(target.x, target.z);
    }
    else
    {
        target.x = ArgFloat32(input, 1);
        target.y = ArgFloat32(input, 2);
        target.z = ArgFloat32(input, 3);
        // A negative height asks for the terrain's own height at that place, so a script need not
        // know it.
        if (target.y < 0.0f)
            target.y = terrain->GetAltitude(target.x, target.z);
    }
    // The camera may refuse the target, and that refusal becomes the command's failure.
    return camera->SetTarget(target) ? kResultDone : kResultFailed;
}

void VYRScriptedDrag(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2)
{
    cKWRefPtr<cIKWCommandServer> commands;
    GetCommandServerService(commands);
    const cITRNTerrain* terrain = _CityTerrain();
    cVYRCameraControl* camera = _CityCamera();
    const cVYRViewTransform* view = _CityViewTransform();
    if (!commands || !terrain || !camera || !view)
        return;
    const auto cellCentre = [terrain](Sint32 x, Sint32 z)
    {
        Vec3 point;
        point.x = (static_cast<Float32>(x) + 0.5f) * kCityCellSize;
        point.z = (static_cast<Float32>(z) + 0.5f) * kCityCellSize;
        point.y = terrain->GetAltitude(point.x, point.z);
        return point;
    };
    // The point is taken by value because ProjectToScreen writes the screen position over its
    // argument.
    const auto screenPoint = [view](Vec3 point) -> std::optional<std::pair<Sint32, Sint32>>
    {
        view->ProjectToScreen(point);
        const auto x = _ScreenCoordinate(point.x);
        const auto y = _ScreenCoordinate(point.y);
        if (!x || !y)
            return std::nullopt;
        return std::make_pair(*x, *y);
    };
    // Both devices named: without a device word the switch does nothing, and the drag would be
    // played on the player's cursor, which the canvas hears of only after the command.
    commands->ExecuteCommandLine("KWWinEnableUserInput 0 mouse keyboard", -1, nullptr);
    const Vec3 from = cellCentre(x1, z1);
    // The camera must move before either point is projected, or the screen positions would belong
    // to the old view.
    camera->SetTarget(from);
    // When the start cannot be projected no button is pressed, but user input is still switched on
    // again below.
    if (const auto start = screenPoint(from))
    {
        commands->ExecuteCommandFormat(nullptr, "KWWinMoveCursorToPosition %d %d 200 true",
                                       start->first, start->second);
        commands->ExecuteCommandLine("KWWinGenerateInputEvent cursorKey down left", -1, nullptr);
        // A second point that cannot be projected ends the drag where the cursor is, so the
        // button is never left down.
        if (const auto end = screenPoint(cellCentre(x2, z2)))
            commands->ExecuteCommandFormat(nullptr, "KWWinMoveCursorToPosition %d %d 200 true",
                                           end->first, end->second);
        commands->ExecuteCommandLine("KWWinGenerateInputEvent cursorKey up left", -1, nullptr);
    }
    // Every path that switched user input off reaches this line. An early return added above it
    // would leave the player without mouse and keyboard.
    commands->ExecuteCommandLine("KWWinEnableUserInput 1 mouse keyboard", -1, nullptr);
}
