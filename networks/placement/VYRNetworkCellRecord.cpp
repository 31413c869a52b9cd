/*
 * Keeps cell records in a map for their order and in a hash index of pointers for finding them.
 * Each insert enters a record in both; clearing and restoring change the map as a whole and then
 * rebuild the index from it. Cleared map nodes wait in a spare list, and inserts take them before
 * making new ones.
 */
#include "networks/placement/VYRNetworkCellRecord.h"

#include "networks/cIVYRNetworkOccupant.h"

#include <algorithm>
#include <bit>

VYRNetworkCellRecord::VYRNetworkCellRecord() = default;
VYRNetworkCellRecord::~VYRNetworkCellRecord() = default;
VYRNetworkCellRecord::VYRNetworkCellRecord(const VYRNetworkCellRecord& other) = default;
VYRNetworkCellRecord& VYRNetworkCellRecord::operator=(const VYRNetworkCellRecord& other) = default;

namespace
{
// Must be a power of two: growth only doubles it, and _Home and the probe's mask rely on that.
constexpr size_t kCellRecordIndexSlots = 256;
} // namespace

cVYRNetworkCellRecordStore::cVYRNetworkCellRecordStore() : mRecords(100), mBackup(100) {}

VYRNetworkCellRecord& cVYRNetworkCellRecordStore::FindOrInsert(Uint32 key)
{
    if (VYRNetworkCellRecord* found = Find(key))
        return *found;
    return InsertAbsent(key);
}

void cVYRNetworkCellRecordStore::InsertAbsent(const Uint32* keys, size_t count,
                                              VYRNetworkCellRecord** records)
{
    // Grown before the map takes the new keys, since growing files every record already in the map
    // and would file these twice.
    if (2 * (mIndexCount + count) > mIndex.size())
        _GrowIndex(mIndexCount + count);
    // A map node stays where it is while the map grows: the index may point at it. The kept
    // nodes go in from the back, where a new one would, so the map's order is the same.
    const size_t spare = mSpareNodes.size(), kept = std::min(count, spare);
    size_t k = 0;
    for (; k < kept; ++k)
    {
        tMap::node_type& node = mSpareNodes[spare - 1 - k];
        node.key() = keys[k];
        records[k] = &mRecords.insert(std::move(node)).position->second;
        _Index(keys[k], *records[k]);
    }
    mSpareNodes.resize(spare - kept);
    for (; k < count; ++k)
    {
        records[k] = &mRecords[keys[k]];
        _Index(keys[k], *records[k]);
    }
}

void cVYRNetworkCellRecordStore::Clear()
{
    ++mRenewals;
    // In the map's order, as clearing the map would let go of each record's piece.
    while (!mRecords.empty())
    {
        tMap::node_type node = mRecords.extract(mRecords.begin());
        node.mapped() = VYRNetworkCellRecord();
        mSpareNodes.push_back(std::move(node));
    }
    _Reindex();
}

void cVYRNetworkCellRecordStore::Restore()
{
    ++mRenewals;
    // The backup is copied, not moved, so it can be restored again.
    mRecords = mBackup;
    _Reindex();
}

void cVYRNetworkCellRecordStore::ResetPlaced()
{
    for (auto& [key, record] : mRecords)
        record.placedIndex = -1;
}

void cVYRNetworkCellRecordStore::CopyRecordsTo(std::vector<VYRNetworkCellRecord>& out) const
{
    for (const auto& [key, record] : mRecords)
        out.push_back(record);
}

void cVYRNetworkCellRecordStore::_GrowIndex(size_t count)
{
    size_t slots = std::max(kCellRecordIndexSlots, mIndex.size());
    // At most half the slots are used, so a probe always meets an empty one: 129 records need 258,
    // and 256 slots become 512.
    while (2 * count > slots)
        slots *= 2;
    mIndex.assign(slots, sSlot());
    // 256 slots give a shift of 24, which leaves the top 8 bits of the product, 0 to 255.
    mIndexShift = 32 - static_cast<Uint32>(std::countr_zero(slots));
    mIndexCount = 0;
    for (auto& [key, record] : mRecords)
        _Index(key, record);
}

void cVYRNetworkCellRecordStore::_Reindex()
{
    if (2 * mRecords.size() > mIndex.size())
    {
        _GrowIndex(mRecords.size());
        return;
    }
    std::fill(mIndex.begin(), mIndex.end(), sSlot());
    mIndexCount = 0;
    for (auto& [key, record] : mRecords)
        _Index(key, record);
}
