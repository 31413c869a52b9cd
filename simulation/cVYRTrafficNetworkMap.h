#pragma once

#include "simulation/cIVYRTrafficNetworkMap.h"
#include "util/cKWRefPtr.h"
#include "util/cPXMersenneTwister.h"

#include <unordered_map>

// The city subsystem that keeps, for every city cell, the records of the transport network
// pieces on it, and answers the automata's questions about them. Records come from a
// class-wide pool; a cell's records are a list, the latest first.
class cVYRTrafficNetworkMap final : public cIVYRTrafficNetworkMap
{
public:
    // Ids 1 and the map's interface; the rest of the subsystem's interfaces come with traffic.
    cVYRTrafficNetworkMap();
    ~cVYRTrafficNetworkMap() override;
    cVYRTrafficNetworkMap(const cVYRTrafficNetworkMap&) = delete;
    cVYRTrafficNetworkMap& operator=(const cVYRTrafficNetworkMap&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    // Sizes the cell grid to the city's cells.
    bool Init() override;
    bool Shutdown() override;

    cVYRTrafficMapPiece* GetCellRecords(Sint32 x, Sint32 z) const override
    {
        return mpGrid[(static_cast<size_t>(z) << mShift) + x];
    }
    cVYRTrafficMapPiece* GetCellRecordsChecked(Sint32 x, Sint32 z) const override;
    cIVYRNetworkOccupant* GetNetworkOccupantAtCell(Sint32 x, Sint32 z) const override;
    cIVYRNetworkOccupant* GetNetworkOccupantAtPosition(const Float32* position, Uint32 typeMask,
                                                       bool searchPending) const override;
    cIVYRNetworkOccupant* GetNetworkOccupant(Sint32 x, Sint32 z, Uint32 typeMask,
                                             bool searchPending) const override;
    cIVYRNetworkOccupant* GetNetworkOccupantAtWorld(const Float32* position) const override;
    cVYRTrafficMapPiece* GetRecordOfOccupant(cIVYRNetworkOccupant* piece) const override;
    cVYRTrafficMapPiece* GetNeighbourRecord(cIVYRNetworkOccupant* piece, Uint32 direction,
                                            bool check, Uint32 kind) const override;
    Float32 GetNetworkHeight(Float32 x, Float32 z) const override;
    bool SnapToNetwork(Float32 (&position)[3], Uint32 typeMask) const override;
    bool ClampMoveToNetwork(const Float32 (&previous)[3], Float32 (&position)[3],
                            Uint32 typeMask) const override;
    Uint8 WeightedRandomOrder(const Float32 (&weights)[4], Uint8 (&order)[4]) override;
    Uint16* GetRouteCounter(cIVYRNetworkOccupant* piece, Uint32 automatonClass,
                            Uint32 key) override;
    Uint16* GetRouteCounterByParts(cIVYRNetworkOccupant* piece, Uint32 automatonClass, Uint32 c,
                                   Uint32 d, Uint32 e) override;
    Uint16* GetDirectionCounter(cIVYRNetworkOccupant* piece, Sint32 key) override;
    Float32* GetDirectionValue(cIVYRNetworkOccupant* piece, Sint32 key) override;
    Uint32 GetDirectionListNext(cIVYRNetworkOccupant* piece, Uint32 direction) const override;
    bool AdvanceDirectionCursors(cIVYRNetworkOccupant* piece) override;
    Uint32 CopyDirectionList(cIVYRNetworkOccupant* piece, Uint32 direction,
                             std::vector<Uint32>& out, Uint16& cursor) const override;

    // The step of adding a piece's records for one cell: a new record, at the head of the
    // cell's list, holding a reference to the piece. False outside the grid.
    bool InsertCellRecord(Sint32 x, Sint32 z, cIVYRNetworkOccupant* piece);
    Sint32 GetWidth() const { return mWidth; }
    Sint32 GetHeight() const { return mHeight; }
    Uint8 GetShift() const { return mShift; }
    // Draws of WeightedRandomOrder.
    cPXMersenneTwister& GetRandom() { return mRandom; }

private:
    struct sDirectionList
    {
        std::vector<Uint32> values;
        Uint16 cursor = 0;
    };
    struct sDirectionLists
    {
        cKWRefPtr<cIVYRNetworkOccupant> piece;
        sDirectionList lists[4];
    };
    using cPendingPieces = std::vector<cKWRefPtr<cIVYRNetworkOccupant>>;

    static cIVYRNetworkOccupant* _FirstOfType(const cVYRTrafficMapPiece* records, Uint32 mask);
    // Whether the first record of the cell holding the point has a piece of the mask.
    bool _CellHasType(Float32 x, Float32 z, Uint32 mask) const;
    void _FreeRecords();
    // Appended as {key, 0.0, 0} when missing; null for a piece without a record.
    sVYRDirectionCounter* _FindDirectionCounter(cIVYRNetworkOccupant* piece, Sint32 key);

    bool mbInitialized = false;
    Uint32 mRefCount = 0;
    cVYRTrafficMapPiece** mpGrid = nullptr;
    Sint32 mWidth = 0;
    Sint32 mHeight = 0;
    Uint8 mShift = 0;
    std::unordered_map<cIVYRNetworkOccupant*, sDirectionLists> mDirectionLists;
    std::unordered_map<Uint32, cPendingPieces> mPending;
    cPXMersenneTwister mRandom;
};
