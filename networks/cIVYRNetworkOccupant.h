#pragma once

#include "city/cIVYROccupant.h"
#include "networks/VYRNetworkTypes.h"

constexpr Uint32 kVYRNetworkOccupantIID = 0xa821ef94;
constexpr Uint32 kVYRNetworkTunnelOccupantIID = 0x8a4bd52b;

constexpr Uint32 kVYRNetworkFlagUsable = 0x10000000;
constexpr Uint32 kVYRNetworkFlagTunnel = 0x00080000;

// One piece of a transport network, as the zones and the traffic network map ask it.
class cIVYRNetworkOccupant : public cIKWUnknown
{
public:
    virtual bool HasAllFlags(Uint32 mask) const = 0;
    virtual bool HasAnyFlag(Uint32 mask) const = 0;
    // Filed in the occupant manager.
    virtual bool IsInserted() const = 0;
    // No reference added.
    virtual cIVYROccupant* AsOccupant() = 0;
    virtual Float32 GetHeightAt(Float32 x, Float32 z) const = 0;
    virtual void GetCell(Sint32& x, Sint32& z) const = 0;
    // The cost recorded on the piece when it was built.
    virtual Sint64 GetOwnerValue() const = 0;

    // Any of the type bits of the mask.
    bool HasNetworkType(Uint32 mask) const { return HasAnyFlag(mask); }
    bool IsNetworkType(Uint32 index) const { return HasAnyFlag(VYRNetworkTypeBit(index)); }
    bool IsUsable() const { return HasAllFlags(kVYRNetworkFlagUsable); }
};

// The two ends of a tunnel know each other.
class cIVYRNetworkTunnelOccupant : public cIKWUnknown
{
public:
    // No reference added; null when never paired.
    virtual cIVYRNetworkOccupant* GetOtherEnd() const = 0;
};
