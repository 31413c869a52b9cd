/*
 * Builds the list of regions from the folders on disk, keeps one of them current and open, and
 * evaluates tuning curves over the simulation date. Init finds the program folders first, because
 * listing, installing and deleting regions all build their paths from them; it then loads the
 * curves, fills the list and picks the current region. Regions are addressed by list position, so
 * deletion has to correct the current index. Tutorial installation goes through the same add,
 * delete and switch calls, both at start-up and on a refresh message. The folder paths are shared
 * program-wide and outlive a nation object, while regions and curves go at Shutdown.
 */
#include "region/cVYRNation.h"

#include "advisors/cIVYRTutorialRegistry.h"
#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "city/VYRCityGlobals.h"
#include "framework/KWLog.h"
#include "framework/KWMessages.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cKWFrameWork.h"
#include "gameui/app/cVYRWinApp.h"
#include "render/features/cIVYRFeatureRegistry.h"
#include "region/VYRCitySaveFiles.h"
#include "region/cIVYRRegion.h"
#include "region/cVYRRegion.h"
#include "region/screen/cVYRWinRegionScreen.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRSimulator.h"
#include "util/PXFileSystem.h"
#include "util/PXPath.h"
#include "util/cPXDirectoryIterator.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr Sint32 kCalendarStartYear = 2000;
constexpr Uint32 kNationMessages[] = {kVYRMessageRefreshTutorialRegions};
constexpr Uint32 kNationTutorialCityType = 0x6a5b7bf5;
constexpr Uint32 kNationTutorialCityGroup = 0x6a5b7b57;

// Both paths end in a separator once set and are empty when unknown. ready means that the lookup
// was tried, not that it succeeded.
struct sProgramFolders
{
    cPXString regions;
    cPXString downloads;
    bool ready = false;
};

sProgramFolders& _Folders()
{
    static sProgramFolders folders;
    return folders;
}

cKWRefPtr<cIVYRApp> _NationApp()
{
    cKWRefPtr<cIVYRApp> app;
    if (cIKWUnknown* application = KWGetApplication())
        application->QueryInterface(kVYRAppIID, app.AsPPVoid());
    return app;
}

// The registry is handed out without a reference, and the application reference taken here is
// dropped on return, so callers use it at once and do not keep it.
cIVYRTutorialRegistry* _NationRegistry()
{
    cKWRefPtr<cIVYRApp> app = _NationApp();
    return app ? app->GetTutorialRegistry() : nullptr;
}

cPXString _NationLower(const cIKWString& text)
{
    cPXString lower(text);
    lower.MakeLower();
    return lower;
}

// An empty folder stays empty instead of becoming "/", so callers can still test for "no folder"
// after the call.
cPXString _NationFolderWithSlash(const cPXString& folder)
{
    cPXString path(folder);
    if (!path.IsEmpty() && !PXIsPathSeparator(path[path.size() - 1]))
        path.Append("/");
    return path;
}

// Empty when there is no application or it gives no folder; callers that append a subfolder name
// rely on the trailing separator.
cPXString _NationInstallFolder(Sint32 language)
{
    cPXString folder;
    if (cKWRefPtr<cIVYRApp> app = _NationApp())
        app->GetDataFolder(folder, language);
    return _NationFolderWithSlash(folder);
}

} // namespace

cIKWUnknown* cVYRNation::Create()
{
    return static_cast<cIVYRNation*>(new cVYRNation());
}

const cPXString& cVYRNation::GetProgramRegionsFolder()
{
    return _Folders().regions;
}

const cPXString& cVYRNation::GetProgramDownloadsFolder()
{
    return _Folders().downloads;
}

// The structure is overwritten in place, so references handed out earlier stay valid but read as
// empty until the next _SetUpFolders.
void cVYRNation::ForgetProgramFolders()
{
    _Folders() = sProgramFolders();
}

void cVYRNation::_SetUpFolders()
{
    sProgramFolders& folders = _Folders();
    if (folders.ready)
        return;
    // Set before the application is asked, so a failed lookup is not repeated by a later Init;
    // only ForgetProgramFolders allows another try.
    folders.ready = true;
    cKWRefPtr<cIVYRApp> app = _NationApp();
    if (!app)
        return;
    cPXString regions;
    app->GetRegionsFolder(regions);
    folders.regions = _NationFolderWithSlash(regions);
    if (folders.regions.IsEmpty())
        return;
    if (!PXDirectoryExists(folders.regions))
        PXCreateDirectoryTree(folders.regions);
    // The downloads folder lies inside the regions folder, which is why the region listing has to
    // leave it out.
    folders.downloads = folders.regions;
    folders.downloads.Append("Downloads/");
    if (!PXDirectoryExists(folders.downloads))
        PXCreateDirectoryTree(folders.downloads);
}

// Copies every file found under source to the same relative place under destination. Both must end
// alike, with a separator, since the source's length is cut off the front of each path: with
// source "a/Regions/", the file "a/Regions/X/region.ini" leaves "X/region.ini" to append. Without
// makeFolders the target folders must already exist.
void cVYRNation::CopyFolderTree(const cPXString& destination, const cPXString& source,
                                bool makeFolders)
{
    cPXDirectoryIterator iterator;
    std::vector<cPXString> files;
    iterator.CollectFiles(source, files, true);
    for (const cPXString& file : files)
    {
        // A path shorter than the source would make the offset below point past the end of its
        // text.
        if (file.size() < source.size())
            continue;
        cPXString target(destination);
        target.Append(file.c_str() + source.size());
        cPXString folder;
        cPXString name;
        PXSplitPath(target, folder, name);
        if (makeFolders && !folder.IsEmpty() && !PXDirectoryExists(folder))
            PXCreateDirectoryTree(folder);
        PXCopyFile(file, target, true);
        // Write access is set on the copy because region files are rewritten and deleted later,
        // whatever access the installed original had.
        PXSetFileAccess(target, kPXAccessWrite, true);
    }
}

// Each interface is cast explicitly because the two bases can lie at different addresses in the
// object. An unknown id leaves out untouched and takes no reference.
bool cVYRNation::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kVYRNationIID)
        *out = static_cast<cIVYRNation*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRNation::AddRef()
{
    return ++mRefCount;
}

Uint32 cVYRNation::Release()
{
    // The signed comparison sends a count of 0 or 1 down the same path, so an object that was
    // never referenced is also destroyed by one Release.
    if (static_cast<Sint32>(mRefCount) > 1)
        return --mRefCount;
    // Harmless after an explicit Shutdown, which has already cleared the initialised flag and
    // makes this call return at once.
    Shutdown();
    delete this;
    return 0;
}

// Reads the curve ids from the tuning exemplar and pairs them by position with consecutive
// properties: the third id, i = 2, takes its points from kFirstCurveProperty + 2. Without the
// exemplar or the id list no curve is added and lookups give 0 before any offset.
void cVYRNation::_LoadTuning()
{
    // Added levels start at 0, so a difficulty level without tuning data shifts nothing.
    mOffsets.resize(kDifficultyLevels, 0.0f);
    cKWPersistResourceManagerPtr manager;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!manager ||
        !manager->GetResource({kTuningType, kTuningGroup, kTuningInstance}, kKWExemplarIID,
                              exemplar.AsPPVoid(), 0, 0) ||
        !exemplar)
        return;
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    std::vector<Uint32> ids;
    if (!set || !GetPropertyUint32Array(set, kCurveIdsProperty, ids))
        return;
    for (Uint32 i = 0; i < ids.size(); ++i)
    {
        // An id listed twice reuses its curve. An id without a points property still gets an
        // entry, so a lookup finds that curve and does not fall back to id 0.
        std::unique_ptr<cVYRPiecewiseLinearCurve>& curve = mCurves[ids[i]];
        if (!curve)
            curve = std::make_unique<cVYRPiecewiseLinearCurve>();
        if (const cIKWProperty* points = set->GetProperty(kFirstCurveProperty + i))
            curve->SetFromProperty(points);
        GetPropertyFloat32Array(set, kOffsetsProperty, mOffsets);
    }
}

// Adds one region per folder, with the folder's name serving as the region's name until
// LoadSettings may replace it. False when there is no regions folder or it holds no region folder,
// which makes Init try the installed regions.
bool cVYRNation::_EnumerateRegions()
{
    const cPXString& regions = GetProgramRegionsFolder();
    if (regions.IsEmpty())
        return false;
    cPXDirectoryIterator iterator(regions);
    std::vector<cPXString> folders;
    cPXString name;
    Uint32 kind = 0;
    while (iterator.FindNextEntry(name, kind))
        if (kind == kPXEntryKindFolder && !name.IsEqual("Downloads", false))
            folders.push_back(name);
    // The file system gives no order of its own; the names give one that does not change.
    std::sort(folders.begin(), folders.end());
    for (const cPXString& folder : folders)
    {
        cKWRefPtr<cIVYRRegion> region(new cVYRRegion());
        region->SetName(folder);
        region->SetFolderName(folder);
        region->LoadSettings();
        mRegions.push_back(region);
    }
    return !folders.empty();
}

bool cVYRNation::_InstallDefaultRegions()
{
    const cPXString& regions = GetProgramRegionsFolder();
    if (regions.IsEmpty() || !PXDirectoryExists(regions))
        return false;
    // The language-neutral regions are copied first and the localised ones after them, so that
    // localised files come last where both sets have the same file.
    cPXString source = _NationInstallFolder(kVYRNoLanguage);
    if (!source.IsEmpty())
    {
        source.Append("Regions/");
        CopyFolderTree(regions, source);
        cPXString local = _NationInstallFolder(0);
        // When both lookups give the same folder, a second copy would only repeat the first.
        if (!local.IsEmpty() && local != _NationInstallFolder(kVYRNoLanguage))
        {
            local.Append("Regions/");
            CopyFolderTree(regions, local);
        }
    }
    return _EnumerateRegions();
}

cPXString cVYRNation::_DefaultTutorialRegionName()
{
    cPXString name;
    // The highest content pack installed picks its own tutorial region; none gives level 0.
    Uint32 level = 0;
    if (cKWRefPtr<cIVYRApp> app = _NationApp())
        if (const cIVYRFeatureRegistry* features = app->GetFeatureSet())
            level = features->GetHighestFeaturePack();
    if (cIVYRTutorialRegistry* registry = _NationRegistry())
        registry->GetDefaultRegionName(level, name);
    return name;
}

// Only the stored folder name is lowered; the searched name is compared as the caller passes it.
// Returns -1 when no region matches.
Sint32 cVYRNation::_FindRegionByFolder(const cPXString& name) const
{
    for (Uint32 i = 0; i < mRegions.size(); ++i)
        if (_NationLower(mRegions[i]->GetFolderName()).IsEqual(name, true))
            return static_cast<Sint32>(i);
    return -1;
}

// A second call does nothing until Shutdown has run.
bool cVYRNation::Init()
{
    if (mbInitialized)
        return true;
    mbInitialized = true;
    _SetUpFolders();
    _LoadTuning();
    mRegions.clear();
    // There are three sources in turn: region folders on disk, regions copied from the
    // installation, and a newly created default region when both give nothing.
    if (!_EnumerateRegions() && !_InstallDefaultRegions())
        mRegions.emplace_back(cVYRRegion::CreateDefaultRegion());
    const cPXString tutorialName = _DefaultTutorialRegionName();
    _ChooseCurrentRegion(tutorialName);
    cIVYRRegion* current = GetCurrentRegion();
    // Opened directly because _ChooseCurrentRegion only sets the index, and SetCurrentRegion would
    // return early for an index that is already current.
    const bool opened = current && current->Open();
    KWAddNotifications(kNationMessages, static_cast<cIKWMessageTarget*>(this));
    cKWRefPtr<cIVYRApp> app = _NationApp();
    // Tutorials are installed when the current region has no placed city or could not be opened,
    // or when the default tutorial region is absent and the preferences are still the defaults. A
    // player with changed preferences who removed that region does not get it back here.
    if (!opened || (_FindRegionByFolder(tutorialName) < 0 && app && app->HasDefaultPreferences()))
        InstallTutorialRegions();
    return true;
}

// Picks the remembered region if it still exists, else the default tutorial region if it holds a
// tutorial city, else the first region. The index stays -1 only with an empty list. Regions opened
// for the search are closed again, so the caller has to open the chosen one.
void cVYRNation::_ChooseCurrentRegion(const cPXString& tutorialName)
{
    mCurrentRegion = -1;
    Sint32 remembered = 0;
    if (FindRememberedRegion(remembered))
    {
        mCurrentRegion = remembered;
        return;
    }
    std::vector<Sint32> candidates;
    for (Uint32 i = 0; i < mRegions.size(); ++i)
    {
        // The first region becomes the fallback before it is opened, so it is kept even if its
        // opening fails.
        if (mCurrentRegion == -1)
            mCurrentRegion = static_cast<Sint32>(i);
        cIVYRRegion* region = mRegions[i];
        if (!region->Open())
        {
            region->Close();
            continue;
        }
        cVYRRegionalCityList cities;
        region->GetCities(cities);
        if (std::any_of(cities.begin(), cities.end(),
                        [](const auto& city) { return city->IsTutorialCity(); }))
            candidates.push_back(static_cast<Sint32>(i));
        // The references are dropped before Close so that this list does not keep cities alive
        // after their region lets them go.
        cities.clear();
        region->Close();
    }
    for (Sint32 index : candidates)
        if (_NationLower(mRegions[index]->GetFolderName()).IsEqual(tutorialName, true))
        {
            mCurrentRegion = index;
            break;
        }
}

// The current region is closed while the list still holds it. Calling this again, or before Init,
// does nothing and answers true.
bool cVYRNation::Shutdown()
{
    if (!mbInitialized)
        return true;
    mbInitialized = false;
    KWRemoveNotifications(kNationMessages, static_cast<cIKWMessageTarget*>(this));
    if (cIVYRRegion* current = GetCurrentRegion())
        current->Close();
    mRegions.clear();
    mCurves.clear();
    return true;
}

// The test for a negative index comes first because the unsigned cast would turn -1 into a huge
// number.
cIVYRRegion* cVYRNation::GetRegion(Sint32 index) const
{
    return index >= 0 && static_cast<Uint32>(index) < mRegions.size() ? mRegions[index].get()
                                                                      : nullptr;
}

void cVYRNation::SetCurrentRegion(Sint32 index)
{
    if (index == mCurrentRegion)
        return;
    // The new index is checked before the old region is closed, so a refused index leaves the
    // current region open.
    cIVYRRegion* next = GetRegion(index);
    if (!next)
    {
        KWLogError("Error: cVYRNation::SetCurrentRegion : There is no region %d (%08x)\n", index,
                   GetRegionCount());
        return;
    }
    if (cIVYRRegion* current = GetCurrentRegion())
        current->Close();
    mCurrentRegion = index;
    next->Open();
}

// Compares region names with the fixed-size preferences field. On failure index is 0, not -1, so
// callers must go by the result.
bool cVYRNation::FindRememberedRegion(Sint32& index) const
{
    index = 0;
    cKWRefPtr<cIVYRApp> app = _NationApp();
    cVYRPreferences* preferences = app ? app->GetPreferences() : nullptr;
    if (!preferences)
        return false;
    const auto& field = preferences->GetRegionName();
    // A name that fills the whole field has no terminator, so the search is bounded by the field's
    // size and the full size is then used as the length.
    const char* end = static_cast<const char*>(std::memchr(field.data(), '\0', field.size()));
    const std::string_view remembered(field.data(),
                                      end ? static_cast<size_t>(end - field.data()) : field.size());
    for (Uint32 i = 0; i < mRegions.size(); ++i)
    {
        const cIKWString& name = mRegions[i]->GetName();
        // The region's name is cut to the field's size as well; otherwise a name longer than the
        // field could never match its stored, shortened form.
        const std::string_view shown(name.ToChar(), std::min<size_t>(name.Strlen(), field.size()));
        if (shown == remembered)
        {
            index = static_cast<Sint32>(i);
            return true;
        }
    }
    return false;
}

// Makes the region current, deletes its contents, moves to a neighbour and only then drops the
// list entry. The last remaining region is refused because there would be no neighbour to move to.
void cVYRNation::DeleteRegion(Sint32 index)
{
    cIVYRRegion* region = GetRegion(index);
    if (!region || mRegions.size() < 2)
    {
        KWLogError("Error: cVYRNation::DeleteRegion : Region %d cannot be deleted (%08x)\n", index,
                   GetRegionCount());
        return;
    }
    // Keeps the region alive until this function returns, past its removal from the list.
    cKWRefPtr<cIVYRRegion> held(region);
    SetCurrentRegion(index);
    region->Delete();
    // The next region takes over, or the previous one when the last entry goes. Indexes still
    // count the deleted region at this point.
    if (mCurrentRegion == index)
        SetCurrentRegion(static_cast<Uint32>(index) + 1 == mRegions.size() ? index - 1 : index + 1);
    const cPXString folder(region->GetFolderName());
    // The folder is removed only when its name is a single plain component; an empty name would
    // make the path the regions folder itself.
    if (!GetProgramRegionsFolder().IsEmpty() && !folder.IsEmpty() && folder.Find('/') < 0 &&
        folder.Find('\\') < 0 && !PXHasParentStep(folder.view()))
    {
        cPXString path(GetProgramRegionsFolder());
        path.Append(folder);
        PXRemoveDirectory(path, false);
    }
    mRegions.erase(mRegions.begin() + index);
    // Entries behind the erased one move down by one. Deleting 1 of three regions makes 2 current,
    // which becomes 1 here; deleting 2 makes 1 current, which stays.
    if (mCurrentRegion > index)
        --mCurrentRegion;
}

Sint32 cVYRNation::AddNewRegion(const cIKWString& name)
{
    cKWRefPtr<cIVYRRegion> region(cVYRRegion::CreateRegion(name));
    if (!region)
        return -1;
    mRegions.push_back(region);
    return static_cast<Sint32>(mRegions.size()) - 1;
}

// Moves city files that are not tutorial cities to the downloads folder before their region folder
// is deleted. The folder must end in a separator. Tutorial cities stay behind, since the
// installation exports them anew.
void cVYRNation::_RescuePlayerCities(const cPXString& folder)
{
    const cPXString& downloads = GetProgramDownloadsFolder();
    if (downloads.IsEmpty() || !PXDirectoryExists(folder))
        return;
    cPXDirectoryIterator iterator(folder, cPXString("*.vyr"));
    std::vector<cPXString> names;
    iterator.ListFiles(names);
    for (const cPXString& name : names)
    {
        cPXString path(folder);
        path.Append(name);
        cKWRefPtr<cIVYRRegionalCity> city;
        // A file that cannot be read is moved too, under this name and id 0, instead of being lost
        // with the folder.
        cPXString cityName("Downloaded");
        Uint32 id = 0;
        if (VYRReadRegionalCityFromFile(path, city))
        {
            const bool tutorial = city->IsTutorialCity();
            city->GetCityName(cityName);
            id = city->GetCityID();
            city->Shutdown();
            if (tutorial)
                continue;
        }
        cPXString target;
        VYRMakeCityFilePath(downloads, cityName, id, target);
        // The path may name an existing file when that file holds the same city id. Asking again
        // with id 0 steps over every existing file, so "City - A.vyr" gives "City - A (2).vyr" and
        // the earlier file is kept.
        if (PXFileExists(target))
            VYRMakeCityFilePath(downloads, cityName, 0, target);
        PXMoveFile(path, target);
    }
}

// Does nothing while a city is loaded, since the work closes, deletes and switches regions.
void cVYRNation::InstallTutorialRegions()
{
    cKWRefPtr<cIVYRApp> app = _NationApp();
    cIVYRTutorialRegistry* registry = _NationRegistry();
    if (!app || app->GetCity() || !registry)
        return;
    // The region screen shows the regions: it is hidden while they change.
    cVYRWinApp* window = VYRGetCachedWinApp();
    cIKWWin* screen = window ? window->GetScreen() : nullptr;
    const bool regionShown = screen && screen->GetID() == kVYRWinRegionScreenCID;
    if (regionShown)
        window->HideScreen();
    _InstallTutorialRegionsFrom(registry);
    if (regionShown)
        window->ShowRegionScreen();
}

void cVYRNation::_InstallTutorialRegionsFrom(cIVYRTutorialRegistry* registry)
{
    std::vector<cPXString> names;
    registry->GetTutorialRegionNames(names);
    const cPXString defaultName = _DefaultTutorialRegionName();
    // Each installed region becomes current, so the default one is put last to be the one left
    // current: A, D, B with D as default becomes A, B, D.
    std::stable_partition(names.begin(), names.end(),
                          [&](const cPXString& name) { return !name.IsEqual(defaultName, true); });
    // Each name is a folder of the regions folder: one plain component.
    for (const cPXString& name : names)
        if (!name.IsEmpty() && !PXHasParentStep(name.view()) && name.Find('/') < 0 &&
            name.Find('\\') < 0 && !_InstallTutorialRegion(name))
            break;
}

// Makes the tutorial region complete on disk and current, then exports each of its tutorial cities
// again. A region already listed with its save files and settings in place keeps them, and only
// its tutorial cities are renewed.
bool cVYRNation::_InstallTutorialRegion(const cPXString& name)
{
    const cPXString& regions = GetProgramRegionsFolder();
    if (regions.IsEmpty())
        return false;
    Sint32 index = _FindRegionByFolder(name);
    if (index >= 0)
    {
        cPXString folder(regions);
        folder.Append(mRegions[index]->GetFolderName());
        folder.Append("/");
        cPXString saves(folder);
        saves.Append("*.vyr");
        cPXString settings(folder);
        settings.Append("region.ini");
        // A damaged region is rebuilt only if another exists: DeleteRegion refuses the last one,
        // and resetting the index would then add a second region beside it.
        if ((!PXDirectoryExists(folder) || !PXPathExists(saves) || !PXFileExists(settings)) &&
            mRegions.size() > 1)
        {
            _RescuePlayerCities(folder);
            DeleteRegion(index);
            index = -1;
        }
    }
    else
    {
        // The folder may exist on disk without being in the list, so its player cities are moved
        // out and the rest removed before a region is created there.
        cPXString folder(regions);
        folder.Append(name);
        folder.Append("/");
        _RescuePlayerCities(folder);
        PXRemoveDirectory(folder, true);
    }
    const bool fresh = index < 0;
    if (fresh)
        index = AddNewRegion(name);
    cIVYRRegion* region = GetRegion(index);
    if (!region)
        return false;
    // The folder name is taken from the region, not from the requested name, because a new region
    // may have been given a different, unique one.
    cPXString path(regions);
    path.Append(region->GetFolderName());
    path.Append("/");
    if (fresh)
    {
        cPXString source = _NationInstallFolder(kVYRNoLanguage);
        source.Append("Regions/");
        source.Append(name);
        source.Append("/");
        // No folders are made here: the new region's own folder is expected to exist already.
        CopyFolderTree(path, source, false);
    }
    // This comes after the copying because opening the region reads its layout and cities from
    // those files.
    SetCurrentRegion(index);
    cIVYRTutorialRegistry* registry = _NationRegistry();
    std::vector<sVYRTutorialCityRecord> records;
    registry->GetTutorialCities(records, region);
    for (const sVYRTutorialCityRecord& record : records)
    {
        cPXString file;
        // The id is written as eight hexadecimal digits, so id 42 gives
        // "Tutorial-City-0000002a.vyr".
        file.Sprintf("%sTutorial-City-%08x.vyr", path.c_str(), record.tutorialId);
        bool available = false;
        cKWRefPtr<cIVYRRegionalCity> city;
        if (VYRExportResourceToFile(
                {kNationTutorialCityType, kNationTutorialCityGroup, record.tutorialId}, file) >=
                0 &&
            VYRReadRegionalCityFromFile(file, city))
        {
            // MoveCity works on the city's file, so the record must know its path first. Source
            // and target are the same region, which therefore stays open.
            city->SetFilePath(file);
            Sint32 x = 0;
            Sint32 z = 0;
            city->GetLocation(x, z);
            region->MoveCity(region, city, x, z);
            city->Shutdown();
            available = true;
        }
        // A city that could not be exported or read back gets state 0, so the registry is told
        // about failures as well.
        VYRSetUnlockState(registry, record.tutorialId, available ? 1 : 0);
    }
    return true;
}

namespace
{

// The simulation calendar's date, January 2000 without a city or a simulator.
void NationDate(Sint32& year, Uint32& month)
{
    year = kCalendarStartYear;
    month = 1;
    cKWRefPtr<cIVYRSimulator> simulator;
    Uint32 y = 0;
    if (!VYRGetCity() || !KWGetSystemService(kVYRSimulatorSysServiceId, kVYRSimulatorIID, simulator))
        return;
    simulator->GetDateParts(&y, &month, nullptr, nullptr, nullptr);
    year = static_cast<Sint32>(y);
}

// Months since January 2000, the curves' horizontal axis: March 2003 gives 3 * 12 + 3 - 1 = 38,
// and January 2000 gives 0.
Float32 NationMonths(Sint32 year, Uint32 month)
{
    return static_cast<Float32>(
        static_cast<Uint32>((static_cast<Sint64>(year) - kCalendarStartYear) * 12 + month - 1));
}

} // namespace

Float32 cVYRNation::GetTuningValue(Uint32 curveId)
{
    Sint32 year = 0;
    Uint32 month = 0;
    NationDate(year, month);
    return GetTuningValueAt(curveId, year, month);
}

// Unlike GetTuningValue, a missing curve gives 0 without trying id 0, and no difficulty offset is
// added.
Float32 cVYRNation::GetRegionalDemand(Uint32 type)
{
    const auto found = mCurves.find(type);
    if (found == mCurves.end())
        return 0.0f;
    Sint32 year = 0;
    Uint32 month = 0;
    NationDate(year, month);
    return found->second->Evaluate(NationMonths(year, month));
}

// An unknown id falls back to curve 0, and to the value 0 if that is missing too. The offset
// applies only while a city is loaded and is added even when no curve was found: a curve value of
// 2.0 with an offset of 0.5 gives 2.5.
Float32 cVYRNation::GetTuningValueAt(Uint32 curveId, Sint32 year, Uint32 month) const
{
    auto found = mCurves.find(curveId);
    if (found == mCurves.end())
        found = mCurves.find(0);
    Float32 value = 0;
    if (found != mCurves.end())
        value = found->second->Evaluate(NationMonths(year, month));
    if (cIVYRCity* city = VYRGetCity())
    {
        const Uint32 level = city->GetDifficultyLevel();
        if (level < mOffsets.size())
            value += mOffsets[level];
    }
    return value;
}

// Answers true for other messages and for null as well, without acting on them.
bool cVYRNation::DoMessage(cIKWMessage* message)
{
    if (message && message->GetType() == kVYRMessageRefreshTutorialRegions)
        InstallTutorialRegions();
    return true;
}
