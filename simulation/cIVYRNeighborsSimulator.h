#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "region/cIVYRRegionalCity.h"
#include "simulation/cIVYRNeighborConnection.h"
#include "simulation/cIVYRNeighborDeal.h"

constexpr Uint32 kVYRNeighborsSimulatorIID = 0x0773fef0;

// The neighbours simulator, as the demand sums the region.
class cIVYRNeighborsSimulator : public cIVYRCitySubsystem
{
public:
    // The cities of the region reachable through neighbour connections, the open city's own
    // record first, each with a reference.
    virtual void GetReachableCities(cVYRRegionalCityList& out, Uint32 flags) = 0;
    // Refilled with the neighbour cities at the far end of the city's connections, each once.
    virtual void GetConnectedNeighbors(cVYRRegionalCityList& out, Uint32 flags) = 0;
    // Whether a network leaving the city there connects to a neighbour city.
    virtual bool CheckConnection(Uint32 kind, Sint32 x, Sint32 z, Uint32 flag) = 0;
    // A connection of the kind at the cell just outside the city; flip turns its direction.
    virtual void AddConnection(Uint32, Sint32, Sint32, bool) {}
    virtual void RemoveConnection(Uint32, Sint32, Sint32) {}
    // The first connection of the kind at the outside cell, without a reference; null without.
    virtual cIVYRNeighborConnection* FindConnection(Uint32, Sint32, Sint32) { return nullptr; }
    // The neighbour city beyond the outside cell, without a reference; null without.
    virtual cIVYRRegionalCity* GetNeighborCityAt(Sint32, Sint32) { return nullptr; }
    // The month's income from neighbour deals and expense for them.
    virtual Sint64 GetMonthlyIncome() const { return 0; }
    virtual Sint64 GetMonthlyExpense() const { return 0; }
    // Refilled with every neighbour connection of the city, each with a reference.
    virtual void GetConnections(cVYRNeighborConnectionList& out) { out.clear(); }
    // Refilled with the connections of the type.
    virtual void GetConnectionsOfType(Uint32, cVYRNeighborConnectionList& out) { out.clear(); }
    // Refilled with the regional cities that border the loaded city, each with a reference.
    virtual void GetNeighborCities(cVYRRegionalCityList& out) { out.clear(); }
    // The edge cell of the loaded city that a connection's position leads to.
    virtual void MapToEdgeCell(Sint32 x, Sint32 z, Sint32& edgeX, Sint32& edgeZ)
    {
        edgeX = x;
        edgeZ = z;
    }
    // A cell of the neighbour's grid in the loaded city's grid.
    virtual void TranslateFromNeighbor(cIVYRRegionalCity*, Sint32 x, Sint32 z, Sint32& outX,
                                       Sint32& outZ)
    {
        outX = x;
        outZ = z;
    }
    // Copies the loaded city's figures, funds and deals into the current regional city.
    virtual void UpdateCurrentRegionalCity(cIVYRCity*) {}
    // Refilled with the deals of the type, each with a reference.
    virtual void GetDealsOfType(Uint32, cVYRNeighborDealList& out) { out.clear(); }
    // Refilled with the connections of the kind whose neighbour city is the city.
    virtual void GetConnectionsOfKindToCity(Uint32, cIVYRRegionalCity*,
                                            cVYRNeighborConnectionList& out)
    {
        out.clear();
    }
    // The first connection of the kind to the city that is not claimed, without a reference;
    // null without one.
    virtual cIVYRNeighborConnection* FindConnectionToCity(Uint32, cIVYRRegionalCity*)
    {
        return nullptr;
    }
    // The connection's counterpart on the neighbour's side, without a reference; null without.
    virtual cIVYRNeighborConnection* GetMirrorConnection(cIVYRNeighborConnection*)
    {
        return nullptr;
    }
    // The deals changed: their trade figures are computed again.
    virtual void MarkDealsDirty() {}
};

// A neighbour connection was created or removed.
constexpr Uint32 kVYRMessageNeighborConnectionAdded = 0x8a0d15da;
constexpr Uint32 kVYRMessageNeighborConnectionRemoved = 0xea0d163e;
// A deal changed: data word 1 the change code 0..8, object 2 the deal; code 8 without a deal is
// a utility simulator's finished cycle.
constexpr Uint32 kVYRMessageNeighborDealChanged = 0xea418d8f;
// The connections are known: the utility simulators work from here on.
constexpr Uint32 kVYRMessageConnectionsReady = 0x6ac284f3;
