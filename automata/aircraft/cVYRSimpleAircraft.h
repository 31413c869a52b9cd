#pragma once

#include "automata/aircraft/cVYRAircraft.h"

constexpr Uint32 kVYRSimpleAircraftKindID = 0x0818f120;

// An aircraft that is shown where it was placed and never moves; it keeps the heading toward
// a random point of the city it took at Init. It saves as a plain aircraft.
class cVYRSimpleAircraft : public cVYRAircraft
{
public:
    cVYRSimpleAircraft() = default;

    // Once only: a second Init changes nothing.
    bool Init() override;
    bool Update(Uint32 context, Float32 dt) override;
    // The unit horizontal direction toward a random point of the city at from's height.
    virtual void PickRandomDirection(const Float32 (&from)[3], Float32 (&out)[3]);
    virtual Uint32 GetKindID() const { return kVYRSimpleAircraftKindID; }

    void GetHeading(Float32 (&out)[3]) const { std::copy(mHeading, mHeading + 3, out); }

protected:
    ~cVYRSimpleAircraft() override = default;

    Float32 mHeading[3] = {0.0f, 0.0f, 0.0f};
};
