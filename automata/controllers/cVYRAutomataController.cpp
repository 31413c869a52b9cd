/*
 * Runs one automata controller: a place, given by an occupant, its lot or a stored point, that
 * holds automata, picks states for them and plays a sound. SetActive does nothing before Init,
 * which activates the controller and then lets the view tags decide; Shutdown undoes this. Update
 * counts the start delay, then the lifetime, and switches the controller off at its end. The state
 * lives in mFlags, which SetTemplate replaces and the other methods change bit by bit. In state 4
 * automata queue at the occupant through an approach record obtained from the controller manager.
 */
#include "automata/controllers/cVYRAutomataController.h"

#include "audio/cISndEventService.h"
#include "automata/VYRAutomataRecordCounts.h"
#include "automata/base/VYRAutomatonSounds.h"
#include "automata/cIVYRAutomataControllerManager.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/cVYROccupantApproach.h"
#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "automata/controllers/cVYRDayTime.h"
#include "automata/script/cIVYRAutomataScriptSystem.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "gameui/cIVYRView3DWin.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace
{

// The state in which automata queue at the controller's occupant.
constexpr Uint32 kControllerQueueState = 4;
constexpr Uint32 kControllerSoundStart = 0xea451903;
constexpr Uint32 kControllerSoundMove = 0xca45190f;
constexpr Uint32 kControllerSoundStop = 0x6a451908;

// May be null; each caller tests it and falls back to another height or leaves its result as it
// was.
const cITRNTerrain* ControllerTerrain()
{
    return VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
}

// The lot's cells in world units: x0, z0, x1, z1.
void ControllerLotRect(const cIVYRLot& lot, Float32 (&rect)[4])
{
    Sint32 x0 = 0;
    Sint32 z0 = 0;
    Sint32 x1 = 0;
    Sint32 z1 = 0;
    lot.GetCellRect(x0, z0, x1, z1);
    rect[0] = static_cast<Float32>(x0) * 16.0f;
    rect[1] = static_cast<Float32>(z0) * 16.0f;
    // The last cell belongs to the lot, hence the added 1: cells 2 to 3 span 32 to 64 in world
    // units.
    rect[2] = static_cast<Float32>(x1 + 1) * 16.0f;
    rect[3] = static_cast<Float32>(z1 + 1) * 16.0f;
}

// Where the way from a to b in x and z crosses the edge along one axis at the value, between
// low and high on the other axis.
bool ControllerCrossing(const Float32 (&a)[3], const Float32 (&b)[3], int axis, Float32 value,
                        Float32 low, Float32 high, Float32 (&at)[2])
{
    // Axis 0 tests an edge of fixed x and measures along z; axis 2 tests an edge of fixed z and
    // measures along x.
    const int other = axis == 0 ? 2 : 0;
    const Float32 from = a[axis] - value;
    const Float32 to = b[axis] - value;
    // Equal distances mean the way runs parallel to the edge, and equal signs mean both ends lie
    // on one side. Past this test from - to can't be 0, so the division below is sound. A distance
    // of exactly 0 counts with the negative side.
    if (from == to || (from > 0.0f) == (to > 0.0f))
        return false;
    // The share of the way covered at the edge: from = 10 and to = -30 give 10 / 40 = 0.25.
    const Float32 t = from / (from - to);
    const Float32 across = a[other] + t * (b[other] - a[other]);
    // Written as a negation so that a NaN is refused too.
    if (!(across >= low && across <= high))
        return false;
    // The result is in the order x, z whichever axis was tested, and it is written only when a
    // crossing is found.
    at[axis == 0 ? 0 : 1] = value;
    at[axis == 0 ? 1 : 0] = across;
    return true;
}

} // namespace

cVYRAutomataController::cVYRAutomataController() = default;

cVYRAutomataController::~cVYRAutomataController() = default;

void cVYRAutomataController::SetOccupant(cIVYROccupant* occupant)
{
    mOccupant = occupant;
}

bool cVYRAutomataController::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // Each cast picks the base part that the caller will use the pointer as. The bases may lie at
    // different addresses, so a plain this must not be stored through the void pointer.
    if (iid == kVYRAutomataControllerIID || iid == 1)
        *out = static_cast<cIVYRAutomataController*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    // This reference belongs to the caller, who has to release it.
    AddRef();
    return true;
}

Uint32 cVYRAutomataController::Release()
{
    // The last reference is not counted down before Shutdown. Callbacks that add and release a
    // reference meanwhile therefore come back to 1 and do not delete the object a second time.
    if (mRefCount > 1)
        return --mRefCount;
    Shutdown();
    delete this;
    return 0;
}

bool cVYRAutomataController::Init()
{
    if (mInitialized)
        return true;
    // Set before the calls below, because SetActive ignores a controller that is not initialised.
    mInitialized = true;
    std::fill(std::begin(mCellRect), std::end(mCellRect), Uint8(0));
    cIVYRCity* city = VYRGetCity();
    mScriptSystem =
        city ? static_cast<cIVYRAutomataScriptSystem*>(city->GetAutomataScriptSystem()) : nullptr;
    // The place is worked out once here and kept in mPosition: a lot from 32 to 64 gives 48. The
    // height is the terrain's when the centre lies in the city, else the occupant's. An occupant
    // without a lot gives its own position.
    if (HasFlag(kVYRControllerUseLotCenter) && mOccupant)
    {
        if (const cIVYRLot* lot = FindLot())
        {
            Float32 rect[4];
            ControllerLotRect(*lot, rect);
            mPosition[0] = (rect[0] + rect[2]) * 0.5f;
            mPosition[2] = (rect[1] + rect[3]) * 0.5f;
            const cITRNTerrain* terrain = ControllerTerrain();
            Float32 occupantAt[3];
            mOccupant->GetPosition(occupantAt);
            mPosition[1] = (terrain && city && city->IsPointInCity(mPosition[0], mPosition[2]))
                               ? terrain->GetAltitude(mPosition[0], mPosition[2])
                               : occupantAt[1];
        }
        else
            mOccupant->GetPosition(mPosition);
    }
    SetActive(true);
    // Comes after the activation so that the view tags can switch the controller off again.
    EvaluateTriggers();
    StartSound();
    return true;
}

bool cVYRAutomataController::Shutdown()
{
    // Has to come before mInitialized is cleared, or SetActive would return at once and the sound
    // would go on.
    SetActive(false);
    if (!mInitialized)
        return true;
    mInitialized = false;
    // Reads a flag and may call back into this object through Dismiss, so it runs while occupant
    // and template are still set.
    ReleaseAutomata(HasFlag(kVYRControllerDestroyAutomata));
    mOccupant.Reset();
    mScriptSystem.Reset();
    // The template is only pointed to, not owned, so it is dropped and not deleted.
    mTemplate = nullptr;
    return true;
}

// Without a linked template the name loaded by Read is given, so such a controller can still be
// written under its template's name.
const char* cVYRAutomataController::GetTemplateName() const
{
    return mTemplate ? mTemplate->mName.c_str() : mTemplateName.c_str();
}

Float32 cVYRAutomataController::GetRadius() const
{
    return mTemplate ? mTemplate->mRadius : 0.0f;
}

// Needs all three bits at once, and the start delay must be over.
bool cVYRAutomataController::IsRunning() const
{
    constexpr Uint32 kNeeded = kVYRControllerActive | kVYRControllerEnabled | kVYRControllerVisible;
    return (mFlags & kNeeded) == kNeeded && !HasFlag(kVYRControllerWaiting);
}

// An occupant is asked anew at each call, so the position follows it if it moves. With the lot
// centre flag, or with no occupant, the stored point counts.
void cVYRAutomataController::GetPosition(Float32 (&point)[3]) const
{
    if (mOccupant && !HasFlag(kVYRControllerUseLotCenter))
        mOccupant->GetPosition(point);
    else
        std::copy(std::begin(mPosition), std::end(mPosition), point);
}

// Null only drops the link and keeps the name, lifetime and flags. A template replaces the whole
// of mFlags, state bits included, where ApplyTemplateSettings only adds bits.
void cVYRAutomataController::SetTemplate(cVYRAutomataControllerTemplate* controllerTemplate)
{
    mTemplate = controllerTemplate;
    if (!mTemplate)
        return;
    mTemplateName.Clear();
    mLifetime = mTemplate->mLifetime;
    mFlags = mTemplate->mFlags;
}

void cVYRAutomataController::SetPosition(const Float32 (&point)[3])
{
    std::copy(std::begin(point), std::end(point), mPosition);
}

void cVYRAutomataController::SetActive(bool on)
{
    if (!mInitialized || IsActive() == on)
        return;
    SetFlag(kVYRControllerActive, on);
    if (on)
    {
        // The manager hears of switching on, not of switching off.
        cIVYRCity* city = VYRGetCity();
        if (auto* manager = city ? static_cast<cIVYRAutomataControllerManager*>(
                                       city->GetAutomataControllerManager())
                                 : nullptr)
            manager->OnControllerActivated(this);
    }
    if (on)
        StartSound();
    else
        StopSound();
    UpdateVisibility();
    // Each real switch starts the delay over. With a delay of 2 the controller waits until Update
    // has added up 2000 milliseconds.
    mDelayTimer = 0.0f;
    SetFlag(kVYRControllerWaiting, on && mTemplate && mTemplate->mDelay > 0.0f);
}

void cVYRAutomataController::StartSound()
{
    cISndEventService* sounds = KWGetCachedService23CECBA0();
    if (!sounds || !mTemplate || mTemplate->mSounds.empty())
        return;
    cPXRandom random(cPXRandom::kSeedFromClock);
    auto picked = mTemplate->mSounds.begin();
    // The container is stepped through by iterator, so the number drawn has to be below its size.
    // The choice is kept in mSoundId, which StopSound tests and Write stores.
    std::advance(picked, random.Uniform(static_cast<Uint32>(mTemplate->mSounds.size())));
    mSoundId = *picked;
    Float32 at[3];
    GetPosition(at);
    // The same owner key goes with the start, move and stop events, which ties them to this
    // controller's sound.
    const Uint32 key = VYRSoundOwnerKey(this);
    sounds->PostEventData(kControllerSoundStart, mSoundId, key, 0, 0);
    sounds->PostEventData(kControllerSoundMove, key, VYRSoundCoordinate(at[0]),
                          VYRSoundCoordinate(at[1]), VYRSoundCoordinate(at[2]));
}

void cVYRAutomataController::StopSound()
{
    cISndEventService* sounds = KWGetCachedService23CECBA0();
    if (sounds && mSoundId != 0)
        sounds->PostEventData(kControllerSoundStop, VYRSoundOwnerKey(this), 0, 0, 0);
}

// Starts as a single point and grows to the occupant's bounding box. A lot then replaces the x and
// z limits, while the heights remain those of the box.
void cVYRAutomataController::GetArea(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    GetPosition(minimum);
    GetPosition(maximum);
    if (HasFlag(kVYRControllerUseLotCenter | kVYRControllerIgnoreLot) || !mOccupant)
        return;
    mOccupant->GetBoundingBox(minimum, maximum);
    if (const cIVYRLot* lot = FindLot())
    {
        Float32 rect[4];
        ControllerLotRect(*lot, rect);
        minimum[0] = rect[0];
        minimum[2] = rect[1];
        maximum[0] = rect[2];
        maximum[2] = rect[3];
    }
}

void cVYRAutomataController::GetBoundsWithRadius(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    GetArea(minimum, maximum);
    const Float32 radius = GetRadius();
    const cIVYRCity* city = VYRGetCity();
    const Float32 width = city ? city->GetCityWidth() : 0.0f;
    const Float32 depth = city ? city->GetCityDepth() : 0.0f;
    // Keeps the widened area inside the city: x = 30 with radius 50 gives 0, not -20. Without a
    // city both sizes are 0 and the area shrinks to the origin in x and z.
    minimum[0] = std::clamp(minimum[0] - radius, 0.0f, width);
    maximum[0] = std::clamp(maximum[0] + radius, 0.0f, width);
    minimum[2] = std::clamp(minimum[2] - radius, 0.0f, depth);
    maximum[2] = std::clamp(maximum[2] + radius, 0.0f, depth);
    if (const cITRNTerrain* terrain = ControllerTerrain())
    {
        // These are the ground heights at two opposite corners, not the lowest and highest of the
        // area; on a slope the first can be the greater one.
        minimum[1] = terrain->GetAltitude(minimum[0], minimum[2]);
        maximum[1] = terrain->GetAltitude(maximum[0], maximum[2]);
    }
}

void cVYRAutomataController::GetLotFrontPoint(Float32 (&point)[3]) const
{
    std::copy(std::begin(mPosition), std::end(mPosition), point);
    const cIVYRLot* lot = mOccupant ? FindLot() : nullptr;
    if (!lot)
        return;
    Float32 rect[4];
    ControllerLotRect(*lot, rect);
    const Float32 midX = (rect[0] + rect[2]) * 0.5f;
    const Float32 midZ = (rect[1] + rect[3]) * 0.5f;
    // The point lies one unit outside the middle of the front edge. A lot from 32 to 64 both ways
    // with facing 0 gives x = 48, z = 31. Other facings than 0 to 3 keep the stored x and z.
    switch (lot->GetFacing())
    {
        case 0:
            point[0] = midX;
            point[2] = rect[1] - 1.0f;
            break;
        case 1:
            point[0] = rect[2] + 1.0f;
            point[2] = midZ;
            break;
        case 2:
            point[0] = midX;
            point[2] = rect[3] + 1.0f;
            break;
        case 3:
            point[0] = rect[0] - 1.0f;
            point[2] = midZ;
            break;
        default:
            break;
    }
    point[1] = 0.0f;
}

bool cVYRAutomataController::IsInRange(const Float32 (&point)[3], Float32* distance) const
{
    Float32 minimum[3];
    Float32 maximum[3];
    GetArea(minimum, maximum);
    const Float32 r = GetRadius();
    // A box test, not a circle: around a single point with radius 10, an offset of 9 in both x and
    // z passes although its distance is about 12.7.
    if (!(point[0] >= minimum[0] - r && point[0] <= maximum[0] + r && point[2] >= minimum[2] - r &&
          point[2] <= maximum[2] + r))
        return false;
    if (HasFlag(kVYRControllerGroundOnly))
    {
        const cITRNTerrain* terrain = ControllerTerrain();
        const Float32 ground = terrain ? terrain->GetAltitude(point[0], point[2]) : 0.0f;
        if (point[1] > ground + kGroundOnlyHeight)
            return false;
    }
    if (!distance)
        return true;
    Float32 centre[3];
    if (HasFlag(kVYRControllerUseLotFacing))
        GetLotFrontPoint(centre);
    else
        GetPosition(centre);
    Float32 at[2] = {centre[0], centre[2]};
    // Measures from where the way leaves the area, not from its middle. With the centre at 48, the
    // edge at 64 and the point at 74 in x, the distance is 10 and not 26. A way that crosses no
    // edge is measured from the centre.
    if (!CrossesArea(centre, point, at))
    {
        at[0] = centre[0];
        at[1] = centre[2];
    }
    *distance = std::hypot(point[0] - at[0], point[2] - at[1]);
    return true;
}

void cVYRAutomataController::EvaluateTriggers()
{
    if (!mTemplate || !mpView)
        return;
    if (mTemplate->mEffectTriggers.empty() && mTemplate->mDeactivateTriggers.empty())
        return;
    // Every effect tag has to be on the view and no deactivating tag may be; the first failure
    // ends both loops. The outcome switches the controller on as well as off.
    bool result = true;
    for (auto it = mTemplate->mEffectTriggers.begin();
         result && it != mTemplate->mEffectTriggers.end(); ++it)
        result = mpView->HasViewTag(*it);
    for (auto it = mTemplate->mDeactivateTriggers.begin();
         result && it != mTemplate->mDeactivateTriggers.end(); ++it)
        result = !mpView->HasViewTag(*it);
    SetActive(result);
}

void cVYRAutomataController::ApplyTemplateSettings()
{
    if (!mTemplate)
        return;
    SetFlag(mTemplate->mFlags, true);
    SetFlag(kVYRControllerEnabled, true);
    // The age is not reset, so time already spent still counts against this lifetime.
    mLifetime = mTemplate->mLifetime;
    mDelayTimer = 0.0f;
}

bool cVYRAutomataController::UpdateVisibility()
{
    // Without a 3D view or ground nothing can tell what is off view: the flag stays.
    const cVYRViewTransform* view = VYRGetCurrentViewTransform();
    if (!view || !ControllerTerrain())
        return true;
    bool visible = HasFlag(kVYRControllerPersistOffscreen);
    if (!visible)
    {
        Float32 at[3];
        GetPosition(at);
        Float32 low[3];
        Float32 high[3];
        GetBoundsWithRadius(low, high);
        // The position and the four corners of the widened area; one of them in view is enough.
        // The corners at low z take the low corner's height, those at high z the other's.
        const Float32 points[5][3] = {{at[0], at[1], at[2]},
                                      {low[0], low[1], low[2]},
                                      {high[0], low[1], low[2]},
                                      {low[0], high[1], high[2]},
                                      {high[0], high[1], high[2]}};
        for (const auto& p : points)
            if (view->IsPointInView({p[0], p[1], p[2]}))
            {
                visible = true;
                break;
            }
    }
    SetFlag(kVYRControllerVisible, visible);
    return visible;
}

// With create the record may be made and is refreshed; without it an existing one is only looked
// up, as suffices for leaving a queue. Null without a city, a manager or an occupant.
cVYROccupantApproach* cVYRAutomataController::FindApproach(bool create) const
{
    cIVYRCity* city = VYRGetCity();
    auto* manager =
        city ? static_cast<cIVYRAutomataControllerManager*>(city->GetAutomataControllerManager())
             : nullptr;
    cVYROccupantApproach* approach =
        manager && mOccupant ? manager->GetOccupantApproach(mOccupant.get(), create) : nullptr;
    if (approach && create)
        manager->RefreshApproach(mOccupant.get(), *approach);
    return approach;
}

bool cVYRAutomataController::OnStateUpdate(cIVYRAutomaton* automaton, Uint32 stateId, Float32)
{
    if (stateId != kControllerQueueState || !automaton)
        return false;
    const cVYROccupantApproach* approach = FindApproach(true);
    if (!approach || !approach->valid)
    {
        // Nowhere to queue: the automaton is sent off, and true is returned only in this case.
        automaton->Dismiss(false);
        return true;
    }
    Float32 target[3];
    cIVYRAutomaton* ahead = automaton->GetLinkedAutomaton();
    // The head of the queue, or one with nobody ahead, goes to the approach point itself.
    if (!ahead || approach->queue.empty() || approach->queue.front().get() == automaton)
        std::copy(approach->point, approach->point + 3, target);
    else
    {
        // Takes the destination of the one ahead and not its present position, so the places hold
        // while it still walks. A destination at x = 100, a direction of 1 along x and a radius of
        // 3 give 103; a radius of 0.5 gives 101, as the spacing is at least 1.
        ahead->GetDestination(target);
        const Float32 spacing = std::max(automaton->GetRadius(), 1.0f);
        for (int i = 0; i < 3; ++i)
            target[i] += approach->direction[i] * spacing;
    }
    const auto* map =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficNetworkMap>(kVYRSubsystemTrafficNetworkMap);
    // Puts the place on the network's surface; without the map the height worked out above stays.
    target[1] = map ? map->GetSurfaceHeight(target[0], target[2]) : target[1];
    automaton->SetDestination(target);
    return false;
}

bool cVYRAutomataController::OnStateEntered(cIVYRAutomaton* automaton, Uint32 stateId)
{
    if (stateId == kControllerQueueState)
        if (cVYROccupantApproach* approach = FindApproach(true))
            approach->Enqueue(automaton);
    return false;
}

bool cVYRAutomataController::OnStateLeft(cIVYRAutomaton* automaton, Uint32 stateId)
{
    if (stateId == kControllerQueueState)
        if (cVYROccupantApproach* approach = FindApproach(false))
            approach->Dequeue(automaton);
    return false;
}

// Does not ask for the state, since an automaton may vanish in any. Queue and list both hold
// references, so both have to let go. The list comes last because it may hold the final reference,
// and the pointer is not used after that.
bool cVYRAutomataController::OnAutomatonGone(cIVYRAutomaton* automaton)
{
    if (cVYROccupantApproach* approach = FindApproach(false))
        approach->Dequeue(automaton);
    RemoveAutomaton(automaton);
    return true;
}

const cVYRAutomataStateTemplate*
cVYRAutomataController::ChooseStateTemplate(Float32 distance, const Float32 (&point)[3])
{
    if (!mTemplate)
        return nullptr;
    // The first state that fits wins, so the template's order is the priority: with radii 10 and
    // 50, a distance of 30 takes the second. A queue state without a usable approach is passed
    // over and the search goes on. The result points into the template.
    for (const cVYRAutomataStateTemplate& state : mTemplate->mStates)
    {
        if (state.mRadius < distance)
            continue;
        if (state.mStateId != kControllerQueueState)
            return &state;
        // The queue at the occupant needs a usable approach point within the state's reach.
        const cVYROccupantApproach* approach = FindApproach(true);
        if (approach && approach->valid &&
            std::hypot(point[0] - approach->point[0], point[2] - approach->point[2]) <=
                state.mRadius)
            return &state;
    }
    return nullptr;
}

// A maximum of 0 means no limit.
bool cVYRAutomataController::IsFull() const
{
    return mTemplate && mTemplate->mMaxCount != 0 && mAutomataCount >= mTemplate->mMaxCount;
}

// A lifetime of 0 or less never runs out.
bool cVYRAutomataController::IsExpired() const
{
    return mLifetime > 0.0f && mAge >= mLifetime;
}

void cVYRAutomataController::Update(Float32 elapsedMs, const void*, const cVYRDayTime&)
{
    const Float32 dt = elapsedMs * 0.001f;
    if (!IsActive())
        return;
    // The lifetime stands still during the delay. The step that ends the delay already counts in
    // full: a delay of 2, a timer at 1.9 and a step of 0.5 seconds add 0.5 to the age.
    if (HasFlag(kVYRControllerWaiting))
    {
        mDelayTimer += dt;
        if (mTemplate && mDelayTimer >= mTemplate->mDelay)
            SetFlag(kVYRControllerWaiting, false);
    }
    if (!HasFlag(kVYRControllerWaiting) && mLifetime > 0.0f)
    {
        mAge += dt;
        if (mAge > mLifetime)
            SetActive(false);
    }
}

void cVYRAutomataController::AddAutomaton(cIVYRAutomaton* automaton)
{
    if (!automaton)
        return;
    // Keeps a reference to the automaton. There is no test for duplicates here; a caller that may
    // add one twice has to look first.
    mAutomata.emplace_back(automaton);
    // The count mirrors the list's size for IsFull and must be renewed with each change of the
    // list.
    mAutomataCount = static_cast<Uint32>(mAutomata.size());
}

bool cVYRAutomataController::RemoveAutomaton(cIVYRAutomaton* automaton)
{
    const auto it = std::find_if(mAutomata.begin(), mAutomata.end(),
                                 [automaton](const auto& held) { return held.get() == automaton; });
    if (it == mAutomata.end())
        return false;
    mAutomata.erase(it);
    mAutomataCount = static_cast<Uint32>(mAutomata.size());
    return true;
}

void cVYRAutomataController::ReleaseAutomata(bool dismiss)
{
    // Dismissing may call back into the controller; work on a list of our own.
    std::vector<cKWRefPtr<cIVYRAutomaton>> automata;
    // With the member list already empty, a RemoveAutomaton from within Dismiss finds nothing and
    // can't upset the loop. The local references keep the automata alive until the function ends.
    automata.swap(mAutomata);
    mAutomataCount = 0;
    if (dismiss)
        for (const auto& automaton : automata)
            automaton->Dismiss(false);
}

// A way that starts inside leaves the rectangle through one edge, so the order of the tests
// matters only at a corner or for a start outside, where a second edge may be crossed.
bool cVYRAutomataController::CrossesArea(const Float32 (&from)[3], const Float32 (&to)[3],
                                         Float32 (&at)[2]) const
{
    Float32 minimum[3];
    Float32 maximum[3];
    GetArea(minimum, maximum);
    // Low z, high x, high z, low x: the first edge crossed counts.
    return ControllerCrossing(from, to, 2, minimum[2], minimum[0], maximum[0], at) ||
           ControllerCrossing(from, to, 0, maximum[0], minimum[2], maximum[2], at) ||
           ControllerCrossing(from, to, 2, maximum[2], minimum[0], maximum[0], at) ||
           ControllerCrossing(from, to, 0, minimum[0], minimum[2], maximum[2], at);
}

cIVYRLot* cVYRAutomataController::FindLot() const
{
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    return lots && mOccupant ? lots->GetLotAtOccupant(mOccupant.get()) : nullptr;
}

// The order of the fields is the record's format, and Read has to take them in the same order. The
// template goes in by name, since a pointer means nothing after loading.
bool cVYRAutomataController::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    VYRWriteObjectRef(stream, mOccupant.get());
    stream.WriteString(cPXString(GetTemplateName()));
    VYRWriteTriple(stream, mPosition);
    stream.WriteFloat32(mAge);
    stream.WriteFloat32(mLifetime);
    stream.WriteUint32(mSoundId);
    stream.WriteUint32(mFlags);
    stream.WriteUint32(static_cast<Uint32>(mAutomata.size()));
    for (const auto& automaton : mAutomata)
        VYRWriteObjectRef(stream, automaton.get());
    return !stream.IsFailed();
}

bool cVYRAutomataController::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // A record of a newer version is refused before anything in the controller changes.
    if (!stream.ReadUint16(&version) || version > kVersion)
        return false;
    mOccupant.Reset();
    if (!VYRReadObjectRef(stream, kVYROccupantIID, mOccupant.AsPPVoid(), false))
        return false;
    // Restores the name only; mTemplate is left as it is.
    if (!stream.ReadString(mTemplateName))
        return false;
    // The single results are not looked at from here to the count; a failure among them is left to
    // the stream's own state, asked at the end.
    VYRReadTriple(stream, mPosition);
    stream.ReadFloat32(&mAge);
    stream.ReadFloat32(&mLifetime);
    stream.ReadUint32(&mSoundId);
    stream.ReadUint32(&mFlags);
    Uint32 count = 0;
    if (!stream.ReadUint32(&count))
        return false;
    // Each reference takes at least its four-byte id.
    if (!VYRAutomataCountFits(stream, count, 4, "cVYRAutomataController::Read", "automata"))
        return false;
    mAutomata.clear();
    const bool read =
        VYRAutomataReadRefs<cIVYRAutomaton>(stream, kVYRAutomatonIID, count, mAutomata);
    // Taken from the list and not from the record, so it matches what was really restored even
    // when reading stopped early.
    mAutomataCount = static_cast<Uint32>(mAutomata.size());
    return read && !stream.IsFailed();
}
