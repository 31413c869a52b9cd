#pragma once

#include "region/cIVYRRegion.h"
#include "region/cVYRRegionCellMap.h"
#include "util/cPXString.h"

#include <list>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

class cPXIniFile;
struct cKWPixelArea;

// The region object. Made by the nation with a count of 0; the last Release closes it before it
// is destroyed. Its files lie in the nation's regions folder under its folder name.
class cVYRRegion : public cIVYRRegion
{
public:
    static constexpr Uint32 kDefaultWaterMinimum = 60;
    static constexpr Uint32 kDefaultWaterMaximum = 100;
    // The largest tile is 2^kLargestSizeCode cells across.
    static constexpr Sint32 kLargestSizeCode = 2;

    cVYRRegion() = default;
    cVYRRegion(const cVYRRegion&) = delete;
    cVYRRegion& operator=(const cVYRRegion&) = delete;

    // A new region folder, named by the name cleaned as a file name and numbered " (2)", " (3)",
    // ... while that folder exists, with a layout picture from the resources; the region has a
    // count of 0. It is made also when the folder cannot be.
    static cVYRRegion* CreateRegion(const cIKWString& name);
    static cVYRRegion* CreateDefaultRegion();

    // The bounds of any tiles, as GetTileBounds gives them.
    static void ComputeTileBounds(const std::vector<sVYRRegionTile>& tiles, Sint32 (&rect)[4]);
    // The tiles of a layout picture: a pixel of one full colour component (red 1 cell, green 2,
    // blue 4) starts a square tile that fits the picture, and the square is then taken.
    static void BuildTiles(const cKWPixelArea& area, std::vector<sVYRRegionTile>& out);

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    const cIKWString& GetName() const override { return mName; }
    void SetName(const cIKWString& name) override { mName.Copy(name); }
    const cIKWString& GetFolderName() const override { return mFolder; }
    void SetFolderName(const cIKWString& folder) override { mFolder.Copy(folder); }
    void LoadSettings() override;
    // The settings section of an INI file, as LoadSettings reads it.
    void ApplySettings(cPXIniFile& ini);
    bool Open() override;
    bool Close() override;
    void Delete() override;
    bool IsOpen() const override { return mbOpen; }
    sVYRRegionCityHolder* GetCityAt(Sint32 x, Sint32 z) const override;
    // A city whose size is not that of a tile is not placed.
    void AddCity(cIVYRRegionalCity* city) override;
    void RemoveCity(sVYRRegionCityHolder*& holder) override;
    void DeleteCity(sVYRRegionCityHolder*& holder) override;
    bool ReloadCity(sVYRRegionCityHolder*& holder) override;
    void StoreCurrentCityDeals() override;
    bool MoveCity(cIVYRRegion* source, cIVYRRegionalCity* city, Sint32 x, Sint32 z) override;
    void GetCities(cVYRRegionalCityList& out) const override;
    Uint32 GetTerrainType() const override { return mTerrainType; }
    void SetTerrainType(Uint32 type) override { mTerrainType = type; }
    Sint32 GetHighlightValue() const override;
    void GetWaterLevels(Uint8& minimum, Uint8& maximum) const override;
    bool ResetTutorialCity(Uint32 tutorialId) override;
    void GetTiles(std::vector<sVYRRegionTile>& out) const override { out = mTiles; }
    void GetTileBounds(Sint32 (&rect)[4]) const override;
    void TakeUnreadableCityFiles(std::vector<sVYRUnreadableCityFile>& out) override;

    // regions folder + folder name + "/".
    cPXString GetFolderPath() const;

protected:
    virtual ~cVYRRegion();

private:
    void _LoadTiles();
    void _LoadCities();
    // The unplaced cities' files go to the downloads folder.
    void _MoveUnplacedCities();
    // Whether a tile starts at the city's location with the city's size.
    bool _FitsTile(cIVYRRegionalCity* city) const;
    bool _AreCellsFree(cIVYRRegionalCity* city) const;
    bool _IsIdTaken(Uint32 id) const;
    // Logs a part of the region's files that is refused, once for the region: the region reads
    // its files again each time it opens.
    void _Refused(const char* method, const std::string& what);

    bool mbOpen = false;
    Sint32 mRefCount = 0;
    cPXString mName;
    cPXString mFolder;
    Uint32 mTerrainType = 0;
    Uint32 mWaterMinimum = kDefaultWaterMinimum;
    Uint32 mWaterMaximum = kDefaultWaterMaximum;
    std::list<cKWRefPtr<cIVYRRegionalCity>> mUnplaced;
    // The files the last opening could not read, and those already handed out: a file's path,
    // fault, size and time of writing.
    std::vector<sVYRUnreadableCityFile> mUnreadable;
    std::set<std::tuple<std::string, eVYRCityFileFault, Uint64, Uint32>> mUnreadableTaken;
    std::vector<sVYRRegionTile> mTiles;
    std::set<std::string> mRefusedLogged;
    cVYRRegionCellMap mCellMap;
    // Every handle of a placed city, each once, in the order of placing.
    std::vector<std::unique_ptr<sVYRRegionCityHolder>> mHolders;
};
