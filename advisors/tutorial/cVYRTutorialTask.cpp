/*
 * Turns one entry of the script table into a running tutorial step. Load fills the fields from Lua
 * and, for a line action, lays out the cells that CoverCell later ticks off. BeginTask moves the
 * camera, draws the highlight and makes the step's changes to the city, such as a hidden pause or
 * a fire; EndTask takes back the highlight, the offer markers and the pause. The begun flag pairs
 * the two, so repeating either call has no effect. Terrain, simulator and effects are looked up at
 * each use and skipped when absent.
 */
#include "advisors/tutorial/cVYRTutorialTask.h"

#include "advisors/tutorial/VYRTutorialNumbers.h"
#include "automata/cIVYRCitySituationManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cVYRCellSpiralIterator.h"
#include "effects/VYREffectCellRect.h"
#include "effects/cIVYRDisasterLayer.h"
#include "effects/cIVYREffectInstance.h"
#include "effects/cIVYREffectsManager.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/cIVYRViewCamera.h"
#include "resdb/VYRLocalizedText.h"
#include "script/cIKWLuaState.h"
#include "script/cKWLuaListReader.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "ui/window/cIKWWin.h"
#include "util/PXNumbers.h"
#include "util/PXText.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

namespace
{
constexpr const char* kTaskMissingTextMark = "***_NOT_IN_TEXT_DATABASE_*** ";
// Values of the script's function_index. BeginTask refuses 0, which is also the default; a value
// without a case there, such as 4, still gets the camera move and the marker setting but no
// highlight.
constexpr Sint32 kTaskActionZoning = 1;
constexpr Sint32 kTaskActionNetworkLine = 2;
constexpr Sint32 kTaskActionBuilding = 3;
constexpr Sint32 kTaskActionButton = 4;
constexpr Sint32 kTaskActionStateChange = 5;
constexpr Sint32 kTaskActionHighlight = 8;
constexpr Sint32 kTaskActionDispatch = 9;
constexpr Sint32 kTaskActionPowerLine = 17;
constexpr Uint32 kTaskFireCause = 6;
// Before the city is established its panel's buttons stand in a window of their own.
constexpr Uint32 kTaskEstablishedPanelID = 0x0a78827a;
constexpr Uint32 kTaskStartPanelID = 0xc991eda8;
// For these IDs FindTargetWindow answers the start panel's child of the same ID, if there is one;
// other targets keep the window found first.
constexpr Uint32 kTaskStartPanelButtons[] = {0xa9ed5617, 0x69b9324a, 0x4a551a6b};

// The number under the key of the table at the index; false leaves the value alone.
bool _TaskNumber(cIKWLuaState* state, int table, const char* key, Sint32& out)
{
    // The table index must be absolute, since pushing the key shifts negative indices by one.
    // GetTable swaps the key for its value, so one Pop restores the stack whether or not the value
    // is a number.
    state->PushString(key);
    state->GetTable(table);
    const bool number = VYRTutorialIsNumber(state, -1);
    if (number)
        out = cKWLuaListReader::ClampToInt(state->ToNumber(-1));
    state->Pop(1);
    return number;
}

cIVYRSimulator* _TaskSimulator()
{
    return VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
}

// The cells of the rectangle that lie in the city, an inverted rectangle taken from its first
// corner only; false when none do.
bool _TaskCityCells(const KWRect& rect, Sint64& x1, Sint64& z1, Sint64& x2, Sint64& z2)
{
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    if (!terrain || terrain->GetCellCountX() == 0 || terrain->GetCellCountZ() == 0)
        return false;
    const Sint64 maxX = static_cast<Sint64>(terrain->GetCellCountX()) - 1;
    const Sint64 maxZ = static_cast<Sint64>(terrain->GetCellCountZ()) - 1;
    // With 64 cells a side, left -5 and right 70 become 0 and 63, while left 10 and right 4 become
    // the single column 10.
    const Sint64 right = std::max(rect.left, rect.right);
    const Sint64 bottom = std::max(rect.top, rect.bottom);
    // Turning away rectangles wholly outside the city guarantees x1 <= x2 and z1 <= z2 below,
    // which the clamps in IgniteBuildingInRect rely on.
    if (right < 0 || bottom < 0 || rect.left > maxX || rect.top > maxZ)
        return false;
    x1 = std::max<Sint64>(rect.left, 0);
    z1 = std::max<Sint64>(rect.top, 0);
    x2 = std::min(right, maxX);
    z2 = std::min(bottom, maxZ);
    return true;
}

// The view's camera looks at the cell's corner on the ground; a cell outside the city moves
// nothing.
void _TaskCentreCamera(Sint32 x, Sint32 z)
{
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    cIVYRView3DWin* view = VYRGetCachedView3DWin();
    cIVYRViewCamera* camera = view ? view->GetCamera() : nullptr;
    if (!terrain || !camera || x < 0 || z < 0 ||
        static_cast<Uint32>(x) >= terrain->GetCellCountX() ||
        static_cast<Uint32>(z) >= terrain->GetCellCountZ())
        return;
    const Float32 size = terrain->GetCellSize();
    const Float32 worldX = static_cast<Float32>(x) * size;
    const Float32 worldZ = static_cast<Float32>(z) * size;
    camera->SetTarget({worldX, terrain->GetAltitude(worldX, worldZ), worldZ});
}

cIVYRCitySituationManager* _TaskSituations()
{
    return VYRGetCachedCitySubsystemAs<cIVYRCitySituationManager>(
        kVYRSubsystemCitySituationManager);
}

// The edge one beyond the last cell; the last representable cell keeps its edge.
Sint32 _TaskFarEdge(Sint32 cell)
{
    return cell < std::numeric_limits<Sint32>::max() ? cell + 1 : cell;
}

bool _TaskIsLine(Sint32 action)
{
    return action == kTaskActionNetworkLine || action == kTaskActionPowerLine;
}
} // namespace

void cVYRTutorialText::SetKeyFromText(const char* text, Uint32 length)
{
    // The reference forms are those of every text reference; only the key's group differs.
    cVYRLocalizedString::SetKeyFromText(text, length);
    // The key is read back after parsing so that only its type and group change and the rest stays
    // as parsed.
    cKWPersistResourceKey key;
    GetKey(key);
    key.type = kType;
    key.group = kGroup;
    SetKey(key);
}

void cVYRTutorialText::SetKeyFromText(const char* text)
{
    // A null text counts as empty. Going through the two-argument form applies the tutorial's type
    // and group here too.
    SetKeyFromText(text, text ? static_cast<Uint32>(std::strlen(text)) : 0);
}

void cVYRTutorialText::LoadReference(const char* reference)
{
    // The reference must not be null, as the fallback below measures it with strlen.
    SetKeyFromText(reference);
    if (Load(false, false))
        return;
    cPXString converted;
    PXTextToUTF8(reference, static_cast<Uint32>(std::strlen(reference)), 1252, converted);
    *this = (cPXString(kTaskMissingTextMark) + converted).ToChar();
}

cVYRTutorialTask::cVYRTutorialTask() = default;

cVYRTutorialTask::~cVYRTutorialTask()
{
    // Only the highlight is stopped here. The marker setting and the hidden pause are restored by
    // EndTask alone, so a begun task must be ended before its last Release.
    if (mpHighlight)
        mpHighlight->Stop(0);
}

bool cVYRTutorialTask::QueryInterface(Uint32 iid, void** out)
{
    // A refusal leaves out untouched, so callers must go by the result.
    if (iid != kVYRTutorialTaskIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWUnknown*>(this);
    AddRef();
    return true;
}

Uint32 cVYRTutorialTask::Release()
{
    // Counts of 0 and 1 both delete, so releasing a task that was never referenced destroys it
    // instead of wrapping the count.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

bool cVYRTutorialTask::Load(cIKWLuaState* state, Uint32 index)
{
    mpState = state;
    mTaskIndex = index;
    if (!state)
        return true;
    // One SetTop to this mark clears whatever _ReadFields leaves behind, since it can return with
    // nested tables still on the stack.
    const int top = state->GetTop();
    state->GetGlobal("tutorialtasks");
    // In a table of 5 entries, index 6 reads nothing and a new task keeps its defaults, with
    // action 0. Index 0 passes the check and reads the fields from tutorialtasks itself.
    bool reading =
        state->IsTable(-1) && static_cast<Sint64>(state->GetN(-1)) >= static_cast<Sint64>(index);
    if (reading && index != 0)
    {
        state->RawGetI(-1, static_cast<int>(std::min<Uint32>(index, 0x7FFFFFFF)));
        reading = state->IsTable(-1);
    }
    // The result is not consulted: when reading stops partway, the fields set up to then stay in
    // force.
    if (reading)
        _ReadFields(state, state->GetTop());
    state->SetTop(top);
    mbReading = true;
    if (_TaskIsLine(mAction))
        _BuildCoverageRows();
    return true;
}

bool cVYRTutorialTask::_ReadFields(cIKWLuaState* state, int table)
{
    cPXString text;
    if (VYRTutorialStringField(state, table, "instruction_msg", text))
        mInstruction.LoadReference(text.ToChar());
    if (VYRTutorialStringField(state, table, "try_again_msg", text))
        mTryAgain.LoadReference(text.ToChar());
    if (VYRTutorialStringField(state, table, "congratulation_msg", text))
        mCongratulation.LoadReference(text.ToChar());

    Sint32 noEdgeScroll = 0;
    Sint32 citySituations = 0;
    // The order of reading matters, because the first missing number ends it and later fields keep
    // their defaults. A task without csi, for instance, has no decal name and action 0.
    if (!_TaskNumber(state, table, "zoomLevel", mZoomLevel) ||
        !_TaskNumber(state, table, "cameraX", mCameraX) ||
        !_TaskNumber(state, table, "cameraZ", mCameraZ) ||
        !_TaskNumber(state, table, "window_offsetX", mWindowOffsetX) ||
        !_TaskNumber(state, table, "window_offsetY", mWindowOffsetY) ||
        !_TaskNumber(state, table, "no_edge_scroll", noEdgeScroll))
        return false;
    mbNoEdgeScroll = noEdgeScroll > 0;
    if (!_TaskNumber(state, table, "csi", citySituations))
        return false;
    mbCitySituations = citySituations > 0;
    if (!VYRTutorialStringField(state, table, "decal_color", mDecalName))
        mDecalName = cPXString(kDefaultDecal);

    state->PushString("task_action");
    state->GetTable(table);
    const int action = state->GetTop();
    if (!state->IsTable(action))
        return false;
    if (!_TaskNumber(state, action, "function_index", mAction))
        return false;
    if (mAction != 0)
    {
        // The corners go into a local first, so a missing one leaves both rectangles at their -1
        // defaults instead of half filled.
        KWRect rect;
        if (!_TaskNumber(state, action, "startX", rect.left) ||
            !_TaskNumber(state, action, "startZ", rect.top) ||
            !_TaskNumber(state, action, "endX", rect.right) ||
            !_TaskNumber(state, action, "endZ", rect.bottom))
            return false;
        mRect = mGivenRect = rect;
        if (!_TaskNumber(state, action, "extraData", mExtraData))
            return false;
        cPXString guid;
        if (VYRTutorialStringField(state, action, "target_guid", guid))
            mTargetGuid = PXHexToUint32(guid.ToChar());
    }
    state->Pop(1);

    state->PushString("target_buttons");
    state->GetTable(table);
    const int buttons = state->GetTop();
    if (!state->IsTable(buttons))
        return false;
    const int count = state->GetN(buttons);
    for (int i = 1; i <= count; ++i)
    {
        state->RawGetI(buttons, i);
        // An entry that is not a string is kept as 0 rather than dropped; FindTargetWindow passes
        // over zeros.
        const char* id = state->IsString(-1) ? state->ToString(-1) : nullptr;
        mTargetIds.push_back(id ? PXHexToUint32(id) : 0);
        state->Pop(1);
    }
    state->Pop(1);
    // For a button action the guid is itself a window ID. At the front of the list it is what
    // GetFirstTargetID returns and what FindTargetWindow prefers when several targets are shown.
    if (mAction == kTaskActionButton && mTargetGuid != 0)
        mTargetIds.insert(mTargetIds.begin(), mTargetGuid);
    return true;
}

void cVYRTutorialTask::_BuildCoverageRows()
{
    mRows.clear();
    // No row reaches past the city.
    Sint64 x1 = 0;
    Sint64 z1 = 0;
    Sint64 x2 = 0;
    Sint64 z2 = 0;
    if (!_TaskCityCells(mRect, x1, z1, x2, z2))
        return;
    // Both are last minus first, one less than the number of cells, hence the <= in the loops. A
    // square counts as horizontal.
    const Sint64 width = x2 - x1;
    const Sint64 height = z2 - z1;
    mbVertical = width < height;
    for (Sint64 z = 0; z <= height; ++z)
    {
        std::vector<sCell>& row = mRows.emplace_back();
        row.reserve(static_cast<size_t>(width + 1));
        for (Sint64 x = 0; x <= width; ++x)
        {
            // Position is measured along the longer side. A network line from x 10 to 13 at z 5
            // gives one row with 10 and 13 already covered and 11 and 12 still open; a power line
            // starts with no cell covered.
            const Sint64 along = mbVertical ? z : x;
            const Sint64 end = mbVertical ? height : width;
            const bool covered = mAction == kTaskActionNetworkLine && (along == 0 || along == end);
            row.push_back({static_cast<Sint32>(x1 + x), static_cast<Sint32>(z1 + z), covered});
        }
    }
}

bool cVYRTutorialTask::IsTargetID(Uint32 windowId) const
{
    return std::find(mTargetIds.begin(), mTargetIds.end(), windowId) != mTargetIds.end();
}

bool cVYRTutorialTask::BeginTask()
{
    if (mbBegun)
        return true;
    if (mAction == 0)
        return false;
    // A camera at 0, 0 stands for the middle of the rectangle: 10 and 13 give 11. The sum is made
    // in 64 bits because two large corners could overflow a Sint32.
    if (mCameraX == 0 && mCameraZ == 0)
    {
        mCameraX = static_cast<Sint32>((Sint64{mRect.left} + mRect.right) / 2);
        mCameraZ = static_cast<Sint32>((Sint64{mRect.top} + mRect.bottom) / 2);
    }
    if (mCameraX != 0 && mCameraZ != 0)
        _TaskCentreCamera(mCameraX, mCameraZ);
    switch (mAction)
    {
        case kTaskActionZoning:
        case kTaskActionNetworkLine:
        case kTaskActionBuilding:
        case kTaskActionHighlight:
        case kTaskActionPowerLine:
            ShowHighlight(mRect.left, mRect.top, mRect.right, mRect.bottom);
            break;
        case kTaskActionStateChange:
            // EndTask undoes this pause by looking at mAction again, so the action must not change
            // while the task is begun, for instance through another Load.
            if (cIVYRSimulator* simulator = _TaskSimulator())
                simulator->HiddenPause();
            ShowHighlight(mRect.left, mRect.top, mRect.right, mRect.bottom);
            break;
        case kTaskActionDispatch:
            // The result is ignored: with no building to ignite, the step still begins.
            IgniteBuildingInRect(mGivenRect);
            ShowHighlight(mRect.left, mRect.top, mRect.right, mRect.bottom);
            break;
        default:
            break;
    }
    if (cIVYRCitySituationManager* situations = _TaskSituations())
    {
        // The current setting must be saved before the step's own replaces it, or EndTask would
        // have nothing to restore.
        mbSavedCitySituations = situations->GetShowOfferMarkers();
        situations->SetShowOfferMarkers(mbCitySituations);
    }
    mbBegun = true;
    return true;
}

void cVYRTutorialTask::HighlightArea()
{
    // This may be called repeatedly and without a begun task, since ShowHighlight stops the old
    // effect before making a new one.
    if (mAction == kTaskActionZoning || _TaskIsLine(mAction))
        ShowHighlight(mRect.left, mRect.top, mRect.right, mRect.bottom);
}

bool cVYRTutorialTask::EndTask()
{
    if (!mbBegun)
        return true;
    if (cIVYRCitySituationManager* situations = _TaskSituations();
        situations && situations->GetShowOfferMarkers() != mbSavedCitySituations)
        situations->SetShowOfferMarkers(mbSavedCitySituations);
    if (mpHighlight)
    {
        mpHighlight->Stop(0);
        mpHighlight.Reset();
    }
    if (mAction == 0)
        return false;
    if (mAction == kTaskActionStateChange)
        if (cIVYRSimulator* simulator = _TaskSimulator())
            simulator->HiddenUnpause();
    mbBegun = false;
    return true;
}

bool cVYRTutorialTask::ShowHighlight(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2)
{
    if (mpHighlight)
    {
        mpHighlight->Stop(0);
        mpHighlight.Reset();
    }
    // Without an effects manager, a decal name or a matching effect there is no highlight, yet the
    // answer is still true.
    auto* effects = VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(kVYRSubsystemEffectsManager);
    cIVYREffect* effect = nullptr;
    if (effects && !mDecalName.IsEmpty() && effects->CreateEffect(mDecalName.ToChar(), &effect) &&
        effect)
    {
        // The far corner names the last cell, so its edge lies one beyond: cells 10 to 12 span
        // edges 10 to 13.
        mpHighlight.Attach(effect);
        cKWRefPtr<cIVYREffectInstance> instance;
        if (effect->QueryInterface(kVYREffectInstanceIID, instance.AsPPVoid()))
            VYRSetEffectCellRect(instance.get(), {x1, z1, _TaskFarEdge(x2), _TaskFarEdge(z2)});
        mpHighlight->Start(0);
    }
    return true;
}

bool cVYRTutorialTask::IgniteBuildingInRect(const KWRect& rect)
{
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    cIVYRBuildingOccupant* building = nullptr;
    // Only city cells hold lots: the search keeps to them, so that a huge rectangle from the
    // scripts stays a short walk. A centre outside the rectangle (an inverted one) finds nothing.
    const Sint64 centreX = (Sint64{rect.left} + rect.right) / 2;
    const Sint64 centreZ = (Sint64{rect.top} + rect.bottom) / 2;
    Sint64 x1 = 0;
    Sint64 z1 = 0;
    Sint64 x2 = 0;
    Sint64 z2 = 0;
    if (lots && centreX >= rect.left && centreZ >= rect.top && _TaskCityCells(rect, x1, z1, x2, z2))
    {
        cVYRCellSpiralIterator cells;
        cells.SetBounds(static_cast<Sint32>(x1), static_cast<Sint32>(z1), static_cast<Sint32>(x2),
                        static_cast<Sint32>(z2));
        // Clipping can leave the centre outside the bounds: a rectangle from -20 to 4 has its
        // centre at -8, which is moved to 0 before the search starts.
        cells.Start(static_cast<Sint32>(std::clamp(centreX, x1, x2)),
                    static_cast<Sint32>(std::clamp(centreZ, z1, z2)));
        Sint32 x = 0;
        Sint32 z = 0;
        while (!building && cells.Next(x, z))
            if (cIVYRLot* lot = lots->GetLot(x, z, false))
                building = lot->GetBuilding();
    }
    if (!building)
        return false;
    const cKWRefPtr<cIVYRFireDisasterManager> fire = VYRGetFireDisasterManager(
        VYRGetCachedCitySubsystemAs<cIVYRDisasterLayer>(kVYRSubsystemDisasterLayer));
    if (!fire)
        return false;
    fire->StartFireAtBuilding(building->GetOccupant());
    fire->SetFireCause(kTaskFireCause);
    return true;
}

bool cVYRTutorialTask::CoverCell(Sint32 x, Sint32 z)
{
    if (!_TaskIsLine(mAction))
        return true;
    if (!KWRectContainsPoint(mRect, x, z))
        return false;
    // The pass goes on after a match because the answer needs every cell. Marking comes before the
    // test, so the call that covers the last open cell already returns true, and covering a cell
    // twice changes nothing.
    bool all = true;
    for (std::vector<sCell>& row : mRows)
        for (sCell& cell : row)
        {
            if (cell.x == x && cell.z == z)
                cell.covered = true;
            all = all && cell.covered;
        }
    return all;
}

cIKWWin* cVYRTutorialTask::FindTargetWindow(cIKWWin* root) const
{
    if (!root)
        return nullptr;
    const cIVYRCity* city = VYRGetCity();
    const bool established = city && city->IsEstablished();
    cIKWWin* result = nullptr;
    for (const Uint32 id : mTargetIds)
    {
        cIKWWin* window = id != 0 ? root->FindWindowByID(id) : nullptr;
        if (!window)
            continue;
        // Enabling comes before the check for a result, so later targets are enabled even once the
        // answer is settled.
        window->SetFlag(kKWWinFlagEnabled, true);
        if (result)
            continue;
        cIKWWin* target = window;
        bool shown = window->GetFlag(kKWWinFlagVisible);
        // One detour only: a start panel inside the established one would walk for ever.
        bool detoured = false;
        // A target counts as shown only if it and its ancestors below the root are visible; the
        // root's own flag is not read.
        for (cIKWWin* current = window; current && current != root;)
        {
            if (!shown)
                break;
            shown = current->GetFlag(kKWWinFlagVisible);
            cIKWWin* parent = current->GetParent();
            // Before the city is established, the walk leaves a child of the established panel for
            // the start panel, so the visibility of the established panel does not count. Without
            // a start panel it goes on to the parent as usual.
            cIKWWin* start = nullptr;
            if (!established && !detoured && parent && parent->GetID() == kTaskEstablishedPanelID)
                start = root->FindWindowByID(kTaskStartPanelID);
            if (!start)
            {
                current = parent;
                continue;
            }
            detoured = true;
            if (std::find(std::begin(kTaskStartPanelButtons), std::end(kTaskStartPanelButtons),
                          id) != std::end(kTaskStartPanelButtons))
                if (cIKWWin* twin = start->GetChildByID(id))
                    target = twin;
            current = start;
        }
        // A target hidden anywhere along the way leaves the result open for the next ID.
        if (shown)
            result = target;
    }
    return result;
}
