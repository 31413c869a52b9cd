/*
 * Runs a fire truck's hose crew from its placement to the report that the work is done. Init and
 * DeployAtVehicle choose models and positions from the truck's dispatch state. On a working tick
 * Update has FindTarget keep or search for a fire or spill, and _Aim then points the stream and
 * splash effects at it or at the truck's hose point. While a target is held the crew's weight is
 * added to it, and letting go of the target must give that weight back. With nothing left to
 * spray, the crew reports to the truck.
 */
#include "automata/pedestrians/cVYRZurFireCrew.h"
#include "automata/VYRAutomataGlobals.h"
#include "automata/managers/VYRAutomataTuning.h"
#include "automata/pedestrians/VYRCrowdMessages.h"
#include "automata/pedestrians/VYRPedestrianCrew.h"
#include "automata/pedestrians/VYRPedestrianTuning.h"
#include "automata/vehicles/cVYREmergencyVehicle.h"
#include "automata/vehicles/cVYRFireTruck.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRFireOccupant.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRToxicOccupant.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/models/cVYRModelData.h"
#include "render/textures/VYROrientation.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "util/cPXMersenneTwister.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

constexpr Uint16 kCrewRecordVersion = 2;
constexpr Uint32 kCrewModelType = 0x5ad0e817;
constexpr Uint32 kCrewModelGroup = 0xbadb57f1;
constexpr Uint32 kCrewIdleInstances[3] = {0x21050000, 0x21060000, 0x21070000};
constexpr Float32 kCrewSplashDelaySeconds = 0.8f;
constexpr Float32 kCrewHoseSideDistance = 48.0f;
// Kept at work when the view is elsewhere, as its truck is on its run: a crew the manager faded
// out for being off the view would leave its fire unfought and its truck waiting for it.
constexpr Uint32 kCrewKeptOffView = kVYREmergencyFlagOffScreen;

Float32 CrewDistance(const Float32 (&a)[3], const Float32 (&b)[3])
{
    const Float32 d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Turned about the vertical by the angle in degrees.
void CrewTurn(const Float32 (&d)[3], Float32 degrees, Float32 (&out)[3])
{
    // The factor is pi / 180. Turning (0, 0, 1) by 90 degrees gives (1, 0, 0); the vertical part
    // is untouched.
    const Float32 a = degrees * 0.017453292f;
    out[0] = d[0] * std::cos(a) + d[2] * std::sin(a);
    out[1] = d[1];
    out[2] = d[2] * std::cos(a) - d[0] * std::sin(a);
}

// The old target gets back what it was given; the new one gets the weight.
template <typename tTarget>
void CrewRetarget(cKWRefPtr<tTarget>& field, tTarget* target, Sint32 weight, Sint32& given)
{
    // Runs before field changes, while the old target can still be reached. Moving from a target
    // given 3 to one given 2 applies -3 to the first and +2 to the second, and records 2.
    if (field)
        field->AdjustResponderWeight(-given);
    field = target;
    given = target ? weight : 0;
    if (target)
        target->AdjustResponderWeight(weight);
}

cIVYROccupantManager* CrewOccupants()
{
    cIVYRCity* city = VYRGetCity();
    return city ? static_cast<cIVYROccupantManager*>(city->GetOccupantManager()) : nullptr;
}

} // namespace

cVYRZurFireCrew::cVYRZurFireCrew(cIVYRAutomaton* vehicle) : mVehicle(vehicle) {}

cVYRZurFireCrew::~cVYRZurFireCrew() = default;

cIKWUnknown* cVYRZurFireCrew::Create()
{
    return static_cast<cIVYRAutomaton*>(new cVYRZurFireCrew());
}

cKWPersistResourceKey cVYRZurFireCrew::GetCrewModel(Uint8 level, bool second)
{
    // A crew below every threshold wears the models of levels 0 and 1.
    const Uint32 instance =
        level == 2 ? (second ? 0x21040000 : 0x21030000) : (second ? 0x21020000 : 0x21010000);
    return cKWPersistResourceKey(kCrewModelType, kCrewModelGroup, instance);
}

cKWPersistResourceKey cVYRZurFireCrew::GetIdleModel(Uint32 index)
{
    return cKWPersistResourceKey(kCrewModelType, kCrewModelGroup, kCrewIdleInstances[index % 3]);
}

Sint32 cVYRZurFireCrew::_Weight(bool atHosePoint) const
{
    // At level 2 the crew counts 1 wherever it sprays; otherwise a target found from the hose
    // point gets 3 and one found from the crew's own position 2.
    if (mLevel == 2)
        return 1;
    return atHosePoint ? 3 : 2;
}

// ---- Life cycle

bool cVYRZurFireCrew::Init()
{
    if (IsInitialized())
        return true;
    const bool atEvent = VYRCrewDispatchState(mVehicle.get()) == kVYRCrewDispatchAtEvent;
    if (atEvent)
    {
        mLevel = VYRCrewLevel(mLevelValue, VYRGetPedestrianTuning().crewThresholds);
        if (mLevel == 2)
            VYRPostOccupantMessage(kVYRMessageCrowdReactionEvent, this, 0xffffffff, 64);
        // Other methods tell the two members apart by position: mModels[0] supplies the nozzle's
        // frame and is rotated in _Aim, while DeployAtVehicle places mModels[1] by itself.
        AddModelKey(GetCrewModel(mLevel, false));
        AddModelKey(GetCrewModel(mLevel, true));
    }
    else
        AddModelKey(GetIdleModel(VYRGetAutomataRandom().Uniform(3)));
    SetFlag(kVYRGroundFlagIgnorePaths | kVYRAutomatonFlagIgnoreAttractors | kCrewKeptOffView, true);
    // The pedestrian manager keeps no shared model records to hand over.
    const bool ok = cVYRPedestrian::Init();
    if (atEvent)
        LoadNozzlePoints();
    // mListening keeps the result of AddTarget, so the crew subscribes once and Shutdown
    // unsubscribes only what was subscribed.
    if (cIKWMessageServer* server = KWGetCachedMessageServer(); server && !mListening)
        mListening =
            server->AddTarget(static_cast<cIKWMessageTarget*>(this), kVYRMessageRemoveOccupant);
    return ok;
}

bool cVYRZurFireCrew::Shutdown()
{
    if (IsInitialized())
    {
        VYRPostOccupantMessage(kVYRMessageCrowdReactionEvent, this, 0, 0);
        _StopEffects(true);
        mStreamEffect.Reset();
        mSplashEffect.Reset();
        // Without this the target would go on counting a responder that no longer works on it.
        _LetGoOfTargets();
        if (cIKWMessageServer* server = KWGetCachedMessageServer(); server && mListening)
            server->RemoveTarget(static_cast<cIKWMessageTarget*>(this), kVYRMessageRemoveOccupant);
        mListening = false;
    }
    return cVYRPedestrian::Shutdown();
}

// Showing the crew again does not restart the effects; _Aim starts them on a tick that has
// something to spray.
void cVYRZurFireCrew::SetVisible(bool visible)
{
    cVYRPedestrian::SetVisible(visible);
    if (!visible)
        _StopEffects(true);
}

bool cVYRZurFireCrew::DoMessage(cIKWMessage* message)
{
    if (!message || message->GetType() != kVYRMessageRemoveOccupant)
        return cVYRPedestrian::DoMessage(message);
    cIKWUnknown* removed = message->GetObject(2);
    cKWRefPtr<cIVYROccupant> occupant;
    if (removed)
        removed->QueryInterface(kVYROccupantIID, occupant.AsPPVoid());
    const bool isTarget =
        occupant && ((mFireTarget && mFireTarget->GetOccupant() == occupant.get()) ||
                     (mToxicTarget && mToxicTarget->GetOccupant() == occupant.get()));
    if (isTarget)
    {
        // The weight goes back and the references are dropped while the occupant is being removed;
        // the next FindTarget can then look for another.
        _LetGoOfTargets();
        if (mStreamEffect && mStreamEffect->IsRunning())
            mStreamEffect->Stop(0);
        if (mSplashEffect && mSplashEffect->IsRunning())
            mSplashEffect->Stop(1);
    }
    return true;
}

void cVYRZurFireCrew::_StopEffects(bool atOnce)
{
    const Uint32 mode = atOnce ? 0 : 1;
    if (mStreamEffect && mStreamEffect->IsRunning())
        mStreamEffect->Stop(mode);
    if (mSplashEffect && mSplashEffect->IsRunning())
        mSplashEffect->Stop(mode);
}

// ---- At the truck

void cVYRZurFireCrew::DeployAtVehicle()
{
    cIVYRCity* city = VYRGetCity();
    const cKWRefPtr<cIVYRTrafficNetworkMap> held(
        city ? static_cast<cIVYRTrafficNetworkMap*>(city->GetTrafficNetworkMap()) : nullptr);
    cIVYRAutomaton* truck = mVehicle.get();
    const sVYRPedestrianTuning& tuning = VYRGetPedestrianTuning();
    if (!truck)
        return;
    Float32 p[3];
    truck->GetPosition(p);
    if (VYRCrewDispatchState(truck) == kVYRCrewDispatchAtEvent)
    {
        Float32 q[3];
        Float32 d[3];
        // For a truck in the drive state the hose points to a random side instead of an event. A
        // truck at the origin heading (0, 0, 1) and turned by 90 degrees gives d = (1, 0, 0) and q
        // = (48, 0, 0).
        if (truck->FindState(kVYRGroundStateDrive))
        {
            Float32 f[3] = {0.0f, 0.0f, 1.0f};
            truck->GetDirection(f);
            const bool left = VYRGetAutomataRandom().Next() < 0x7fffffff;
            CrewTurn(f, left ? 90.0f : -90.0f, d);
            for (int i = 0; i < 3; ++i)
                q[i] = p[i] + kCrewHoseSideDistance * d[i];
        }
        else
        {
            VYRCrewEventPoint(*truck, q);
            const Float32 length = CrewDistance(q, p);
            if (length > 0.00001f)
                for (int i = 0; i < 3; ++i)
                    d[i] = (q[i] - p[i]) / length;
            else
                truck->GetDirection(d);
        }
        Float32 a[3];
        // The first member stands straight along d, the second 45 degrees off it. With d = (0, 0,
        // 1) and distances of 10 and 20 the points are (0, 0, 10) and about (14.1, 0, 14.1),
        // before both are put on the ground.
        for (int i = 0; i < 3; ++i)
            a[i] = p[i] + tuning.crewDistances[0] * d[i];
        VYRCrewPlaceOnGround(a);
        MoveTo(a, d);
        Float32 turned[3];
        CrewTurn(d, 45.0f, turned);
        Float32 b[3];
        for (int i = 0; i < 3; ++i)
            b[i] = p[i] + tuning.crewDistances[1] * turned[i];
        VYRCrewPlaceOnGround(b);
        if (mModels.size() > 1)
        {
            // The second model is placed by hand after MoveTo, so that its own point stands, and
            // the renderer is told of the change.
            cIVYRAnimatedModel* second = mModels[1];
            second->SetPosition(b);
            // A direction without a horizontal part gives no heading and would run parallel to up,
            // so the orientation is left alone.
            const Float32 up[3] = {0.0f, 1.0f, 0.0f};
            if (std::fabs(turned[0]) + std::fabs(turned[2]) > 0.0f)
                second->SetOrientation(turned, up);
            if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
                renderer->MoveRenderObject(second->GetDrawable());
        }
        // Both points start at the same place: mAimPoint is the fallback target in _Aim, and
        // mWobblePoint is where a level 2 stream starts to drift.
        std::copy(q, q + 3, mAimPoint);
        std::copy(q, q + 3, mWobblePoint);
        VYRPostOccupantMessage(kVYRMessageCrewDeployed, truck->GetOccupant(),
                               VYRCrewEventValue(mLevel), 0);
    }
    else
    {
        Float32 side[3];
        VYRCrewVehicleSide(*truck, side);
        const Float32 distance = tuning.crewDistances[1];
        Float32 point[3];
        for (int i = 0; i < 3; ++i)
            point[i] = p[i] + distance * side[i];
        cIVYRNetworkOccupant* piece = VYRCrewVehiclePiece(truck);
        if (piece && !VYRCrewPointOnPiece(piece, point))
            for (int i = 0; i < 3; ++i)
                point[i] = p[i] - distance * side[i];
        VYRCrewPlaceOnGround(point);
        Float32 facing[3];
        MoveTo(point, VYRCrewCameraFacing(facing) ? facing : nullptr);
    }
    StartFade(0.0f, 0.0f);
    StartFade(1.0f, VYRGetAutomataTuning().fadeSeconds);
}

// ---- The tick

bool cVYRZurFireCrew::Update(Uint32 context, Float32 dt)
{
    const bool result = cVYRPedestrian::Update(context, dt);
    cIVYRAutomaton* truck = mVehicle.get();
    // A truck in the drive state keeps its crew at work outside the event state as well.
    const bool playerDriven = truck && truck->FindState(kVYRGroundStateDrive);
    const Uint32 dispatch = VYRCrewDispatchState(truck);
    if (IsRemoving() || (!playerDriven && dispatch != kVYRCrewDispatchAtEvent))
    {
        VYRPostOccupantMessage(kVYRMessageCrewWithdrawn, truck ? truck->GetOccupant() : nullptr,
                               VYRCrewEventValue(mLevel), 0);
        _StopEffects(true);
        // A crew whose truck was not restored with it has nobody to report to.
        if (!truck && !IsRemoving())
            Dismiss(false);
    }
    else
    {
        Float32 hosePoint[3] = {};
        const auto* fireTruck = dynamic_cast<const cVYRFireTruck*>(truck);
        const bool hoseOn = fireTruck && fireTruck->GetHoseTarget(hosePoint);
        const Float32* hose = hoseOn ? hosePoint : nullptr;
        // Kept for comparison only and not to be dereferenced, since FindTarget may release the
        // objects.
        const cIVYRFireOccupant* oldFire = mFireTarget.get();
        const cIVYRToxicOccupant* oldToxic = mToxicTarget.get();
        const bool found = FindTarget(hoseOn ? hose : nullptr);
        // With a player driving, a found target is not sprayed by itself; the hose has to be on.
        // The third argument tells _Aim whether FindTarget changed the target.
        if (hoseOn || (found && !playerDriven))
            _Aim(hose, hoseOn, oldFire != mFireTarget.get() || oldToxic != mToxicTarget.get(), dt);
        else
        {
            if (mStreamEffect && mStreamEffect->IsRunning())
            {
                mStreamEffect->Stop(0);
                // The next stream has to wait out the splash delay again.
                mStreamTime = 0.0f;
            }
            if (mSplashEffect && mSplashEffect->IsRunning())
                mSplashEffect->Stop(0);
            // Posted once per crew and only after some target was taken on; the flag is part of
            // the record, so a loaded crew does not repeat it.
            if (mTargetsEngaged > 0 && !mDoneEventPosted)
            {
                VYRPostOccupantMessage(kVYRMessageCrowdReactionEvent, this, 1, 80);
                mDoneEventPosted = true;
            }
            _Report();
        }
    }
    if (!IsRemoving() && dispatch == kVYRCrewDispatchRouteBlocked && !mModels.empty() &&
        mModels[0]->GetFrame() + 1 >= mModels[0]->GetFrameCount())
        ReplaceModel(mModels[0], GetIdleModel(VYRGetAutomataRandom().Uniform(3)));
    return result;
}

void cVYRZurFireCrew::_Report()
{
    if (!mVehicle)
    {
        Dismiss(false);
        return;
    }
    if (auto* fireTruck = dynamic_cast<cVYRFireTruck*>(mVehicle.get()))
        fireTruck->OnCrewDone();
}

void cVYRZurFireCrew::_CreateEffects()
{
    cIVYRCity* city = VYRGetCity();
    // Without an effects manager mStreamEffect stays empty, and _Aim tries again when the hose is
    // on or the target changes.
    auto* effects = city ? static_cast<cIVYREffectsManager*>(city->GetEffectsManager()) : nullptr;
    if (!effects)
        return;
    // A level 2 crew at a spill gets foam_sputter with foam_splash, a lower one at a fire
    // water_stream with water_splash. A hose aimed without a target counts as water.
    const bool spill = mToxicTarget != nullptr;
    const bool sputter = mLevel == 2;
    const char* stream = spill ? (sputter ? "foam_sputter" : "foam_stream")
                               : (sputter ? "water_sputter" : "water_stream");
    cIVYREffect* made = nullptr;
    if (effects->CreateEffect(stream, &made) && made)
        mStreamEffect.Attach(made);
    // Cleared so that a failed second creation cannot attach the stream effect again.
    made = nullptr;
    if (effects->CreateEffect(spill ? "foam_splash" : "water_splash", &made) && made)
        mSplashEffect.Attach(made);
}

void cVYRZurFireCrew::_Aim(const Float32* hosePoint, bool hoseOn, bool targetChanged, Float32 dt)
{
    cVYRModelTransform nozzle;
    GetNozzleTransform(nozzle);
    // The last aim point stands when the target has no occupant. A hose point comes before a spill
    // and a spill before a fire.
    Float32 p[3] = {mAimPoint[0], mAimPoint[1], mAimPoint[2]};
    if (hoseOn && hosePoint)
        std::copy(hosePoint, hosePoint + 3, p);
    else if (mToxicTarget && mToxicTarget->GetOccupant())
        mToxicTarget->GetOccupant()->GetPosition(p);
    else if (mFireTarget && mFireTarget->GetOccupant())
        mFireTarget->GetOccupant()->GetPosition(p);
    // Stored before the wobble and the nozzle offset are applied, so they do not build up from
    // tick to tick.
    std::copy(p, p + 3, mAimPoint);
    if (hoseOn || targetChanged)
    {
        if (!mModels.empty())
        {
            // The middle value is a heading about the vertical axis: a target towards +z gives 0,
            // one towards +x gives pi / 2.
            const Float32 angles[3] = {
                -100.0f, std::atan2(p[0] - mPosition[0], p[2] - mPosition[2]), -100.0f};
            mModels[0]->SetRotation(angles);
        }
        if (!mStreamEffect)
            _CreateEffects();
    }
    if (mStreamEffect)
    {
        const Float32 from[3] = {nozzle.translation[0], nozzle.translation[1],
                                 nozzle.translation[2]};
        nozzle.scale = StreamScale(CrewDistance(p, from));
        if (nozzle.scale != 1.0f)
            nozzle.kind |= cVYRModelTransform::kScaleSet;
        else
            nozzle.kind &= static_cast<Uint8>(~cVYRModelTransform::kScaleSet);
        ++nozzle.serial;
        mStreamEffect->SetTransform(nozzle);
    }
    // At level 2 the stream's end wanders towards random points within 75 units of the crew on x
    // and z. A dt of 50 gives k = 0.1, a tenth of the remaining way. At other levels the end is
    // shifted by the nozzle's offset from the crew, which keeps the stream parallel to the line
    // from crew to target.
    if (mLevel == 2)
    {
        cPXMersenneTwister& random = VYRGetAutomataRandom();
        Float32 v[3] = {mPosition[0], mPosition[1], mPosition[2]};
        v[0] += static_cast<Float32>(random.RangeDouble(-75.0, 75.0));
        v[2] += static_cast<Float32>(random.RangeDouble(-75.0, 75.0));
        const Float32 k = dt * 0.002f;
        for (int i = 0; i < 3; ++i)
        {
            mWobblePoint[i] += (v[i] - mWobblePoint[i]) * k;
            p[i] = mWobblePoint[i];
        }
    }
    else
        for (int i = 0; i < 3; ++i)
            p[i] += nozzle.translation[i] - mPosition[i];
    // Comes after the shifts, so that the stream and the splash share one point already clamped.
    VYRCrewClampToCity(p);
    if (mStreamEffect)
        mStreamEffect->SetParameter(5, p, 3);
    if (mSplashEffect)
    {
        cVYRModelTransform splash;
        std::copy(p, p + 3, splash.translation);
        splash.kind = cVYRModelTransform::kTranslationSet;
        ++splash.serial;
        mSplashEffect->SetTransform(splash);
    }
    if (mStreamEffect)
    {
        // dt is in milliseconds and mStreamTime in seconds. With ticks of 250 the splash starts on
        // the fourth tick after the stream, at 1.0, since 0.75 is still below 0.8.
        if (!mStreamEffect->IsRunning())
        {
            mStreamEffect->Start(0);
            mStreamTime = 0.0f;
        }
        else
            mStreamTime += dt * 0.001f;
    }
    if (mSplashEffect && mStreamTime >= kCrewSplashDelaySeconds && !mSplashEffect->IsRunning())
        mSplashEffect->Start(0);
}

void cVYRZurFireCrew::LoadNozzlePoints()
{
    // A missing point leaves the earlier list in place.
    const std::vector<cVYRModelRegionPoint>* points = _FindModelPoint("regpoint01");
    if (!points)
        return;
    mNozzlePoints.clear();
    for (const cVYRModelRegionPoint& point : *points)
        mNozzlePoints.push_back({point.values[0], point.values[1], point.values[2]});
}

void cVYRZurFireCrew::GetNozzleTransform(cVYRModelTransform& transform) const
{
    // A transform that was filled before is reset, because the sums below add to what it holds.
    if (transform.kind != 0)
    {
        transform.SetIdentity();
        ++transform.serial;
    }
    if (mNozzlePoints.empty())
        return;
    // One point is used per frame and later frames share the last: with 5 points frame 8 reads
    // entry 4. The empty check above keeps size() - 1 from wrapping.
    Uint32 frame = mModels.empty() ? 0 : mModels[0]->GetFrame();
    frame = std::min<Uint32>(frame, static_cast<Uint32>(mNozzlePoints.size() - 1));
    Float32 rotation[9];
    MakeOrientationFromDirection(mDirection, rotation);
    const std::array<Float32, 3>& point = mNozzlePoints[frame];
    for (int i = 0; i < 3; ++i)
    {
        transform.translation[i] += mPosition[i];
        for (int j = 0; j < 3; ++j)
            transform.translation[i] += rotation[i * 3 + j] * point[j];
    }
    transform.kind |= cVYRModelTransform::kTranslationSet;
    ++transform.serial;
}

// ---- Targets

void cVYRZurFireCrew::_LetGoOfTargets()
{
    // mTargetWeight is the share of a single target, so the crew must hold a fire or a spill and
    // not both. With the references reset, a repeated call has no effect.
    if (mFireTarget)
        mFireTarget->AdjustResponderWeight(-mTargetWeight);
    if (mToxicTarget)
        mToxicTarget->AdjustResponderWeight(-mTargetWeight);
    mFireTarget.Reset();
    mToxicTarget.Reset();
    mTargetWeight = 0;
}

void cVYRZurFireCrew::SetFireTarget(cIVYRFireOccupant* fire, bool atHosePoint)
{
    CrewRetarget(mFireTarget, fire, _Weight(atHosePoint), mTargetWeight);
}

void cVYRZurFireCrew::SetToxicTarget(cIVYRToxicOccupant* spill, bool atHosePoint)
{
    CrewRetarget(mToxicTarget, spill, _Weight(atHosePoint), mTargetWeight);
}

bool cVYRZurFireCrew::FindTarget(const Float32* hosePoint)
{
    // A target that has gone out gives the weight back first, which opens the way to a new search;
    // one still active is kept and ends the call, even when the hose point has moved.
    if (mFireTarget && mFireTarget->GetIntensity() == 0)
        _LetGoOfTargets();
    if (mToxicTarget && !mToxicTarget->IsEffectActive())
        _LetGoOfTargets();
    if (mFireTarget || mToxicTarget)
        return true;
    Float32 c[3] = {mPosition[0], mPosition[1], mPosition[2]};
    if (hosePoint)
        std::copy(hosePoint, hosePoint + 3, c);
    const Float32 r = VYRGetPedestrianTuning().crewSearchRadius;
    // The box has no limit in height and is square on the ground: with r = 10 a corner lies about
    // 14.1 away and is still searched.
    constexpr Float32 kAnyHeight = std::numeric_limits<Float32>::max();
    const Float32 minimum[3] = {c[0] - r, -kAnyHeight, c[2] - r};
    const Float32 maximum[3] = {c[0] + r, kAnyHeight, c[2] + r};
    // Stays zero without a vehicle, or when the search starts on the event point. Without a hose
    // point nothing can then pass the test for lying ahead.
    Float32 u[3] = {};
    if (mVehicle)
    {
        Float32 destination[3];
        VYRCrewEventPoint(*mVehicle, destination);
        const Float32 length = CrewDistance(destination, c);
        if (length > 0.0f)
            for (int i = 0; i < 3; ++i)
                u[i] = (destination[i] - c[i]) / length;
    }
    cIVYROccupantManager* occupants = CrewOccupants();
    cKWRefPtr<cIVYROccupant> best;
    // Fires first; a spill is searched only when no fire qualifies.
    for (const bool fires : {true, false})
    {
        if (!occupants)
            break;
        cVYROccupantRefList near;
        occupants->GetOccupantsInBoxOfType(near, minimum, maximum,
                                           fires ? kVYROccupantTypeFire : kVYROccupantTypeToxic,
                                           0xffffffff);
        Float32 bestDistance = std::numeric_limits<Float32>::max();
        for (const cKWRefPtr<cIVYROccupant>& occupant : near)
        {
            if (!occupant)
                continue;
            bool burning = false;
            if (fires)
            {
                cKWRefPtr<cIVYRFireOccupant> fire;
                burning = occupant->QueryInterface(kVYRFireOccupantIID, fire.AsPPVoid()) && fire &&
                          fire->GetIntensity() != 0;
            }
            else
            {
                cKWRefPtr<cIVYRToxicOccupant> spill;
                burning = occupant->QueryInterface(kVYRToxicOccupantIID, spill.AsPPVoid()) &&
                          spill && spill->IsEffectActive();
            }
            if (!burning)
                continue;
            Float32 where[3];
            occupant->GetPosition(where);
            const Float32 distance = CrewDistance(where, c);
            if (!(distance < bestDistance))
                continue;
            if (!hosePoint)
            {
                // This is the cosine between the way to the event and the way to the occupant.
                // With u = (0, 0, 1) an offset of (3, 0, 4) gives 0.8 and passes, while (3, 0, -4)
                // gives -0.8 and fails. An occupant exactly at the centre divides 0 by 0, and the
                // NaN is refused.
                const Float32 ahead = (u[0] * (where[0] - c[0]) + u[1] * (where[1] - c[1]) +
                                       u[2] * (where[2] - c[2])) /
                                      distance;
                if (!(ahead > 0.0f))
                    continue;
            }
            best = occupant;
            bestDistance = distance;
        }
        occupants->ReleaseOccupantList(near);
        if (best)
            break;
    }
    if (!best)
    {
        _LetGoOfTargets();
        return false;
    }
    cKWRefPtr<cIVYRToxicOccupant> spill;
    cKWRefPtr<cIVYRFireOccupant> fire;
    if (best->QueryInterface(kVYRToxicOccupantIID, spill.AsPPVoid()) && spill)
        SetToxicTarget(spill.get(), hosePoint != nullptr);
    else if (best->QueryInterface(kVYRFireOccupantIID, fire.AsPPVoid()) && fire)
        SetFireTarget(fire.get(), hosePoint != nullptr);
    else
        _LetGoOfTargets();
    if (mFireTarget || mToxicTarget)
        ++mTargetsEngaged;
    return true;
}

// ---- Record

bool cVYRZurFireCrew::Write(cIKWWriteStream& stream)
{
    // Read must take the fields in this same order and accepts this version only. The targets and
    // their weight are not written here; a loaded crew finds its target through FindTarget.
    stream.WriteUint16(kCrewRecordVersion);
    if (!cVYRPedestrian::Write(stream))
        return false;
    VYRWriteObjectRef(stream, mVehicle.get());
    stream.WriteFloat32(mLevelValue);
    stream.WriteUint8(mLevel);
    stream.WriteUint32(mTargetsEngaged);
    stream.WriteUint8(mDoneEventPosted ? 1 : 0);
    for (const Float32 value : mAimPoint)
        stream.WriteFloat32(value);
    stream.WriteFloat32(mStreamTime);
    for (const Float32 value : mWobblePoint)
        stream.WriteFloat32(value);
    return !stream.IsFailed();
}

bool cVYRZurFireCrew::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kCrewRecordVersion)
        return false;
    if (!cVYRPedestrian::Read(stream))
        return false;
    cKWRefPtr<cIVYRAutomaton> vehicle;
    Uint8 done = 0;
    // On failure the truck and the posted flag keep their old values, while the level and the
    // count may already be overwritten.
    if (!VYRReadObjectRef(stream, kVYRAutomatonIID, vehicle.AsPPVoid(), false) ||
        !stream.ReadFloat32(&mLevelValue) || !stream.ReadUint8(&mLevel) ||
        !stream.ReadUint32(&mTargetsEngaged) || !stream.ReadUint8(&done))
        return false;
    mVehicle = vehicle;
    mDoneEventPosted = done != 0;
    for (Float32& value : mAimPoint)
        stream.ReadFloat32(&value);
    stream.ReadFloat32(&mStreamTime);
    for (Float32& value : mWobblePoint)
        stream.ReadFloat32(&value);
    return !stream.IsFailed();
}
