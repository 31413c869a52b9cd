/*
 * Reads the tutorial_registry script table into per-directory lists sorted by order, and answers
 * which tutorials exist, which are still in progress and which comes next. Loading has a fixed
 * sequence: default regions, then tutorials, then the finished ids from the preferences, which can
 * be matched only once the lists are filled. Progress lives both in the entries and in the
 * preferences' id slots, so a change goes to both. Directory keys are lower-cased on load and
 * again on lookup. Pointers to entries point into the lists and end with the next load or clear.
 */
#include "advisors/tutorial/cVYRTutorialRegistry.h"

#include "advisors/tutorial/VYRTutorialNumbers.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "region/cIVYRNation.h"
#include "region/cIVYRRegion.h"
#include "region/cIVYRRegionalCity.h"
#include "script/VYRLuaUtilities.h"
#include "script/cIKWLuaState.h"
#include "script/cKWLuaListReader.h"
#include "util/cPXCriticalSection.h"

#include <cstdio>
#include <cstring>

namespace
{

constexpr Uint32 kRegistryScriptGroup = 0x4a5e8ef6;
constexpr const char* kRegistryGlobal = "tutorial_registry";
constexpr const char* kRegistryScript = "tutorial_registry.lua";
constexpr const char* kRegistryFirstRegion = "kelvorland";

cPXString _RegistryLower(const char* text)
{
    cPXString lower(text ? text : "");
    lower.MakeLower();
    return lower;
}

// The string field of the table at the index, lower-cased, or false.
bool _RegistryStringField(cIKWLuaState* state, const char* key, int table, cPXString& out)
{
    if (!VYRTutorialStringField(state, table, key, out))
        return false;
    out.MakeLower();
    return true;
}

// A field that is missing or no number counts as 0. The table index must be absolute: the key is
// pushed before GetTable runs, so a negative index would then count from the key. The closing Pop
// leaves the stack as it was found.
Sint32 _RegistryIntField(cIKWLuaState* state, const char* key, int table)
{
    state->PushString(key);
    state->GetTable(table);
    const Sint32 value =
        state->IsNumber(-1) ? cKWLuaListReader::ClampToInt(state->ToNumber(-1)) : 0;
    state->Pop(1);
    return value;
}

} // namespace

cVYRTutorialRegistry::cVYRTutorialRegistry() = default;

cVYRTutorialRegistry::~cVYRTutorialRegistry()
{
    Clear();
}

bool cVYRTutorialRegistry::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIVYRTutorialRegistry*>(this);
    AddRef();
    return true;
}

Uint32 cVYRTutorialRegistry::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

bool cVYRTutorialRegistry::Load()
{
    if (!mpState)
    {
        cIVYRApp* app = VYRGetCachedApp();
        cIKWLuaState* state = app ? app->GetGameLuaState() : nullptr;
        if (!state)
            return false;
        mpState = state;
    }
    cIKWLuaState* state = mpState.get();
    const int top = state->GetTop();
    state->GetGlobal(kRegistryGlobal);
    if (state->IsNil(-1))
    {
        state->SetTop(top);
        // The script runs just when the global is nil, so a second Load reads the table already
        // there. Each exit from here on puts the stack back to top, whatever the script left on
        // it.
        if (VYRLuaRunNamedScript(state, kRegistryScriptGroup, kRegistryScript) != 0)
        {
            state->SetTop(top);
            return false;
        }
        state->SetTop(top);
        state->GetGlobal(kRegistryGlobal);
        if (state->IsNil(-1))
        {
            state->SetTop(top);
            return false;
        }
    }
    const int table = state->GetTop();
    _ReadDefaultRegions(table);
    _ReadTutorials(table);
    _ReadFinished();
    state->SetTop(top);
    return true;
}

void cVYRTutorialRegistry::_ReadDefaultRegions(int table)
{
    cIKWLuaState* state = mpState.get();
    mDefaultRegions.clear();
    // Index 0 is seeded first, as GetDefaultRegionDir falls back to it; a default_regions entry
    // with key 0 replaces it.
    mDefaultRegions[0] = cPXString(kRegistryFirstRegion);
    if (!state->IsTable(table))
        return;
    state->PushString("default_regions");
    state->GetTable(table);
    const int regions = state->GetTop();
    if (state->IsTable(regions))
    {
        state->PushNil();
        while (state->Next(regions) != 0)
        {
            const int value = state->GetTop();
            cPXString dir;
            if (state->IsNumber(value - 1) && state->IsTable(value) &&
                _RegistryStringField(state, "region_dir", value, dir))
                mDefaultRegions[cKWLuaListReader::ClampToInt(state->ToNumber(value - 1))] = dir;
            // Removes the value and leaves the key, which Next needs to find the following pair.
            state->Pop(1);
        }
    }
    state->SetTop(regions - 1);
}

void cVYRTutorialRegistry::_ReadTutorials(int table)
{
    cIKWLuaState* state = mpState.get();
    mRegions.clear();
    if (!state->IsTable(table))
        return;
    state->PushString("tutorials");
    state->GetTable(table);
    const int tutorials = state->GetTop();
    if (state->IsTable(tutorials))
    {
        state->PushNil();
        while (state->Next(tutorials) != 0)
        {
            const int value = state->GetTop();
            if (state->IsNumber(value - 1) && state->IsTable(value))
            {
                cVYRTutorialEntry entry;
                entry.id = VYRTutorialToUint(state->ToNumber(value - 1));
                entry.order = _RegistryIntField(state, "order", value);
                entry.taskFirst = _RegistryIntField(state, "task_first", value);
                entry.taskCount = _RegistryIntField(state, "task_count", value);
                _RegistryStringField(state, "region_dir", value, entry.regionDir);
                std::vector<cVYRTutorialEntry>& list = mRegions[entry.regionDir];
                // Before every entry of an equal or greater order: a later one of equal order
                // comes first.
                auto at = list.begin();
                // With orders 1, 2, 4 in the list, a new 2 stops at index 1 and gives 1, new 2,
                // old 2, 4. A missing order reads as 0 and so goes ahead of positive ones.
                while (at != list.end() && at->order < entry.order)
                    ++at;
                list.insert(at, std::move(entry));
            }
            state->Pop(1);
        }
    }
    state->SetTop(tutorials - 1);
}

// The preferences hold the ids of finished tutorials, with 0 for a free slot. Without preferences
// the entries keep the state they were read with.
void cVYRTutorialRegistry::_ReadFinished()
{
    cIVYRApp* app = VYRGetCachedApp();
    cVYRPreferences* preferences = app ? app->GetPreferences() : nullptr;
    if (!preferences)
        return;
    cPXCriticalSectionLock lock(app->GetPreferencesLock());
    for (Uint32 i = 0; i < cVYRPreferences::kTutorialIdCount; ++i)
    {
        const Uint32 id = preferences->GetTutorialId(i);
        if (id == 0)
            continue;
        // An id that the lists don't know is cleared, which frees its slot for
        // SetTutorialInProgress.
        if (const cVYRTutorialEntry* found = FindTutorial(id))
            const_cast<cVYRTutorialEntry*>(found)->inProgress = false;
        else
            preferences->SetTutorialId(i, 0);
    }
}

bool cVYRTutorialRegistry::SetScriptState(cIKWLuaState* state)
{
    if (!state || state == mpState.get())
        return false;
    // Clear also drops the held state, so it has to come before the assignment; if Load then
    // fails, the maps stay empty.
    Clear();
    mpState = state;
    return Load();
}

bool cVYRTutorialRegistry::Clear()
{
    mRegions.clear();
    mDefaultRegions.clear();
    mpState.Reset();
    return true;
}

// Scans the directories in key order, so that of two entries with the same id the first met is the
// one found and changed.
const cVYRTutorialEntry* cVYRTutorialRegistry::FindTutorial(Uint32 id) const
{
    for (const auto& [dir, list] : mRegions)
        for (const cVYRTutorialEntry& entry : list)
            if (entry.id == id)
                return &entry;
    return nullptr;
}

bool cVYRTutorialRegistry::SetTutorialInProgress(Uint32 id, bool inProgress)
{
    cVYRTutorialEntry* entry = const_cast<cVYRTutorialEntry*>(FindTutorial(id));
    if (!entry || entry->inProgress == inProgress)
        return false;
    entry->inProgress = inProgress;
    cIVYRApp* app = VYRGetCachedApp();
    cVYRPreferences* preferences = app ? app->GetPreferences() : nullptr;
    if (!preferences)
        return true;
    // In progress frees the id's slot; finished takes the first free one.
    const Uint32 wanted = inProgress ? id : 0;
    bool written = false;
    {
        cPXCriticalSectionLock lock(app->GetPreferencesLock());
        // Marking id 7 as in progress looks for the slot holding 7 and writes 0; marking it
        // finished looks for a 0 and writes 7. With no free slot nothing is written, and the entry
        // alone carries the change until the next load.
        for (Uint32 i = 0; i < cVYRPreferences::kTutorialIdCount && !written; ++i)
            if (preferences->GetTutorialId(i) == wanted)
                written = preferences->SetTutorialId(i, inProgress ? 0 : id);
    }
    if (written)
        app->SavePreferences();
    return true;
}

// The two forms fill out differently: without a directory the entries are appended to what out
// holds, with one its contents are replaced. On false out is left alone.
bool cVYRTutorialRegistry::GetTutorials(std::vector<cVYRTutorialEntry>& out,
                                        const char* regionDir) const
{
    if (!regionDir)
    {
        for (const auto& [dir, list] : mRegions)
            out.insert(out.end(), list.begin(), list.end());
        return true;
    }
    const auto found = mRegions.find(_RegistryLower(regionDir));
    if (found == mRegions.end())
        return false;
    out = found->second;
    return true;
}

void cVYRTutorialRegistry::GetTutorialRegions(std::vector<cPXString>& out) const
{
    for (const auto& [dir, list] : mRegions)
        out.push_back(dir);
}

cPXString cVYRTutorialRegistry::GetDefaultRegionDir(Sint32 region) const
{
    auto found = mDefaultRegions.find(region);
    if (found == mDefaultRegions.end())
        found = mDefaultRegions.find(0);
    return found == mDefaultRegions.end() ? cPXString() : found->second;
}

const cVYRTutorialEntry* cVYRTutorialRegistry::NextTutorial(const char* regionDir) const
{
    const auto found = mRegions.find(_RegistryLower(regionDir));
    if (found == mRegions.end())
        return nullptr;
    const cVYRTutorialEntry* next = nullptr;
    // Walks from the highest order down and remembers the last one in progress until a finished
    // one stops it. With 1 finished and 2 and 3 in progress it notes 3, then 2, and returns 2;
    // with 3 finished it returns null. Tutorials without a city in the current region neither
    // count nor stop the walk.
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it)
    {
        if (!FindTutorialCity(it->id))
            continue;
        if (!it->inProgress)
            break;
        next = &*it;
    }
    return next;
}

cIVYRRegionalCity* cVYRTutorialRegistry::FindTutorialCity(Uint32 id) const
{
    cIVYRApp* app = VYRGetCachedApp();
    cIVYRNation* nation = app ? app->GetNation() : nullptr;
    cIVYRRegion* region = nation ? nation->GetCurrentRegion() : nullptr;
    if (!region)
        return nullptr;
    cVYRRegionalCityList cities;
    region->GetCities(cities);
    char text[16];
    // Eight hex digits padded with zeros, so id 0x1a2b is searched for as 00001a2b.
    std::snprintf(text, sizeof(text), "%08x", id);
    for (const cKWRefPtr<cIVYRRegionalCity>& city : cities)
    {
        if (!city)
            continue;
        // 0xFFFFFFFF is not matched against city ids; such a tutorial can be found by file name
        // alone.
        if (id != 0xFFFFFFFFu && city->GetCityID() == id)
            return city.get();
        cPXString path;
        city->GetFilePath(path);
        const char* slash = std::strrchr(path.ToChar(), '/');
        const cPXString name(slash ? slash + 1 : path.ToChar());
        if (name.Find(text, 0, false) >= 0)
            return city.get();
    }
    return nullptr;
}

// What the nation and the region screen ask, in their own terms.

void cVYRTutorialRegistry::GetTutorialRegionNames(std::vector<cPXString>& out) const
{
    out.clear();
    GetTutorialRegions(out);
}

void cVYRTutorialRegistry::GetDefaultRegionName(Uint32 featureLevel, cPXString& out) const
{
    out = GetDefaultRegionDir(cKWLuaListReader::ClampToInt(static_cast<double>(featureLevel)));
}

void cVYRTutorialRegistry::GetTutorialCities(std::vector<sVYRTutorialCityRecord>& out,
                                             cIVYRRegion* region) const
{
    out.clear();
    std::vector<cVYRTutorialEntry> entries;
    // The temporary string lives until the call ends, so the pointer passed stays valid. A
    // directory without tutorials leaves entries, and so out, empty.
    if (region)
        GetTutorials(entries, cPXString(region->GetFolderName().ToChar()).ToChar());
    else
        GetTutorials(entries, nullptr);
    for (const cVYRTutorialEntry& entry : entries)
        out.push_back({entry.id});
}

// Any state but 0 means in progress; 0 records the tutorial as finished.
bool cVYRTutorialRegistry::SetUnlockState(Uint32 tutorialId, Uint32 state)
{
    return SetTutorialInProgress(tutorialId, state != 0);
}

bool cVYRTutorialRegistry::GetNextTutorialCityLocation(const char* regionDir, Sint32& x,
                                                       Sint32& z) const
{
    const cVYRTutorialEntry* next = NextTutorial(regionDir);
    cIVYRRegionalCity* city = next ? FindTutorialCity(next->id) : nullptr;
    if (!city)
        return false;
    city->GetLocation(x, z);
    return true;
}
