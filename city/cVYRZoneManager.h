#pragma once

#include "city/cIVYRZoneManager.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "util/cKWRefPtr.h"

#include <map>
#include <utility>

class cIKWMessageServer;
class cIVYRBudgetSimulator;
class cIVYRCity;
class cIVYROccupantManager;
class cITRNTerrain;

// The city subsystem that knows the zone of every city cell: a signed 8-bit grid of zone types,
// the count of cells of each type, the zoning tuning of one exemplar and the zoning operation.
// It dezones the cells under every surface transport piece inserted into the city.
class cVYRZoneManager : public cIVYRZoneManager,
                        public cIKWMessageTarget,
                        public cIKWSerializableObject
{
public:
    static constexpr Uint16 kVersion = 1;
    static constexpr Uint32 kTuningGroup = 0xe7e2c2db;
    static constexpr Uint32 kTuningInstance = 0xe9482490;
    static constexpr Uint32 kOverlayType = 0x7ab50e44;
    static constexpr Uint32 kOverlayGroup = 0x1abe787d;
    static constexpr Uint32 kIndexCount = 19;

    cVYRZoneManager();
    ~cVYRZoneManager() override;
    cVYRZoneManager(const cVYRZoneManager&) = delete;
    cVYRZoneManager& operator=(const cVYRZoneManager&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    cIVYRZurGridSint8* GetZoneGrid() const override { return mpGrid; }
    Sint32 GetZoneCellCount(Uint32 zone) const override;
    Sint32 GetZoneValueA(Uint32 zone) const override;
    Sint32 GetCityCellCount() const override { return mCityCellCount; }
    Uint32 GetIndexedValue(Sint32 zone, Sint32 index) override;
    Sint32 GetSpareValue() const override { return mSpareValues[1]; }
    bool PlaceZone(cPXRectBitGrid& cells, Uint32 zone, bool carryOut, bool free, bool playerAction,
                   bool ignoreSizeLimits, bool wholeLotsOnly, Sint64* cost, Sint32* reason,
                   std::set<cIVYRLot*>* lots) override;
    Sint32 GetZoneType(Sint32 x, Sint32 z) const override;
    bool IsRCIZoneType(Uint32 zone) const override { return zone >= 1 && zone <= 9; }
    bool GetZoneOverlayKey(Uint32 zone, cKWPersistResourceKey& out) const override;
    Uint32 GetZoneOverlayColor(Uint32 zone) const override;
    Uint8 GetZoneOverlayAlpha() const override { return mOverlayAlpha; }
    Uint8 GetDefaultZoneOverlayAlpha() const override { return mDefaultOverlayAlpha; }
    void SetZoneOverlayAlpha(Uint8 alpha) override;
    Sint32 GetZoneMinSize(Uint32 zone) const override;
    Sint32 GetZoneMaxSize(Uint32 zone) const override;

    bool DoMessage(cIKWMessage* message) override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses another version and more map entries than the record holds. Init drops a stored
    // grid that does not cover the city's cells one entry per cell.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRZoneManagerCID; }

private:
    // Keys order by the index byte first, then the zone byte.
    struct sKeyLess
    {
        bool operator()(const std::pair<Sint8, Sint8>& a, const std::pair<Sint8, Sint8>& b) const
        {
            return a.second != b.second ? a.second < b.second : a.first < b.first;
        }
    };
    using cIndexedValues = std::map<std::pair<Sint8, Sint8>, Uint32, sKeyLess>;

    void _ReadTuning();
    bool _GridMatchesCity() const;
    static bool _WriteMap(cIKWWriteStream& stream, const cIndexedValues& values);
    static bool _ReadMap(cIKWReadStream& stream, cIndexedValues& values);

    bool mbInitialized = false;
    Uint32 mRefCount = 0;
    bool mbLoaded = false;
    cKWRefPtr<cIKWMessageServer> mpMessageServer;
    cKWRefPtr<cIVYRCity> mpCity;
    cKWRefPtr<cIVYROccupantManager> mpOccupantManager;
    cKWRefPtr<cITRNTerrain> mpTerrain;
    cKWRefPtr<cIKWUnknown> mpPollutionSimulator;
    cKWRefPtr<cIVYRBudgetSimulator> mpBudgetSimulator;
    cKWRefPtr<cIVYRZurGridSint8> mpGrid;
    Sint32 mZoneCellCounts[kVYRZoneTypeCount] = {};
    Sint32 mZoneValuesA[kVYRZoneTypeCount] = {};
    Sint32 mZoneValuesB[kVYRZoneTypeCount] = {};
    Sint32 mCityCellCount = 0;
    Sint32 mSpareValues[3] = {};
    Sint32 mMinLotSize[kVYRZoneTypeCount] = {};
    Sint32 mMaxLotSize[kVYRZoneTypeCount] = {};
    Float32 mMaxSlope[kVYRZoneTypeCount] = {};
    Sint64 mZoningCost[kVYRZoneTypeCount] = {};
    Sint64 mRemovalCost[kVYRZoneTypeCount] = {};
    Uint32 mOverlayKeyInstance[kVYRZoneTypeCount] = {};
    Uint32 mOverlayColor[kVYRZoneTypeCount] = {};
    Uint8 mOverlayAlpha = 255;
    Uint8 mDefaultOverlayAlpha = 255;
    cIndexedValues mIndexedValues;
    cIndexedValues mSecondIndexedValues;
};
