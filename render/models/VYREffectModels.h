#pragma once

#include "util/cKWRefPtr.h"

class cIVYRModelDrawable;
class cKWPersistResourceKey;

// What an effect-driven model is made with. The model keeps them for whatever drives it and does
// not use them itself.
struct cVYREffectModelSettings
{
    // The zoom level and view rotation the model was built for.
    Sint32 zoom = 0;
    Sint32 rotation = 0;
    Float32 scaleStep = 0.0f;
    // The effect value of the exemplar, when it has one.
    bool hasValue = false;
    Uint8 value = 0;
};

// The effect-driven model of the key, held through its drawable, showing frame 0 of the model
// resource the resource manager finds for the key; empty when it finds none.
cKWRefPtr<cIVYRModelDrawable> VYRLoadEffectModel(const cKWPersistResourceKey& key,
                                                 const cVYREffectModelSettings& settings);
