#pragma once

#include "city/cVYRLinearCurve.h"
#include "util/PXTypes.h"

#include <unordered_map>

class cIKWPropertyHolder;

constexpr Uint32 kTRNTextureSplatGroup = 0x89c2a517;
constexpr Uint32 kTRNSplatZoomLevels = 5;

// How one ground texture spreads around a vertex that takes it: a weight and, per zoom level,
// a falloff by distance in metres.
struct sTRNTextureSplat
{
    Float32 weight = 0.0f;
    cVYRPiecewiseLinearCurve falloff[kTRNSplatZoomLevels];
    Float32 reach[kTRNSplatZoomLevels] = {};
    // ceil(reach / 16) vertices, never past a tile's side.
    Sint32 radius[kTRNSplatZoomLevels] = {};
};

struct sTRNTextureSplats
{
    std::unordered_map<Uint32, sTRNTextureSplat> byIndex;
    // The largest radius of every definition, per zoom level.
    Sint32 margin[kTRNSplatZoomLevels] = {};
    Uint32 mapSize = 0;

    const sTRNTextureSplat* Find(Uint32 index) const
    {
        const auto found = byIndex.find(index);
        return found == byIndex.end() ? nullptr : &found->second;
    }
    // Adds or replaces a definition and widens the margins.
    void Add(Uint32 index, const sTRNTextureSplat& splat);
};

// A definition from its exemplar's properties; false without a weight.
bool TRNReadTextureSplat(const cIKWPropertyHolder* properties, sTRNTextureSplat& out);

// The program-wide definitions, loaded on the first call and kept until the release.
sTRNTextureSplats& TRNGetTextureSplats();
void TRNReleaseTextureSplats();
