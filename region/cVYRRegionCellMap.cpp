/*
 * Maps a region cell to the holder of the city that covers it, with the number of buckets fixed at
 * construction. Insert, Erase and Find each pick one chain through GetBucket and scan it for the
 * exact cell, so all three must hash with the same bucket count. The map keeps bare holder
 * pointers and deletes none of them.
 */
#include "region/cVYRRegionCellMap.h"

#include <algorithm>

cVYRRegionCellMap::cVYRRegionCellMap() : mBuckets(kInitialBuckets) {}

Uint32 cVYRRegionCellMap::GetBucket(Sint32 x, Sint32 z, Uint32 bucketCount)
{
    // The unsigned cast gives negative coordinates a bucket too: -1 has low bits 15. Cell (7, 2)
    // hashes to 7 * 16 + 2 = 114, which is bucket 14 of 100.
    const Uint32 hash = (static_cast<Uint32>(x) & 15) * 16 | (static_cast<Uint32>(z) & 15);
    return bucketCount ? hash % bucketCount : 0;
}

void cVYRRegionCellMap::Insert(Sint32 x, Sint32 z, sVYRRegionCityHolder* holder)
{
    std::vector<sNode>& chain = mBuckets[GetBucket(x, z, GetBucketCount())];
    for (sNode& node : chain)
        if (node.x == x && node.z == z)
        {
            node.holder = holder;
            return;
        }
    chain.push_back({x, z, holder});
    ++mCount;
}

bool cVYRRegionCellMap::Erase(Sint32 x, Sint32 z)
{
    std::vector<sNode>& chain = mBuckets[GetBucket(x, z, GetBucketCount())];
    const auto found =
        std::find_if(chain.begin(), chain.end(),
                     [x, z](const sNode& node) { return node.x == x && node.z == z; });
    if (found == chain.end())
        return false;
    chain.erase(found);
    --mCount;
    return true;
}

sVYRRegionCityHolder* cVYRRegionCellMap::Find(Sint32 x, Sint32 z) const
{
    for (const sNode& node : mBuckets[GetBucket(x, z, GetBucketCount())])
        if (node.x == x && node.z == z)
            return node.holder;
    return nullptr;
}

std::vector<std::pair<Sint32, Sint32>> cVYRRegionCellMap::GetChain(Uint32 bucket) const
{
    std::vector<std::pair<Sint32, Sint32>> keys;
    if (bucket < mBuckets.size())
        for (const sNode& node : mBuckets[bucket])
            keys.emplace_back(node.x, node.z);
    return keys;
}
