#pragma once

#include "effects/cIVYREffectMapSet.h"
#include "effects/cIVYREffectsManager.h"
#include "effects/cVYREffect.h"
#include "effects/cVYREffectMaps.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

constexpr Uint32 kVYREffectsManagerCID = 0x49822f75;
constexpr Uint32 kVYREffectsManagerIID = 0xc97cf5cd;

// One component of a described effect: its kind's description, its offset within the effect
// and its component flags.
struct sVYREffectComponent
{
    cKWRefPtr<cIVYREffectDescription> description;
    cVYREffectTransform offset;
    Uint32 flags = 0;
};

// A described effect, as the effects descriptions define it.
struct sVYREffectDescription
{
    cPXString name;
    // Found by CreateEffect(id, variant) when the id is not 0.
    Uint32 id = 0;
    Uint32 variant = 0;
    sVYREffectRecord record;
    std::vector<sVYREffectComponent> components;
    // Played where the effect stops; empty for none.
    cPXString followUp;
};

// The city's effects: the described effects by name and id, the effect objects that play them
// (taken back into a pool when nobody holds them any more) and the effect maps.
class cVYREffectsManager final : public cIVYREffectsManager, public cIVYREffectMapSet
{
public:
    cVYREffectsManager();
    ~cVYREffectsManager() override;
    cVYREffectsManager(const cVYREffectsManager&) = delete;
    cVYREffectsManager& operator=(const cVYREffectsManager&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    // Sizes the maps to the city's cells; the first time, reads the descriptions of the data
    // folder.
    bool Init() override;
    // Reads "Effects/main.fx" and "Effects/config.fx" of the folder into the descriptions; a
    // missing file is passed over. False when none was there or one did not read.
    bool LoadDescriptions(const cPXString& folder);
    // Reads the description files into the descriptions; the parser's complaint on failure.
    bool ParseDescriptionFiles(const std::vector<cPXString>& paths, cPXString& failure);
    // Stops and lets go of every effect.
    bool Shutdown() override;

    // Names are kept lower-cased; a name given again replaces the earlier description.
    Sint32 AddDescription(const sVYREffectDescription& description);
    bool HasEffect(const char* name) const;
    Sint32 FindDescription(const char* name) const;
    // Null for an index out of range.
    const sVYREffectDescription* GetDescription(Sint32 index) const;
    bool CreateEffect(const char* name, cIVYREffect** out) override;
    bool CreateEffect(Uint32 id, Uint32 variant, cIVYREffect** out) override;
    // The effect of the description at the index, with a reference; false for no description.
    bool CreateEffectAt(Sint32 index, cVYREffect** out);

    // Sequences by lower-cased name, for the effects that play them; a name given again
    // replaces the earlier sequence.
    void AddSequence(const char* name, cIVYREffectDescription* sequence);
    // Null for an unknown name.
    cIVYREffectDescription* FindSequence(const char* name) const;
    const std::map<std::string, cKWRefPtr<cIVYREffectDescription>>& GetSequences() const
    {
        return mSequences;
    }
    // Takes in the compiled effects resources of the resource manager; an effect or sequence
    // described already (by the data folder's files) is kept. False when none was read.
    bool LoadCompiledDescriptions();

    // Updates every started effect and ends those whose components have finished.
    void Update(Float32 dt) override;

    void DoStartActions(cVYREffect& effect) override;
    void DoStopActions(cVYREffect& effect) override;
    void AddToMap(Uint32 map, Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, Float32 amount,
                  Uint32 rings) override;

    const cVYREffectMaps& GetMaps() const { return mMaps; }
    Uint32 GetLiveCount() const { return static_cast<Uint32>(mLive.size()); }
    Uint32 GetPoolCount() const { return static_cast<Uint32>(mPool.size()); }

private:
    Uint32 mRefCount = 0;
    bool mbGoing = false;
    std::vector<sVYREffectDescription> mDescriptions;
    std::map<std::string, Sint32> mByName;
    std::map<std::pair<Uint32, Uint32>, Sint32> mById;
    std::map<std::string, cKWRefPtr<cIVYREffectDescription>> mSequences;
    std::vector<cKWRefPtr<cVYREffect>> mLive;
    std::vector<cKWRefPtr<cVYREffect>> mPool;
    cVYREffectMaps mMaps;
};
