/*
 * Turns a region's folder into a map of cities and back. Opening reads the settings, then the tile
 * layout, then the city files, because a city is placed only where it matches a tile; cities left
 * over go to the downloads folder. A placed city sits in a holder that mHolders owns, while the
 * cell map keeps a plain pointer to it for each covered cell, so both must change together.
 * Closing shuts the cities down and writes the settings back. A move between places works on files
 * while the region is closed and then reads the folder again.
 */
#include "region/cVYRRegion.h"

#include "advisors/cIVYRTutorialRegistry.h"
#include "app/VYRTextHelpers.h"
#include "app/cIVYRApp.h"
#include "framework/KWLog.h"
#include "framework/cKWFrameWork.h"
#include "region/VYRCitySaveFiles.h"
#include "region/cVYRNation.h"
#include "resdb/KWImageDecoders.h"
#include "resdb/VYRLocalizedText.h"
#include "resdb/cIKWDBRecord.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWMemoryPixelSurface.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/PXFileSystem.h"
#include "util/PXNumbers.h"
#include "util/PXPath.h"
#include "util/cPXDirectoryIterator.h"
#include "util/cPXIniFile.h"
#include "util/cPXRandom.h"
#include "util/cPXTime.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

namespace
{

const cPXString kSettingsSection("Regional Settings");
const cPXString kSettingsFile("region.ini");
const cPXString kLayoutFile("config.bmp");
constexpr Uint32 kNameTextGroup = 0x6a231eaa;
constexpr Uint32 kPixelFormat = 9;
constexpr Uint32 kLayoutType = 0x856ddbac;
constexpr Uint32 kLayoutGroup = 0x6a1eed2c;
constexpr Uint32 kDefaultLayoutInstance = 0x2a1f0276;
// First of a run of consecutive instances. CreateRegion counts the run from here and picks one.
constexpr Uint32 kFirstNewLayoutInstance = 0x6c3568c4;
constexpr Uint32 kRegionTutorialCityType = 0x6a5b7bf5;
constexpr Uint32 kRegionTutorialCityGroup = 0x6a5b7b57;
constexpr Uint32 kRandomSeedMask = 0xac357af9;
// Keeps the type to 0 or 1, the two values for which GetHighlightValue looks into its table.
constexpr Uint32 kLargestTerrainType = 1;
// The levels are kept as Uint32 but leave through GetWaterLevels as Uint8, so the limit must stay
// below 256.
constexpr Uint32 kLargestWaterLevel = 254;

cPXRandom& _ProgramRandom()
{
    // Seeded once, on the first call, so all regions created in one run draw from the same
    // sequence.
    static cPXRandom random(PXGetCurrentTime() ^ kRandomSeedMask);
    return random;
}

// Adds no separator, so the folder must already end in one, as the result of GetFolderPath does.
cPXString _Joined(const cPXString& folder, const cPXString& name)
{
    cPXString path(folder);
    path.Append(name);
    return path;
}

// A folder name that stays inside the regions folder: one plain component.
bool _IsPlainFolderName(const cPXString& name)
{
    // An empty name or "." would make the path the regions folder itself, and Delete would then
    // remove that. "Old Town" passes, "a/b" and "a\b" do not.
    return !name.IsEmpty() && name.Find('/') < 0 && name.Find('\\') < 0 &&
           !PXHasParentStep(name.view()) && !name.IsEqual(".");
}

// Reads the image resource in the 32-bit format.
bool _LoadResourceImage(const cKWPersistResourceKey& key, cKWMemoryPixelSurface& surface)
{
    cKWPersistResourceManagerPtr manager;
    cIKWDBSegment* raw = nullptr;
    if (!manager || !manager->FindSegmentForKey(key, &raw) || !raw)
        return false;
    cKWRefPtr<cIKWDBSegment> segment;
    segment.Attach(raw);
    cIKWDBRecord* record = nullptr;
    if (!segment->OpenRecord(key, &record, kKWDBRecordModeRead) || !record)
        return false;
    cKWRefPtr<cIKWDBTypedRecord> typed;
    cKWDitherScratch scratch;
    const bool loaded = record->QueryInterface(kKWDBTypedRecordIID, typed.AsPPVoid()) &&
                        KWDecodeImageRecord(*typed, surface, cKWPixelFormat(kPixelFormat), scratch);
    // The typed view comes from the record, so it is let go before the segment closes the record.
    typed.Reset();
    segment->CloseRecord(record);
    return loaded;
}

// Also false when there is no resource manager, which makes CreateRegion count no layouts.
bool _HasResource(const cKWPersistResourceKey& key)
{
    cKWPersistResourceManagerPtr manager;
    return manager && manager->DoesRecordExist(key);
}

// Dropping the references alone would not tell a city to shut down, so each one is told first.
void _ShutDownAll(std::list<cKWRefPtr<cIVYRRegionalCity>>& cities)
{
    for (const cKWRefPtr<cIVYRRegionalCity>& city : cities)
        city->Shutdown();
    cities.clear();
}

// Null without an application, or when the application does not offer the interface.
cIVYRTutorialRegistry* _RegionTutorialRegistry()
{
    cKWRefPtr<cIVYRApp> app;
    if (cIKWUnknown* application = KWGetApplication())
        application->QueryInterface(kVYRAppIID, app.AsPPVoid());
    return app ? app->GetTutorialRegistry() : nullptr;
}

} // namespace

cVYRRegion::~cVYRRegion() = default;

// The region keeps the name as given, while its folder gets a cleaned name that is still free. An
// object comes back even when no folder could be made. It is not open yet, and region.ini is first
// written by the Close that follows an Open.
cVYRRegion* cVYRRegion::CreateRegion(const cIKWString& name)
{
    cVYRRegion* region = new cVYRRegion();
    cPXString cleaned;
    VYRMakeValidFileName(name, cleaned);
    const cPXString& regions = cVYRNation::GetProgramRegionsFolder();
    cPXString candidate(cleaned);
    // With "Hill" and "Hill (2)" on disk the result is "Hill (3)". The number is always put after
    // the cleaned name, not after the last candidate, so suffixes do not pile up.
    for (Sint32 number = 2; PXDirectoryExists(_Joined(regions, candidate)); ++number)
        candidate.Sprintf("%s (%d)", cleaned.c_str(), number);
    region->SetName(name);
    region->SetFolderName(candidate);
    cPXString folder;
    if (regions.IsEmpty() || !_IsPlainFolderName(candidate))
        return region;
    folder = region->GetFolderPath();
    if (!PXCreateDirectoryTree(folder))
        return region;
    Uint32 layouts = 0;
    // The first missing instance ends the count, so the layouts must be numbered without a gap to
    // be found.
    while (_HasResource({kLayoutType, kLayoutGroup, kFirstNewLayoutInstance + layouts}))
        ++layouts;
    // Without any such layout no config.bmp is written, and _LoadTiles takes the built-in layout.
    if (layouts > 0)
    {
        const Uint32 chosen = kFirstNewLayoutInstance + _ProgramRandom().Uniform(layouts);
        VYRExportResourceToFile({kLayoutType, kLayoutGroup, chosen}, _Joined(folder, kLayoutFile));
    }
    return region;
}

cVYRRegion* cVYRRegion::CreateDefaultRegion()
{
    return CreateRegion(cPXString());
}

// Gives smallest x, smallest z, largest x and largest z of the tile origins. The sizes of the
// tiles do not count: tiles at (0,0) and (4,2) give 0, 0, 4, 2 whatever their sides.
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
    // Tiles that all share one column or one row have a span of 0, and the whole rectangle becomes
    // zero: a single tile at (3,5) gives 0, 0, 0, 0. For an empty list -2147483648 - 2147483647 is
    // -4294967295, whose low 32 bits are 1, so the reset is skipped.
    if (span(minX, maxX) <= 0 || span(minZ, maxZ) <= 0)
        minX = minZ = maxX = maxZ = 0;
    rect[0] = minX;
    rect[1] = minZ;
    rect[2] = maxX;
    rect[3] = maxZ;
}

// Each pixel of the layout is one cell. The scan runs row by row, so the first free pixel it meets
// is the tile's corner with the lowest row and column; its colour sets the side, and the other
// cells of the square are then skipped.
void cVYRRegion::BuildTiles(const cKWPixelArea& area, std::vector<sVYRRegionTile>& out)
{
    out.clear();
    const Uint32 w = area.width;
    const Uint32 h = area.height;
    std::vector<bool> taken(static_cast<size_t>(w) * h, false);
    for (Uint32 row = 0; row < h; ++row)
        for (Uint32 column = 0; column < w; ++column)
        {
            if (taken[static_cast<size_t>(row) * w + column])
                continue;
            Uint8 red = 0;
            Uint8 green = 0;
            Uint8 blue = 0;
            area.UnmapRGB(area.GetPixel(column, row), red, green, blue);
            // Only a channel at exactly 255 counts: red gives side 1, green 2, blue 4. Black adds
            // up to 0, yellow to 3 and white to 7, and those start no tile.
            const Uint32 size =
                (red == 255 ? 1 : 0) + (green == 255 ? 2 : 0) + (blue == 255 ? 4 : 0);
            // A square that would stick out of the picture is dropped without marking its cells,
            // so the pixels after it are still judged by their own colour. In a picture 8 wide, a
            // blue pixel in column 4 fits and one in column 5 does not.
            if ((size != 1 && size != 2 && size != 4) || column + size > w || row + size > h)
                continue;
            for (Uint32 dz = 0; dz < size; ++dz)
                for (Uint32 dx = 0; dx < size; ++dx)
                    taken[static_cast<size_t>(row + dz) * w + column + dx] = true;
            // Halving turns the sides 1, 2 and 4 into the codes 0, 1 and 2; _FitsTile gets the
            // side back by shifting 1 by the code.
            out.push_back({static_cast<Sint32>(column), static_cast<Sint32>(row),
                           static_cast<Sint32>(size / 2)});
        }
}

bool cVYRRegion::QueryInterface(Uint32 iid, void** out)
{
    // For an unknown interface the output pointer is left untouched.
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

// A count of 1 or 0 ends the object, so releasing a region that nobody has referenced destroys it
// too. Close has to come before the delete, since it shuts the cities down and saves the settings.
Uint32 cVYRRegion::Release()
{
    if (mRefCount > 1)
        return static_cast<Uint32>(--mRefCount);
    Close();
    delete this;
    return 0;
}

// Empty when there is no regions folder or the folder name is not a plain one; callers take that
// as having no disk storage. Otherwise it ends in a slash, so a file name can be appended
// directly.
cPXString cVYRRegion::GetFolderPath() const
{
    const cPXString& regions = cVYRNation::GetProgramRegionsFolder();
    if (regions.IsEmpty() || !_IsPlainFolderName(mFolder))
        return {};
    cPXString path = _Joined(regions, mFolder);
    path.Append("/");
    return path;
}

void cVYRRegion::_Refused(const char* method, const std::string& what)
{
    // Each text is logged once per region, even if the folder is opened many times. The method
    // name is not part of the key.
    if (!mRefusedLogged.insert(what).second)
        return;
    KWLogWarning("Warning: cVYRRegion::%s : The region \"%s\" refuses %s\n", method,
                 mFolder.ToChar(), what.c_str());
}

void cVYRRegion::LoadSettings()
{
    const cPXString folder = GetFolderPath();
    if (folder.IsEmpty())
        return;
    // A missing file is normal and stays silent: no value is found and the fields keep what they
    // hold. Only a file that exists without the section is logged.
    const cPXString path = _Joined(folder, kSettingsFile);
    cPXIniFile ini(path);
    if (PXFileExists(path) && !ini.HasSection(kSettingsSection))
        _Refused("LoadSettings", "\"" + path.str() + "\", which holds no section [" +
                                     kSettingsSection.str() + "]: it keeps its settings");
    ApplySettings(ini);
}

void cVYRRegion::ApplySettings(cPXIniFile& ini)
{
    cPXString name;
    if (ini.GetValueString(kSettingsSection, cPXString("Name"), name) && !name.IsEmpty())
    {
        // A name such as "#1f" refers to text instance 31 of the name group. Instance 0 counts as
        // no reference. Close writes mName, so a text found here replaces the reference in the
        // file.
        const Uint32 instance = name[0] == '#' ? PXHexToUint32(name.c_str() + 1) : 0;
        cPXString text;
        // A text that cannot be found leaves the name as it is written.
        if (instance != 0 && VYRLoadLocalizedText(text, kNameTextGroup, instance))
            mName = text;
        else
            mName = name;
    }
    // A number in its range is taken; one that is not, or a value that is no number, is named.
    const auto number = [this, &ini](const char* key, Uint32 largest, Uint32& field)
    {
        cPXString text;
        // A key that is missing or empty is not worth a warning; the field just keeps its value.
        if (!ini.GetValueString(kSettingsSection, cPXString(key), text) || text.IsEmpty())
            return;
        Sint32 value = 0;
        // For "Water Max", 254 is taken, while 255 and -1 both fall through to the warning and
        // leave the field alone.
        if (ini.GetValueInt(kSettingsSection, cPXString(key), value) && value >= 0 &&
            static_cast<Uint32>(value) <= largest)
        {
            field = static_cast<Uint32>(value);
            return;
        }
        _Refused("ApplySettings", "the \"" + std::string(key) + "\" of \"" + text.str() +
                                      "\", not from 0 to " + std::to_string(largest) +
                                      ": it keeps " + std::to_string(field));
    };
    number("Terrain type", kLargestTerrainType, mTerrainType);
    number("Water Min", kLargestWaterLevel, mWaterMinimum);
    number("Water Max", kLargestWaterLevel, mWaterMaximum);
}

// Only the first call after a Close reads the folder; later calls just repeat the answer. The
// result tells whether any cell holds a city, so false for a region without cities is no failure.
bool cVYRRegion::Open()
{
    if (!mbOpen)
    {
        mbOpen = true;
        LoadSettings();
        _LoadTiles();
        _LoadCities();
        _MoveUnplacedCities();
    }
    return mCellMap.GetCount() > 0;
}

void cVYRRegion::_LoadTiles()
{
    cKWMemoryPixelSurface surface(kPixelFormat);
    const cPXString folder = GetFolderPath();
    const cPXString layout = _Joined(folder, kLayoutFile);
    const bool present = !folder.IsEmpty() && PXFileExists(layout);
    bool loaded = present && KWLoadBMPFile(layout, surface, cKWPixelFormat(kPixelFormat));
    if (present && !loaded)
        _Refused("Open", "the layout \"" + layout.str() +
                             "\", which cannot be read as a picture: it takes the built-in layout");
    if (!loaded)
    {
        // Drops whatever the failed attempt may have left in the surface before the built-in
        // layout is read into it.
        surface.Free();
        loaded = _LoadResourceImage({kLayoutType, kLayoutGroup, kDefaultLayoutInstance}, surface);
    }
    // With neither layout available, mTiles keeps what it had.
    if (!loaded)
        return;
    cKWPixelArea area;
    if (!surface.Lock(kKWPixelLockRead, area))
        return;
    BuildTiles(area, mTiles);
    // BuildTiles reads pixels through the area, so the lock is held until it has finished.
    surface.Unlock(kKWPixelLockRead);
}

// Works in two passes: first every city file is read, then each city is tried on the map. What
// remains without a place goes to mUnplaced, for _MoveUnplacedCities to deal with.
void cVYRRegion::_LoadCities()
{
    mUnreadable.clear();
    const cPXString folder = GetFolderPath();
    if (folder.IsEmpty())
        return;
    cPXDirectoryIterator files(folder);
    std::vector<cPXString> names;
    files.ListFiles(names);
    std::list<cKWRefPtr<cIVYRRegionalCity>> read;
    for (const cPXString& name : names)
    {
        cPXString extension;
        if (!PXGetPathExtension(name, extension) || !extension.IsEqual(".vyr", true))
            continue;
        const cPXString path = _Joined(folder, name);
        cKWRefPtr<cIVYRRegionalCity> city;
        eVYRCityFileFault fault = eVYRCityFileFault::kNone;
        if (!VYRReadRegionalCityFromFile(path, city, fault))
        {
            KWLogWarning("Warning: cVYRRegion::_LoadCities : The city file \"%s\" %s\n",
                         path.ToChar(),
                         fault == eVYRCityFileFault::kNewerVersion
                             ? "was saved by a newer version of the game"
                             : "is damaged or cannot be read");
            mUnreadable.push_back({path, fault});
            continue;
        }
        // A read-only city file is made writable here. Files that could not be read never get this
        // far and are left as they are.
        if (!PXFileHasAccess(path, kPXAccessWrite))
            PXSetFileAccess(path, kPXAccessWrite, true);
        // The later delete, reload and move ask the city itself for its file, so the path must be
        // set before it is placed.
        city->SetFilePath(path);
        read.push_back(city);
    }
    for (auto it = read.begin(); it != read.end();)
    {
        // The tile test comes first because it limits the size to that of a tile, which keeps the
        // cell scan short. When two files claim one tile, the one listed first gets it and the
        // other stays in the list.
        if (_FitsTile(*it) && _AreCellsFree(*it))
        {
            AddCity(*it);
            it = read.erase(it);
        }
        else
            ++it;
    }
    mUnplaced.splice(mUnplaced.end(), read);
}

// Hands out the files found by the last reading of the folder, each one once. mUnreadableTaken
// outlives a Close and Open, so a file that has not changed in path, fault, size or write time is
// not reported again.
void cVYRRegion::TakeUnreadableCityFiles(std::vector<sVYRUnreadableCityFile>& out)
{
    out.clear();
    for (const sVYRUnreadableCityFile& file : mUnreadable)
    {
        // A file replaced since, by another that cannot be read either, is handed out again.
        std::error_code error;
        // The form with an error code does not throw if the file has vanished meanwhile; the size
        // is then the largest value, which still works as part of the key.
        const Uint64 size = std::filesystem::file_size(PXToSystemPath(file.path.view()), error);
        const Uint32 written = PXGetFileTime(file.path, kPXFileTimeLastWrite);
        if (mUnreadableTaken.emplace(file.path.str(), file.fault, size, written).second)
            out.push_back(file);
    }
}

// The first tile covering the city's position decides, and the city must start at that tile's
// corner and fill it exactly. For a tile at (4,4) with code 1, a 2 by 2 city at (4,4) fits, and
// one at (5,4) does not.
bool cVYRRegion::_FitsTile(cIVYRRegionalCity* city) const
{
    Sint32 x = 0;
    Sint32 z = 0;
    Sint32 w = 0;
    Sint32 h = 0;
    city->GetLocation(x, z);
    city->GetSize(w, h);
    for (const sVYRRegionTile& tile : mTiles)
    {
        const Sint64 side = Sint64{1} << tile.sizeCode;
        // The position comes from a file and can be any 32-bit number, so the difference is taken
        // in 64 bits to avoid overflow.
        const Sint64 dx = static_cast<Sint64>(x) - tile.x;
        const Sint64 dz = static_cast<Sint64>(z) - tile.z;
        if (dx < 0 || dz < 0 || dx >= side || dz >= side)
            continue;
        // Tiles are square: a stored size that is not stays off the map.
        return dx == 0 && dz == 0 && w == side && h == side;
    }
    return false;
}

bool cVYRRegion::_AreCellsFree(cIVYRRegionalCity* city) const
{
    Sint32 x = 0;
    Sint32 z = 0;
    Sint32 w = 0;
    Sint32 h = 0;
    city->GetLocation(x, z);
    city->GetSize(w, h);
    // The counters are 64 bits wide because position plus size may pass the 32-bit limit. A size
    // of 0 visits no cell and counts as free.
    for (Sint64 cz = z; cz < static_cast<Sint64>(z) + h; ++cz)
        for (Sint64 cx = x; cx < static_cast<Sint64>(x) + w; ++cx)
            if (GetCityAt(static_cast<Sint32>(cx), static_cast<Sint32>(cz)))
                return false;
    return true;
}

void cVYRRegion::_MoveUnplacedCities()
{
    const cPXString& downloads = cVYRNation::GetProgramDownloadsFolder();
    while (!mUnplaced.empty())
    {
        cKWRefPtr<cIVYRRegionalCity> city = mUnplaced.front();
        mUnplaced.pop_front();
        city->Shutdown();
        // Without a downloads folder the city still leaves memory, but its file stays in the
        // region's folder.
        if (downloads.IsEmpty())
            continue;
        cPXString from;
        cPXString name;
        city->GetFilePath(from);
        city->GetCityName(name);
        cPXString to;
        VYRMakeCityFilePath(downloads, name, city->GetCityID(), to);
        // A file there that names this city is still never overwritten: a free name is taken.
        if (PXFileExists(to))
            VYRMakeCityFilePath(downloads, name, 0, to);
        PXMoveFile(from, to);
    }
}

bool cVYRRegion::Close()
{
    // A region that was never opened has nothing to save, so its region.ini is not overwritten
    // with default values.
    if (!mbOpen)
        return true;
    mbOpen = false;
    // RemoveCity erases the holder and clears the pointer passed to it, hence the local copy and
    // the fresh look at the front each time.
    while (!mHolders.empty())
    {
        sVYRRegionCityHolder* holder = mHolders.front().get();
        RemoveCity(holder);
    }
    _ShutDownAll(mUnplaced);
    const cPXString folder = GetFolderPath();
    // After Delete the folder is gone, and the settings must not be written again.
    if (folder.IsEmpty() || !PXDirectoryExists(folder))
        return true;
    const cPXString path = _Joined(folder, kSettingsFile);
    if (PXFileExists(path) && !PXFileHasAccess(path, kPXAccessWrite))
        PXSetFileAccess(path, kPXAccessWrite, true);
    cPXIniFile ini(path);
    ini.SetValueString(kSettingsSection, cPXString("Name"), mName);
    ini.SetValueInt(kSettingsSection, cPXString("Terrain type"), static_cast<Sint32>(mTerrainType));
    ini.SetValueInt(kSettingsSection, cPXString("Water Min"), static_cast<Sint32>(mWaterMinimum));
    ini.SetValueInt(kSettingsSection, cPXString("Water Max"), static_cast<Sint32>(mWaterMaximum));
    return true;
}

// The holder belongs to mHolders, so the pointer is valid only until the city is removed, reloaded
// or the region closed.
sVYRRegionCityHolder* cVYRRegion::GetCityAt(Sint32 x, Sint32 z) const
{
    return mCellMap.Find(x, z);
}

// Does nothing for a null city or a side outside 1 to the largest tile. It checks neither tiles
// nor occupied cells; that is up to the caller.
void cVYRRegion::AddCity(cIVYRRegionalCity* city)
{
    if (!city)
        return;
    Sint32 x = 0;
    Sint32 z = 0;
    Sint32 w = 0;
    Sint32 h = 0;
    city->GetLocation(x, z);
    city->GetSize(w, h);
    const Sint32 largest = 1 << kLargestSizeCode;
    if (w < 1 || h < 1 || w > largest || h > largest)
        return;
    mHolders.push_back(std::make_unique<sVYRRegionCityHolder>());
    sVYRRegionCityHolder* holder = mHolders.back().get();
    holder->city = city;
    for (Sint64 cz = z; cz < static_cast<Sint64>(z) + h; ++cz)
        for (Sint64 cx = x; cx < static_cast<Sint64>(x) + w; ++cx)
            mCellMap.Insert(static_cast<Sint32>(cx), static_cast<Sint32>(cz), holder);
}

// The caller's pointer is null afterwards in every case. A pointer that mHolders does not know is
// only compared, never followed.
void cVYRRegion::RemoveCity(sVYRRegionCityHolder*& holder)
{
    const auto found = std::find_if(mHolders.begin(), mHolders.end(),
                                    [holder](const auto& held) { return held.get() == holder; });
    if (!holder || found == mHolders.end())
    {
        holder = nullptr;
        return;
    }
    cKWRefPtr<cIVYRRegionalCity> city = holder->city;
    Sint32 x = 0;
    Sint32 z = 0;
    Sint32 w = 0;
    Sint32 h = 0;
    // The cells are found from the city's present location and size, so neither may change between
    // AddCity and this call, or old cells would keep pointing to the holder.
    city->GetLocation(x, z);
    city->GetSize(w, h);
    // Only the cells that still name this city: a city placed over it keeps its own.
    for (Sint64 cz = z; cz < static_cast<Sint64>(z) + h; ++cz)
        for (Sint64 cx = x; cx < static_cast<Sint64>(x) + w; ++cx)
            if (mCellMap.Find(static_cast<Sint32>(cx), static_cast<Sint32>(cz)) == holder)
                mCellMap.Erase(static_cast<Sint32>(cx), static_cast<Sint32>(cz));
    city->Shutdown();
    // The cells hold plain pointers to this holder, so they must be cleared before it is
    // destroyed.
    mHolders.erase(found);
    holder = nullptr;
}

// Removes the city from the map and its file from disk. Unlike RemoveCity it follows the pointer
// at once, so it must be null or a holder still in use.
void cVYRRegion::DeleteCity(sVYRRegionCityHolder*& holder)
{
    if (!holder)
        return;
    cPXString path;
    // The path has to be fetched first, because RemoveCity destroys the holder.
    holder->city->GetFilePath(path);
    RemoveCity(holder);
    if (!path.IsEmpty())
        PXDeleteFile(path);
}

// The file is read before the old city is removed, so a failed read changes nothing. On success
// the holder points to the new entry; if the new city could not be placed, it is null and the
// result false.
bool cVYRRegion::ReloadCity(sVYRRegionCityHolder*& holder)
{
    if (!holder)
        return false;
    cPXString path;
    holder->city->GetFilePath(path);
    cKWRefPtr<cIVYRRegionalCity> city;
    // A record that cannot be read again stays as it is in memory, with the deals it holds.
    if (!VYRReadRegionalCityFromFile(path, city))
    {
        KWLogWarning("Warning: cVYRRegion::ReloadCity : The city file \"%s\" could not be read "
                     "again; its city stays as it was\n",
                     path.ToChar());
        return false;
    }
    RemoveCity(holder);
    city->SetFilePath(path);
    AddCity(city);
    Sint32 x = 0;
    Sint32 z = 0;
    city->GetLocation(x, z);
    holder = GetCityAt(x, z);
    // AddCity may have refused the new size, and the cell may then belong to another city, which
    // must not be returned as the reloaded one.
    if (holder && holder->city != city)
        holder = nullptr;
    if (!holder)
        city->Shutdown();
    return holder != nullptr;
}

void cVYRRegion::StoreCurrentCityDeals()
{
    for (const auto& holder : mHolders)
        holder->city->StoreCurrentCityDeals();
}

bool cVYRRegion::_IsIdTaken(Uint32 id) const
{
    // Looks only at cities placed on the map.
    return std::any_of(mHolders.begin(), mHolders.end(),
                       [id](const auto& held) { return held->city->GetCityID() == id; });
}

// Moves the city's file into this region's folder and rewrites it with its new place and id. A
// different city at the target cell is deleted with its file first; a city already standing there
// is left alone and the result is true.
bool cVYRRegion::MoveCity(cIVYRRegion* source, cIVYRRegionalCity* city, Sint32 x, Sint32 z)
{
    if (!city)
        return false;
    // Within one region the Close of this region further down is enough.
    if (source == static_cast<cIVYRRegion*>(this))
        source = nullptr;
    // Deleting and closing drop the holders' references, so this one keeps the city alive for the
    // whole move.
    cKWRefPtr<cIVYRRegionalCity> held(city);
    if (sVYRRegionCityHolder* there = GetCityAt(x, z))
    {
        if (there->city.get() == city)
            return true;
        DeleteCity(there);
    }
    cPXString path;
    cPXString name;
    // Path, name and id are read while the region is still open, because Close shuts its cities
    // down.
    city->GetFilePath(path);
    city->GetCityName(name);
    Uint32 id = city->GetCityID();
    // The first clash draws a new id, and further ones count down: if 500 is drawn and taken, 499
    // is tried next. In a move within the region the city's own id counts as taken, so it gets a
    // new one.
    for (bool first = true; _IsIdTaken(id); first = false)
        id = first ? VYRNewCityID() : id - 1;
    if (source)
        source->Close();
    Close();
    bool result = true;
    const cPXString folder = GetFolderPath();
    cPXString target;
    if (!folder.IsEmpty())
    {
        VYRMakeCityFilePath(folder, name, id, target);
        if (PXFileExists(target))
            VYRMakeCityFilePath(folder, name, 0, target);
    }
    if (target.IsEmpty() || !PXMoveFile(path, target))
        result = false;
    else
    {
        PXSetFileAccess(target, kPXAccessWrite, true);
        cKWRefPtr<cIVYRRegionalCity> moved;
        if (!VYRReadRegionalCityFromFile(target, moved))
            result = false;
        else
        {
            // The id and place are changed in the record read back from the moved file, then
            // written to that same file; the city passed in is not altered.
            moved->SetCityID(id);
            moved->SetLocation(x, z, true);
            result = VYRWriteRegionalCityToFile(target, moved);
            moved->Shutdown();
        }
    }
    // Runs after a failure too, so the region ends up open either way. The moved city now has to
    // pass the same tile test as any other file in the folder. The source region stays closed.
    Open();
    return result;
}

void cVYRRegion::GetCities(cVYRRegionalCityList& out) const
{
    out.clear();
    for (const auto& holder : mHolders)
        out.push_back(holder->city);
}

Sint32 cVYRRegion::GetHighlightValue() const
{
    return mTerrainType < 2 ? VYRRegionHighlightValues()[mTerrainType] : 0;
}

void cVYRRegion::GetWaterLevels(Uint8& minimum, Uint8& maximum) const
{
    minimum = static_cast<Uint8>(mWaterMinimum);
    maximum = static_cast<Uint8>(mWaterMaximum);
}

// The cities go first, while their holders still know the files. An earlier Close would empty
// mHolders and write region.ini once more.
void cVYRRegion::Delete()
{
    while (!mHolders.empty())
    {
        sVYRRegionCityHolder* holder = mHolders.front().get();
        DeleteCity(holder);
    }
    const cPXString folder = GetFolderPath();
    if (!folder.IsEmpty())
    {
        PXDeleteFile(_Joined(folder, kSettingsFile));
        PXDeleteFile(_Joined(folder, kLayoutFile));
        PXRemoveDirectory(folder, true);
    }
    Close();
}

// Overwrites the city's file with the tutorial's stored original and reads it again. False when
// the id is the "no tutorial" one, no placed city carries it, or the export fails.
bool cVYRRegion::ResetTutorialCity(Uint32 tutorialId)
{
    if (tutorialId == kVYRNoTutorialID)
        return false;
    cVYRRegionalCityList cities;
    GetCities(cities);
    const auto found = std::find_if(cities.begin(), cities.end(),
                                    [tutorialId](const auto& city)
                                    { return city->GetTutorialID() == tutorialId; });
    if (found == cities.end())
        return false;
    cPXString path;
    (*found)->GetFilePath(path);
    if (VYRExportResourceToFile({kRegionTutorialCityType, kRegionTutorialCityGroup, tutorialId},
                                path) < 0)
        return false;
    Sint32 x = 0;
    Sint32 z = 0;
    (*found)->GetLocation(x, z);
    // The iterator found points into this list, so path and location had to be copied before it is
    // cleared.
    cities.clear();
    sVYRRegionCityHolder* holder = GetCityAt(x, z);
    // The reloaded record comes fresh from the exported file, so the tutorial id is set on it
    // again for later lookups.
    if (holder && ReloadCity(holder))
        holder->city->SetTutorialID(tutorialId);
    VYRSetUnlockState(_RegionTutorialRegistry(), tutorialId, 1);
    return true;
}

void cVYRRegion::GetTileBounds(Sint32 (&rect)[4]) const
{
    ComputeTileBounds(mTiles, rect);
}
