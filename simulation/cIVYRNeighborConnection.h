#pragma once

#include "util/PXTypes.h"
#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIKWPropertyHolder;
class cIVYRLotTripSource;
class cIVYRRegionalCity;

constexpr Uint32 kVYRNeighborConnectionCID = 0x0a134f24;
constexpr Uint32 kVYRNeighborConnectionIID = 0x0773fef2;

// The kinds of network that cross the city's edge.
enum eVYRConnectionKind : Uint32
{
    kVYRConnectionRail = 1,
    kVYRConnectionRoad = 2,
    kVYRConnectionHighway = 3,
    kVYRConnectionPowerLine = 4,
    kVYRConnectionPipe = 5,
    kVYRConnectionSubway = 6,
    kVYRConnectionLightRail = 7,
    kVYRConnectionAvenue = 8,
    // No network type makes it; it has no marker.
    kVYRConnectionUnmarked = 9,
    kVYRConnectionDirtRoad = 10,
    kVYRConnectionMonorail = 11,
    kVYRConnectionGroundHighway = 12,
};
constexpr Uint32 kVYRConnectionKindLast = kVYRConnectionGroundHighway;

// Commuters cross every kind but the two utilities.
constexpr bool VYRIsTransportConnectionKind(Uint32 kind)
{
    return kind >= kVYRConnectionRail && kind <= kVYRConnectionKindLast &&
           kind != kVYRConnectionPowerLine && kind != kVYRConnectionPipe;
}

// A network of one kind leaving the city across its edge: keyed by the kind and the outside
// cell (the cell just beyond the edge), with the region tile of the neighbour it leads to, the
// properties that travel with it and the trips it brings into the city.
class cIVYRNeighborConnection : public cIKWUnknown
{
public:
    virtual cIKWPropertyHolder* GetPropertyHolder() = 0;
    // Counts with the connection.
    virtual cIVYRLotTripSource* GetTripSource() = 0;
    virtual Uint32 GetKind() const = 0;
    virtual void GetCell(Sint32& x, Sint32& z) const = 0;
    // The city cell next to the outside cell; false for a corner or a cell inside the city.
    virtual bool GetInsideCell(Sint32& x, Sint32& z) const = 0;
    virtual void GetNeighborTile(Sint32& x, Sint32& z) const = 0;
    // The regional city at the neighbour tile, without a reference; null without one.
    virtual cIVYRRegionalCity* GetNeighborCity() const = 0;
    // The neighbour tile seen from the regional city; null stands for the current one.
    virtual void UpdateNeighborTile(cIVYRRegionalCity* city) = 0;
    // Held by a utility simulator while it routes supply across the border.
    virtual bool IsClaimed() const = 0;
    virtual void SetClaimed(bool claimed) = 0;
    virtual bool IsUsable() const = 0;
    virtual void SetUsable(bool usable) = 0;

    // The names the region and the demand know it by.
    Uint32 GetConnectionType() const { return GetKind(); }
    void GetPosition(Sint32& x, Sint32& z) const { GetCell(x, z); }
    void OnRegionalCityMoved() { UpdateNeighborTile(nullptr); }
};

using cVYRNeighborConnectionList = std::vector<cKWRefPtr<cIVYRNeighborConnection>>;
