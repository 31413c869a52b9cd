#pragma once

#include "util/PXTypes.h"
#include "util/cIKWUnknown.h"
#include "util/cPXString.h"

#include <vector>

class cIKWLuaState;
class cIVYRRegion;

// The stored tutorial ids 0 and 1 of old saves, and the tutorials they stand for.
constexpr Uint32 kVYRFirstDefaultTutorialID = 0x8a5b7a6c;
constexpr Uint32 kVYRSecondDefaultTutorialID = 0xea5d6dc8;

inline Uint32 VYRMapDefaultId(Uint32 value)
{
    if (value == 0)
        return kVYRFirstDefaultTutorialID;
    if (value == 1)
        return kVYRSecondDefaultTutorialID;
    return value;
}

// One tutorial of the registry.
struct cVYRTutorialEntry
{
    Uint32 id = 0;
    // Position among the tutorials of its region.
    Sint32 order = 0;
    // The tutorial's range of tutorialtasks, 1-based.
    Sint32 taskFirst = 0;
    Sint32 taskCount = 0;
    // False once the tutorial is recorded as finished.
    bool inProgress = true;
    // Lower case; empty when the script names none.
    cPXString regionDir;
};

// One tutorial city of a tutorial region.
struct sVYRTutorialCityRecord
{
    Uint32 tutorialId;
};

// The tutorials the game knows, with their regions and cities, as the nation installs them.
class cIVYRTutorialRegistry : public cIKWUnknown
{
public:
    // The names of every tutorial region, lower-case, in ascending order.
    virtual void GetTutorialRegionNames(std::vector<cPXString>& out) const = 0;
    // The default tutorial region's folder name for the feature level (that of level 0 when the
    // level has none).
    virtual void GetDefaultRegionName(Uint32 featureLevel, cPXString& out) const = 0;
    // The tutorial cities of the region whose lower-cased folder name the registry knows; with
    // no region, those of every region.
    virtual void GetTutorialCities(std::vector<sVYRTutorialCityRecord>& out,
                                   cIVYRRegion* region) const = 0;
    // The availability of the tutorial; the preferences follow a change. False when no
    // tutorial has the id or it has the state already.
    virtual bool SetUnlockState(Uint32 tutorialId, Uint32 state) = 0;
    // The location of the city of the region's next tutorial in the current region (the
    // lowest-ordered one in progress above the finished ones); false when it has none.
    virtual bool GetNextTutorialCityLocation(const char* regionDir, Sint32& x, Sint32& z) const = 0;

    // A new script state reloads the table; false when the state is null or the held one.
    virtual bool SetScriptState(cIKWLuaState*) = 0;
    // The first tutorial of the id, in region and list order.
    virtual const cVYRTutorialEntry* FindTutorial(Uint32) const = 0;
    // False when no tutorial has the id or it already has the value.
    virtual bool SetTutorialInProgress(Uint32, bool) = 0;
};

// False without a registry, for an unknown id or when the state is already so.
inline bool VYRSetUnlockState(cIVYRTutorialRegistry* registry, Uint32 tutorialId, Uint32 state)
{
    return registry && registry->SetUnlockState(tutorialId, state);
}
