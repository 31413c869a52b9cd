#pragma once

// Effects for the tests of the placement tools and controls: each made on the heap for a name
// the manager knows, recording whether it runs and where it was placed.

#include "effects/cIVYREffectsManager.h"
#include "networks/placement/cVYRNetworkInputControl.h"
#include "tests/city/StandIn.h"
#include "tests/effects/EffectDefaults.h"
#include "tests/effects/EffectsManagerStandIn.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

// Made on the heap, destroyed by its last release.
template <typename tInterface>
class cTestCounted : public tInterface
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override
    {
        if (refs > 1)
            return --refs;
        delete this;
        return 0;
    }
    Uint32 refs = 0;
};

class cTestEffect : public cTestCounted<cEffectDefaults>
{
public:
    explicit cTestEffect(std::string effectName) : name(std::move(effectName)) {}
    void Start(Uint32) override { running = true; }
    void Stop(Uint32) override { running = false; }
    bool IsRunning() const override { return running; }
    void SetTransform(const cVYRModelTransform& t) override { transform = t; }
    bool GetPosition(Float32 (&)[3]) const override { return false; }
    void Place(const cVYRModelTransform& t) override { transform = t; }

    std::string name;
    bool running = false;
    cVYRModelTransform transform;
};

// Makes every effect whose name it knows.
class cTestEffects : public cEffectsManagerStandIn
{
public:
    using cEffectsManagerStandIn::CreateEffect;
    bool CreateEffect(const char* name, cIVYREffect** out) override
    {
        created.push_back(name);
        if (!known.count(name))
            return false;
        auto* effect = new cTestEffect(name);
        effect->AddRef();
        *out = effect;
        last = effect;
        return true;
    }
    // The last one made; alive only while someone holds it.
    cTestEffect* last = nullptr;
    std::set<std::string> known = {cVYRNetworkInputControl::kOutlineEffectName, "cross",
                                   "cross_red", "tee", "tee_red"};
    std::vector<std::string> created;
};
