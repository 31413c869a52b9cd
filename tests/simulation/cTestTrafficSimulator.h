#pragma once

// A traffic simulator whose every operation answers nothing, for stand-ins that give only the
// few operations their tests need.

#include "simulation/cIVYRTrafficSimulator.h"
#include "tests/simulation/TrafficSimulatorDefaults.h"

#include <vector>

class cTestTrafficSimulator : public cTrafficSimulatorDefaults
{
public:
    // A real kind and not a neutral answer, so code that tells simulators apart by kind takes this
    // one for the traffic simulator.
    Uint32 GetSimulatorKind() const override { return kVYRTrafficSimulatorKind; }
    // Nulls the pointer as well as returning false, so a caller that tests only one of the two
    // still sees no path finder. The argument itself must not be null, as it is written without a
    // test.
    bool CreatePathFinder(cIVYRTrafficPathFinder** out) override
    {
        *out = nullptr;
        return false;
    }
    bool SetupPathFinderForOccupant(cIVYRTrafficPathFinder*, cIVYROccupant*) override
    {
        return false;
    }
    cIVYRZurGridUint8* GetTrafficVolumeByteGrid() const override { return nullptr; }
    cIVYRZurGridUint8* GetCoarseGridA() const override { return nullptr; }
    cIVYRZurGridUint8* GetCongestionByteGrid() const override { return nullptr; }
    Float32 GetCellActivity(Sint32, Sint32) const override { return 0.0f; }
    // The result is a reference, so it needs an object that outlives the call. The static record
    // is built on first use and shared by all instances; being const, it reads the same in each
    // test.
    const sVYRCellModeRecord& GetCellModeRecord(Sint32, Sint32, Uint32, bool) const override
    {
        static const sVYRCellModeRecord kNone;
        return kNone;
    }
    cIVYRZurGridUint8* GetCommuteTimeGrid() const override { return nullptr; }
    Float32 GetMaxCommuteTime() const override { return 0.0f; }
    Float32 GetQueryValueB() const override { return 0.0f; }
    bool IsCellPairFlagged(Uint8, Uint8) const override { return false; }
    bool IsCellBlockedByDamage(Sint32, Sint32) override { return false; }
    Float32 GetTotalStepCount() const override { return 0.0f; }
    void SetLotCapacityValue(cIKWPropertyHolder*, Uint32, Uint32) override {}
    Uint32 GetLotCapacity(const cIKWPropertyHolder*, Uint32) const override { return 0; }
    Uint32 GetLotCapacityLastUsed(const cIKWPropertyHolder*, Uint32) const override { return 0; }
    cIVYRLotListIterator* GetScanLotList() const override { return nullptr; }
    Float32 GetCellClassCapacity(Uint32, Sint32, Sint32) const override { return 0.0f; }
    // The one Float32 answer here that is not zero: a caller that multiplies by it keeps its
    // value, and one that divides by it does not divide by zero.
    Float32 GetCongestionFactor(Sint32, Sint32, Uint32) const override { return 1.0f; }
    Uint8 GetCellClassByte(Uint32, Sint32, Sint32) const override { return 0; }
    void GetTripModeShares(Uint32, std::vector<Float32>& out) const override
    {
        // Exactly three entries replace whatever the list held, so indexes 0 to 2 can be read.
        out.assign(3, 0.0f);
    }
    Float32 GetQueryValueA() const override { return 0.0f; }
    void GetTrafficLotOccupants(cVYRTrafficLotOccupantList& out) const override { out.clear(); }
    const cVYRTrafficPathRecord* GetFerryRoutePath(Sint32, Sint32, Sint32, Sint32) const override
    {
        return nullptr;
    }
    void GetAllFerryRoutePaths(cVYRFerryRouteList& out) const override { out.clear(); }
    void GetFerryServices(cVYRFerryServiceList& out) const override { out.clear(); }
    Uint32 GetFerryTerminalCount(Uint32) const override { return 0; }
    // The path record is left as the caller passed it, so only the result tells that there is no
    // path.
    bool FindWaterPath(Sint32, Sint32, Sint32, Sint32, cVYRTrafficPathRecord&) override
    {
        return false;
    }
    const sVYRTripStatistics* GetTripStatistics() const override { return nullptr; }
    bool GetTransitStopInfo(Sint32, Sint32, sVYRTransitStopInfo&) override { return false; }
    bool SharesRoadComponent(const cIKWPropertyHolder*, const cIKWPropertyHolder*) const override
    {
        return false;
    }
    Uint32 GetComponentValue(const cIKWPropertyHolder*, Uint32) const override { return 0; }
    Uint32 GetComponentCapacity(const cIKWPropertyHolder*, Uint32) const override { return 0; }
    void GetLotComponents(const cIKWPropertyHolder*, std::vector<Uint32>& out) const override
    {
        out.clear();
    }
    void GetRoadComponentsInRect(const sVYRTrafficCellRect&,
                                 std::vector<Uint32>& out) const override
    {
        out.clear();
    }
    void GetRoadComponentsInShape(const cPXRectBitGrid&, std::vector<Uint32>& out) const override
    {
        out.clear();
    }
    void GetComponentGroupTotals(Uint32, std::vector<Uint32>& out) const override { out.clear(); }
    cIVYRZurGridUint8* GetTrafficGrid(Uint32) const override { return nullptr; }
    Uint8 GetRoadAccessAt(Sint32, Sint32) const override { return 0; }
    bool HasLotTrip(cIVYRLot*, Uint32) const override { return false; }
    // An overload of the grid query above. A derived class that overrides only one of the two
    // hides the other for calls through its own type, unless it adds a using declaration.
    const cIVYRZurGridUint8* GetTrafficGrid() const override { return nullptr; }
    bool IsCellCongested(Sint32, Sint32) const override { return false; }
    void GetZoneTrips(Uint32, std::vector<Uint32>& trips) const override { trips.clear(); }
    Uint32 GetZoneTripCount(Uint32, Uint32) const override { return 0; }
    void GetLotZones(cIVYRLot*, std::vector<Uint32>& zones) const override { zones.clear(); }
    void GetRegionZones(const cPXRectBitGrid&, std::vector<Uint32>& zones) const override
    {
        zones.clear();
    }
    Float32 GetCellTripRate(Uint32, Sint32, Sint32) const override { return 0.0f; }
    Uint32 GetLotValue(cIVYRLot*, Uint32) const override { return 0; }
    Sint32 GetLotTrafficFigure(cIVYRLot*, Uint32) const override { return 0; }
    void SetLotTrafficFigure(cIVYRLot*, Uint32, Sint32) override {}
    // The parameter is a reference to an array of three, so an array of another size does not
    // compile.
    void GetTripClassShares(Uint32, Float32 (&shares)[3]) const override
    {
        shares[0] = shares[1] = shares[2] = 0.0f;
    }
    Float32 GetFreightRate() const override { return 0.0f; }
};
