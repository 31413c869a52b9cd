#pragma once

#include "automata/base/cVYRAutomatonBase.h"

constexpr Uint32 kVYRAircraftCID = 0xc96e75dc;

// The common base of the flying automata, and the plain aircraft an aircraft template without
// a class of its own yields. It flies without paths, knows while the player flies it, carries
// the dispatch factor its manager gives it and steers by yaw in the drive state.
class cVYRAircraft : public cVYRAutomatonBase
{
public:
    static constexpr Uint16 kOwnVersion = 1;

    cVYRAircraft();
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 GetClassID() const override { return kVYRAircraftCID; }
    bool Init() override;
    void EnterState(cVYRAutomatonStateRecord* state) override;
    bool LeaveState(cVYRAutomatonStateRecord* state) override;
    // Turns the heading by the drive state's yaw step and moves along it at the current speed.
    bool UpdateControlledState(Float32 dt) override;
    // High above a random point of the city; only for a self-controlled aircraft.
    virtual bool PlaceAtRandomPosition();

    // The aircraft's version before the automaton's record; no other field is saved.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;

    bool IsPlayerControlled() const { return mPlayerControlled; }
    Float32 GetDispatchFactor() const { return mDispatchFactor; }
    void SetDispatchFactor(Float32 factor) { mDispatchFactor = factor; }

protected:
    ~cVYRAircraft() override = default;

    Float32 mDispatchFactor = 1.0f;
    bool mPlayerControlled = false;
};
