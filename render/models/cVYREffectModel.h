#pragma once

#include "render/models/VYREffectModels.h"
#include "render/models/cVYRAnimatedModel.h"

// An animated model that an effect drives: it keeps the settings it was made with for that
// effect and otherwise moves, animates and draws as any animated model does.
class cVYREffectModel final : public cVYRAnimatedModel
{
public:
    explicit cVYREffectModel(const cVYREffectModelSettings& settings) : mSettings(settings) {}

    const cVYREffectModelSettings& GetSettings() const { return mSettings; }

private:
    ~cVYREffectModel() override = default;

    cVYREffectModelSettings mSettings;
};
