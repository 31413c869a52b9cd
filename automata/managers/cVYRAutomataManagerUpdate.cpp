/*
 * Turns framework messages into work on the manager's list of automata. An animation tick first
 * recomputes the shared static speed factor and pause flag, then walks the list to update, fade
 * out or drop automata. Camera messages lead to the view bounds and from there to zoom visibility,
 * while a filter message sets visibility directly from the filter it carries. The list, the
 * visible flag and the view rectangles are the state that these paths share.
 */
#include "automata/managers/cVYRAutomataManager.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRAnimationTickManager.h"
#include "app/cVYRPreferences.h"
#include "automata/cIVYRAutomataController.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/script/cVYROccupantGroup.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRViewFilterMessage.h"
#include "city/cIVYROccupant.h"
#include "framework/cIKWMessage.h"
#include "gameui/cIVYRView3DWin.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/cIVYRSimulator.h"

#include <bit>

namespace
{

constexpr Uint32 kUpdateMessageInsertOccupant = 0x99ef1142;
constexpr Uint32 kUpdateMessageRemoveOccupant = 0x99ef1143;
constexpr Uint32 kUpdateMessageCompletionChange = 0x2977ae2f;
constexpr Uint32 kUpdateMessageEmergencyPause = 0x4a7fb807;
constexpr Uint32 kUpdateMessagePreCityShutdown = 0x26d31ec2;
constexpr Uint32 kUpdateMessagePostCityInit = 0x26d31ec1;
constexpr Uint32 kUpdateMessagePreViewFilterChange = 0x06cdb65a;
constexpr Uint32 kUpdateMessageNetworkUsableChange = 0x89d3e9f3;
constexpr Uint32 kUpdateMessageScrollBegin = 0xcad61e00;
constexpr Uint32 kUpdateMessageScrollEnd = 0xead61e16;
constexpr Uint32 kUpdateMessageViewZRChange = 0xa6b79602;
constexpr Uint32 kUpdateMessageViewTChange = 0xa6b79612;
constexpr Uint32 kUpdateMessageTuningChange = 0xc9f775bb;
constexpr Uint32 kUpdateMessageRemoveController = 0xea298d50;
constexpr Uint32 kUpdateMessageGroupChanged = 0xebff18a3;
constexpr Uint32 kUpdateIgnoredProperty = 0x029244db;

constexpr Uint32 kUpdateFirstUpdateDone = 0x4000000;
// Kept in the update although its occupant is not shown.
constexpr Uint32 kUpdateKeptHidden = 0x210040;
// Spares an automaton from removal when its position leaves the view.
constexpr Uint32 kUpdateKeptOffView = 0x10000;
constexpr Float32 kUpdateGoneFade = 0.1f;
constexpr Float32 kUpdateViewMargin = 64.0f;

// Squared camera moves that refresh the view bounds, by zoom.
constexpr Float32 kUpdateRefreshDistance[6] = {216783.36f, 60712.957f, 13271.039f,
                                               3136.0f,    1600.0f,    64.0f};

// Returns null when the message holds no object or the object lacks the asked interface. The
// result is borrowed: callers must not release it, and need a reference of their own to keep it
// past the handling of the message.
template <typename T>
T* UpdateObjectAs(cIKWMessage* message, Uint32 iid)
{
    T* object = nullptr;
    if (!message->GetObject(2, iid, reinterpret_cast<void**>(&object)) || !object)
        return nullptr;
    // The message keeps the object alive while it is handled.
    object->Release();
    return object;
}

// A null occupant counts as ignored, so a caller that gets false may use the pointer. An occupant
// without a property holder is not ignored.
bool UpdateIgnores(cIVYROccupant* occupant)
{
    const cIKWPropertyHolder* set = occupant ? occupant->GetPropertyHolder() : nullptr;
    return !occupant || (set && set->HasProperty(kUpdateIgnoredProperty));
}

} // namespace

bool cVYRAutomataManager::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        case kVYRMessageAnimationTick:
            // The third data word carries the bits of a float, so it is reinterpreted and not
            // converted: 0x3f800000 means 1.0, while a numeric conversion would give about 1.07
            // billion.
            Update(message->GetData2(), std::bit_cast<Float32>(message->GetData3()));
            break;
        case kUpdateMessageInsertOccupant:
        case kUpdateMessageRemoveOccupant:
        {
            cIVYROccupant* occupant = UpdateObjectAs<cIVYROccupant>(message, kVYROccupantIID);
            if (UpdateIgnores(occupant))
                break;
            if (message->GetType() == kUpdateMessageInsertOccupant)
                OnOccupantInserted(occupant);
            else
                OnOccupantRemoved(occupant);
            break;
        }
        case kUpdateMessageCompletionChange:
            if (cIVYROccupant* occupant = UpdateObjectAs<cIVYROccupant>(message, kVYROccupantIID))
                OnOccupantInserted(occupant);
            break;
        case kUpdateMessageEmergencyPause:
            mEmergencyPaused = message->GetData1() != 0;
            break;
        case kUpdateMessagePreCityShutdown:
            RemoveAllAutomata();
            break;
        case kUpdateMessagePostCityInit:
            OnPostCityInit();
            break;
        case kUpdateMessagePreViewFilterChange:
            // The temporary references live until the end of the full call expression, which keeps
            // both raw filter pointers valid while ApplyViewFilter runs.
            ApplyViewFilter(VYRViewFilterOfMessage(message).get(),
                            VYRViewFilterOfMessage(message, 1).get());
            break;
        case kUpdateMessageNetworkUsableChange:
            if (message->GetObject1() && message->GetData1() != 0)
                OnNetworkOccupantUsableChange(
                    UpdateObjectAs<cIVYROccupant>(message, kVYROccupantIID));
            break;
        case kUpdateMessageScrollBegin:
            // While this is set, camera moves are not measured at all; the refresh at the end of
            // the scroll makes up for them.
            mMouseScrolling = true;
            break;
        case kUpdateMessageScrollEnd:
            mMouseScrolling = false;
            UpdateViewBounds();
            break;
        case kUpdateMessageViewZRChange:
            UpdateViewBounds();
            break;
        case kUpdateMessageViewTChange:
        {
            cIVYRView3DWin* view = VYRGetCachedView3DWin();
            Float32 camera[3];
            if (mMouseScrolling || !view || !view->GetCameraPoint(camera))
                break;
            // The distance table has six entries, so a zoom above 5 shares the last one.
            const Uint32 zoom = std::min<Uint32>(view->GetZoom(), 5);
            const Float32 dx = camera[0] - mLastCameraPoint[0];
            const Float32 dy = camera[1] - mLastCameraPoint[1];
            const Float32 dz = camera[2] - mLastCameraPoint[2];
            // Both sides are squared, which saves a square root. At zoom 3 the limit is 3136, or
            // 56 units: a move of (30, 40, 0) gives 2500 and is skipped, while (40, 40, 0) gives
            // 3200 and refreshes.
            if (dx * dx + dy * dy + dz * dz > kUpdateRefreshDistance[zoom])
            {
                // Stored only on a refresh, so small moves add up. At zoom 5, a first step of 5
                // units gives 25 and does nothing, but a second one the same way gives 100, which
                // exceeds 64.
                std::copy(camera, camera + 3, mLastCameraPoint);
                UpdateViewBounds();
            }
            break;
        }
        case kUpdateMessageTuningChange:
            OnTuningChange();
            break;
        case kUpdateMessageRemoveController:
            OnControllerRemoved(message->GetDataAs<cIVYRAutomataController>(1));
            break;
        case kUpdateMessageGroupChanged:
            if (cIVYRAutomaton* automaton =
                    UpdateObjectAs<cIVYRAutomaton>(message, kVYRAutomatonIID))
                AddToTrackedGroups(automaton);
            break;
        default:
            break;
    }
    return true;
}

// The order of the tests is the priority: the drive tool wins over any pause, and an emergency
// pause or untied automata win over the normal pause. Only the normal pause sets
// sSimulationPaused. Without a city or simulator the factor stays at 1.
void cVYRAutomataManager::ComputeSpeedFactor()
{
    sSpeedFactor = 1.0f;
    sSimulationPaused = false;
    cIVYRCity* city = VYRGetCity();
    auto* simulator = city ? static_cast<cIVYRSimulator*>(city->GetSimulator()) : nullptr;
    if (!simulator)
        return;
    const auto* vehicles = static_cast<const cIVYRAutomataManager*>(city->GetVehicleManager());
    // Automata the player untied from the simulation keep the first speed, paused or not.
    const cVYRPreferences* preferences = VYRGetCachedPreferences();
    // Missing preferences count as tied.
    const bool tied = !preferences || preferences->GetAutomataTiedToSimulation();
    if (vehicles && vehicles->IsDriveToolActive())
        sSpeedFactor = sTuning.speedFactors[3];
    else if (simulator->IsEmergencyPaused() || !tied)
        sSpeedFactor = sTuning.speedFactors[0];
    else if (simulator->IsPaused())
    {
        sSpeedFactor = 0.0f;
        sSimulationPaused = true;
    }
    else
    {
        const Sint32 speed = simulator->GetZurSpeed();
        // Speeds 0 and 2 pick their own entries; any other value, such as 1 or 3, picks entry 1.
        sSpeedFactor = sTuning.speedFactors[speed == 0 ? 0 : speed == 2 ? 2 : 1];
    }
}

bool cVYRAutomataManager::Update(Uint32 tickA, Float32 tickB)
{
    // Runs before the early return, so the shared speed values stay current even with no automata
    // or with updates suspended.
    ComputeSpeedFactor();
    if (mAutomataCount == 0 || mUpdatesSuspended)
        return true;
    // The counted reference keeps the automaton usable after RemoveAutomaton, since later steps of
    // the same pass still query it.
    for (auto it = mAutomata.begin(); it != mAutomata.end();)
    {
        // Taken first: the current one may leave the list.
        cKWRefPtr<cIVYRAutomaton> automaton = *it++;
        cIVYROccupant* occupant = automaton->GetOccupant();
        if (occupant && !occupant->TestFlags(kVYROccupantFlagVisible))
        {
            // A hidden automaton has no fade left to show, so a pending removal is finished at
            // once.
            if (automaton->IsRemoving())
            {
                RemoveAutomaton(automaton.get(), true);
                continue;
            }
            if (sSimulationPaused || !automaton->TestFlag(kUpdateKeptHidden))
                continue;
        }
        if (!automaton->TestFlag(kUpdateFirstUpdateDone))
        {
            // Set before the template is resolved, so that is tried only once. A hidden automaton
            // skipped above gets here on a later tick.
            automaton->SetFlag(kUpdateFirstUpdateDone, true);
            if (!automaton->ResolveTemplate())
            {
                RemoveAutomaton(automaton.get(), false);
                continue;
            }
        }
        // There is no continue here, so the fade and view checks below still apply after a failed
        // update. An automaton without an occupant skips its own update but is still checked for
        // fade and view.
        if (occupant && occupant->IsInitialized() && !automaton->Update(tickA, tickB))
            RemoveAutomaton(automaton.get(), false);
        // The final removal waits until the fade is below 0.1: at 0.05 the automaton goes, at 0.5
        // it stays. One that is off view and still fading reaches the other branch again on each
        // tick, so RemoveAutomaton must accept repeated calls.
        if (automaton->IsRemoving() && automaton->GetFadeLevel() < kUpdateGoneFade)
            RemoveAutomaton(automaton.get(), true);
        else if (!automaton->TestFlag(kUpdateKeptOffView) && !IsAutomatonInView(automaton.get()))
            RemoveAutomaton(automaton.get(), false);
    }
    return true;
}

bool cVYRAutomataManager::IsAutomatonInView(cIVYRAutomaton* automaton)
{
    // Without a 3D view nothing can tell what is off view, so nothing fades for it.
    const cVYRViewTransform* view = VYRGetCurrentViewTransform();
    if (!view || !automaton)
        return true;
    Float32 position[3];
    automaton->GetPosition(position);
    // Tests a single point, not the automaton's extent, and does not use mViewRect.
    return view->IsPointInView({position[0], position[1], position[2]});
}

// The flag is the manager-wide switch; each automaton must also pass the current view filter to be
// shown.
bool cVYRAutomataManager::SetAutomataVisible(bool visible)
{
    mAutomataVisible = visible;
    const cKWRefPtr<cIVYROccupantFilter> filter = VYRGetCurrentViewFilter();
    for (const cKWRefPtr<cIVYRAutomaton>& automaton : mAutomata)
        automaton->SetVisible(visible &&
                              VYRViewFilterShows(filter.get(), automaton->GetOccupant()));
    return mAutomataVisible;
}

bool cVYRAutomataManager::ApplyViewFilter(cIVYROccupantFilter* filter,
                                          cIVYROccupantFilter* /*oldFilter*/)
{
    // The view sends this before it takes the new filter, so the filter comes from the message.
    const cIVYRView3DWin* view = VYRGetCachedView3DWin();
    // A missing view counts as zoom 0, so automata then show only if the minimum zoom is 0.
    mAutomataVisible = (view ? view->GetZoom() : 0) >= mMinVisibleZoom;
    // SetAutomataVisible can't be used here, because it asks for the current filter, which is
    // still the old one at this point.
    for (const cKWRefPtr<cIVYRAutomaton>& automaton : mAutomata)
        automaton->SetVisible(mAutomataVisible &&
                              VYRViewFilterShows(filter, automaton->GetOccupant()));
    return true;
}

bool cVYRAutomataManager::ApplyZoomVisibility()
{
    cIVYRView3DWin* view = VYRGetCachedView3DWin();
    if (!view)
        return true;
    const Uint32 zoom = view->GetZoom();
    const cIVYRAutomaton* driven = DrivenAutomaton();
    const cVYROccupantGroup* drivenGroup = driven ? driven->GetTemplate() : nullptr;
    // A driven automaton whose template group passes HasGroup keeps automata shown below the
    // minimum zoom: with a minimum of 3 and a zoom of 2, they stay visible.
    const bool shown =
        zoom >= mMinVisibleZoom || (drivenGroup && HasGroup(drivenGroup->mGroupId));
    // Each switch walks the whole list, so it is done only on a change.
    if (shown != mAutomataVisible)
        SetAutomataVisible(shown);
    if (mAutomataVisible)
    {
        const Uint32 rotation = view->GetCameraRotation();
        for (const cKWRefPtr<cIVYRAutomaton>& automaton : mAutomata)
            automaton->OnViewChanged(zoom, rotation);
    }
    return true;
}

bool cVYRAutomataManager::UpdateViewBounds()
{
    // Must come before the new rectangle is written. If the view gives no rectangle, the previous
    // and current ones end up equal.
    std::copy(mViewRect, mViewRect + 4, mPrevViewRect);
    cIVYRView3DWin* view = VYRGetCachedView3DWin();
    Float32 rect[4];
    if (view && view->GetVisibleGroundRect(rect))
    {
        // The low edges move out by 64 and the high edges too, so a span from 100 to 200 becomes
        // 36 to 264.
        mViewRect[0] = rect[0] - kUpdateViewMargin;
        mViewRect[1] = rect[1] - kUpdateViewMargin;
        mViewRect[2] = rect[2] + kUpdateViewMargin;
        mViewRect[3] = rect[3] + kUpdateViewMargin;
    }
    return ApplyZoomVisibility();
}

bool cVYRAutomataManager::OnControllerRemoved(cIVYRAutomataController* controller)
{
    // Every automaton is told, whichever controller it uses; DetachController gets the pointer to
    // compare.
    for (const cKWRefPtr<cIVYRAutomaton>& automaton : mAutomata)
        automaton->DetachController(controller);
    return true;
}
