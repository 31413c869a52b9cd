#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kVYRBillboardDescriptionType = 0x29a5d1ec;
constexpr Uint32 kVYRBillboardDescriptionIID = 0x29a5d1ec;
constexpr Uint32 kVYRBillboardLayerType = 0x09adcd75;
constexpr Uint32 kVYRBillboardLayerIID = 0x69b6f01c;
constexpr Uint32 kVYRBillboardResourceFactoryID = 0x69b6f01c;
constexpr Uint32 kVYRBillboardLevels = 5;

// What a billboard is made of: its texture and one layer resource for each zoom level, with
// the size factor at which the level draws its layer.
struct cVYRBillboardDescriptionRecord
{
    Uint32 textureType = 0;
    Uint32 textureGroup = 0;
    Uint32 textureInstance = 0;
    Uint32 layerType = 0;
    Uint32 layerGroup = 0;
    Uint32 levelIds[kVYRBillboardLevels] = {};
    Float32 levelScales[kVYRBillboardLevels] = {};
    Uint32 value = 0;
};

class cIVYRBillboardDescription : public cIKWUnknown
{
public:
    virtual const cVYRBillboardDescriptionRecord* GetDescription() const = 0;
    // A billboard model of this description with one reference; out is null on failure.
    virtual bool CreateBillboardModel(void** out) = 0;
};

// A block of layer data: eight u32 header words, the eighth the cell count N, then N cells of
// 8 bytes.
class cIVYRBillboardLayerResource : public cIKWUnknown
{
public:
    virtual const Uint8* GetData() const = 0;
};
