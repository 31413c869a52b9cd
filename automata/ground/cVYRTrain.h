#pragma once

#include "automata/ground/cVYRTrainCar.h"

#include <vector>

constexpr Uint32 kVYRTrainCID = 0x8a41625a;

// The lead vehicle of a train, itself its first car. It runs along the rail network like a
// ground vehicle and drags its cars along its own trail: it makes them one per tick where it
// started, places them end to end behind it on every tick and takes them away with it. While it
// has cars it is registered on every cell of the track it covers or plans to use.
class cVYRTrain : public cVYRTrainCar
{
public:
    explicit cVYRTrain(Uint32 unused = 0, const cKWPersistResourceKey& model = {});
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Shutdown() override;
    cIVYRAutomaton* GetDriveTarget() override { return this; }
    // Collides the whole train: every car lies still in state 20 for 20 seconds.
    bool OnCollision(cIVYRAutomaton* other, Uint32 contact) override;
    bool Update(Uint32 context, Float32 dt) override;
    bool CanCollideWith(cIVYRAutomaton* other) override;
    // States 16 and 30 are mirrored to the cars; the cars leave state 30 with the train.
    void EnterState(cVYRAutomatonStateRecord* state) override;
    bool LeaveState(cVYRAutomatonStateRecord* state) override;
    bool UpdateControlledState(Float32 dt) override { return UpdateDriven(dt); }
    bool UpdateControls(cVYRAutomatonStateRecord* state, Float32 elapsedMs) override;
    bool FollowPath(Float32 dt) override;
    bool NextPath() override;
    void SetPath(cIVYRNetworkOccupant* piece, Uint32 key, const cVYRPathRecord* path,
                 bool keepPosition) override;
    bool SnapToNetwork() override;
    bool FillPlannedPaths() override;
    Uint8 GetLookaheadCount() const override { return 6; }
    Uint32 GetClassID() const override { return kVYRTrainCID; }
    bool IsTrain() const override { return true; }

    // The speed factor: only an uphill slope slows a train.
    Float32 GetSpeedFactor() const override;
    // How many trail entries the train keeps: twice its cars, in eight bits.
    Uint8 GetTrailKeep() const { return static_cast<Uint8>(2 * mDesiredCarCount); }
    void TrimCars(Uint8 count);
    Uint32 GetCarCount() const { return static_cast<Uint32>(mCars.size()); }
    void SetDesiredCarCount(Uint8 count);
    Uint8 GetDesiredCarCount() const { return static_cast<Uint8>(mDesiredCarCount); }
    void UpdateCars(Float32 dt);
    // True when a car was coupled at the spawn point.
    bool AddCar();
    cVYRTrainCar* GetCar(Uint32 index) const { return mCars.at(index).get(); }
    Uint32 GetCarGroup() const { return mCarGroup; }
    const Float32* GetSpawnPoint() const { return mSpawnPoint; }
    Float32 GetStoppedTime() const { return mStoppedTime; }

    // ---- Driven by the player (state 16)
    // The pedals into the acceleration command alone: a train does not steer. False without a
    // drive table.
    bool ProcessDriveInput(cVYRAutomatonControlledState& record, Float32 elapsedMs);
    // Along the rails at the driven speed; held too long at full speed, or bent too sharply while
    // armed, the train derails. False without a drive record.
    bool UpdateDriven(Float32 elapsedMs);
    // Onto the next segment at the end of the current path, towards the heading where the track
    // branches; false at a dead end.
    bool ChooseNextSegment(const Float32 (&heading)[3]);
    Float32 GetFullThrottleTime() const { return mFullThrottleTime; }
    bool IsDerailArmed() const { return mDerailArmed; }
    // What the rumble of a train near derailing would be set to: 2.0 at the derailment.
    Float32 GetRumbleLevel() const { return mRumbleLevel; }

    // The car record first; cars that do not resolve are skipped, the desired count is kept
    // to 255 and a spawn point that is not a number is unset.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;

protected:
    ~cVYRTrain() override;

    // The cells of every piece planned ahead and of the trail.
    void _RegisterOnTrack(bool on);
    // After a new path is taken: the front on it and the body behind the front.
    void _PlaceOnNewPath();
    // The train and each car shaken about their model's third axis, harder the longer the
    // train has been at full speed.
    void _TiltAtFullThrottle();
    void _CheckDerailment(const cVYRPlayerDriveParams& table);

    Uint32 mDesiredCarCount = 0;
    // Set by a read from a save, whose count the train keeps when it is initialised.
    bool mCarCountRead = false;
    Uint32 mCarGroup = 0;
    std::vector<cKWRefPtr<cVYRTrainCar>> mCars;
    Float32 mSpawnPoint[3] = {-1.0f, -1.0f, -1.0f};
    cKWRefPtr<cIVYRNetworkOccupant> mSpawnSegment;
    Uint32 mSpawnLane = 0;
    Float32 mStoppedTime = 0.0f;
    Float32 mFullThrottleTime = 0.0f;
    bool mDerailArmed = false;
    Float32 mRumbleLevel = 0.0f;
};
