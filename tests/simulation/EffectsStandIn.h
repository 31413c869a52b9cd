/*
 * Effects here draw nothing and remember what was done to them. cRecordingEffects notes each
 * request by name or by id and variant, makes a cBuzzardsEffect, stores it in its own list and
 * hands out a plain pointer with one reference added. Ownership stays with that list, so a test
 * can still read the transform, parameters, run state and stop count after the code under test has
 * released the effect.
 */
#pragma once

// Effects made by the test and kept, so that a test sees where they were placed and whether
// they run.

#include "effects/cIVYREffectsManager.h"
#include "tests/city/ZoneFixture.h"
#include "tests/effects/EffectDefaults.h"
#include "tests/effects/EffectsManagerStandIn.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class cBuzzardsEffect : public cEffectDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    // Reaching zero deletes nothing, because the recorder's unique_ptr owns the effect, and a
    // further release stays at zero instead of wrapping.
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    void Start(Uint32) override { running = true; }
    void Stop(Uint32) override
    {
        running = false;
        ++stops;
    }
    bool IsRunning() const override { return running; }
    void SetTransform(const cVYRModelTransform& t) override { transform = t; }
    bool GetPosition(Float32 (&)[3]) const override { return false; }
    void Place(const cVYRModelTransform& t) override { transform = t; }
    void SetParameter(Uint32 index, const Float32* values, Uint32 count) override
    {
        // The whole vector is replaced, so a shorter second call for the same index leaves no old
        // values behind.
        parameters[index].assign(values, values + count);
    }
    cVYRModelTransform transform;
    std::map<Uint32, std::vector<Float32>> parameters;
    bool running = false;
    Uint32 stops = 0;
    Uint32 refs = 0;
};

// Keeps every effect it makes, by name or by id and variant.
class cRecordingEffects : public cEffectsManagerStandIn
{
public:
    bool CreateEffect(const char* name, cIVYREffect** out) override
    {
        names.push_back(name);
        return _Make(out);
    }
    bool CreateEffect(Uint32 id, Uint32 variant, cIVYREffect** out) override
    {
        variants.emplace_back(id, variant);
        return _Make(out);
    }
    std::vector<std::string> names;
    std::vector<std::pair<Uint32, Uint32>> variants;
    std::vector<std::unique_ptr<cBuzzardsEffect>> made;

private:
    bool _Make(cIVYREffect** out)
    {
        // Growth of the vector moves the unique_ptrs and not the effects, so pointers handed out
        // earlier stay valid.
        made.push_back(std::make_unique<cBuzzardsEffect>());
        *out = made.back().get();
        (*out)->AddRef();
        return true;
    }
};
