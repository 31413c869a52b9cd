#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYRZurGrid.h"
#include "resdb/VYRStreamHelpers.h"

class cIVYROccupant;

constexpr Uint32 kVYRPollutionSimulatorIID = 0x877181ec;
constexpr Uint32 kVYRPollutionSimulatorCID = 0x8990c065;

// The kinds of pollution grid.
constexpr Uint32 kVYRPollutionKindCount = 4;

// A map of the kind changed; posted at the end of the scan cycle in which it did, the radiation
// one also after every AddRadiation. No data.
constexpr Uint32 kVYRMessagePollutionRadiationChange = 0xda6dd35d;
constexpr Uint32 kVYRMessagePollutionAirChange = 0xfa6dd0bb;
constexpr Uint32 kVYRMessagePollutionWaterChange = 0x5a6dd1aa;
constexpr Uint32 kVYRMessagePollutionGarbageChange = 0xda6dd2cb;

// The pollution over the city: the four kinds 0 air, 1 water, 2 garbage and 3 radiation, the
// waste economy that collects and disposes of the garbage, and its disposal facilities. Cells
// are city cells; outputs are written before the result, and a cell outside the city reads 0.
class cIVYRPollutionSimulator : public cIVYRCitySubsystem
{
public:
    // The grid of the kind, no reference added: kinds 0 to 2 the pollution grids, 3 the
    // radiation emission grid; null for another kind.
    virtual cIVYRZurGridSint16* GetPollutionGrid(Uint32 kind) = 0;
    // What the sources of the kind emit at the cell; a negative sum reads 0.
    virtual Sint16 GetEmissionValue(Uint32 kind, Sint32 x, Sint32 z) = 0;
    virtual void GetAirPollution(Sint32 x, Sint32 z, Sint32& out) const = 0;
    virtual void GetWaterPollution(Sint32 x, Sint32 z, Sint32& out) const = 0;
    // The garbage lying in the cell, 0 to 32767.
    virtual void GetGarbage(Sint32 x, Sint32 z, Sint32& out) const = 0;
    // The averages over the zoned cells of the last scan cycle.
    virtual Uint32 GetAirAverage() const = 0;
    virtual Uint32 GetWaterAverage() const = 0;
    virtual Uint16 GetGarbageAverage() const = 0;
    virtual bool IsAirPolluted(Sint32 x, Sint32 z) const = 0;
    virtual bool IsWaterPolluted(Sint32 x, Sint32 z) const = 0;
    virtual bool IsGarbageOverThreshold(Sint32 x, Sint32 z) const = 0;
    virtual bool IsRadioactive(Sint32 x, Sint32 z) const = 0;
    // The centre cell and average of the worst 8 x 8 block.
    virtual void GetHighestAir(Uint16& x, Uint16& z, Uint32& value) const = 0;
    virtual void GetHighestWater(Uint16& x, Uint16& z, Uint32& value) const = 0;
    virtual void GetHighestGarbage(Uint16& x, Uint16& z, Uint32& value) const = 0;

    // The garbage held in landfills; a negative content is reset to 0 first.
    virtual Sint32 GetLandfillContent() = 0;
    virtual Uint32 GetMaxGarbageValue() const = 0;
    virtual Sint32 GetLandfillCapacity() const = 0;
    virtual bool HasUncollectedGarbage() const = 0;
    virtual Uint32 GetUncollectedGarbage() const = 0;
    virtual void SetRadiationEmission(Sint32 x, Sint32 z, Uint8 value) = 0;
    virtual void SetAirPollution(Sint32 x, Sint32 z, Sint16 value) = 0;
    virtual void SetWaterPollution(Sint32 x, Sint32 z, Sint16 value) = 0;
    // Bits 0 to 14 of the value; the cell keeps its filled-landfill mark.
    virtual void SetGarbage(Sint32 x, Sint32 z, Uint16 value) = 0;
    // Stays within 0 and the largest Sint32.
    virtual void AddToLandfill(Sint32 delta) = 0;
    virtual void SetLandfillCapacity(Sint32 capacity) = 0;

    // The summed effective capacities of the disposal facilities, a day's worth.
    virtual Uint32 GetIncineratorCapacity() const = 0;
    virtual Uint32 GetWasteToEnergyCapacity() const = 0;
    // The share of new garbage recycled.
    virtual Float32* GetRecyclingEffect() = 0;
    // The month just closed.
    virtual Uint64 GetOverflowLastMonth() const = 0;
    virtual Sint64 GetLastMonthProduced() const = 0;
    virtual Sint64 GetLastMonthImported() const = 0;
    virtual Sint64 GetLastMonthExported() const = 0;
    virtual Sint64 GetLastMonthRecycled() const = 0;
    virtual Sint64 GetLastMonthIncinerated() const = 0;
    virtual Sint64 GetLastMonthToEnergy() const = 0;
    virtual Sint64 GetLastMonthLandfilled() const = 0;
    virtual Uint32 GetIncineratorCount() const = 0;
    virtual Uint32 GetWasteToEnergyCount() const = 0;
    virtual Uint32 GetRecyclingCenterCount() const = 0;
    virtual Uint32 GetWaterTreatmentCount() const = 0;
    // Appends the incinerators, the waste-to-energy plants and the recycling centres.
    virtual void GetDisposalFacilities(cVYROccupantRefList& out) const = 0;
    virtual Sint32 GetFacilityValue(cIVYROccupant* occupant) const = 0;
    virtual Float32 GetGarbageDisplayScale() const = 0;
    virtual bool IsLandfillCellFilled(Sint32 x, Sint32 z) const = 0;
    // Only a landfill cell takes the mark.
    virtual void MarkLandfillCell(Sint32 x, Sint32 z, bool mark) = 0;
    virtual void AddToLandfilled(Sint32 delta) = 0;

    // The facility readers; each false where the occupant lacks what it reads.
    virtual bool GetFacilityUint32(Uint32 property, cIVYROccupant* occupant, Uint32& out) const = 0;
    // The capacity property scaled by power, funding and age.
    virtual bool GetEffectiveCapacity(Uint32 property, cIVYROccupant* occupant,
                                      Uint32& out) const = 0;
    virtual void GetRecyclingReductionValue(cIVYROccupant* occupant, Float32& out) const = 0;
    virtual bool GetRecyclingReduction(cIVYROccupant* occupant, Float32& out) const = 0;
    virtual bool GetAgeFactor(cIVYROccupant* occupant, Float32& out) const = 0;
    virtual bool GetCapacityFactor(cIVYROccupant* occupant, Float32& out) const = 0;
    virtual void GetIncineratorUsed(cIVYROccupant* occupant, Uint32& out) const = 0;
    virtual void GetWasteToEnergyUsed(cIVYROccupant* occupant, Uint32& out) const = 0;
    virtual void GetIncineratorCapacityOf(cIVYROccupant* occupant, Uint32& out) const = 0;
    virtual void GetWasteToEnergyCapacityOf(cIVYROccupant* occupant, Uint32& out) const = 0;
    virtual void GetWaterTreatmentRawCapacity(cIVYROccupant* occupant, Uint32& out) const = 0;
    virtual void GetWaterTreatmentCapacityOf(cIVYROccupant* occupant, Uint32& out) const = 0;
    virtual void GetWaterTreated(cIVYROccupant* occupant, Uint32& out) const = 0;
    // The facility's monthly cost aged by its wear; false without the cost, the wear or the
    // curve.
    virtual bool GetAgedMonthlyCost(cIVYROccupant* occupant, Sint64& out) const = 0;

    // Spreads radiation from the world position over the radius, the centre value falling to 0
    // at its edge.
    virtual void AddRadiation(const Float32 (&position)[3], Float32 centreValue,
                              Float32 radius) = 0;
    // Four tuning values the advisors read.
    virtual Uint32 GetTuningValueA() const = 0;
    virtual Uint32 GetTuningValueB() const = 0;
    virtual Uint32 GetTuningValueC() const = 0;
    virtual Uint32 GetTuningValueD() const = 0;
};
