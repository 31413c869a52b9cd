#pragma once

#include "city/cIVYROccupantManager.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

class cVYROccupantTypeFilter;

// The occupant manager. Every operation runs under one re-entrant lock; enumerations release it
// before each batch of callbacks, and the insert, remove and move messages are posted after it
// is left. The grid holds one reference per filed occupant.
class cVYROccupantManager : public cIVYROccupantManager,
                            public cIKWSerializableObject,
                            public cIKWMessageTarget
{
public:
    static constexpr Uint16 kVersion = 1;
    static constexpr Sint32 kGridSize = 192;
    static constexpr Sint32 kCityOrigin = 64;
    static constexpr Float32 kSectorSize = 64.0f;
    static constexpr Float32 kCellSize = 16.0f;

    cVYROccupantManager();
    cVYROccupantManager(const cVYROccupantManager&) = delete;
    cVYROccupantManager& operator=(const cVYROccupantManager&) = delete;

    static cIKWUnknown* Create();

    // Ids 1 and kVYROccupantManagerIID give the manager, kKWSerializableObjectIID its stored
    // form, kKWMessageTargetIID the message target.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    // The last release shuts the manager down first.
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;

    bool SetSize(Float32 sizeX, Float32 sizeZ) override;
    void GetSectorSize(Float32& x, Float32& z) const override;
    void GetSectorCount(Sint32& x, Sint32& z) const override;
    void GetCitySectorCount(Sint32& x, Sint32& z) const override;
    void GetCitySectorRange(Sint32& x0, Sint32& z0, Sint32& x1, Sint32& z1) const override;
    void SectorToCitySector(Sint32 x, Sint32 z, Sint32& ox, Sint32& oz) const override;
    void CitySectorToSector(Sint32 x, Sint32 z, Sint32& ox, Sint32& oz) const override;
    void SectorToCell(Sint32 x, Sint32 z, Sint32& ox, Sint32& oz) const override;
    void CellToSector(Sint32 x, Sint32 z, Sint32& ox, Sint32& oz) const override;
    void SectorToWorld(Sint32 x, Sint32 z, Float32& ox, Float32& oz) const override;
    void WorldToSector(Float32 x, Float32 z, Sint32& ox, Sint32& oz) const override;
    void CitySectorToWorld(Sint32 x, Sint32 z, Float32& ox, Float32& oz) const override;
    void WorldToCitySector(Float32 x, Float32 z, Sint32& ox, Sint32& oz) const override;
    void CellToWorld(Sint32 x, Sint32 z, Float32& ox, Float32& oz) const override;
    // CellToWorld's coordinate of a cell's low edge on either axis, for a holder that knows the
    // manager is of exactly this class.
    static Float32 CellEdge(Sint32 cell) { return static_cast<Float32>(cell) * kCellSize; }
    void WorldToCell(Float32 x, Float32 z, Sint32& ox, Sint32& oz) const override;

    bool InsertOccupant(cIVYROccupant* occupant, Uint32 data) override;
    // False, and nothing released, when no sector of the occupant held it.
    bool RemoveOccupant(cIVYROccupant* occupant, bool shutDown, Uint32 data) override;
    bool RemoveOccupants(cIVYROccupantFilter* filter, bool shutDown, Uint32 data) override;
    bool RemoveOccupantsOfType(Uint32 type, bool shutDown, Uint32 data) override;
    bool MoveOccupant(cIVYROccupant* occupant, bool notify) override;
    bool IsSectorEmpty(Sint32 x, Sint32 z) override;
    Uint32 GetNeighbourSectors(Sint32 x, Sint32 z, Sint32 (&pairs)[16],
                               Uint32& count) const override;
    bool ContainsOccupant(cIVYROccupant* occupant, bool searchAll, Sint32* outX,
                          Sint32* outZ) override;

    bool GetOccupantAtPoint(cIVYROccupant** out, Float32 x, Float32 z,
                            cIVYROccupantFilter* filter) override;
    bool GetOccupantAtPointOfType(cIVYROccupant** out, Float32 x, Float32 z, Uint32 type) override;
    bool GetOccupantInSector(cIVYROccupant** out, Sint32 x, Sint32 z,
                             cIVYROccupantFilter* filter) override;
    bool GetOccupantInSectorOfType(cIVYROccupant** out, Sint32 x, Sint32 z, Uint32 type) override;
    bool GetOccupantInCell(cIVYROccupant** out, Sint32 x, Sint32 z,
                           cIVYROccupantFilter* filter) override;
    bool GetOccupantInCellOfType(cIVYROccupant** out, Sint32 x, Sint32 z, Uint32 type) override;
    bool GetOccupantInCellRect(cIVYROccupant** out, const Sint32* minimum, const Sint32* maximum,
                               cIVYROccupantFilter* filter) override;
    // The occupant FindOccupantInCellRectOfType finds, with a reference.
    bool GetOccupantInCellRectOfType(cIVYROccupant** out, const Sint32* minimum,
                                     const Sint32* maximum, Uint32 type) override;
    cIVYROccupant* FindOccupantInCellRectOfType(const Sint32* minimum, const Sint32* maximum,
                                                Uint32 type) override;

    bool GetOccupants(cVYROccupantRefList& list, const Float32* minimum, const Float32* maximum,
                      cIVYROccupantFilter* filter, Uint32 maxCount) override;
    bool GetOccupantsInBoxOfType(cVYROccupantRefList& list, const Float32* minimum,
                                 const Float32* maximum, Uint32 type, Uint32 maxCount) override;
    bool GetOccupantsInBuckets(cVYROccupantRefList& list, const Sint32* minimum,
                               const Sint32* maximum, cIVYROccupantFilter* filter,
                               Uint32 maxCount) override;
    bool GetOccupantsInSectorsOfType(cVYROccupantRefList& list, const Sint32* minimum,
                                     const Sint32* maximum, Uint32 type, Uint32 maxCount) override;
    bool GetOccupantsInCellRect(cVYROccupantRefList& list, const Sint32* minimum,
                                const Sint32* maximum, cIVYROccupantFilter* filter,
                                Uint32 maxCount) override;
    bool GetOccupantsInCellRectOfType(cVYROccupantRefList& list, const Sint32* minimum,
                                      const Sint32* maximum, Uint32 type, Uint32 maxCount) override;
    bool EnumerateOccupants(VYROccupantCallback callback, void* context, const Float32* minimum,
                            const Float32* maximum, cIVYROccupantFilter* filter) override;
    bool ForEachOccupantInBoxOfType(VYROccupantCallback callback, void* context,
                                    const Float32* minimum, const Float32* maximum,
                                    Uint32 type) override;
    bool EnumerateOccupantsInBuckets(VYROccupantCallback callback, void* context,
                                     const Sint32* minimum, const Sint32* maximum,
                                     cIVYROccupantFilter* filter) override;
    // As EnumerateOccupantsInBuckets, the occupants handed over without a reference of their
    // own for the call: for a callback that files, moves, removes and releases no occupant.
    bool EnumerateOccupantsInBucketsUncounted(VYROccupantCallback callback, void* context,
                                              const Sint32* minimum, const Sint32* maximum,
                                              cIVYROccupantFilter* filter);
    bool ForEachOccupantInSectorsOfType(VYROccupantCallback callback, void* context,
                                        const Sint32* minimum, const Sint32* maximum,
                                        Uint32 type) override;
    bool ForEachOccupantInCellRectOfType(VYROccupantCallback callback, void* context,
                                         const Sint32* minimum, const Sint32* maximum,
                                         Uint32 type) override;
    bool ForEachOccupantInCellRect(VYROccupantCallback callback, void* context,
                                   const Sint32* minimum, const Sint32* maximum,
                                   cIVYROccupantFilter* filter) override;
    void ReleaseOccupantList(cVYROccupantRefList& list) override;
    bool GetOccupantsInCellRects(std::vector<cKWRefPtr<cIVYROccupant>>& occupants,
                                 std::vector<Uint32>& starts,
                                 const std::vector<KWRect>& rects) override;

    bool DoMessage(cIKWMessage* message) override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses another version, a grid of another size and more occupants than the record holds;
    // keeps only the entries of a sector that lies in the occupant's own rectangle, once each.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYROccupantManagerCID; }

    bool IsLoaded() const { return mbLoaded; }

protected:
    ~cVYROccupantManager() override;

private:
    using cSector = std::vector<std::uintptr_t>;
    using cSeenSet = std::unordered_set<std::uintptr_t>;
    struct sSectorRange
    {
        Sint32 x0, z0, x1, z1;
    };
    struct sBox
    {
        Float32 minimum[3];
        Float32 maximum[3];
    };

    cSector* _GetSector(Sint32 x, Sint32 z, bool create);
    // Removes the occupant's first entry there; frees an emptied list.
    bool _RemoveEntry(Sint32 x, Sint32 z, cIVYROccupant* occupant);
    void _ComputeRect(cIVYROccupant* occupant, Uint8 (&rect)[4]) const;
    sSectorRange _BoxSectors(const sBox& box) const;
    sSectorRange _BucketRange(const Sint32* minimum, const Sint32* maximum, Uint32 zIndex) const;
    sBox _DefaultBox(const Float32* minimum, const Float32* maximum) const;
    // The world box of a cell rectangle clamped to the city's cells.
    sBox _CellRectBox(const Sint32* minimum, const Sint32* maximum) const;
    // Every accepted occupant of the range once, optionally overlapping the box.
    bool _List(cVYROccupantRefList& list, const sSectorRange& range, const sBox* box,
               cIVYROccupantFilter* filter, Uint32 maxCount);
    // tHeld is how a batch holds its occupants between the lock and the callbacks.
    template <typename tHeld>
    bool _Enumerate(VYROccupantCallback callback, void* context, const sSectorRange& range,
                    const sBox* box, cIVYROccupantFilter* filter);
    // The first accepted occupant of the range that the test admits, without a reference.
    template <typename tTest>
    cIVYROccupant* _FindFirst(const sSectorRange& range, cIVYROccupantFilter* filter, tTest test);
    // The same handed out with a reference; false when there is none or nowhere to put it.
    template <typename tTest>
    bool _FindFirst(cIVYROccupant** out, const sSectorRange& range, cIVYROccupantFilter* filter,
                    tTest test);
    static bool _HandOut(cIVYROccupant** out, cIVYROccupant* found);
    // The first accepted occupant over the cell rectangle, without a reference.
    cIVYROccupant* _FindInCellRect(const Sint32* minimum, const Sint32* maximum,
                                   cIVYROccupantFilter* filter);
    // Take the occupants that can be unfiled, all or those the filter accepts, out of the grid,
    // each once, in the order the walk over the sectors first meets them; the lock is held by
    // the caller. Taking all clears each sector in one pass instead of seeking each entry.
    void _UnfileAccepted(cIVYROccupantFilter* filter, std::vector<cIVYROccupant*>& removed);
    void _UnfileAll(std::vector<cIVYROccupant*>& removed);
    void _AnnounceRemoved(const std::vector<cIVYROccupant*>& removed, bool shutDown, Uint32 data);
    // Sets the shared type filter; the lock is held by the caller.
    cIVYROccupantFilter* _TypeFilter(Uint32 type);
    void _ReleaseGrid();

    bool mbInitialized = false;
    bool mbLoaded = false;
    Uint32 mRefCount = 0;
    mutable cPXCriticalSection mLock;
    Float32 mSize[2] = {};
    Sint32 mSectorCount[2] = {};
    Sint32 mCellCount[2] = {};
    cKWRefPtr<cVYROccupantTypeFilter> mpTypeFilter;
    std::vector<std::vector<std::unique_ptr<cSector>>> mGrid;
    cSeenSet mSeen;
};
