/*
 * Turns a sound id into a track by finding its register set among the configured resource groups
 * and initialising a new engine track with it. AddSetting must have supplied a group before
 * CreateSound can find anything. The engine is looked up for each sound, while the resource
 * manager is fetched once, at construction.
 */
#include "audio/engine/cSndTrackSoundCreator.h"

#include "audio/cISndEngine.h"
#include "audio/cISndRegisterSet.h"
#include "audio/engine/cSndEngineService.h"
#include "framework/KWSystemServices.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceManagerPtr.h"

cSndTrackSoundCreator::cSndTrackSoundCreator()
{
    GetResourceManagerService(mpResources);
}

cSndTrackSoundCreator::~cSndTrackSoundCreator() = default;

cIKWUnknown* cSndTrackSoundCreator::Create()
{
    // The new object starts with a count of 0, so whoever receives it has to take the first
    // reference.
    return static_cast<cISndCreator*>(new cSndTrackSoundCreator());
}

bool cSndTrackSoundCreator::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid == kSndCreatorIID)
        *out = static_cast<cISndCreator*>(this);
    else if (iid == kSndCreatorConfigIID)
        *out = static_cast<cISndCreatorConfig*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cSndTrackSoundCreator::AddRef()
{
    return ++mRefCount;
}

Uint32 cSndTrackSoundCreator::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

bool cSndTrackSoundCreator::FindDefinition(Uint32 soundId, cISndRegisterSet** out)
{
    if (!mpResources || !out)
        return false;
    // With groups 7 and 9 there are up to four lookups: both types in 7, then both in 9. A lookup
    // that succeeds but yields null counts as a miss.
    for (Uint32 group : mGroups)
        for (Uint32 type : {kSndSoundDefinitionType, kSndResourceTypeSound})
            if (mpResources->GetResource({type, group, soundId}, kSndRegisterSetIID,
                                         reinterpret_cast<void**>(out), 0, 0) &&
                *out)
                return true;
    return false;
}

bool cSndTrackSoundCreator::CreateSound(Uint32 soundId, Uint32, Uint32, Uint32 iid, void** out)
{
    cKWRefPtr<cISndRegisterSet> definition;
    if (!FindDefinition(soundId, definition.AsOutParam()))
        return false;
    cKWRefPtr<cISndEngine> engine;
    cKWRefPtr<cISndTrack> track;
    if (!KWGetSystemService(kSndEngineServiceID, kSndEngineIID, engine) ||
        !engine->CreateTrack(kSndTrackIID, track.AsPPVoid()) || !track)
        return false;
    track->Init(definition.get());
    track->ClearRegisters();
    // The caller's reference comes from this query; the local one goes when track leaves scope.
    return track->QueryInterface(iid, out);
}

bool cSndTrackSoundCreator::AddSetting(Uint32 key, const cIKWString&, Uint32, Uint32)
{
    mGroups.push_back(key);
    return true;
}
