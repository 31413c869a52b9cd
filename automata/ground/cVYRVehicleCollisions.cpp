/*
 * Runs what happens to a vehicle outside ordinary driving: a knock from another automaton, a fall
 * once its network piece is gone, pulling over for a controller, and the ghost copies that trail
 * behind it. OnCollision and EndTrip push a state, and UpdateState then sends each tick to the
 * handler of the current one. The falling and pull-over handlers keep their progress in mValues of
 * the state record, so a tick depends on what earlier ticks left there. Times are in milliseconds
 * and speeds in units per millisecond. The ghosts stand apart from the states: a flag switches
 * them, and a ring of four slots holds them.
 */
#include "automata/VYRAutomataGlobals.h"
#include "automata/base/cVYRAutomatonStateRecord.h"
#include "automata/cIVYRAutomataController.h"
#include "automata/ground/VYRVehicleVectors.h"
#include "automata/ground/cVYRVehicle.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/KWMessages.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "render/models/cIVYRModelDrawable.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXMersenneTwister.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Uint32 kCollisionStateFalling = 14;
constexpr Uint32 kCollisionStatePullOver = 21;
constexpr Uint32 kCollisionFlagHit = 0x10000000;
constexpr Float32 kCollisionDurationMs = 5000.0f;
constexpr Float32 kCollisionGravity = -0.00083333347f;
// Compared with the gap between the body and the higher of ground and water, not with the ground
// alone.
constexpr Float32 kCollisionGroundThreshold = 5.0f;
// Half the width of the swing: a tilt centre of 0.2 lets the vertical part of the heading run from
// 0.15 to 0.25.
constexpr Float32 kCollisionTiltBand = 0.05f;
constexpr Float32 kCollisionPullOverMs = 1000.0f;
// An hourly speed of 15 turned into one per millisecond: 15 / 3600 is about 0.00417, or 4.17 units
// in a second.
constexpr Float32 kCollisionPullOverSpeed = 15.0f / 3600.0f;

// The state-14 values in the base record's order.
enum eCollisionFallValue
{
    // These are indexes into mValues, so the numbers must follow the record's layout; being
    // distinct is not enough.
    kFallVerticalSpeed = 0,
    kFallTiltRate = 1,
    kFallTiltCentre = 2,
    kFallTeeterTime = 3,
    // Milliseconds left before removal in water. It can be 0 right after a splash, so the record's
    // mFlag also marks that the landing has happened.
    kFallSinkTime = 4,
};

// The falling state keeps its splash; a loaded one sinks without it.
struct cVYRFallingState : cVYRAutomatonState14
{
    using cVYRAutomatonState14::cVYRAutomatonState14;
    ~cVYRFallingState() override { StopSplash(); }
    // May be called repeatedly: the reference is cleared, so a second call finds nothing to stop.
    // UpdateFalling calls it before making a splash, and the destructor calls it once more.
    void StopSplash()
    {
        if (mSplash)
            mSplash->Stop(0);
        mSplash.Reset();
    }
    cKWRefPtr<cIVYREffect> mSplash;
};

// The ground and water heights under a point; false outside the city.
bool CollisionSurfaceAt(const Float32 (&position)[3], Float32& ground, Float32& top)
{
    cIVYRCity* city = VYRGetCity();
    if (!city)
        return false;
    Sint32 x = 0;
    Sint32 z = 0;
    city->WorldToCell(position[0], position[2], x, z);
    // On false neither output is written, so callers set both heights beforehand.
    if (!city->IsCellInCity(x, z))
        return false;
    const auto* terrain = static_cast<const cITRNTerrain*>(city->GetTerrain());
    ground = terrain ? terrain->GetAltitude(position[0], position[2]) : 0.0f;
    const Float32 water = terrain ? terrain->GetWaterSurfaceAltitude(position[0], position[2]) : 0.0f;
    // With ground at 20 and water at 25, top is 25. On dry land top equals ground, and that is how
    // UpdateFalling tells a hard landing from a splash.
    top = std::max(ground, water);
    return true;
}

} // namespace

void VYRRandomUnitVector(cPXRandom& random, Float32 (&out)[3])
{
    // A point of the unit ball, made unit; the ball keeps the directions even.
    for (;;)
    {
        for (Float32& c : out)
            c = static_cast<Float32>(random.RangeDouble(-1.0, 1.0));
        const Float32 squared = out[0] * out[0] + out[1] * out[1] + out[2] * out[2];
        // Points in the cube's corners are thrown away, as they would favour the diagonals. About
        // 52 percent of draws (pi / 6) pass, so the loop rarely runs long; a vector that cannot be
        // normalised is drawn again too.
        if (squared <= 1.0f && VYRVectorNormalise(out))
            return;
    }
}

cVYRAutomatonStateRecord* cVYRVehicle::CreateState(Uint32 id)
{
    // UpdateFalling finds its record by a dynamic_cast to this derived type. A plain state-14
    // record would fail the cast, and the vehicle would hang in place.
    if (id == kCollisionStateFalling)
        return new cVYRFallingState(id);
    return cVYRGroundAutomaton::CreateState(id);
}

bool cVYRVehicle::UpdateState(Float32 dt)
{
    if (cVYRGroundAutomaton::UpdateState(dt))
        return true;
    switch (GetCurrentStateId())
    {
        case kCollisionStateFalling:
            return UpdateFalling(dt);
        case kCollisionStatePullOver:
            return UpdatePullOver(dt);
        default:
            return false;
    }
}

bool cVYRVehicle::OnCollision(cIVYRAutomaton* other, Uint32)
{
    if (!other)
        return true;
    // The message goes out for each contact, but a vehicle already in the collision state is
    // neither turned nor given a second state, so repeated contacts do not stack.
    SendGameMessageNow(kVYRMessageAutomataCollision);
    if (GetCurrentStateId() == kVYRStateCollision)
        return true;
    cPXRandom random(cPXRandom::kSeedFromClock);
    Float32 push[3];
    VYRRandomUnitVector(random, push);
    Float32 heading[3];
    // The push has half the length of a unit heading, so it can turn the vehicle by at most 30
    // degrees (the arcsine of 0.5) and cannot cancel the heading.
    for (int i = 0; i < 3; ++i)
        heading[i] = mDirection[i] + 0.5f * push[i];
    if (VYRVectorNormalise(heading))
        MoveTo(nullptr, heading);
    SetFlag(kCollisionFlagHit, true);
    return PushState(kVYRStateCollision, nullptr, kCollisionDurationMs, true, 0, 0, nullptr);
}

bool cVYRVehicle::UpdateCollided(Float32 dt)
{
    if (IsRemoving())
        return false;
    PoseModelInstances();
    // The base is called by name because the virtual UpdateState20 leads back to this method and
    // would recurse without end.
    return cVYRAutomatonBase::UpdateState20(dt);
}

void cVYRVehicle::EndTrip()
{
    Float32 ground = 0.0f;
    Float32 top = 0.0f;
    // The surface lookup must come before the height test, which reads the top it fills in. With
    // top at 30, a vehicle at 36 is 6 away and falls, while one at 33 is left to the base class.
    if (!IsRemoving() && IsSelfControlled() && CollisionSurfaceAt(mPosition, ground, top) &&
        std::fabs(mPosition[1] - top) > kCollisionGroundThreshold)
    {
        PushState(kCollisionStateFalling, nullptr, -1.0f, false, 0, 0, nullptr);
        return;
    }
    cVYRGroundAutomaton::EndTrip();
}

bool cVYRVehicle::UpdateFalling(Float32 dt)
{
    // One record carries three phases: the body rocks while teeter time is left, then drops under
    // gravity, and after landing in water sinks until its sink time is used up. A record of
    // another type still returns true, so the state counts as handled.
    auto* fall = dynamic_cast<cVYRFallingState*>(GetCurrentState());
    if (!fall || IsRemoving())
        return true;
    Float32* values = fall->mValues;
    if (values[kFallTeeterTime] > 0.0f)
    {
        values[kFallTeeterTime] -= dt;
        Float32 heading[3] = {mDirection[0], mDirection[1], mDirection[2]};
        heading[1] += dt * 0.01f * values[kFallTiltRate];
        const Float32 low = values[kFallTiltCentre] - kCollisionTiltBand;
        const Float32 high = values[kFallTiltCentre] + kCollisionTiltBand;
        // The tilt is set back to the edge before its rate is reversed. Without that, a heading
        // still outside the band on the next tick would reverse the rate again and stay stuck
        // there.
        if (heading[1] < low || heading[1] > high)
        {
            heading[1] = heading[1] < low ? low : high;
            values[kFallTiltRate] = -values[kFallTiltRate];
        }
        if (VYRVectorNormalise(heading))
            MoveTo(nullptr, heading);
        return true;
    }
    // Uses the vertical speed left by the previous tick; the gravity added further down takes
    // effect on the next one.
    Float32 next[3] = {mPosition[0], mPosition[1] + dt * values[kFallVerticalSpeed], mPosition[2]};
    // A landing in water with no sink time left is removed on the next tick, not splashed again.
    if (values[kFallSinkTime] > 0.0f || fall->mFlag)
    {
        values[kFallSinkTime] -= dt;
        if (values[kFallSinkTime] <= 0.0f)
        {
            fall->StopSplash();
            Dismiss(false);
        }
    }
    if (!IsRemoving())
    {
        values[kFallVerticalSpeed] += kCollisionGravity * dt;
        Float32 ground = 0.0f;
        Float32 top = 0.0f;
        if (!CollisionSurfaceAt(next, ground, top))
            Dismiss(false);
        else if (next[1] <= top && values[kFallSinkTime] <= 0.0f && !fall->mFlag)
        {
            // The landing speed is dropped at the surface. Gravity goes on acting from this small
            // value while the body sinks.
            values[kFallVerticalSpeed] = 1.0f / 3600.0f;
            // At or below the ground there is no depth to sink through, so the vehicle goes at
            // once. Above the ground but not above top means it has met water.
            if (next[1] <= ground)
            {
                values[kFallSinkTime] = 0.0f;
                Dismiss(false);
            }
            else
            {
                cIVYRCity* city = VYRGetCity();
                auto* effects = city ? static_cast<cIVYREffectsManager*>(city->GetEffectsManager())
                                     : nullptr;
                fall->StopSplash();
                if (effects && effects->CreateEffect("car_splash", fall->mSplash.AsOutParam()) &&
                    fall->mSplash)
                {
                    cVYRModelTransform place;
                    place.SetIdentity();
                    std::copy(next, next + 3, place.translation);
                    place.kind = cVYRModelTransform::kTranslationSet;
                    fall->mSplash->SetTransform(place);
                    fall->mSplash->Start(0);
                }
                const Float32 r = static_cast<Float32>(VYRGetAutomataRandom().NextDouble());
                StartFade(0.0f, r);
                // One draw sets both the fade and the sink time: an r of 0.4 leaves 400 ms until
                // Dismiss.
                values[kFallSinkTime] = r * 1000.0f;
                fall->mFlag = true;
            }
        }
    }
    MoveTo(next, nullptr);
    return true;
}

bool cVYRVehicle::UpdatePullOver(Float32 dt)
{
    auto* pull = dynamic_cast<cVYRAutomatonState21*>(GetCurrentState());
    if (!pull || IsRemoving())
        return true;
    // Slot 0 counts elapsed milliseconds, 1 to 3 keep the heading at the start and 4 to 6 the
    // direction to drift in. An elapsed time of 0 marks the first tick, which only fills these in.
    Float32& elapsed = pull->mValues[0];
    Float32* heading = pull->mValues + 1;
    Float32* side = pull->mValues + 4;
    if (elapsed == 0.0f)
    {
        SetTargetSpeed(kCollisionPullOverSpeed, 1.0f);
        Float32 unit[3] = {mDirection[0], mDirection[1], mDirection[2]};
        VYRVectorNormalise(unit);
        std::copy(unit, unit + 3, heading);
        // Turned by -90 degrees about the vertical axis.
        side[0] = -unit[2];
        side[1] = 0.0f;
        side[2] = unit[0];
        cIVYROccupant* owner = pull->mTarget ? pull->mTarget->GetOccupant() : nullptr;
        if (owner)
        {
            Float32 from[3];
            owner->GetPosition(from);
            // The sign tells on which side of the controller's occupant the vehicle stands. With
            // side (-1, 0, 0), the occupant at x 10 and the vehicle at x 14, away is -4, so side
            // flips to (1, 0, 0) and the drift leads further off.
            const Float32 away = (mPosition[0] - from[0]) * side[0] +
                                 (mPosition[1] - from[1]) * side[1] +
                                 (mPosition[2] - from[2]) * side[2];
            if (away < 0.0f)
                for (int i = 0; i < 3; ++i)
                    side[i] = -side[i];
        }
        elapsed += dt;
        return true;
    }
    if (elapsed < kCollisionPullOverMs)
    {
        const Float32 m = GetSpeed() * dt;
        // A vehicle that stands still does not slide sideways, though its time still runs.
        if (m > 0.0f)
        {
            // Over the full second this adds up to 1.5 radii: a radius of 4 gives 0.198 for a 33
            // ms tick and 6 in all.
            const Float32 sideways = GetRadius() * 1.5f * dt * 0.001f;
            Float32 next[3];
            for (int i = 0; i < 3; ++i)
                next[i] = mPosition[i] + side[i] * sideways + heading[i] * m;
            if (cIVYRTrafficNetworkMap* map = _Map())
                next[1] = map->GetSurfaceHeight(next[0], next[2]);
            Float32 facing[3] = {next[0] - mPosition[0], next[1] - mPosition[1],
                                 next[2] - mPosition[2]};
            MoveTo(next, VYRVectorNormalise(facing) ? facing : nullptr);
        }
        mMeasuredSpeed = 0.0f;
        elapsed += dt;
        return true;
    }
    const Float32 restored[3] = {heading[0], heading[1], heading[2]};
    MoveTo(nullptr, restored);
    // The traffic simulator gives no cell traffic value: only the controller's range ends it.
    cIVYRAutomataController* controller = pull->mTarget.get();
    elapsed += dt;
    // Popping comes last because the record may not outlive it; the elapsed time, which lives in
    // the record, is therefore advanced first.
    if (!controller || !controller->IsInRange(mPosition, nullptr))
        PopState();
    return true;
}

bool cVYRVehicle::SetMotionTrail(bool on)
{
    // Acts on a change alone. Switching on makes no copies yet: UpdateMotionTrail creates them,
    // one per call.
    if (TestFlag(kVYRVehicleFlagMotionTrail) != on)
    {
        SetFlag(kVYRVehicleFlagMotionTrail, on);
        if (!on)
            _ReleaseTrailGhosts();
    }
    return true;
}

void cVYRVehicle::GetMotionTrailAlphas(Float32 fade, Uint8 newest, Float32 (&alphas)[4])
{
    Float32 alpha = std::min(fade, 1.0f);
    for (Uint8 step = 0; step < 4; ++step)
    {
        // Adding 4 keeps the index from going negative. With fade 1 and newest 1, slot 1 gets 1,
        // slot 0 about 0.67, slot 3 about 0.33 and slot 2 about 0.
        alphas[(newest + 4 - step) % 4] = alpha;
        alpha = std::max(alpha - 1.0f / 3.0f, 0.0f);
    }
}

void cVYRVehicle::UpdateMotionTrail(Float32)
{
    // A reference to the slot itself, so a model loaded below lands in the array. Once all four
    // exist, each call moves the oldest copy to the vehicle.
    cIVYRAnimatedModel*& ghost = mTrailGhosts[mTrailIndex];
    const bool made = !ghost;
    if (made)
    {
        cKWPersistResourceKey key;
        GetModelKey(key, 0);
        cIVYRAnimatedModel* part = nullptr;
        if (key.instance != 0 && _LoadModelPart(key, &part))
            ghost = part;
    }
    if (ghost)
    {
        // The copy stands where the vehicle's own model does.
        ApplyModelTransform(*ghost);
        cIVYRModelDrawable* drawable = ghost->GetDrawable();
        cVYRModelTransform transform;
        drawable->GetTransform(transform);
        transform.scale = 1.0f;
        transform.kind &= static_cast<Uint8>(~cVYRModelTransform::kScaleSet);
        drawable->SetTransform(transform);
        if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
        {
            // A drawable enters the scene once, when it is made; from then on it is only moved.
            if (made)
                renderer->AddRenderObject(drawable);
            else
                renderer->MoveRenderObject(drawable);
        }
    }
    Float32 alphas[4];
    GetMotionTrailAlphas(GetFadeLevel(), mTrailIndex, alphas);
    // All four are set again because each call makes every older copy one step older.
    for (Uint8 i = 0; i < 4; ++i)
        if (mTrailGhosts[i])
            mTrailGhosts[i]->SetAlpha(1, alphas[i]);
    mTrailIndex = static_cast<Uint8>((mTrailIndex + 1) % 4);
}

void cVYRVehicle::_ReleaseTrailGhosts()
{
    cIVYR3DRender* renderer = VYRGetCurrent3DRender();
    for (cIVYRAnimatedModel*& ghost : mTrailGhosts)
    {
        if (!ghost)
            continue;
        cIVYRModelDrawable* drawable = ghost->GetDrawable();
        if (renderer)
            renderer->RemoveRenderObject(drawable);
        // The drawable was fetched beforehand, since the slot is emptied before the reference is
        // given back through it. An empty slot is also what makes UpdateMotionTrail load a new
        // copy later.
        ghost = nullptr;
        drawable->Release();
    }
}
