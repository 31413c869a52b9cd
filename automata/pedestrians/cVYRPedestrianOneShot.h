#pragma once

#include "automata/pedestrians/cVYRPedestrian.h"

constexpr Uint32 kVYRPedestrianOneShotCID = 0xaa09dc28;

// A pedestrian of a scripted moment: it stands where it was placed, plays its animation a few
// times and fades out. It follows no route and runs no state; its record is the pedestrian's.
class cVYRPedestrianOneShot : public cVYRPedestrian
{
public:
    explicit cVYRPedestrianOneShot(Uint32 unused = 0, const cKWPersistResourceKey& model = {});
    // The automata module's create function of the class id; a loaded one is read after.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Update(Uint32 context, Float32 dt) override;
    Uint32 GetClassID() const override { return kVYRPedestrianOneShotCID; }

    // The exemplar's own range when it has two values, else the tuning's.
    void GetPlayRange(Uint8 (&range)[2]);
    Uint8 GetPlayCount() const { return mPlaysLeft; }
    void SetPlayCount(Uint8 plays) { mPlaysLeft = plays; }

protected:
    ~cVYRPedestrianOneShot() override;

    Uint8 mPlaysLeft = 5;
};

// The plays drawn from the range, both ends included; an inverted range is swapped.
Uint8 VYRDrawOneShotPlays(const Uint8 (&range)[2], cPXMersenneTwister& random);
