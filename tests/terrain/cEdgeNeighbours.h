#pragma once

// A neighbours simulator that only keeps the set of connections added and removed by kind and
// cell.

#include "simulation/cIVYRNeighborsSimulator.h"

#include <set>
#include <tuple>

class cEdgeNeighbours final : public cIVYRNeighborsSimulator
{
public:
    using tConnection = std::tuple<Uint32, Sint32, Sint32>;

    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool ConfirmNeighborConnection(Uint32, Sint32, Sint32, Uint32) override { return false; }
    void AddConnection(Uint32 kind, Sint32 x, Sint32 z, bool) override
    {
        connections.insert({kind, x, z});
        ++added;
    }
    void RemoveConnection(Uint32 kind, Sint32 x, Sint32 z) override
    {
        connections.erase({kind, x, z});
    }
    void RemoveConnectionsAtOccupant(cIVYROccupant*) override {}
    void RemoveConnectionsOfKind(Uint32) override {}
    bool HasConnection(Uint32 kind, Sint32 x, Sint32 z) override
    {
        return connections.count({kind, x, z}) > 0;
    }
    cIVYRNeighborConnection* FindConnection(Uint32, Sint32, Sint32) override { return nullptr; }
    cIVYRRegionalCity* GetNeighborCityAt(Sint32, Sint32) override { return nullptr; }
    cIVYRNeighborConnection* GetMirrorConnection(cIVYRNeighborConnection*) override
    {
        return nullptr;
    }
    cIVYRNeighborConnection* FindMirrorConnection(Uint32, Sint32, Sint32) override
    {
        return nullptr;
    }
    cIVYRNeighborConnection* FindConnectionToCity(Uint32, cIVYRRegionalCity*) override
    {
        return nullptr;
    }
    void GetConnections(cVYRNeighborConnectionList&) override {}
    void GetConnectionsOfKind(Uint32, cVYRNeighborConnectionList&) override {}
    void GetConnectionsOfKindToCity(Uint32, cIVYRRegionalCity*,
                                    cVYRNeighborConnectionList&) override
    {
    }
    void GetConnectionsToCity(cIVYRRegionalCity*, cVYRNeighborConnectionList&) override {}
    void GetNeighborCities(cVYRRegionalCityList&, bool) override {}
    void GetTransportNeighborCities(cVYRRegionalCityList&, bool) override {}
    void GetTransportReachableCities(cVYRRegionalCityList&, bool) override {}
    cIVYRNeighborConnection* FindDealConnection(Uint32, cIVYRRegionalCity*) override
    {
        return nullptr;
    }
    bool CreateDeal(Uint32, cIVYRRegionalCity*, cIVYRNeighborDeal**) override { return false; }
    void ProposeDeals(cVYRNeighborDealList&, bool) override {}
    bool AddDeal(cIVYRNeighborDeal*) override { return false; }
    void SetDealsSuspended(bool) override {}
    void GetDeals(cVYRNeighborDealList&) override {}
    void GetDealsOfTypeWithCity(Uint32, cIVYRRegionalCity*, cVYRNeighborDealList&) override {}
    void GetDealsOfType(Uint32, cVYRNeighborDealList&) override {}
    void MarkDealsDirty() override {}
    Sint64 GetMonthlyDealIncome() const override { return 0; }
    Sint64 GetMonthlyDealExpense() const override { return 0; }
    void UpdateRegionalResourceRecord(cIVYRCity*) override {}
    Float64 ComputeDealPrice(Uint32, Float64, cIVYRRegionalCity*) override { return 0.0; }
    Float64 GetAvailableDealQuantity(Uint32, cIVYRRegionalCity*) override { return 0.0; }
    cIKWExemplar* GetTuningExemplar() override { return nullptr; }
    void TranslateFromNeighbor(cIVYRRegionalCity*, Sint32 x, Sint32 z, Sint32& outX,
                               Sint32& outZ) override
    {
        outX = x;
        outZ = z;
    }

    std::set<tConnection> connections;
    Uint32 added = 0;
};
