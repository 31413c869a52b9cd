#pragma once

#include "terrain/TRNGreyImage.h"
#include "util/PXTypes.h"

#include <map>
#include <memory>
#include <vector>

class cIKWPropertyHolder;
class cPXRandom;

constexpr Uint32 kTRNBrushExemplarGroup = 0x6a01fc2a;
constexpr Uint32 kTRNBrushShapeType = 0x7ab50e44;
constexpr Uint32 kTRNBrushShapeGroup = 0x891b0e1a;
constexpr Uint32 kTRNBrushZoomLevels = 5;
constexpr Uint32 kTRNBrushMaxOperations = 4;

// The operation kinds of a brush entry.
enum eTRNBrushKind : Uint32
{
    kTRNBrushRaiseLower = 0,
    kTRNBrushPlantFlora = 1,
    kTRNBrushThermalErosion = 2,
    kTRNBrushScatterObjects = 3,
    kTRNBrushEffects = 4,
    kTRNBrushLevel = 5,
    kTRNBrushWaterErosion = 6,
    kTRNBrushGroundMark = 7,
    kTRNBrushProfile = 8,
    kTRNBrushAddWater = 9,
    kTRNBrushWaterSource = 10,
    kTRNBrushNone = 11,
};

struct sTRNBrushEntry
{
    Uint32 kind = kTRNBrushNone;
    Float32 size[kTRNBrushZoomLevels] = {};
    Float32 strength[kTRNBrushZoomLevels] = {};
    bool followStroke = false;
    Uint32 shapeId = 0;
    Uint8 neutral = 0;
    Uint32 objectId = 0;
    Float32 spin = 6.2831855f;
    Uint32 maxPerCell = 0;
    Uint32 effectKey[2] = {};
    // Loaded on first use.
    std::shared_ptr<const sTRNGreyImage> shape;

    bool HasShapeFlag() const
    {
        return kind != kTRNBrushWaterErosion && kind != kTRNBrushWaterSource;
    }
};

struct sTRNBrush
{
    bool rotates = true;
    // Radians.
    Float32 rotationStep = 0.5f * 0.017453292f;
    Float32 cursorSize[kTRNBrushZoomLevels] = {};
    Uint32 startSound = 0;
    Uint32 endSound = 0;
    Uint32 cursorKeys[4][2] = {{0xea3169e6, 2}, {0xea3169e6, 1}, {0xea3169e6, 4}, {0xea3169e6, 3}};
    Uint32 cursorIds[2] = {0x071e5700, 0x071e5705};
    // The largest operation size per zoom level.
    Float32 maxSize[kTRNBrushZoomLevels] = {};
    // The price of one application at strength 1; the exemplars name none, so 0 unless set.
    Sint64 cost = 0;
    Float32 rotation = 0.0f;
    Float32 strokeAngle = 0.0f;
    std::vector<sTRNBrushEntry> operations;
};

// False, for a brush to drop, when a required property does not read or no entry exists. The
// starting rotation of a rotating brush draws from the generator.
bool TRNReadBrush(const cIKWPropertyHolder* properties, sTRNBrush& out, cPXRandom& random);

// The program-wide brush table by brush id: filled on the first call from the brush exemplars
// and kept until TRNReleaseBrushTable.
std::map<Uint32, sTRNBrush>& TRNGetBrushTable();
void TRNReleaseBrushTable();

// The shape image of a shape id, loaded once; null when it cannot be loaded or is unusable.
std::shared_ptr<const sTRNGreyImage> TRNLoadBrushShape(Uint32 shapeId);
// Puts a shape into the program-wide shape cache, as loading it would.
void TRNSetBrushShape(Uint32 shapeId, sTRNGreyImage shape);
// The generator of the brushes' starting rotations.
cPXRandom& TRNGetTerrainBrushRandom();
