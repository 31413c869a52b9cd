#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;
struct sVYRRegionCityHolder;

constexpr Uint32 kVYRRegionIID = 0x89d2be26;

// One region of the nation: a folder of city saves laid out on a grid of region tiles.
class cIVYRRegion : public cIKWUnknown
{
public:
    // The name and folder as they are held, without a copy.
    virtual const cIKWString& GetName() const = 0;
    virtual void SetName(const cIKWString& name) = 0;
    virtual const cIKWString& GetFolderName() const = 0;
    virtual void SetFolderName(const cIKWString& folder) = 0;
    // The nation opens the current region and closes it when another becomes current.
    virtual bool Open() = 0;
    virtual bool Close() = 0;
    virtual bool IsOpen() const = 0;
    // The holder of the city that covers the region cell, without a reference; null for none.
    virtual sVYRRegionCityHolder* GetCityAt(Sint32 x, Sint32 z) const = 0;
    // minX, minZ, maxX, maxZ of the tiles; all 0 when they span no width or no depth, and the
    // empty bounds (the largest minimum, the smallest maximum) without tiles.
    virtual void GetTileBounds(Sint32 (&rect)[4]) const = 0;
};
