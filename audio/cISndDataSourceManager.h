#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;
class cISndSound;
class cKWPersistResourceKey;

constexpr Uint32 kSndDataSourceManagerServiceID = 0x1af85bfb;
constexpr Uint32 kSndDataSourceManagerIID = 0x3af85bb7;
constexpr Uint32 kSndDataSourceManagerClassID = 0x7af85b98;

// Turns sound ids into playable sounds and data sources through registered creators, keeps
// sounds under ids, aliases of ids and the fire-and-forget sounds until they end.
class cISndDataSourceManager : public cIKWUnknown
{
public:
    // False before Init.
    virtual bool GetResource(const cKWPersistResourceKey& key, Uint32 iid, void** out) = 0;
    virtual void SetDefaultVolume(Uint32 volume) = 0;
    virtual Uint32 GetDefaultVolume() = 0;
    // 0 when the id has no alias.
    virtual Uint32 GetAlias(Uint32 id) = 0;
    virtual void SetAlias(Uint32 id, Uint32 target) = 0;
    // The default 2D player class of the samples.
    virtual bool SetSettingA(Uint32 value) = 0;
    virtual bool GetSettingA(Uint32* out) = 0;
    // The default 3D player class of the samples.
    virtual bool SetSettingB(Uint32 value) = 0;
    virtual bool GetSettingB(Uint32* out) = 0;
    // The first object stored under an id stays.
    virtual void AddSound(cIKWUnknown* object, Uint32 id) = 0;
    virtual void RemoveSound(Uint32 id) = 0;
    virtual void RemoveSoundObject(cIKWUnknown* object) = 0;
    // The creator goes to the front: the newest is asked first.
    virtual bool AddSoundCreator(cIKWUnknown* creator) = 0;
    virtual bool RemoveSoundCreator(cIKWUnknown* creator) = 0;
    virtual bool CreateSoundByName(const cIKWString& name, Uint32 a, Uint32 b, Uint32 iid,
                                   void** out) = 0;
    virtual bool CreateSound(Uint32 id, Uint32 a, Uint32 b, Uint32 iid, void** out) = 0;
    virtual bool PlayDefault(Uint32 id) = 0;
    virtual bool Play(Uint32 id, Uint32 volume) = 0;
    virtual bool PlayAliasDefault(Uint32 id) = 0;
    virtual bool PlayAlias(Uint32 id, Uint32 volume) = 0;
    // Held until it has finished playing.
    virtual bool AddPlaying(cISndSound* sound) = 0;
    virtual bool CreateDataSource(Uint32 soundId, Uint32 a, Uint32 b, Uint32 iid, void** out) = 0;
    // Creators are asked in ascending key order.
    virtual bool AddDataSourceCreator(cIKWUnknown* creator, Uint32 key) = 0;
    virtual bool RemoveDataSourceCreator(Uint32 key) = 0;
    virtual bool RemoveDataSourceCreatorObject(cIKWUnknown* creator) = 0;
    virtual bool GetDataSourceCreator(Uint32 key, Uint32 iid, void** out) = 0;
    // The first source set for a sound id stays.
    virtual void SetPresetSource(cIKWUnknown* source, Uint32 soundId) = 0;
    virtual void RemovePresetSource(Uint32 soundId) = 0;
    virtual void RemovePresetSourceObject(cIKWUnknown* source) = 0;
};
