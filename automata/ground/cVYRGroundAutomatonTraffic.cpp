// How a ground automaton behaves toward other traffic: distance to the automaton ahead, lights,
// clearing the way and stop points.
#include "automata/ground/VYRGroundTuning.h"
#include "automata/ground/cVYRGroundAutomataManager.h"
#include "automata/ground/cVYRGroundAutomaton.h"
#include "automata/paths/cIVYRPathInfo.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "simulation/cIVYRTrafficNetworkMap.h"

#include <cmath>
#include <limits>

namespace
{

// A path key carries the exit side in its lowest byte, the entry side in the next and the type at
// the top, as the key built in FindAutomatonAhead shows. The first mask ignores the entry, the
// second the exit, and the third the exit and the byte between entry and type. Keys 0x01000102 and
// 0x01000302 agree under the first, since both leave by side 2, but not under the second.
constexpr Uint32 kSamePathByExit = 0x0fff00ff;
constexpr Uint32 kSamePathByEntry = 0x0fffff00;
constexpr Uint32 kSameTypeAndEntry = 0x0f00ff00;
// Ends the walk in IsQueueWithinLimit even if waiting automata name each other as the one ahead,
// which would otherwise loop for ever.
constexpr int kQueueWalkLimit = 50;

// A null object and one without the interface both give an empty pointer, so callers test only the
// result.
cKWRefPtr<cIVYRGroundAutomaton> TrafficGround(cIKWUnknown* object)
{
    cKWRefPtr<cIVYRGroundAutomaton> ground;
    if (object)
        object->QueryInterface(kVYRGroundAutomatonIID, ground.AsPPVoid());
    return ground;
}

cKWRefPtr<cIVYRAutomaton> TrafficAutomaton(cIKWUnknown* object)
{
    cKWRefPtr<cIVYRAutomaton> automaton;
    if (object)
        object->QueryInterface(kVYRAutomatonIID, automaton.AsPPVoid());
    return automaton;
}

// Height counts here, unlike the flat x and z distance by which FindAutomatonOnPiece ranks its
// candidates.
Float32 TrafficDistance(const Float32* a, const Float32 (&b)[3])
{
    const Float32 d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

} // namespace

// Returns the nearest automaton on the piece that can be collided with and whose path key agrees
// with the given key under either mask. Null when the map has no record of the piece or nobody
// qualifies.
cIVYRAutomaton* cVYRGroundAutomaton::FindAutomatonOnPiece(cIVYRNetworkOccupant* piece, Uint32 key,
                                                          Uint32 mask1, Uint32 mask2)
{
    cIVYRTrafficNetworkMap* map = _Map();
    cVYRTrafficMapPiece* record = map && piece ? map->FindPiece(piece) : nullptr;
    if (!record)
        return nullptr;
    const Float32* reference = GetReferencePoint();
    Float32 best = std::numeric_limits<Float32>::max();
    cIVYRAutomaton* found = nullptr;
    // The map appends each automaton as it enters, so on its own piece only those listed
    // before it entered the lane earlier and can be ahead of it; those after it follow it.
    auto end = record->automata.end();
    if (piece == mPiece.get())
        for (auto own = record->automata.begin(); own != record->automata.end(); ++own)
            if (own->get() == _AsListed())
            {
                // The end is exclusive, so the automaton never finds itself on its own piece. If
                // it is not listed there, the whole list stays in the search.
                end = own;
                break;
            }
    for (auto it = record->automata.begin(); it != end; ++it)
    {
        const cKWRefPtr<cIVYRAutomaton> other = TrafficAutomaton(it->get());
        const cKWRefPtr<cIVYRGroundAutomaton> ground = TrafficGround(it->get());
        if (!other || !ground || other->IsRemoving() || !CanCollideWith(other.get()))
            continue;
        const Uint32 otherKey = ground->GetPathKey();
        // Agreement under one mask is enough: with the two path masks, a car from another side
        // that leaves by the same exit counts, and so does one that shares the entry but turns off
        // elsewhere. An automaton that ignores paths counts whatever its key.
        if (!other->TestFlag(kVYRGroundFlagIgnorePaths) && (otherKey & mask1) != (key & mask1) &&
            (otherKey & mask2) != (key & mask2))
            continue;
        Float32 position[3];
        other->GetPosition(position);
        const Float32 dx = position[0] - reference[0];
        const Float32 dz = position[2] - reference[2];
        const Float32 distance = std::sqrt(dx * dx + dz * dz);
        if (distance < best)
        {
            best = distance;
            // The pointer outlives the local reference because the piece's list still holds its
            // own; the caller receives no reference.
            found = other.get();
        }
    }
    return found;
}

// With two or more planned paths the search follows them in order, and the first piece with a
// match wins, even if a later piece holds more. With fewer, it tries the current piece and then
// the one across the exit side.
cIVYRAutomaton* cVYRGroundAutomaton::FindAutomatonAhead()
{
    if (mPlannedPaths.size() >= 2)
    {
        for (const cVYRPlannedPath& entry : mPlannedPaths)
            if (cIVYRAutomaton* found = FindAutomatonOnPiece(entry.piece.get(), entry.key,
                                                             kSamePathByExit, kSamePathByEntry))
                return found;
        return nullptr;
    }
    if (!mPiece)
        return nullptr;
    if (cIVYRAutomaton* found =
            FindAutomatonOnPiece(mPiece.get(), mPathKey, kSamePathByExit, kSamePathByEntry))
        return found;
    cIVYRTrafficNetworkMap* map = _Map();
    const Uint32 type = VYRPathKeyType(mPathKey);
    const Uint8 exit = VYRPathKeyExit(mPathKey);
    // An exit above 3 names no side, so there is no neighbour to look at.
    if (!map || exit > 3)
        return nullptr;
    cVYRTrafficMapPiece* beside = map->GetNeighbourPiece(mPiece.get(), exit, false, type);
    if (!beside || !beside->occupant)
        return nullptr;
    // Leaving by one side means entering the neighbour by the opposite one: type 1 and exit 1 give
    // 0x010003ff, entry 3. The 0xff in the exit byte never matters, as the mask passed twice below
    // blanks it.
    const Uint32 key = type << 24 | ((exit + 2u) % 4u) << 8 | 0xffu;
    return FindAutomatonOnPiece(beside->occupant, key, kSameTypeAndEntry, kSameTypeAndEntry);
}

// Acts only on a change. Switching on looks up the automaton ahead at once; switching off leaves
// the old one in place, which is why GetClearDistance also tests IsColliding.
void cVYRGroundAutomaton::SetColliding(bool on)
{
    if (IsColliding() == on)
        return;
    SetFlag(kVYRAutomatonFlagCollide, on);
    if (on)
        mAutomatonAhead = FindAutomatonAhead();
    KindHook124();
}

// The smaller of two distances, to the path's end at a stop light and to the rear of the automaton
// ahead. Each stays at 16 when its reason to stop is absent.
Float32 cVYRGroundAutomaton::GetClearDistance() const
{
    Float32 a = 16.0f;
    if (mCurrentPath && !mCurrentPath->points.empty() && TestFlag(kVYRGroundFlagStopLight))
    {
        const cVYRPathPoint& end = mCurrentPath->points.back();
        a = TrafficDistance(mPosition, {end.x, end.y, end.z}) - GetRadius();
        // The last unit before the stop counts as arrived: an end 2.5 away with a radius of 2
        // leaves 0.5, which becomes 0.
        if (a < 1.0f)
            a = 0.0f;
    }
    Float32 b = 16.0f;
    if (mAutomatonAhead && IsColliding())
    {
        Float32 tail[3];
        mAutomatonAhead->GetRearPoint(tail);
        // Keeps a gap of 3 beyond the radius. The result can be negative: a tail 4 away with a
        // radius of 2 gives -1.
        b = TrafficDistance(mPosition, tail) - GetRadius() - 3.0f;
    }
    return std::min(a, b);
}

// Decides between braking and driving on. It refreshes the automaton ahead, then lets exempt
// automata through, leaves those in the signal wait state to UpdateSignalWaitState, and asks the
// map's signal for the rest.
void cVYRGroundAutomaton::UpdateTrafficControl()
{
    if (IsColliding() && mAutomatonAhead &&
        (mAutomatonAhead->IsRemoving() || TestFlag(kVYRGroundFlagStopLight)))
        mAutomatonAhead = FindAutomatonAhead();
    if (TestFlag(kVYRGroundFlagIgnoreLights) ||
        (!TestFlags(kVYROccupantFlagVisible) && TestFlag(kVYRAutomatonFlagCollisionClass)))
    {
        SetFlag(kVYRGroundFlagStopLight, false);
        // Being exempt from lights does not lift the need to follow: speed resumes only with
        // nobody ahead.
        if (!mAutomatonAhead)
            ResumeSpeed();
        return;
    }
    if (GetCurrentStateId() == kVYRGroundStateSignalWait)
        return;
    Float32 wait = 0.0f;
    const Uint32 type = VYRPathKeyType(mPathKey);
    if (IsRailAutomaton() || !mPathInfo || !mPathInfo->HasStopPoints(type))
    {
        cIVYRTrafficNetworkMap* map = _Map();
        const Uint32 control =
            map ? map->GetSignalState(mPiece.get(), _AsListed(), VYRPathKeyExit(mPathKey), &wait)
                : 0;
        if (control != 0)
        {
            SetFlag(kVYRGroundFlagStopLight, true);
            // The first calls only brake. The wait state is pushed once the automaton has come to
            // a halt, and only for control 1; other nonzero values keep it braking without a timed
            // wait.
            if (TestFlag(kVYRAutomatonFlagStopped) && control == 1)
                PushState(kVYRGroundStateSignalWait, nullptr,
                          VYRGetGroundTuning().lightWaitSeconds * 1000.0f, false, 0, 0, nullptr);
            BrakeToStop();
            return;
        }
    }
    else
        // Stop points of its own type: a bus never waits at this piece's lights.
        wait = 1.7f;
    // Once the signal no longer holds it, an automaton that was stopping still needs a wait value
    // of at least 0.7 to go: 0.5 keeps it braking, 0.9 releases it. One without the flag drives on
    // either way. The 1.7 set above for stop points therefore always releases.
    if (TestFlag(kVYRGroundFlagStopLight) && wait < 0.7f)
        BrakeToStop();
    else
    {
        SetFlag(kVYRGroundFlagStopLight, false);
        ResumeSpeed();
    }
}

// Counts the wait down, then asks the signal again. Returns true only while time remains.
bool cVYRGroundAutomaton::UpdateSignalWaitState(Float32 dt)
{
    cVYRAutomatonStateRecord* state = GetCurrentState();
    if (state && state->mDuration > 0.0f)
    {
        if (!TestFlag(kVYRAutomatonFlagStopped))
            return false;
        // Time runs only after the halt, scaled by the speed factor: 2000 ms at factor 1 and 50 ms
        // a call ends on the fortieth call.
        state->mDuration -= GetSpeedFactor() * dt;
        if (state->mDuration > 0.0f)
            return true;
    }
    ResumeSpeed();
    SetFlag(kVYRAutomatonFlagStopped | kVYRGroundFlagStopLight, false);
    cIVYRTrafficNetworkMap* map = _Map();
    Float32 wait = 0.0f;
    // The state is left only when the signal gives 0 or there is no map. Otherwise it stays with
    // its duration used up, so the next call skips the countdown and asks again.
    if (!map ||
        map->GetSignalState(mPiece.get(), _AsListed(), VYRPathKeyExit(mPathKey), &wait) == 0)
        PopState();
    return false;
}

// Keeps moving along the path while any speed is left, so that braking covers ground instead of
// freezing the automaton where it began.
bool cVYRGroundAutomaton::UpdateBrakingState(Float32 dt)
{
    if (GetSpeed() > 0.0f)
        FollowPath(dt);
    cVYRAutomatonBase::UpdateState(dt);
    return true;
}

// Walks from this automaton to the one ahead, and so on, while each is halted at a light, then
// compares the count with what the front one's turn allows. Anything that prevents the comparison
// counts as within the limit.
bool cVYRGroundAutomaton::IsQueueWithinLimit()
{
    cVYRGroundAutomataManager* manager = GetManager();
    if (!manager)
        return true;
    int count = 0;
    cKWRefPtr<cIVYRGroundAutomaton> last;
    cKWRefPtr<cIVYRAutomaton> walked(this);
    for (int step = 0; step < kQueueWalkLimit && walked; ++step)
    {
        if (!walked->TestFlag(kVYRGroundFlagStopLight) ||
            !walked->TestFlag(kVYRAutomatonFlagStopped))
            break;
        if (!walked->IsRemoving())
            ++count;
        const Uint32 type = walked->GetOccupant()->GetOccupantType();
        const cKWRefPtr<cIVYRGroundAutomaton> ground = TrafficGround(walked.get());
        // Overwritten on each step, so it ends as the vehicle or pedestrian nearest the front,
        // whose piece and turn set the limit.
        if (ground && (type == kVYRVehicleOccupantType || type == kVYRPedestrianOccupantType))
            last = ground;
        // Relies on whatever answers the ground interface being a cVYRGroundAutomaton. Without
        // that interface the walk ends here.
        auto* concrete = static_cast<cVYRGroundAutomaton*>(ground.get());
        walked = concrete ? concrete->GetAutomatonAhead() : nullptr;
    }
    // One or two waiting pass whatever the weights say.
    if (!last || count <= 2)
        return true;
    const Float64 v = manager->GetLayerWeight(mLayer);
    cIVYRTrafficNetworkMap* map = _Map();
    cIVYRNetworkOccupant* piece = last->GetNetworkOccupant();
    Float32 weights[4][4] = {};
    manager->BuildTurnWeights(piece, map && piece ? map->FindPiece(piece) : nullptr, mLayer,
                              manager->GetTimeOfDayFactor(mLayer), weights);
    const Uint32 key = last->GetPathKey();
    const Uint8 entry = VYRPathKeyEntry(key);
    const Uint8 exit = VYRPathKeyExit(key);
    // Larger values would index outside the 4 by 4 table.
    if (entry > 3 || exit > 3)
        return true;
    // A turn weight of 0.5 and a layer weight of 0.9 give 4.5, rounded down to 4: four waiting
    // pass, five do not.
    const Float64 limit = std::floor(weights[entry][exit] * v * 10.0);
    return !(count > limit);
}

// Dismisses automata of the same occupant type on the piece and then around it. Depth -1 clears
// this piece alone, 0 adds its direct neighbours, and each further step spreads one piece more.
void cVYRGroundAutomaton::ClearTrafficAround(cIVYRNetworkOccupant* piece, int depth)
{
    cIVYRTrafficNetworkMap* map = _Map();
    if (!map)
        return;
    if (!piece)
    {
        piece = mPiece.get();
        if (TestFlag(kVYRGroundFlagIgnorePaths))
            piece = map->GetFirstOccupantAtPosition(mPosition);
    }
    cVYRTrafficMapPiece* record = piece ? map->FindPiece(piece) : nullptr;
    if (!record)
        return;
    const Uint32 ownType = GetOccupantType();
    // Removal takes nothing off the list, but a copy keeps the walk safe whatever it does.
    const std::vector<cKWRefPtr<cIKWUnknown>> listed = record->automata;
    for (const cKWRefPtr<cIKWUnknown>& entry : listed)
    {
        const cKWRefPtr<cIVYRAutomaton> other = TrafficAutomaton(entry.get());
        // Spared are this automaton, those with a special route, not self-controlled, being driven
        // or already leaving, and the ones flagged as collision class.
        if (!other || other.get() == static_cast<cIVYRAutomaton*>(this) ||
            other->HasSpecialRoute() || !other->IsSelfControlled() || other->IsRemoving() ||
            other->FindState(kVYRGroundStateDrive) ||
            other->TestFlag(kVYRAutomatonFlagCollisionClass) ||
            other->GetOccupant()->GetOccupantType() != ownType)
            continue;
        other->Dismiss(false);
        other->StartFade(0.0f, VYRGetAutomataTuning().fadeSeconds * 0.25f);
    }
    if (depth < 0)
        return;
    for (Uint32 side = 0; side < 4; ++side)
        if (cVYRTrafficMapPiece* beside = map->GetNeighbourPiece(piece, side, false, 0))
            if (beside->occupant)
                ClearTrafficAround(beside->occupant, depth - 1);
}

// Looks on the current piece for a stop point on its entry side, then on the piece across its
// exit. The output is written only when the result is true.
bool cVYRGroundAutomaton::FindStopPoint(Float32 (&out)[3]) const
{
    if (!mPathInfo)
        return false;
    const Uint32 type = VYRPathKeyType(mPathKey);
    cVYRPathPoint point;
    bool found =
        mPathInfo->GetStopPointByParts(point, type, VYRPathKeyEntry(mPathKey), kVYRPathAnySide, 0);
    const Uint8 exit = VYRPathKeyExit(mPathKey);
    if (!found && exit <= 3)
        if (cIVYRTrafficNetworkMap* map = _Map())
            if (cVYRTrafficMapPiece* beside =
                    map->GetNeighbourPiece(mPiece.get(), exit, true, type))
                if (cIVYRPathInfo* info =
                        beside->occupant ? beside->occupant->GetPathInfo() : nullptr)
                    found = info->GetStopPointByParts(
                        point, type, static_cast<Uint8>((exit + 2) % 4), kVYRPathAnySide, 0);
    if (found)
    {
        out[0] = point.x;
        out[1] = point.y;
        out[2] = point.z;
    }
    return found;
}
