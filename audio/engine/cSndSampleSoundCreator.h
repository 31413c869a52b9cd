#pragma once

#include "audio/cISndCreator.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIKWPersistResourceManager;
class cISndDataSourceManager;

// Makes a sample for every sound id that the data-source manager has a data source for; the
// sample inherits the engine's sample defaults.
class cSndSampleSoundCreator final : public cISndCreator, public cISndCreatorConfig
{
public:
    cSndSampleSoundCreator();
    ~cSndSampleSoundCreator() override;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool CreateSound(Uint32 soundId, Uint32 a, Uint32 b, Uint32 iid, void** out) override;
    // The keys are kept, though making samples does not use them.
    bool AddSetting(Uint32 key, const cIKWString& value, Uint32 a, Uint32 b) override;

    const std::vector<Uint32>& GetGroups() const { return mGroups; }

private:
    Uint32 mRefCount = 0;
    std::vector<Uint32> mGroups;
    cKWRefPtr<cIKWPersistResourceManager> mpResources;
    cKWRefPtr<cISndDataSourceManager> mpManager;
};
