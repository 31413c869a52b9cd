#pragma once

#include "region/cIVYRRegionalCity.h"
#include "util/cIKWUnknown.h"
#include "util/cPXString.h"

#include <vector>

class cIKWString;
struct sVYRRegionCityHolder;

constexpr Uint32 kVYRRegionIID = 0x89d2be26;

// A region tile: its column and row on the region's layout, and its size code (2^code cells).
struct sVYRRegionTile
{
    Sint32 x;
    Sint32 z;
    Sint32 sizeCode;
};

// Why a city's save file could not be read: it cannot be opened as a save file, has no save
// version the game reads or no readable regional-city record (damaged), or a later game saved it.
enum class eVYRCityFileFault
{
    kNone,
    kDamaged,
    kNewerVersion,
};

// A city file of the region's folder that could not be read; it is kept as it is.
struct sVYRUnreadableCityFile
{
    cPXString path;
    eVYRCityFileFault fault = eVYRCityFileFault::kDamaged;
};

// One region of the nation: a folder of city saves laid out on a grid of region tiles, with
// "region.ini" and the layout picture "config.bmp".
class cIVYRRegion : public cIKWUnknown
{
public:
    // The name and folder as they are held, without a copy.
    virtual const cIKWString& GetName() const = 0;
    virtual void SetName(const cIKWString& name) = 0;
    virtual const cIKWString& GetFolderName() const = 0;
    virtual void SetFolderName(const cIKWString& folder) = 0;
    // "region.ini": missing keys and values out of range leave the fields as they are.
    virtual void LoadSettings() = 0;
    // Reads the layout and places the folder's cities; true when a city covers any cell.
    virtual bool Open() = 0;
    // Writes "region.ini" and lets the cities go.
    virtual bool Close() = 0;
    // Every city file, the settings, the layout and the folder go.
    virtual void Delete() = 0;
    // The holder of the city that covers the region cell, without a reference; null for none.
    virtual sVYRRegionCityHolder* GetCityAt(Sint32 x, Sint32 z) const = 0;
    virtual void AddCity(cIVYRRegionalCity* city) = 0;
    // The holder is freed and the handle nulled.
    virtual void RemoveCity(sVYRRegionCityHolder*& holder) = 0;
    virtual void DeleteCity(sVYRRegionCityHolder*& holder) = 0;
    // The city read again from its file; false, with the city and its handle as they were, when
    // that fails.
    virtual bool ReloadCity(sVYRRegionCityHolder*& holder) = 0;
    // Once the loaded city is saved, every other city's file takes the deals it has with it as
    // they stand, so that either city, opened next, finds them as the save left them.
    virtual void StoreCurrentCityDeals() = 0;
    // Places the city's file at the cell under a fresh id and file name; the source region, when
    // another, is closed.
    virtual bool MoveCity(cIVYRRegion* source, cIVYRRegionalCity* city, Sint32 x, Sint32 z) = 0;
    // Each placed city once, with a reference.
    virtual void GetCities(cVYRRegionalCityList& out) const = 0;
    virtual Uint32 GetTerrainType() const = 0;
    virtual void SetTerrainType(Uint32 type) = 0;
    virtual Sint32 GetHighlightValue() const = 0;
    virtual void GetWaterLevels(Uint8& minimum, Uint8& maximum) const = 0;
    // The tutorial's city replaced by its stored copy; true when it was.
    virtual bool ResetTutorialCity(Uint32 tutorialId) = 0;
    virtual void GetTiles(std::vector<sVYRRegionTile>& out) const = 0;
    // minX, minZ, maxX, maxZ of the tile origins; all 0 when they span no width or no depth, and
    // the empty bounds (the largest minimum, the smallest maximum) without tiles.
    virtual void GetTileBounds(Sint32 (&rect)[4]) const = 0;
    virtual bool IsOpen() const = 0;
    // The city files the opening could not read that no one has taken yet: each is handed out
    // once while the file stays as it was, so that the player is told of it once.
    virtual void TakeUnreadableCityFiles(std::vector<sVYRUnreadableCityFile>& out) = 0;
};

// One highlight value per terrain type, program-wide: the region screen's tuning fills them;
// 0 until it has been read.
inline Sint32 (&VYRRegionHighlightValues())[2]
{
    static Sint32 values[2] = {0, 0};
    return values;
}
