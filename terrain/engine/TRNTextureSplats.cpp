/*
 * Builds a program-wide table of texture spread definitions from one exemplar group on first use.
 * Properties become a weight and a falloff curve per zoom level, and the table tracks the widest
 * radius per level as definitions are added. The table lasts until the release, called directly or
 * by the shutdown hook, and references to it end there.
 */
#include "terrain/engine/TRNTextureSplats.h"

#include "framework/cKWFrameWork.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPersistResourceKey.h"
#include "terrain/engine/TRNExemplars.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{

// A reach past a whole tile adds nothing and must not size the loops.
constexpr Float32 kSplatLongestReach = 16.0f * 257.0f;

std::unique_ptr<sTRNTextureSplats>& _SplatTable()
{
    static std::unique_ptr<sTRNTextureSplats> table;
    return table;
}

void _SplatReleaseHook(void*)
{
    TRNReleaseTextureSplats();
}

void _LoadSplats(sTRNTextureSplats& table)
{
    TRNForEachExemplarOfGroup(
        kTRNTextureSplatGroup,
        [&table](const cKWPersistResourceKey& key, const cIKWPropertyHolder* properties)
        {
            sTRNTextureSplat splat;
            if (TRNReadTextureSplat(properties, splat))
                table.Add(key.instance, splat);
        });
}

} // namespace

// Margins only grow: replacing a definition with a narrower one leaves them at the old width.
// mapSize is the highest index, not a count.
void sTRNTextureSplats::Add(Uint32 index, const sTRNTextureSplat& splat)
{
    byIndex[index] = splat;
    for (Uint32 level = 0; level < kTRNSplatZoomLevels; ++level)
        margin[level] = std::max(margin[level], splat.radius[level]);
    mapSize = std::max(mapSize, index);
}

bool TRNReadTextureSplat(const cIKWPropertyHolder* properties, sTRNTextureSplat& out)
{
    // Filled aside, so out stays untouched on failure.
    sTRNTextureSplat splat;
    if (!properties || !GetPropertyFloat32(properties, 0x09c2aef0, splat.weight) ||
        !std::isfinite(splat.weight))
        return false;
    for (Uint32 level = 0; level < kTRNSplatZoomLevels; ++level)
    {
        std::vector<Float32> values;
        if (!GetPropertyFloat32Array(properties, 0x09c2aef3 + level, values) || values.size() < 2)
            continue;
        std::vector<cVYRPiecewiseLinearCurve::cPoint> points;
        // The values are (x, y) pairs; an odd last value is dropped.
        for (size_t k = 0; k + 1 < values.size(); k += 2)
            points.emplace_back(values[k], values[k + 1]);
        splat.falloff[level].SetPoints(points);
        Float32 reach = points.back().first;
        // Written so that NaN also ends up as 0.
        if (!(reach >= 0.0f))
            reach = 0.0f;
        splat.reach[level] = std::min(reach, kSplatLongestReach);
        // A reach of 40 gives ceil(2.5) = 3 vertices; the longest, 4112, gives 257.
        splat.radius[level] = static_cast<Sint32>(std::ceil(splat.reach[level] / 16.0f));
    }
    out = splat;
    return true;
}

sTRNTextureSplats& TRNGetTextureSplats()
{
    std::unique_ptr<sTRNTextureSplats>& table = _SplatTable();
    if (!table)
    {
        table = std::make_unique<sTRNTextureSplats>();
        if (cKWFrameWork* frameWork = KWFrameWork())
            frameWork->AddShutdownHook(_SplatReleaseHook, nullptr);
        _LoadSplats(*table);
    }
    return *table;
}

void TRNReleaseTextureSplats()
{
    if (!_SplatTable())
        return;
    if (cKWFrameWork* frameWork = KWFrameWork())
        frameWork->RemoveShutdownHook(_SplatReleaseHook);
    _SplatTable().reset();
}
