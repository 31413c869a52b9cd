#pragma once

#include "audio/cISndCreator.h"
#include "audio/cISndTrack.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIKWPersistResourceManager;
class cISndRegisterSet;

// Makes a track for every sound id whose sound definition one of its resource groups holds; the
// groups come from the configuration's settings and are searched in the order added.
class cSndTrackSoundCreator final : public cISndCreator, public cISndCreatorConfig
{
public:
    cSndTrackSoundCreator();
    ~cSndTrackSoundCreator() override;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool CreateSound(Uint32 soundId, Uint32 a, Uint32 b, Uint32 iid, void** out) override;
    // Appends the key as a group; a key added twice is searched twice.
    bool AddSetting(Uint32 key, const cIKWString& value, Uint32 a, Uint32 b) override;

    const std::vector<Uint32>& GetGroups() const { return mGroups; }
    // The definition of the sound id: the text form before the stored one in each group, the
    // groups in order; false when none holds one.
    bool FindDefinition(Uint32 soundId, cISndRegisterSet** out);

private:
    Uint32 mRefCount = 0;
    cKWRefPtr<cIKWPersistResourceManager> mpResources;
    std::vector<Uint32> mGroups;
};
