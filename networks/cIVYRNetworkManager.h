#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "networks/VYRNetworkTypes.h"

#include <vector>

class cIKWPropertyHolder;
class cIVYRLot;
class cIVYRNetworkOccupant;
class cIVYRNetworkPlacementTool;
class cIVYROccupant;
class cIVYROccupantFilter;
class cIVYROccupantManager;
class cIVYRRoadConstructionJob;

constexpr Uint32 kVYRNetworkManagerCID = 0xc990bd46;
// Network pieces answer this id as well: it does not tell a manager from a piece.
constexpr Uint32 kVYRNetworkManagerIID = 0xa9764c8c;

// The terrain operation kinds the network manager tells apart in a terrain change.
constexpr Uint32 kVYRTerrainKindKeepsBuried = 3;
constexpr Uint32 kVYRTerrainKindKeepsAll = 4;
constexpr Uint32 kVYRTerrainKindNoDemolition = 5;
constexpr Uint32 kVYRTerrainKindKeepsTunnels = 6;

// The city's networks as a whole: the placement tool of each network type, demolition on behalf
// of other subsystems, the pieces kept in step with the terrain, the lighting of pre-built
// pieces, and the remapping of texture, shadow and path ids.
class cIVYRNetworkManager : public cIVYRCitySubsystem
{
public:
    // Types above 12: null. Without create the kept tool, no reference added (null before Init);
    // with create a new tool with a count of 0, not kept.
    virtual cIVYRNetworkPlacementTool* GetPlacementTool(Uint32 type, bool create) = 0;
    cIVYRNetworkPlacementTool* GetNetworkTool(Uint32 type, bool create)
    {
        return GetPlacementTool(type, create);
    }
    cIVYRNetworkPlacementTool* CreateNetworkTool(Uint32 type, bool create)
    {
        return GetPlacementTool(type, create);
    }
    cIVYRNetworkPlacementTool* GetNetworkHandler(Uint32 type, bool create)
    {
        return GetPlacementTool(type, create);
    }

    // Hands the network pieces of the list to the tools of their type groups, or keeps them
    // while demolition is deferred.
    virtual void DemolishPieces(const std::vector<cIVYROccupant*>& pieces) = 0;
    // Switching deferral off demolishes what was kept, each piece once.
    virtual void SetDeferDemolition(bool defer) = 0;
    virtual bool DemolishOccupant(cIVYRNetworkPlacementTool* tool, cIVYROccupant* occupant,
                                  bool* usedTool) = 0;
    virtual bool HasSubwayKindProperty(const cIKWPropertyHolder* properties) const = 0;
    // The out value is cleared first and, when found, holds a reference.
    virtual bool FindPipeAt(Sint32 x, Sint32 z, cIVYROccupant** out) = 0;
    virtual bool FindPipeMarkerAt(Sint32 x, Sint32 z, cIVYROccupant** out) = 0;
    bool GetPipeOccupantAt(Sint32 x, Sint32 z, cIVYROccupant** out)
    {
        return FindPipeAt(x, z, out);
    }
    bool GetUndergroundOccupantAt(Sint32 x, Sint32 z, cIVYROccupant** out)
    {
        return FindPipeMarkerAt(x, z, out);
    }
    // Appends the multi-cell pieces joined to the piece that share origin's anchor cell, each
    // with a reference; null manager: the city's; null origin: the piece.
    virtual bool CollectPieceGroup(cIVYRNetworkOccupant* piece, std::vector<cIVYROccupant*>& group,
                                   cIVYROccupantManager* manager, cIVYRNetworkOccupant* origin) = 0;
    virtual Uint32 RemapTextureId(Uint32 id, Uint8& orientation) = 0;
    virtual Uint32 RemapShadowId(Uint32 id, Uint8& orientation, Uint32 types, Uint32 edgeKey) = 0;
    virtual Uint32 RemapUKPathId(Uint32 id) = 0;
    virtual void AddConstructionJob(cIVYRRoadConstructionJob* job) = 0;
    virtual void RemoveConstructionJob(cIVYRRoadConstructionJob* job) = 0;
    // A new filter with a count of 0; null when it cannot be made.
    virtual cIVYROccupantFilter* CreatePipeFilter() = 0;
    virtual cIVYROccupantFilter* CreateSubwayFilter() = 0;
    // (out piece with a reference, type, cell, tagA, tagB, custom path id, orientation)
    virtual bool PlaceSinglePiece(cIVYROccupant** out, Uint32 type, const Sint32 (&cell)[2],
                                  Uint32 tagA, Uint32 tagB, Uint32 customPathId,
                                  Uint8 orientation) = 0;
    virtual void ExtendDanglingEdges(cIVYRLot* lot, const std::vector<cIVYROccupant*>& pieces) = 0;
    // Null for a type above 12.
    virtual const char* GetNetworkTypeName(Uint32 type) const = 0;
    virtual void QueueGroupConversion(cIVYRNetworkOccupant* piece) = 0;
};

// The open city's network manager, without a reference; null when no city is open.
cIVYRNetworkManager* VYRGetNetworkManager();
