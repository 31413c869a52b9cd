/*
 * Gives code under test a pollution simulator with no grids, no facilities and no landfill. The
 * class has no data of its own: setters drop their arguments and getters return constants, so
 * nothing written through it can be read back.
 */
#pragma once

// A pollution simulator that answers nothing; a test overrides what it asks.

#include "simulation/cIVYRPollutionSimulator.h"
#include "tests/city/ZoneFixture.h"

// Each method is marked override, so a changed signature in cIVYRPollutionSimulator, constness
// included, is a compile error here and not a new method that nobody calls.
class cPollutionStandIn : public cStandIn<cIVYRPollutionSimulator>
{
public:
    // Null and not an empty grid: a test whose subject reads cells through this pointer has to
    // supply a grid of its own.
    cIVYRZurGridSint16* GetPollutionGrid(Uint32) override { return nullptr; }
    Sint16 GetEmissionValue(Uint32, Sint32, Sint32) override { return 0; }
    // This and the next two write 0, so the caller's variable has a value afterwards whatever it
    // held before.
    void GetAirPollution(Sint32, Sint32, Sint32& out) const override { out = 0; }
    void GetWaterPollution(Sint32, Sint32, Sint32& out) const override { out = 0; }
    void GetGarbage(Sint32, Sint32, Sint32& out) const override { out = 0; }
    Uint32 GetAirAverage() const override { return 0; }
    Uint32 GetWaterAverage() const override { return 0; }
    Uint16 GetGarbageAverage() const override { return 0; }
    bool IsAirPolluted(Sint32, Sint32) const override { return false; }
    bool IsWaterPolluted(Sint32, Sint32) const override { return false; }
    bool IsGarbageOverThreshold(Sint32, Sint32) const override { return false; }
    bool IsRadioactive(Sint32, Sint32) const override { return false; }
    // The three searches for the highest cell leave position and value as the caller set them, so
    // a caller has to initialise them before reading them.
    void GetHighestAir(Uint16&, Uint16&, Uint32&) const override {}
    void GetHighestWater(Uint16&, Uint16&, Uint32&) const override {}
    void GetHighestGarbage(Uint16&, Uint16&, Uint32&) const override {}
    Sint32 GetLandfillContent() override { return 0; }
    Uint32 GetMaxGarbageValue() const override { return 0; }
    Sint32 GetLandfillCapacity() const override { return 0; }
    bool HasUncollectedGarbage() const override { return false; }
    Uint32 GetUncollectedGarbage() const override { return 0; }
    void SetRadiationEmission(Sint32, Sint32, Uint8) override {}
    void SetAirPollution(Sint32, Sint32, Sint16) override {}
    void SetWaterPollution(Sint32, Sint32, Sint16) override {}
    void SetGarbage(Sint32, Sint32, Uint16) override {}
    void AddToLandfill(Sint32) override {}
    void SetLandfillCapacity(Sint32) override {}
    Uint32 GetIncineratorCapacity() const override { return 0; }
    Uint32 GetWasteToEnergyCapacity() const override { return 0; }
    // Null, since there is no array here that a caller could read or write through.
    Float32* GetRecyclingEffect() override { return nullptr; }
    Uint64 GetOverflowLastMonth() const override { return 0; }
    Sint64 GetLastMonthProduced() const override { return 0; }
    Sint64 GetLastMonthImported() const override { return 0; }
    Sint64 GetLastMonthExported() const override { return 0; }
    Sint64 GetLastMonthRecycled() const override { return 0; }
    Sint64 GetLastMonthIncinerated() const override { return 0; }
    Sint64 GetLastMonthToEnergy() const override { return 0; }
    Sint64 GetLastMonthLandfilled() const override { return 0; }
    Uint32 GetIncineratorCount() const override { return 0; }
    Uint32 GetWasteToEnergyCount() const override { return 0; }
    Uint32 GetRecyclingCenterCount() const override { return 0; }
    Uint32 GetWaterTreatmentCount() const override { return 0; }
    void GetDisposalFacilities(cVYROccupantRefList&) const override {}
    Sint32 GetFacilityValue(cIVYROccupant*) const override { return 0; }
    Float32 GetGarbageDisplayScale() const override { return 0.0f; }
    bool IsLandfillCellFilled(Sint32, Sint32) const override { return false; }
    void MarkLandfillCell(Sint32, Sint32, bool) override {}
    void AddToLandfilled(Sint32) override {}
    // The bool queries from here on report failure and leave the out parameter alone. The
    // simulator itself writes a neutral value on failure, such as 1.0 for the age factor, so code
    // that ignores the result behaves differently with this class.
    bool GetFacilityUint32(Uint32, cIVYROccupant*, Uint32&) const override { return false; }
    bool GetEffectiveCapacity(Uint32, cIVYROccupant*, Uint32&) const override { return false; }
    void GetRecyclingReductionValue(cIVYROccupant*, Float32&) const override {}
    bool GetRecyclingReduction(cIVYROccupant*, Float32&) const override { return false; }
    bool GetAgeFactor(cIVYROccupant*, Float32&) const override { return false; }
    bool GetCapacityFactor(cIVYROccupant*, Float32&) const override { return false; }
    // With no return value and an untouched out parameter, the caller sees its own starting value
    // as the answer.
    void GetIncineratorUsed(cIVYROccupant*, Uint32&) const override {}
    void GetWasteToEnergyUsed(cIVYROccupant*, Uint32&) const override {}
    void GetIncineratorCapacityOf(cIVYROccupant*, Uint32&) const override {}
    void GetWasteToEnergyCapacityOf(cIVYROccupant*, Uint32&) const override {}
    void GetWaterTreatmentRawCapacity(cIVYROccupant*, Uint32&) const override {}
    void GetWaterTreatmentCapacityOf(cIVYROccupant*, Uint32&) const override {}
    void GetWaterTreated(cIVYROccupant*, Uint32&) const override {}
    bool GetAgedMonthlyCost(cIVYROccupant*, Sint64&) const override { return false; }
    // The first parameter is a reference to an array of exactly three floats; a pointer or an
    // array of another length does not bind to it.
    void AddRadiation(const Float32 (&)[3], Float32, Float32) override {}
    Uint32 GetTuningValueA() const override { return 0; }
    Uint32 GetTuningValueB() const override { return 0; }
    Uint32 GetTuningValueC() const override { return 0; }
    Uint32 GetTuningValueD() const override { return 0; }
};
