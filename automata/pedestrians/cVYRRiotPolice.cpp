/*
 * Sets a police officer beside its vehicle and lets the vehicle's dispatch state decide what it
 * does there. Init picks the model and, at an event, the level from that state, DeployAtVehicle
 * turns the state into a position and starts the fade-in, and Update renews gestures and camera
 * facing while the route is blocked. Reports about deployment and withdrawal leave as occupant
 * messages. The level value has to be in place before Init, because the level is worked out there.
 * Write and Read keep the same field order around the pedestrian's record.
 */
#include "automata/pedestrians/cVYRRiotPolice.h"
#include "automata/VYRAutomataGlobals.h"
#include "automata/cIVYRAutomataControllerManager.h"
#include "automata/pedestrians/VYRCrowdMessages.h"
#include "automata/pedestrians/VYRPedestrianCrew.h"
#include "automata/pedestrians/VYRPedestrianTuning.h"
#include "automata/vehicles/cVYREmergencyVehicle.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "util/cPXMersenneTwister.h"

#include <cmath>

namespace
{

constexpr Uint16 kRiotRecordVersion = 2;
constexpr Uint32 kRiotGestureInstances[18] = {
    0x02301e00, 0x02301f00, 0x02302000, 0x02601e00, 0x02601f00, 0x02602000,
    0x02401e00, 0x02401f00, 0x02402000, 0x02701e00, 0x02701f00, 0x02702000,
    0x02501e00, 0x02501f00, 0x02502000, 0x02801e00, 0x02801f00, 0x02802000};
constexpr Float32 kRiotEventDistance = 8.0f;
constexpr Float32 kRiotSideDistance = 6.0f;

} // namespace

cVYRRiotPolice::cVYRRiotPolice(cIVYRAutomaton* vehicle) : mVehicle(vehicle) {}

cVYRRiotPolice::~cVYRRiotPolice() = default;

cIKWUnknown* cVYRRiotPolice::Create()
{
    return static_cast<cIVYRAutomaton*>(new cVYRRiotPolice());
}

cKWPersistResourceKey cVYRRiotPolice::GetOfficerModel(Uint8 level)
{
    const Uint32 instance = level <= 1 ? 0x04600000 : (level == 2 ? 0x07300000 : 0);
    return cKWPersistResourceKey(0x29a5d1ec, 0x49a593e7, instance);
}

cKWPersistResourceKey cVYRRiotPolice::GetGestureModel(Uint32 index)
{
    // The table holds six sets of three: set 4 with pick 2 is index 14, instance 0x02502000. The
    // modulo keeps a larger index inside the table.
    return cKWPersistResourceKey(0x5ad0e817, 0xbadb57f1, kRiotGestureInstances[index % 18]);
}

bool cVYRRiotPolice::Init()
{
    if (IsInitialized())
        return true;
    cPXMersenneTwister& random = VYRGetAutomataRandom();
    switch (VYRCrewDispatchState(mVehicle.get()))
    {
        case kVYRCrewDispatchRouteBlocked:
            // Drawn once and kept, so the gestures that Update swaps in come from the same set;
            // set 5 covers indexes 15 to 17.
            mGestureSet = static_cast<Uint8>(random.Uniform(6));
            AddModelKey(GetGestureModel(mGestureSet * 3u + random.Uniform(3)));
            break;
        case kVYRCrewDispatchAtEvent:
            mLevel = VYRCrewLevel(mLevelValue, VYRGetPedestrianTuning().crewThresholds);
            if (mLevel == 2)
                VYRPostOccupantMessage(kVYRMessageCrowdReactionEvent, this, 0xffffffff, 64);
            AddModelKey(GetOfficerModel(mLevel));
            break;
        default:
            break;
    }
    cIVYRCity* city = VYRGetCity();
    auto* controllers =
        city ? static_cast<cIVYRAutomataControllerManager*>(city->GetAutomataControllerManager())
             : nullptr;
    if (controllers)
        controllers->CreateControllerByName(this, "riot_police_repulsor", nullptr);
    // Kept at its post when the view is elsewhere, as its car is on its run: an officer the
    // manager faded out for being off the view would leave its car holding one that is gone.
    SetFlag(kVYRGroundFlagIgnorePaths | kVYRAutomatonFlagIgnoreAttractors |
                kVYREmergencyFlagOffScreen,
            true);
    // The pedestrian manager keeps no shared model records to hand over.
    return cVYRPedestrian::Init();
}

bool cVYRRiotPolice::Shutdown()
{
    if (IsInitialized())
        VYRPostOccupantMessage(kVYRMessageCrowdReactionEvent, this, 0, 0);
    return cVYRPedestrian::Shutdown();
}

bool cVYRRiotPolice::Update(Uint32 context, Float32 dt)
{
    const bool result = cVYRPedestrian::Update(context, dt);
    const Uint32 dispatch = VYRCrewDispatchState(mVehicle.get());
    // An officer on its way out only reports its withdrawal, and only when the car is not in the
    // event state; gestures and camera turning end here.
    if (IsRemoving())
    {
        if (dispatch != kVYRCrewDispatchAtEvent)
            VYRPostOccupantMessage(kVYRMessageCrewWithdrawn,
                                   mVehicle ? mVehicle->GetOccupant() : nullptr,
                                   VYRCrewEventValue(mLevel), 0);
        return result;
    }
    if (dispatch == kVYRCrewDispatchRouteBlocked)
    {
        // A gesture of 20 frames ends at frame 19; another of the same set follows, possibly the
        // same one again.
        if (!mModels.empty() && mModels[0]->GetFrame() + 1 >= mModels[0]->GetFrameCount())
            ReplaceModel(mModels[0],
                         GetGestureModel(mGestureSet * 3u + VYRGetAutomataRandom().Uniform(3)));
        // Beside a blocked car the officer faces the camera on every frame.
        Float32 facing[3];
        if (VYRCrewCameraFacing(facing))
            MoveTo(nullptr, facing);
    }
    return result;
}

void cVYRRiotPolice::DeployAtVehicle()
{
    cIVYRCity* city = VYRGetCity();
    const cKWRefPtr<cIVYRTrafficNetworkMap> held(
        city ? static_cast<cIVYRTrafficNetworkMap*>(city->GetTrafficNetworkMap()) : nullptr);
    cIVYRAutomaton* car = mVehicle.get();
    const Uint32 dispatch = VYRCrewDispatchState(car);
    if (car && dispatch == kVYRCrewDispatchAtEvent)
    {
        Float32 p[3];
        Float32 d[3];
        car->GetPosition(p);
        // The event's position becomes a unit direction from the car. A car at (10, 0, 10) and an
        // event at (10, 0, 40) give (0, 0, 1), and the officer's point is (10, 0, 18) before it is
        // put on the ground.
        VYRCrewEventPoint(*car, d);
        for (int i = 0; i < 3; ++i)
            d[i] -= p[i];
        const Float32 length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // An event at the car's own position has no direction and would divide by zero, so the
        // car's heading is used.
        if (length > 0.00001f)
            for (Float32& value : d)
                value /= length;
        else
            car->GetDirection(d);
        Float32 point[3];
        for (int i = 0; i < 3; ++i)
            point[i] = p[i] + kRiotEventDistance * d[i];
        VYRCrewPlaceOnGround(point);
        MoveTo(point, d);
        VYRPostOccupantMessage(kVYRMessageCrewDeployed, car->GetOccupant(),
                               VYRCrewEventValue(mLevel), 0);
    }
    else if (car && dispatch == kVYRCrewDispatchRouteBlocked)
    {
        cIVYRNetworkOccupant* piece = VYRCrewVehiclePiece(car);
        if (!piece)
            Dismiss(true);
        else
        {
            Float32 p[3];
            Float32 side[3];
            car->GetPosition(p);
            VYRCrewVehicleSide(*car, side);
            Float32 point[3];
            for (int i = 0; i < 3; ++i)
                point[i] = p[i] + kRiotSideDistance * side[i];
            // Six units to the side is tried first; if that point is off the piece, the opposite
            // side is used without a second test.
            if (!VYRCrewPointOnPiece(piece, point))
                for (int i = 0; i < 3; ++i)
                    point[i] = p[i] - kRiotSideDistance * side[i];
            VYRCrewPlaceOnGround(point);
            Float32 facing[3];
            MoveTo(point, VYRCrewCameraFacing(facing) ? facing : nullptr);
        }
    }
    // The officer is hidden in no time and then fades in over one second; the other order would
    // end at 0.
    StartFade(0.0f, 0.0f);
    StartFade(1.0f, 1.0f);
}

bool cVYRRiotPolice::Write(cIKWWriteStream& stream)
{
    // The version comes before the pedestrian's record, and Read refuses any other number, so a
    // change of fields needs a new version here.
    stream.WriteUint16(kRiotRecordVersion);
    if (!cVYRPedestrian::Write(stream))
        return false;
    VYRWriteObjectRef(stream, mVehicle.get());
    stream.WriteFloat32(mLevelValue);
    stream.WriteUint8(mLevel);
    stream.WriteUint8(mSavedFlag ? 1 : 0);
    return !stream.IsFailed();
}

bool cVYRRiotPolice::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kRiotRecordVersion)
        return false;
    if (!cVYRPedestrian::Read(stream))
        return false;
    cKWRefPtr<cIVYRAutomaton> vehicle;
    Uint8 saved = 0;
    // The fields are read in the order Write stored them. The car and the flag go through locals
    // and are assigned only when all four reads succeeded; the level fields may already have
    // changed on failure.
    if (!VYRReadObjectRef(stream, kVYRAutomatonIID, vehicle.AsPPVoid(), false) ||
        !stream.ReadFloat32(&mLevelValue) || !stream.ReadUint8(&mLevel) ||
        !stream.ReadUint8(&saved))
        return false;
    mVehicle = vehicle;
    mSavedFlag = saved != 0;
    return !stream.IsFailed();
}
