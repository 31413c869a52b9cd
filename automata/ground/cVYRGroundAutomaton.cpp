/*
 * Moves an automaton along the paths of network pieces and keeps it listed in the traffic map
 * under the piece it is on. Each Update lets the current state act first; if the state does not
 * claim the tick, FollowPath walks the current path or MoveTowardDestination goes straight, and
 * reaching the end asks for the next path. Piece, path key, path and segment index belong
 * together, and SetPath changes them along with the map's listing. A save holds the piece and key
 * but no path, so RestorePath has to run after loading before paths are followed again.
 */
#include "automata/ground/cVYRGroundAutomaton.h"
#include "audio/game/VYRAudioEvents.h"
#include "automata/VYRAutomataGlobals.h"
#include "automata/VYRAutomataRecordCounts.h"
#include "automata/base/cVYRAutomataStateTemplate.h"
#include "automata/ground/VYRGroundTuning.h"
#include "automata/ground/cVYRGroundAutomataManager.h"
#include "automata/paths/cIVYRPathInfo.h"
#include "city/VYRCityGlobals.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRTrafficNetworkMap.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// Vectors no longer than this count as having no direction and are not divided by their length.
constexpr Float32 kTinyLength = 0.00001f;

Float32 Length3(const Float32 (&d)[3])
{
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

void ToArray(const cVYRPathPoint& p, Float32 (&out)[3])
{
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

// The flag is the cheap first test; the piece must also answer to the tunnel interface to count.
bool IsTunnel(cIVYRNetworkOccupant* piece)
{
    if (!piece || !piece->HasAllFlags(kVYRNetworkFlagTunnel))
        return false;
    cKWRefPtr<cIVYRNetworkTunnelOccupant> tunnel;
    return piece->QueryInterface(kVYRNetworkTunnelOccupantIID, tunnel.AsPPVoid()) && tunnel;
}

} // namespace

cVYRGroundAutomaton::cVYRGroundAutomaton(Uint32 unused, const cKWPersistResourceKey& model)
    : cVYRAutomatonBase(unused, model)
{
}

cVYRGroundAutomaton::~cVYRGroundAutomaton() = default;

bool cVYRGroundAutomaton::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (iid == kVYRGroundAutomatonIID)
    {
        *out = static_cast<cIVYRGroundAutomaton*>(this);
        // The caller receives a reference of its own and has to release it.
        AddRef();
        return true;
    }
    return cVYRAutomatonBase::QueryInterface(iid, out);
}

// Gives null while there is no city, so callers test the result before use.
cIVYRTrafficNetworkMap* cVYRGroundAutomaton::_Map()
{
    cIVYRCity* city = VYRGetCity();
    return city ? static_cast<cIVYRTrafficNetworkMap*>(city->GetTrafficNetworkMap()) : nullptr;
}

bool cVYRGroundAutomaton::_HasPathFor(cIVYRNetworkOccupant* piece, Uint32 type, Uint8 entry,
                                      Uint8 exit) const
{
    cIVYRPathInfo* info = piece ? piece->GetPathInfo() : nullptr;
    return info && VYRGroundHasPath(*info, type, entry, exit);
}

// Scans the whole path map and stops at the first match. Type 0 stands for every type and
// kVYRPathAnySide for every side; records that are not of the path kind are passed over.
bool VYRGroundHasPath(cIVYRPathInfo& info, Uint32 type, Uint8 entry, Uint8 exit)
{
    for (const auto& [key, record] : info.GetPathMap())
        if (VYRPathKeyKind(key) == kVYRPathKindPath && (type == 0 || VYRPathKeyType(key) == type) &&
            (entry == kVYRPathAnySide || VYRPathKeyEntry(key) == entry) &&
            (exit == kVYRPathAnySide || VYRPathKeyExit(key) == exit))
            return true;
    return false;
}

// ---- Life cycle

bool cVYRGroundAutomaton::Init()
{
    // A repeated call changes nothing and still reports success.
    if (IsInitialized())
        return true;
    const bool ok = cVYRAutomatonBase::Init();
    // A restored automaton finds its path again from the piece and key it kept.
    if (ok && !mLoadedFromSave)
    {
        // SnapToNetwork chooses an exit side from mAttractorPull, so the attractors are checked
        // before it runs.
        if (!TestFlag(kVYRAutomatonFlagIgnoreAttractors))
            CheckAttractors();
        if (!TestFlag(kVYRGroundFlagIgnorePaths))
            SnapToNetwork();
    }
    return ok;
}

bool cVYRGroundAutomaton::Shutdown()
{
    if (IsInitialized())
    {
        // An empty path takes the automaton off the traffic map's list for its piece while the
        // piece and key are still known. This comes before the base shuts down.
        SetPath(nullptr, 0, nullptr, false);
        _ClearPlannedPaths();
    }
    mAutomatonAhead.Reset();
    return cVYRAutomatonBase::Shutdown();
}

// ---- Movement

bool cVYRGroundAutomaton::Update(Uint32, Float32 dt)
{
    // Speed, fade and animation run on even when a state holds the automaton or something else
    // controls it.
    mSpeed.Advance(dt);
    UpdateFade(dt);
    StepAnimation(dt);
    bool result = true;
    // A true result from UpdateState means the state has claimed this tick, so neither movement
    // nor the arrival check below takes place.
    if (IsSelfControlled() && !UpdateState(dt))
    {
        if (!HasReachedDestination())
        {
            // All three path members are needed. An automaton whose path was not found again after
            // loading therefore heads straight for its destination instead.
            if (!TestFlag(kVYRGroundFlagIgnorePaths) && mPiece && mPathInfo && mCurrentPath)
                result = FollowPath(dt);
            else
                result = MoveTowardDestination(dt);
        }
        // The flag is read a second time because the movement just made may have set it. The next
        // path is then taken within the same tick, and an automaton without one is dismissed.
        if (HasReachedDestination() && !IsRemoving() && !NextPath())
            Dismiss(false);
        CheckAttractors();
    }
    SendEvent(0, 0);
    return result;
}

bool cVYRGroundAutomaton::FollowPath(Float32 dt)
{
    Float32 distance = GetSpeed() * GetSpeedFactor() * dt;
    // A special route is finished once no planned paths or route cells are left and the automaton
    // stands still.
    if (HasSpecialRoute() && mPlannedPaths.empty() && mCellRoute.empty() &&
        TestFlag(kVYRAutomatonFlagStopped))
    {
        OnArrived();
        return true;
    }
    UpdateTrafficControl();
    const Float32 clear = GetClearDistance();
    // Within 16 units of the automaton ahead, its speed becomes the target, so the gap closes
    // gently before the hard limit below takes effect.
    if (mAutomatonAhead && clear < 16.0f)
        SetTargetSpeed(mAutomatonAhead->GetSpeed(), 0.5f);
    // The step never exceeds the free space: a step of 3 with 2 clear moves 2, and with 0 clear
    // the automaton stops.
    distance = std::min(distance, clear);
    if (distance <= 0.0f)
    {
        SetFlag(kVYRAutomatonFlagStopped, true);
        // A negative distance means overlap. With a radius of 2, a value of -1 just waits, while
        // -3 removes the automaton so that a jam can dissolve. Automata on a special route wait in
        // either case.
        if (distance < -GetRadius() && !HasSpecialRoute())
        {
            Dismiss(false);
            return false;
        }
        return true;
    }
    Float32 next[3];
    // A false result means the path ran out in this step. Setting the flag here is what makes
    // Update ask for the next path right after this call.
    if (!AdvanceAlongPath(distance, mPosition, next, mCurrentPath, &mSegmentIndex, nullptr))
    {
        SetFlag(kVYRAutomatonFlagReachedDest, true);
        SendEvent(4, 0);
    }
    if (cIVYRCity* city = VYRGetCity())
    {
        // The far edges stop half a unit inside the city. The inner max keeps the upper bound from
        // dropping below the lower one, which std::clamp requires.
        next[0] = std::clamp(next[0], 0.0f, std::max(0.0f, city->GetCityWidth() - 0.5f));
        next[2] = std::clamp(next[2], 0.0f, std::max(0.0f, city->GetCityDepth() - 0.5f));
    }
    std::copy(next, next + 3, mDestination);
    const Float32 dx = next[0] - mPosition[0];
    const Float32 dz = next[2] - mPosition[2];
    // Only horizontal movement counts. A step of 0.001 or less keeps the old facing, since a
    // direction taken from it would be noise, and marks the automaton as stopped.
    if (std::sqrt(dx * dx + dz * dz) > 0.001f)
    {
        SetFlag(kVYRAutomatonFlagStopped, false);
        // Points of a path that is not 3D carry no usable height here, so the piece supplies it at
        // the new position.
        if (mPathInfo && !mPathInfo->Is3D() && mPiece)
            next[1] = mPiece->GetHeightAt(next[0], next[2]);
        Float32 facing[3];
        // The direction is measured from mPosition and so must be taken before MoveTo changes it.
        GetDirectionTo(next, facing);
        MoveTo(next, facing);
        return true;
    }
    MoveTo(next, nullptr);
    SetFlag(kVYRAutomatonFlagStopped, true);
    return true;
}

// Walks the distance segment by segment and returns true if it ends on the path. With segments of
// 3 and 4, a distance of 5 uses up the first and ends 2 into the second. A distance of 9 returns
// false, puts the point 2 past the end and reports a rest of 2.
bool cVYRGroundAutomaton::AdvanceAlongPath(Float32 distance, const Float32 (&from)[3],
                                           Float32 (&out)[3], const cVYRPathRecord* path,
                                           Uint32* index, Float32* rest)
{
    if (rest)
        *rest = 0.0f;
    std::copy(from, from + 3, out);
    if (!path)
        path = mCurrentPath;
    // Without an index from the caller a copy is advanced, so looking ahead does not move the
    // automaton's own segment.
    Uint32 ownIndex = mSegmentIndex;
    if (!index)
        index = &ownIndex;
    if (!path)
        return false;
    const size_t n = path->points.size();
    // The empty test comes first because n - 1 would wrap around for n of 0. At the end of the
    // path the point stays at the start position and the whole distance is left over.
    if (n == 0 || *index >= n - 1)
    {
        if (rest)
            *rest = distance;
        return false;
    }
    // The offset moves every point of the path by the same step across it.
    Float32 shiftX = 0.0f;
    Float32 shiftZ = 0.0f;
    const bool shifted = _GetLateralStep(shiftX, shiftZ);
    Float32 d[3] = {};
    Float32 len = -1.0f;
    while (*index < n - 1)
    {
        Float32 target[3];
        ToArray(path->points[*index + 1], target);
        if (shifted)
        {
            target[0] += shiftX;
            target[2] += shiftZ;
        }
        // The segment is measured from the current point and not from its first path point, so an
        // automaton part way along only covers what remains.
        for (int i = 0; i < 3; ++i)
            d[i] = target[i] - out[i];
        len = Length3(d);
        if (len > kTinyLength)
            for (Float32& c : d)
                c /= len;
        if (len >= distance)
        {
            for (int i = 0; i < 3; ++i)
                out[i] += d[i] * distance;
            return true;
        }
        ++*index;
        // Leaving before the point and distance are updated keeps both relative to the start of
        // the last segment. The overshoot below relies on that.
        if (*index >= n - 1)
            break;
        std::copy(target, target + 3, out);
        distance -= len;
    }
    // Past the last point, along the last segment.
    if (len >= 0.0f && distance >= 0.0f)
    {
        if (rest)
            *rest = distance - len;
        for (int i = 0; i < 3; ++i)
            out[i] += d[i] * distance;
    }
    return false;
}

// Turns the sideways offset into one world step for the whole path, at right angles to the line
// from its first to its last point. With an offset of 2, a path along +x and its reverse along -x
// both give z -2: the sign s keeps opposite directions on the same side. Returns false when no
// shift applies, and x and z are then not to be used.
bool cVYRGroundAutomaton::_GetLateralStep(Float32& x, Float32& z) const
{
    // The template of the current state can add an offset to the automaton's own.
    Float32 offset = mLateralOffset;
    if (const cVYRAutomatonStateRecord* top = GetCurrentState(); top && top->mTemplate)
        offset += top->mTemplate->mPathOffset;
    if (std::fabs(offset) < 0.0001f || !mCurrentPath || mCurrentPath->points.size() < 2)
        return false;
    const cVYRPathPoint& first = mCurrentPath->points.front();
    const cVYRPathPoint& last = mCurrentPath->points.back();
    const Float32 ends[6] = {first.x, first.y, first.z, last.x, last.y, last.z};
    // The result is kept until the offset or either end point changes, which spares the square
    // roots and trigonometry on repeated calls.
    sLateralStep& step = mLateralStep;
    // Bit patterns are compared because a NaN never equals itself and would otherwise force a new
    // computation on every call.
    const auto same = [](Float32 a, Float32 b)
    { return std::bit_cast<Uint32>(a) == std::bit_cast<Uint32>(b); };
    bool known = step.known && same(step.offset, offset);
    for (int i = 0; known && i < 6; ++i)
        known = same(step.ends[i], ends[i]);
    if (!known)
    {
        step.known = true;
        step.offset = offset;
        std::memcpy(step.ends, ends, sizeof ends);
        Float32 n[3] = {last.x - first.x, last.y - first.y, last.z - first.z};
        const Float32 len = Length3(n);
        // A path whose ends coincide has no overall direction. That answer is cached too, and no
        // shift is applied.
        step.across = !(len <= kTinyLength);
        if (step.across)
        {
            for (Float32& c : n)
                c /= len;
            const Float32 k = 1.0f / std::sqrt(2.0f);
            const Float32 s = n[0] * k + n[2] * k < 0.0f ? 1.0f : -1.0f;
            const Float32 theta = std::atan2(-n[0], -n[2]);
            step.x = offset * s * std::cos(theta);
            step.z = offset * s * -std::sin(theta);
        }
    }
    x = step.x;
    z = step.z;
    return step.across;
}

void cVYRGroundAutomaton::ApplyLateralOffset(Float32 (&point)[3]) const
{
    Float32 x = 0.0f;
    Float32 z = 0.0f;
    if (!_GetLateralStep(x, z))
        return;
    point[0] += x;
    point[2] += z;
}

bool cVYRGroundAutomaton::MoveTowardDestination(Float32 dt)
{
    // A negative coordinate marks a destination that was never set. Using the current position
    // instead makes the length 0, so the automaton arrives at once.
    if (mDestination[0] < 0.0f || mDestination[1] < 0.0f || mDestination[2] < 0.0f)
        std::copy(mPosition, mPosition + 3, mDestination);
    Float32 delta[3];
    for (int i = 0; i < 3; ++i)
        delta[i] = mDestination[i] - mPosition[i];
    const Float32 len = Length3(delta);
    const Float32 step = GetSpeedFactor() * GetSpeed() * dt;
    const auto arrive = [this]
    {
        SetFlag(kVYRAutomatonFlagStopped | kVYRAutomatonFlagReachedDest, true);
        SendEvent(4, 0);
        return true;
    };
    // Written as negations so that a NaN also ends the trip. A step of 0 counts as arrival as
    // well.
    if (!(len > 0.0f) || !(step > 0.0f))
        return arrive();
    Float32 reach = len;
    // With another automaton this close the reach drops to 0, so the test below ends the trip
    // where the automaton stands.
    if (TestFlag(kVYRAutomatonFlagCollide) && FindNearestOther(1.0f))
        reach = 0.0f;
    Float32 move[3];
    for (int i = 0; i < 3; ++i)
        move[i] = delta[i] / len * step;
    // A destination within one step counts as reached without a final move, so the position can
    // stay up to one step short.
    if (Length3(move) >= reach)
        return arrive();
    SetFlag(kVYRAutomatonFlagStopped, false);
    Float32 next[3];
    for (int i = 0; i < 3; ++i)
        next[i] = mPosition[i] + move[i];
    cIVYRCity* city = VYRGetCity();
    // A step out of the city is refused and the false result passes on through Update; the
    // position is unchanged.
    if (!city || next[0] < 0.0f || next[2] < 0.0f || !(next[0] < city->GetCityWidth()) ||
        !(next[2] < city->GetCityDepth()))
        return false;
    Float32 facing[3];
    GetDirectionTo(next, facing);
    if (!TestFlag(kVYRAutomatonFlagIgnoreRoads))
    {
        cIVYRTrafficNetworkMap* map = _Map();
        const Uint32 mask = IsRailAutomaton() ? 0x2u : kVYRAutomatonRoadTypes;
        // Away from its kind of network the automaton is dismissed. On it, the height comes from
        // the surface and not from the line to the destination.
        if (!map || !map->FindOccupantAtPosition(next, mask, false))
        {
            Dismiss(false);
            return true;
        }
        next[1] = map->GetSurfaceHeight(next[0], next[2]);
    }
    MoveTo(next, facing);
    return true;
}

void cVYRGroundAutomaton::SetDestination(const Float32 (&destination)[3])
{
    SetFlag(kVYRAutomatonFlagReachedDest, false);
    std::copy(destination, destination + 3, mDestination);
    // The height is left out so that the automaton turns level. MoveTo gets no position, only the
    // facing.
    Float32 d[3] = {destination[0] - mPosition[0], 0.0f, destination[2] - mPosition[2]};
    const Float32 len = Length3(d);
    if (len > 0.0f)
    {
        for (Float32& c : d)
            c /= len;
        MoveTo(nullptr, d);
        return;
    }
    // A destination at the same horizontal place counts as reached immediately, even if its height
    // differs.
    SetFlag(kVYRAutomatonFlagReachedDest, true);
    SendEvent(4, 0);
}

void cVYRGroundAutomaton::GetDirectionTo(const Float32 (&point)[3], Float32 (&out)[3]) const
{
    Float32 d[3] = {point[0] - mPosition[0], point[1] - mPosition[1], point[2] - mPosition[2]};
    const Float32 len = Length3(d);
    if (len <= kTinyLength)
    {
        // Coinciding points give +z, so callers receive a unit vector in every case.
        out[0] = 0.0f;
        out[1] = 0.0f;
        out[2] = 1.0f;
        return;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = d[i] / len;
}

bool cVYRGroundAutomaton::IsDestinationInRange() const
{
    const Float32* to = GetDestinationPoint();
    Float32 d[3] = {to[0] - mPosition[0], to[1] - mPosition[1], to[2] - mPosition[2]};
    // The tuning value counts steps of 16 units: a range of 3 reaches 48.
    return Length3(d) <= static_cast<Float32>(VYRGetGroundTuning().destinationRange) * 16.0f;
}

// The second argument shrinks as the speed factor grows: 0.75 at a factor of 2, 3 at 0.5. A factor
// of 0 or less takes 0.1 and avoids the division.
void cVYRGroundAutomaton::BrakeToStop()
{
    const Float32 f = GetSpeedFactor();
    SetTargetSpeed(0.0f, f > 0.0f ? 1.5f / f : 0.1f);
}

void cVYRGroundAutomaton::ResumeSpeed()
{
    const Float32 f = GetSpeedFactor();
    SetTargetSpeed(GetMaxSpeed(), f > 0.0f ? 0.3f / f : 0.1f);
}

// ---- Paths

bool cVYRGroundAutomaton::StartOnPath(cIVYRNetworkOccupant* piece, Uint32 key, bool allowNearest)
{
    cIVYRPathInfo* info = piece ? piece->GetPathInfo() : nullptr;
    if (!info)
        return false;
    const Uint32 type = VYRPathKeyType(key);
    const Uint8 entry = VYRPathKeyEntry(key);
    const cVYRPathRecord* path = info->FindPath(key, nullptr);
    // The exact key is preferred. The fallback takes the nearest path with the same type and sides
    // and overwrites key, so SetPath and the timer below use the path really found.
    if (!path && allowNearest)
    {
        const Float32* reference = GetReferencePoint();
        const cVYRPathPoint point{reference[0], reference[1], reference[2]};
        path = info->FindNearestPath(type, entry, VYRPathKeyExit(key), point, &key, nullptr);
    }
    // A single point gives no segment to walk and no facing.
    if (!path || path->points.size() < 2)
        return false;
    // Allowing the nearest path also keeps the position, whereas an exact start is placed on the
    // first point of the path.
    SetPath(piece, key, path, allowNearest);
    if (cIVYRTrafficNetworkMap* map = _Map())
        if (Uint32* timer = map->GetChannelValueB(piece, mLayer, key))
            *timer = 0;
    return true;
}

// Puts the automaton on another piece and path, or on none, and updates the map's lists to match.
// A null path is looked up by key. With keepPosition false the automaton moves to the first point
// of the path and heads for the second.
void cVYRGroundAutomaton::SetPath(cIVYRNetworkOccupant* piece, Uint32 key,
                                  const cVYRPathRecord* path, bool keepPosition)
{
    // The old piece and key are held here because _TakePiecePath overwrites both, and the map
    // needs them to remove the old entry.
    const cKWRefPtr<cIVYRNetworkOccupant> old = mPiece;
    const Uint32 oldKey = mPathKey;
    if (_TakePiecePath(piece, key, path))
    {
        if (!keepPosition && path->points.size() >= 2)
        {
            Float32 p0[3];
            Float32 p1[3];
            ToArray(path->points[0], p0);
            ToArray(path->points[1], p1);
            ApplyLateralOffset(p0);
            ApplyLateralOffset(p1);
            if (!mPathInfo->Is3D())
            {
                p0[1] = piece->GetHeightAt(p0[0], p0[2]);
                p1[1] = piece->GetHeightAt(p1[0], p1[2]);
            }
            Float32 d[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            MoveTo(p0, d);
            SetDestination(p1);
        }
        else
            SetFlag(kVYRAutomatonFlagReachedDest, false);
    }
    _FadeForTunnel(old.get(), piece);
    cIVYRTrafficNetworkMap* map = _Map();
    if (!map)
        return;
    // Removal comes before adding because both may name the same piece, as in SetLayer; the other
    // order could take out the new entry.
    if (old)
        map->RemoveAutomatonFromPiece(_AsListed(), old.get(), oldKey);
    if (piece)
    {
        ResumeSpeed();
        map->AddAutomatonToPiece(_AsListed(), piece);
        // The search follows the listing on the new piece, so the leader matches where the
        // automaton now is.
        if (IsColliding())
            mAutomatonAhead = FindAutomatonAhead();
    }
}

// On failure the piece stays set but the old key is kept, with no path. SetLayer depends on the
// key surviving a call with a null piece.
bool cVYRGroundAutomaton::_TakePiecePath(cIVYRNetworkOccupant* piece, Uint32 key,
                                         const cVYRPathRecord*& path)
{
    _ForgetPathTraits();
    mPiece = piece;
    mSegmentIndex = 0;
    cIVYRPathInfo* info = piece ? piece->GetPathInfo() : nullptr;
    if (info && !path)
        path = info->FindPath(key, nullptr);
    if (!info || !path)
    {
        mCurrentPath = nullptr;
        mPathInfo.Reset();
        return false;
    }
    mPathKey = key;
    mPathInfo = info;
    mCurrentPath = path;
    return true;
}

void cVYRGroundAutomaton::_FadeForTunnel(cIVYRNetworkOccupant* from, cIVYRNetworkOccupant* to)
{
    // Changing paths within one piece must not restart the fade or the sound.
    if (to == from)
        return;
    const bool into = IsTunnel(to);
    const bool outOf = IsTunnel(from);
    if (into && !outOf)
    {
        StartFade(0.0f, 0.8f);
        if (FindState(kVYRStateControlled))
            VYRStartAudioEvent(14);
    }
    else if (outOf)
    {
        // This branch also serves a step from one tunnel piece straight to another, which fades
        // the automaton back in.
        StartFade(1.0f, 0.1f);
        if (FindState(kVYRStateControlled))
            VYRStopAudioEvent(14);
    }
}

// Picks a random path of the same type and entry side with any exit. The automaton keeps its
// position and is not moved to the start of the new path.
bool cVYRGroundAutomaton::RestartOnPiece(cIVYRNetworkOccupant* piece, Uint32 key)
{
    cIVYRPathInfo* info = piece ? piece->GetPathInfo() : nullptr;
    if (!info)
        return false;
    Uint32 newKey = 0;
    const cVYRPathRecord* path =
        info->PickRandomPathMatching(VYRPathKeyType(key), VYRPathKeyEntry(key), kVYRPathAnySide,
                                     VYRGetAutomataRandom(), &newKey, nullptr);
    if (!path)
        return false;
    SetPath(piece, newKey, path, true);
    return true;
}

// The dismissal does not depend on a path being found. The result is always false.
bool cVYRGroundAutomaton::RestartAndRemove(cIVYRNetworkOccupant* piece, Uint32 key, Uint32, Uint32)
{
    RestartOnPiece(piece, key);
    Dismiss(false);
    return false;
}

bool cVYRGroundAutomaton::SnapToNetwork()
{
    // These three values mark a position that was never set; there is nothing to snap from then.
    const Float32 unset[3] = {-1.0f, -2.0f, -3.0f};
    if (std::fabs(mPosition[0] - unset[0]) <= 0.0001f &&
        std::fabs(mPosition[1] - unset[1]) <= 0.0001f &&
        std::fabs(mPosition[2] - unset[2]) <= 0.0001f)
        return false;
    cIVYRCity* city = VYRGetCity();
    cIVYRTrafficNetworkMap* map = _Map();
    if (!city || !map)
        return false;
    Sint32 x = 0;
    Sint32 z = 0;
    city->WorldToCell(mPosition[0], mPosition[2], x, z);
    cIVYRNetworkOccupant* piece = map->GetFirstOccupantAt(x, z);
    cIVYRPathInfo* info = piece ? piece->GetPathInfo() : nullptr;
    if (!info)
        return false;
    cVYRGroundAutomataManager* manager = GetManager();
    const Uint32 type = manager ? manager->GetTransportType(this) : 0;
    Uint8 side = kVYRPathAnySide;
    const auto pullLength = [this]
    {
        return std::sqrt(mAttractorPull[0] * mAttractorPull[0] +
                         mAttractorPull[1] * mAttractorPull[1] +
                         mAttractorPull[2] * mAttractorPull[2]);
    };
    // An offset to the other automaton takes precedence. Only without one does an existing
    // attractor pull count, and it also needs a controller.
    const bool wanted = GetOffsetToOther(mAttractorPull);
    if (wanted ||
        (!TestFlag(kVYRAutomatonFlagIgnoreAttractors) && mController && pullLength() > kTinyLength))
    {
        const Float32 len = pullLength();
        if (len > 0.0f)
        {
            const Float32 dir[3] = {mAttractorPull[0] / len, mAttractorPull[1] / len,
                                    mAttractorPull[2] / len};
            // The pull becomes the exit side wanted of the path. Without a pull the side stays
            // open and the nearest path of the type wins.
            PickCardinalSide(piece, dir, &side, true);
        }
    }
    const cVYRPathPoint here{mPosition[0], mPosition[1], mPosition[2]};
    Uint32 key = 0;
    const cVYRPathRecord* path =
        info->FindNearestPath(type, kVYRPathAnySide, side, here, &key, nullptr);
    if (!path)
        return false;
    SetPath(piece, key, path, true);
    cVYRPathPoint projected = here;
    // ProjectOntoPath moves the point onto the path and returns its segment. The index is set
    // after SetPath, which resets it to 0; a negative result starts at the first segment.
    const Sint32 segment = info->ProjectOntoPath(projected, &path->points);
    mSegmentIndex = segment < 0 ? 0 : static_cast<Uint32>(segment);
    Float32 facing[3];
    if (!GetDirection(facing))
        facing[0] = 1.0f, facing[1] = 0.0f, facing[2] = 0.0f;
    if (path->points.size() >= 2)
    {
        const auto unit = [&facing](const cVYRPathPoint& a, const cVYRPathPoint& b)
        {
            Float32 d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
            const Float32 len = Length3(d);
            if (len < kTinyLength)
                return false;
            for (int i = 0; i < 3; ++i)
                facing[i] = d[i] / len;
            return true;
        };
        // If the first two points coincide, the line from the first to the last point gives the
        // facing. If that is too short as well, the earlier facing stays.
        if (!unit(path->points[0], path->points[1]))
            unit(path->points.front(), path->points.back());
    }
    const Float32 position[3] = {projected.x, projected.y, projected.z};
    MoveTo(position, facing);
    return true;
}

// Computed on first use and kept until _ForgetPathTraits. Code that changes the piece, key or path
// has to call that, or old traits would be returned.
const cVYRGroundAutomaton::sPathTraits& cVYRGroundAutomaton::_GetPathTraits() const
{
    if (mPathTraitsKnown)
        return mPathTraits;
    sPathTraits traits;
    if (mPiece)
    {
        if (mPiece->CarriesNetworkType(kVYRNetworkGroundHighway))
            traits.highway = 1;
        else if (mPiece->CarriesNetworkType(kVYRNetworkHighway))
            traits.highway = 2;
        Uint32 type = 0;
        // A piece that carries none of the types ends with kVYRNetworkTypeCount.
        while (type < kVYRNetworkTypeCount && !mPiece->CarriesNetworkType(type))
            ++type;
        traits.firstType = static_cast<Uint8>(type);
    }
    // Lane bytes: the exit edge low, the entry edge above it.
    const Uint32 exit = mPathKey & 0xff;
    const Uint32 entry = (mPathKey >> 8) & 0xff;
    // Equal edges give turn 1. With exit 1, entry 2 leaves the turn at 0, while entry 0 or 3 gives
    // 2 if the path has more than three points.
    if (entry == exit)
        traits.turn = 1;
    else if (entry != (exit + 1) % 4 && mCurrentPath && mCurrentPath->points.size() > 3)
        traits.turn = 2;
    mPathTraits = traits;
    mPathTraitsKnown = true;
    return mPathTraits;
}

// Finds the path again from the kept piece and key. If that fails, both stay but the path is null,
// and Update then moves straight toward the destination.
void cVYRGroundAutomaton::RestorePath()
{
    _ForgetPathTraits();
    cIVYRPathInfo* info = mPiece ? mPiece->GetPathInfo() : nullptr;
    const cVYRPathRecord* path = info ? info->FindPath(mPathKey, nullptr) : nullptr;
    if (!path)
    {
        mPathInfo.Reset();
        mCurrentPath = nullptr;
        mSegmentIndex = 0;
        return;
    }
    mPathInfo = info;
    mCurrentPath = path;
    if (path->points.empty() || mSegmentIndex < path->points.size() - 1)
        return;
    // A stored index past the path's end would walk nothing: take the one under the position.
    cVYRPathPoint here{mPosition[0], mPosition[1], mPosition[2]};
    const Sint32 segment = info->ProjectOntoPath(here, &path->points);
    mSegmentIndex = segment < 0 ? 0 : static_cast<Uint32>(segment);
}

void cVYRGroundAutomaton::SetLayer(Uint32 layer)
{
    // SetPath with a null piece clears mPiece, so this reference is needed to return to it. The
    // automaton leaves the map's list under the old layer and is listed again under the new one,
    // keeping its position.
    const cKWRefPtr<cIVYRNetworkOccupant> piece = mPiece;
    SetPath(nullptr, mPathKey, nullptr, true);
    mLayer = layer;
    SetPath(piece.get(), mPathKey, nullptr, true);
}

bool cVYRGroundAutomaton::IsPersistent() const
{
    return mLifespan > 0 || mLayer == 7 || mLayer == 8 ||
           TestFlag(kVYRAutomatonFlagCollisionClass) || (mPiece && mPiece->CarriesNetworkType(2));
}

Uint8 cVYRGroundAutomaton::GetLookaheadCount() const
{
    // The tuning value is capped by the fixed maximum.
    return std::min(VYRGetGroundTuning().lookahead, kMaxLookahead);
}

// ---- States

bool cVYRGroundAutomaton::UpdateState(Float32 dt)
{
    switch (GetCurrentStateId())
    {
        case kVYRGroundStateSignalWait:
            return UpdateSignalWaitState(dt);
        case kVYRGroundStateBraking:
            return UpdateBrakingState(dt);
        default:
            return cVYRAutomatonBase::UpdateState(dt);
    }
}

void cVYRGroundAutomaton::EnterState(cVYRAutomatonStateRecord* state)
{
    const Uint32 id = state ? state->mStateId : 0;
    if (id == kVYRGroundStateDrive)
    {
        // This watch area follows the automaton until LeaveState removes it, so entering and
        // leaving have to stay paired.
        if (cVYRGroundAutomataManager* manager = GetManager())
            manager->AddFollowingWatchArea(this, 5);
        // Nothing names the particle effect a driven automaton would make, so none is made.
        SetSpecialRoute(false);
        // The route and planned paths belong to the trip that driving interrupts and would
        // otherwise still be pending afterwards.
        mCellRoute.clear();
        _ClearPlannedPaths();
    }
    else if (id == kVYRGroundStateBraking)
        SetTargetSpeed(0.0f, 0.5f);
    cVYRAutomatonBase::EnterState(state);
}

// The signal wait and snap-back states return true without consulting the base; the others go on
// to it.
bool cVYRGroundAutomaton::LeaveState(cVYRAutomatonStateRecord* state)
{
    const Uint32 id = state ? state->mStateId : 0;
    switch (id)
    {
        case kVYRGroundStateSignalWait:
            ResumeSpeed();
            SetFlag(kVYRGroundFlagStopLight | kVYRAutomatonFlagStopped, false);
            return true;
        case kVYRGroundStateBraking:
            ResumeSpeed();
            SetFlag(kVYRGroundFlagStopLight | kVYRAutomatonFlagStopped, false);
            break;
        case kVYRGroundStateDrive:
            if (!IsRemoving())
            {
                // Paths are switched on again before snapping, so the next Update follows the path
                // found. An automaton being removed is left alone and not listed on a piece again.
                SetFlag(kVYRGroundFlagIgnorePaths, false);
                SnapToNetwork();
            }
            if (cVYRGroundAutomataManager* manager = GetManager())
                manager->RemoveWatchAreasOf(this);
            // Entering made no particle effect, so none is removed.
            break;
        case kVYRGroundStateSnapBack:
            if (!IsRemoving())
                SnapToNetwork();
            return true;
        default:
            break;
    }
    return cVYRAutomatonBase::LeaveState(state);
}

// The text lives in a member, so the reference holds only until the next call changes it. snprintf
// cuts text that is too long for a buffer.
const cPXString& cVYRGroundAutomaton::GetStateText() const
{
    char edge[32];
    std::snprintf(edge, sizeof(edge), "edge: %d-%d", VYRPathKeyEntry(mPathKey),
                  VYRPathKeyExit(mPathKey));
    char route[32] = "";
    if (!mCellRoute.empty())
        std::snprintf(route, sizeof(route), "route: %d, %d", mCellRoute.front().x,
                      mCellRoute.front().z);
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), "layer: %d  lifespan: %d  %s %s %s",
                  static_cast<int>(mLayer), mLifespan, edge, route,
                  cVYRAutomatonBase::GetStateText().c_str());
    mGroundStateText = buffer;
    return mGroundStateText;
}

// ---- Record

bool cVYRGroundAutomaton::Write(cIKWWriteStream& stream)
{
    // Read accepts this version only and expects the fields in exactly this order, so a change
    // here needs the same change there.
    stream.WriteUint16(2);
    if (!cVYRAutomatonBase::Write(stream))
        return false;
    VYRWriteObjectRef(stream, mAutomatonAhead.get());
    stream.WriteUint32(mLayer);
    stream.WriteUint8(mLifespan);
    VYRWriteObjectRef(stream, mPiece.get());
    stream.WriteUint32(mPathKey);
    stream.WriteUint32(mSegmentIndex);
    // The count precedes the cells so that Read can check it against the stream at three bytes per
    // cell.
    stream.WriteUint32(static_cast<Uint32>(mCellRoute.size()));
    for (const cVYRRouteCell& cell : mCellRoute)
    {
        const Uint8 bytes[3] = {cell.x, cell.z, cell.extra};
        VYRWriteByteRun(stream, bytes, 3);
    }
    return !stream.IsFailed();
}

bool cVYRGroundAutomaton::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != 2)
        return false;
    if (!cVYRAutomatonBase::Read(stream))
        return false;
    // Init tests this flag and then leaves out the attractor check and the snap to the network,
    // which would replace the restored piece and path.
    mLoadedFromSave = true;
    // The references go into locals first, so a failed read leaves the current leader and piece in
    // place.
    cKWRefPtr<cIVYRAutomaton> ahead;
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    Uint32 count = 0;
    if (!VYRReadObjectRef(stream, kVYRAutomatonIID, ahead.AsPPVoid(), false) ||
        !stream.ReadUint32(&mLayer) || !stream.ReadUint8(&mLifespan) ||
        !VYRReadObjectRef(stream, kVYRNetworkOccupantIID, piece.AsPPVoid(), false) ||
        !stream.ReadUint32(&mPathKey) || !stream.ReadUint32(&mSegmentIndex) ||
        !stream.ReadUint32(&count) ||
        !VYRAutomataCountFits(stream, count, 3, "cVYRGroundAutomaton::Read", "route cells"))
        return false;
    mAutomatonAhead = ahead;
    _ForgetPathTraits();
    mPiece = piece;
    mCellRoute.clear();
    for (Uint32 i = 0; i < count; ++i)
    {
        Uint8 bytes[3] = {};
        // A cell cut short ends the read with the cells before it already in the route.
        if (VYRReadByteRun(stream, bytes, 3).IsFailed())
            return false;
        mCellRoute.push_back({bytes[0], bytes[1], bytes[2]});
    }
    // The path is found again from the piece and the key once the pieces have their sets.
    mPathInfo.Reset();
    mCurrentPath = nullptr;
    return !stream.IsFailed();
}
