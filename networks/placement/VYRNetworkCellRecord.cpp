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
constexpr size_t kCellRecordIndexSlots = 256;
} // namespace

cVYRNetworkCellRecordStore::cVYRNetworkCellRecordStore() : mRecords(100), mBackup(100) {}

VYRNetworkCellRecord& cVYRNetworkCellRecordStore::FindOrInsert(Uint32 key)
{
    if (VYRNetworkCellRecord* found = Find(key))
        return *found;
    return InsertAbsent(key);
}

VYRNetworkCellRecord& cVYRNetworkCellRecordStore::InsertAbsent(Uint32 key)
{
    // A map node stays where it is while the map grows: the index may point at it. A kept node
    // goes in where a new one would, so the map's order is the same.
    VYRNetworkCellRecord* record = nullptr;
    if (mSpareNodes.empty())
        record = &mRecords[key];
    else
    {
        tMap::node_type node = std::move(mSpareNodes.back());
        mSpareNodes.pop_back();
        node.key() = key;
        record = &mRecords.insert(std::move(node)).position->second;
    }
    _Index(key, *record);
    return *record;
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

void cVYRNetworkCellRecordStore::_GrowIndex(const VYRNetworkCellRecord& record)
{
    size_t slots = std::max(kCellRecordIndexSlots, mIndex.size());
    while (2 * (mIndexCount + 1) > slots)
        slots *= 2;
    mIndex.assign(slots, sSlot());
    mIndexShift = 32 - static_cast<Uint32>(std::countr_zero(slots));
    mIndexCount = 0;
    for (auto& [known, held] : mRecords)
        if (&held != &record)
            _Index(known, held);
}

void cVYRNetworkCellRecordStore::_Reindex()
{
    std::fill(mIndex.begin(), mIndex.end(), sSlot());
    mIndexCount = 0;
    for (auto& [key, record] : mRecords)
        _Index(key, record);
}
