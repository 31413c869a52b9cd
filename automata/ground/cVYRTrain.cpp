/*
 * Runs a rail train as a lead vehicle that moves along network paths and a chain of cars set
 * behind it on the track it has covered. Update first lets the base class move the lead, by
 * FollowPath or, under the player, UpdateDriven, then couples at most one missing car at the spawn
 * point and lays the cars out again from the lead's rear point backwards. The link between lead
 * and cars is the trail history: SetPath trims it, and the walk in UpdateCars reads the current
 * path and then the trail. The traffic map is told which cells the train occupies or is about to
 * enter, so paths, trail and map entries have to change together. Speeds are distances per
 * millisecond, and GetRadius serves as the distance from a vehicle's front point to its rear
 * point.
 */
#include "automata/ground/cVYRTrain.h"
#include "audio/game/VYRAudioEvents.h"
#include "automata/VYRAutomataGlobals.h"
#include "automata/VYRAutomataRecordCounts.h"
#include "automata/base/cVYRAutomatonStateRecord.h"
#include "automata/ground/VYRTrainTuning.h"
#include "automata/ground/VYRVehicleChain.h"
#include "automata/ground/VYRVehicleVectors.h"
#include "automata/ground/cVYRGroundAutomataManager.h"
#include "automata/paths/cIVYRPathInfo.h"
#include "automata/script/cVYRDriveParams.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "render/models/cIVYRModelDrawable.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "util/cPXMersenneTwister.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{

constexpr Uint16 kTrainRecordVersion = 2;
constexpr Uint32 kTrainFlagHeld = 0x10000000;
constexpr Float32 kTrainCollisionMs = 20000.0f;
// In seconds, while update times come in milliseconds; Update divides by 1000 before it adds to
// the stopped time.
constexpr Float32 kTrainStuckSeconds = 10.0f;
constexpr Uint32 kTrainRefBytes = 4;
constexpr Uint32 kTrainStateStop = 30;
// Forward and back are indices into the controlled record's mControls array.
constexpr Uint32 kTrainForward = 0;
constexpr Uint32 kTrainBack = 1;
constexpr Uint32 kTrainWreckFlag = 0x08000000;
constexpr Uint32 kTrainMaxSubSteps = 6;
// Pi over 180, to turn the tuning's pitch in degrees into radians.
constexpr Float32 kTrainDegrees = 0.0174533f;

// The rail groups in the order they are tested: the train's group, the group of its cars and
// of its last car.
struct sTrainGroup
{
    Uint32 train;
    Uint32 cars;
};
// The first group the train belongs to decides its cars, so a train in two of these groups takes
// the earlier row.
constexpr sTrainGroup kTrainGroups[] = {
    {0x4216, 0x4203}, {0x4215, 0x4201}, {0x4217, 0x4208}, {0x422c, 0x422d}, {0x422e, 0x422f},
};
constexpr Uint32 kTrainLongCarGroup = 0x4203;
constexpr Uint32 kTrainLastLongCarGroup = 0x421a;

void TrainPointOf(const cVYRPathPoint& p, Float32 (&out)[3])
{
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

// The point of the piece a to b at distance from the anchor that lies behind it in the
// direction of travel; the later root first.
bool TrainPieceHit(const Float32 (&a)[3], const Float32 (&b)[3], const Float32 (&anchor)[3],
                   Float32 distance, Float32 (&out)[3])
{
    // A piece without length would make qa zero and the divisions below meaningless.
    if (std::fabs(a[0] - b[0]) <= 0.0001f && std::fabs(a[1] - b[1]) <= 0.0001f &&
        std::fabs(a[2] - b[2]) <= 0.0001f)
        return false;
    // Solves |a + t*d - anchor| = distance for t. With a at x 0, b at x 10, the anchor at x 12 and
    // distance 5, qa is 100, qb -240 and qc 119, so the roots are 1.7 and 0.7. The first lies off
    // the piece; the second gives x 7, five behind the anchor.
    const Float32 d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Float32 f[3] = {a[0] - anchor[0], a[1] - anchor[1], a[2] - anchor[2]};
    const Float32 qa = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const Float32 qb = 2.0f * (f[0] * d[0] + f[1] * d[1] + f[2] * d[2]);
    const Float32 qc = f[0] * f[0] + f[1] * f[1] + f[2] * f[2] - distance * distance;
    const Float32 disc = qb * qb - 4.0f * qa * qc;
    // Written as a negation so that a discriminant that is not a number is rejected too, not only
    // a piece out of reach.
    if (!(disc >= 0.0f))
        return false;
    const Float32 root = std::sqrt(disc);
    Float32 u[3] = {d[0], d[1], d[2]};
    VYRVectorNormalise(u);
    for (const Float32 t : {(-qb + root) / (2.0f * qa), (-qb - root) / (2.0f * qa)})
    {
        // The range is half open: a point shared by two pieces belongs to the later one as t = 0,
        // never to the earlier one as t = 1.
        if (!(t >= 0.0f && t < 1.0f))
            continue;
        const Float32 c[3] = {a[0] + t * d[0], a[1] + t * d[1], a[2] + t * d[2]};
        Float32 back[3] = {anchor[0] - c[0], anchor[1] - c[1], anchor[2] - c[2]};
        if (VYRVectorLength(back) <= 0.00001f || !VYRVectorNormalise(back))
            continue;
        // Both vectors are unit length, so this is the cosine between the piece's direction and
        // the way to the anchor. At least 0.1 means within about 84 degrees; a hit in front of the
        // anchor gives a negative value and is passed over.
        if (u[0] * back[0] + u[1] * back[1] + u[2] * back[2] >= 0.1f)
        {
            // The output is written only on a hit, so a failed search leaves the caller's point as
            // it was.
            std::copy(c, c + 3, out);
            return true;
        }
    }
    return false;
}

// One walk backwards over a rail vehicle's trail: its current path from the last piece down to
// the first, then each trail entry's path, newest first. Searches continue where the one
// before found its point.
class cTrainTrailWalk
{
public:
    // Keeps plain pointers and iterators into the lead's path and trail, so neither may change
    // while the walk is in use.
    cTrainTrailWalk(const cVYRPathRecord* path, cIVYRNetworkOccupant* segment, Uint32 lane,
                    const cVYRTrailHistory& history)
        : mPath(path), mSegment(segment), mLane(lane), mHistory(history.rbegin()),
          mHistoryEnd(history.rend())
    {
        // The index of the last piece: three points make pieces 0 and 1, so the walk starts at 1.
        // The size is cast before the subtraction, so an empty path gives -2 and not a huge
        // unsigned number.
        mPiece = mPath ? static_cast<Sint32>(mPath->points.size()) - 2 : -1;
    }

    // A hit leaves mPiece in place, because the next point may lie on the same long piece. A miss
    // uses up the whole trail and leaves mPath null, so later searches fail at once; callers must
    // therefore ask for points in order from front to back.
    bool Find(const Float32 (&anchor)[3], Float32 distance, Float32 (&out)[3])
    {
        while (mPath)
        {
            for (; mPiece >= 0; --mPiece)
            {
                Float32 a[3];
                Float32 b[3];
                TrainPointOf(mPath->points[static_cast<size_t>(mPiece)], a);
                TrainPointOf(mPath->points[static_cast<size_t>(mPiece) + 1], b);
                if (TrainPieceHit(a, b, anchor, distance, out))
                    return true;
            }
            // This path has no more pieces; the same anchor and distance are tried on the one
            // driven before it.
            _NextEntry();
        }
        return false;
    }
    cIVYRNetworkOccupant* GetSegment() const { return mSegment; }
    Uint32 GetLane() const { return mLane; }
    const cVYRPathRecord* GetPath() const { return mPath; }

private:
    void _NextEntry()
    {
        // Cleared first, so a spent history, an entry without a segment, or a lane that finds no
        // path ends the walk in Find. The walk does not jump over a gap to older track.
        mPath = nullptr;
        if (mHistory == mHistoryEnd || !mHistory->segment)
            return;
        cIVYRPathInfo* info = mHistory->segment->GetPathInfo();
        mPath = info ? info->FindPath(mHistory->lane, nullptr) : nullptr;
        mSegment = mHistory->segment.get();
        mLane = mHistory->lane;
        mPiece = mPath ? static_cast<Sint32>(mPath->points.size()) - 2 : -1;
        ++mHistory;
    }

    const cVYRPathRecord* mPath;
    cIVYRNetworkOccupant* mSegment;
    Uint32 mLane;
    Sint32 mPiece = -1;
    cVYRTrailHistory::const_reverse_iterator mHistory;
    cVYRTrailHistory::const_reverse_iterator mHistoryEnd;
};

bool TrainIsFinite(const Float32* p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// A control counts as held from an on time of zero upwards; a negative time means released.
bool TrainHeld(const cVYRAutomatonControlledState& record, Uint32 code)
{
    return record.mControls[code].mOnTime >= 0.0f;
}

// A driven speed in [0, maximum]; a value that is not a number stands still.
Float32 TrainDrivenSpeed(Float32 v, Float32 maximum)
{
    // A maximum that is negative or not a number becomes zero, so the result cannot leave the
    // range.
    const Float32 high = maximum > 0.0f ? maximum : 0.0f;
    if (!(v > 0.0f))
        return 0.0f;
    return v > high ? high : v;
}

// A uniform draw from [-j, j); none for a spread that is empty or not a number.
Float32 TrainJitter(Float32 j)
{
    // The negated test also stops a spread that is not a number, and the second one an infinite
    // spread, before they reach the generator.
    if (!(j > 0.0f) || !std::isfinite(j))
        return 0.0f;
    return static_cast<Float32>(VYRGetAutomataRandom().RangeDouble(-j, j));
}

// The spread of the full-speed jitter per unit of the derailment time: taken from the first
// train that reaches full speed and kept for every train after it.
Float32 TrainJitterScale(Float32 maxSpeed)
{
    static const Float32 scale = 0.1f * maxSpeed;
    return scale;
}

// The model's orientation turned by the angle about its own third axis.
void TrainTiltModel(cVYRAutomatonBase& automaton, Float32 angle)
{
    // The turn is added to the transform the drawable holds now; nothing here starts from an
    // untilted pose.
    cIVYRAnimatedModel* model = automaton.GetMainModel();
    cIVYRModelDrawable* drawable = model ? model->GetDrawable() : nullptr;
    if (!drawable)
        return;
    cVYRModelTransform transform;
    drawable->GetTransform(transform);
    const Float32 c = std::cos(angle);
    const Float32 s = std::sin(angle);
    // Mixes the first two columns of each row and leaves the third alone. At 90 degrees a row (1,
    // 0, r) becomes (0, -1, r). Both old values are saved first because the second line needs the
    // x that the first one overwrites.
    for (auto& row : transform.rotation)
    {
        const Float32 x = row[0];
        const Float32 y = row[1];
        row[0] = x * c + y * s;
        row[1] = -x * s + y * c;
    }
    transform.kind |= cVYRModelTransform::kRotationSet;
    ++transform.serial;
    drawable->SetTransform(transform);
}

} // namespace

cVYRTrain::cVYRTrain(Uint32 unused, const cKWPersistResourceKey& model)
    : cVYRTrainCar(unused, model)
{
}

cVYRTrain::~cVYRTrain() = default;

cIKWUnknown* cVYRTrain::Create()
{
    return static_cast<cIVYRAutomaton*>(new cVYRTrain());
}

bool cVYRTrain::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // Only the train's own class id is answered here; other ids go on to the train car, so a train
    // can also be asked for as a car.
    if (iid == kVYRTrainCID)
    {
        *out = static_cast<cIVYRAutomaton*>(this);
        AddRef();
        return true;
    }
    return cVYRTrainCar::QueryInterface(iid, out);
}

bool cVYRTrain::Init()
{
    // A second call must not draw a new speed or car count for a running train.
    if (IsInitialized())
        return true;
    // The result is only kept for the return value; the set-up below runs whether or not the base
    // succeeded.
    const bool ok = cVYRTrainCar::Init();
    SetFlag(kTrainFlagHeld, false);
    const Uint32* range = VYRGetTrainTuning().cruiseSpeedRange;
    // The two ends may stand in either order. Dividing by 3600 gives distance per millisecond: a
    // range value of 72 becomes 0.02, or 20 units a second.
    const Float64 low = std::min(range[0], range[1]) / 3600.0;
    const Float64 high = std::max(range[0], range[1]) / 3600.0;
    mMaxSpeed = static_cast<Float32>(VYRGetAutomataRandom().RangeDouble(low, high));
    SetTargetSpeed(mMaxSpeed, 0.0f);
    // Zero stands for no matching rail group: no car count is drawn below, and AddCar refuses to
    // make cars.
    mCarGroup = 0;
    for (const sTrainGroup& group : kTrainGroups)
        if (IsInGroup(group.train))
        {
            mCarGroup = group.cars;
            break;
        }
    // A train opened from a save runs on with the cars it was saved with; drawing its count
    // anew would drop the cars above the new count, left standing on the track as they fade.
    if (mCarGroup != 0 && !mCarCountRead)
    {
        const sVYRTrainTuning& tuning = VYRGetTrainTuning();
        SetDesiredCarCount(VYRDrawCarCount(
            mCarGroup == kTrainLongCarGroup ? tuning.longCarCounts : tuning.carCounts,
            VYRGetAutomataRandom()));
    }
    mFullThrottleTime = 0.0f;
    mDerailArmed = false;
    return ok;
}

// Enters the train in, or takes it off, the waiting list of the cell under each planned piece and
// each trail segment. FillPlannedPaths uses it to enter, Shutdown to leave.
void cVYRTrain::_RegisterOnTrack(bool on)
{
    cIVYRTrafficNetworkMap* map = _Map();
    if (!map)
        return;
    const auto cell = [this, map, on](cIVYRNetworkOccupant* piece)
    {
        if (!piece)
            return;
        Sint32 x = 0;
        Sint32 z = 0;
        piece->GetCell(x, z);
        if (on)
            map->AddWaitingAutomaton(_AsListed(), x, z);
        else
            map->RemoveWaitingAutomaton(_AsListed(), x, z);
    };
    for (const cVYRPlannedPath& ahead : mPlannedPaths)
        cell(ahead.piece.get());
    for (const cVYRTrailEntry& behind : mTrailHistory)
        cell(behind.segment.get());
}

bool cVYRTrain::Shutdown()
{
    // Has to run before the base shuts down, because it reads the planned paths and the trail to
    // find the cells to clear.
    _RegisterOnTrack(false);
    const bool ok = cVYRTrainCar::Shutdown();
    mSpawnSegment.Reset();
    for (const cKWRefPtr<cVYRTrainCar>& car : mCars)
        car->Dismiss(false);
    mCars.clear();
    return ok;
}

// The other party and the second argument play no part, which lets _CheckDerailment call this with
// the train itself to wreck it.
bool cVYRTrain::OnCollision(cIVYRAutomaton*, Uint32)
{
    bool result = true;
    if (GetCurrentStateId() != kVYRStateCollision &&
        !PushState(kVYRStateCollision, nullptr, kTrainCollisionMs, true, 0, 0, nullptr))
        result = false;
    cPXRandom random(cPXRandom::kSeedFromClock);
    for (const cKWRefPtr<cVYRTrainCar>& car : mCars)
    {
        // The cars get the lead's measured speed, so the whole train goes into the crash at one
        // pace.
        car->SetMeasuredSpeed(mMeasuredSpeed);
        Float32 push[3];
        VYRRandomUnitVector(random, push);
        Float32 heading[3];
        car->GetDirection(heading);
        // Turns each car a little differently in the ground plane and leaves its height component
        // alone. A heading of (0, 0, 1) with a push of (1, 0, 0) becomes (0.25, 0, 1), about 14
        // degrees off.
        heading[0] += push[0] * 0.25f;
        heading[2] += push[2] * 0.25f;
        if (VYRVectorNormalise(heading))
            car->MoveTo(nullptr, heading);
        if (car->GetCurrentStateId() == kVYRStateCollision)
            return true;
        if (!car->PushState(kVYRStateCollision, nullptr, kTrainCollisionMs, true, 0, 0, nullptr))
            result = false;
    }
    SetTargetSpeed(0.0f, 0.0f);
    return result;
}

bool cVYRTrain::Update(Uint32 context, Float32 dt)
{
    const bool result = cVYRTrainCar::Update(context, dt);
    // The rear end of the chain is the last car, or the lead while it has none. This comes before
    // AddCar, which measures from the spawn point and creates the car there.
    VYRTakeSpawnPlace(mCars.empty() ? *this : *mCars.back(), mSpawnPoint, mSpawnSegment,
                      mSpawnLane);
    // At most one car an update: the next can only be made once this one has been pulled clear of
    // the spawn point.
    if (mCars.size() < mDesiredCarCount)
        AddCar();
    // In the collision state the cars move by their own states; laying them out on the track would
    // pull them back into line.
    if (GetCurrentStateId() != kVYRStateCollision)
        UpdateCars(dt);
    // Time counts only while the train stands although its speed factor would let it move, so a
    // halted or nearly halted simulation does not use up the wait. With updates of 50 ms the ten
    // seconds take 200 of them.
    if (TestFlag(kVYRAutomatonFlagStopped))
    {
        if (GetSpeedFactor() > 0.01f)
            mStoppedTime += dt / 1000.0f;
        // Each update past the wait draws again; the wait is not started over.
        if (mStoppedTime >= kTrainStuckSeconds && VYRGetAutomataRandom().Next() < 0x7fffffffu)
            Dismiss(false);
    }
    else
        mStoppedTime = 0.0f;
    // The full-throttle time is raised only by UpdateDriven, so a train that runs by itself does
    // not shake.
    if (mFullThrottleTime != 0.0f && FindState(kVYRGroundStateDrive))
        _TiltAtFullThrottle();
    // Comes last, after the lead and the cars have been moved and tilted.
    PoseModelInstances();
    return result;
}

// Neighbouring cars are always close to the lead and to each other, so the train's own cars must
// not count as obstacles. Both sides are compared as cIVYRAutomaton pointers, the type the caller
// hands in.
bool cVYRTrain::CanCollideWith(cIVYRAutomaton* other)
{
    for (const cKWRefPtr<cVYRTrainCar>& car : mCars)
        if (static_cast<cIVYRAutomaton*>(car.get()) == other)
            return false;
    return cVYRTrainCar::CanCollideWith(other);
}

// Drive and stop are passed on to the cars so that the whole train shares them; other states stay
// with the lead. A car already in the state is passed over, which avoids stacking it twice. AddCar
// does the same for a car coupled later.
void cVYRTrain::EnterState(cVYRAutomatonStateRecord* state)
{
    cVYRTrainCar::EnterState(state);
    const Uint32 id = state ? state->mStateId : 0;
    if (id != kVYRGroundStateDrive && id != kTrainStateStop)
        return;
    for (const cKWRefPtr<cVYRTrainCar>& car : mCars)
        if (car->GetCurrentStateId() != id)
            car->PushState(id, nullptr, -1.0f, false, 0, 0, nullptr);
    // Only the drive state's record is treated as a controlled record, so the cast depends on this
    // test.
    if (id == kVYRGroundStateDrive)
        _SetUpControlledRecord(static_cast<cVYRAutomatonControlledState&>(*state));
}

// Undoes what EnterState pushed for a stop. A car that has since gone into another state keeps it,
// because only a stop on top is popped.
bool cVYRTrain::LeaveState(cVYRAutomatonStateRecord* state)
{
    if (state && state->mStateId == kTrainStateStop)
        for (const cKWRefPtr<cVYRTrainCar>& car : mCars)
            if (car->GetCurrentStateId() == kTrainStateStop)
                car->PopState();
    return cVYRTrainCar::LeaveState(state);
}

Float32 cVYRTrain::GetSpeedFactor() const
{
    // The global factor alone: road kinds and turns do not slow a train.
    Float32 f = cVYRAutomatonBase::GetSpeedFactor();
    const sVYRTrainTuning& tuning = VYRGetTrainTuning();
    // Without a slope angle the slope term means nothing: the factor stays.
    if (!mPiece || HasSpecialRoute() || !(mDirection[1] > 0.0f) || tuning.maxSlopeAngle == 0.0f)
        return f;
    // The height component of a unit direction is the sine of the climb, so the arcsine gives the
    // angle in radians, and the slowdown grows in step with it. With a maximum angle of 0.2 and a
    // slowdown of 0.5, a climb of 0.1 gives 0.25, and the factor falls to three quarters. Level
    // and downhill track left above.
    const Float32 k = tuning.maxSlopeSlowdown;
    const Float32 v = std::asin(std::min(mDirection[1], 1.0f)) * k / tuning.maxSlopeAngle;
    // The upper bound is kept from going below zero, since clamp needs its bounds in order;
    // steeper climbs than the maximum slow the train no further.
    return f * (1.0f - std::clamp(v, 0.0f, std::max(k, 0.0f)));
}

// Moves the lead one tick along its path, with mPathPoint as the front of the body. It returns
// false only when the train dismisses itself; waiting, arriving and reaching the path's end all
// return true.
bool cVYRTrain::FollowPath(Float32 dt)
{
    const Float32 v = GetSpeed();
    mMeasuredSpeed = v;
    Float32 d = GetSpeedFactor() * v * dt;
    // A special route with no planned path and no cell left, and a train already standing, means
    // the journey is over.
    if (HasSpecialRoute() && mPlannedPaths.empty() && mCellRoute.empty() &&
        TestFlag(kVYRAutomatonFlagStopped))
    {
        OnArrived();
        return true;
    }
    UpdateTrafficControl();
    const Float32 free = GetClearDistance();
    // Within 16 units the train takes on the speed of the one in front; the limit below still
    // keeps it from moving further than the free distance.
    if (mAutomatonAhead && free < 16.0f)
        SetTargetSpeed(mAutomatonAhead->GetSpeed(), 0.5f);
    d = std::min(d, free);
    // Also catches a distance that is not a number. A train with nowhere to go stands and keeps
    // its place on the path.
    if (!(d > 0.0f))
    {
        SetFlag(kVYRAutomatonFlagStopped, true);
        mMeasuredSpeed = 0.0f;
        // A negative free distance means the train overlaps what is in front. With a radius of 8,
        // -5 just waits but -9 removes the train, unless it runs a special route.
        if (d < -GetRadius() && !HasSpecialRoute())
        {
            Dismiss(false);
            return false;
        }
        return true;
    }
    if (IsUnset(mPathPoint))
        std::copy(mPosition, mPosition + 3, mPathPoint);
    Float32 reached[3];
    // A false result means the path is used up. The distance left over stays in mCarryDistance for
    // _PlaceOnNewPath, so the train loses no ground between two paths.
    if (!AdvanceAlongPath(d, mPathPoint, reached, mCurrentPath, &mSegmentIndex, &mCarryDistance))
    {
        SetFlag(kVYRAutomatonFlagReachedDest, true);
        SendEvent(4, 0);
        return true;
    }
    std::copy(reached, reached + 3, mPathPoint);
    // The rear is found along the path and the trail, not straight back, so the body lies as a
    // chord across a curve.
    GetPointBehind(mPathPoint, mRearPoint, GetRadius(), mTrailHistory);
    Float32 direction[3] = {mPathPoint[0] - mRearPoint[0], mPathPoint[1] - mRearPoint[1],
                            mPathPoint[2] - mRearPoint[2]};
    // Front and rear coincide and give no heading: the last good one is used, and without one the
    // train stays where it is this tick.
    if (VYRVectorLength(direction) < 0.00001f)
    {
        if (IsUnset(mPathHeading) || VYRVectorLength(mPathHeading) < 0.00001f)
            return true;
        std::copy(mPathHeading, mPathHeading + 3, direction);
    }
    // Must be worked out before the vector is normalised: half of the full front-to-rear vector
    // leads to the middle of the body.
    Float32 centre[3];
    for (int i = 0; i < 3; ++i)
        centre[i] = mPathPoint[i] - direction[i] * 0.5f;
    VYRVectorNormalise(direction);
    MoveTo(centre, direction);
    std::copy(direction, direction + 3, mPathHeading);
    SetFlag(kVYRAutomatonFlagStopped, false);
    return true;
}

bool cVYRTrain::NextPath()
{
    // The traffic simulator gives no cell events, so a new segment starts no timed action.
    const bool result = cVYRGroundAutomaton::NextPath();
    if (!result)
        return false;
    // The base has only changed the path; front, rear and position still belong to the old one.
    _PlaceOnNewPath();
    return result;
}

// Takes the lead on to the path just set. With distance left over it goes that far from the path's
// first point; otherwise its front point is projected on to the path. Both ways set mSegmentIndex
// to match the new path.
void cVYRTrain::_PlaceOnNewPath()
{
    const cVYRPathRecord* path = mCurrentPath;
    if (!path || path->points.size() < 2 || TestFlag(kVYRGroundFlagIgnorePaths))
        return;
    Float32 first[3];
    Float32 last[3];
    TrainPointOf(path->points.front(), first);
    TrainPointOf(path->points.back(), last);
    if (mCarryDistance > 0.0f)
    {
        // The leftover may not carry the train into whatever stands in front of it.
        mCarryDistance = std::min(mCarryDistance, GetClearDistance());
        mSegmentIndex = 0;
        Float32 reached[3];
        AdvanceAlongPath(mCarryDistance, first, reached, path, &mSegmentIndex, &mCarryDistance);
        std::copy(reached, reached + 3, mPathPoint);
    }
    else if (mPathInfo)
    {
        // The projection moves the point on to the path and returns the piece it hit; a negative
        // piece falls back to the first one.
        cVYRPathPoint point{mPathPoint[0], mPathPoint[1], mPathPoint[2]};
        const Sint32 piece = mPathInfo->ProjectOntoPath(point, &path->points);
        mSegmentIndex = piece < 0 ? 0 : static_cast<Uint32>(piece);
        mPathPoint[0] = point.x;
        mPathPoint[1] = point.y;
        mPathPoint[2] = point.z;
    }
    GetPointBehind(mPathPoint, mRearPoint, GetRadius(), mTrailHistory);
    Float32 direction[3];
    // No usable rear point: the front goes to the path's end and the body is laid along the line
    // from first to last point. Scaling that line to the radius makes the centre below come out
    // half a body back.
    if (!TrainIsFinite(mRearPoint))
    {
        std::copy(last, last + 3, mPathPoint);
        for (int i = 0; i < 3; ++i)
            direction[i] = last[i] - first[i];
        VYRVectorNormalise(direction);
        for (Float32& c : direction)
            c *= GetRadius();
    }
    else
        for (int i = 0; i < 3; ++i)
            direction[i] = mPathPoint[i] - mRearPoint[i];
    Float32 centre[3];
    for (int i = 0; i < 3; ++i)
        centre[i] = mPathPoint[i] - direction[i] * 0.5f;
    const bool turns = VYRVectorNormalise(direction);
    MoveTo(centre, turns ? direction : nullptr);
    SetFlag(kVYRAutomatonFlagStopped, false);
}

void cVYRTrain::SetPath(cIVYRNetworkOccupant* piece, Uint32 key, const cVYRPathRecord* path,
                        bool keepPosition)
{
    // What is cut here is gone for the walk in UpdateCars too: a car whose place lay on it is set
    // straight behind its front point instead.
    TrimTrailHistory(mTrailHistory, GetTrailKeep());
    cVYRTrainCar::SetPath(piece, key, path, keepPosition);
}

// Puts the train on the track in the cell it stands over, at the end of the nearest path of its
// kind. False means no city, map, piece or usable path, and the train is then unchanged.
bool cVYRTrain::SnapToNetwork()
{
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
    Uint32 kind = 3;
    // Being underground goes before the group tests, so an underground train of any group searches
    // for kind 4.
    if (mUnderground)
        kind = 4;
    else if (IsInGroup(0x422d) || IsInGroup(0x422c))
        kind = 6;
    else if (IsInGroup(0x422f) || IsInGroup(0x422e))
        kind = 7;
    // Trains ignore attractors (Init sets the flag): any entry edge will do.
    const cVYRPathPoint here{mPosition[0], mPosition[1], mPosition[2]};
    Uint32 key = 0;
    const cVYRPathRecord* path =
        info->FindNearestPath(kind, kVYRPathAnySide, kVYRPathAnySide, here, &key, nullptr);
    if (!path || path->points.size() < 2)
        return false;
    SetPath(piece, key, path, true);
    // The old trail does not lead to this path, so cars or a rear point must not be looked for on
    // it. It is cleared after SetPath so that nothing the switch left behind remains.
    mTrailHistory.clear();
    const size_t n = path->points.size();
    // Index of the last point, in keeping with the front point, which is set to the path's end
    // below.
    mSegmentIndex = static_cast<Uint32>(n - 1);
    Float32 first[3];
    Float32 before[3];
    TrainPointOf(path->points.front(), first);
    TrainPointOf(path->points[n - 2], before);
    TrainPointOf(path->points.back(), mPathPoint);
    const Float32 heading[3] = {mPathPoint[0] - first[0], mPathPoint[1] - first[1],
                                mPathPoint[2] - first[2]};
    MoveTo(nullptr, heading);
    // With the trail empty, a path shorter than the body has no point for the rear. It is then put
    // straight back along the last piece: an end at x 16 on a piece running along x and a radius
    // of 20 give a rear at x -4.
    if (!GetPointBehind(mPathPoint, mRearPoint, GetRadius(), mTrailHistory))
    {
        Float32 back[3] = {mPathPoint[0] - before[0], mPathPoint[1] - before[1],
                           mPathPoint[2] - before[2]};
        VYRVectorNormalise(back);
        for (int i = 0; i < 3; ++i)
            mRearPoint[i] = mPathPoint[i] - back[i] * GetRadius();
    }
    Float32 centre[3];
    Float32 direction[3];
    for (int i = 0; i < 3; ++i)
    {
        centre[i] = (mPathPoint[i] + mRearPoint[i]) * 0.5f;
        direction[i] = mPathPoint[i] - mRearPoint[i];
    }
    MoveTo(centre, VYRVectorNormalise(direction) ? direction : nullptr);
    return true;
}

bool cVYRTrain::FillPlannedPaths()
{
    // Remembered before the base fills the plan. A plan that starts from nothing needs the cells
    // of its whole length and of the trail entered; later calls enter only the cell of the newest
    // path.
    const bool wasEmpty = mPlannedPaths.empty();
    const bool result = cVYRGroundAutomaton::FillPlannedPaths();
    if (mDesiredCarCount == 0 || mPlannedPaths.empty())
        return result;
    if (wasEmpty)
        _RegisterOnTrack(true);
    else if (cIVYRTrafficNetworkMap* map = _Map(); map && mPlannedPaths.back().piece)
    {
        Sint32 x = 0;
        Sint32 z = 0;
        mPlannedPaths.back().piece->GetCell(x, z);
        map->AddWaitingAutomaton(_AsListed(), x, z);
    }
    return result;
}

// Drops cars from the tail, so the rest stay coupled. Called with more cars than there are, it
// raises the wanted number instead and leaves Update to add them.
void cVYRTrain::TrimCars(Uint8 count)
{
    if (mCars.size() < count)
    {
        SetDesiredCarCount(count);
        return;
    }
    while (mCars.size() > count)
    {
        mCars.back()->Dismiss(false);
        mCars.pop_back();
    }
}

// This and TrimCars call each other on opposite conditions, fewer than present here and more than
// present there, so the calls cannot go round. With six cars and a count of 4, two are dismissed
// and 4 is stored, so Update adds none back.
void cVYRTrain::SetDesiredCarCount(Uint8 count)
{
    if (count < mCars.size())
        TrimCars(count);
    mDesiredCarCount = count;
}

bool cVYRTrain::AddCar()
{
    cVYRTrainCar* rear = mCars.empty() ? this : mCars.back().get();
    // Measured from the rear end of the last vehicle. A radius of 8 needs a distance of at least
    // 20, since 20 - 4 reaches 16; nearer than that, the next update tries again.
    const Float32 distance = VYRVectorDistance(rear->GetTrackRearPoint(), mSpawnPoint);
    const Float32 size = rear->GetRadius();
    // The rear vehicle's end a whole body length past the spawn point; NaN is not clear.
    if (!(distance - size * 0.5f >= 2.0f * size))
        return false;
    cVYRGroundAutomataManager* manager = GetManager();
    if (!manager || mCarGroup == 0)
        return false;
    Uint32 group = mCarGroup;
    // Only the long-car trains have a special last car. With six wanted, the sixth is made when
    // five are coupled, as 5 + 1 equals the wanted count.
    if (mCarGroup == kTrainLongCarGroup && mCars.size() + 1 == mDesiredCarCount)
        group = kTrainLastLongCarGroup;
    cIVYRAutomaton* made = manager->CreateAndAddAutomaton(
        group, mSpawnPoint, mFlags, cKWPersistResourceKey{}, nullptr, GetPriority(), nullptr);
    if (!made)
        return false;
    cKWRefPtr<cVYRTrainCar> car(dynamic_cast<cVYRTrainCar*>(made));
    if (!car)
    {
        // Only a train car can be coupled; the manager lets the stranger go again.
        made->Dismiss(true);
        return false;
    }
    // Coupled before it joins the list, while rear still means the vehicle in front of it.
    VYRCoupleAtSpawn(*car, *rear, mSpawnPoint, mSpawnSegment.get(), mSpawnLane);
    mCars.push_back(car);
    // EnterState reached only the cars coupled at that time, so a late one is brought into the
    // drive state here.
    if (GetCurrentStateId() == kVYRGroundStateDrive)
        car->PushState(kVYRGroundStateDrive, nullptr, -1.0f, false, 0, 0, nullptr);
    return true;
}

// One walk serves the whole chain, each search starting from the point found before. On straight
// track with the lead's rear at x 100 and its radius 10, a car of radius 8 gets its front at 91,
// half of each radius back, and its rear at 83, which is the anchor for the next car.
void cVYRTrain::UpdateCars(Float32 dt)
{
    cTrainTrailWalk walk(mCurrentPath, mPiece.get(), mPathKey, mTrailHistory);
    Float32 anchor[3] = {mRearPoint[0], mRearPoint[1], mRearPoint[2]};
    cVYRTrainCar* ahead = this;
    for (size_t i = 0; i < mCars.size(); ++i)
    {
        cVYRTrainCar* car = mCars[i].get();
        VYRFadeWithLead(*this, *car, dt);
        const Float32 size = car->GetRadius();
        Float32 front[3];
        // A front search that finds nothing keeps the car's point of the tick before; a new
        // car has none yet and stands where it was made.
        if (walk.Find(anchor, size * 0.5f + ahead->GetRadius() * 0.5f, front))
            car->SetPathPoint(front);
        else if (IsUnset(car->GetPathPoint()))
        {
            car->GetPosition(front);
            car->SetPathPoint(front);
        }
        const Float32* point = car->GetPathPoint();
        std::copy(point, point + 3, anchor);
        Float32 heading[3];
        car->GetDirection(heading);
        Float32 rear[3];
        // Where the track behind is not known, as for a car just made, the rear is set straight
        // back along the car's present heading.
        const bool onTrack = walk.Find(anchor, size, rear);
        if (!onTrack)
            for (int k = 0; k < 3; ++k)
                rear[k] = point[k] - size * heading[k];
        car->SetTrackRearPoint(rear);
        if (onTrack)
        {
            // The end of the train leaves the cell of the last car's segment.
            cIVYRTrafficNetworkMap* map = _Map();
            // Done only with the chain complete, since cars still to come will pass that cell. It
            // must come before SetPath, which replaces the occupant the car is leaving.
            if (i + 1 == mCars.size() && mCars.size() == mDesiredCarCount && map &&
                car->GetNetworkOccupant() && walk.GetSegment() != car->GetNetworkOccupant())
            {
                Sint32 x = 0;
                Sint32 z = 0;
                car->GetNetworkOccupant()->GetCell(x, z);
                map->RemoveWaitingAutomaton(_AsListed(), x, z);
            }
            // The walk's segment, lane and path belong to the hit for the car's rear point; after
            // a miss its path is null, hence only when on the track.
            car->SetPath(walk.GetSegment(), walk.GetLane(), walk.GetPath(), true);
        }
        Float32 direction[3] = {point[0] - rear[0], point[1] - rear[1], point[2] - rear[2]};
        if (VYRVectorLength(direction) < 0.00001f)
        {
            // Without a length to take a heading from, the car keeps its own last one, and a car
            // that never had one takes the lead's.
            const Float32* own = car->GetPathHeading();
            const bool usable = !IsUnset(own) && VYRVectorLength(own) >= 0.00001f;
            std::copy(usable ? own : mDirection, (usable ? own : mDirection) + 3, direction);
        }
        Float32 centre[3];
        for (int k = 0; k < 3; ++k)
            centre[k] = point[k] - direction[k] * 0.5f;
        VYRVectorNormalise(direction);
        car->MoveTo(centre, direction);
        // Kept for the case above on a later tick.
        car->SetPathHeading(direction);
        car->SetAutomatonAhead(ahead);
        // The next car is measured from this car's rear point.
        std::copy(rear, rear + 3, anchor);
        ahead = car;
    }
}

// ---- Driven by the player

bool cVYRTrain::UpdateControls(cVYRAutomatonStateRecord* state, Float32 elapsedMs)
{
    if (state && state->mStateId == kVYRStateControlled)
    {
        // The result is dropped: controlled input counts as handled even where no drive parameters
        // are found.
        ProcessDriveInput(static_cast<cVYRAutomatonControlledState&>(*state), elapsedMs);
        return true;
    }
    return cVYRTrainCar::UpdateControls(state, elapsedMs);
}

bool cVYRTrain::ProcessDriveInput(cVYRAutomatonControlledState& record, Float32 elapsedMs)
{
    // Goes straight to the ground class and past the train car's handling, and runs even when
    // there are no drive parameters.
    cVYRGroundAutomaton::UpdateControls(&record, elapsedMs);
    cVYRPlayerDriveParams table;
    if (!_GetDriveParams(table))
        return false;
    // mExtra is a rate of change that builds up while a pedal is held; UpdateDriven then adds it
    // to the throttle over time. At 0.002 a second, a press of 500 ms brings it to 0.001. Forward
    // wins when both pedals are held, and letting go drops it to zero at once.
    const Float32 s = elapsedMs * 0.001f;
    // Held pedals keep adding: the longer the press, the harder the train pulls or brakes.
    if (TrainHeld(record, kTrainForward))
        record.mExtra += s * table.AccelPerSecond;
    else if (TrainHeld(record, kTrainBack))
        record.mExtra -= s * table.DecelPerSecond;
    else
        record.mExtra = 0.0f;
    return true;
}

bool cVYRTrain::UpdateDriven(Float32 elapsedMs)
{
    // Taken before the base call and the moves: the position gives the measured speed at the end,
    // the heading picks the way at a junction.
    const Float32 before[3] = {mPosition[0], mPosition[1], mPosition[2]};
    const Float32 heading[3] = {mDirection[0], mDirection[1], mDirection[2]};
    if (!cVYRGroundAutomaton::UpdateControlledState(elapsedMs))
        return false;
    auto& record = static_cast<cVYRAutomatonControlledState&>(*GetCurrentState());
    cVYRPlayerDriveParams table;
    const bool hasTable = _GetDriveParams(table);
    if (hasTable)
    {
        // Damage beyond the hit points ends driving: the train is neither steered nor moved from
        // here.
        if (static_cast<Float32>(record.mDamage) > table.HitPoints)
            return true;
        const Float32 top = table.MaxSpeed;
        // The throttle is a wanted speed between zero and the top speed, so braking stops the
        // train but cannot send it backwards.
        record.mThrottle[0] =
            TrainDrivenSpeed(record.mThrottle[0] + elapsedMs * record.mExtra, top);
        const Float32 duration = table.TrainDerailmentThrottleDuration;
        Float32 v = GetSpeed();
        // Once armed, the clock runs on although the jitter below holds the throttle under top
        // speed; without mDerailArmed that dip would reset it on the next tick.
        if (v < top && !mDerailArmed)
            mFullThrottleTime = 0.0f;
        else if (mFullThrottleTime > 0.0f && record.mControls[kTrainBack].mOnTime > 0.0f)
        {
            // Braking in time saves the train.
            mFullThrottleTime = 0.0f;
            mDerailArmed = false;
            record.mThrottle[0] = TrainDrivenSpeed(top + elapsedMs * record.mExtra, top);
        }
        else
        {
            // The swing grows with the clock. With a top speed of 0.2, a jitter scale of 0.02 and
            // a derailment time of 4000, 2000 ms at full speed give a spread of 0.01 around 0.18.
            mFullThrottleTime += elapsedMs;
            mDerailArmed = true;
            // Without a derailment time the train runs at full speed without jitter.
            const Float32 j =
                duration > 0.0f ? mFullThrottleTime / duration * TrainJitterScale(top) : 0.0f;
            record.mThrottle[0] = 0.9f * top + TrainJitter(j);
        }
        // The rumble reaches 1 at half the derailment time and 2 at the whole of it; with no
        // derailment time it stays at 0.
        const Float32 half = duration * 0.5f;
        mRumbleLevel = half > 0.0f ? mFullThrottleTime / half : 0.0f;
        VYRSetAudioParameter(2, mRumbleLevel);
        // In normal running the speed moves towards the throttle and stops exactly on it. While
        // the full-throttle clock runs, this step leaves mSpeed alone.
        if (mFullThrottleTime == 0.0f)
        {
            const Float32 want = record.mThrottle[0];
            if (v < want)
                v = std::max(std::min(v + elapsedMs * table.AccelPerSecond, want), 0.0f);
            else if (v > want)
                v = std::max(v - elapsedMs * table.DecelPerSecond, want);
            // Start and end are the same value, so the fader holds this speed.
            mSpeed = cVYRFader{v, v, 0.0f, 0.0f};
        }
    }
    // Nothing sets the drive record's junction hint, so no junction ahead is sounded.

    const Float32 v = GetSpeed();
    // Contacts are looked for after each sub-step, so a fast train is tested at several places
    // along its way. A distance of 2.5 makes three steps of about 0.83; 20 is held to six steps of
    // about 3.33.
    const Float32 distance = v * elapsedMs;
    // Whole units of distance a sub-step, at most six; a tick that goes nowhere still looks once
    // for contacts.
    Uint32 steps = 1;
    if (distance > 1.0f && std::isfinite(distance))
        steps = static_cast<Uint32>(
            std::min(std::ceil(distance), static_cast<Float32>(kTrainMaxSubSteps)));
    const Float32 step = distance > 0.0f && std::isfinite(distance) ? distance / steps : 0.0f;
    // With this flag set _PlaceOnNewPath returns at once, and ChooseNextSegment could not put the
    // train on its new path.
    SetFlag(kVYRGroundFlagIgnorePaths, false);
    for (Uint32 i = 0; i < steps; ++i)
    {
        if (IsUnset(mPathPoint))
            std::copy(mPosition, mPosition + 3, mPathPoint);
        Float32 reached[3];
        // At the path's end the next segment takes over within the tick. Where the track leads
        // nowhere, the train is dismissed.
        if (AdvanceAlongPath(step, mPathPoint, reached, mCurrentPath, &mSegmentIndex,
                             &mCarryDistance))
            std::copy(reached, reached + 3, mPathPoint);
        else if (!ChooseNextSegment(heading))
        {
            Dismiss(false);
            return true;
        }
        GetPointBehind(mPathPoint, mRearPoint, GetRadius(), mTrailHistory);
        Float32 direction[3] = {mPathPoint[0] - mRearPoint[0], mPathPoint[1] - mRearPoint[1],
                                mPathPoint[2] - mRearPoint[2]};
        // A rear point that is not a number counts as none.
        if (!(VYRVectorLength(direction) >= 0.00001f))
        {
            if (IsUnset(mPathHeading) || VYRVectorLength(mPathHeading) < 0.00001f)
                return true;
            std::copy(mPathHeading, mPathHeading + 3, direction);
        }
        Float32 centre[3];
        for (int k = 0; k < 3; ++k)
            centre[k] = mPathPoint[k] - direction[k] * 0.5f;
        VYRVectorNormalise(direction);
        MoveTo(centre, direction);
        std::copy(direction, direction + 3, mPathHeading);
        SetFlag(kVYRAutomatonFlagStopped, false);
        std::copy(mRearPoint, mRearPoint + 3, record.mRearPoint);
        std::copy(direction, direction + 3, record.mHeading);
        std::copy(direction, direction + 3, record.mHeadingCopy);
        Float32 push[3];
        Float32 ratio = 0.0f;
        // The first contact ends the tick's movement, so the remaining sub-steps do not push the
        // train further in.
        if (TestVehicleContacts(push, ratio))
        {
            if (hasTable)
                ContactResponse(push, ratio, record, table);
            break;
        }
    }
    // Nothing hands the drive record a pose target or gauge record to fill.
    if (hasTable)
        _CheckDerailment(table);
    // Taken from the way the centre really moved, so a tick cut short by a contact shows a lower
    // speed than the one asked for.
    const Float32 moved[3] = {mPosition[0] - before[0], mPosition[1] - before[1],
                              mPosition[2] - before[2]};
    mMeasuredSpeed = elapsedMs > 0.0f ? VYRVectorLength(moved) / elapsedMs : 0.0f;
    return true;
}

// Finds the path that carries on from the end of the current one in the neighbouring cell and
// moves the train on to it. The map's own entry for that edge comes first; if it starts too far
// off, paths are searched by their start, first towards the heading, then to any side. False
// leaves the train on its old path.
bool cVYRTrain::ChooseNextSegment(const Float32 (&heading)[3])
{
    cIVYRTrafficNetworkMap* map = _Map();
    const cVYRPathRecord* current = mCurrentPath;
    if (!map || !mPiece || !current || current->points.empty())
        return false;
    const Uint32 type = VYRPathKeyType(mPathKey);
    const Uint8 exit = VYRPathKeyExit(mPathKey);
    // The next cell is entered across the edge the current path leaves by.
    const Uint8 entry = static_cast<Uint8>((exit + 2) % 4);
    cVYRTrafficMapPiece* beside = map->GetNeighbourPiece(mPiece.get(), exit, false, 0);
    // Held by reference, since the piece is still used after SetPath has changed the train's own.
    cKWRefPtr<cIVYRNetworkOccupant> next(beside ? beside->occupant : nullptr);
    cIVYRPathInfo* info = next ? next->GetPathInfo() : nullptr;
    if (!info)
        return false;
    const cVYRPathPoint end = current->points.back();
    const auto startsNear = [&end](const cVYRPathRecord* path, Float32 reach)
    {
        if (!path || path->points.size() < 2)
            return false;
        const cVYRPathPoint& first = path->points.front();
        const Float32 d[3] = {first.x - end.x, first.y - end.y, first.z - end.z};
        return VYRVectorLength(d) <= reach;
    };
    Uint32 key = map->GetDirectionEntry(next.get(), entry);
    const cVYRPathRecord* path = key != 0 ? info->FindPath(key, nullptr) : nullptr;
    // A key of zero, a path with fewer than two points, or a start more than 2 units from the end
    // of the current path leads to the search.
    if (!startsNear(path, 2.0f))
    {
        path = nullptr;
        Uint8 towards = kVYRPathAnySide;
        PickCardinalSide(next.get(), heading, &towards, true);
        for (const Uint8 side : {towards, kVYRPathAnySide})
        {
            const tVYRPathKeyList keys = info->GetPathsStartingNear(type, end, entry, side, 0.5f);
            for (const Uint32 candidate : keys)
                if (const cVYRPathRecord* found = info->FindPath(candidate, nullptr);
                    found && found->points.size() >= 2)
                {
                    key = candidate;
                    path = found;
                    break;
                }
            if (path)
                break;
        }
    }
    if (!path)
        return false;
    // The order matters: _PlaceOnNewPath works on the path SetPath has just set, and uses up the
    // distance the last advance could not cover.
    SetPath(next.get(), key, path, true);
    _PlaceOnNewPath();
    Sint32 x = 0;
    Sint32 z = 0;
    // The cell being entered and the one after it, if there is one, are put on the map, so that
    // the train is listed ahead of its arrival.
    next->GetCell(x, z);
    map->AddWaitingAutomaton(_AsListed(), x, z);
    cVYRTrafficMapPiece* after = map->GetNeighbourPiece(next.get(), VYRPathKeyExit(key), false, 0);
    if (after && after->occupant)
    {
        after->occupant->GetCell(x, z);
        map->AddWaitingAutomaton(_AsListed(), x, z);
    }
    return true;
}

// Shakes the lead and each car by its own random angle, with a limit that grows as derailment
// comes nearer. At half the time and a maximum pitch of 10 degrees, the angles lie within 5
// degrees either way.
void cVYRTrain::_TiltAtFullThrottle()
{
    cVYRPlayerDriveParams table;
    if (!_GetDriveParams(table))
        return;
    const Float32 duration = table.TrainDerailmentThrottleDuration;
    if (!(mFullThrottleTime < duration))
        return;
    const Float32 a =
        mFullThrottleTime / duration * table.TrainFullThrottlePitchMax * kTrainDegrees;
    TrainTiltModel(*this, TrainJitter(a));
    for (const cKWRefPtr<cVYRTrainCar>& car : mCars)
        TrainTiltModel(*car, TrainJitter(a));
}

void cVYRTrain::_CheckDerailment(const cVYRPlayerDriveParams& table)
{
    if (!mDerailArmed || mCars.empty())
        return;
    // The fifth car: a train bent by more than about 87 degrees over its first cars.
    const cVYRTrainCar& k = *mCars[std::min<size_t>(mCars.size(), 5) - 1];
    Float32 bend[3];
    k.GetDirection(bend);
    const Float32 dot = mDirection[0] * bend[0] + mDirection[1] * bend[1] + mDirection[2] * bend[2];
    // A bent train derails with a chance of one in ten on each check, so it may get through a
    // short sharp curve. The draw is made only when the train is bent.
    bool derail = dot < 0.05f && VYRGetAutomataRandom().RangeDouble(0.0, 1.0) < 0.1;
    // Past the derailment time the wreck is certain, straight or bent, and the rumble is silenced.
    if (!derail && mFullThrottleTime != 0.0f &&
        mFullThrottleTime > table.TrainDerailmentThrottleDuration)
    {
        mRumbleLevel = 0.0f;
        VYRSetAudioParameter(2, 0.0f);
        derail = true;
    }
    if (!derail)
        return;
    // Puts the lead and the cars in the collision state; from then on Update leaves the cars off
    // the track layout.
    OnCollision(this, 0);
    SetFlag(kTrainWreckFlag, true);
    SendEvent(11, 1);
}

bool cVYRTrain::Write(cIKWWriteStream& stream)
{
    // The order of the fields is the format: version, the car's own record, car count, car
    // references, wanted count, spawn place. Read takes them in the same order, so a change here
    // needs one there and a new version number.
    stream.WriteUint16(kTrainRecordVersion);
    if (!cVYRTrainCar::Write(stream))
        return false;
    stream.WriteUint32(static_cast<Uint32>(mCars.size()));
    for (const cKWRefPtr<cVYRTrainCar>& car : mCars)
        VYRWriteObjectRef(stream, static_cast<cIVYRAutomaton*>(car.get()));
    stream.WriteUint32(mDesiredCarCount);
    VYRWriteSpawnPlace(stream, mSpawnPoint, mSpawnSegment.get(), mSpawnLane);
    return !stream.IsFailed();
}

bool cVYRTrain::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // Only the exact version is accepted; a record of another one fails before anything is
    // changed.
    if (!stream.ReadUint16(&version) || version != kTrainRecordVersion)
        return false;
    if (!cVYRTrainCar::Read(stream))
        return false;
    Uint32 count = 0;
    std::vector<cKWRefPtr<cIVYRAutomaton>> read;
    // The count is checked against the stream before the references are read, so a damaged count
    // cannot ask for a huge list.
    if (!stream.ReadUint32(&count) ||
        !VYRAutomataCountFits(stream, count, kTrainRefBytes, "cVYRTrain::Read", "cars") ||
        !VYRAutomataReadRefs<cIVYRAutomaton>(stream, kVYRTrainCarCID, count, read))
        return false;
    // The old cars go only after the references have been read. Entries that are null or no train
    // car are dropped, so there may be fewer cars than were written.
    mCars.clear();
    for (const cKWRefPtr<cIVYRAutomaton>& automaton : read)
        if (auto* car = dynamic_cast<cVYRTrainCar*>(automaton.get()))
            mCars.emplace_back(car);
    if (!stream.ReadUint32(&mDesiredCarCount))
        return false;
    // The count is a byte everywhere else.
    mDesiredCarCount = std::min<Uint32>(mDesiredCarCount, 255);
    // Tells Init to keep the saved number of cars, which works only if Read runs before Init.
    mCarCountRead = true;
    return VYRReadSpawnPlace(stream, mSpawnPoint, mSpawnSegment, mSpawnLane);
}
