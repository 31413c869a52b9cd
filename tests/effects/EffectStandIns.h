#pragma once

#include "effects/cVYREffectsManager.h"

#include <map>
#include <memory>
#include <vector>

// A component kind whose instances report where they are put and whether they play, for the
// tests of the effects' callers.
class cStandInEffectPart final : public cIVYREffectInstance
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return --refs; }
    void Start(Uint32 mode) override
    {
        active = true;
        ++starts;
        startMode = mode;
    }
    void Stop(Uint32 mode) override
    {
        active = false;
        stopMode = mode;
    }
    bool IsActive() const override { return active; }
    void SetTransform(const cVYREffectTransform& l, const cVYREffectTransform& p) override
    {
        local = l;
        parent = p;
    }
    void Update(Float32) override {}
    // Kept, but not taken.
    bool SetParameter(Uint32 id, const Uint32* values, Uint32 count) override
    {
        parameters[id].assign(values, values + count);
        return false;
    }
    bool SetDynamicParameter(Uint32, const void*, Uint32) override { return false; }
    Uint32 refs = 0;
    std::map<Uint32, std::vector<Uint32>> parameters;
    bool active = false;
    Uint32 starts = 0;
    // The modes of the last start and stop; ~0 before the first.
    Uint32 startMode = ~0u;
    Uint32 stopMode = ~0u;
    cVYREffectTransform local;
    cVYREffectTransform parent;
};

class cStandInEffectKind final : public cIVYREffectDescription
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return --refs; }
    Uint32 GetKind() const override { return 99; }
    cIVYREffectInstance* CreateInstance() override
    {
        parts.emplace_back(new cStandInEffectPart());
        parts.back()->AddRef();
        return parts.back().get();
    }
    bool Read(cIKWReadStream&) override { return true; }
    bool Write(cIKWWriteStream&) const override { return true; }
    Uint32 refs = 0;
    std::vector<std::unique_ptr<cStandInEffectPart>> parts;
};

// Describes the effect of that name as one stand-in component.
inline void VYRAddStandInEffect(cVYREffectsManager& effects, const char* name,
                                cStandInEffectKind& kind, Uint32 id = 0, Uint32 variant = 0)
{
    sVYREffectDescription described;
    described.name = cPXString(name);
    described.id = id;
    described.variant = variant;
    sVYREffectComponent component;
    component.description = &kind;
    described.components.push_back(component);
    effects.AddDescription(described);
}

// An effects manager that knows one effect of one stand-in component by name.
inline cKWRefPtr<cVYREffectsManager> VYRStandInEffects(const char* name, cStandInEffectKind& kind)
{
    cKWRefPtr<cVYREffectsManager> effects(new cVYREffectsManager());
    VYRAddStandInEffect(*effects, name, kind);
    return effects;
}
