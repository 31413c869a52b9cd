#pragma once

#include "util/PXTypes.h"
#include "util/cIKWUnknown.h"

class cIPXDate;
class cIVYRRegionalCity;

constexpr Uint32 kVYRNeighborDealCID = 0x2a134f42;
constexpr Uint32 kVYRNeighborDealIID = 0x0773fef1;

// The deal types: three resources, each bought (the even type, this city pays) or sold (the odd
// one, the partner pays). For garbage the city that takes it sells.
constexpr Uint32 kNeighborDealBuyPower = 0x4773ffe0;
constexpr Uint32 kNeighborDealSellPower = 0x4773ffe1;
constexpr Uint32 kNeighborDealBuyWater = 0x4773ffe2;
constexpr Uint32 kNeighborDealSellWater = 0x4773ffe3;
constexpr Uint32 kNeighborDealExportGarbage = 0x4773ffe4;
constexpr Uint32 kNeighborDealImportGarbage = 0x4773ffe5;
constexpr Uint32 kVYRNeighborDealFirstType = kNeighborDealBuyPower;
constexpr Uint32 kVYRNeighborDealLastType = kNeighborDealImportGarbage;

constexpr bool VYRIsNeighborDealType(Uint32 type)
{
    return type >= kVYRNeighborDealFirstType && type <= kVYRNeighborDealLastType;
}
constexpr bool VYRIsBuyingDealType(Uint32 type)
{
    return VYRIsNeighborDealType(type) && (type - kVYRNeighborDealFirstType) % 2 == 0;
}
// 1 power, 2 water, 3 garbage; 0 for another type.
constexpr Uint32 VYRDealResourceKind(Uint32 type)
{
    return VYRIsNeighborDealType(type) ? (type - kVYRNeighborDealFirstType) / 2 + 1 : 0;
}
// The same deal seen from the other city.
constexpr Uint32 VYRReversedDealType(Uint32 type)
{
    return VYRIsNeighborDealType(type) ? type ^ 1u : type;
}

// The flag word of a deal.
constexpr Uint32 kVYRDealProposed = 0x001;
constexpr Uint32 kVYRDealActive = 0x002;
constexpr Uint32 kVYRDealCancelled = 0x004;
constexpr Uint32 kVYRDealNoConnection = 0x008;
constexpr Uint32 kVYRDealNoFunds = 0x010;
constexpr Uint32 kVYRDealOverCapacity = 0x020;
constexpr Uint32 kVYRDealRenewalDue = 0x040;
// Not in a live list: it posts no changes and evaluations pass it by. A deal read from a save
// carries it.
constexpr Uint32 kVYRDealDetached = 0x080;
// A problem was seen; problems are not recorded while it is set.
constexpr Uint32 kVYRDealGrace = 0x100;
// Grace is over; a problem now ends the deal.
constexpr Uint32 kVYRDealProbation = 0x200;
constexpr Uint32 kVYRDealProblems = kVYRDealNoConnection | kVYRDealNoFunds | kVYRDealOverCapacity;

// Data word 1 of kVYRMessageNeighborDealChanged.
enum eVYRDealChange : Uint32
{
    kVYRDealChanged = 0,
    kVYRDealActivated = 1,
    kVYRDealDropped = 2,
    kVYRDealEndedNoConnection = 3,
    kVYRDealEndedNoFunds = 4,
    kVYRDealEndedOverCapacity = 5,
    kVYRDealRenewalDueChange = 6,
    kVYRDealRenewed = 7,
    kVYRDealEvaluateAgain = 8,
};

// A monthly contract between this city and a neighbour: what is traded, how much and for how
// much money a month, its term, and the flag word that carries it from proposed to ended. The
// same deal seen from the partner has the two tiles swapped and the type reversed. Values A to D
// are kept for other subsystems; B and D are neither copied nor saved.
class cIVYRNeighborDeal : public cIKWUnknown
{
public:
    virtual void SetOwnTile(Sint32 x, Sint32 z) = 0;
    virtual void GetOwnTile(Sint32& x, Sint32& z) const = 0;
    virtual void SetPartnerTile(Sint32 x, Sint32 z) = 0;
    virtual void GetPartnerTile(Sint32& x, Sint32& z) const = 0;
    // The regional city at the partner tile, without a reference; null without one.
    virtual cIVYRRegionalCity* GetPartnerCity() const = 0;
    virtual Uint32 GetDealType() const = 0;
    virtual void SetDealType(Uint32 type) = 0;
    // The amount traded a month.
    virtual Sint32 GetQuantity() const = 0;
    virtual void SetQuantity(Sint32 quantity) = 0;
    virtual Sint32 GetValueC() const = 0;
    virtual void SetValueC(Sint32 value) = 0;
    virtual Sint32 GetValueD() const = 0;
    virtual void SetValueD(Sint32 value) = 0;
    virtual Sint32 GetValueA() const = 0;
    virtual void SetValueA(Sint32 value) = 0;
    virtual Sint32 GetValueB() const = 0;
    virtual void SetValueB(Sint32 value) = 0;
    // What the utility simulators moved so far.
    virtual Sint32 GetDelivered() const = 0;
    virtual void SetDelivered(Sint32 delivered) = 0;
    // The money a month.
    virtual Sint64 GetMonthlyAmount() const = 0;
    virtual void RecomputeMonthlyAmount() = 0;
    virtual void GetStartDate(cIPXDate& out) const = 0;
    virtual void SetStartDate(const cIPXDate& date) = 0;
    virtual void GetEndDate(cIPXDate& out) const = 0;
    virtual void SetEndDate(const cIPXDate& date) = 0;
    virtual void GetLastUpdateDate(cIPXDate& out) const = 0;
    virtual void SetLastUpdateDate(const cIPXDate& date) = 0;
    virtual void GetNoticeDate(cIPXDate& out) const = 0;
    virtual void SetNoticeDate(const cIPXDate& date) = 0;
    virtual void CopyFrom(const cIVYRNeighborDeal* other) = 0;
    // Sets the problems it finds: a buyer without the funds, a partner out of reach.
    virtual void Validate() = 0;
    virtual void Cancel() = 0;
    virtual bool Activate() = 0;
    virtual Uint32 GetFlags() const = 0;
    virtual bool SetFlags(Uint32 mask, bool on) = 0;
    virtual bool HasAllFlags(Uint32 mask) const = 0;
    virtual bool HasAnyFlag(Uint32 mask) const = 0;
    // A new deal, one reference, as the city at the partner tile sees this one.
    virtual bool CreateMirror(cIVYRNeighborDeal** out, bool detached) = 0;
    // What a deals dialog works with while it is open: the quantity per choice, per choice of
    // the coarse part of the list (0 without one), and the quantity and step chosen but not yet
    // applied. Neither copied nor saved.
    virtual Sint32 GetQuantityStep() const = 0;
    virtual void SetQuantityStep(Sint32 step) = 0;
    virtual Sint32 GetLargeStep() const = 0;
    virtual void SetLargeStep(Sint32 step) = 0;
    virtual Sint32 GetPendingQuantity() const = 0;
    virtual void SetPendingQuantity(Sint32 quantity) = 0;
    virtual Sint32 GetPendingStep() const = 0;
    virtual void SetPendingStep(Sint32 step) = 0;

    // The names the region knows it by: the first end point is the own tile.
    void GetFirstEndPoint(Sint32& x, Sint32& z) const { GetOwnTile(x, z); }
    void SetFirstEndPoint(Sint32 x, Sint32 z) { SetOwnTile(x, z); }
    void GetSecondEndPoint(Sint32& x, Sint32& z) const { GetPartnerTile(x, z); }
    void SetSecondEndPoint(Sint32 x, Sint32 z) { SetPartnerTile(x, z); }
    cIVYRRegionalCity* GetOtherParty() const { return GetPartnerCity(); }
    Sint64 GetAmount() const { return GetQuantity(); }
    // The names the advisors know it by: the partner city, the type and the money a month.
    cIVYRRegionalCity* GetNeighborCity() const { return GetPartnerCity(); }
    Uint32 GetDealKind() const { return GetDealType(); }
    Sint64 GetCost() const { return GetMonthlyAmount(); }
    // The name the deals dialog knows it by: a proposed deal taken up.
    bool Accept() { return Activate(); }
    void SetFlag(Uint32 flag, bool value) { SetFlags(flag, value); }
    bool TestFlag(Uint32 flag) const { return HasAnyFlag(flag); }
};
