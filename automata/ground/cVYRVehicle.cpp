/*
 * Adds to a ground automaton what a vehicle needs: a random cruise speed and lateral offset, head
 * lights, a trail of past segments and a saved record. The constructor draws the speed and Init
 * the offset, so each vehicle differs a little from its neighbours. Lights can switch at once or
 * after a random wait, which SetLights stores as a signed timer and Update counts down. Write and
 * Read must go through the same fields in the same order, as the stream carries no field names.
 */
#include "automata/ground/cVYRVehicle.h"
#include "automata/VYRAutomataGlobals.h"
#include "automata/VYRAutomataRecordCounts.h"
#include "automata/ground/VYRGroundTuning.h"
#include "automata/ground/cVYRGroundAutomataManager.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRPooledClass.h"
#include "city/cIVYRCity.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "render/cIVYRLightingManager.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "resdb/VYRStreamHelpers.h"
#include "util/cPXMersenneTwister.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

// Light timers nearer to zero than this count as not running, and IsUnset uses the same tolerance
// for coordinates.
constexpr Float32 kTimerEpsilon = 0.0001f;
// One part in 3600, which turns a figure per hour into one per second: a tuned 36 becomes about
// 0.01.
constexpr Float32 kPerHour = 0.000277778f;
// A trail entry: the lane word and at least the segment reference's id.
constexpr Uint32 kTrailEntryBytes = 8;

// The vehicle's pool is made before the game runs, with its first page.
[[maybe_unused]] const bool kPoolMade = (cVYRVehicle::GetPool(), true);

} // namespace

cVYRDebugTextBuffer cVYRVehicle::sDebugText;

// The bounds may come in either order. Equal bounds give that value without using up a random
// number, which leaves the sequence for later draws unchanged.
Float32 VYRDrawCruiseSpeed(const Uint32 (&range)[2], cPXMersenneTwister& random)
{
    const Uint32 low = std::min(range[0], range[1]);
    const Uint32 high = std::max(range[0], range[1]);
    const Uint32 perHour = low == high ? low : random.Range(low, high);
    return static_cast<Float32>(perHour) * kPerHour;
}

Float32 VYRDrawLateralOffset(const Float32 (&range)[2], cPXMersenneTwister& random)
{
    Float32 low = range[0];
    Float32 high = range[1];
    // A bound that is not finite takes the value of the other, and two such bounds give 0. So a
    // range of NaN and 2 always yields 2, and NaN never reaches the random draw.
    if (!std::isfinite(low))
        low = std::isfinite(high) ? high : 0.0f;
    if (!std::isfinite(high))
        high = low;
    // Runs after the repair above, because a comparison with NaN would be false and leave the
    // order undecided. A range of 3 and -1 is drawn as -1 to 3.
    if (high < low)
        std::swap(low, high);
    return static_cast<Float32>(random.RangeDouble(low, high));
}

cVYRVehicle::cVYRVehicle(Uint32 unused, const cKWPersistResourceKey& model)
    : cVYRGroundAutomaton(unused, model)
{
    mType = kVYRVehicleOccupantType;
    mMaxSpeed = VYRDrawCruiseSpeed(VYRGetGroundTuning().cruiseSpeedRange, VYRGetAutomataRandom());
    SetTargetSpeed(mMaxSpeed, 0.0f);
}

cVYRVehicle::~cVYRVehicle() = default;

cVYRAutomataRecordPool& cVYRVehicle::GetPool()
{
    // A local static, so the pool exists by the first allocation whatever the order of static
    // initialisation. Its records are exactly the size of this class; derived classes of another
    // size need a pool of their own.
    static cVYRAutomataRecordPool pool(sizeof(cVYRVehicle));
    return pool;
}

cIKWUnknown* cVYRVehicle::Create()
{
    return static_cast<cIVYRAutomaton*>(new cVYRVehicle());
}

void* cVYRVehicle::operator new(std::size_t bytes)
{
    return VYRPooledNew(GetPool(), bytes);
}

void cVYRVehicle::operator delete(void* block, std::size_t bytes) noexcept
{
    VYRPooledDelete(GetPool(), block, bytes);
}

bool cVYRVehicle::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid == kVYRVehicleCID)
    {
        *out = static_cast<cIVYRAutomaton*>(this);
        // The caller receives a counted reference and has to release it.
        AddRef();
        return true;
    }
    return cVYRGroundAutomaton::QueryInterface(iid, out);
}

bool cVYRVehicle::Init()
{
    if (IsInitialized())
        return true;
    SetFlag(kVYRAutomatonFlagCollide, true);
    // A virtual call: rail cars override it and stay on the centre line instead of drawing an
    // offset.
    UpdateLateralOffset();
    const bool ok = cVYRGroundAutomaton::Init();
    // A car made at night has its lights on from the start.
    if (const cIVYRLightingManager* lighting = VYRGetSceneLighting();
        lighting && lighting->IsNight())
        SetLights(true, false);
    return ok;
}

bool cVYRVehicle::Shutdown()
{
    // The lamps are detached and released before the ground automaton shuts down.
    _ReleaseHeadLights();
    const bool ok = cVYRGroundAutomaton::Shutdown();
    // Cleared directly, since the lamps are already gone. If it stayed true, a later Init at night
    // would ask for lights and SetLights would return early without loading them.
    mLightsOn = false;
    mTrailHistory.clear();
    _ReleaseTrailGhosts();
    return ok;
}

bool cVYRVehicle::Update(Uint32 context, Float32 dt)
{
    if (TestFlag(kVYRVehicleFlagMotionTrail))
        UpdateMotionTrail(dt);
    const bool result = cVYRGroundAutomaton::Update(context, dt);
    // The sign of the timer holds the pending switch: above zero the lights will go on, below zero
    // they will go off. With 5.0 stored and ticks of 100 ms, each tick takes off 0.1 and the
    // lights come on after about 50 ticks.
    if (std::fabs(mLightTimer) >= kTimerEpsilon)
    {
        if (mLightTimer > 0.0f)
        {
            mLightTimer -= dt * 0.001f;
            if (mLightTimer <= 0.0f)
            {
                // A tick usually overshoots zero. Without this reset the small negative rest would
                // be taken as a wait to switch the lights off again.
                mLightTimer = 0.0f;
                SetLights(true, false);
            }
        }
        else
        {
            mLightTimer += dt * 0.001f;
            if (mLightTimer >= 0.0f)
            {
                mLightTimer = 0.0f;
                SetLights(false, false);
            }
        }
    }
    return result;
}

const cPXString& cVYRVehicle::GetStateText() const
{
    const cPXString& ground = cVYRGroundAutomaton::GetStateText();
    const std::vector<cKWPersistResourceKey>& keys = GetModelKeys();
    // A vehicle without models prints the default key, as front() on an empty vector is undefined.
    const cKWPersistResourceKey first = keys.empty() ? cKWPersistResourceKey{} : keys.front();
    cPXString& text = sDebugText.Take();
    text.Sprintf("%s model:0x%8x 0x%8x 0x%8x", ground.c_str(), first.type, first.group,
                 first.instance);
    return text;
}

// Null when there is no city or when its vehicle manager is of another type, so callers have to
// test the result.
cVYRGroundAutomataManager* cVYRVehicle::GetManager() const
{
    cIVYRCity* city = VYRGetCity();
    return city ? dynamic_cast<cVYRGroundAutomataManager*>(city->GetVehicleManager()) : nullptr;
}

void cVYRVehicle::UpdateLateralOffset()
{
    mLateralOffset =
        VYRDrawLateralOffset(VYRGetGroundTuning().lateralOffsetRange, VYRGetAutomataRandom());
}

void cVYRVehicle::SetLights(bool on, bool delayed)
{
    if (mLightsOn == on)
        return;
    if (delayed)
    {
        // Seconds, from 0.2 to 15, so that vehicles told to switch together do so one after
        // another. Nothing else changes yet; Update makes the undelayed call when the time is up.
        const Float32 seconds = static_cast<Float32>(VYRGetAutomataRandom().RangeDouble(0.2, 15.0));
        mLightTimer = on ? seconds : -seconds;
        return;
    }
    mLightsOn = on;
    // Old lamps go before new ones are loaded, since loading writes into the same slots and would
    // lose the earlier pointers.
    _ReleaseHeadLights();
    if (on)
        for (cIVYRAnimatedModel*& lamp : mHeadLights)
            LoadExtraModel(1, &lamp);
}

void cVYRVehicle::_ReleaseHeadLights()
{
    for (cIVYRAnimatedModel*& lamp : mHeadLights)
    {
        if (!lamp)
            continue;
        // The model is detached while the reference is still held, then released. The slot is
        // cleared last, so a repeated call skips it.
        DetachModel(lamp);
        lamp->GetDrawable()->Release();
        lamp = nullptr;
    }
}

void cVYRVehicle::SetPathPoint(const Float32 (&point)[3])
{
    std::copy(point, point + 3, mPathPoint);
}

void cVYRVehicle::SetPathHeading(const Float32 (&direction)[3])
{
    std::copy(direction, direction + 3, mPathHeading);
}

// Each coordinate is compared with the marker within a small tolerance, not for equality. A NaN
// coordinate never exceeds the tolerance, so it counts as a match too.
bool cVYRVehicle::IsUnset(const Float32* point)
{
    for (int i = 0; i < 3; ++i)
        if (std::fabs(point[i] - kUnsetPoint[i]) > kTimerEpsilon)
            return false;
    return true;
}

bool cVYRVehicle::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(2);
    if (!cVYRGroundAutomaton::Write(stream))
        return false;
    stream.WriteUint32(static_cast<Uint32>(mTrailHistory.size()));
    for (const cVYRTrailEntry& entry : mTrailHistory)
    {
        stream.WriteUint32(entry.lane);
        VYRWriteObjectRef(stream, entry.segment.get());
    }
    // A zero word that Read takes in and ignores; it has to stay, or the floats after it would be
    // read four bytes too early.
    stream.WriteUint32(0);
    for (const Float32 value : mPathPoint)
        stream.WriteFloat32(value);
    // The heading's place always holds the unset marker, so the current heading is not saved. Read
    // skips these three floats and marks the heading unset itself.
    for (const Float32 value : kUnsetPoint)
        stream.WriteFloat32(value);
    stream.WriteFloat32(mCarryDistance);
    return !stream.IsFailed();
}

bool cVYRVehicle::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != 2)
        return false;
    if (!cVYRGroundAutomaton::Read(stream))
        return false;
    Uint32 count = 0;
    // The count is checked against the stream, at 8 bytes an entry, before the old trail is
    // cleared or the loop starts.
    if (!stream.ReadUint32(&count) || !VYRAutomataCountFits(stream, count, kTrailEntryBytes,
                                                            "cVYRVehicle::Read", "trail entries"))
        return false;
    mTrailHistory.clear();
    for (Uint32 i = 0; i < count; ++i)
    {
        Uint32 lane = 0;
        cKWRefPtr<cIVYRNetworkOccupant> segment;
        if (!stream.ReadUint32(&lane) ||
            !VYRReadObjectRef(stream, kVYRNetworkOccupantIID, segment.AsPPVoid(), false))
            return false;
    }
    Uint32 end = 0;
    Float32 heading[3] = {};
    if (!stream.ReadUint32(&end))
        return false;
    // These reads are not tested one by one; the stream's failed state at the end decides the
    // result. After a false return some fields may already have changed.
    for (Float32& value : mPathPoint)
        stream.ReadFloat32(&value);
    for (Float32& value : heading)
        stream.ReadFloat32(&value);
    stream.ReadFloat32(&mCarryDistance);
    std::copy(kUnsetPoint, kUnsetPoint + 3, mPathHeading);
    return !stream.IsFailed();
}
