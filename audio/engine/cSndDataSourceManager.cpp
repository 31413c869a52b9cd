/*
 * Finds or makes sounds and data sources by number, and keeps played sounds alive until they
 * finish. A request first looks in a table of ready objects (mSounds or mPresetSources) and, when
 * the number isn't there, asks the registered creators in turn until one accepts. Play puts the
 * sound on mPlaying and starts it; the event service's clock later calls UpdatePlaying, which
 * drops finished sounds. Init has to run before CreateSound can succeed, because it fetches the
 * event service whose outputs are checked there. Shutdown empties the tables and lets Init run
 * again.
 */
#include "audio/engine/cSndDataSourceManager.h"

#include "audio/cISndSound.h"
#include "audio/cISndCreator.h"
#include "audio/cISndDataSourceCreator.h"
#include "audio/cISndEventService.h"
#include "framework/KWSystemServices.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/PXCRC.h"
#include "util/cIKWString.h"

#include <algorithm>

cSndDataSourceManager::cSndDataSourceManager()
    : cKWSystemService(kSndDataSourceManagerServiceID, kSndDataSourceManagerPriority)
{
}

cSndDataSourceManager::~cSndDataSourceManager()
{
    // mSounds is declared before mLock and so is destroyed after it. Emptying the tables here
    // means no entry is released, and can call back, once the lock is gone. After a Shutdown from
    // Release, this second run finds the tables empty.
    Shutdown();
}

cIKWUnknown* cSndDataSourceManager::Create()
{
    return static_cast<cIKWSystemService*>(new cSndDataSourceManager());
}

bool cSndDataSourceManager::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kSndDataSourceManagerIID)
    {
        if (!out)
            return false;
        *out = static_cast<cISndDataSourceManager*>(this);
        AddRef();
        return true;
    }
    // With a null out this test fails and the base class gets the query.
    if (iid == kSndUpdatableIID && out)
    {
        *out = static_cast<cISndUpdatable*>(&mUpdater);
        AddRef();
        return true;
    }
    return cKWSystemService::QueryInterface(iid, out);
}

bool cSndDataSourceManager::cUpdater::QueryInterface(Uint32 iid, void** out)
{
    // Asking the owner lets a holder of the clock face reach the manager's other interfaces, and
    // the reference is counted on the manager.
    return mOwner.QueryInterface(iid, out);
}

Uint32 cSndDataSourceManager::AddRef()
{
    return cKWSystemService::AddRef();
}

// Shutdown runs while the count is still 1, so an entry that takes and drops a reference as the
// tables empty moves it to 2 and back, and doesn't end the manager early.
Uint32 cSndDataSourceManager::Release()
{
    // The base destroys the object at the last reference; Shutdown goes first.
    if (cKWSystemService::mRefCount == 1)
        Shutdown();
    return cKWSystemService::Release();
}

bool cSndDataSourceManager::GetResource(const cKWPersistResourceKey& key, Uint32 iid, void** out)
{
    cPXCriticalSectionLock hold(mLock);
    // mpResources is empty until Init fetches it, so requests before that return false.
    return mpResources && mpResources->GetResource(key, iid, out, 0, 0);
}

void cSndDataSourceManager::SetDefaultVolume(Uint32 volume)
{
    cPXCriticalSectionLock hold(mLock);
    mDefaultVolume = volume;
}

Uint32 cSndDataSourceManager::GetDefaultVolume()
{
    cPXCriticalSectionLock hold(mLock);
    return mDefaultVolume;
}

// Follows one step only: with 5 mapped to 7 and 7 mapped to 9, alias 5 gives 7. An id without an
// alias gives 0.
Uint32 cSndDataSourceManager::GetAlias(Uint32 id)
{
    cPXCriticalSectionLock hold(mLock);
    const auto found = mAliases.find(id);
    return found == mAliases.end() ? 0 : found->second;
}

void cSndDataSourceManager::SetAlias(Uint32 id, Uint32 target)
{
    cPXCriticalSectionLock hold(mLock);
    mAliases[id] = target;
}

bool cSndDataSourceManager::SetSettingA(Uint32 value)
{
    mSettingA = value;
    return true;
}

bool cSndDataSourceManager::GetSettingA(Uint32* out)
{
    // A null out is accepted and still reports success.
    if (out)
        *out = mSettingA;
    return true;
}

bool cSndDataSourceManager::SetSettingB(Uint32 value)
{
    mSettingB = value;
    return true;
}

bool cSndDataSourceManager::GetSettingB(Uint32* out)
{
    if (out)
        *out = mSettingB;
    return true;
}

// The first object under an id wins: try_emplace leaves an existing entry alone, so replacing a
// sound takes a RemoveSound first.
void cSndDataSourceManager::AddSound(cIKWUnknown* object, Uint32 id)
{
    cPXCriticalSectionLock hold(mLock);
    if (object)
        mSounds.try_emplace(id, object);
}

void cSndDataSourceManager::RemoveSound(Uint32 id)
{
    cPXCriticalSectionLock hold(mLock);
    mSounds.erase(id);
}

// Compares raw pointers, so the caller has to pass the same pointer it gave AddSound. One entry is
// removed per call, even if the object is listed under several ids.
void cSndDataSourceManager::RemoveSoundObject(cIKWUnknown* object)
{
    cPXCriticalSectionLock hold(mLock);
    const auto found =
        std::find_if(mSounds.begin(), mSounds.end(),
                     [object](const auto& entry) { return entry.second.get() == object; });
    if (found != mSounds.end())
        mSounds.erase(found);
}

// Adds a creator at the front, so the newest one is asked first; adding a known creator again
// moves it to the front instead of listing it twice.
bool cSndDataSourceManager::AddSoundCreator(cIKWUnknown* creator)
{
    cISndCreator* face = nullptr;
    if (!KWQuery(creator, kSndCreatorIID, &face))
        return false;
    // The base pointer is taken through the cISndCreator face, which makes the cast back in
    // CreateSound valid. held takes its own reference before the one from the query is dropped.
    cKWRefPtr<cIKWUnknown> held(static_cast<cIKWUnknown*>(face));
    face->Release();
    cPXCriticalSectionLock hold(mLock);
    mSoundCreators.remove_if([&](const auto& entry) { return entry.get() == held.get(); });
    mSoundCreators.push_front(held);
    return true;
}

bool cSndDataSourceManager::RemoveSoundCreator(cIKWUnknown* creator)
{
    cISndCreator* face = nullptr;
    if (!KWQuery(creator, kSndCreatorIID, &face))
        return false;
    // After the release below, key serves for comparison and isn't dereferenced. It is derived the
    // same way as in AddSoundCreator, so the same creator gives an equal pointer.
    cIKWUnknown* key = static_cast<cIKWUnknown*>(face);
    face->Release();
    cPXCriticalSectionLock hold(mLock);
    const auto found = std::find_if(mSoundCreators.begin(), mSoundCreators.end(),
                                    [key](const auto& entry) { return entry.get() == key; });
    if (found == mSoundCreators.end())
        return false;
    mSoundCreators.erase(found);
    return true;
}

bool cSndDataSourceManager::CreateSoundByName(const cIKWString& name, Uint32 a, Uint32 b,
                                              Uint32 iid, void** out)
{
    // Named sounds live above 0xff000000, apart from numbered ones.
    return CreateSound(PXStringCRC24(name.ToChar(), false) | 0xff000000, a, b, iid, out);
}

bool cSndDataSourceManager::CreateSound(Uint32 id, Uint32 a, Uint32 b, Uint32 iid, void** out)
{
    cPXCriticalSectionLock hold(mLock);
    // Without an output the request fails even for a sound that is already in the table.
    if (!mpEventService || mpEventService->GetOutputCount() == 0)
        return false;
    // A registered sound settles the request: if it lacks the wanted interface, the creators
    // aren't asked.
    if (const auto found = mSounds.find(id); found != mSounds.end())
        return found->second->QueryInterface(iid, out);
    for (const cKWRefPtr<cIKWUnknown>& entry : mSoundCreators)
        if (static_cast<cISndCreator*>(entry.get())->CreateSound(id, a, b, iid, out))
            return true;
    return false;
}

bool cSndDataSourceManager::PlayDefault(Uint32 id)
{
    return Play(id, GetDefaultVolume());
}

// A registered sound is queried directly, so the output check in CreateSound applies just to
// sounds that still have to be made.
bool cSndDataSourceManager::Play(Uint32 id, Uint32 volume)
{
    cPXCriticalSectionLock hold(mLock);
    cISndSound* raw = nullptr;
    const auto found = mSounds.find(id);
    const bool have =
        found != mSounds.end()
            ? KWQuery(found->second.get(), kSndSoundIID, &raw)
            : CreateSound(id, 0, 0, kSndSoundIID, reinterpret_cast<void**>(&raw));
    if (!have || !raw)
        return false;
    cKWRefPtr<cISndSound> sound;
    // Attach takes over the reference that the query or creator handed out, without adding
    // another.
    sound.Attach(raw);
    // The list holds its own reference, so the sound outlives this call. The lock is held until
    // the return, so the update thread can't find the sound listed but not yet started and drop
    // it.
    AddPlaying(sound.get());
    return sound->Play(volume, false, kSndPlayRestart);
}

bool cSndDataSourceManager::PlayAliasDefault(Uint32 id)
{
    return PlayAlias(id, GetDefaultVolume());
}

bool cSndDataSourceManager::PlayAlias(Uint32 id, Uint32 volume)
{
    // An id without an alias becomes 0, and Play then looks for sound 0.
    return Play(GetAlias(id), volume);
}

bool cSndDataSourceManager::AddPlaying(cISndSound* sound)
{
    cPXCriticalSectionLock hold(mLock);
    if (sound)
        mPlaying.emplace_back(sound);
    return true;
}

// A preset source settles the request in the same way as a registered sound. Otherwise the
// creators are asked in ascending key order, and the first that accepts wins.
bool cSndDataSourceManager::CreateDataSource(Uint32 soundId, Uint32 a, Uint32 b, Uint32 iid,
                                             void** out)
{
    cPXCriticalSectionLock hold(mLock);
    if (const auto found = mPresetSources.find(soundId); found != mPresetSources.end())
        return found->second->QueryInterface(iid, out);
    for (const auto& [key, creator] : mDataSourceCreators)
        if (creator->CreateDataSource(soundId, a, b, iid, out))
            return true;
    return false;
}

bool cSndDataSourceManager::AddDataSourceCreator(cIKWUnknown* creator, Uint32 key)
{
    cISndDataSourceCreator* face = nullptr;
    if (!KWQuery(creator, kSndDataSourceCreatorIID, &face))
        return false;
    cKWRefPtr<cISndDataSourceCreator> held;
    held.Attach(face);
    cPXCriticalSectionLock hold(mLock);
    // Unlike AddSound, a second creator under the same key replaces the first, whose reference is
    // dropped.
    mDataSourceCreators[key] = held;
    return true;
}

bool cSndDataSourceManager::RemoveDataSourceCreator(Uint32 key)
{
    cPXCriticalSectionLock hold(mLock);
    return mDataSourceCreators.erase(key) != 0;
}

bool cSndDataSourceManager::RemoveDataSourceCreatorObject(cIKWUnknown* creator)
{
    cISndDataSourceCreator* face = nullptr;
    if (!KWQuery(creator, kSndDataSourceCreatorIID, &face))
        return false;
    face->Release();
    cPXCriticalSectionLock hold(mLock);
    // A creator registered under several keys loses just the lowest one per call.
    const auto found =
        std::find_if(mDataSourceCreators.begin(), mDataSourceCreators.end(),
                     [face](const auto& entry) { return entry.second.get() == face; });
    if (found == mDataSourceCreators.end())
        return false;
    mDataSourceCreators.erase(found);
    return true;
}

bool cSndDataSourceManager::GetDataSourceCreator(Uint32 key, Uint32 iid, void** out)
{
    cPXCriticalSectionLock hold(mLock);
    const auto found = mDataSourceCreators.find(key);
    return found != mDataSourceCreators.end() && found->second->QueryInterface(iid, out);
}

void cSndDataSourceManager::SetPresetSource(cIKWUnknown* source, Uint32 soundId)
{
    cPXCriticalSectionLock hold(mLock);
    // The first source for a sound id stays until it is removed; later ones are ignored.
    if (source)
        mPresetSources.try_emplace(soundId, source);
}

void cSndDataSourceManager::RemovePresetSource(Uint32 soundId)
{
    cPXCriticalSectionLock hold(mLock);
    mPresetSources.erase(soundId);
}

void cSndDataSourceManager::RemovePresetSourceObject(cIKWUnknown* source)
{
    cPXCriticalSectionLock hold(mLock);
    const auto found =
        std::find_if(mPresetSources.begin(), mPresetSources.end(),
                     [source](const auto& entry) { return entry.second.get() == source; });
    if (found != mPresetSources.end())
        mPresetSources.erase(found);
}

// A finished sound behind one that still plays waits its turn. Three finished sounds at the front
// need three steps, about 750 ms.
bool cSndDataSourceManager::UpdatePlaying(Uint32)
{
    cPXCriticalSectionLock hold(mLock);
    if (!mPlaying.empty() && !mPlaying.front()->IsPlaying())
        mPlaying.pop_front();
    return true;
}

bool cSndDataSourceManager::Init()
{
    cKWRefPtr<cISndEventService> events;
    {
        cPXCriticalSectionLock hold(mLock);
        if (mbInitialised)
            return true;
        mbInitialised = true;
        mpEventService = KWGetCachedService23CECBA0();
        if (!mpEventService)
            return false;
        // The local copy keeps the service usable after the lock is released. Calling it under the
        // lock could deadlock: this thread would wait for the service's lock while the update
        // thread waits for the manager's.
        events = mpEventService;
        mpResources = KWGetCachedResourceManager();
    }
    // Outside the manager's lock: the service's update thread holds its own lock while it calls
    // UpdatePlaying, which takes the manager's.
    events->AddUpdateClient(&mUpdater, 250);
    return true;
}

// Drops the tables and the playing list but keeps the default volume, both settings and the two
// service references.
bool cSndDataSourceManager::Shutdown()
{
    // The registration with the event service stays: its clock keeps the manager until the
    // event service shuts down.
    cPXCriticalSectionLock hold(mLock);
    mPlaying.clear();
    mAliases.clear();
    mSounds.clear();
    mSoundCreators.clear();
    mDataSourceCreators.clear();
    mPresetSources.clear();
    mbInitialised = false;
    return true;
}
