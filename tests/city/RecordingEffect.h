#pragma once

#include "effects/cIVYREffectInstance.h"
#include "effects/cIVYREffectsManager.h"
#include "tests/effects/EffectDefaults.h"

#include <map>
#include <string>
#include <vector>

// An effect that records how it is started, stopped, placed and given parameters, for the tests
// of the occupants that carry effects.
class cRecordingEffect final : public cEffectDefaults
{
public:
    // Answers its component when the test gives it one.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYREffectInstanceIID || !instance)
            return false;
        // The caller gets a reference of its own to the component.
        instance->AddRef();
        *out = instance;
        return true;
    }
    Uint32 AddRef() override { return ++refs; }
    // Never deletes the effect and stops at 0, so its lifetime stays with whoever created it.
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    void Start(Uint32 mode) override
    {
        running = true;
        ++starts;
        lastStart = mode;
    }
    void Stop(Uint32 mode) override
    {
        running = false;
        ++stops;
        lastStop = mode;
    }
    bool IsRunning() const override { return running; }
    void SetTransform(const cVYRModelTransform& t) override
    {
        placed = t;
        ++placements;
    }
    bool GetPosition(Float32 (&)[3]) const override { return false; }
    void Place(const cVYRModelTransform&) override {}
    void SetParameter(Uint32 id, const Float32* values, Uint32 count) override
    {
        // Copies the values, replacing what the same id held before.
        parameters[id].assign(values, values + count);
    }
    // The argument is a bit number, not a mask: flags of 4 answer true for bit 2.
    bool TestFlag(Uint32 bit) const override { return (flags >> bit) & 1u; }

    std::string name;
    cIVYREffectInstance* instance = nullptr;
    Uint32 flags = 0;
    Uint32 refs = 0;
    bool running = false;
    Uint32 starts = 0;
    Uint32 stops = 0;
    // 99 stands until the first Start; lastStop works the same way for Stop.
    Uint32 lastStart = 99;
    Uint32 lastStop = 99;
    Uint32 placements = 0;
    cVYRModelTransform placed;
    std::map<Uint32, std::vector<Float32>> parameters;
};
