#pragma once

#include "util/KWRect.h"
#include "util/PXTypes.h"
#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"

#include <memory>
#include <vector>

class cIKWReadStream;
class cIKWWriteStream;
class cIVYRAutomataController;
class cIVYREffect;
class cIVYROccupant;
class cPXRectBitGrid;

// One corner shared by four cells of a landfill zone; garbage is held at the corners.
struct cVYRLandfillFillPoint
{
    Uint32 column = 0;
    Uint32 row = 0;
    bool fillable = false;
    bool hasPile = false;
    Uint32 capacity = 0;
    Uint32 garbage = 0;
};

// The pile model and rotation of a cell by the corners of it that hold a pile (bits 1, 2, 4, 8);
// the full pile draws its rotation from the random value's low two bits.
struct sVYRLandfillPile
{
    Uint32 model = 0;
    Sint32 rotation = 0;
};
sVYRLandfillPile VYRLandfillPileFor(Uint32 cornerMask, Uint32 random);

// One connected area of landfill zoning: its cells, the corner grid of garbage that fills it,
// the piles and ground that show it, the marker shown while no traffic reaches it, and the
// gulls above it. Owned by the landfill developer.
class cVYRLandfillZone : public cIKWUnknown
{
public:
    static constexpr Uint16 kVersion = 4;
    static constexpr Uint16 kFillPointVersion = 2;
    static constexpr Uint32 kNoPileModel = 0x2f10000;
    static constexpr Uint32 kMarkerProp = 0x107a0000;
    static constexpr Uint32 kGroundTexture = 0x1005;
    static constexpr Uint32 kNetworkMask = 0x1f4f;
    static constexpr Uint32 kCellCostProperty = 0xea54d286;

    // An empty zone, to be read.
    cVYRLandfillZone();
    // Over the region, every fill point fillable.
    explicit cVYRLandfillZone(const cPXRectBitGrid& region);
    cVYRLandfillZone(const cVYRLandfillZone&) = delete;
    cVYRLandfillZone& operator=(const cVYRLandfillZone&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Init();
    bool Shutdown();

    // Takes from the available garbage; lowers it by what was put.
    void TakeGarbage(Uint32& available);
    Uint32 GetRemainingRoom() const;
    void GetAmounts(Uint32& room, Uint32& garbage, Uint32& capacity) const;
    Sint64 GetMonthlyCost();
    void AddRegion(const cPXRectBitGrid& region);
    void RemoveCellsInRegion(const cPXRectBitGrid& region, bool dezone, bool removeVisuals);
    void RemoveCell(Sint32 x, Sint32 z, bool dezone, bool removeVisuals);
    // Every mask cell, dezoned and cleared.
    void RemoveAllCells();
    void CheckTerrain(const KWRect& rect);
    bool IsEmpty();
    void ClearDecorations();
    void UpdateDecorations();
    void Refresh();
    void SetCapacities();
    // Levels the rectangle through the lot developer and keeps the altitude as the reference.
    void FlattenTo(const KWRect& rect, Float32 altitude);
    void SetSeagullsRunning(bool running);
    void SetGarbageOutEnabled(bool enabled);
    bool IsConnected() const { return mbConnected; }
    // The connection check alone.
    bool CheckConnection() const;

    Float32 GetReferenceAltitude() const { return mReferenceAltitude; }
    void SetReferenceAltitude(Float32 altitude) { mReferenceAltitude = altitude; }
    // The region's rectangle; empty before the region exists.
    KWRect GetRect() const;
    bool HoldsCell(Sint32 x, Sint32 z) const;
    Uint32 GetCapacity() const { return mCapacity; }
    Uint32 GetCellCount();
    const std::vector<cVYRLandfillFillPoint>& GetFillPoints() const { return mFillPoints; }
    std::vector<cVYRLandfillFillPoint>& GetFillPoints() { return mFillPoints; }
    Sint32 GetColumns() const { return mColumns; }
    Sint32 GetRows() const { return mRows; }
    cIVYROccupant* GetMarkerProp() const { return mpMarker.get(); }
    cIVYREffect* GetSeagulls() const { return mpSeagulls.get(); }
    // The controller that sends the garbage trucks out, and the one that draws them in.
    cIVYRAutomataController* GetOutgoingController() const { return mpOutgoing.get(); }
    cIVYRAutomataController* GetIncomingController() const { return mpIncoming.get(); }
    void GetEntranceCell(Sint32& x, Sint32& z) const
    {
        x = mEntranceX;
        z = mEntranceZ;
    }
    // The fill point at the column and row, null outside the grid.
    cVYRLandfillFillPoint* GetFillPoint(Sint32 column, Sint32 row);

    bool Write(cIKWWriteStream& stream);
    // Versions up to 4; false when the stream fails or the rectangle does not fit the city.
    bool Read(cIKWReadStream& stream);

private:
    ~cVYRLandfillZone() override;

    void _BuildFillPoints();
    void _MakeCellUnfillable(Sint32 x, Sint32 z);
    Uint32 _FillablePoints() const;
    void _UpdatePilesAround(Sint32 column, Sint32 row);
    Uint32 _CornerMask(Sint32 x, Sint32 z);
    void _RemovePile(Sint32 x, Sint32 z);
    void _PlacePile(Sint32 x, Sint32 z, Uint32 model, Sint32 rotation);
    void _RemoveFlora(Sint32 x, Sint32 z);
    bool _HasGroundTexture(Sint32 x, Sint32 z) const;
    void _RemoveGroundTexture(Sint32 x, Sint32 z);
    void _AddGroundTexture(Sint32 x, Sint32 z);
    cIVYROccupant* _PileAt(Sint32 x, Sint32 z) const;
    void _RemoveMarker();
    void _PlaceMarker();
    void _FindEntrance();
    void _Decay(cVYRLandfillFillPoint& point);

    Uint32 mRefCount = 0;
    bool mbInitialised = false;
    std::unique_ptr<cPXRectBitGrid> mpRegion;
    Sint32 mFillPointCount = 0;
    Sint32 mRows = 0;
    Sint32 mColumns = 0;
    std::vector<cVYRLandfillFillPoint> mFillPoints;
    bool mbEmpty = false;
    bool mbConnected = false;
    Uint32 mCellCount = 0;
    bool mbCellCountStale = true;
    Uint32 mCapacity = 0;
    Float32 mReferenceAltitude = 0.0f;
    Sint32 mEntranceX = 0;
    Sint32 mEntranceZ = 0;
    cKWRefPtr<cIVYROccupant> mpMarker;
    cKWRefPtr<cIVYREffect> mpSeagulls;
    cKWRefPtr<cIVYRAutomataController> mpOutgoing;
    cKWRefPtr<cIVYRAutomataController> mpIncoming;
};
