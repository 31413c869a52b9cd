#pragma once

#include "automata/ground/cVYRVehicle.h"

constexpr Uint32 kVYRTrainCarCID = 0x4a416254;

// One car of a train: a rail vehicle that never moves on its own. Its train places it on the
// train's trail every tick; a hit on it is a hit on the whole train. A rail vehicle runs on two
// points of its track S apart, the path point in front and the rear point behind; cars live in
// a record pool of their own.
class cVYRTrainCar : public cVYRVehicle
{
public:
    explicit cVYRTrainCar(Uint32 unused = 0, const cKWPersistResourceKey& model = {});
    static cIKWUnknown* Create();

    // Only a request of exactly a car's size is pooled: the trains are larger.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* block, std::size_t bytes) noexcept;
    static cVYRAutomataRecordPool& GetPool();

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool OnCollision(cIVYRAutomaton* other, Uint32 contact) override;
    void EnterState(cVYRAutomatonStateRecord* state) override;
    // A car is never driven on its own.
    bool UpdateControlledState(Float32) override { return false; }
    // During a disaster a collided car lies still for at least 10 seconds.
    bool UpdateCollided(Float32 dt) override;
    bool FollowPath(Float32) override { return true; }
    // Underground cars fade as the segment shows them or not.
    void SetPath(cIVYRNetworkOccupant* piece, Uint32 key, const cVYRPathRecord* path,
                 bool keepPosition) override;
    void EndTrip() override { Dismiss(false); }
    bool IsRailAutomaton() const override { return true; }
    // Rail vehicles run on the centre line of their track.
    void UpdateLateralOffset() override { mLateralOffset = 0.0f; }
    void SetLights(bool on, bool delayed) override { cVYRVehicle::SetLights(on, delayed); }
    Uint32 GetClassID() const override { return kVYRTrainCarCID; }

    // Whom the player's drive takes over: the leader's, so a car's is its train; none alone.
    cIVYRAutomaton* GetDriveTarget() override;
    virtual bool IsTrain() const { return false; }
    bool IsUnderground() const { return mUnderground; }
    // The rear point on the track, not the body's rear.
    const Float32* GetTrackRearPoint() const { return mRearPoint; }
    void SetTrackRearPoint(const Float32 (&point)[3]);
    // The train hands its own measured speed on to its cars.
    void SetMeasuredSpeed(Float32 speed) { mMeasuredSpeed = speed; }
    // Shown on surface state 2, hidden on any other.
    void FadeForSurfaceState(Uint32 state);

    // The vehicle's record after a version of its own.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;

protected:
    ~cVYRTrainCar() override;

    bool mUnderground = false;
    Float32 mRearPoint[3] = {0.0f, 0.0f, 0.0f};
};
