/*
 * Declares the service that maps sound numbers to ready objects, aliases and preset sources, and
 * holds the creators that make the rest. Callers reach it through cISndDataSourceManager; the
 * event service reaches it through the nested cUpdater, whose reference calls go to the manager's
 * own count. The tables hold references until an entry is removed or Shutdown clears them. Methods
 * that return an object through out get it from QueryInterface or from a creator.
 */
#pragma once

#include "audio/cISndDataSourceManager.h"
#include "audio/cISndUpdatable.h"
#include "framework/cKWSystemService.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"

#include <list>
#include <map>
#include <unordered_map>

class cIKWPersistResourceManager;
class cISndSound;
class cISndDataSourceCreator;
class cISndEventService;

constexpr Sint32 kSndDataSourceManagerPriority = 499998;

// The data-source manager as a system service. Every table is guarded by one re-entrant lock,
// held also while creators are asked, so a creator may call back on the same thread.
class cSndDataSourceManager final : public cKWSystemService, public cISndDataSourceManager
{
public:
    cSndDataSourceManager();
    ~cSndDataSourceManager() override;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    // The last release shuts the service down before it goes.
    Uint32 Release() override;

    bool GetResource(const cKWPersistResourceKey& key, Uint32 iid, void** out) override;
    void SetDefaultVolume(Uint32 volume) override;
    Uint32 GetDefaultVolume() override;
    Uint32 GetAlias(Uint32 id) override;
    void SetAlias(Uint32 id, Uint32 target) override;
    bool SetSettingA(Uint32 value) override;
    bool GetSettingA(Uint32* out) override;
    bool SetSettingB(Uint32 value) override;
    bool GetSettingB(Uint32* out) override;
    void AddSound(cIKWUnknown* object, Uint32 id) override;
    void RemoveSound(Uint32 id) override;
    void RemoveSoundObject(cIKWUnknown* object) override;
    bool AddSoundCreator(cIKWUnknown* creator) override;
    bool RemoveSoundCreator(cIKWUnknown* creator) override;
    bool CreateSoundByName(const cIKWString& name, Uint32 a, Uint32 b, Uint32 iid,
                           void** out) override;
    // a and b go to the creators unchanged; a sound found in the table ignores them.
    bool CreateSound(Uint32 id, Uint32 a, Uint32 b, Uint32 iid, void** out) override;
    bool PlayDefault(Uint32 id) override;
    bool Play(Uint32 id, Uint32 volume) override;
    bool PlayAliasDefault(Uint32 id) override;
    bool PlayAlias(Uint32 id, Uint32 volume) override;
    bool AddPlaying(cISndSound* sound) override;
    bool CreateDataSource(Uint32 soundId, Uint32 a, Uint32 b, Uint32 iid, void** out) override;
    bool AddDataSourceCreator(cIKWUnknown* creator, Uint32 key) override;
    bool RemoveDataSourceCreator(Uint32 key) override;
    bool RemoveDataSourceCreatorObject(cIKWUnknown* creator) override;
    bool GetDataSourceCreator(Uint32 key, Uint32 iid, void** out) override;
    void SetPresetSource(cIKWUnknown* source, Uint32 soundId) override;
    void RemovePresetSource(Uint32 soundId) override;
    void RemovePresetSourceObject(cIKWUnknown* source) override;

    bool Init() override;
    bool Shutdown() override;

    // What the event service steps every 250 ms: at most one finished sound leaves the playing
    // list, from its front.
    bool UpdatePlaying(Uint32 elapsedMs);

private:
    // The manager's face on the event service's update clock.
    class cUpdater final : public cISndUpdatable
    {
    public:
        // Binding the owner adds no reference. The updater is a member of the manager, so the two
        // live and die together, and a counted reference would keep the manager alive for good.
        explicit cUpdater(cSndDataSourceManager& owner) : mOwner(owner) {}
        bool QueryInterface(Uint32 iid, void** out) override;
        // A client that holds the updater thereby holds the whole manager.
        Uint32 AddRef() override { return mOwner.AddRef(); }
        Uint32 Release() override { return mOwner.Release(); }
        bool Update(Uint32 elapsedMs) override { return mOwner.UpdatePlaying(elapsedMs); }

    private:
        cSndDataSourceManager& mOwner;
    };

    // Set by Init and reset by Shutdown; while it is set, Init returns at once.
    bool mbInitialised = false;
    cKWRefPtr<cISndEventService> mpEventService;
    cKWRefPtr<cIKWPersistResourceManager> mpResources;
    Uint32 mDefaultVolume = 1024;
    // Ready sounds by id. They are kept as the base interface, so users query for the sound face.
    std::unordered_map<Uint32, cKWRefPtr<cIKWUnknown>> mSounds;
    std::unordered_map<Uint32, Uint32> mAliases;
    // Re-entrancy is needed inside the class too: Play holds the lock while it calls CreateSound
    // and AddPlaying, which take it again.
    cPXCriticalSection mLock;
    // Newest first. Each entry was obtained as a cISndCreator, which CreateSound relies on when it
    // casts back.
    std::list<cKWRefPtr<cIKWUnknown>> mSoundCreators;
    // Oldest first. A sound played twice is listed twice, with a reference for each.
    std::list<cKWRefPtr<cISndSound>> mPlaying;
    // Ordered by key, which fixes the order in which CreateDataSource asks.
    std::map<Uint32, cKWRefPtr<cISndDataSourceCreator>> mDataSourceCreators;
    std::map<Uint32, cKWRefPtr<cIKWUnknown>> mPresetSources;
    Uint32 mSettingA = 0;
    Uint32 mSettingB = 0;
    cUpdater mUpdater{*this};
};
