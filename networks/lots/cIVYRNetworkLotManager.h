#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

#include <set>

class cIKWDBSegment;
class cIKWPropertyHolder;
class cIVYROccupant;
class cVYRNetworkLot;
class cVYRNetworkLotConfiguration;

constexpr Uint32 kVYRNetworkLotManagerCID = 0xe9a6cd3b;
constexpr Uint32 kVYRNetworkLotManagerIID = 0x89a5ba3f;

// Data word 1: the network lot whose lot objects are to be placed again.
constexpr Uint32 kVYRMessageRepopulateNetworkLot = 0xa9b6c2d6;

using cVYRNetworkLotConfigurationSet = std::set<cVYRNetworkLotConfiguration*>;
// Answers false to stop the walk.
using tVYRNetworkLotVisitor = bool (*)(Uint32 x, Uint32 z, cVYRNetworkLot* lot, void* context);

// The city subsystem that dresses the surface networks: network lots on their cells, the look of
// road pieces by the zones and wealth beside them, and potholes on damaged cells. Cells are keyed
// by the low 8 bits of x and z.
class cIVYRNetworkLotManager : public cIVYRCitySubsystem
{
public:
    // No reference added; null for a cell without a lot.
    virtual cVYRNetworkLot* GetNetworkLotAt(Uint32 x, Uint32 z) = 0;
    // Empties the set, then fills it with every configuration, each with a reference for the
    // caller.
    virtual void GetConfigurations(cVYRNetworkLotConfigurationSet& out) = 0;
    // The second argument is not used.
    virtual bool HasConfiguration(Uint32 configurationId, Uint32 ignored) = 0;
    // Places the prop at the lot object of that index; null for prop id 0, an index past the
    // lot's objects, or a prop the prop manager does not make. No reference added.
    virtual cIVYROccupant* CreateLotObjectProp(cVYRNetworkLot* lot, Uint32 index,
                                               Uint32 propId) = 0;
    // The zone type that applies to a cell: its own, else the most preferred beside it.
    virtual Sint32 GetZoneAt(Sint32 x, Sint32 z) = 0;
    // The most common wealth (0-3) of the lots beside a cell; ties go to the higher level.
    virtual Sint32 GetWealthAt(Sint32 x, Sint32 z) = 0;
    // In table order; the last answer of the visitor, true for no lots.
    virtual bool ForEachNetworkLot(tVYRNetworkLotVisitor visit, void* context) = 0;
    // Removes what stands on the cell and places the lot's objects again.
    virtual void RepopulateCell(Uint32 x, Uint32 z, cVYRNetworkLot* lot) = 0;
    // The next lot made uses this configuration and is never replaced; null clears it.
    virtual void SetNextConfiguration(cVYRNetworkLotConfiguration* configuration) = 0;
    // Writes the configuration as its exemplar into the file and makes it the one of its id.
    virtual bool SaveConfiguration(cVYRNetworkLotConfiguration* configuration,
                                   cIKWDBSegment* file) = 0;
    // Fills the configuration from an exemplar's properties; false without a piece texture id.
    virtual bool LoadConfiguration(const cIKWPropertyHolder* properties,
                                   cVYRNetworkLotConfiguration* configuration) = 0;
};
