/*
 * Keeps a map from attachment point names to effects and moves the running ones along with a model
 * drawable, the owner. Loading reads the points of the owner's model and makes an effect for those
 * whose name carries the prefix; making an effect doesn't start it. Each update then reads the
 * owner's transform and frame, picks the point's record for that frame, turns it into a local
 * transform and hands the combined placement to the effect. The owner must be set before loading
 * or updating, as both do nothing without it. A separate entry count follows the map and has to
 * change wherever entries come or go.
 */
#include "city/cVYREffectAttachmentSet.h"

#include "city/VYRCityGlobals.h"
#include "effects/cIVYREffectInstance.h"
#include "render/cIVYRModelResource.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "render/models/cVYRModelData.h"

#include <cctype>
#include <cmath>
#include <cstring>

bool cVYREffectAttachmentSet::SameEffectName(const std::string& a, const char* b)
{
    if (!b)
        return false;
    const size_t length = std::strlen(b);
    // Equal lengths let the loop index both strings by the same i: "Smoke" matches "smoke", while
    // "smoke2" is turned down here.
    if (a.size() != length)
        return false;
    // The casts matter because std::tolower is undefined for negative values, which a plain char
    // above 127 can give.
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

namespace
{

constexpr Uint8 kLocalKind = cVYRModelTransform::kTranslationSet | cVYRModelTransform::kRotationSet;

} // namespace

cIVYREffectsManager* cVYREffectAttachmentSet::_EffectsManager()
{
    cIVYRCity* city = VYRGetCity();
    return city ? static_cast<cIVYREffectsManager*>(city->GetEffectsManager()) : nullptr;
}

bool cVYREffectAttachmentSet::Refresh()
{
    // Points that already have an entry get a new effect that isn't running, so a start has to
    // follow a refresh.
    if (mOwner)
        LoadAttachmentsFromModel();
    return true;
}

bool cVYREffectAttachmentSet::Clear()
{
    // The entries leave the set before their effects hear of it, so a Stop that reaches back
    // into the set finds it consistent.
    std::map<std::string, sEntry> entries = TakeEntries();
    for (auto& [name, entry] : entries)
        if (entry.effect)
        {
            // Stop comes while the entry still holds its reference; Reset then gives it up.
            entry.effect->Stop(0);
            entry.effect.Reset();
        }
    mOwner.Reset();
    return true;
}

void cVYREffectAttachmentSet::SetOwner(cIVYRModelDrawable* owner)
{
    // Entries made for the former owner keep pointing at that model's frame tables, held by their
    // frameSource, until they are made anew.
    if (owner != mOwner.get())
        mOwner = owner;
}

std::map<std::string, cVYREffectAttachmentSet::sEntry> cVYREffectAttachmentSet::TakeEntries()
{
    std::map<std::string, sEntry> taken;
    // The swap empties the map in one step, and the count must drop to zero with it.
    taken.swap(mEntries);
    mEntryCount = 0;
    return taken;
}

void cVYREffectAttachmentSet::RestoreEntry(const std::string& pointName, sEntry entry)
{
    // Inserts an empty entry only when the name is new, so the count grows just in that case;
    // otherwise the effect being replaced is stopped.
    auto [it, inserted] = mEntries.try_emplace(pointName);
    if (inserted)
        ++mEntryCount;
    else if (it->second.effect)
        it->second.effect->Stop(1);
    it->second = std::move(entry);
}

Uint32 cVYREffectAttachmentSet::_OwnerFrame() const
{
    void* out = nullptr;
    if (!mOwner || !mOwner->QueryInterface(kVYRAnimatedModelIID, &out) || !out)
        return 0;
    auto* animated = static_cast<cIVYRAnimatedModel*>(out);
    const Uint32 frame = animated->GetFrame();
    // Gives back the reference that QueryInterface handed out. The frame is read before this, as
    // the interface pointer may not outlive the release.
    animated->GetDrawable()->Release();
    return frame;
}

void cVYREffectAttachmentSet::LocalTransformOfRecord(const cVYRModelRegionPoint& record,
                                                     cVYRModelTransform& out)
{
    out.SetIdentity();
    const Float32* v = record.values;
    const Float32 length = std::sqrt(v[3] * v[3] + v[4] * v[4] + v[5] * v[5]);
    const Float32 angle = v[6];
    // A zero axis would divide by zero below, and one bad value would spread through the matrix.
    // Such a record keeps the identity rotation but still gets its position.
    if (std::isfinite(length) && length > 1e-12f && std::isfinite(angle))
    {
        // The unit quaternion of the axis with the angle negated, as a matrix in the record's
        // convention (output = rotation * input).
        const Float32 s = std::sin(-angle * 0.5f) / length;
        // Dividing s by the length normalises the axis here. For axis (0, 2, 0) and an angle of
        // half pi, s is about -0.354, so y is -0.707 and w is 0.707; rotation[0][2] becomes -1 and
        // rotation[2][0] becomes 1, which turns the x axis onto z.
        const Float32 x = v[3] * s;
        const Float32 y = v[4] * s;
        const Float32 z = v[5] * s;
        const Float32 w = std::cos(-angle * 0.5f);
        out.rotation[0][0] = 1.0f - 2.0f * (y * y + z * z);
        out.rotation[0][1] = 2.0f * (x * y - z * w);
        out.rotation[0][2] = 2.0f * (x * z + y * w);
        out.rotation[1][0] = 2.0f * (x * y + z * w);
        out.rotation[1][1] = 1.0f - 2.0f * (x * x + z * z);
        out.rotation[1][2] = 2.0f * (y * z - x * w);
        out.rotation[2][0] = 2.0f * (x * z - y * w);
        out.rotation[2][1] = 2.0f * (y * z + x * w);
        out.rotation[2][2] = 1.0f - 2.0f * (x * x + y * y);
    }
    for (int i = 0; i < 3; ++i)
        out.translation[i] = v[i];
    out.kind = kLocalKind;
}

void cVYREffectAttachmentSet::_LocalTransform(const sEntry& entry, Uint32 frame,
                                              cVYRModelTransform& out)
{
    out.SetIdentity();
    // Also guards the index below, where size() - 1 would wrap around for an empty table. With 5
    // records, frame 7 takes index 4.
    if (!entry.frames || entry.frames->empty())
        return;
    // The model gives one record per frame; an index past the table takes the last record.
    const size_t index = frame < entry.frames->size() ? frame : entry.frames->size() - 1;
    LocalTransformOfRecord((*entry.frames)[index], out);
}

void cVYREffectAttachmentSet::_PlaceEffects(const Float32* velocity)
{
    if (!mOwner || mEntries.empty())
        return;
    cVYRModelTransform owner;
    mOwner->GetTransform(owner);
    // Transform and frame are read once, so all effects of one pass are placed for the same moment
    // of the model.
    const Uint32 frame = _OwnerFrame();
    for (auto& [name, entry] : mEntries)
    {
        // Stopped effects are passed over, so one started between two updates gets its placement
        // from the next update.
        if (!entry.effect || !entry.effect->IsRunning())
            continue;
        cVYRModelTransform local;
        _LocalTransform(entry, frame, local);
        cVYRModelTransform placed;
        VYRCombineEffectTransforms(owner, local, placed);
        // An owner without a placement hands on the local one unscaled.
        if (owner.kind == 0)
            placed.scale = 1.0f;
        entry.effect->SetTransform(placed);
        if (velocity)
            entry.effect->SetParameter(kVYRAttachedEffectVelocityParameter, velocity, 3);
    }
}

bool cVYREffectAttachmentSet::UpdateEffectsWithVector(const Float32*, const Float32 (&vector)[3],
                                                      Float32 scale)
{
    Float32 scaled[3];
    for (int i = 0; i < 3; ++i)
    {
        scaled[i] = scale * vector[i];
        // Checked per component: an overflow or a NaN in one becomes 0 while the other two still
        // go through.
        if (!std::isfinite(scaled[i]))
            scaled[i] = 0.0f;
    }
    _PlaceEffects(scaled);
    return true;
}

bool cVYREffectAttachmentSet::UpdateEffects()
{
    _PlaceEffects(nullptr);
    return true;
}

bool cVYREffectAttachmentSet::GetEffectTransforms(EffectTransforms& out) const
{
    out.clear();
    if (!mOwner || mEntries.empty())
        return false;
    const Uint32 frame = _OwnerFrame();
    for (const auto& [name, entry] : mEntries)
    {
        if (!entry.effect || !entry.effect->IsRunning())
            continue;
        cVYRModelTransform local;
        _LocalTransform(entry, frame, local);
        // The pair holds its own reference, so the effect stays valid for the caller even if its
        // entry is removed.
        out.emplace_back(entry.effect, local);
    }
    // True even when no effect is running, so the list can still be empty.
    return true;
}

void cVYREffectAttachmentSet::StartAll(Uint32 mode)
{
    for (auto& [name, entry] : mEntries)
        if (entry.effect && !entry.effect->IsRunning())
            entry.effect->Start(mode);
}

void cVYREffectAttachmentSet::StopAll(Uint32 mode)
{
    for (auto& [name, entry] : mEntries)
        if (entry.effect && entry.effect->IsRunning())
            entry.effect->Stop(mode);
}

cIVYREffect* cVYREffectAttachmentSet::CreateEffect(const char* pointName, const char* effectName,
                                                   const cVYRAttachmentFrameTable* frames,
                                                   cIVYRModelResource* frameSource)
{
    if (!pointName || !effectName)
        return nullptr;
    // Tested before the map is touched: without a manager, an effect already at the point stays as
    // it was.
    cIVYREffectsManager* effects = _EffectsManager();
    if (!effects)
        return nullptr;
    auto [it, inserted] = mEntries.try_emplace(pointName);
    if (inserted)
        ++mEntryCount;
    sEntry& entry = it->second;
    if (entry.effect)
    {
        entry.effect->Stop(1);
        entry.effect.Reset();
    }
    cKWRefPtr<cIVYREffect> made;
    if (!effects->CreateEffect(effectName, made.AsOutParam()) || !made)
    {
        // The entry goes even if it existed before the call, since its former effect is already
        // stopped and released. It was counted in either case, so the count drops by one.
        mEntries.erase(it);
        --mEntryCount;
        return nullptr;
    }
    entry.effect = made;
    // Table and source must be replaced together, because the source is what keeps the table in
    // memory.
    entry.frames = frames;
    entry.frameSource = frameSource;
    entry.effectName = effectName;
    // The entry owns the effect; the pointer holds only until the entry is replaced, restarted or
    // dropped.
    return entry.effect.get();
}

const cVYRAttachmentFrameTable*
cVYREffectAttachmentSet::_FindPoint(const char* pointName, cIVYRModelResource** source) const
{
    *source = nullptr;
    cIVYRModelResource* model = mOwner ? mOwner->GetSourceModel() : nullptr;
    cVYRModelAnimInfo* data = model ? model->GetAnimInfo() : nullptr;
    if (!data || !pointName)
        return nullptr;
    const auto it = data->regions.find(pointName);
    if (it == data->regions.end())
        return nullptr;
    *source = model;
    // The address lies inside the model's data, so a caller that keeps it must hold the source
    // too.
    return &it->second;
}

cIVYREffect* cVYREffectAttachmentSet::AttachEffect(const char* pointName, const char* effectName)
{
    cIVYRModelResource* source = nullptr;
    const cVYRAttachmentFrameTable* frames = _FindPoint(pointName, &source);
    return CreateEffect(pointName, effectName, frames, source);
}

cIVYREffect* cVYREffectAttachmentSet::FindEffect(const char* pointName) const
{
    if (!pointName)
        return nullptr;
    const auto it = mEntries.find(pointName);
    return it == mEntries.end() ? nullptr : it->second.effect.get();
}

void cVYREffectAttachmentSet::RemoveEffect(const char* pointName)
{
    if (!pointName)
        return;
    const auto it = mEntries.find(pointName);
    if (it == mEntries.end())
        return;
    // Moved out first so that the effect survives the erase and is stopped when the set no longer
    // lists it. The local reference ends on return.
    cKWRefPtr<cIVYREffect> effect = std::move(it->second.effect);
    mEntries.erase(it);
    --mEntryCount;
    if (effect)
        effect->Stop(1);
}

bool cVYREffectAttachmentSet::_AttachAndStart(const char* effectName, Uint32 mode)
{
    // The effect name doubles as the point name, so an entry already kept under that key is
    // replaced, whatever effect it carries.
    cIVYREffect* effect = AttachEffect(effectName, effectName);
    if (effect)
        effect->Start(mode);
    return effect != nullptr;
}

bool cVYREffectAttachmentSet::StartNamed(const char* effectName, Uint32 mode, bool create)
{
    if (!effectName)
        return false;
    bool matched = false;
    // Compares effect names, not the map's keys, so several entries can match: points "fx_1_smoke"
    // and "fx_2_smoke" both carry "smoke". Unlike StartAll, this calls Start on running effects as
    // well.
    for (auto& [name, entry] : mEntries)
        if (entry.effect && SameEffectName(entry.effectName, effectName))
        {
            matched = true;
            entry.effect->Start(mode);
        }
    if (!matched && create)
        return _AttachAndStart(effectName, mode);
    return matched;
}

void cVYREffectAttachmentSet::StopNamed(const char* effectName, Uint32 mode)
{
    if (!effectName)
        return;
    for (auto& [name, entry] : mEntries)
        if (entry.effect && entry.effect->IsRunning() &&
            SameEffectName(entry.effectName, effectName))
            entry.effect->Stop(mode);
}

void cVYREffectAttachmentSet::ToggleNamed(const char* effectName, Uint32 mode, bool create)
{
    if (!effectName)
        return;
    bool matched = false;
    for (auto& [name, entry] : mEntries)
        if (entry.effect && SameEffectName(entry.effectName, effectName))
        {
            matched = true;
            // Each entry flips by its own state, so a mixed group swaps: the running ones stop and
            // the stopped ones start.
            if (entry.effect->IsRunning())
                entry.effect->Stop(mode);
            else
                entry.effect->Start(mode);
        }
    if (!matched && create)
        _AttachAndStart(effectName, mode);
}

void cVYREffectAttachmentSet::RestartNamed(const char* effectName, Uint32 mode, bool create)
{
    cIVYREffectsManager* effects = _EffectsManager();
    if (!effects || !effectName)
        return;
    bool matched = false;
    for (auto& [name, entry] : mEntries)
    {
        if (!SameEffectName(entry.effectName, effectName))
            continue;
        // Set before the new effect is made, so a failure doesn't lead to an attach at the end.
        matched = true;
        entry.effect.Reset();
        // On failure the entry stays with a null effect but keeps its table and name, so a later
        // restart can fill it. This is why other methods test entry.effect before use.
        if (effects->CreateEffect(effectName, entry.effect.AsOutParam()) && entry.effect)
            entry.effect->Start(mode);
        else
            entry.effect.Reset();
    }
    if (!matched && create)
        _AttachAndStart(effectName, mode);
}

bool cVYREffectAttachmentSet::EffectNameOfPoint(const std::string& pointName, std::string& out)
{
    if (pointName.compare(0, 3, "fx_") != 0)
        return false;
    out = pointName.substr(3);
    // Only a leading digit makes the part up to the first underscore drop out: "fx_2_smoke_big"
    // gives "smoke_big", while "fx_smoke_2" keeps "smoke_2".
    if (!out.empty() && std::isdigit(static_cast<unsigned char>(out[0])))
    {
        const size_t underscore = out.find('_');
        if (underscore != std::string::npos)
            out = out.substr(underscore + 1);
    }
    return true;
}

void cVYREffectAttachmentSet::LoadAttachmentsFromModel()
{
    // Held for the whole loop, since the walk goes over the model's own data while CreateEffect
    // replaces entries and their references.
    cKWRefPtr<cIVYRModelResource> model = mOwner ? mOwner->GetSourceModel() : nullptr;
    cVYRModelAnimInfo* data = model ? model->GetAnimInfo() : nullptr;
    if (!data)
        return;
    // Adds or replaces entries but removes none, so those for points this model lacks remain.
    for (const auto& [pointName, frames] : data->regions)
    {
        std::string effectName;
        if (EffectNameOfPoint(pointName, effectName))
            CreateEffect(pointName.c_str(), effectName.c_str(), &frames, model.get());
    }
}
