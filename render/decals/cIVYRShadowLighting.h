#pragma once

#include "util/PXTypes.h"

// What the decal and shadow lists ask of the scene lighting about shadows.
class cIVYRShadowLighting
{
public:
    // The shadow alpha, the alpha-test fraction and the shadow colour.
    virtual void GetShadowValues(Float32& alpha, Float32& testFraction, Float32 (&rgb)[3]) = 0;
    // How strongly shadows show at a ground point, 0 to 1.
    virtual Float32 GetShadowStrength(Float32 x, Float32 z) = 0;
    virtual void GetSunDirection(Float32 (&direction)[3]) = 0;
    // A model's world-to-silhouette matrix; false when the model casts none.
    virtual bool ComputeShadowProjection(Uint32 pointCount, const void* modelData,
                                         const Float32* points, const void* projectionData,
                                         Float32 (&matrix)[16]) = 0;
    // The cells a model's shadow covers, {x0, z0, x1, z1}; false when it cannot tell.
    virtual bool ComputeShadowCells(Uint32 pointCount, const void* modelData,
                                    const Float32 (&bounds)[6], Sint32 (&cells)[4]) = 0;

protected:
    ~cIVYRShadowLighting() = default;
};
