/*
 * Holds the sound engine's shared tables in one system service that other code reaches through
 * cISndEngine. The tables keep their objects alive with reference pointers, except for mSamples
 * and mDuckLevels, which store bare addresses. The global register template is the meeting point
 * for engine-wide values such as the duck level, while the sound and sample templates hold
 * defaults. Init must run before registers or duck levels have any effect.
 */
#pragma once

#include "audio/cISndEngine.h"
#include "audio/cISndHitList.h"
#include "audio/cISndTrackDataBlock.h"
#include "audio/engine/cSndRegisterMapper.h"
#include "framework/cKWSystemService.h"
#include "util/cKWRefPtr.h"
#include "util/cPXRandom.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

class cISndEventService;
class cISndRegisterSet;
class cIKWPersistResource;
class cIPXFile;
class cKWPersistResourceKey;
class cSndCategory;

constexpr Uint32 kSndEngineServiceClassID = 0x7b1bd993;
constexpr Sint32 kSndEngineServicePriority = 499999;
constexpr Sint32 kSndEngineServiceIdlePriority = 499990;
constexpr Uint32 kSndSampleClassID = 0x3b1ea5be;
constexpr Uint32 kSndTrackClassID = 0xa3cd96cf;
// Serves twice in FindHitList: as the index into the type groups and as the type part of the
// resource key.
constexpr Uint32 kSndHitListType = 0x7b1acfcd;
// The keys of the three register templates that Init builds.
constexpr Uint32 kSndRegisterSetType = 0xebfee345;
constexpr Uint32 kSndSoundDefinitionType = 0x0b8d821a;
constexpr Uint32 kSndResourceTypeSound = 0x0b9eb87e;
constexpr Uint32 kSndGlobalRegistersInstance = 0x0bfd8404;
constexpr Uint32 kSndSoundDefaultsInstance = 0xab903a1b;
constexpr Uint32 kSndSampleDefaultsInstance = 0xcb954e2c;
// The same id opens the sound defaults table, while Init writes it separately for the sample
// defaults.
constexpr Uint32 kSndParentRegister = 0xff4c97be;

// The sound-engine service. It does no work per frame; everything happens when its callers ask.
// It takes no locks: its callers are on the main thread.
class cSndEngineService final : public cKWSystemService, public cISndEngine
{
public:
    cSndEngineService();
    // Defined in the .cpp, where cSndCategory and the other forward-declared classes are complete,
    // because destroying the reference pointers has to release them.
    ~cSndEngineService() override;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    // AddRef and Release go to cKWSystemService, so a reference taken through either base lands in
    // the same count.
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    bool Init() override;
    bool Shutdown() override;
    bool RefreshSounds() override;
    bool Reset() override;
    bool Reserved() override { return true; }
    bool GetReservedFlag() override { return mbReservedFlag; }

    bool LoadTrackData(const cIKWString& pathOrKey) override;
    bool UnloadTrackData(const cIKWString& path) override;
    bool AddTrackDataBlock(cIKWUnknown* block) override;
    bool RemoveTrackDataBlock(cISndTrackDataBlock* block) override;
    // Gives a borrowed block and the track's offset within its data. On failure both are cleared.
    bool FindTrackEntry(Uint32 trackId, cISndTrackDataBlock** block, Uint32* offset) override;
    const Uint8* GetTrackCode(Uint32 trackId) override;
    bool CreateTrack(Uint32 iid, void** out) override;
    bool FindHitList(Uint32 hitListId, Uint32 ignored, void** out) override;
    // The sound handed out belongs to the caller, who returns it through ReleaseSample and not by
    // a plain Release, so that the record of it goes as well.
    bool CreateSample(Uint32 ignored, cISndSound** out) override;
    void ReleaseSample(cISndSound* sound) override;

    bool AddRegisterMapper(cISndRegisterMapper* mapper) override;
    bool RemoveRegisterMapper(Uint32 id) override;
    bool RemoveAllRegisterMappers() override;
    cISndRegisterMapper* FindRegisterMapper(Uint32 id) override;
    bool GetRegisterMapper(Uint32 id, Uint32 iid, void** out) override;
    // Bounds the index for GetRegisterMapperAt; an index from this count upwards gives null.
    Uint32 GetRegisterMapperCount() override { return static_cast<Uint32>(mMappers.size()); }
    cISndRegisterMapper* GetRegisterMapperAt(Uint32 index) override;

    // Mind the order of the arguments: high, then low.
    Uint32 RandomRange(Uint32 high, Uint32 low) override;
    Uint32 TrackCallback(Uint32, Uint32) override { return 0; }
    // A null handler turns error reports off, as ReportError checks for it. The default handler
    // stops the track and suspends it.
    void SetErrorHandler(tErrorHandler handler) override { mErrorHandler = handler; }
    void ReportError(cIKWUnknown* object, const char* text) override;

    bool SetGlobalRegister(Uint32 id, Uint32 value) override;
    Uint32 GetGlobalRegister(Uint32 id) override;
    bool GetAppData(Uint32 objectId, Uint32 parameter, Uint32* out) override;
    bool SetAppDataProvider(cIKWUnknown* provider) override;
    cIKWUnknown* GetAppDataProvider() override { return mpAppDataProvider.get(); }

    cISndCategory* GetCategory(Uint32 id) override;
    bool AddToCategory(Uint32 id, Uint32 member) override;
    void SetNamedObject(Uint32 key, cIKWUnknown* object) override;
    bool GetNamedObject(Uint32 key, cIKWUnknown** out) override;

    void SetDuckLevel(cISndSound* sound, Sint32 level) override;
    Sint32 GetDuckLevel(cISndSound* sound) override;
    Sint32 GetMaxDuckLevel() override;
    void ClearDuckLevels() override;

    void SetSegment(Uint32 group, cIKWUnknown* segment) override;
    bool GetSegment(Uint32 group, Uint32 iid, void** out) override;
    void RemoveSegment(Uint32 group) override;
    bool AddTypeGroup(Uint32 type, Uint32 group) override;

    // Three runs of eight hexadecimal digits, type, group and instance, none of them 0.
    bool ParseResourceKeyText(const cIKWString& text, cKWPersistResourceKey& out);
    bool LoadTrackDataResource(const cKWPersistResourceKey& key);
    // The caller opens the file and closes it again; this only reads from it.
    bool LoadTrackDataFile(cIPXFile& file);

    bool IsInitialised() const { return mbInitialised; }
    // The groups of a type in the order added; empty for a type without any.
    std::vector<Uint32> GetTypeGroups(Uint32 type) const;

private:
    // Makes a template of class tSet under its key, hands it to the resource manager's cache
    // (in place of an older one) and keeps it with its register-set face.
    template <class tSet>
    bool MakeTemplate(Uint32 type, Uint32 instance, cKWRefPtr<cIKWPersistResource>& resource,
                      cKWRefPtr<cISndRegisterSet>& registers);

    bool mbInitialised = false;
    bool mbReservedFlag = false;
    // Borrowed: Init lets its own reference go once it has the address.
    cISndEventService* mpEventService = nullptr;
    cKWRefPtr<cIKWPersistResource> mpGlobalTemplate;
    // Another face of the object in mpGlobalTemplate. SetGlobalRegister and GetGlobalRegister go
    // through it and treat null as not yet initialised.
    cKWRefPtr<cISndRegisterSet> mpGlobalRegisters;
    cKWRefPtr<cIKWPersistResource> mpSoundDefaults;
    cKWRefPtr<cISndRegisterSet> mpSoundDefaultsRegisters;
    cKWRefPtr<cIKWPersistResource> mpSampleDefaults;
    cKWRefPtr<cISndRegisterSet> mpSampleDefaultsRegisters;
    cKWRefPtr<cIKWUnknown> mpAppDataProvider;
    // Sound address to its level. A level of 0 is never stored, so a missing entry means 0.
    std::map<std::uintptr_t, Sint32> mDuckLevels;
    // Samples handed out and not yet released, kept so that ReleaseSample can tell them from other
    // sounds.
    std::list<cISndSound*> mSamples;
    std::map<Uint32, cKWRefPtr<cISndRegisterMapper>> mMappers;
    // Newest first, which makes later track data override earlier data for the same track id.
    std::list<cKWRefPtr<cISndTrackDataBlock>> mTrackDataBlocks;
    std::map<Uint32, cKWRefPtr<cIKWUnknown>> mNamedObjects;
    cPXRandom mRandom{cPXRandom::kSeedFromClock};
    tErrorHandler mErrorHandler;
    // Filled on demand by GetCategory and left alone by Shutdown.
    std::map<Uint32, cKWRefPtr<cSndCategory>> mCategories;
    std::map<Uint32, cKWRefPtr<cIKWUnknown>> mSegments;
    // Vectors rather than sets, because the order in which groups were added is the search order.
    std::map<Uint32, std::vector<Uint32>> mTypeGroups;
    // Declared after mMappers and so destroyed before it, which is why the destructor empties the
    // map first. Each gets a reference to this service, so neither may outlive it.
    cSndRegisterMapper2D mMapper2D{*this};
    cSndRegisterMapper3D mMapper3D{*this};
};
