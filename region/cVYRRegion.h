#pragma once

#include "region/cIVYRRegion.h"
#include "region/cVYRRegionCellMap.h"
#include "util/cPXString.h"

#include <list>
#include <vector>

// A region tile: its column and row on the region's layout, and its size code (2^code cells).
struct sVYRRegionTile
{
    Sint32 x;
    Sint32 z;
    Sint32 sizeCode;
};

// The region object. Made by the nation with a count of 0; the last Release closes it before it
// is destroyed.
class cVYRRegion : public cIVYRRegion
{
public:
    static constexpr Uint32 kDefaultWaterMinimum = 60;
    static constexpr Uint32 kDefaultWaterMaximum = 100;

    cVYRRegion() = default;
    cVYRRegion(const cVYRRegion&) = delete;
    cVYRRegion& operator=(const cVYRRegion&) = delete;

    // The bounds of any tiles, as GetTileBounds gives them.
    static void ComputeTileBounds(const std::vector<sVYRRegionTile>& tiles, Sint32 (&rect)[4]);

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    const cIKWString& GetName() const override { return mName; }
    void SetName(const cIKWString& name) override { mName.Copy(name); }
    const cIKWString& GetFolderName() const override { return mFolder; }
    void SetFolderName(const cIKWString& folder) override { mFolder.Copy(folder); }
    bool Open() override;
    bool Close() override;
    bool IsOpen() const override { return mbOpen; }
    sVYRRegionCityHolder* GetCityAt(Sint32 x, Sint32 z) const override;
    void GetTileBounds(Sint32 (&rect)[4]) const override;

protected:
    virtual ~cVYRRegion() = default;

    bool mbOpen = false;
    Sint32 mRefCount = 0;
    cPXString mName;
    cPXString mFolder;
    Uint32 mTerrainType = 0;
    Uint32 mWaterMinimum = kDefaultWaterMinimum;
    Uint32 mWaterMaximum = kDefaultWaterMaximum;
    std::list<cKWRefPtr<cIKWUnknown>> mCities;
    std::vector<sVYRRegionTile> mTiles;
    cVYRRegionCellMap mCellMap;
};
