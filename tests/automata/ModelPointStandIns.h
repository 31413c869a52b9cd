#pragma once

// A model whose data name points, and the parts made from it, for the kinds that read a point
// of their main model.

#include "render/models/cVYRModelData.h"
#include "tests/render/RenderTestSupport.h"
#include "util/cKWRefPtr.h"

#include <array>
#include <string>
#include <vector>

class cPointModel : public cTestModelResource
{
public:
    cPointModel() : cTestModelResource({0, 0, 0, 1, 1, 1}) {}
    cVYRModelAnimInfo* GetAnimInfo() override { return &info; }
    // One record per frame, each at the position.
    void Name(const std::string& name, const std::vector<std::array<Float32, 3>>& frames)
    {
        std::vector<cVYRModelRegionPoint>& records = info.regions[name];
        records.clear();
        for (const auto& p : frames)
        {
            cVYRModelRegionPoint record;
            record.values[0] = p[0];
            record.values[1] = p[1];
            record.values[2] = p[2];
            records.push_back(record);
        }
    }
    cVYRModelAnimInfo info;
};

class cPointPart : public cTestModelInstance
{
public:
    cPointPart(Uint32 instance, cIVYRModelResource* model)
        : cTestModelInstance(instance, {0, 0, 0, 1, 1, 1}), source(model)
    {
    }
    cIVYRModelResource* GetSourceModel() const override { return source; }
    cIVYRModelResource* source;
};
