#pragma once

#include "util/PXTypes.h"
#include "util/cIKWUnknown.h"

class cIVYRRegionalCity;

constexpr Uint32 kVYRNeighborDealCID = 0x2a134f42;
constexpr Uint32 kVYRNeighborDealIID = 0x0773fef1;

// The deal types: three resources, each bought (the even type) or sold (the odd one).
constexpr Uint32 kVYRNeighborDealFirstType = 0x4773ffe0;
constexpr Uint32 kVYRNeighborDealLastType = 0x4773ffe5;
constexpr Uint32 kNeighborDealBuyPower = 0x4773ffe0;
constexpr Uint32 kNeighborDealSellPower = 0x4773ffe1;
// The deal's flag that this city cannot supply or absorb all of it.
constexpr Uint32 kVYRNeighborDealFlagOverCapacity = 0x20;
// The deal's flag that marks it as read from a save.
constexpr Uint32 kVYRNeighborDealFlagStored = 0x80;

// A deal between two cities of the region: its two end points (region cells), its type and
// amount, and the regional city on the other side. Saved through its serialisable interface.
class cIVYRNeighborDeal : public cIKWUnknown
{
public:
    virtual void GetFirstEndPoint(Sint32& x, Sint32& z) const = 0;
    virtual void SetFirstEndPoint(Sint32 x, Sint32 z) = 0;
    virtual void GetSecondEndPoint(Sint32& x, Sint32& z) const = 0;
    virtual void SetSecondEndPoint(Sint32 x, Sint32 z) = 0;
    // Without a reference; null when there is none.
    virtual cIVYRRegionalCity* GetOtherParty() const = 0;
    virtual Uint32 GetDealType() const = 0;
    virtual Sint64 GetAmount() const = 0;
    virtual void SetFlag(Uint32 flag, bool value) = 0;
    virtual bool TestFlag(Uint32 flag) const = 0;
    // The amount traded per month, and how much of it the utility simulators moved so far.
    virtual Sint32 GetQuantity() const { return 0; }
    virtual Sint32 GetDelivered() const { return 0; }
    virtual void SetDelivered(Sint32) {}
};
