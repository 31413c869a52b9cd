#include "region/cVYRRegion.h"

#include <algorithm>
#include <limits>

void cVYRRegion::ComputeTileBounds(const std::vector<sVYRRegionTile>& tiles, Sint32 (&rect)[4])
{
    Sint32 minX = std::numeric_limits<Sint32>::max();
    Sint32 minZ = minX;
    Sint32 maxX = std::numeric_limits<Sint32>::min();
    Sint32 maxZ = maxX;
    for (const sVYRRegionTile& tile : tiles)
    {
        minX = std::min(minX, tile.x);
        minZ = std::min(minZ, tile.z);
        maxX = std::max(maxX, tile.x);
        maxZ = std::max(maxZ, tile.z);
    }
    // The differences wrap at 32 bits, as the stored bounds rely on: without tiles they are 1
    // and the starting values stay. Taken in 64 bits and cut, they are defined.
    const auto span = [](Sint32 low, Sint32 high)
    { return static_cast<Sint32>(static_cast<Uint32>(static_cast<Sint64>(high) - low)); };
    if (span(minX, maxX) <= 0 || span(minZ, maxZ) <= 0)
        minX = minZ = maxX = maxZ = 0;
    rect[0] = minX;
    rect[1] = minZ;
    rect[2] = maxX;
    rect[3] = maxZ;
}

bool cVYRRegion::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYRRegionIID)
        return false;
    *out = static_cast<cIVYRRegion*>(this);
    AddRef();
    return true;
}

Uint32 cVYRRegion::AddRef()
{
    return static_cast<Uint32>(++mRefCount);
}

Uint32 cVYRRegion::Release()
{
    if (mRefCount > 1)
        return static_cast<Uint32>(--mRefCount);
    Close();
    delete this;
    return 0;
}

bool cVYRRegion::Open()
{
    // Waits for region/: read "region.ini" and the layout picture, and place the folder's cities.
    mbOpen = true;
    return mCellMap.GetCount() > 0;
}

bool cVYRRegion::Close()
{
    // Waits for region/: write "region.ini" and release the cities.
    mbOpen = false;
    return true;
}

sVYRRegionCityHolder* cVYRRegion::GetCityAt(Sint32 x, Sint32 z) const
{
    return mCellMap.Find(x, z);
}

void cVYRRegion::GetTileBounds(Sint32 (&rect)[4]) const
{
    ComputeTileBounds(mTiles, rect);
}
