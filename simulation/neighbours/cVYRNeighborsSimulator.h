#pragma once

#include "city/cVYRLinearCurve.h"
#include "simulation/cIVYRNeighborDeal.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "util/cKWRefPtr.h"

#include <map>
#include <memory>
#include <tuple>

class cIKWExemplar;
class cIVYRCity;
class cIVYRConfirmDialog;
class cPXRandom;
struct sVYRNeighborFigures;

// The city's links to its neighbours and the deals it holds with them. The live deals are kept
// here; the region's records of this city and of its neighbours get a copy of the list whenever
// it is dirty, so that a neighbour loaded later finds the same deals. This object's own record
// holds only the connections.
class cVYRNeighborsSimulator final
    : public cVYRSimulatorFrame<cIVYRNeighborsSimulator, kVYRNeighborsSimulatorIID>
{
public:
    static constexpr Uint16 kVersion = 2;
    // The neighbour tuning exemplar's group and instance.
    static constexpr Uint32 kTuningGroup = 0x7a4a8458;
    static constexpr Uint32 kTuningInstance = 0x6a469021;
    // The prop that marks a connection at the edge.
    static constexpr Uint32 kMarkerPropID = 0x29f10000;
    static constexpr Uint32 kMarkerProperty = 0xcaa46595;

    cVYRNeighborsSimulator();
    ~cVYRNeighborsSimulator() override;

    static cIKWUnknown* Create();

    bool ConfirmNeighborConnection(Uint32 kind, Sint32 x, Sint32 z, Uint32 ignored) override;
    void AddConnection(Uint32 kind, Sint32 x, Sint32 z, bool flip) override;
    void RemoveConnection(Uint32 kind, Sint32 x, Sint32 z) override;
    void RemoveConnectionsAtOccupant(cIVYROccupant* occupant) override;
    void RemoveConnectionsOfKind(Uint32 kind) override;
    bool HasConnection(Uint32 kind, Sint32 x, Sint32 z) override;
    cIVYRNeighborConnection* FindConnection(Uint32 kind, Sint32 x, Sint32 z) override;
    cIVYRRegionalCity* GetNeighborCityAt(Sint32 x, Sint32 z) override;
    cIVYRNeighborConnection* GetMirrorConnection(cIVYRNeighborConnection* connection) override;
    cIVYRNeighborConnection* FindMirrorConnection(Uint32 kind, Sint32 x, Sint32 z) override;
    cIVYRNeighborConnection* FindConnectionToCity(Uint32 kind, cIVYRRegionalCity* city) override;
    void GetConnections(cVYRNeighborConnectionList& out) override;
    void GetConnectionsOfKind(Uint32 kind, cVYRNeighborConnectionList& out) override;
    void GetConnectionsOfKindToCity(Uint32 kind, cIVYRRegionalCity* city,
                                    cVYRNeighborConnectionList& out) override;
    void GetConnectionsToCity(cIVYRRegionalCity* city, cVYRNeighborConnectionList& out) override;
    void GetNeighborCities(cVYRRegionalCityList& out, bool includeUnestablished) override;
    void GetTransportNeighborCities(cVYRRegionalCityList& out, bool includeUnestablished) override;
    void GetTransportReachableCities(cVYRRegionalCityList& out,
                                     bool includeUnestablished) override;
    cIVYRNeighborConnection* FindDealConnection(Uint32 dealType, cIVYRRegionalCity* city) override;
    bool CreateDeal(Uint32 dealType, cIVYRRegionalCity* city, cIVYRNeighborDeal** out) override;
    void ProposeDeals(cVYRNeighborDealList& out, bool publish) override;
    bool AddDeal(cIVYRNeighborDeal* deal) override;
    void SetDealsSuspended(bool suspended) override { mbSuspended = suspended; }
    void GetDeals(cVYRNeighborDealList& out) override { out = mDeals; }
    void GetDealsOfTypeWithCity(Uint32 dealType, cIVYRRegionalCity* city,
                                cVYRNeighborDealList& out) override;
    void GetDealsOfType(Uint32 dealType, cVYRNeighborDealList& out) override;
    void MarkDealsDirty() override { mbDealsDirty = true; }
    Sint64 GetMonthlyDealIncome() const override;
    Sint64 GetMonthlyDealExpense() const override;
    void UpdateRegionalResourceRecord(cIVYRCity* city) override;
    Float64 ComputeDealPrice(Uint32 dealType, Float64 quantity, cIVYRRegionalCity* city) override;
    Float64 GetAvailableDealQuantity(Uint32 dealType, cIVYRRegionalCity* city) override;
    cIKWExemplar* GetTuningExemplar() override { return mpTuning; }
    // A cell lies on the edge it is given at.
    void MapToEdgeCell(Sint32 x, Sint32 z, Sint32& edgeX, Sint32& edgeZ) override
    {
        edgeX = x;
        edgeZ = z;
    }
    void TranslateFromNeighbor(cIVYRRegionalCity* neighbor, Sint32 x, Sint32 z, Sint32& outX,
                               Sint32& outZ) override;

    bool DoMessage(cIKWMessage* message) override;
    bool Write(cIKWWriteStream& stream) override;
    // Version 2 only; a count beyond the record is refused, and the list is added to.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRNeighborsSimulatorCID; }

    // The player's yes/no question, held without a reference.
    void SetConfirmDialog(cIVYRConfirmDialog* dialog) { mpConfirmDialog = dialog; }

    bool AreConnectionsReady() const { return mbConnectionsReady; }
    bool AreDealsDirty() const { return mbDealsDirty; }
    bool AreTotalsDirty() const { return mbTotalsDirty; }
    bool IsSuspended() const { return mbSuspended; }
    const cVYRPiecewiseLinearCurve& GetPriceCurve() const { return mPriceCurve; }

private:
    void _OnInit() override;
    void _OnShutdown() override;
    static std::tuple<Uint32, Sint32, Sint32> _ConnectionKey(cIVYRNeighborConnection* connection);
    void _UnindexConnection(cIVYRNeighborConnection* connection);

    void _ImportNeighborDeals();
    // Makes the deal live, its dates in this city's calendar.
    void _AdoptDeal(cIVYRNeighborDeal* deal, Sint64 today);
    void _SyncRegionalRecords(bool writeDeals, bool recomputeTotals);
    void _DropAllDeals();
    // The deal state machine of a month or a change.
    void _EvaluateDeals();
    void _EvaluateDeal(cIVYRNeighborDeal* deal, Float64& taken, Float64 limit,
                       std::vector<cIVYRNeighborDeal*>& removals);
    Sint64 _SumOfGoodStanding(bool selling) const;

    // Takes the registrations back, the markers away and says so; erase takes it off the list.
    void _RemoveConnection(cIVYRNeighborConnection* connection, bool erase);
    void _PlaceMarker(Uint32 kind, Sint32 x, Sint32 z, bool flip);
    // The markers of the connections whose cells lie in the rectangle, on the new ground.
    void _LiftMarkers(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2);
    Float32 _MarkerHeight(Uint32 kind, Float32 x, Float32 z) const;
    void _OnTerrainChanged(const cIKWMessage& message);
    // The connections read from the record that cannot stand in this city go.
    void _DropUnsoundConnections();

    bool _MakeProposal(Uint32 dealType, Sint32 quantity, cIVYRRegionalCity* partner,
                       cVYRNeighborDealList& out, bool publish);
    // A tuning value, the default when absent; one that is not a finite number counts 0.
    Float32 _TuningFloat(Uint32 id, Float32 fallback) const;
    Float64 _TuningDouble(Uint32 id, Float64 fallback) const;
    // The smallest deal of the resource kind.
    Float32 _SmallestDeal(Uint32 kind) const;
    // The demand scale, kept off 0.
    Float64 _DemandScale() const;
    Float64 _ExistingQuantity(Uint32 dealType, cIVYRRegionalCity* partner);
    bool _Parties(Uint32 dealType, cIVYRRegionalCity* partner, sVYRNeighborFigures& buyer,
                  sVYRNeighborFigures& seller) const;
    void _WriteResourceRecord(cIVYRRegionalCity* own, Sint32 kind, Float64 capacity,
                              Float64 consumption, Float64 unitCost);
    Float64 _UnitCost(Uint32 department, Float64 extra, Float64 received, Float64 capacity) const;
    // Power or water: the figures, the unit cost from the department, and the history of what
    // the deals moved (series of received, then provided).
    void _WriteUtilityRecord(cIVYRRegionalCity* own, Sint32 kind, Float64 capacity,
                             Float64 consumption, Uint32 department, Float64 bought,
                             const Uint32 (&series)[2]);

    bool mbConnectionsReady = false;
    cKWRefPtr<cIVYRCity> mpCity;
    cVYRNeighborConnectionList mConnections;
    // The connections by kind and outside cell, in the list's order: every connection made asks
    // first whether it exists, and a city's file may hold thousands. Rebuilt from the list when
    // the list changed as a whole (a load, a shutdown, a sweep).
    std::multimap<std::tuple<Uint32, Sint32, Sint32>, cIVYRNeighborConnection*> mConnectionIndex;
    bool mbConnectionIndexStale = true;
    cVYRNeighborDealList mDeals;
    cKWRefPtr<cIKWExemplar> mpTuning;
    cVYRPiecewiseLinearCurve mPriceCurve;
    bool mbDealsDirty = true;
    bool mbTotalsDirty = false;
    bool mbSuspended = false;
    bool mbUpdating = false;
    // Seeded from the clock when the first term is drawn.
    std::unique_ptr<cPXRandom> mpTermRandom;
    cIVYRConfirmDialog* mpConfirmDialog = nullptr;
};
