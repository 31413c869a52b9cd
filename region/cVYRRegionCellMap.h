#pragma once

#include "region/cIVYRRegionalCity.h"
#include "util/cKWRefPtr.h"

#include <vector>

// The region's record of one regional city, shared by every cell the city covers.
struct sVYRRegionCityHolder
{
    cKWRefPtr<cIVYRRegionalCity> city;
};

// Which city covers each region cell. Keys hash by the low four bits of each coordinate, so the
// cells of one 16 by 16 block fall in different buckets and their repeats further on share them;
// a bucket is a chain searched in order.
class cVYRRegionCellMap
{
public:
    static constexpr Uint32 kInitialBuckets = 100;

    cVYRRegionCellMap();

    static Uint32 GetBucket(Sint32 x, Sint32 z, Uint32 bucketCount);

    // A cell already in the map takes the new holder.
    void Insert(Sint32 x, Sint32 z, sVYRRegionCityHolder* holder);
    bool Erase(Sint32 x, Sint32 z);
    sVYRRegionCityHolder* Find(Sint32 x, Sint32 z) const;
    Uint32 GetCount() const { return mCount; }
    Uint32 GetBucketCount() const { return static_cast<Uint32>(mBuckets.size()); }
    // The keys of a bucket's chain, in search order.
    std::vector<std::pair<Sint32, Sint32>> GetChain(Uint32 bucket) const;

private:
    struct sNode
    {
        Sint32 x;
        Sint32 z;
        sVYRRegionCityHolder* holder;
    };

    std::vector<std::vector<sNode>> mBuckets;
    Uint32 mCount = 0;
};
