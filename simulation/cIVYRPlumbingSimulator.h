#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYRZurGrid.h"
#include "resdb/VYRStreamHelpers.h"
#include "util/PXTypes.h"

class cIVYROccupant;

constexpr Uint32 kVYRPlumbingSimulatorIID = 0x47782ccc;
constexpr Uint32 kVYRPlumbingSimulatorCID = 0x0990c075;

// Posted at the end of every water cycle: data word 1 and object 2 the simulator.
constexpr Uint32 kVYRMessageWaterMapUpdated = 0x6946dc34;
// A burst pipe cuts the network at its cell: data words 1 and 2 the cell x and z.
constexpr Uint32 kVYRMessagePipeBurst = 0xea1f0dcd;

// The water of the city: which cells the pipes from the pumps, towers and bought water reach,
// the sources and their output, the pipes and their wear and the figures of the last completed
// cycle. Cells are city cells; grids are handed out without a reference.
class cIVYRPlumbingSimulator : public cIVYRCitySubsystem
{
public:
    // The published coverage value at the cell: bit 0 watered, bit 1 a water building, bit 2 a
    // water source, bit 3 a pipe; 0 outside the city.
    virtual Uint8 GetWaterValue(Sint32 x, Sint32 z) const = 0;
    virtual void GetWaterGrid(cIVYRZurGridUint8*& out) const = 0;
    virtual cIVYRZurGridUint8* GetWaterMap() const = 0;
    // A water building's cell that the water reached.
    virtual bool IsBuildingCellWatered(Sint32 x, Sint32 z) const = 0;
    virtual bool IsOccupantWatered(cIVYROccupant* occupant) const = 0;
    // 0 for an occupant that is no source.
    virtual Uint32 GetSourceOutput(cIVYROccupant* occupant) const = 0;
    // Water reaches the cell; false outside the city.
    virtual bool HasWater(Sint32 x, Sint32 z) const = 0;
    virtual Uint32 GetWaterSourceCount() const = 0;
    virtual Uint32 GetPollutedSourceCount() const = 0;
    // What the city's water sources produce.
    virtual Sint32 GetWaterProduction() const = 0;
    virtual Sint32 GetWaterConsumption() const = 0;
    virtual Sint32 GetWaterImported() const = 0;
    virtual Sint32 GetWaterExported() const = 0;
    virtual Uint32 GetPipeCount() const = 0;
    virtual Uint32 GetDistressedPipeCount() const = 0;
    virtual Uint32 GetBurstPipeCount() const = 0;
    virtual Uint32 GetWateredBuildingCount() const = 0;
    virtual Uint32 GetUnwateredBuildingCount() const = 0;
    // What the city's buildings ask for.
    virtual Sint32 GetWaterDemand() const = 0;
    // False for an occupant that is no source; each output that is not null is written.
    virtual bool GetSourceInfo(cIVYROccupant* occupant, Uint32* output, Uint32* rated,
                               Float32* factor, bool* shutDown, Uint32* delivered) const = 0;
    // The output factor of the building's wear; false without a wear or its curve.
    virtual bool GetSourceAgeEfficiency(cIVYROccupant* occupant, Float32& factor) const = 0;
    virtual bool GetBuildingUpkeep(cIVYROccupant* occupant, Sint64& amount) const = 0;
    // The least funded source with its funding fraction and the most worn with its wear in
    // percent of its life, each with a reference; a category without one is left as it was.
    virtual void GetWorstSources(cIVYROccupant** lowestFunded, Float32& lowestFunding,
                                 cIVYROccupant** mostWorn, Sint32& wearPercent) const = 0;
    // Appends every source, with a reference, in the order they were inserted.
    virtual void GetWaterSources(cVYROccupantRefList& list) const = 0;
};
