#pragma once

#include "advisors/cIVYRTutorialRegistry.h"
#include "util/cPXString.h"

#include <map>
#include <vector>

// One tutorial of a tutorial region.
struct sVYRTutorialRecord
{
    Uint32 id = 0;
    // 0 while the tutorial is done, 1 otherwise.
    Uint8 state = 1;
};

// The application's catalogue of the game's tutorials, by region folder name.
class cVYRTutorialRegistry final : public cIVYRTutorialRegistry
{
public:
    using tRegions = std::map<cPXString, std::vector<sVYRTutorialRecord>>;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    void GetTutorialRegionNames(std::vector<cPXString>& out) const override;
    void GetDefaultRegionName(Uint32 featureLevel, cPXString& out) const override;
    void GetTutorialCities(std::vector<sVYRTutorialCityRecord>& out,
                           cIVYRRegion* region) const override;
    void SetUnlockState(Uint32 tutorialId, Uint32 state) override;

    // Sets the state of the first tutorial of the id, in region and list order, and keeps the
    // preferences' list of done tutorials in step, saving them when the list changes. False
    // when no tutorial has the id or its state is already that one.
    bool VYRSetUnlockState(Uint32 id, Uint8 state);

    tRegions& GetRegions() { return mRegions; }

private:
    Uint32 mRefCount = 0;
    tRegions mRegions;
};
