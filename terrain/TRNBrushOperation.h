#pragma once

#include "util/KWRect.h"
#include "util/PXTypes.h"

#include <string>

// One application of a terrain brush, built by its caller.
struct sTRNBrushOperation
{
    // World x, z of the previous application of a drag; equal to point when not dragging.
    Float32 previousPoint[2] = {};
    // The footprint's centre.
    Float32 point[2] = {};
    // -1: the terrain's current zoom level.
    Sint32 level = -1;
    bool notify = true;
    Float32 strengthFactor = 1.0f;
    Float32 sizeFactor = 1.0f;
    // The source word of the change notification.
    Uint32 source = 3;
    // Out: the union of the changed vertices.
    KWRect changed{};
    Float32 targetAltitude = 100.0f;
};

// What a brush tool shows of a brush: the effect (name, value) of its active and idle looks,
// empty when the brush has none, and the cursors of the two states.
struct sTRNBrushDescription
{
    std::string activeEffect;
    Uint32 activeEffectValue = 0;
    std::string idleEffect;
    Uint32 idleEffectValue = 0;
    Uint32 activeCursorId = 0x071e5700;
    Uint32 idleCursorId = 0x071e5705;
};
