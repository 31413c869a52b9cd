/*
 * Runs a police car's work at a scene, driven by its dispatch state. SetDispatchState either puts
 * an officer on foot or pushes a timed state; the arrest state is then advanced by UpdateArrest,
 * which calls _Arrest once when the wait runs out and leaves the state when the model's animation
 * ends. UpdateOnSceneState moves a handled event to done and then ends the dispatch, except while
 * a disaster lasts. The one officer reference, mOfficer, is shared by deploying, recalling,
 * shutdown and the saved record, and decides whether an officer counts as out.
 */
#include "automata/vehicles/cVYRPatrolCar.h"
#include "automata/cIVYRAutomataManager.h"
#include "automata/pedestrians/cVYRRiotPolice.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRPropOccupant.h"
#include "effects/cIVYRDisasterLayer.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "simulation/cIVYRPoliceSimulator.h"

#include <cmath>
#include <iterator>

namespace
{

constexpr Uint16 kPatrolVersion = 2;
constexpr Float32 kPatrolStationValueFactor = 2.5f;
constexpr Uint32 kPatrolArrestInstances[] = {0x03400000, 0x03200000, 0x03300000, 0x0b500000};

cIVYRPoliceSimulator* PatrolPolice()
{
    cIVYRCity* city = VYRGetCity();
    return city ? static_cast<cIVYRPoliceSimulator*>(city->GetPoliceSimulator()) : nullptr;
}

cIVYRCrimeSimulator* PatrolCrime()
{
    cIVYRCity* city = VYRGetCity();
    return city ? static_cast<cIVYRCrimeSimulator*>(city->GetCrimeSimulator()) : nullptr;
}

cIVYRAutomataManager* PatrolPedestrians()
{
    cIVYRCity* city = VYRGetCity();
    // The cast is checked at run time, so a manager of another kind gives null just like a missing
    // city; callers test for it.
    return city ? dynamic_cast<cIVYRAutomataManager*>(city->GetPedestrianManager()) : nullptr;
}

bool PatrolDisasterUnderWay()
{
    cIVYRCity* city = VYRGetCity();
    const auto* layer =
        city ? static_cast<const cIVYRDisasterLayer*>(city->GetDisasterLayer()) : nullptr;
    return layer && layer->IsDisasterInProgress();
}

} // namespace

cVYRPatrolCar::cVYRPatrolCar() = default;

cVYRPatrolCar::~cVYRPatrolCar() = default;

cIKWUnknown* cVYRPatrolCar::Create()
{
    return static_cast<cIVYRAutomaton*>(new cVYRPatrolCar());
}

// ---- Automaton

bool cVYRPatrolCar::Shutdown()
{
    RemoveOfficer();
    return cVYREmergencyVehicle::Shutdown();
}

void cVYRPatrolCar::SetDispatchState(Uint32 state)
{
    // The base goes first because the switch below reads mDispatchState rather than the argument.
    cVYREmergencyVehicle::SetDispatchState(state);
    // A car in the controlled state gets no automatic officer or arrest; whoever was out goes back
    // in.
    if (FindState(kVYRStateControlled))
    {
        RemoveOfficer();
        return;
    }
    const bool disaster = PatrolDisasterUnderWay();
    switch (mDispatchState)
    {
        case kVYRDispatchStateRouteBlocked:
            // DeployOfficer does nothing while an officer is out, so the old one has to go first
            // for a new one to appear.
            RemoveOfficer();
            DeployOfficer();
            break;
        case kVYRDispatchStateHandlingEvent:
        {
            RemoveOfficer();
            if (disaster)
            {
                // No arrest is pushed here, and UpdateOnSceneState leaves the dispatch alone until
                // the disaster is over.
                DeployOfficer();
                break;
            }
            cIVYRCrimeSimulator* crime = PatrolCrime();
            // A criminal or a crime scene within 20 units is enough for an arrest. With neither,
            // the car spends the same 2000 ms in the attractors state instead.
            const bool work = crime && (crime->FindNearestAutomaton(mPosition[0], mPosition[1],
                                                                    mPosition[2], kSceneRadius) ||
                                        crime->FindNearestIdleBuilding(mPosition[0], mPosition[1],
                                                                       mPosition[2], kSceneRadius));
            PushState(work ? kVYRPatrolStateArrest : kVYRStateAttractors, nullptr, kArrestMs, false,
                      0, 0, nullptr);
            break;
        }
        default:
            RemoveOfficer();
            break;
    }
}

bool cVYRPatrolCar::UpdateState(Float32 dt)
{
    const cVYRAutomatonStateRecord* state = GetCurrentState();
    if (!state)
        return false;
    // The arrest state belongs to this class, so it is handled here and not passed on to the base.
    if (state->mStateId == kVYRPatrolStateArrest)
    {
        UpdateArrest(dt);
        return true;
    }
    return cVYREmergencyVehicle::UpdateState(dt);
}

void cVYRPatrolCar::EnterState(cVYRAutomatonStateRecord* state)
{
    if (state && state->mStateId == kVYRStateControlled)
        RemoveOfficer();
    cVYREmergencyVehicle::EnterState(state);
}

bool cVYRPatrolCar::LeaveState(cVYRAutomatonStateRecord* state)
{
    const bool result = cVYREmergencyVehicle::LeaveState(state);
    // The hull comes back whenever the arrest ends, whatever the state's owner answered.
    if (state && state->mStateId == kVYRPatrolStateArrest)
        PlayAnimation(0);
    return result || state != nullptr;
}

Float32 cVYRPatrolCar::GetResponseRadius() const
{
    cIVYRPoliceSimulator* police = PatrolPolice();
    cIVYROccupant* home = GetHome();
    if (home && police && police->IsStation(home))
        return police->GetDispatchRadius(home);
    return kDefaultResponseRadius;
}

bool cVYRPatrolCar::UpdateOnSceneState(Float32)
{
    // Outside a disaster the dispatch ends in two steps: one call turns handling into done, which
    // also takes the officer in, and a later call ends it.
    if (PatrolDisasterUnderWay())
        return true;
    if (mDispatchState == kVYRDispatchStateDone)
        EndDispatch();
    else if (mDispatchState == kVYRDispatchStateHandlingEvent)
        SetDispatchState(kVYRDispatchStateDone);
    return true;
}

// ---- Police work

void cVYRPatrolCar::RecallOfficer()
{
    RemoveOfficer();
    SetDispatchState(kVYRDispatchStateDone);
}

bool cVYRPatrolCar::UpdateArrest(Float32 dt)
{
    cVYRAutomatonStateRecord* state = GetCurrentState();
    if (!state)
        return true;
    // The wait and the animation share one state: while time is left it is counted down, and
    // _Arrest runs in the step that uses it up. With 2000 left and steps of 500, that is the
    // fourth call; later calls only watch the animation.
    if (state->mDuration > 0.0f)
    {
        state->mDuration -= dt;
        if (state->mDuration <= 0.0f)
            _Arrest();
        return true;
    }
    // Without a hull there is no animation to wait for, and the car would stay here for good.
    cIVYRAnimatedModel* hull = GetMainModel();
    const Uint32 frames = hull ? hull->GetFrameCount() : 0;
    // With 20 frames the state ends at frame 19. Testing for zero first also keeps frames - 1 from
    // wrapping around and a null hull from being used.
    if (frames == 0 || hull->GetFrame() >= frames - 1)
        PopState();
    return true;
}

void cVYRPatrolCar::_Arrest()
{
    if (cIVYRCrimeSimulator* crime = PatrolCrime())
    {
        const Float32* at = mPosition;
        // Crime scenes come before criminals: a criminal is looked for only when no scene is in
        // range.
        cIKWUnknown* scene = crime->FindNearestIdleBuilding(at[0], at[1], at[2], kSceneRadius);
        if (scene)
        {
            // A handled scene drops out of the next answer.
            for (int handled = 0; scene && handled < kScenesPerArrest; ++handled)
            {
                cKWRefPtr<cIVYRPropOccupant> prop;
                if (!scene->QueryInterface(kVYRPropOccupantIID, prop.AsPPVoid()) || !prop)
                    break;
                prop->SetState(kVYRPropStateOff);
                scene = crime->FindNearestIdleBuilding(at[0], at[1], at[2], kSceneRadius);
            }
        }
        else if (cIKWUnknown* found =
                     crime->FindNearestAutomaton(at[0], at[1], at[2], kSceneRadius))
        {
            cKWRefPtr<cIVYRAutomaton> criminal;
            if (found->QueryInterface(kVYRAutomatonIID, criminal.AsPPVoid()) && criminal)
            {
                // The criminal fades to 0 over 0.2 seconds and is given the attractors state for
                // 5000 ms.
                criminal->StartFade(0.0f, kCriminalFadeSeconds);
                criminal->PushState(kVYRStateAttractors, nullptr, kCriminalWaitMs, true, 0, 0,
                                    nullptr);
            }
        }
    }
    SetPullover(false);
    if (mMainKey.instance == 0 || mModels.empty())
        return;
    Float32 value = 0.0f;
    // Without a known home station the first arrest model is used.
    const Uint32 index = _GetStationValue(value) ? ArrestModelIndex(value) : 0;
    ReplaceModel(mModels[0], {mMainKey.type, mMainKey.group, ArrestModelInstance(index)});
    // Starting at frame 0 makes the wait in UpdateArrest cover the whole animation.
    mModels[0]->SetFrame(0);
}

Uint32 cVYRPatrolCar::ArrestModelIndex(Float32 stationValue)
{
    constexpr Uint32 last = std::size(kPatrolArrestInstances) - 1;
    // The product is cut to a whole number: 0.5 gives 1.25 and index 1, 1.0 gives 2.5 and index 2,
    // 2.0 gives 5 and is held at index 3.
    const Float32 scaled = std::trunc(kPatrolStationValueFactor * stationValue);
    // Values the table has no entry for take its last one; below 0 and NaN its first.
    if (!(scaled > 0.0f))
        return 0;
    // The limit is compared as a float before the cast, since converting a value too large for
    // Uint32 is undefined.
    return scaled >= static_cast<Float32>(last) ? last : static_cast<Uint32>(scaled);
}

Uint32 cVYRPatrolCar::ArrestModelInstance(Uint32 index)
{
    // An index past the table takes the first entry, whereas ArrestModelIndex holds large values
    // at the last.
    return kPatrolArrestInstances[index < std::size(kPatrolArrestInstances) ? index : 0];
}

bool cVYRPatrolCar::_GetStationValue(Float32& value) const
{
    cIVYRPoliceSimulator* police = PatrolPolice();
    cIVYROccupant* home = GetHome();
    // On false the value is left untouched; DeployOfficer relies on this to keep its default.
    if (!home || !police || !police->IsStation(home))
        return false;
    police->GetStationStrength(&value, home);
    return true;
}

void cVYRPatrolCar::DeployOfficer()
{
    if (mOfficer)
        return;
    const cKWRefPtr<cVYRRiotPolice> officer(new cVYRRiotPolice(this));
    // Set before the officer is handed to the manager, so a nested DeployOfficer call would find
    // one already out. The local reference keeps the officer alive to the end of this method.
    mOfficer = officer.get();
    Float32 value = kDefaultOfficerValue;
    _GetStationValue(value);
    officer->SetLevel(&value);
    if (cIVYRAutomataManager* pedestrians = PatrolPedestrians())
        pedestrians->AddAutomaton(officer.get());
    officer->DeployAtVehicle();
}

void cVYRPatrolCar::RemoveOfficer()
{
    if (!mOfficer)
        return;
    // The officer holds the car: let go of ours first so that the removal cannot come back here.
    const cKWRefPtr<cIVYRAutomaton> officer = mOfficer;
    mOfficer.Reset();
    if (cIVYRAutomataManager* pedestrians = PatrolPedestrians())
        pedestrians->RemoveAutomaton(officer.get(), false);
}

// ---- Record

bool cVYRPatrolCar::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kPatrolVersion);
    if (!cVYREmergencyVehicle::Write(stream))
        return false;
    VYRWriteObjectRef(stream, mOfficer.get());
    return !stream.IsFailed();
}

bool cVYRPatrolCar::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kPatrolVersion)
        return false;
    if (!cVYREmergencyVehicle::Read(stream))
        return false;
    // Read as what every saved object is, so that an object of another kind loads as none
    // instead of failing the car.
    cKWRefPtr<cIKWUnknown> saved;
    if (!VYRReadObjectRef(stream, kKWSerializableObjectIID, saved.AsPPVoid(), false))
        return false;
    cKWRefPtr<cIVYRAutomaton> officer;
    if (saved && !saved->QueryInterface(kVYRAutomatonIID, officer.AsPPVoid()))
        officer.Reset();
    // A loaded officer counts as out, so DeployOfficer adds no second one until it is removed.
    mOfficer = officer;
    return !stream.IsFailed();
}
