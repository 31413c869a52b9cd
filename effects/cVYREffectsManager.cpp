/*
 * Keeps the described effects and turns them into playing objects. Descriptions sit in a vector,
 * and the name and id maps hold indices into it. Creating an effect resolves a name or id to an
 * index, fills a pooled or new object from that description and puts it in the live list. Update
 * advances the live effects and moves those that are idle and held by nobody else to the pool,
 * while a stopping effect may call back to start its follow-up. Shutdown detaches the effects but
 * leaves the descriptions in place.
 */
#include "effects/cVYREffectsManager.h"

#include "app/VYRServiceCache.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "effects/cVYREffectsParser.h"
#include "effects/cVYREffectsResource.h"
#include "framework/KWLog.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "script/cKWCommandFileParser.h"
#include "util/PXFileSystem.h"

#include <algorithm>
#include <atomic>

namespace
{

// Makes the key for the name maps, so that "Spark" and "spark" are one entry. A null name becomes
// the empty string instead of being dereferenced.
std::string EffectsLowerName(const char* name)
{
    cPXString lower(name ? name : "");
    lower.MakeLower();
    return lower.ToChar();
}

// The descriptions files, as the game names them; their folder separators are the data folder's.
constexpr const char* kDescriptionFiles[] = {"Effects\\main.fx", "Effects\\config.fx"};

} // namespace

cVYREffectsManager::cVYREffectsManager() = default;

cVYREffectsManager::~cVYREffectsManager()
{
    Shutdown();
}

// The new manager has a count of 0, so the caller must take a reference before anything takes and
// releases one of its own.
cIKWUnknown* cVYREffectsManager::Create()
{
    return static_cast<cIVYREffectsManager*>(new cVYREffectsManager());
}

bool cVYREffectsManager::QueryInterface(Uint32 iid, void** out)
{
    // The unknown interface is answered through the same base that Create uses, so both give the
    // same pointer.
    if (iid == kVYREffectsManagerIID || iid == kKWUnknownIID)
        *out = static_cast<cIVYREffectsManager*>(this);
    else if (iid == kVYREffectMapSetIID)
        *out = static_cast<cIVYREffectMapSet*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYREffectsManager::Release()
{
    // References let go while the manager is destroyed only count down.
    if (mbGoing)
        return mRefCount > 0 ? --mRefCount : 0;
    if (mRefCount > 1)
        return --mRefCount;
    // Set before the delete, because effects detached in the destructor release their references
    // to this manager. Without it such a nested call could reach the delete a second time. The
    // count itself is left as it is here.
    mbGoing = true;
    delete this;
    return 0;
}

bool cVYREffectsManager::Init()
{
    // Without a city the maps get a size of 0 by 0. Negative counts are raised to 0 first, since
    // -1 cast to unsigned would ask for 4294967295 cells.
    const cIVYRCity* city = VYRGetCity();
    const Sint32 cellsX = city ? city->GetCellCountX() : 0;
    const Sint32 cellsZ = city ? city->GetCellCountZ() : 0;
    mMaps.SetSize(static_cast<Uint32>(std::max(cellsX, 0)),
                  static_cast<Uint32>(std::max(cellsZ, 0)));
    // Later calls only size the maps again. The text files must be read before the compiled
    // resources, because the latter skip names that are already known, and that is how a text
    // description wins over a compiled one.
    if (mDescriptions.empty())
    {
        cPXString data;
        VYRGetDataFolder(data);
        // Without an application there is no data folder to look in.
        if (!data.IsEmpty())
            LoadDescriptions(data);
        LoadCompiledDescriptions();
    }
    return true;
}

// A failed parse returns false but takes nothing back: effects and sequences whose blocks closed
// before the error are already in the manager and stay there.
bool cVYREffectsManager::LoadDescriptions(const cPXString& folder)
{
    // A file found missing is told once for the whole run, however many cities start.
    static std::atomic<bool> toldMissing[std::size(kDescriptionFiles)] = {};
    cPXString base(folder);
    if (!base.IsEmpty() && !base.EndsWith("/"))
        base.Append('/');
    std::vector<cPXString> found;
    for (size_t i = 0; i < std::size(kDescriptionFiles); ++i)
    {
        std::string name(kDescriptionFiles[i]);
        // Turns "Effects\main.fx" into "Effects/main.fx" so that it can be joined to the folder.
        std::replace(name.begin(), name.end(), '\\', '/');
        const cPXString path = base + cPXString(name);
        if (PXFileExists(path))
            found.push_back(path);
        else if (!toldMissing[i].exchange(true))
            KWLogWarning("Warning: cVYREffectsManager::LoadDescriptions : no file '%s'\n",
                         path.ToChar());
    }
    if (found.empty())
        return false;
    cPXString failure;
    const bool parsed = ParseDescriptionFiles(found, failure);
    if (!parsed)
        KWLogWarning("Warning: cVYREffectsManager::LoadDescriptions : %s\n", failure.ToChar());
    return parsed;
}

bool cVYREffectsManager::ParseDescriptionFiles(const std::vector<cPXString>& paths,
                                               cPXString& failure)
{
    const cKWRefPtr<cIKWCommandFileParser> reader =
        static_cast<cIKWCommandFileParser*>(cKWCommandFileParser::Create());
    // The parser holds a counted reference to this manager and drops it when it goes. The caller
    // must therefore hold a reference too, or that last release would delete the manager during
    // this call. One parser serves all paths, so the sound ids it has read carry over from one to
    // the next.
    const cKWRefPtr<cVYREffectsParser> parser = cVYREffectsParser::New(this);
    reader->Init();
    reader->SetParser(parser.get());
    for (const cPXString& path : paths)
        reader->AddFile(path.ToChar(), kKWCommandFileRequired);
    const bool parsed = reader->ParseAll();
    // The status is fetched before the reader is shut down. On success the caller's text is left
    // untouched.
    if (!parsed)
        failure = cPXString(reader->GetStatus());
    reader->SetParser(nullptr);
    reader->Shutdown();
    return parsed;
}

// One unreadable resource is logged and passed over, so it does not keep the others from loading.
// The result is true as soon as one resource was taken in.
bool cVYREffectsManager::LoadCompiledDescriptions()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWResourceKeyList> keys;
    if (!resources ||
        !resources->GetResourceKeyListByType(keys.AsOutParam(), kVYREffectsResourceType) || !keys)
        return false;
    bool any = false;
    for (Uint32 i = 0; i < keys->GetCount(); ++i)
    {
        const cKWPersistResourceKey* key = keys->GetKey(i);
        cKWRefPtr<cIKWPersistResource> resource;
        if (!key || !resources->GetResource(*key, kKWPersistResourceIID, resource.AsPPVoid(), 0, 0))
        {
            KWLogWarning("Warning: cVYREffectsManager::LoadCompiledDescriptions : the effects "
                         "resource %08x %08x could not be read\n",
                         key ? key->group : 0, key ? key->instance : 0);
            continue;
        }
        // A resource of this type made by some other class is skipped without a message.
        if (auto* effects = dynamic_cast<cVYREffectsResource*>(resource.get()))
        {
            effects->AddTo(*this);
            any = true;
        }
    }
    return any;
}

// The live list is swapped into a local first, so code reached from Detach can change mLive
// without upsetting the loop. The local also keeps each effect alive until the function ends.
bool cVYREffectsManager::Shutdown()
{
    // Each effect lets go of its reference to this manager as it is detached.
    std::vector<cKWRefPtr<cVYREffect>> live;
    live.swap(mLive);
    for (const cKWRefPtr<cVYREffect>& effect : live)
        effect->Detach();
    for (const cKWRefPtr<cVYREffect>& effect : mPool)
        effect->Detach();
    mPool.clear();
    return true;
}

// A repeated name reuses its index, so indices held by effects and by the id map stay valid. If
// "spark" was stored at 0 and "smoke" at 1, adding "SPARK" overwrites entry 0 and returns 0.
// Entries are not removed, which keeps the indices free of gaps.
Sint32 cVYREffectsManager::AddDescription(const sVYREffectDescription& description)
{
    const std::string name = EffectsLowerName(description.name.ToChar());
    const auto found = mByName.find(name);
    Sint32 index = static_cast<Sint32>(mDescriptions.size());
    if (found != mByName.end())
    {
        index = found->second;
        mDescriptions[static_cast<size_t>(index)] = description;
    }
    else
    {
        mDescriptions.push_back(description);
        mByName.emplace(name, index);
    }
    // The copied description still has the name as it was written, so it is overwritten with the
    // lower-cased key.
    mDescriptions[static_cast<size_t>(index)].name = cPXString(name.c_str());
    // An id of 0 means the effect can be found by name only. A later description with the same id
    // and variant takes the pair over.
    if (description.id != 0)
        mById[{description.id, description.variant}] = index;
    return index;
}

Sint32 cVYREffectsManager::FindDescription(const char* name) const
{
    const auto found = mByName.find(EffectsLowerName(name));
    return found == mByName.end() ? -1 : found->second;
}

const sVYREffectDescription* cVYREffectsManager::GetDescription(Sint32 index) const
{
    if (index < 0 || static_cast<size_t>(index) >= mDescriptions.size())
        return nullptr;
    return &mDescriptions[static_cast<size_t>(index)];
}

bool cVYREffectsManager::HasEffect(const char* name) const
{
    return FindDescription(name) >= 0;
}

// On success the caller owns one reference and must release it. On failure the output is null,
// except when there is no output pointer to set.
bool cVYREffectsManager::CreateEffect(const char* name, cIVYREffect** out)
{
    if (!out)
        return false;
    *out = nullptr;
    cVYREffect* effect = nullptr;
    if (!CreateEffectAt(FindDescription(name), &effect))
        return false;
    *out = effect;
    return true;
}

bool cVYREffectsManager::CreateEffect(Uint32 id, Uint32 variant, cIVYREffect** out)
{
    if (!out)
        return false;
    *out = nullptr;
    // An id of 0 is not looked up at all and goes straight to the failure below.
    const auto found = id != 0 ? mById.find({id, variant}) : mById.end();
    cVYREffect* effect = nullptr;
    if (found == mById.end() || !CreateEffectAt(found->second, &effect))
        return false;
    *out = effect;
    return true;
}

// Effects already described with the earlier sequence hold their own reference to it and keep
// playing that one. Only later lookups see the replacement.
void cVYREffectsManager::AddSequence(const char* name, cIVYREffectDescription* sequence)
{
    mSequences[EffectsLowerName(name)] = sequence;
}

// The pointer carries no reference of its own; the map owns the sequence.
cIVYREffectDescription* cVYREffectsManager::FindSequence(const char* name) const
{
    const auto found = mSequences.find(EffectsLowerName(name));
    return found == mSequences.end() ? nullptr : found->second.get();
}

bool cVYREffectsManager::CreateEffectAt(Sint32 index, cVYREffect** out)
{
    *out = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= mDescriptions.size())
        return false;
    // This refers into the vector, so nothing called below may add a description, as growth would
    // leave it dangling.
    const sVYREffectDescription& description = mDescriptions[static_cast<size_t>(index)];
    cKWRefPtr<cVYREffect> effect;
    if (!mPool.empty())
    {
        effect = mPool.back();
        mPool.pop_back();
    }
    else
        effect = new cVYREffect();
    effect->SetManager(this);
    effect->SetDescriptionIndex(index);
    effect->SetName(description.name);
    effect->Init(description.record);
    for (const sVYREffectComponent& component : description.components)
    {
        cKWRefPtr<cIVYREffectInstance> instance;
        if (component.description)
            instance.Attach(component.description->CreateInstance());
        // A component without a description, or whose description makes no instance, is left out
        // and the effect is still created.
        if (instance)
            effect->AddComponent(instance, component.offset, component.flags);
    }
    // Has to follow the loop, so that the components just added are there to receive the
    // parameters.
    effect->ReapplyParameters();
    mLive.push_back(effect);
    // This reference is the caller's. The live list has its own, and the local one ends with the
    // function.
    effect->AddRef();
    *out = effect.get();
    return true;
}

void cVYREffectsManager::Update(Float32 dt)
{
    {
        // A copy: finishing effects may start follow-up effects.
        const std::vector<cKWRefPtr<cVYREffect>> live = mLive;
        // An effect created during this loop is not in the copy, so its first update comes with
        // the next call.
        for (const cKWRefPtr<cVYREffect>& effect : live)
            if (effect->IsActive())
            {
                effect->Update(dt);
                effect->CheckFinished();
            }
    }
    // Effects that nobody but this manager holds any more go back into the pool.
    for (auto it = mLive.begin(); it != mLive.end();)
    {
        cVYREffect* effect = it->get();
        // The copy from the first loop must be gone by now, since its references would raise each
        // count by one and nothing would ever be taken back. An effect held only by the list gives
        // 1 + 1 = 2 here; one that a caller also holds gives 3 and stays.
        const Uint32 held = effect->AddRef();
        effect->Release();
        // The list's reference and the one just counted.
        if (held <= 2 && !effect->IsActive())
        {
            effect->Detach();
            effect->ClearComponents();
            // Put into the pool before the erase, which drops the list's reference and could
            // otherwise destroy the effect.
            mPool.push_back(*it);
            it = mLive.erase(it);
        }
        else
            ++it;
    }
}

void cVYREffectsManager::DoStartActions(cVYREffect&)
{
    // The descriptions give no light to start, so a started effect keeps no light handle.
}

void cVYREffectsManager::DoStopActions(cVYREffect& effect)
{
    effect.SetHandle(0);
    const Sint32 index = effect.GetDescriptionIndex();
    if (index < 0 || static_cast<size_t>(index) >= mDescriptions.size())
        return;
    // A copy, so the name does not depend on the description vector while the follow-up is
    // created. An unknown name resolves to -1, which CreateEffectAt refuses, and then nothing is
    // played.
    const cPXString followUp = mDescriptions[static_cast<size_t>(index)].followUp;
    if (followUp.IsEmpty())
        return;
    cVYREffect* next = nullptr;
    if (!CreateEffectAt(FindDescription(followUp.ToChar()), &next))
        return;
    cVYREffectTransform local;
    cVYREffectTransform parent;
    effect.GetLocalTransform(local);
    effect.GetParentTransform(parent);
    // The place is set before the start, so the follow-up begins where the stopped effect was.
    next->SetTransform(local, parent);
    next->Start(0);
    // The manager keeps it playing until it finishes.
    next->Release();
}

void cVYREffectsManager::AddToMap(Uint32 map, Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2,
                                  Float32 amount, Uint32 rings)
{
    mMaps.AddToMap(map, x1, z1, x2, z2, amount, rings);
}
