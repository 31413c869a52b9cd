#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "region/cIVYRRegionalCity.h"
#include "simulation/cIVYRNeighborConnection.h"

class cIKWExemplar;
class cIKWMessage;
class cIVYROccupant;

constexpr Uint32 kVYRNeighborsSimulatorIID = 0x0773fef0;
constexpr Uint32 kVYRNeighborsSimulatorCID = 0xc990c0a4;

// The city's neighbours in the region: the connections that cross its edge, the monthly deals
// it holds with the cities beyond, and their prices. Pointers handed out without a list carry no
// reference; lists are emptied first and hold their own references.
class cIVYRNeighborsSimulator : public cIVYRCitySubsystem
{
public:
    // Asks the player whether to connect there; false when such a connection exists.
    virtual bool ConfirmNeighborConnection(Uint32 kind, Sint32 x, Sint32 z, Uint32 ignored) = 0;
    // A connection of the kind at the outside cell; flip turns its marker round.
    virtual void AddConnection(Uint32 kind, Sint32 x, Sint32 z, bool flip) = 0;
    virtual void RemoveConnection(Uint32 kind, Sint32 x, Sint32 z) = 0;
    // The connections the network piece or power pole at the city's edge carried.
    virtual void RemoveConnectionsAtOccupant(cIVYROccupant* occupant) = 0;
    virtual void RemoveConnectionsOfKind(Uint32 kind) = 0;
    virtual bool HasConnection(Uint32 kind, Sint32 x, Sint32 z) = 0;
    virtual cIVYRNeighborConnection* FindConnection(Uint32 kind, Sint32 x, Sint32 z) = 0;
    // The regional city beyond the outside cell.
    virtual cIVYRRegionalCity* GetNeighborCityAt(Sint32 x, Sint32 z) = 0;
    // The neighbour's own connection at the far side of the crossing.
    virtual cIVYRNeighborConnection* GetMirrorConnection(cIVYRNeighborConnection* connection) = 0;
    virtual cIVYRNeighborConnection* FindMirrorConnection(Uint32 kind, Sint32 x, Sint32 z) = 0;
    // The first unclaimed connection of the kind to the city.
    virtual cIVYRNeighborConnection* FindConnectionToCity(Uint32 kind, cIVYRRegionalCity* city) = 0;
    virtual void GetConnections(cVYRNeighborConnectionList& out) = 0;
    virtual void GetConnectionsOfKind(Uint32 kind, cVYRNeighborConnectionList& out) = 0;
    virtual void GetConnectionsOfKindToCity(Uint32 kind, cIVYRRegionalCity* city,
                                            cVYRNeighborConnectionList& out) = 0;
    virtual void GetConnectionsToCity(cIVYRRegionalCity* city,
                                      cVYRNeighborConnectionList& out) = 0;
    // The cities on the region tiles around the city, each once.
    virtual void GetNeighborCities(cVYRRegionalCityList& out, bool includeUnestablished) = 0;
    // The cities at the far end of the transport connections, each once.
    virtual void GetTransportNeighborCities(cVYRRegionalCityList& out,
                                            bool includeUnestablished) = 0;
    // Every city commuters reach through transport connections, the own one left out.
    virtual void GetTransportReachableCities(cVYRRegionalCityList& out,
                                             bool includeUnestablished) = 0;
    // The connection a deal of the type with the city would run over.
    virtual cIVYRNeighborConnection* FindDealConnection(Uint32 dealType,
                                                        cIVYRRegionalCity* city) = 0;
    // A detached, proposed deal with one reference; false without a connection for it.
    virtual bool CreateDeal(Uint32 dealType, cIVYRRegionalCity* city, cIVYRNeighborDeal** out) = 0;
    virtual void ProposeDeals(cVYRNeighborDealList& out, bool publish) = 0;
    // Makes the deal live.
    virtual bool AddDeal(cIVYRNeighborDeal* deal) = 0;
    // While suspended an evaluation only refreshes the regional records.
    virtual void SetDealsSuspended(bool suspended) = 0;
    virtual void GetDeals(cVYRNeighborDealList& out) = 0;
    virtual void GetDealsOfTypeWithCity(Uint32 dealType, cIVYRRegionalCity* city,
                                        cVYRNeighborDealList& out) = 0;
    virtual void GetDealsOfType(Uint32 dealType, cVYRNeighborDealList& out) = 0;
    virtual void MarkDealsDirty() = 0;
    // Over the deals in good standing: what the partners pay this city, and what it pays them.
    virtual Sint64 GetMonthlyDealIncome() const = 0;
    virtual Sint64 GetMonthlyDealExpense() const = 0;
    // Writes the city's trade figures into its regional city; nothing for another city.
    virtual void UpdateRegionalResourceRecord(cIVYRCity* city) = 0;
    // Money a month for the quantity.
    virtual Float64 ComputeDealPrice(Uint32 dealType, Float64 quantity,
                                     cIVYRRegionalCity* city) = 0;
    virtual Float64 GetAvailableDealQuantity(Uint32 dealType, cIVYRRegionalCity* city) = 0;
    // Without a reference; null without one.
    virtual cIKWExemplar* GetTuningExemplar() = 0;

    // The edge cell of the loaded city that a connection's position leads to.
    virtual void MapToEdgeCell(Sint32 x, Sint32 z, Sint32& edgeX, Sint32& edgeZ) = 0;
    // A cell of the neighbour's grid in the loaded city's grid; unchanged when it maps nowhere.
    virtual void TranslateFromNeighbor(cIVYRRegionalCity* neighbor, Sint32 x, Sint32 z,
                                       Sint32& outX, Sint32& outZ) = 0;

    // The names the network tools, the budget, the demand and the region know it by.
    bool CheckConnection(Uint32 kind, Sint32 x, Sint32 z, Uint32 flag)
    {
        return ConfirmNeighborConnection(kind, x, z, flag);
    }
    Sint64 GetMonthlyIncome() const { return GetMonthlyDealIncome(); }
    Sint64 GetMonthlyExpense() const { return GetMonthlyDealExpense(); }
    void GetConnectionsOfType(Uint32 kind, cVYRNeighborConnectionList& out)
    {
        GetConnectionsOfKind(kind, out);
    }
    void GetReachableCities(cVYRRegionalCityList& out, Uint32 flags)
    {
        GetTransportReachableCities(out, flags != 0);
    }
    void GetConnectedNeighbors(cVYRRegionalCityList& out, Uint32 flags)
    {
        GetTransportNeighborCities(out, flags != 0);
    }
    void GetNeighborCities(cVYRRegionalCityList& out) { GetNeighborCities(out, false); }
    void UpdateCurrentRegionalCity(cIVYRCity* city) { UpdateRegionalResourceRecord(city); }
};

// A connection was created or removed: data word 1 the kind, 2 and 3 the outside cell.
constexpr Uint32 kVYRMessageNeighborConnectionAdded = 0x8a0d15da;
constexpr Uint32 kVYRMessageNeighborConnectionRemoved = 0xea0d163e;
// A deal changed: data word 1 the change (eVYRDealChange), object 2 the deal. Code 8 without a
// deal: a utility simulator finished a cycle.
constexpr Uint32 kVYRMessageNeighborDealChanged = 0xea418d8f;
// Whether the message tells that a deal of the trade, bought or sold, changed its terms.
bool VYRIsTradeDealChange(cIKWMessage& message, Uint32 buyType, Uint32 sellType);
// The edge connections of the loaded city are built; nothing is traded before it.
constexpr Uint32 kVYRMessageConnectionsReady = 0x6ac284f3;
