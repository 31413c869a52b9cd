/*
 * Drives a walking person through the tick: the ground automaton's update runs first, and the
 * behaviour states it does not handle are run here. State entry sets the flags that decide whether
 * the walker keeps to paths, roads and attractors, and the state updates rely on those flags. Free
 * walking goes through StepInDirection, which clips the step to the network and checks for
 * neighbours. Neighbours communicate through a pending push: one pedestrian stores it in another,
 * which uses it or drops it on a later step of its own. The record at the end stores the push, the
 * animation rate and the reaction.
 */
#include "automata/pedestrians/cVYRPedestrian.h"
#include "automata/VYRAutomataGlobals.h"
#include "automata/base/cVYRAutomataStateTemplate.h"
#include "automata/ground/cVYRGroundAutomataManager.h"
#include "automata/ground/cVYRVehicle.h"
#include "automata/paths/cIVYRPathInfo.h"
#include "automata/pedestrians/VYRPedestrianTuning.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRPooledClass.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "effects/cIVYRDisasterLayer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "util/cPXMersenneTwister.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

// One 3600th, which turns the hourly tuning numbers into units per millisecond: 5 becomes about
// 0.00139, or 1.39 units a second.
constexpr Float32 kPedPerHour = 0.0002777778f;
constexpr Float32 kPedWanderSpeed = 5.0f * kPedPerHour;
constexpr Float32 kPedFollowSpeed = 10.0f * kPedPerHour;
constexpr Float32 kPedCrowdCheckMs = 500.0f;
// The paths people walk along.
constexpr Uint32 kPedPathType = 2;
// Write and Read must agree on the fields and their order. A change to either needs a new number
// here, because Read refuses a record whose number differs.
constexpr Uint16 kPedRecordVersion = 5;
// Stepping in direction d of a wandering pedestrian: +x, +z, -x, -z.
constexpr Sint32 kPedWanderStep[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

// The pool is made before the game runs, with its first page.
[[maybe_unused]] const bool kPedPoolMade = (cVYRPedestrian::GetPool(), true);

Float32 PedLength(const Float32 (&v)[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

cIVYRTrafficNetworkMap* PedMap()
{
    // Null while there is no city, so callers test the map before using it.
    cIVYRCity* city = VYRGetCity();
    return city ? static_cast<cIVYRTrafficNetworkMap*>(city->GetTrafficNetworkMap()) : nullptr;
}

// Keeps the move from one point to the other on the cells of the automata's road types.
void PedClipToNetwork(const Float32 (&from)[3], Float32 (&to)[3])
{
    // The end point is corrected in place; without a map it stays as the caller computed it.
    if (cIVYRTrafficNetworkMap* map = PedMap())
        map->KeepOnNetwork(kVYRAutomatonRoadTypes, to, from);
}

// The states the ground automaton and its base set up themselves on entry.
bool PedIsGroundState(Uint32 id)
{
    // EnterState stops after the base call for these ids. An id left out falls through to its
    // switch, where the default case clears the path and attractor flags and snaps the pedestrian
    // to the network.
    static constexpr Uint32 kHandled[] = {kVYRStateWander,
                                          kVYRStateHop,
                                          kVYRStateControlled,
                                          kVYRStateFollow,
                                          kVYRStateAttachedModel,
                                          kVYRStateCollision,
                                          kVYRStateWaitForAutomaton,
                                          kVYRGroundStateSignalWait,
                                          kVYRGroundStateSnapBack,
                                          kVYRGroundStateBraking,
                                          14};
    return std::find(std::begin(kHandled), std::end(kHandled), id) != std::end(kHandled);
}

} // namespace

Float32 VYRDrawWalkingSpeed(const Uint32 (&range)[2], cPXMersenneTwister& random)
{
    // The default range of 5 to 10 yields whole numbers from 5 to 9, so speeds run from about
    // 0.00139 to 0.0025 per millisecond.
    const Uint32 low = std::min(range[0], range[1]);
    const Uint32 high = std::max(range[0], range[1]);
    return static_cast<Float32>(random.Range(low, high)) * kPedPerHour;
}

cVYRPedestrian::cVYRPedestrian(Uint32 unused, const cKWPersistResourceKey& model)
    : cVYRGroundAutomaton(unused, model)
{
    // CheckCrowding searches the city's occupants by this type, so a pedestrian without it would
    // not be found and pushed aside.
    mType = kVYRPedestrianOccupantType;
    // Drawn once at construction; React later returns to this same speed.
    mMaxSpeed = VYRDrawWalkingSpeed(VYRGetPedestrianTuning().speedRange, VYRGetAutomataRandom());
    SetTargetSpeed(mMaxSpeed, 0.0f);
}

cVYRPedestrian::~cVYRPedestrian() = default;

cIKWUnknown* cVYRPedestrian::Create()
{
    return static_cast<cIVYRAutomaton*>(new cVYRPedestrian());
}

cVYRAutomataRecordPool& cVYRPedestrian::GetPool()
{
    // Blocks have the size of this class, so a larger derived object cannot be placed in one.
    static cVYRAutomataRecordPool pool(sizeof(cVYRPedestrian));
    return pool;
}

void* cVYRPedestrian::operator new(std::size_t bytes)
{
    return VYRPooledNew(GetPool(), bytes);
}

void cVYRPedestrian::operator delete(void* block, std::size_t bytes) noexcept
{
    // The destructor is virtual, so the size passed here is that of the real object. It must reach
    // the pool helper, which needs it to tell a pooled block from one of a larger derived kind.
    VYRPooledDelete(GetPool(), block, bytes);
}

bool cVYRPedestrian::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // The pointer handed out is the cIVYRAutomaton one. PushOneNeighbour depends on this when it
    // receives the result as that type and then casts it down to a pedestrian.
    if (iid == kVYRPedestrianCID)
    {
        *out = static_cast<cIVYRAutomaton*>(this);
        AddRef();
        return true;
    }
    return cVYRGroundAutomaton::QueryInterface(iid, out);
}

bool cVYRPedestrian::Init()
{
    // Drawn while the object is still uninitialised, so a repeated Init keeps the pedestrian on
    // its line beside the path.
    if (!IsInitialized())
        UpdateLateralOffset();
    return cVYRGroundAutomaton::Init();
}

void cVYRPedestrian::MoveTo(const Float32* position, const Float32* direction)
{
    if (!direction)
    {
        cVYRGroundAutomaton::MoveTo(position, nullptr);
        return;
    }
    // The height is dropped without rescaling: (0.6, 0.8, 0) goes on as (0.6, 0, 0).
    const Float32 flat[3] = {direction[0], 0.0f, direction[2]};
    cVYRGroundAutomaton::MoveTo(position, flat);
}

void cVYRPedestrian::UpdateLateralOffset()
{
    mLateralOffset =
        VYRDrawLateralOffset(VYRGetPedestrianTuning().offsetRange, VYRGetAutomataRandom());
}

cVYRGroundAutomataManager* cVYRPedestrian::GetManager() const
{
    cIVYRCity* city = VYRGetCity();
    // The cast gives null when the city's pedestrian manager is not a ground automata manager, so
    // the result has to be tested even when there is a city.
    return city ? dynamic_cast<cVYRGroundAutomataManager*>(city->GetPedestrianManager()) : nullptr;
}

void cVYRPedestrian::GetDirectionTo(const Float32 (&point)[3], Float32 (&out)[3]) const
{
    Float32 d[3] = {point[0] - mPosition[0], point[1] - mPosition[1], point[2] - mPosition[2]};
    const Float32 length = PedLength(d);
    // Guards the division below, so the caller gets a unit vector even for a point it stands on.
    // The result keeps its height part, which _UpdateWatch removes for itself.
    if (length <= 0.00001f)
    {
        out[0] = 0.0f;
        out[1] = 0.0f;
        out[2] = 1.0f;
        return;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = d[i] / length;
}

void cVYRPedestrian::SetPush(const Float32 (&push)[3])
{
    // Pushes do not add up: a second one arriving before the next step replaces the first. Nothing
    // moves here, since the pushed pedestrian applies the vector in its own update.
    std::copy(push, push + 3, mPushVector);
    mPushPending = true;
}

// ---- The tick

bool cVYRPedestrian::Update(Uint32 context, Float32 dt)
{
    // Taken before the base tick, so a stop made during that tick shows up as a change and starts
    // the idle animation.
    const bool wasStopped = TestFlag(kVYRAutomatonFlagStopped);
    const bool result = cVYRGroundAutomaton::Update(context, dt);
    if (IsSelfControlled())
    {
        if (TestFlag(kVYRAutomatonFlagStopped) && !wasStopped)
            PlayIdleAnimation();
        else if (wasStopped)
            PlayAnimation(0);
    }
    return result;
}

bool cVYRPedestrian::StepAnimation(Float32 dt)
{
    // A pedestrian waiting on its route stands frozen; its clock still runs.
    if (TestFlag(kVYRAutomatonFlagStopped) &&
        !TestFlag(kVYRGroundFlagIgnorePaths | kVYRAutomatonFlagSelfControl))
    {
        mAnimationClock += dt;
        return true;
    }
    // Set again on each step that is not frozen, so a rate read from a record lasts until the
    // first such step.
    mAnimationRate = 0.01f;
    for (cIVYRAnimatedModel* part : mModels)
        part->SetFrameRate(mAnimationRate);
    return cVYRGroundAutomaton::StepAnimation(dt);
}

bool cVYRPedestrian::React(const Float32 (&eventPosition)[3], Uint32 reactionKind)
{
    if (TestFlag(kVYRAutomatonFlagIgnoreAttractors))
        return false;
    // A reaction of kind 0 is stored as 2 and any other kind as 1, which leaves 0 for a pedestrian
    // that has not reacted yet.
    mReactionState = reactionKind != 0 ? 1 : 2;
    SetTargetSpeed(mMaxSpeed, 1.0f);
    const Float32 facing[3] = {eventPosition[0] - mPosition[0], 0.0f,
                               eventPosition[2] - mPosition[2]};
    const Float32 here[3] = {mPosition[0], mPosition[1], mPosition[2]};
    // Moving to the spot it already stands on changes the facing alone. The facing has no height
    // part, so an event on a roof does not tilt the pedestrian.
    MoveTo(here, facing);
    return true;
}

// ---- Walking on its own

bool cVYRPedestrian::StepInDirection(const Float32 (&direction)[3], Float32 dt)
{
    // At a speed of 0.00139 and a factor of 1, a tick of 100 ms covers about 0.139 units.
    const Float32 distance = GetSpeedFactor() * GetSpeed() * dt;
    Float32 target[3] = {mPosition[0], mPosition[1], mPosition[2]};
    const Float32 length = PedLength(direction);
    // A zero direction leaves the target at the current position, but the crowd check below still
    // runs and can push a neighbour.
    if (length > 0.0f)
        for (int i = 0; i < 3; ++i)
            target[i] += direction[i] / length * distance;
    const Float32 from[3] = {mPosition[0], mPosition[1], mPosition[2]};
    if (!TestFlag(kVYRAutomatonFlagIgnoreRoads))
        PedClipToNetwork(from, target);
    // True means a neighbour was just pushed. This pedestrian then waits for the tick, unless it
    // was pushed itself, in which case it gives way as well.
    if (CheckCrowding(target, dt))
    {
        if (!mPushPending || PedLength(mPushVector) <= 0.0f)
        {
            mPushPending = false;
            return false;
        }
        for (int i = 0; i < 3; ++i)
            target[i] += mPushVector[i];
        // The push may have carried the target off the road cells, so the clip is repeated from
        // the same starting point.
        PedClipToNetwork(from, target);
    }
    MoveTo(target, direction);
    // A push that was not needed because nobody stood in the way is dropped here, so it cannot
    // move the pedestrian on some later tick.
    mPushPending = false;
    return true;
}

bool cVYRPedestrian::CheckCrowding(const Float32 (&point)[3], Float32 dt)
{
    mCrowdCheckTimer += dt;
    // Between checks the way counts as free. With ticks of 100 ms the fifth call does the search.
    // Time beyond 500 ms is discarded by the reset, so the interval can be longer but not shorter.
    if (mCrowdCheckTimer < kPedCrowdCheckMs)
        return false;
    mCrowdCheckTimer = 0.0f;
    cIVYRCity* city = VYRGetCity();
    auto* occupants =
        city ? static_cast<cIVYROccupantManager*>(city->GetOccupantManager()) : nullptr;
    if (!occupants)
        return false;
    // The box reaches one unit to each side and two units up from the point. Its corners lie
    // farther away than one unit, about 1.41 on the ground, so PushOneNeighbour measures the real
    // distance again.
    const Float32 minimum[3] = {point[0] - 1.0f, point[1], point[2] - 1.0f};
    const Float32 maximum[3] = {point[0] + 1.0f, point[1] + 2.0f, point[2] + 1.0f};
    cVYROccupantRefList near;
    occupants->GetOccupantsInBoxOfType(near, minimum, maximum, kVYRPedestrianOccupantType, 10);
    const bool pushed = PushOneNeighbour(near, point);
    // The list is given back before returning, so the outcome is saved first and nothing from the
    // list is used afterwards.
    occupants->ReleaseOccupantList(near);
    return pushed;
}

bool cVYRPedestrian::PushOneNeighbour(const cVYROccupantRefList& near, const Float32 (&point)[3])
{
    for (const cKWRefPtr<cIVYROccupant>& occupant : near)
    {
        // The searching pedestrian is usually inside its own box and must not push itself.
        if (!occupant || occupant.get() == static_cast<cIVYROccupant*>(this))
            continue;
        cKWRefPtr<cIVYRAutomaton> asked;
        if (!occupant->QueryInterface(kVYRPedestrianCID, asked.AsPPVoid()) || !asked)
            continue;
        auto* other = static_cast<cVYRPedestrian*>(asked.get());
        Float32 where[3];
        other->GetPosition(where);
        // Points from the wanted position to the neighbour, so adding it moves the neighbour away.
        // It is not normalised: one standing 0.3 units off receives a push 0.3 long.
        Float32 d[3] = {where[0] - point[0], where[1] - point[1], where[2] - point[2]};
        const Float32 distance = PedLength(d);
        if (distance >= 1.0f)
            continue;
        // Two that stand almost on the same spot have no usable direction between them. A random
        // one, up to 0.5 along x and z, separates them.
        if (distance < 0.01f)
        {
            cPXMersenneTwister& random = VYRGetAutomataRandom();
            d[0] = static_cast<Float32>(random.RangeDouble(-0.5, 0.5));
            d[1] = 0.0f;
            d[2] = static_cast<Float32>(random.RangeDouble(-0.5, 0.5));
        }
        other->SetPush(d);
        return true;
    }
    return false;
}

bool cVYRPedestrian::_StandsOnNetwork()
{
    cIVYRTrafficNetworkMap* map = PedMap();
    // Cells are 16 units wide, so x = 40 lies in cell 2. The cast rounds toward zero, which puts
    // positions just below 0 in cell 0 too.
    const auto cellX = static_cast<Sint32>(mPosition[0] * 0.0625f);
    const auto cellZ = static_cast<Sint32>(mPosition[2] * 0.0625f);
    const cVYRTrafficMapPiece* record = map ? map->GetCellPiecesChecked(cellX, cellZ) : nullptr;
    if (record && record->occupant)
        return true;
    // The dismissal has already happened when this returns false, so callers just leave. A missing
    // map counts as standing off the network.
    Dismiss(false);
    return false;
}

bool cVYRPedestrian::WanderCells(Float32 dt, bool reset)
{
    if (!_StandsOnNetwork())
        return false;
    // The state record carries the wandering between ticks: mByte is the direction, and mValues is
    // the cell in which it was last chosen.
    auto* state = static_cast<cVYRAutomatonState8*>(FindState(kVYRPedestrianStateWanderCells));
    if (!state)
        return false;
    cPXMersenneTwister& random = VYRGetAutomataRandom();
    if (reset)
    {
        state->mByte = static_cast<Uint8>(random.Uniform(4));
        // No cell on the map has these coordinates, so the first real step chooses a direction.
        state->mValues[0] = -1;
        state->mValues[1] = -1;
        mSpeed.SetTarget(kPedWanderSpeed, 0.0f);
        return true;
    }
    const auto cellX = static_cast<Sint32>(mPosition[0] * 0.0625f);
    const auto cellZ = static_cast<Sint32>(mPosition[2] * 0.0625f);
    // A direction is chosen once per cell entered, which keeps the pedestrian from changing its
    // mind on each tick inside one cell.
    if (cellX != state->mValues[0] || cellZ != state->mValues[1])
    {
        cIVYRTrafficNetworkMap* map = PedMap();
        // Straight on comes first, then the two side turns, and turning back last. From direction
        // 0 (+x) the order is +x, +z, -z, -x.
        static constexpr Uint8 kTurns[4] = {0, 1, 3, 2};
        bool found = false;
        for (const Uint8 turn : kTurns)
        {
            const Uint8 d = static_cast<Uint8>((state->mByte + turn) % 4);
            if (map && map->CanCellConnect(cellX + kPedWanderStep[d][0],
                                           cellZ + kPedWanderStep[d][1], 0xff, d, 2))
            {
                state->mByte = d;
                state->mValues[0] = cellX;
                state->mValues[1] = cellZ;
                found = true;
                break;
            }
        }
        // The cell is not stored in this case, so the search is repeated on the next tick from the
        // new random direction.
        if (!found)
            state->mByte = static_cast<Uint8>(random.Uniform(4));
    }
    const Uint8 d = static_cast<Uint8>(state->mByte % 4);
    // The heading blends the present direction, a random sideways part and a quarter of the cell
    // direction. Facing +x with cell direction +x and side = 1 gives (1.25, 0, 1), normalised to
    // about (0.78, 0, 0.62). The small cell part bends the walk gradually toward the chosen
    // neighbour cell.
    const Float32 side = static_cast<Float32>(random.RangeDouble(-1.0, 1.0));
    Float32 across[3] = {-mDirection[2], 0.0f, mDirection[0]};
    const Float32 acrossLength = PedLength(across);
    Float32 heading[3];
    for (int i = 0; i < 3; ++i)
        heading[i] = mDirection[i] + (acrossLength > 0.0f ? across[i] / acrossLength * side : 0.0f);
    heading[0] += 0.25f * static_cast<Float32>(kPedWanderStep[d][0]);
    heading[2] += 0.25f * static_cast<Float32>(kPedWanderStep[d][1]);
    const Float32 length = PedLength(heading);
    if (length > 0.0f)
        for (Float32& value : heading)
            value /= length;
    StepInDirection(heading, dt);
    return true;
}

bool cVYRPedestrian::NextPath()
{
    // The base picks the ordinary next path first. The early returns below keep that choice, so
    // the attractor can only replace a path that is already valid.
    const bool result = cVYRGroundAutomaton::NextPath();
    if (!result || !mController || !mPiece)
        return result;
    if (std::fabs(mAttractorDistance) < 20.0f)
        return true;
    const Float32 length = PedLength(mAttractorPull);
    if (length > 0.0f)
        for (Float32& value : mAttractorPull)
            value /= length;
    Uint8 edge = kVYRPathAnySide;
    // Nothing changes when no single side (0 to 3) fits the pull, or when the chosen path already
    // leaves by that side.
    if (!PickCardinalSide(mPiece.get(), mAttractorPull, &edge, true) || edge > 3 ||
        edge == VYRPathKeyExit(mPathKey))
        return true;
    // The piece's path that leaves toward the attractor, from where the pedestrian stands.
    cKWRefPtr<cIVYRNetworkOccupant> road(mPiece);
    cIVYRPathInfo* info = road->GetPathInfo();
    Uint32 key = 0;
    const cVYRPathPoint here{mPosition[0], mPosition[1], mPosition[2]};
    if (!info || !info->FindNearestPath(kPedPathType, kVYRPathAnySide, edge, here, &key, nullptr))
        return true;
    // The local reference holds the piece during this call, which may replace mPiece.
    return StartOnPath(road.get(), key, true);
}

// ---- Behaviour states

bool cVYRPedestrian::UpdateState(Float32 dt)
{
    cVYRAutomatonStateRecord* state = GetCurrentState();
    if (!state)
        return false;
    if (cVYRGroundAutomaton::UpdateState(dt))
        return true;
    // The base may have ended the state.
    state = GetCurrentState();
    if (!state)
        return false;
    switch (state->mStateId)
    {
        case kVYRPedestrianStateToAttractor:
            // Without a pull the pedestrian stands still. The length is divided out into a copy,
            // so the stored pull keeps its strength.
            if (PedLength(mAttractorPull) > 0.0f)
            {
                const Float32 length = PedLength(mAttractorPull);
                const Float32 toward[3] = {mAttractorPull[0] / length, mAttractorPull[1] / length,
                                           mAttractorPull[2] / length};
                StepInDirection(toward, dt);
            }
            CheckAttractors();
            return true;
        case kVYRPedestrianStateWatch:
            return _UpdateWatch(*state, dt);
        case kVYRPedestrianStateVisit:
            return _UpdateVisit(*state, dt);
        case kVYRPedestrianStateAroundLot:
            return _UpdateAroundLot(*state, dt);
        case kVYRPedestrianStateWanderCells:
            if (!WanderCells(dt, false))
                return false;
            CheckAttractors();
            return true;
        case kVYRPedestrianStateFollow:
            return _UpdateFollow(dt);
        case kVYRPedestrianStateSetOnFire:
            return _SetTargetOnFire();
        default:
            return false;
    }
}

bool cVYRPedestrian::_UpdateWatch(cVYRAutomatonStateRecord& state, Float32 dt)
{
    if (!state.mTarget)
        return false;
    Float32 target[3];
    state.mTarget->GetPosition(target);
    Float32 u[3];
    GetDirectionTo(target, u);
    // Used for facing only: watching turns the pedestrian toward the target but does not bring it
    // closer.
    const Float32 heading[3] = {u[0], 0.0f, u[2]};
    Float32 point[3] = {mPosition[0], mPosition[1], mPosition[2]};
    if (mPushPending)
    {
        const Float32 length = PedLength(mPushVector);
        // Here the push gives a direction and not a distance. Whatever its length, the step is dt
        // times the follow speed, about 0.28 units for 100 ms.
        if (length > 0.0f)
            for (Float32& value : mPushVector)
                value = value / length * dt * kPedFollowSpeed;
        for (int i = 0; i < 3; ++i)
            point[i] += mPushVector[i];
        mPushPending = false;
    }
    const Float32 from[3] = {mPosition[0], mPosition[1], mPosition[2]};
    PedClipToNetwork(from, point);
    // On a tick in which it pushes a neighbour, it neither moves nor turns.
    if (!CheckCrowding(point, dt))
        MoveTo(point, heading);
    const cVYRAutomataStateTemplate* entry = state.mTemplate;
    // A new animation is drawn at the last frame, so the running one plays to its end. The draw
    // may repeat the same one, and a template with a single animation is left alone.
    if (!mModels.empty() && entry && entry->mAnimations.size() > 1 &&
        mModels[0]->GetFrame() + 1 >= mModels[0]->GetFrameCount())
    {
        const Uint32 pick =
            VYRGetAutomataRandom().Uniform(static_cast<Uint32>(entry->mAnimations.size()));
        PlayNamedAnimation(entry->mAnimations[pick].c_str());
    }
    CheckAttractors();
    return true;
}

bool cVYRPedestrian::_UpdateVisit(cVYRAutomatonStateRecord& state, Float32 dt)
{
    if (!state.mTarget)
    {
        // The visited target is gone, so the pedestrian returns to the state below. True marks the
        // tick as handled.
        PopState();
        return true;
    }
    // The base has already given the target its visit hook for this tick.
    cKWRefPtr<cIVYRAutomataController> target = state.mTarget;
    // The target is held by its own reference and the state record is not read below this call, so
    // the rest still works if the move ends the state.
    MoveTowardDestination(dt);
    if (TestFlag(kVYRAutomatonFlagStopped))
    {
        Float32 where[3];
        target->GetPosition(where);
        Float32 facing[3] = {where[0] - mPosition[0], 0.0f, where[2] - mPosition[2]};
        const Float32 full[3] = {where[0] - mPosition[0], where[1] - mPosition[1],
                                 where[2] - mPosition[2]};
        const Float32 distance = PedLength(full);
        // Standing exactly on the target gives no direction, so the old one is kept.
        if (distance > 0.0f)
        {
            for (Float32& value : facing)
                value /= distance;
            SetDirection(facing);
        }
        PlayIdleAnimation();
    }
    CheckAttractors();
    return true;
}

bool cVYRPedestrian::_UpdateAroundLot(cVYRAutomatonStateRecord& state, Float32 dt)
{
    if (!mCurrentPath && !SnapToNetwork())
        return false;
    FollowPath(dt);
    // New paths are chosen at the end of a path; until then this is an ordinary walk.
    if (!HasReachedDestination())
    {
        CheckAttractors();
        return true;
    }
    cIVYRCity* city = VYRGetCity();
    cIVYRTrafficNetworkMap* map = PedMap();
    if (!city || !state.mTarget)
        return false;
    // The lot at the target, else the target's own cells, and one cell around them.
    Float32 where[3];
    state.mTarget->GetPosition(where);
    Sint32 cellX = 0;
    Sint32 cellZ = 0;
    city->WorldToCell(where[0], where[2], cellX, cellZ);
    // Smallest x and z, then largest x and z, both ends included. If neither a lot nor an occupant
    // supplies a rectangle, the target's single cell remains.
    Sint32 rect[4] = {cellX, cellZ, cellX, cellZ};
    const auto* lots = static_cast<const cIVYRZoneDeveloper*>(city->GetLotManager());
    if (const cIVYRLot* lot = lots ? lots->GetLot(cellX, cellZ, false) : nullptr)
        lot->GetCellRect(rect[0], rect[1], rect[2], rect[3]);
    else if (cIVYROccupant* occupant = state.mTarget->GetOccupant())
        occupant->GetCellRect(rect);
    // Widening by one takes in the cells bordering the lot: cells 10 to 12 become 9 to 13.
    rect[0] -= 1;
    rect[1] -= 1;
    rect[2] += 1;
    rect[3] += 1;
    const Uint32 key = mPathKey;
    const Uint8 entry = VYRPathKeyEntry(key);
    const Uint8 exit = VYRPathKeyExit(key);
    // Exits 0 to 3 are the sides of a piece; a path with another exit value has no neighbour to
    // continue on.
    const cVYRTrafficMapPiece* across = GetManager() && mPiece && map && exit < 4
                                            ? map->GetNeighbourPiece(mPiece, exit, false, 0)
                                            : nullptr;
    if (!across || !across->occupant)
        return false;
    cKWRefPtr<cIVYRNetworkOccupant> road(across->occupant);
    Sint32 roadX = 0;
    Sint32 roadZ = 0;
    road->GetCell(roadX, roadZ);
    const Uint32 kind = VYRPathKeyKind(key);
    const Uint32 type = VYRPathKeyType(key);
    const Uint8 number = VYRPathKeyNumber(key);
    if (roadX < rect[0] || roadZ < rect[1] || roadX > rect[2] || roadZ > rect[3])
    {
        // Back along the same piece: the lot's edge is reached.
        cKWRefPtr<cIVYRNetworkOccupant> piece(mPiece);
        // Entry and exit change places: a path from side 0 to side 2 is walked again from 2 to 0.
        // The new offset drawn next puts the way back on a different line.
        StartOnPath(piece.get(), VYRMakePathKey(kind, type, exit, entry, number), true);
        UpdateLateralOffset();
        return true;
    }
    // Leaving by side 1 means entering the next piece by side 3, the opposite one.
    const Uint8 enter = static_cast<Uint8>((exit + 2) % 4);
    // Tries straight on and then the two side turns, taking the first path that can be started. A
    // turn of 2 is left out because it would leave by the side just entered.
    for (const Uint8 turn : {Uint8{0}, Uint8{1}, Uint8{3}})
    {
        const Uint8 leave = static_cast<Uint8>((exit + turn) % 4);
        if (StartOnPath(road.get(), VYRMakePathKey(kind, type, enter, leave, number), true))
            return true;
    }
    return false;
}

bool cVYRPedestrian::_UpdateFollow(Float32 dt)
{
    // The followed automaton is not part of the record, so it is looked up from the state's target
    // on the first tick, and again after loading into a new pedestrian.
    if (!mFollowed)
    {
        for (cVYRAutomatonStateRecord* state = GetCurrentState(); state;
             state = GetStateBelow(state))
        {
            if (state->mStateId != kVYRPedestrianStateFollow || !state->mTarget)
                continue;
            cIVYROccupant* occupant = state->mTarget->GetOccupant();
            cKWRefPtr<cIVYRAutomaton> automaton;
            if (occupant && occupant->QueryInterface(kVYRAutomatonIID, automaton.AsPPVoid()))
            {
                mFollowed = automaton;
                break;
            }
        }
        if (!mFollowed)
        {
            CheckAttractors();
            return true;
        }
    }
    if (!_StandsOnNetwork())
        return false;
    cPXMersenneTwister& random = VYRGetAutomataRandom();
    Float32 heading[3];
    // A pushed follower gives up its direction for one step and tries a random one. Otherwise it
    // keeps its direction and sways by up to 0.6 to either side.
    if (mPushPending)
    {
        heading[0] = static_cast<Float32>(random.RangeDouble(-1.0, 1.0));
        heading[1] = 0.0f;
        heading[2] = static_cast<Float32>(random.RangeDouble(-1.0, 1.0));
    }
    else
    {
        const Float32 side = static_cast<Float32>(random.RangeDouble(-0.6, 0.6));
        Float32 across[3] = {-mDirection[2], 0.0f, mDirection[0]};
        const Float32 acrossLength = PedLength(across);
        for (int i = 0; i < 3; ++i)
            heading[i] =
                mDirection[i] + (acrossLength > 0.0f ? across[i] / acrossLength * side : 0.0f);
    }
    Float32 where[3];
    mFollowed->GetPosition(where);
    const Float32 d[3] = {where[0] - mPosition[0], 0.0f, where[2] - mPosition[2]};
    // Within 10 units it strolls freely. Beyond that, a 64th of the gap is added, so the pull
    // grows with distance: 0.5 at 32 units, and 1, as strong as a unit heading, at 64.
    if (PedLength(d) > 10.0f)
        for (int i = 0; i < 3; ++i)
            heading[i] += d[i] * 0.015625f;
    const Float32 length = PedLength(heading);
    if (length > 0.0f)
        for (Float32& value : heading)
            value /= length;
    mSpeed.SetTarget(kPedFollowSpeed, 0.0f);
    StepInDirection(heading, dt);
    CheckAttractors();
    return true;
}

cIVYROccupant* cVYRPedestrian::_FindStateOccupant(Uint32 id) const
{
    for (cVYRAutomatonStateRecord* state = GetCurrentState(); state; state = GetStateBelow(state))
        if (state->mStateId == id && state->mTarget)
            if (cIVYROccupant* occupant = state->mTarget->GetOccupant())
                return occupant;
    return nullptr;
}

bool cVYRPedestrian::_SetTargetOnFire()
{
    cIVYRCity* city = VYRGetCity();
    auto* layer = city ? static_cast<cIVYRDisasterLayer*>(city->GetDisasterLayer()) : nullptr;
    if (cIVYROccupant* occupant = _FindStateOccupant(kVYRPedestrianStateSetOnFire);
        occupant && layer)
    {
        cKWRefPtr<cIVYRDisasterManager> manager;
        manager.Attach(layer->GetDisasterManager(kVYRDisasterKindFire));
        cKWRefPtr<cIVYRFireDisasterManager> fires;
        if (manager && manager->QueryInterface(kVYRFireDisasterManagerIID, fires.AsPPVoid()))
        {
            fires->StartFireAtBuilding(occupant);
            fires->SetFireCause(2);
        }
    }
    // Runs whether or not a fire was started, so the state acts for a single tick and the
    // pedestrian then fades out.
    ReplaceState(kVYRStateDismiss, nullptr, -1.0f, false, 0, 0, nullptr);
    return true;
}

void cVYRPedestrian::EnterState(cVYRAutomatonStateRecord* state)
{
    // The base goes first, so the flags set below have the last word for the states handled here.
    cVYRGroundAutomaton::EnterState(state);
    constexpr Uint32 kPaths = kVYRGroundFlagIgnorePaths;
    constexpr Uint32 kAttractors = kVYRAutomatonFlagIgnoreAttractors;
    // With no state left, the pedestrian is an ordinary walker again and follows paths and
    // attractors.
    if (!state)
    {
        SetFlag(kPaths | kAttractors, false);
        return;
    }
    if (PedIsGroundState(state->mStateId))
        return;
    switch (state->mStateId)
    {
        case kVYRStateDismiss:
            SetFlag(kPaths | kAttractors | kVYRAutomatonFlagIgnoreRoads, true);
            break;
        case kVYRPedestrianStateToAttractor:
        case kVYRPedestrianStateWatch:
            SetFlag(kPaths, true);
            SetFlag(kAttractors, false);
            break;
        case kVYRPedestrianStateVisit:
            SetFlag(kVYRAutomatonFlagSelfControl | kPaths, true);
            SetFlag(kAttractors, false);
            break;
        case kVYRPedestrianStateAroundLot:
            SetFlag(kVYRAutomatonFlagSelfControl, true);
            SetFlag(kPaths, false);
            // Must come after the path flag is cleared, as this state walks on paths.
            // _UpdateAroundLot tries the snap again if it finds no current path.
            SnapToNetwork();
            break;
        case kVYRStateAttractors:
            break;
        case kVYRPedestrianStateWanderCells:
            SetFlag(kVYRAutomatonFlagSelfControl | kPaths | 0x10000 | 0x1000000 | 0x2000000 |
                        0x10000000,
                    true);
            SetFlag(kAttractors, false);
            mSpeed.SetTarget(kPedWanderSpeed, 0.0f);
            // With reset set, this takes no step but draws the starting direction. WanderCells
            // looks up its own state record, so the state must already be on the stack here.
            WanderCells(0.0f, true);
            break;
        case kVYRPedestrianStateFollow:
            SetFlag(kVYRAutomatonFlagSelfControl | kPaths, true);
            SetFlag(kAttractors, false);
            // Following begins at the slower wander speed, and the first update that finds someone
            // to follow raises the target to the follow speed.
            mSpeed.SetTarget(kPedWanderSpeed, 0.0f);
            break;
        default:
            SetFlag(kAttractors | kPaths, false);
            SnapToNetwork();
            break;
    }
}

bool cVYRPedestrian::LeaveState(cVYRAutomatonStateRecord* state)
{
    if (state && state->mStateId == kVYRPedestrianStateWanderCells)
        SetFlag(0x10000, false);
    // Releases the followed automaton, so a later follow state looks up its own target instead of
    // keeping the old one.
    if (state && state->mStateId == kVYRPedestrianStateFollow)
        mFollowed.Reset();
    return cVYRGroundAutomaton::LeaveState(state);
}

void cVYRPedestrian::EndTrip()
{
    // The piece is released in any state. Wandering and following steer by map cells and can go on
    // without it, but their next update still dismisses a pedestrian whose cell has no network
    // piece.
    mPiece.Reset();
    const Uint32 id = GetCurrentStateId();
    if (id != kVYRPedestrianStateWanderCells && id != kVYRPedestrianStateFollow)
        Dismiss(false);
}

// ---- Record

bool cVYRPedestrian::Write(cIKWWriteStream& stream)
{
    // The version stands before the ground record, so Read can refuse a record before the base
    // reads anything.
    stream.WriteUint16(kPedRecordVersion);
    if (!cVYRGroundAutomaton::Write(stream))
        return false;
    stream.WriteUint8(mPushPending ? 1 : 0);
    for (const Float32 value : mPushVector)
        stream.WriteFloat32(value);
    stream.WriteFloat32(mAnimationRate);
    stream.WriteUint32(mReactionState);
    // The single writes are not checked; a failure in one of them shows up here.
    return !stream.IsFailed();
}

bool cVYRPedestrian::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kPedRecordVersion)
        return false;
    // A refused ground record is a failed read, whatever the stream says.
    if (!cVYRGroundAutomaton::Read(stream))
        return false;
    Uint8 pending = 0;
    stream.ReadUint8(&pending);
    mPushPending = pending != 0;
    for (Float32& value : mPushVector)
        stream.ReadFloat32(&value);
    stream.ReadFloat32(&mAnimationRate);
    stream.ReadUint32(&mReactionState);
    // The first crowd check after loading therefore comes at least 500 ms later.
    mCrowdCheckTimer = 0.0f;
    return !stream.IsFailed();
}
