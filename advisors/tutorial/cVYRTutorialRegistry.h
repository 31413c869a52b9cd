#pragma once

#include "advisors/cIVYRTutorialRegistry.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <map>
#include <vector>

class cIKWLuaState;
class cIVYRRegionalCity;

// The application's catalogue of the game's tutorials, read from the script table
// tutorial_registry, by lower-cased region directory.
class cVYRTutorialRegistry final : public cIVYRTutorialRegistry
{
public:
    using tRegions = std::map<cPXString, std::vector<cVYRTutorialEntry>>;

    cVYRTutorialRegistry();
    ~cVYRTutorialRegistry() override;
    cVYRTutorialRegistry(const cVYRTutorialRegistry&) = delete;
    cVYRTutorialRegistry& operator=(const cVYRTutorialRegistry&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    void GetTutorialRegionNames(std::vector<cPXString>& out) const override;
    void GetDefaultRegionName(Uint32 featureLevel, cPXString& out) const override;
    void GetTutorialCities(std::vector<sVYRTutorialCityRecord>& out,
                           cIVYRRegion* region) const override;
    bool SetUnlockState(Uint32 tutorialId, Uint32 state) override;
    bool GetNextTutorialCityLocation(const char* regionDir, Sint32& x, Sint32& z) const override;

    // Reads the table, running tutorial_registry.lua when the global is missing; false without
    // a state or a table, the maps then unchanged.
    bool Load();
    bool SetScriptState(cIKWLuaState* state) override;
    bool Clear();
    const cVYRTutorialEntry* FindTutorial(Uint32 id) const override;
    bool SetTutorialInProgress(Uint32 id, bool inProgress) override;
    // With no directory every tutorial; false for a directory without tutorials.
    bool GetTutorials(std::vector<cVYRTutorialEntry>& out, const char* regionDir) const;
    void GetTutorialRegions(std::vector<cPXString>& out) const;
    cPXString GetDefaultRegionDir(Sint32 region) const;
    // The lowest-ordered tutorial in progress with a city, above the highest-ordered finished
    // one with a city.
    const cVYRTutorialEntry* NextTutorial(const char* regionDir) const;
    // The current region's city of the tutorial, by identifier or by its save file's name.
    cIVYRRegionalCity* FindTutorialCity(Uint32 id) const;

    tRegions& GetRegions() { return mRegions; }

private:
    void _ReadDefaultRegions(int table);
    void _ReadTutorials(int table);
    void _ReadFinished();

    Uint32 mRefCount = 0;
    tRegions mRegions;
    std::map<Sint32, cPXString> mDefaultRegions;
    cKWRefPtr<cIKWLuaState> mpState;
};
