#pragma once

#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "networks/lots/cIVYRNetworkLotManager.h"
#include "networks/lots/cVYRNetworkLot.h"
#include "networks/lots/cVYRNetworkLotConfiguration.h"
#include "util/cKWRefPtr.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

class cIKWMessage;
class cIKWPropertyHolder;
class cIVYRPropOccupantVisualEffect;
class cIVYRZoneDeveloper;

// The network lots, piece looks and potholes of the city; see cIVYRNetworkLotManager. It works
// only through messages and the calls of other subsystems, and is saved with the city: its
// record lists the lots (cell, piece, configuration id) and the potholes.
class cVYRNetworkLotManager : public cIVYRNetworkLotManager,
                              public cIKWMessageTarget,
                              public cIKWSerializableObject
{
public:
    static constexpr Uint16 kVersion = 2;
    // Road, Rail, Highway, Street, Avenue, LightRail, Monorail, OneWayRoad, DirtRoad and
    // GroundHighway.
    static constexpr Uint32 kSurfaceMask = 0x1f4f;
    static constexpr Uint32 kConfigurationKind = 0x21;
    static constexpr Uint32 kConfigurationGroup = 0x89ac5643;

    using cLotTable = std::unordered_map<Uint16, cKWRefPtr<cVYRNetworkLot>>;
    using cConfigurationTable =
        std::unordered_map<Uint32, std::vector<cKWRefPtr<cVYRNetworkLotConfiguration>>>;
    using cPotholeTable = std::unordered_map<Uint16, cKWRefPtr<cIVYRPropOccupantVisualEffect>>;

    cVYRNetworkLotManager();
    ~cVYRNetworkLotManager() override;
    cVYRNetworkLotManager(const cVYRNetworkLotManager&) = delete;
    cVYRNetworkLotManager& operator=(const cVYRNetworkLotManager&) = delete;

    static cIKWUnknown* Create();
    // The cell key: x in the high byte, z in the low, each cut to 8 bits.
    static Uint16 CellKey(Uint32 x, Uint32 z)
    {
        return static_cast<Uint16>((x & 0xFF) << 8 | (z & 0xFF));
    }

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    cVYRNetworkLot* GetNetworkLotAt(Uint32 x, Uint32 z) override;
    void GetConfigurations(cVYRNetworkLotConfigurationSet& out) override;
    bool HasConfiguration(Uint32 configurationId, Uint32 ignored) override;
    cIVYROccupant* CreateLotObjectProp(cVYRNetworkLot* lot, Uint32 index, Uint32 propId) override;
    Sint32 GetZoneAt(Sint32 x, Sint32 z) override;
    Sint32 GetWealthAt(Sint32 x, Sint32 z) override;
    bool ForEachNetworkLot(tVYRNetworkLotVisitor visit, void* context) override;
    void RepopulateCell(Uint32 x, Uint32 z, cVYRNetworkLot* lot) override;
    void SetNextConfiguration(cVYRNetworkLotConfiguration* configuration) override;
    bool SaveConfiguration(cVYRNetworkLotConfiguration* configuration,
                           cIKWDBSegment* file) override;

    // True for every message.
    bool DoMessage(cIKWMessage* message) override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses any version but 2, and counts the record cannot hold; what was read stays.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRNetworkLotManagerCID; }

    // Configurations
    bool LoadConfiguration(const cIKWPropertyHolder* properties,
                           cVYRNetworkLotConfiguration* configuration) override;
    void LoadAllConfigurations();
    // Appends to the list of its piece texture id, duplicates or not.
    void AddConfiguration(cVYRNetworkLotConfiguration* configuration);
    bool AcceptsCell(const cVYRNetworkLotConfiguration& configuration, Sint32 x, Sint32 z,
                     Sint32 zone, Sint32 wealth, Uint8 rotation, bool mirrored) const;

    // Lots
    void UpdateNetworkLot(cIVYRNetworkOccupant* piece, Sint32 x, Sint32 z, Sint32 zone,
                          Sint32 wealth);
    void CreateNetworkLot(cIVYRNetworkOccupant* piece, Sint32 zone, Sint32 wealth);
    void RemoveNetworkLotAt(cIVYRNetworkOccupant* piece);
    void PopulateNetworkLot(cVYRNetworkLot* lot);
    // position and rotation of the lot object on the lot's piece, in world units.
    void GetLotObjectPosition(cVYRNetworkLot* lot, const cVYRLotObject& object,
                              Float32 (&position)[3], Uint32& rotation) const;

    // Looks
    void UpdateCell(Sint32 x, Sint32 z);
    void ApplyPieceLook(Sint32 x, Sint32 z, cIVYRNetworkOccupant* piece);
    void ApplyAvenueGroupLook(Sint32 x, Sint32 z);
    void ProcessPendingCells();

    // Potholes
    void SetPothole(Uint32 x, Uint32 z, bool on);

    bool IsInitialized() const { return mbInitialized; }
    const cLotTable& GetLots() const { return mLots; }
    const cConfigurationTable& GetConfigurationTable() const { return mConfigurations; }
    const cPotholeTable& GetPotholes() const { return mPotholes; }
    cVYRNetworkLotConfiguration* GetNextConfiguration() const { return mNextConfiguration.get(); }
    const std::unordered_set<Uint16>& GetPendingCells() const { return mPendingCells; }

private:
    void _OnUsableChange(const cIKWMessage& message);
    void _OnRemoveOccupant(const cIKWMessage& message);
    void _OnZoningChange(const cIKWMessage& message);
    void _OnLotStateChange(const cIKWMessage& message);
    void _OnRepopulate(const cIKWMessage& message);
    void _QueueCell(Sint32 x, Sint32 z);
    void _BindLots();
    void _RemoveCellContents(Sint32 x, Sint32 z);
    // The city's cell counts, read once for a walk over many cells.
    struct sCityCells
    {
        Sint32 x = 0;
        Sint32 z = 0;
        bool Contains(Sint32 cx, Sint32 cz) const { return cx >= 0 && cz >= 0 && cx < x && cz < z; }
    };
    static sCityCells _CityCells();
    static void _PrefetchLotAhead(cIVYRZoneDeveloper* lots, const sCityCells& cells, Sint32 x,
                                  Sint32 z);
    static Sint32 _WealthAt(cIVYRZoneDeveloper* lots, const sCityCells& cells, Sint32 x, Sint32 z);
    static Sint32 _ZoneAt(const sCityCells& cells, Sint32 x, Sint32 z);
    bool _IsInCity(Sint32 x, Sint32 z) const;
    void _ApplyLook(cIVYRNetworkOccupant* piece, Sint32 zone, Sint32 wealth);
    void _CellOf(cIVYRNetworkOccupant* piece, Sint32& x, Sint32& z) const;

    cLotTable mLots;
    cConfigurationTable mConfigurations;
    cKWRefPtr<cVYRNetworkLotConfiguration> mNextConfiguration;
    cPotholeTable mPotholes;
    Uint32 mRefCount = 0;
    bool mbInitialized = false;
    std::unordered_set<Uint16> mPendingCells;
};
