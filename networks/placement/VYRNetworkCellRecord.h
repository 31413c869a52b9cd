#pragma once

#include "networks/VYRNetworkTypes.h"
#include "networks/occupants/VYRNetworkOccupantSelection.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

#include <unordered_map>
#include <utility>
#include <vector>

class cIVYRNetworkOccupant;

// The keys of the tool's maps and sets pack a cell as (z << 16) + x.
inline Uint32 VYRPackCellKey(Uint32 x, Uint32 z)
{
    return (z << 16) + x;
}

// Bits of a record's type mask above the thirteen network types.
constexpr Uint32 kVYRCellOnBridgeRun = 0x40000;
constexpr Uint32 kVYRCellOnTunnelPortalRun = 0x80000;

// "No bound": the widest range a height may take while solving.
constexpr Float32 kVYRNetworkHeightUnbounded = 4.2535293e37f;

struct VYRHeightRange
{
    Float32 min = -kVYRNetworkHeightUnbounded;
    Float32 max = kVYRNetworkHeightUnbounded;
};

// The planned state of one cell a placement touches.
struct VYRNetworkCellRecord
{
    VYRNetworkCellRecord();
    ~VYRNetworkCellRecord();
    VYRNetworkCellRecord(const VYRNetworkCellRecord& other);
    VYRNetworkCellRecord& operator=(const VYRNetworkCellRecord& other);

    // Recomputes combinedEdges after a change of edges.
    void UpdateCombinedEdges()
    {
        combinedEdges = 0;
        for (Uint32 word : edges)
            combinedEdges |= word;
    }

    Uint32 x = 0;
    Uint32 z = 0;
    Uint32 typeMask = 0;
    cKWRefPtr<cIVYRNetworkOccupant> occupant;
    Uint8 planned = 0;
    Sint32 runIndex = 0;
    Uint32 edges[kVYRNetworkTypeCount] = {};
    Uint32 combinedEdges = 0;
    // Two bits per side: 1 towards the positive end of the side's axis, 2 towards the negative.
    Uint8 oneWayCode = 0;
    Uint8 fromOccupant = 0;
    Uint8 inLayout = 0;
    Uint8 prebuilt = 0;
    Uint8 inserted = 0;
    Uint8 inTunnel = 0;
    Uint8 joinable = 0;
    Uint8 queued = 0;
    Float32 cornerHeight[4] = {};
    VYRHeightRange heightRange[4];
    VYRHeightRange heightLimit[4];
    // Corners in the order (x, z), (x, z + 1), (x + 1, z + 1), (x + 1, z).
    Uint32 vertexIndex[4] = {};
    Sint32 placedIndex = -1;
};

// The tool's records by packed cell key, with the backup that a failed attempt returns to. The
// records live in a standard map, whose order copies and walks keep; an open-addressed index of
// the map's nodes finds them without the map's division by its bucket count. Clearing keeps the
// map's nodes, emptied, for the records of the next drag.
class cVYRNetworkCellRecordStore
{
public:
    using tMap = std::unordered_map<Uint32, VYRNetworkCellRecord>;

    cVYRNetworkCellRecordStore();

    VYRNetworkCellRecord* Find(Uint32 key)
    {
        return const_cast<VYRNetworkCellRecord*>(std::as_const(*this).Find(key));
    }
    const VYRNetworkCellRecord* Find(Uint32 key) const
    {
        if (mIndexCount == 0)
            return nullptr;
        for (size_t slot = _Home(key);; slot = (slot + 1) & (mIndex.size() - 1))
        {
            const sSlot& entry = mIndex[slot];
            if (!entry.record || entry.key == key)
                return entry.record;
        }
    }
    // A new record (made by the default constructor) when absent.
    VYRNetworkCellRecord& FindOrInsert(Uint32 key);
    // FindOrInsert for a key the caller knows has no record, without looking for it.
    VYRNetworkCellRecord& InsertAbsent(Uint32 key)
    {
        VYRNetworkCellRecord* record = nullptr;
        InsertAbsent(&key, 1, &record);
        return *record;
    }
    // InsertAbsent for each of count distinct keys in turn; records[k] answers keys[k].
    void InsertAbsent(const Uint32* keys, size_t count, VYRNetworkCellRecord** records);
    void Clear();
    void Save() { mBackup = mRecords; }
    void Restore();
    void ResetPlaced();
    // Appends a copy of every record, in map order.
    void CopyRecordsTo(std::vector<VYRNetworkCellRecord>& out) const;
    size_t Size() const { return mRecords.size(); }
    const tMap& GetRecords() const { return mRecords; }
    // How often every record went at once (Clear, Restore): while it stays, a record found
    // stays its key's record, as no other call drops one.
    Uint32 Renewals() const { return mRenewals; }

private:
    struct sSlot
    {
        Uint32 key = 0;
        VYRNetworkCellRecord* record = nullptr;
    };
    // Fibonacci hashing spreads the runs of neighbouring keys over the index.
    size_t _Home(Uint32 key) const { return (key * 0x9E3779B1u) >> mIndexShift; }
    // For an index with room for one more.
    void _Index(Uint32 key, VYRNetworkCellRecord& record)
    {
        size_t slot = _Home(key);
        while (mIndex[slot].record)
            slot = (slot + 1) & (mIndex.size() - 1);
        mIndex[slot] = {key, &record};
        ++mIndexCount;
    }
    // Makes room for count records and takes in every record of the map.
    void _GrowIndex(size_t count);
    void _Reindex();

    tMap mRecords;
    tMap mBackup;
    // Nodes taken out by Clear, each holding a default record.
    std::vector<tMap::node_type> mSpareNodes;
    // A power of two of slots, at most half of them used; a hash keeps its top bits.
    std::vector<sSlot> mIndex;
    size_t mIndexCount = 0;
    Uint32 mIndexShift = 32;
    Uint32 mRenewals = 0;
};
