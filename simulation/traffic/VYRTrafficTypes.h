#pragma once

#include "city/cIVYRBuildingOccupant.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

#include <list>
#include <vector>

constexpr Uint32 kVYRTravelTypeCount = 9;
constexpr Uint32 kVYRNetworkClassCount = 6;
constexpr Uint32 kVYRTrafficNetworkTypeCount = 13;

// The network class each travel type belongs to.
constexpr Uint8 kVYRTravelTypeClass[kVYRTravelTypeCount] = {0, 1, 1, 2, 1, 2, 3, 4, 5};
// Per network type, bit c set when the type serves network class c.
constexpr Uint8 kVYRNetworkTypeClasses[kVYRTrafficNetworkTypeCount] = {
    0x03, 0x04, 0x02, 0x03, 0x00, 0x00, 0x03, 0x08, 0x10, 0x20, 0x03, 0x03, 0x02};

// The connection record of one cell.
struct sVYRTrafficCellRecord
{
    // Per travel type: bit 4 * from + to for each turn allowed inside the cell.
    Uint16 turnMask[kVYRTravelTypeCount];
    // Per travel type: the type taken when leaving across edge e, in bits 4e..4e+3; 0xF none.
    Uint16 typeSwitch[kVYRTravelTypeCount];
    // Per edge e: bit 4k + j set when a car that entered the neighbour across e by its edge j
    // may turn towards k here.
    Uint16 carEntry[4];
    Uint8 flags;
};

constexpr Uint8 kVYRTrafficCellTunnel = 0x02;
constexpr Uint8 kVYRTrafficCellFerryEntry = 0x04;

inline void VYRResetTrafficCellRecord(sVYRTrafficCellRecord& record)
{
    for (Uint32 t = 0; t < kVYRTravelTypeCount; ++t)
    {
        record.turnMask[t] = 0;
        record.typeSwitch[t] = 0xFFFF;
    }
    for (Uint16& word : record.carEntry)
        word = 0xFFFF;
    record.flags = 0;
}

// One network class's node in a cell's list.
struct sVYRTrafficCellNode
{
    Float32 costFactor;
    Uint8 linkCount;
    Uint8 networkType;
    Uint8 networkClass;
    Uint8 flags;
    Float32 damagePenalty;
    Uint16 componentId[4];
    sVYRTrafficCellNode* next;
};

// A cell just outside the city.
struct sVYRBorderRecord
{
    // Bit t: a neighbour connection of type t meets the border here; 0x200 serves every type.
    Uint16 borderTypeMask = 0;
    Uint16 holderKey = 0;
    Float32 borderTripTime = 0.0f;
};

constexpr Uint16 kVYRBorderServesAll = 0x200;
// The border-type bits that serve each network class.
constexpr Uint16 kVYRClassBorderTypeMask[kVYRNetworkClassCount] = {0x704, 0x170c, 0x2,
                                                                   0x40,  0x80,   0x800};

// The other end of a tunnel as seen from one portal.
struct sVYRTunnelLink
{
    Uint8 otherX = 0;
    Uint8 otherZ = 0;
    // Bit t: travel type t may use the tunnel.
    Uint16 travelTypeMask = 0;
    // The network the tunnel is taken to carry.
    Uint16 networkType = 0;
    // Minutes through the tunnel per travel type.
    Float32 travelTime[kVYRTravelTypeCount] = {};
};

struct sVYRLotTransferPoint
{
    Uint8 isExit = 0;
    // Non-zero when the point serves edge 0..3 of a lot cell.
    Uint8 allowedEdges[4] = {};
    Uint16 travelTypeIn = 0;
    Uint16 travelTypeOut = 0;
};

// A lot whose building lets travellers change their travel type or pass through.
struct sVYRTrafficLotRecord
{
    cKWRefPtr<cIVYRBuildingOccupant> building;
    Float32 load = 0.0f;
    Float32 weightFactor = 0.0f;
    Float32 capacity = 0.0f;
    // Bits 0-4: some point leads into travel type 2, 3, 6, 7, 8; bit 6: some point switches
    // between 6 and 7.
    Uint8 transferMask = 0;
    Uint8 hasSubwayCell = 0;
    Uint8 subwayCellX = 0;
    Uint8 subwayCellZ = 0;
    Float32 lastLoad = 0.0f;
    Float32 loadRatio = 0.0f;
    std::vector<sVYRLotTransferPoint> transferPoints;
    Uint16 entryOutTypeMask = 0;
    Float32 crossingCost = 0.0f;
    Uint8 countsAsJunction = 0;
};

// A water route from a terminal to another terminal of its kind, keyed by the target's entry.
struct sVYRFerryTerminalRoute
{
    Uint16 targetKey = 0;
    Uint16 targetExitX = 0;
    Uint16 targetExitZ = 0;
    Float32 cost = 0.0f;
    std::vector<Uint8> route;
    // Travellers counted on the route this pass, each way, and in the last.
    Uint16 outbound = 0;
    Uint16 returning = 0;
    Uint16 lastOutbound = 0;
    Uint16 lastReturning = 0;
};

// A water route from a terminal to a water neighbour connection, and back.
struct sVYRFerryLandingRoute
{
    Sint16 connX = 0;
    Sint16 connZ = 0;
    Uint8 landingX = 0;
    Uint8 landingZ = 0;
    Float32 cost = 0.0f;
    std::vector<Uint8> route;
    std::vector<Uint8> reverseRoute;
    Uint16 outbound = 0;
    Uint16 returning = 0;
    Uint16 lastOutbound = 0;
    Uint16 lastReturning = 0;
};

struct sVYRFerryTerminal
{
    Uint8 entryX = 0;
    Uint8 entryZ = 0;
    Uint8 exitX = 0;
    Uint8 exitZ = 0;
    Uint8 waterX = 0;
    Uint8 waterZ = 0;
    Uint32 kind = 0;
    Uint16 travelTypeMask = 0;
    std::list<sVYRFerryTerminalRoute> terminalRoutes;
    std::list<sVYRFerryLandingRoute> landingRoutes;
    Uint16 lastPassengers = 0;
    Uint16 passengers = 0;
    Uint8 lotX = 0;
    Uint8 lotZ = 0;
    Uint8 routePassPending = 0;
};

constexpr Uint16 VYRTrafficCellKey(Sint32 x, Sint32 z)
{
    return static_cast<Uint16>(((x & 0xFF) << 8) | (z & 0xFF));
}
