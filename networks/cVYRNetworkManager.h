#pragma once

#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "networks/cIVYRNetworkManager.h"
#include "networks/cVYRNetworkRemappingTables.h"
#include "util/cKWRefPtr.h"

#include <list>
#include <vector>

class cIKWMessage;
class cIVYRNetworkOccupant;

// The city subsystem that owns the city's networks as a whole. It is made with its remapping
// tables loaded, initialised by the city, and saved with the city: its record lists the
// pre-built, bridge and tunnel pieces whose lighting it switches.
class cVYRNetworkManager : public cIVYRNetworkManager,
                           public cIKWMessageTarget,
                           public cIKWSerializableObject
{
public:
    static constexpr Uint16 kVersion = 1;
    // Every type but Pipe, PowerLine and Subway.
    static constexpr Uint32 kSurfaceMask = 0x1f4f;
    static constexpr Uint32 kPipeMask = 0x10;
    static constexpr Uint32 kSubwayMask = 0x80;
    static constexpr Uint32 kAllTypesMask = 0x1fff;
    // A piece of a multi-cell group.
    static constexpr Uint32 kFlagGroupPiece = 0x00100000;
    // How far a piece may float above the terrain before it counts as off it.
    static constexpr Float32 kTerrainTolerance = 0.01f;

    cVYRNetworkManager();
    ~cVYRNetworkManager() override;
    cVYRNetworkManager(const cVYRNetworkManager&) = delete;
    cVYRNetworkManager& operator=(const cVYRNetworkManager&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;

    cIVYRNetworkPlacementTool* GetPlacementTool(Uint32 type, bool create) override;
    void DemolishPieces(const std::vector<cIVYROccupant*>& pieces) override;
    void SetDeferDemolition(bool defer) override;
    bool DemolishOccupant(cIVYRNetworkPlacementTool* tool, cIVYROccupant* occupant,
                          bool* usedTool) override;
    bool HasSubwayKindProperty(const cIKWPropertyHolder* properties) const override;
    bool FindPipeAt(Sint32 x, Sint32 z, cIVYROccupant** out) override;
    bool FindPipeMarkerAt(Sint32 x, Sint32 z, cIVYROccupant** out) override;
    bool CollectPieceGroup(cIVYRNetworkOccupant* piece, std::vector<cIVYROccupant*>& group,
                           cIVYROccupantManager* manager, cIVYRNetworkOccupant* origin) override;
    Uint32 RemapTextureId(Uint32 id, Uint8& orientation) override;
    Uint32 RemapShadowId(Uint32 id, Uint8& orientation, Uint32 types, Uint32 edgeKey) override;
    Uint32 RemapUKPathId(Uint32 id) override;
    void AddConstructionJob(cIVYRRoadConstructionJob* job) override;
    void RemoveConstructionJob(cIVYRRoadConstructionJob* job) override;
    cIVYROccupantFilter* CreatePipeFilter() override;
    cIVYROccupantFilter* CreateSubwayFilter() override;
    bool PlaceSinglePiece(cIVYROccupant** out, Uint32 type, const Sint32 (&cell)[2], Uint32 tagA,
                          Uint32 tagB, Uint32 customPathId, Uint8 orientation) override;
    void ExtendDanglingEdges(cIVYRLot* lot, const std::vector<cIVYROccupant*>& pieces) override;
    const char* GetNetworkTypeName(Uint32 type) const override;
    void QueueGroupConversion(cIVYRNetworkOccupant* piece) override;

    // True for every message.
    bool DoMessage(cIKWMessage* message) override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses any version but 1; the pieces read before a failure stay.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRNetworkManagerCID; }

    bool IsInitialized() const { return mbInitialized; }
    bool UsesUKPaths() const { return mbUseUKPaths; }
    bool IsInLongTerrainOperation() const { return mbInLongTerrainOperation; }
    const std::vector<cKWRefPtr<cIVYRNetworkOccupant>>& GetTrackedPieces() const
    {
        return mTrackedPieces;
    }
    const cVYRNetworkRemappingTables& GetRemappingTables() const { return mTables; }
    size_t GetConversionQueueSize() const { return mConversionQueue.size(); }
    size_t GetConstructionJobCount() const { return mConstructionJobs.size(); }

    // Fills the tables from the rules text of the resource database; empty when it is missing.
    void LoadRemappingTables();

protected:
    // A new tool of the type's class with a count of 0; null when it cannot be made.
    virtual cIVYRNetworkPlacementTool* _MakeTool(Uint32 type);

private:
    void _OnTerrainChanged(const cIKWMessage& message);
    void _RefitBuried();
    void _ConvertGroups();
    void _ConvertGroup(cIVYRNetworkOccupant* piece);
    void _SetTrackedLights(bool on);
    void _OnViewChange(const cIKWMessage& message);
    void _OnOccupantMessage(const cIKWMessage& message, bool insert);
    void _StopConstructionJobs();
    void _DropTools();
    void _DemolishGroup(const std::vector<cIVYROccupant*>& pieces, Uint32 mask, Uint32 toolType);
    bool _IsOffTerrain(cIVYRNetworkOccupant* piece, Sint32 x, Sint32 z) const;
    void _ResetPendingRect();

    Uint32 mRefCount = 0;
    bool mbInitialized = false;
    bool mbUseUKPaths = false;
    bool mbInLongTerrainOperation = false;
    Sint32 mPendingTerrainRect[4] = {};
    std::vector<cKWRefPtr<cIVYRNetworkOccupant>> mTrackedPieces;
    cVYRNetworkRemappingTables mTables;
    std::vector<cKWRefPtr<cIVYROccupant>> mDeferredDemolition;
    bool mbDeferDemolition = false;
    std::list<cKWRefPtr<cIVYRNetworkOccupant>> mConversionQueue;
    std::vector<cKWRefPtr<cIVYRRoadConstructionJob>> mConstructionJobs;
    cKWRefPtr<cIVYRNetworkPlacementTool> mPlacementTools[kVYRNetworkTypeCount];
};
