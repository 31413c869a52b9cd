/*
 * Keeps tutorials grouped by region name in a sorted map and answers questions by walking it.
 * Changing a tutorial's state also updates a fixed-size list of ids in the preferences, which is
 * saved only if an entry was written.
 */
#include "advisors/cVYRTutorialRegistry.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "region/cIVYRRegion.h"
#include "util/cPXCriticalSection.h"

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
    // At a count of one or zero the object is deleted, so releasing one that was never referenced
    // also destroys it.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

void cVYRTutorialRegistry::GetTutorialRegionNames(std::vector<cPXString>& out) const
{
    out.clear();
    for (const auto& [name, tutorials] : mRegions)
        out.push_back(name);
}

void cVYRTutorialRegistry::GetDefaultRegionName(Uint32, cPXString& out) const
{
    // Waits for advisors/: the default region of each feature level, read with the registry.
    out = cPXString();
}

void cVYRTutorialRegistry::GetTutorialCities(std::vector<sVYRTutorialCityRecord>& out,
                                             cIVYRRegion* region) const
{
    out.clear();
    cPXString folder;
    if (region)
    {
        folder = cPXString(region->GetFolderName().ToChar());
        // Only the region's name is lowered, so the map's keys must be lower case to match.
        // Without a region, the tutorials of all regions are listed.
        folder.MakeLower();
    }
    for (const auto& [name, tutorials] : mRegions)
        if (!region || name == folder)
            for (const sVYRTutorialRecord& tutorial : tutorials)
                out.push_back({tutorial.id});
}

void cVYRTutorialRegistry::SetUnlockState(Uint32 tutorialId, Uint32 state)
{
    VYRSetUnlockState(tutorialId, static_cast<Uint8>(state));
}

bool cVYRTutorialRegistry::VYRSetUnlockState(Uint32 id, Uint8 state)
{
    sVYRTutorialRecord* found = nullptr;
    for (auto& [name, tutorials] : mRegions)
    {
        for (sVYRTutorialRecord& tutorial : tutorials)
            if (tutorial.id == id)
            {
                found = &tutorial;
                break;
            }
        if (found)
            break;
    }
    if (!found || found->state == state)
        return false;
    found->state = state;
    cIVYRApp* app = VYRGetCachedApp();
    cVYRPreferences* preferences = app ? app->GetPreferences() : nullptr;
    if (!preferences)
        return true;
    // A done tutorial takes the first free entry; one that is open again frees its entry.
    const Uint32 wanted = state != 0 ? id : 0;
    // With entries 7, 0, 0, finishing tutorial 9 gives 7, 9, 0; reopening 7 then gives 0, 9, 0.
    for (Uint32 i = 0; i < cVYRPreferences::kTutorialIdCount; ++i)
    {
        bool written = false;
        {
            // The lock covers one look and write, and is let go before the preferences are saved.
            cPXCriticalSectionLock lock(app->GetPreferencesLock());
            if (preferences->GetTutorialId(i) == wanted)
                written = preferences->SetTutorialId(i, state != 0 ? 0 : id);
        }
        if (written)
        {
            app->SavePreferences();
            return true;
        }
    }
    // No entry took the change, for instance because the list is full. The tutorial's own state
    // has still changed, hence true.
    return true;
}
