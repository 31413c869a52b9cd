#pragma once

#include "effects/cIVYREffectsManager.h"
#include "render/cIVYRModelResource.h"
#include "render/models/cIVYRModelDrawable.h"
#include "util/cKWRefPtr.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

struct cVYRModelRegionPoint;

// One attachment point's records, one per model frame: position x, y, z, rotation axis x, y, z
// and the angle in radians. The model data keeps it.
using cVYRAttachmentFrameTable = std::vector<cVYRModelRegionPoint>;

// The effect parameter that UpdateEffectsWithVector sets to the scaled vector.
constexpr Uint32 kVYRAttachedEffectVelocityParameter = 15;

// Effects that an occupant carries on its model, each kept under the name of the attachment
// point it sits at and placed there, for the model's current frame, on every update. The owner
// is the model drawable the effects are attached to: it gives the transform, the frame (through
// its animated model interface, 0xa818edd8) and the model data with the attachment points.
// Effects come from the city's effects manager.
class cVYREffectAttachmentSet
{
public:
    struct sEntry
    {
        cKWRefPtr<cIVYREffect> effect;
        // Not owned; null places the effect at the owner's transform.
        const cVYRAttachmentFrameTable* frames = nullptr;
        std::string effectName;
        // Keeps the model data that holds the frame table alive while the entry points into it.
        cKWRefPtr<cIVYRModelResource> frameSource;
    };
    using EffectTransforms = std::vector<std::pair<cKWRefPtr<cIVYREffect>, cVYRModelTransform>>;

    cVYREffectAttachmentSet() = default;
    // Stops and releases every effect.
    ~cVYREffectAttachmentSet() { Clear(); }
    cVYREffectAttachmentSet(const cVYREffectAttachmentSet&) = delete;
    cVYREffectAttachmentSet& operator=(const cVYREffectAttachmentSet&) = delete;

    // Loads the attachments of the owner's model; true.
    bool Refresh();
    // Every effect stopped (mode 0) and released, every entry erased and the owner released; true.
    bool Clear();
    // Null lets the owner go; the entries stay.
    void SetOwner(cIVYRModelDrawable* owner);
    // Without a new reference.
    cIVYRModelDrawable* GetOwner() const { return mOwner.get(); }
    // UpdateEffects, and each placed effect also gets parameter 15 = scale * vector. The first
    // argument is not read.
    bool UpdateEffectsWithVector(const Float32* unused, const Float32 (&vector)[3], Float32 scale);
    // Every running effect placed at its point for the owner's frame; true.
    bool UpdateEffects();
    void StartAll(Uint32 mode);
    void StopAll(Uint32 mode);
    // Under the point name, placed by the frame table; an effect already kept there is stopped
    // and released first. Null, with no entry left, when the effect cannot be made.
    cIVYREffect* CreateEffect(const char* pointName, const char* effectName,
                              const cVYRAttachmentFrameTable* frames,
                              cIVYRModelResource* frameSource = nullptr);
    // CreateEffect at the owner's model point of that name, or without a frame table when the
    // owner, its model or the point is missing.
    cIVYREffect* AttachEffect(const char* pointName, const char* effectName);
    // Without a new reference.
    cIVYREffect* FindEffect(const char* pointName) const;
    // Stopped (mode 1), released and dropped.
    void RemoveEffect(const char* pointName);
    // Names match without regard to case. With create, a name no entry carries is attached at
    // the point of the same name and started. True when an effect was started.
    bool StartNamed(const char* effectName, Uint32 mode, bool create);
    void StopNamed(const char* effectName, Uint32 mode);
    void ToggleNamed(const char* effectName, Uint32 mode, bool create);
    // Each matching entry gets a new effect of that name, started; nothing without the effects
    // manager.
    void RestartNamed(const char* effectName, Uint32 mode, bool create);
    // An entry for every point of the owner's model whose name begins with "fx_".
    void LoadAttachmentsFromModel();
    // The running effects with their placement at their point, without the owner's transform;
    // false, with out empty, without an owner or entries.
    bool GetEffectTransforms(EffectTransforms& out) const;

    Uint32 GetEntryCount() const { return mEntryCount; }
    const std::map<std::string, sEntry>& GetEntries() const { return mEntries; }
    // Hands every entry over, leaving the set without entries; the owner stays.
    std::map<std::string, sEntry> TakeEntries();
    // Keeps an entry under the point name again; one kept there already is stopped (mode 1) and
    // released first.
    void RestoreEntry(const std::string& pointName, sEntry entry);
    // Effect names match without regard to case.
    static bool SameEffectName(const std::string& a, const char* b);

    // The effect name a model point carries: null for a point without the "fx_" prefix; "fx_2"
    // carries "2", "fx_2_smoke" carries "smoke".
    static bool EffectNameOfPoint(const std::string& pointName, std::string& out);
    // The placement of one frame record: the rotation by the record's angle about its axis (an
    // axis of zero or undefined length turns nothing) and its position; kind 5.
    static void LocalTransformOfRecord(const cVYRModelRegionPoint& record, cVYRModelTransform& out);

private:
    static cIVYREffectsManager* _EffectsManager();
    // The owner's frame; 0 without the animated model interface.
    Uint32 _OwnerFrame() const;
    // The local transform of the entry at the frame: identity without a frame table.
    static void _LocalTransform(const sEntry& entry, Uint32 frame, cVYRModelTransform& out);
    // The owner's model data and the table of the point; null when any is missing.
    const cVYRAttachmentFrameTable* _FindPoint(const char* pointName,
                                               cIVYRModelResource** source) const;
    // Every running effect placed for the owner's frame; with a velocity, parameter 15 too.
    void _PlaceEffects(const Float32* velocity);
    // AttachEffect (name, name) and Start; for the Named operations that create. True when
    // the effect was made.
    bool _AttachAndStart(const char* effectName, Uint32 mode);

    cKWRefPtr<cIVYRModelDrawable> mOwner;
    std::map<std::string, sEntry> mEntries;
    Uint32 mEntryCount = 0;
};
