#pragma once

#include "util/PXTypes.h"
#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIKWPropertyHolder;
class cIVYRRegionalCity;

constexpr Uint32 kVYRNeighborConnectionCID = 0x0a134f24;

// One connection of the city to a neighbour city: its type 1 to 12 (1 rail, 2 road, 8 avenue),
// its exemplar's property set and the neighbour it leads to.
class cIVYRNeighborConnection : public cIKWUnknown
{
public:
    virtual Uint32 GetConnectionType() const = 0;
    virtual const cIKWPropertyHolder* GetPropertyHolder() const = 0;
    // Without a reference.
    virtual cIVYRRegionalCity* GetNeighborCity() const = 0;
    // Its cell just outside the city's grid, beyond the edge it crosses.
    virtual void GetPosition(Sint32& x, Sint32& z) const
    {
        x = 0;
        z = 0;
    }
    // Its regional city was moved in the region: it binds itself anew.
    virtual void OnRegionalCityMoved() {}
    // Claimed while a utility simulator routes supply across it in a cycle.
    virtual bool IsClaimed() const { return false; }
    virtual void SetClaimed(bool) {}
    // Whether supply may cross it.
    virtual bool IsUsable() const { return false; }
    virtual void SetUsable(bool) {}
};

using cVYRNeighborConnectionList = std::vector<cKWRefPtr<cIVYRNeighborConnection>>;
