#include "networks/placement/VYRNetworkCellRecord.h"

#include "networks/cIVYRNetworkOccupant.h"

VYRNetworkCellRecord::VYRNetworkCellRecord() = default;
VYRNetworkCellRecord::~VYRNetworkCellRecord() = default;
VYRNetworkCellRecord::VYRNetworkCellRecord(const VYRNetworkCellRecord& other) = default;
VYRNetworkCellRecord& VYRNetworkCellRecord::operator=(const VYRNetworkCellRecord& other) = default;

void VYRNetworkCellRecord::UpdateCombinedEdges()
{
    combinedEdges = 0;
    for (Uint32 word : edges)
        combinedEdges |= word;
}

cVYRNetworkCellRecordStore::cVYRNetworkCellRecordStore() : mRecords(100), mBackup(100) {}

VYRNetworkCellRecord& cVYRNetworkCellRecordStore::FindOrInsert(Uint32 key)
{
    return mRecords[key];
}

void cVYRNetworkCellRecordStore::Clear()
{
    mRecords.clear();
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
