#pragma once

#include "city/cVYRLinearCurve.h"
#include "simulation/VYRTripRequest.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "simulation/traffic/VYRTrafficTypes.h"
#include "simulation/traffic/cVYRTrafficPathFinder.h"
#include "simulation/traffic/cVYRWaterPathFinder.h"
#include "util/cKWRefPtr.h"
#include "util/cPXMersenneTwister.h"
#include "util/cPXTimer.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class cIKWMessage;
class cIVYRCity;
class cIVYRNetworkOccupant;
class cIVYRPathInfo;
class cIVYRLotTripSource;
class cIVYRNeighborConnection;
class cIVYRTrafficNetworkMap;
class cKWPropertyHolder;
class cPXFixedSizePool;
class cVYRDepartmentBudget;
class cVYRZurTimeSlice;
struct cVYRZurTimeSliceTuning;

constexpr Uint32 kVYRTrafficTuningGroup = 0xe7e2c2db;
constexpr Uint32 kVYRTrafficTuningInstance = 0xc9133286;
constexpr Uint32 kVYRRoadDepartmentID = 0xc921ceea;
constexpr Uint32 kVYRTransitDepartmentID = 0xc921ceeb;

// A traffic incident at cell (data word 1, data word 2).
constexpr Uint32 kMsgTrafficIncident = 0x0c05e4c3;

// The grid ids the simulator publishes its grids under.
constexpr Uint32 kVYRTrafficVolumeByteGridID = 0x89d5c3a2;
constexpr Uint32 kVYRTrafficVolumeGridID = 0x69d5c3ac;
constexpr Uint32 kVYRCoarseGridAID = 0xcabd2925;
constexpr Uint32 kVYRCoarseTrafficGridID = 0xcabd2926;
constexpr Uint32 kVYRCellByteGridAID = 0x69d5c3b5;
constexpr Uint32 kVYRCommuteTimeGridID = 0x69d5c3bf;
constexpr Uint32 kVYRModeVolumeGridID = 0x69d5c3e0;
constexpr Uint32 kVYRFloatGridCID = 0x69d5c3fa;
constexpr Uint32 kVYRCongestionByteGridID = 0x69d5c402;
constexpr Uint32 kVYRCongestionRatioGridID = 0x69d5c40e;
constexpr Uint32 kVYRLotEntryTypeGridID = 0x69d5c424;
constexpr Uint32 kVYRLotKeyGridID = 0x69d5c42d;

// What the travel graph takes of one network piece: its type-and-flag word, per network class
// the turns it lets through (bit 4 * from + to), and the edges where its paths allow a turn-around.
struct sVYRPieceTraversal
{
    Uint32 flags = 0;
    Uint16 turns[kVYRNetworkClassCount] = {};
    Uint8 turnArounds[kVYRNetworkClassCount] = {};
};

// Where the trip stages stand: the source being routed, its finders and the leg being searched.
struct sVYRRoutingContext
{
    Sint32 sourceX = 0;
    Sint32 sourceZ = 0;
    sVYRTrafficCellRect sourceRect;
    cIVYRLotTripSource* source = nullptr;
    // Holds the lot or connection the source belongs to.
    cKWRefPtr<cIKWUnknown> owner;
    Uint8 keepSearch = 0;
    // 0 idle, 1 outbound leg searching, 2 return leg searching.
    Uint32 phase = 0;
    Uint8 returnLegs = 0;
    Uint32 budget = 0;
    Uint8 kind3 = 0;
    cVYRTrafficPathFinder* finders[2] = {};
};

// What waits along one road component: the lots' occupant-group counts and capacities.
struct sVYRRoadComponentRecord
{
    std::map<Uint32, Uint32> groups;
    Uint32 capacity[4] = {};
};

// Walks an inclusive cell rectangle, x fastest.
struct sVYRTrafficRectWalker
{
    Uint8 state = 0; // 0 not started, 1 running, 2 finished
    Sint32 x = 0;
    Sint32 z = 0;
    Sint32 step = 1;
    Sint32 startX = 0;
    Sint32 startZ = 0;
    Sint32 endX = 0;
    Sint32 endZ = 0;
    // The border cursor's side; the scan cursor keeps 0.
    Sint8 phase = 0;
};

// Fields of the saved record that no operation reads; kept from Read to Write.
struct sVYRTrafficReservedFields
{
    Uint8 flags[2] = {};
    Float32 value = 0.0f;
    Uint32 word = 0;
    Uint32 words[4] = {};
    Uint8 byte = 0;
    Uint32 word2 = 0;
    Sint32 rect[4] = {};
    Uint32 travelTypeRows[3][kVYRTravelTypeCount] = {};
    Uint8 bytes[2] = {};
    Uint32 tail[3] = {};
};

// The city's traffic: its grids and per-cell travel data, the lots that take part in traffic,
// tunnels, the road and transit budget, the transit strike cycle, and the queries of the other
// subsystems.
class cVYRTrafficSimulator final
    : public cVYRSimulatorFrame<cIVYRTrafficSimulator, kVYRTrafficSimulatorIID>
{
public:
    static constexpr Uint32 kMessageTargetIID = 0x452294a9;

    cVYRTrafficSimulator();
    ~cVYRTrafficSimulator() override;

    // The path finders read the travel graph and the tunables as they search.
    friend class cVYRTrafficPathFinder;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;

    // The table's operations.
    Uint32 GetSimulatorKind() const override { return kVYRTrafficSimulatorKind; }
    bool CreatePathFinder(cIVYRTrafficPathFinder** out) override;
    cIVYRZurGridUint8* GetTrafficVolumeByteGrid() const override
    {
        return mpTrafficVolumeByteGrid.get();
    }
    cIVYRZurGridUint8* GetCoarseGridA() const override { return mpCoarseGridA.get(); }
    cIVYRZurGridUint8* GetCongestionByteGrid() const override { return mpCongestionByteGrid.get(); }
    Float32 GetCellActivity(Sint32 x, Sint32 z) const override;
    // More traffic than the cell carries: a congestion ratio above 1.
    bool IsCellCongested(Sint32 x, Sint32 z) const override;
    const sVYRCellModeRecord& GetCellModeRecord(Sint32 x, Sint32 z, Uint32 travelType,
                                                bool direction) const override;
    cIVYRZurGridUint8* GetCommuteTimeGrid() const override { return mpCommuteTimeGrid.get(); }
    Float32 GetMaxCommuteTime() const override { return mMaxCommuteTime; }
    Float32 GetQueryValueB() const override { return mQueryValueB; }
    bool IsCellPairFlagged(Uint8 x, Uint8 z) const override;
    bool IsCellBlockedByDamage(Sint32 x, Sint32 z) override;
    Float32 GetTotalStepCount() const override { return mPublishedStepTotal; }
    void SetLotCapacityValue(cIKWPropertyHolder* holder, Uint32 index, Uint32 value) override;
    Uint32 GetLotCapacity(const cIKWPropertyHolder* holder, Uint32 kind) const override;
    // A neighbour connection's traffic is read as its property set's capacity of the kind.
    Uint32 GetConnectionTraffic(const cIKWPropertyHolder* holder, Uint32 index) const override
    {
        return GetLotCapacity(holder, index);
    }
    Uint32 GetLotCapacityLastUsed(const cIKWPropertyHolder* holder, Uint32 kind) const override;
    cIVYRLotListIterator* GetScanLotList() const override;
    Float32 GetCellClassCapacity(Uint32 networkClass, Sint32 x, Sint32 z) const override;
    Float32 GetCongestionFactor(Sint32 x, Sint32 z, Uint32 travelType) const override;
    Uint8 GetCellClassByte(Uint32 networkClass, Sint32 x, Sint32 z) const override;
    void GetTripModeShares(Uint32 row, std::vector<Float32>& out) const override;
    Float32 GetQueryValueA() const override { return mQueryValueA; }
    Uint32 GetFerryTerminalCount(Uint32 kind) const override;
    bool GetTransitStopInfo(Sint32 x, Sint32 z, sVYRTransitStopInfo& info) override;
    bool SharesRoadComponent(const cIKWPropertyHolder* a,
                             const cIKWPropertyHolder* b) const override;
    void GetLotComponents(const cIKWPropertyHolder* holder,
                          std::vector<Uint32>& out) const override;
    Uint32 GetComponentValue(const cIKWPropertyHolder* holder, Uint32 key) const override;
    Uint32 GetComponentCapacity(const cIKWPropertyHolder* holder, Uint32 kind) const override;
    Uint8 GetRoadAccessAt(Sint32 x, Sint32 z) const override;
    bool HasLotTrip(cIVYRLot* lot, Uint32 kind) const override;
    void GetZoneTrips(Uint32 type, std::vector<Uint32>& trips) const override;
    Uint32 GetZoneTripCount(Uint32 zone, Uint32 type) const override;
    void GetLotZones(cIVYRLot* lot, std::vector<Uint32>& zones) const override;
    void GetRegionZones(const cPXRectBitGrid& region, std::vector<Uint32>& zones) const override;
    Float32 GetCellTripRate(Uint32 kind, Sint32 x, Sint32 z) const override;

    // The lots' names of the table's operations.
    Uint32 GetLotValue(cIVYRLot* lot, Uint32 column) const override;
    Sint32 GetLotTrafficFigure(cIVYRLot* lot, Uint32 index) const override;
    void SetLotTrafficFigure(cIVYRLot* lot, Uint32 index, Sint32 value) override;
    void GetTripClassShares(Uint32 wealthLevel, Float32 (&shares)[3]) const override;
    Float32 GetFreightRate() const override { return mQueryValueA; }
    cIVYRZurGridUint8* GetTrafficGrid(Uint32 index) const override;
    const cIVYRZurGridUint8* GetTrafficGrid() const override
    {
        return mpTrafficVolumeByteGrid.get();
    }

    bool DoMessage(cIKWMessage* message) override;

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRTrafficSimulatorCID; }

    // Tunables, from the exemplar or from a property set that stands for it.
    void LoadTunables();
    void ApplyTunables(const cIKWPropertyHolder& set);
    void ReadTripModeRows(const cIKWPropertyHolder& set);
    void RebuildTripModeShares();

    // Per-cell data.
    Uint32 GetLotCapacityUsed(const cIKWPropertyHolder* holder, Uint32 kind) const;
    sVYRTrafficCellNode* FindCellClassEntry(Uint32 networkClass, Sint32 x, Sint32 z) const;
    sVYRTrafficCellNode* GetOrAddCellClassEntry(Uint32 networkClass, Sint32 x, Sint32 z);
    void RemoveCellClassEntry(Uint32 networkClass, Sint32 x, Sint32 z);
    void ClearCellNodeComponents();
    sVYRBorderRecord& GetBorderRecord(Sint32 x, Sint32 z);
    Sint32 ClampToBorder(Sint32 x, Sint32 z, Sint32& outX, Sint32& outZ) const;
    bool IsBorderCellConnected(Sint32 x, Sint32 z);
    cIVYRNeighborConnection* FindBorderConnection(Uint32 travelType, Sint32 x, Sint32 z,
                                                  Uint32 typeMask);
    cIKWPropertyHolder* GetBorderHolder(Sint32 travelType, Sint32 x, Sint32 z);
    static Sint32 GetCellDirectionCode(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2);
    void StepAlongBorder(Sint32& x, Sint32& z, bool reverse) const;
    void ResetTripSourceCursor();
    // The owner, the lot or connection the source belongs to, is held for the caller.
    bool NextTripSource(Sint32& x, Sint32& z, cIVYRLotTripSource*& source,
                        cKWRefPtr<cIKWUnknown>& owner);
    sVYRTrafficCellRecord& GetCellConnection(Sint32 x, Sint32 z)
    {
        return mCellConnections[VYRTrafficCellKey(x, z)];
    }
    // The travel graph.
    void RebuildCellConnections(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2);
    void ApplyJunctionSlowdown(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2);
    void SetCellConnectionBit(Sint32 x, Sint32 z, Uint32 from, Uint32 to, Uint32 travelType);
    void ExtendDirtyRect(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1);
    // What a real piece lets through: its connection table's turns per class, and the edges
    // where its paths start but lead nowhere else, as turn-arounds.
    static sVYRPieceTraversal ReadPieceTraversal(cIVYRNetworkOccupant& piece);
    // Narrows the car entry of the turn from -> to at the cell to the previous cell's entry
    // edges whose car paths end where the turn's paths begin.
    void SetCarEntryFromPaths(Sint32 x, Sint32 z, const cIVYRPathInfo& info, Uint32 from,
                              Uint32 to);
    // One piece's turns and class nodes at its cell, over a record that was reset.
    void AddPieceConnections(Sint32 x, Sint32 z, const sVYRPieceTraversal& piece);
    // The rebuild's step over the traffic lots' cells, once the pieces' turns are in.
    void RebuildLotConnections(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1);
    bool IsGraphBuilt() const { return mbGraphBuilt; }
    // The routing stages' two path finders: outbound and return.
    cVYRTrafficPathFinder* GetPathFinder(Uint32 i) const { return mpPathFinders[i & 1].get(); }
    bool IsPathFinderResetPending() const { return mbPathFinderReset; }
    bool GetDirtyRect(Sint32 (&rect)[4]) const
    {
        std::copy(mDirtyRect, mDirtyRect + 4, rect);
        return mbDirtyRectValid != 0;
    }
    bool IsInsideCity(Sint32 x, Sint32 z) const
    {
        return x >= 0 && z >= 0 && x <= mMaxCellX && z <= mMaxCellZ;
    }

    // Budget and strikes.
    void UpdateRoadBudget();
    void UpdateTransitBudget();
    void OnSubwayPieceChanged(bool inserted);
    void StepTransitStrike();
    void OnTransitFundingChanged();

    // Tunnels and car turns.
    void OnTunnelChanged(cIVYRNetworkOccupant* tunnel, bool inserted);
    sVYRTunnelLink& GetOrCreateTunnelLink(Uint16 key) { return mTunnelLinks[key]; }
    const sVYRTunnelLink* FindTunnelLink(Uint16 key) const;

    // Traffic lots and ferry terminals.
    void AddTrafficLot(cIVYRLot* lot);
    void RemoveTrafficLot(cIVYRLot* lot);
    void BuildLotTransferPoints(sVYRTrafficLotRecord& record);
    // The transfer point property's entries turned by the lot's orientation.
    static void ReadTransferPoints(const std::vector<Uint8>& bytes, Uint8 orientation,
                                   sVYRTrafficLotRecord& record);
    // Both masks from the record's transfer points, whose out types must name travel types.
    static void DeriveTransferMasks(sVYRTrafficLotRecord& record);
    void AddFerryTerminal(cIVYRLot* lot);
    Float32 GetLotTransferCost(Uint32 key) const;
    const sVYRTrafficLotRecord* FindLotRecord(Uint32 key) const;
    sVYRTrafficLotRecord* FindLotRecordForUpdate(Uint32 key);
    // Adds to the turn count from edge `from` to edge `to`, saturating.
    void AddTurnCount(Uint32 travelType, Sint32 x, Sint32 z, bool returning, Uint32 from, Uint32 to,
                      Uint32 count);
    Float64 GetRunningStepWeight() const { return mTotalStepWeight; }
    Float64 GetRunningStepCount() const { return mTotalStepCount; }

    // The stage functions the stage cycle runs; each answers true once its pass is done and
    // otherwise resumes where the slice ran out. The per-cell ones share the scan cursor.
    void ResetScanCursor();
    bool _PublishTrafficGrids(Sint32 milliseconds);
    bool _ResetLotCapacityUse(Sint32 milliseconds);
    bool _ClearCellModeRecords(Sint32 milliseconds);
    bool _FinishTripStatistics(Sint32 milliseconds);
    bool _ScanLotCapacities(Sint32 milliseconds);
    // Industrial lots that send no trips take the commute time of their base lot or of the
    // nearest lot of their zone that does.
    bool _PropagateCommuteTimes(Sint32 milliseconds);
    Float32 GetAverageTripTime() const { return mAverageTripTime; }
    Uint8 GetKind3TimeIndex() const { return mKind3TimeIndex; }
    cIVYRZurGridFloat32* GetTrafficVolumeGrid() const { return mpTrafficVolumeGrid.get(); }
    cIVYRZurGridFloat32* GetCongestionRatioGrid() const { return mpCongestionRatioGrid.get(); }

    // Trips: loading their routes, the capacity they take, and the checks before a search.
    void ApplyTripPath(const cVYRTrafficPathRecord& path, Uint32 count,
                       const sVYRTrafficCellRect& originRect, Sint16 destX, Sint16 destZ,
                       Uint32 direction, Uint32 capacityKind);
    void OccupyLotCapacity(Uint32 count, Sint16 x, Sint16 z, Uint8 travelType, Uint32 capacityKind);
    bool HasFreeCapacity(const sVYRTripRequest& request);
    bool IsPathStillValid(const cVYRTrafficPathRecord& path) const;
    // False for a trip no search can serve: its kind or fixed travel type names none.
    bool SetupPathFinderForTrip(sVYRRoutingContext& context, const sVYRTripRequest& trip);
    bool SetupPathFinderForOccupant(cIVYRTrafficPathFinder* finder,
                                    cIVYROccupant* occupant) override;
    static Sint32 GetMillisecondsLeft(Uint64 deadline);
    static sVYRFerryTerminalRoute* FindTerminalEntry(sVYRFerryTerminal& terminal, Uint16 key);
    static sVYRFerryLandingRoute* FindTerminalPairEntry(sVYRFerryTerminal& terminal, Sint32 a,
                                                        Sint32 b);
    sVYRRoutingContext& GetRoutingContext() { return mRouting; }

    // Neighbour connections: one capacity holder per neighbouring city, keyed from 1.
    void RegisterBorderConnection(Uint32 networkType, Sint32 x, Sint32 z);
    void UnregisterBorderConnection(Uint32 networkType, Sint32 x, Sint32 z);
    void PruneNeighborHolders();
    bool StartTrafficCycle(Sint32 milliseconds);
    void RefreshBorderCapacities();
    bool RollBorderTripCounts(Sint32 milliseconds);
    // The record of a cell just outside one side of the city; null for any other cell.
    sVYRBorderRecord* FindBorderRecord(Sint32 x, Sint32 z);
    Uint32 GetCycleCounter() const { return mCycleCounter; }
    Uint32 GetCycleStartDay() const { return mCycleStartDay; }

    // Road components: which car sides a car reaches from which, and what waits there.
    void LabelRoadComponents();
    void FloodRoadComponent(Sint32 x, Sint32 z, Uint32 networkClass, Uint32 edge);
    bool SumComponentCapacities(Sint32 milliseconds);
    bool ComputeComponentCapacities(Sint32 milliseconds);
    void GetRoadComponentsInRect(const sVYRTrafficCellRect& rect,
                                 std::vector<Uint32>& out) const override;
    void GetRoadComponentsInShape(const cPXRectBitGrid& mask,
                                  std::vector<Uint32>& out) const override;
    void GetComponentGroupTotals(Uint32 groupKey, std::vector<Uint32>& out) const override;
    Uint16 GetNextComponentId() const { return mNextComponentId; }
    const std::vector<sVYRRoadComponentRecord>& GetComponentRecords() const
    {
        return mComponentRecords;
    }

    // Ferry routes: terminal pairs of one kind, and each terminal to each water connection.
    sVYRFerryTerminal& EnterFerryTerminal(sVYRFerryTerminal terminal);
    void ConnectTerminals(sVYRFerryTerminal& a, sVYRFerryTerminal& b);
    void ConnectToWaterConnection(sVYRFerryTerminal& terminal, Sint32 x, Sint32 z);
    bool ComputeFerryRoutes(Sint32 milliseconds);
    void GetFerryServices(cVYRFerryServiceList& out) const override;
    // What the simulator knows of transfer lots and ferry routes, for views and panels.
    void GetTrafficLotOccupants(cVYRTrafficLotOccupantList& out) const override;
    const cVYRTrafficPathRecord* GetFerryRoutePath(Sint32 x1, Sint32 z1, Sint32 x2,
                                            Sint32 z2) const override;
    void GetAllFerryRoutePaths(cVYRFerryRouteList& out) const override;

    // Boat routes, forwarded to the water path finder.
    bool FindWaterPath(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2,
                       cVYRTrafficPathRecord& route) override;
    cVYRWaterPathFinder* GetWaterPathFinder() const { return mpWaterPathFinder.get(); }

    // Rebuilds what a created or loaded city derives rather than saves, and puts the cycle back
    // where its saved stage expects.
    void OnPostCityInit();

    // The stage cycle. A day's share of work ends at the fixed stages 2, 11, 17 and 18 or at a
    // trip stage's daily portion; false while the slice ran out before it.
    bool OnNewDay();
    // Runs the current stage; true when it finished and the next stage was entered.
    bool StepStage(Sint32 milliseconds);
    static bool IsCycleStage(Uint32 stage);
    Uint32 NextCycleStage(Uint32 stage) const;
    Uint32 GetQuotaWork() const { return mQuotaWork; }
    Uint32 GetQuotaPortions() const { return mQuotaPortions; }
    Uint32 GetQuotaPortionsDone() const { return mQuotaPortionsDone; }
    Uint32 GetRefreshBucket() const { return mRefreshBucket; }

    // Congestion: volumes into ratios, maps and statistics, then decayed.
    struct sIncidentCandidate
    {
        Sint32 x = 0;
        Sint32 z = 0;
        Float32 weight = 0.0f;
    };
    bool RunCongestionStage(Sint32 milliseconds);
    bool DecayLotLoads();
    bool PublishTurnCounts();
    void AddIncidentCandidate(Sint32 x, Sint32 z, Float32 weight);
    Uint16 CellPeakTripCount(Sint32 x, Sint32 z, Uint32 direction) const;
    Uint16 BlockPeakTripCount(Sint32 blockX, Sint32 blockZ) const;
    // Zeroes the statistics being filled for the next pass.
    void ClearFillingStatistics();
    const sVYRTripStatistics* GetTripStatistics() const override { return &mTripStats[0]; }
    const sVYRTripStatistics& GetFillingStatistics() const { return mTripStats[1]; }
    cIVYRZurGridUint8* GetCoarseTrafficGrid() const { return mpCoarseTrafficGrid.get(); }
    const std::vector<sIncidentCandidate>& GetIncidentCandidates() const
    {
        return mIncidentCandidates;
    }
    sVYRTrafficLotRecord* GetLotRecordAt(Sint32 x, Sint32 z);
    void SetIncidentCandidates(std::vector<sIncidentCandidate> candidates)
    {
        mIncidentCandidates = std::move(candidates);
    }
    Uint32 GetNextIncidentTime() const { return mNextIncidentTime; }

    // The trip stages 16, 17 and 18 and the search of one trip. Entering a trip stage rewinds
    // the trip sources.
    void BeginTripStage();
    bool RevalidateTrips(Sint32 milliseconds);
    bool RecheckTrips(Sint32 milliseconds);
    bool RouteNewTrips(Sint32 milliseconds);
    // 0 no route, 1 routed, 2 still searching (the next call goes on).
    Uint32 RouteTrip(sVYRRoutingContext& context, sVYRTripRequest& trip);
    struct sRoutingCounts
    {
        Uint32 recheck = 0;
        Uint32 needsRoute = 0;
        Uint32 reloaded = 0;
        Uint32 routedByRecheck = 0;
        Uint32 visits = 0;
        Uint32 invalidRoutes = 0;
        Uint32 absorbing = 0;
        Uint32 invalidReturns = 0;
        Uint32 noRouteResets = 0;
        Uint32 splits = 0;
        // Trips the visit found still needing a route.
        Uint32 unroutedAtVisit = 0;
    };
    const sRoutingCounts& GetRoutingCounts() const { return mRoutingCounts; }
    void ResetRoutingCounts() { mRoutingCounts = {}; }
    void SetMergePhase(Uint32 phase) { mMergePhase = phase & 3; }
    Uint32 GetTripsVisited() const { return mTripsVisited; }
    Uint32 GetTripsRouted(Uint32 kind) const { return mTripsRouted[kind]; }
    Uint32 GetTripsAttempted(Uint32 kind) const { return mTripsAttempted[kind]; }
    Uint32 GetTravelTypeTripCount(Uint32 t) const { return mTravelTypeTripCounts[t]; }

    // What tests and the later stages read.
    cIVYRZurGridUint32* GetLotKeyGrid() const { return mpLotKeyGrid.get(); }
    cIVYRZurGridUint8* GetLotEntryTypeGrid() const { return mpLotEntryTypeGrid.get(); }
    cIVYRZurGridFloat32* GetModeVolumeGrid(Uint32 i) const { return mpModeVolumeGrids[i].get(); }
    cKWPropertyHolder* GetDefaultBorderHolder() const { return mpDefaultBorderHolder.get(); }
    cVYRDepartmentBudget* GetRoadDepartment() const { return mpRoadDepartment.get(); }
    cVYRDepartmentBudget* GetTransitDepartment() const { return mpTransitDepartment.get(); }
    cPXMersenneTwister& GetRandom() { return *mpRandom; }
    Uint32 GetTransitStrikeState() const { return mTransitStrikeState; }
    Uint32 GetTransitStrikeMonths() const { return mTransitStrikeMonths; }
    Float32 GetTransitStrikeChance() const { return mTransitStrikeChance; }
    bool IsTransitStrikeActive() const { return mbTransitStrikeActive != 0; }
    Float32 GetTransitFundingFactor() const { return mTransitFundingFactor; }
    Sint64 GetTransitRidership() const { return mTransitRidership; }
    void SetTransitRidership(Sint64 value) { mTransitRidership = value; }
    Uint32& NetworkTileCount(Uint32 type) { return mNetworkTileCounts[type]; }
    Uint32 GetCapacityLotCount(Uint32 kind) const { return mCapacityLotCounts[kind]; }
    Uint8 GetCellFlags(Sint32 x, Sint32 z) const { return mCellFlags[x + 1][z + 1]; }
    bool IsNetworkChanged() const { return mbNetworkChanged != 0; }
    Uint32 GetStage() const { return mStage; }
    void SetStage(Uint32 stage) { mStage = stage; }
    Uint32 GetNextStaggerBucket() const { return mNextStaggerBucket; }
    const std::multimap<Uint32, std::pair<Uint8, Uint8>>& GetStaggeredLots() const
    {
        return mStaggeredLots;
    }
    const std::list<sVYRFerryTerminal>& GetFerryTerminals() const { return mFerryTerminals; }
    size_t GetLotRecordCount() const { return mLotRecords.size(); }
    const sVYRTunnelLink* GetTunnelLinkAt(Sint32 x, Sint32 z) const
    {
        return FindTunnelLink(VYRTrafficCellKey(x, z));
    }
    size_t GetTunnelLinkCount() const { return mTunnelLinks.size(); }
    std::unordered_map<Uint16, cKWRefPtr<cIKWPropertyHolder>>& NeighborHolders()
    {
        return mNeighborHolders;
    }

    // Tunable fields.
    Float32 GetMinutesPerCell(Uint32 travelType, Uint32 networkType) const;
    Float32 GetTravelSpeed(Uint32 travelType, Uint32 networkType) const
    {
        return mTravelSpeed[travelType][networkType];
    }
    Float32 GetNetworkTypeCostFactor(Uint32 type) const { return mNetworkTypeCostFactor[type]; }
    Float32 GetMaintenanceCost(Uint32 type) const { return mMaintenanceCostPerTile[type]; }
    bool IsTravelTypeEnabled(Uint32 type) const;
    bool LoadsNetwork(Uint32 type) const { return mTravelTypeLoadsNetwork[type]; }
    const std::vector<Float32>& GetJunctionFactors() const { return mJunctionFactors; }
    Uint8 GetJunctionFactorCount() const { return mJunctionFactorCount; }
    Float32 GetCongestionByteScale() const { return mCongestionByteScale; }
    Float32 EvaluateCongestionSpeed(Float32 ratio) const;
    Uint32 GetRefreshSliceCount() const { return mRefreshSliceCount; }
    const Uint8 (&GetTripModeRow(Uint32 row) const)[3] { return mTripModeShares[row]; }
    Float32 GetDamageBlockChance() const { return mDamageBlockChance; }
    Float32 GetVolumeDecay() const { return mVolumeDecay; }
    Float32 GetLocalActivityWeight(Uint32 i) const { return mLocalActivityWeight[i]; }
    Float32 GetTravelTypeStepWeight(Uint32 i) const { return mTravelTypeStepWeight[i]; }
    const cVYRPiecewiseLinearCurve& GetTransitFundingCurve() const { return mTransitFundingCurve; }
    const cVYRPiecewiseLinearCurve& GetWearRateCurve() const { return mWearRateCurve; }

    // Network wear: roads and rails wear with their funding month by month.
    void MonthlyNetworkUpdate();
    void UpdateRoadWear(const Float32& funding);
    void UpdateRailWear(const Float32& funding);
    void MoveRandomCells(std::unordered_multiset<Uint16>& intact,
                         std::unordered_multiset<Uint16>& damaged, Sint32 delta,
                         Uint32 networkClass);
    void OnRoadPieceChanged(cIVYRNetworkOccupant* piece, bool inserted, Uint32 networkType);
    void OnRailPieceChanged(cIVYRNetworkOccupant* piece, bool inserted);
    // Incidents: at most one at a heavily used junction in view, after the interval.
    void IncidentTick();
    void SetRoadWear(Float32 wear) { mRoadWear = wear; }
    Float32 GetRailWear() const { return mRailWear; }
    Uint32 GetRailCellCount() const { return mRailCellCount; }
    Uint32 GetDamagedRailCount() const { return mDamagedRailCount; }
    Uint32 GetRoadCellCount() const { return mRoadCellCount; }
    Uint32 GetDamagedRoadCount() const { return mDamagedRoadCount; }
    Float32 GetRoadWear() const { return mRoadWear; }
    const std::unordered_multiset<Uint16>& GetIntactRoadCells() const { return mIntactRoadCells; }
    const std::unordered_multiset<Uint16>& GetDamagedRoadCells() const
    {
        return mDamagedRoadCells;
    }
    const std::unordered_multiset<Uint16>& GetDamagedRailCells() const
    {
        return mDamagedRailCells;
    }

private:
    void _OnInit() override;
    // The saved record, read into a fresh simulator so that a failed read changes nothing here.
    bool _ReadRecord(cIKWReadStream& stream);
    bool _ReadStatistics(cIKWReadStream& stream, Uint16 version, const Sint32 (&counts)[4],
                         sVYRTripStatistics& block);
    void _WriteStatistics(cIKWWriteStream& stream, const sVYRTripStatistics& block,
                          bool published) const;
    bool _ReadFerryTerminals(cIKWReadStream& stream, Uint16 version);
    void _TakeRecord(cVYRTrafficSimulator& loaded);
    // Init's check of what a record brought against the city, which the record cannot know.
    void _FitLoadedRecordToCity();
    void _OnWornPieceChanged(std::unordered_multiset<Uint16>& intact,
                             std::unordered_multiset<Uint16>& damaged, Uint32& cellCount,
                             Uint32& damagedCount, Uint16 key, bool inserted, bool road);
    void _PostRoadDamage(Sint32 x, Sint32 z, bool damaged);
    void _OnShutdown() override;

    void _MakeGrids();
    void _MakeDepartments();
    cVYRDepartmentBudget* _MakeDepartment(Uint32 id, Uint32 nameInstance, Float32 costFactor);
    void _OnNetworkOccupant(cIKWMessage* message, bool inserted);
    void _OnStateChanged(cIKWMessage* message);
    void _ClearCellNodes();
    void _RewindTripSources();
    void _Post(Uint32 type);
    Float32 _TransitFunding() const;
    Sint64 _SumCosts(std::initializer_list<Uint32> types) const;
    void _SetLotCellFlags(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1, Uint8 bits);
    void _RebuildFerryConnections(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1);
    Uint32 _JunctionDepth(Sint32 x, Sint32 z) const;
    bool _NextScanCell(Sint32& x, Sint32& z);
    void _StartDay();
    void _BeginComponentSums();
    void _BeginFerryPass();
    // Every neighbour connection the neighbours simulator lists; none without one.
    void _ListNeighborConnections(std::vector<cKWRefPtr<cIVYRNeighborConnection>>& out) const;
    Uint16 _FindNeighborHolderKey(Sint32 nx, Sint32 nz) const;
    void _OpenQuota(Uint32 work, Uint32 portionSize);
    bool _RunStage(Sint32 milliseconds);
    // The distinct component ids of the class-1 nodes in the rectangle, of the mask's cells only
    // when a mask is given.
    void _CollectRoadComponents(const sVYRTrafficCellRect& rect, const cPXRectBitGrid* mask,
                                std::vector<Uint32>& out) const;
    void _EnterStage(Uint32 stage);
    // Visits the scan cursor's cells while the slice lasts; true once the last is visited.
    bool _ScanCells(Sint32 milliseconds, cVYRZurTimeSliceTuning& tuning,
                    const std::function<void(Sint32, Sint32)>& visit);
    bool _TakeNextTripSource();
    void _CancelSearchesAfterGraphChange();
    void _SetSearchBudget(const cVYRZurTimeSlice& slice);
    cIKWPropertyHolder* _CapacityHolderAt(Sint32 x, Sint32 z, Sint32 travelType,
                                          sVYRTrafficCellRect& area);
    const Float32* _StartCostsOfSubKind(Uint32 subKind) const;
    void _RecordSourceTripResults(cIVYRLotTripSource* source);
    bool _LoadCurve(const cIKWPropertyHolder* set, Uint32 id, cVYRPiecewiseLinearCurve& curve);
    void _LoadCongestionCurve(const cIKWPropertyHolder* set);

    // Links.
    cKWRefPtr<cIVYRCity> mpCity;
    cKWRefPtr<cIVYRTrafficNetworkMap> mpTrafficNetworkMap;

    // Dimensions.
    Sint32 mCellCountX = 0;
    Sint32 mCellCountZ = 0;
    Sint32 mMaxCellX = -1;
    Sint32 mMaxCellZ = -1;

    // Grids.
    cKWRefPtr<cIVYRZurGridUint8> mpTrafficVolumeByteGrid;
    cKWRefPtr<cIVYRZurGridFloat32> mpTrafficVolumeGrid;
    cKWRefPtr<cIVYRZurGridUint8> mpCoarseGridA;
    cKWRefPtr<cIVYRZurGridUint8> mpCoarseTrafficGrid;
    cKWRefPtr<cIVYRZurGridUint8> mpCellByteGridA;
    cKWRefPtr<cIVYRZurGridUint8> mpCommuteTimeGrid;
    cKWRefPtr<cIVYRZurGridFloat32> mpModeVolumeGrids[kVYRNetworkClassCount];
    cKWRefPtr<cIVYRZurGridFloat32> mpFloatGridC;
    cKWRefPtr<cIVYRZurGridUint8> mpCongestionByteGrid;
    cKWRefPtr<cIVYRZurGridFloat32> mpCongestionRatioGrid;
    cKWRefPtr<cIVYRZurGridUint8> mpLotEntryTypeGrid;
    cKWRefPtr<cIVYRZurGridUint32> mpLotKeyGrid;

    // Per-cell structures: west, north, east, south.
    std::vector<sVYRBorderRecord> mBorderRecords[4];
    std::vector<std::vector<Uint8>> mCellFlags;
    std::unique_ptr<sVYRTrafficCellRecord[]> mCellConnections;
    std::vector<std::vector<sVYRTrafficCellNode*>> mCellClassEntries;
    Uint16 mComponentsReset = 0;
    std::unordered_map<Uint32, sVYRCellModeRecord> mCellModeRecords;
    std::unordered_multiset<Uint16> mIntactRoadCells;
    std::unordered_multiset<Uint16> mDamagedRoadCells;
    std::unordered_multiset<Uint16> mIntactRailCells;
    std::unordered_multiset<Uint16> mDamagedRailCells;
    Uint32 mRoadCellCount = 0;
    Uint32 mDamagedRoadCount = 0;
    Float32 mRoadWear = 0.0f;
    Uint32 mRailCellCount = 0;
    Uint32 mDamagedRailCount = 0;
    Float32 mRailWear = 0.0f;
    // Set by a read record: Init then keeps the cycle where it was saved.
    bool mbLoaded = false;
    sVYRTrafficReservedFields mReserved;
    std::unordered_map<Uint16, sVYRTunnelLink> mTunnelLinks;

    // Traffic lots and ferry terminals.
    Uint32 mNextLotKey = 1;
    std::unordered_map<Uint32, sVYRTrafficLotRecord> mLotRecords;
    std::multimap<Uint32, std::pair<Uint8, Uint8>> mStaggeredLots;
    Uint32 mNextStaggerBucket = 0;
    std::list<sVYRFerryTerminal> mFerryTerminals;
    std::unordered_map<Uint16, std::list<sVYRFerryTerminal>::iterator> mFerryTerminalsByEntry;
    std::unordered_map<Uint16, std::list<sVYRFerryTerminal>::iterator> mFerryTerminalsByExit;
    Sint32 mFerryTerminalCounts[2] = {};

    // Cycle state.
    std::unique_ptr<sVYRTrafficRectWalker> mpScanCursor;
    std::unique_ptr<sVYRTrafficRectWalker> mpBorderCursor;
    Uint32 mStage = 0;
    Uint8 mbDirtyRectValid = 0;
    Sint32 mDirtyRect[4] = {};
    bool mbPathFinderReset = false;
    bool mbGraphBuilt = false;
    cKWRefPtr<cVYRTrafficPathFinder> mpPathFinders[2];
    cIVYRLotListIterator* mpLotIterator = nullptr;
    // The trip-source cursor: the lot iterator above, then the neighbour connections.
    bool mbTripSourceCursor = false;
    std::vector<cKWRefPtr<cIVYRNeighborConnection>> mTripConnections;
    size_t mTripConnectionPosition = 0;
    Uint8 mTripSourcePhase = 0;
    std::unordered_map<Uint16, cKWRefPtr<cIKWPropertyHolder>> mNeighborHolders;
    cKWRefPtr<cKWPropertyHolder> mpDefaultBorderHolder;
    std::unique_ptr<cPXMersenneTwister> mpRandom;
    Uint8 mbNetworkChanged = 0;
    std::unique_ptr<cPXTimer> mpIncidentTimer;
    Uint32 mNextIncidentTime = 0;

    // Statistics: the published block, then the one being filled with its counts and maxima.
    sVYRTripStatistics mTripStats[2];
    Uint32 mStatCellCounts[13] = {};
    Float32 mStatMaxima[13] = {};
    Uint32 mBridgeCellCount = 0;
    Float32 mBridgeMaximum = -1.0f;
    std::vector<sIncidentCandidate> mIncidentCandidatesWork;
    std::vector<sIncidentCandidate> mIncidentCandidates;
    Uint32 mLotCapacityTotals[3] = {};
    Uint32 mTripsAttempted[3] = {};
    Uint32 mTripsRouted[3] = {};
    Uint32 mTravelTypeTripCounts[kVYRTravelTypeCount] = {};
    Uint32 mPublishedTravelTypeTripCounts[kVYRTravelTypeCount] = {};
    Uint32 mTripsVisited = 0;
    Float64 mTripTimeSum = 0.0;
    Uint32 mTripCount = 0;
    Float64 mKind3TimeSum = 0.0;
    Uint32 mKind3TripCount = 0;
    sVYRRoutingContext mRouting;
    sRoutingCounts mRoutingCounts;
    bool mbNextTripSource = true;
    Uint32 mMergePhase = 0;
    Uint32 mQuotaProgress = 0;
    Uint32 mQuotaWork = 0;
    Uint32 mQuotaPortions = 0;
    Uint32 mQuotaPortionsDone = 0;
    Sint32 mLastDayOfMonth = -1;
    std::unique_ptr<cVYRWaterPathFinder> mpWaterPathFinder;
    std::vector<std::pair<Sint32, Sint32>> mWaterConnections;
    size_t mWaterConnectionCursor = 0;
    std::list<sVYRFerryTerminal>::iterator mFerryPassOuter = mFerryTerminals.end();
    std::list<sVYRFerryTerminal>::iterator mFerryPassInner = mFerryTerminals.end();
    Uint32 mFerryPassPhase = 0;
    Uint16 mNextComponentId = 1;
    std::vector<sVYRRoadComponentRecord> mComponentRecordsWork;
    std::vector<sVYRRoadComponentRecord> mComponentRecords;
    Uint32 mCycleStartDay = 0;
    Uint32 mCycleCounter = 0;
    Uint32 mRefreshBucket = 0;
    Sint16 mCurrentSourceCell[2] = {};
    Uint32 mTripStatisticsDay = 0;
    Float32 mStepWeightCopy = 0.0f;
    Float32 mStepCountCopy = 0.0f;
    Float32 mAverageTripTime = 0.0f;
    Uint8 mKind3TimeIndex = 0;
    Float32 mPublishedStepTotal = 0.0f;
    Float64 mTotalStepWeight = 0.0;
    Float64 mTotalStepCount = 0.0;
    Uint32 mCapacityLotCounts[4] = {};
    Uint32 mNetworkTileCounts[kVYRTrafficNetworkTypeCount] = {};

    // Budget and strikes.
    cKWRefPtr<cVYRDepartmentBudget> mpRoadDepartment;
    cKWRefPtr<cVYRDepartmentBudget> mpTransitDepartment;
    Float32 mTransitFundingFactor = 1.0f;
    Uint32 mTransitStrikeState = 2;
    Uint32 mTransitStrikeMonths = 0;
    Uint8 mbTransitStrikeActive = 0;
    Float32 mTransitStrikeChance = 0.0f;
    Sint64 mTransitRidership = 0;
    Float32 mStrikeFundingThreshold = 1.0f;
    Float32 mStrikeThreatThreshold = 0.7f;
    Uint32 mStrikeMaxMonths = 24;
    Float32 mStrikeChanceScale = 1.0f;
    Uint32 mTrafficGridCellSize = 1;

    // Tunables.
    Float32 mTravelSpeed[kVYRTravelTypeCount][kVYRTrafficNetworkTypeCount] = {};
    Float32 mVolumeDecay = 1.0f;
    Float32 mMaintenanceCostPerTile[kVYRTrafficNetworkTypeCount] = {};
    Float32 mRoadDepartmentCostFactor = 1.2f;
    Float32 mTransitDepartmentCostFactor = 1.2f;
    Float32 mDamagedSegmentPenalty = 32.0f;
    Uint32 mRefreshCycleDays = 365;
    Uint32 mRefreshSliceCount = 128;
    Uint32 mStartRadius = 1;
    Float32 mTravelTypeStepWeight[kVYRTravelTypeCount] = {};
    Float32 mNetworkTypeCostFactor[kVYRTrafficNetworkTypeCount];
    bool mTravelTypeLoadsNetwork[kVYRTravelTypeCount];
    bool mTravelTypeCanArrive[kVYRTravelTypeCount];
    Float32 mCongestionByteScale = 0.0f;
    Float32 mMaxCommuteTime = 90.0f;
    Uint8 mJunctionFactorCount = 0;
    std::vector<Float32> mJunctionFactors;
    Float32 mTravelTypeFactorA[kVYRTravelTypeCount] = {};
    Float32 mTravelTypeFactorB[kVYRTravelTypeCount] = {};
    Float32 mTravelTypeFactorC[kVYRTravelTypeCount] = {};
    Float32 mLocalActivityWeight[3] = {1.0f, 1.0f, 1.0f};
    Float32 mQueryValueA = 1.0f;
    Float32 mEstimateWeight = 0.75f;
    Float32 mQueryValueB = 0.5f;
    cVYRPiecewiseLinearCurve mTransitFundingCurve;
    cVYRPiecewiseLinearCurve mIncidentCongestionCurve;
    cVYRPiecewiseLinearCurve mIncidentCapacityCurve;
    Float32 mIncidentDuration = 10.0f;
    Float32 mIncidentInterval = 60.0f;
    cVYRPiecewiseLinearCurve mWearRateCurve;
    Float32 mDamageBlockChance = 1.0f;
    Float32 mPathCostScale = 0.001f;
    Float32 mPeakCountScale = 0.128f;
    Uint8 mTripModeShares[4][3] = {};
};

// The shared tables every traffic simulator and the path costing read.
Float32 VYRTrafficMinutesPerCell(Uint32 travelType, Uint32 networkType);
bool VYRTrafficTravelTypeEnabled(Uint32 travelType);
Float32 VYRTrafficCongestionSpeed(Float32 ratio);
// The multiplier of a step's minutes at that load ratio: 1, slowing nothing, while the tuning
// gave no curve (an empty curve answers 0, which would make every step free).
Float32 VYRTrafficCongestionMultiplier(const cVYRPiecewiseLinearCurve& curve, Float32 ratio);
