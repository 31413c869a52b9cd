#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYRZurGrid.h"
#include "resdb/VYRStreamHelpers.h"
#include "util/PXTypes.h"

#include <vector>

class cIVYROccupant;

constexpr Uint32 kVYRPowerSimulatorIID = 0xe9e7bff5;
constexpr Uint32 kVYRPowerSimulatorCID = 0x0990c005;

// Posted once for every 8 x 8 block of cells whose power changed: data words 1 to 4 the block's
// x1, z1, x2, z2.
constexpr Uint32 kMessageTractPowerChanged = 0x8a07ae00;
// Posted after those when any block changed; no data.
constexpr Uint32 kMessageTypePowerMapChanged = 0x6a07c2ee;
// A plant ended its life releasing radiation: object 2 the plant.
constexpr Uint32 kVYRMessagePowerPlantFailure = 0xaa552f77;

// The plant types 0..9 index every per-type figure.
constexpr Uint32 kVYRPowerPlantTypeCount = 10;

// Three tuning values the advisors read.
struct sVYRPowerReportThresholds
{
    Float32 first = 0.5f;
    Sint32 second = 10;
    Float32 third = 0.9f;
};

// The demand recorded at each consumer's centre cell, rows by x, each over z; read signed.
using cVYRPowerDemandRows = std::vector<std::vector<Uint16>>;

// Which cells of the city have electric power, the plants and poles that bring it and the
// figures of the last cycle. Cells are city cells; occupants handed out carry a reference only
// where stated.
class cIVYRPowerSimulator : public cIVYRCitySubsystem
{
public:
    virtual void WorldToCell(Float32 x, Float32 z, Sint32& cellX, Sint32& cellZ) const = 0;
    // The cell's lower corner.
    virtual void CellToWorld(Sint32 cellX, Sint32 cellZ, Float32& x, Float32& z) const = 0;
    // The power grid has the city's cells: both copy the cell.
    virtual void CellToGridCell(Sint32 x, Sint32 z, Sint32& gridX, Sint32& gridZ) const = 0;
    virtual void GridCellToCell(Sint32 x, Sint32 z, Sint32& cellX, Sint32& cellZ) const = 0;
    // The plants' output over the last twelve cycles, of all types or of one (0 outside 0..9).
    virtual Sint32 GetRecentOutput() const = 0;
    virtual Sint32 GetRecentOutputOfType(Uint32 type) const = 0;
    // The consumption of every consumer building the simulator knows.
    virtual Sint32 GetTotalDemand() const = 0;
    // The figures published at the end of the last cycle.
    virtual Sint32 GetCapacity() const = 0;
    virtual Sint32 GetImported() const = 0;
    virtual Sint32 GetExported() const = 0;
    virtual Sint32 GetNetworkDemand() const = 0;
    // 0 outside the city.
    virtual Sint32 GetDemandAt(Sint32 x, Sint32 z) const = 0;
    virtual Sint32 GetDraw() const = 0;
    virtual void GetDemandArray(const cVYRPowerDemandRows*& out) const = 0;
    // The same answer as the constant IsPoweredAt below.
    virtual bool IsPoweredAt(Sint32 x, Sint32 z) = 0;
    // Without a reference.
    virtual void GetPowerGridOut(cIVYRZurGridUint8*& out) const = 0;
    virtual Sint32 GetUnpoweredConsumerCount() const = 0;
    virtual Sint32 GetPoweredConsumerCellCount() const = 0;
    // 0 outside 0..9.
    virtual Sint32 GetPlantCountOfType(Uint32 type) const = 0;
    virtual Sint32 GetPlantCount() const = 0;
    // Appends every plant, with a reference, in the order the plants were inserted.
    virtual void GetPowerPlants(cVYROccupantRefList& list) const = 0;
    virtual Uint32 GetPoleCount() const = 0;
    // The counts of the last monthly plant review.
    virtual Sint32 GetOverloadedPlantCount() const = 0;
    virtual Sint32 GetAgingPlantCount() const = 0;
    virtual Sint32 GetOldPlantCount() const = 0;
    // The least funded plant with its funding fraction and the most worn with its wear in
    // percent of its life; an out plant that is null is not asked for, and nothing is written
    // for a plant that is not found. Plants are written with a reference.
    virtual void GetWorstPlants(cIVYROccupant** leastFunded, Float32& funding,
                                cIVYROccupant** oldest, Sint32& agePercent) = 0;
    // Through the occupant's lot: false without one, true when the lot is powered or needs none.
    virtual bool IsOccupantPowered(cIVYROccupant* occupant) const = 0;
    // False when the occupant has no consumption.
    virtual bool GetConsumption(cIVYROccupant* occupant, Uint32& out) const = 0;
    // False for an occupant that is no plant; else its effective capacity and its output.
    virtual bool GetCapacityAndOutput(cIVYROccupant* occupant, Sint32& capacity,
                                      Sint32& output) const = 0;
    virtual bool GetRatedCapacity(cIVYROccupant* occupant, Uint32& out) const = 0;
    // Without a reference.
    virtual cIVYRZurGridUint8* GetPowerGrid() = 0;
    virtual const cIVYRZurGridUint8* GetPowerGrid() const = 0;
    // Powered in the last completed cycle; false outside the city.
    virtual bool IsPoweredAt(Sint32 x, Sint32 z) const = 0;
    virtual bool IsConductorAt(Sint32 x, Sint32 z) const = 0;
    // Power workers never strike: false, and a chance of 0.
    virtual bool IsOnStrike() const = 0;
    virtual void GetStrikeChance(Float32& out) const = 0;
    // Empty slots; both answer false.
    virtual bool ReservedQueryA() const = 0;
    virtual bool ReservedQueryB() const = 0;
    virtual Sint32 GetReferenceDay() const = 0;
    // -1 while there is no reference day.
    virtual Sint32 GetDaysSinceReference() const = 0;
    // Both write into out and answer its address.
    virtual Float32* GetPlantEfficiency(Float32& out, cIVYROccupant* plant) const = 0;
    virtual Float32* GetPlantAgeFactor(Float32& out, cIVYROccupant* plant) const = 0;
    virtual const sVYRPowerReportThresholds* GetReportThresholds() const = 0;
    // The power department's funding fraction; null without the department.
    virtual const Float32* GetDepartmentFunding() const = 0;
    // The plant's budget item of the power purpose: false without one.
    virtual bool GetPlantUpkeep(cIVYROccupant* plant, Sint64& out) const = 0;
    virtual bool GetPlantFunding(cIVYROccupant* plant, Float32& out) const = 0;
    virtual bool SetPlantFunding(cIVYROccupant* plant, const Float32* funding) = 0;
};
