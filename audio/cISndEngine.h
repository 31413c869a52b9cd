#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;
class cISndCategory;
class cISndRegisterMapper;
class cISndSound;
class cISndTrackDataBlock;

constexpr Uint32 kSndEngineServiceID = 0x1b2ce671;
constexpr Uint32 kSndEngineIID = 0xbb1bd9a8;
constexpr Uint32 kSndRegisterMapper2DID = 0x7dcded2d;
constexpr Uint32 kSndRegisterMapper3DID = 0x7dcded3d;
// The resource group of the engine's register templates.
constexpr Uint32 kSndRegisterGroup = 0xfc45caf7;
// The duck-level register: each sound's own level, and globally the highest of them all.
constexpr Uint32 kSndDuckLevelRegister = 0xffae9ddb;

// The centre of the object sound engine: track data, register mappers, the global registers,
// categories, duck levels, named objects, database segments and the resource groups of each
// type, a random generator and the error handler of tracks.
class cISndEngine : public cIKWUnknown
{
public:
    using tErrorHandler = void (*)(cIKWUnknown* object, const char* text);

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Every update client that can refresh re-applies its register mapper.
    virtual bool RefreshSounds() = 0;
    virtual bool Reset() = 0;
    virtual bool Reserved() = 0;
    virtual bool GetReservedFlag() = 0;

    virtual bool LoadTrackData(const cIKWString& pathOrKey) = 0;
    virtual bool UnloadTrackData(const cIKWString& path) = 0;
    virtual bool AddTrackDataBlock(cIKWUnknown* block) = 0;
    virtual bool RemoveTrackDataBlock(cISndTrackDataBlock* block) = 0;
    virtual bool FindTrackEntry(Uint32 trackId, cISndTrackDataBlock** block, Uint32* offset) = 0;
    virtual const Uint8* GetTrackCode(Uint32 trackId) = 0;
    virtual bool CreateTrack(Uint32 iid, void** out) = 0;
    virtual bool FindHitList(Uint32 hitListId, Uint32 ignored, void** out) = 0;
    // The caller receives the sound with one reference and hands it back to ReleaseSample.
    virtual bool CreateSample(Uint32 ignored, cISndSound** out) = 0;
    virtual void ReleaseSample(cISndSound* sound) = 0;

    // The mapper is kept under its own id, replacing an earlier one; false for the id 0.
    virtual bool AddRegisterMapper(cISndRegisterMapper* mapper) = 0;
    virtual bool RemoveRegisterMapper(Uint32 id) = 0;
    virtual bool RemoveAllRegisterMappers() = 0;
    // No reference added.
    virtual cISndRegisterMapper* FindRegisterMapper(Uint32 id) = 0;
    virtual bool GetRegisterMapper(Uint32 id, Uint32 iid, void** out) = 0;
    virtual Uint32 GetRegisterMapperCount() = 0;
    // In id order; the caller keeps the index below the count.
    virtual cISndRegisterMapper* GetRegisterMapperAt(Uint32 index) = 0;

    // A value in [low, high); below low the difference wraps.
    virtual Uint32 RandomRange(Uint32 high, Uint32 low) = 0;
    virtual Uint32 TrackCallback(Uint32 a, Uint32 b) = 0;
    virtual void SetErrorHandler(tErrorHandler handler) = 0;
    virtual void ReportError(cIKWUnknown* object, const char* text) = 0;

    virtual bool SetGlobalRegister(Uint32 id, Uint32 value) = 0;
    virtual Uint32 GetGlobalRegister(Uint32 id) = 0;
    virtual bool GetAppData(Uint32 objectId, Uint32 parameter, Uint32* out) = 0;
    virtual bool SetAppDataProvider(cIKWUnknown* provider) = 0;
    virtual cIKWUnknown* GetAppDataProvider() = 0;

    // Made at full volume on the first request; no reference added.
    virtual cISndCategory* GetCategory(Uint32 id) = 0;
    virtual bool AddToCategory(Uint32 id, Uint32 member) = 0;
    virtual void SetNamedObject(Uint32 key, cIKWUnknown* object) = 0;
    // No reference added.
    virtual bool GetNamedObject(Uint32 key, cIKWUnknown** out) = 0;

    virtual void SetDuckLevel(cISndSound* sound, Sint32 level) = 0;
    virtual Sint32 GetDuckLevel(cISndSound* sound) = 0;
    virtual Sint32 GetMaxDuckLevel() = 0;
    virtual void ClearDuckLevels() = 0;

    virtual void SetSegment(Uint32 group, cIKWUnknown* segment) = 0;
    virtual bool GetSegment(Uint32 group, Uint32 iid, void** out) = 0;
    virtual void RemoveSegment(Uint32 group) = 0;
    // Each group once per type, in the order added.
    virtual bool AddTypeGroup(Uint32 type, Uint32 group) = 0;
};
