#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYRZurGrid.h"
#include "util/PXTypes.h"

#include <list>
#include <vector>

class cIKWPropertyHolder;
class cIVYRLot;
class cIVYRLotListIterator;
class cIVYROccupant;
class cIVYRTrafficPathFinder;
class cPXRectBitGrid;

constexpr Uint32 kVYRTrafficSimulatorIID = 0x68027f37;
constexpr Uint32 kVYRTrafficSimulatorCID = 0x6990c1aa;
constexpr Uint32 kVYRTrafficSimulatorKind = 0x88027f0d;

// The four transit strike messages; data word 1 and object 2 are the simulator.
constexpr Uint32 kMsgTransitStrikeCalledOff = 0x69247dc3;
constexpr Uint32 kMsgTransitStrikeBegin = 0x69247dc4;
constexpr Uint32 kMsgTransitStrikeFinished = 0x69247dc5;
constexpr Uint32 kMsgTransitStrikeThreatened = 0x69247dc6;

// The capacity property of a lot, a neighbour connection or a border holder: capacities of kinds
// 0..3, the amounts in use, then the amounts used in the last pass; Uint16 or Uint32 elements.
constexpr Uint32 kVYRLotCapacityProperty = 0x8a0b4100;
constexpr Uint32 kVYRLotCapacityCount = 12;

// Congestion of the cells of one network type: average ratio, cells above 1.0, the worst cell.
struct sVYRNetworkCongestion
{
    Float32 average = 0.0f;
    Uint32 congestedCells = 0;
    Sint32 worstX = 0;
    Sint32 worstZ = 0;
    Float32 worstRatio = 0.0f;
};

// Load of the traffic lots' cells of one transfer category: the least loaded cell.
struct sVYRLotCategoryLoad
{
    Uint16 cells = 0;
    Float32 average = 0.0f;
    Sint32 worstX = 0;
    Sint32 worstZ = 0;
    Float32 worstRatio = 0.0f;
};

// The traffic statistics of a finished pass.
struct sVYRTripStatistics
{
    sVYRNetworkCongestion networkType[13];
    sVYRNetworkCongestion bridge;
    Uint16 tileCount[13] = {};
    Uint16 bridgeTileCount = 0;
    Uint16 publishedDamagedRoadCount = 0;
    sVYRLotCategoryLoad lotCategory[12];
    Float32 roadFunding = 0.0f;
    Float32 transitFunding = 0.0f;
    Uint8 transitStrikeActive = 0;
    Float32 transitStrikeChance = 0.0f;
    Uint8 kind3TimeIndex = 0;
    Uint32 ferryPassengers = 0;
};

// One cell's counts of one travel type and trip direction: turns by entry edge x 4 + exit edge.
struct sVYRCellModeRecord
{
    Uint16 publishedTurns[16] = {};
    Uint16 publishedTotal = 0;
    Uint16 turns[16] = {};
};

// What a transit stop shows: capacity in use and in all, load ratio, last load, budget amount.
struct sVYRTransitStopInfo
{
    Uint32 effectiveCapacity = 0;
    Uint32 capacity = 0;
    Float32 loadRatio = 0.0f;
    Uint32 lastLoad = 0;
    Uint32 budgetAmount = 0;
};

// A route as a byte encoding of its cells.
using cVYRTrafficPathRecord = std::vector<Uint8>;
// Occupants listed with a reference for the caller; emptying the list releases nothing.
using cVYRTrafficLotOccupantList = std::list<cIVYROccupant*>;
using cVYRFerryRouteList = std::list<cVYRTrafficPathRecord>;

// Posted when the ferry services change; listeners read them again with GetFerryServices.
constexpr Uint32 kVYRMessageFerryRoutesChanged = 0x2c06ba82;

// A ferry route that carried travellers in the last cycle: between two terminals, or from a
// terminal to a water neighbour connection (a landing). The lots are borrowed from the zone
// developer, which keeps them.
struct sVYRFerryService
{
    cIVYRLot* originLot = nullptr;
    cIVYRLot* targetLot = nullptr;
    Uint32 kind = 0;
    Sint16 outboundCount = 0;
    Sint16 reverseOutboundCount = 0;
    Sint16 returnCount = 0;
    Sint16 reverseReturnCount = 0;
    Uint8 isLanding = 0;
    Sint16 connX = -2;
    Sint16 connZ = -2;
    cVYRTrafficPathRecord route;
    cVYRTrafficPathRecord reverseRoute;
};
using cVYRFerryServiceList = std::list<sVYRFerryService>;

// Inclusive cell rectangle {x0, z0, x1, z1}.
struct sVYRTrafficCellRect
{
    Sint32 x0 = 0;
    Sint32 z0 = 0;
    Sint32 x1 = 0;
    Sint32 z1 = 0;
};

// The traffic simulator: the city's traffic grids, the per-cell travel data, lot capacities,
// the transit budget and strikes, and the queries other subsystems make of traffic. The
// operations keep the order of the traffic simulator's table; the ones after it are those the
// lots, the developers and the simulators call by their own names.
class cIVYRTrafficSimulator : public cIVYRCitySubsystem
{
public:
    virtual Uint32 GetSimulatorKind() const = 0;
    virtual bool CreatePathFinder(cIVYRTrafficPathFinder** out) = 0;
    virtual bool SetupPathFinderForOccupant(cIVYRTrafficPathFinder*, cIVYROccupant*) = 0;
    // The grids carry no new reference.
    virtual cIVYRZurGridUint8* GetTrafficVolumeByteGrid() const = 0;
    virtual cIVYRZurGridUint8* GetCoarseGridA() const = 0;
    virtual cIVYRZurGridUint8* GetCongestionByteGrid() const = 0;
    virtual Float32 GetCellActivity(Sint32, Sint32) const = 0;
    // A shared record of zeros when the cell has none.
    virtual const sVYRCellModeRecord& GetCellModeRecord(Sint32, Sint32, Uint32, bool) const = 0;
    virtual cIVYRZurGridUint8* GetCommuteTimeGrid() const = 0;
    virtual Float32 GetMaxCommuteTime() const = 0;
    virtual Float32 GetQueryValueB() const = 0;
    virtual bool IsCellPairFlagged(Uint8, Uint8) const = 0;
    virtual bool IsCellBlockedByDamage(Sint32, Sint32) = 0;
    virtual Float32 GetTotalStepCount() const = 0;
    virtual void SetLotCapacityValue(cIKWPropertyHolder*, Uint32, Uint32) = 0;
    virtual Uint32 GetLotCapacity(const cIKWPropertyHolder*, Uint32) const = 0;
    virtual Uint32 GetLotCapacityLastUsed(const cIKWPropertyHolder*, Uint32) const = 0;
    // The lot iterator while the lot pass runs, else null.
    virtual cIVYRLotListIterator* GetScanLotList() const = 0;
    virtual Float32 GetCellClassCapacity(Uint32, Sint32, Sint32) const = 0;
    virtual Float32 GetCongestionFactor(Sint32, Sint32, Uint32) const = 0;
    virtual Uint8 GetCellClassByte(Uint32, Sint32, Sint32) const = 0;
    // Row 0..3 of the trip mode percentages as fractions.
    virtual void GetTripModeShares(Uint32, std::vector<Float32>& out) const = 0;
    virtual Float32 GetQueryValueA() const = 0;
    virtual void GetTrafficLotOccupants(cVYRTrafficLotOccupantList& out) const = 0;
    // Into the simulator's own data, valid until the ferry routes next change.
    virtual const cVYRTrafficPathRecord* GetFerryRoutePath(Sint32, Sint32, Sint32,
                                                           Sint32) const = 0;
    virtual void GetAllFerryRoutePaths(cVYRFerryRouteList& out) const = 0;
    virtual void GetFerryServices(cVYRFerryServiceList& out) const = 0;
    virtual Uint32 GetFerryTerminalCount(Uint32) const = 0;
    virtual bool FindWaterPath(Sint32, Sint32, Sint32, Sint32, cVYRTrafficPathRecord&) = 0;
    virtual const sVYRTripStatistics* GetTripStatistics() const = 0;
    virtual bool GetTransitStopInfo(Sint32, Sint32, sVYRTransitStopInfo&) = 0;
    virtual bool SharesRoadComponent(const cIKWPropertyHolder*,
                                     const cIKWPropertyHolder*) const = 0;
    virtual Uint32 GetComponentValue(const cIKWPropertyHolder*, Uint32) const = 0;
    virtual Uint32 GetComponentCapacity(const cIKWPropertyHolder*, Uint32) const = 0;
    virtual void GetLotComponents(const cIKWPropertyHolder*, std::vector<Uint32>& out) const = 0;
    virtual void GetRoadComponentsInRect(const sVYRTrafficCellRect&,
                                         std::vector<Uint32>& out) const = 0;
    virtual void GetRoadComponentsInShape(const cPXRectBitGrid&,
                                          std::vector<Uint32>& out) const = 0;
    virtual void GetComponentGroupTotals(Uint32, std::vector<Uint32>& out) const = 0;

    // The names the lots call: the last-pass use of capacity kind 0 or 1 (GetLotCapacityLastUsed);
    // the stored traffic figure of kind 0..2 and its replacement (GetLotCapacity,
    // SetLotCapacityValue); the trip mode shares of a wealth level (GetTripModeShares); freight
    // trips per job (GetQueryValueA).
    virtual Uint32 GetLotValue(cIVYRLot* lot, Uint32 column) const = 0;
    virtual Sint32 GetLotTrafficFigure(cIVYRLot* lot, Uint32 index) const = 0;
    virtual void SetLotTrafficFigure(cIVYRLot* lot, Uint32 index, Sint32 value) = 0;
    virtual void GetTripClassShares(Uint32 wealthLevel, Float32 (&shares)[3]) const = 0;
    virtual Float32 GetFreightRate() const = 0;
    // The demand simulator's name of GetLotCapacity on a neighbour connection's property set.
    virtual Uint32 GetConnectionTraffic(const cIKWPropertyHolder* holder, Uint32 index) const = 0;
    // The aura simulator's and the developers' two 8-bit grids over the residential lots: index
    // 0, the commute time grid, in which 0 means no value, and index 1; null for another index.
    virtual cIVYRZurGridUint8* GetTrafficGrid(Uint32) const = 0;
    // The developers' road-access map's byte at a city cell; 0 means the cell reaches no road.
    virtual Uint8 GetRoadAccessAt(Sint32, Sint32) const = 0;
    // The developers' test whether the lot has a trip of the kind (0 to 3).
    virtual bool HasLotTrip(cIVYRLot*, Uint32) const = 0;
    // The pollution simulator's traffic load of each city cell, no reference added; null
    // without one.
    virtual const cIVYRZurGridUint8* GetTrafficGrid() const = 0;
    // The helicopters' test whether a city cell's traffic is congested.
    virtual bool IsCellCongested(Sint32, Sint32) const = 0;

    // The trips of the type (a demand id) in every traffic zone, by zone index.
    virtual void GetZoneTrips(Uint32, std::vector<Uint32>& trips) const = 0;
    virtual Uint32 GetZoneTripCount(Uint32, Uint32) const = 0;
    // The traffic zones the lot serves, from its property 0x2a4f9c74.
    virtual void GetLotZones(cIVYRLot*, std::vector<Uint32>& zones) const = 0;
    // The traffic zones the cells of the region lie in.
    virtual void GetRegionZones(const cPXRectBitGrid&, std::vector<Uint32>& zones) const = 0;
    // The trip rate of a trip kind at a cell, by which the ground managers scale the trips they
    // spawn there; 0 spawns nothing.
    virtual Float32 GetCellTripRate(Uint32, Sint32, Sint32) const = 0;

    // The names the advisors use: the published statistics and the congestion by city cell.
    const sVYRTripStatistics* GetStatistics() const { return GetTripStatistics(); }
    cIVYRZurGridUint8* GetCongestionMap() const { return GetCongestionByteGrid(); }
};
