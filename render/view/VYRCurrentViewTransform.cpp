/*
 * Keeps three global pointers behind plain getters and setters. A setter only stores the address
 * and takes no reference, so whoever destroys an object must first replace or clear its pointer,
 * or the getter returns a dangling one.
 */
#include "render/view/VYRCurrentViewTransform.h"

namespace
{
cVYRViewTransform* gCurrentViewTransform = nullptr;
cVYRViewProjection* gCurrentViewProjection = nullptr;
cIVYRLightingManager* gCurrentLighting = nullptr;
} // namespace

cVYRViewTransform* VYRGetCurrentViewTransform()
{
    return gCurrentViewTransform;
}

void VYRSetCurrentViewTransform(cVYRViewTransform* transform)
{
    gCurrentViewTransform = transform;
}

cVYRViewProjection* VYRGetCurrentViewProjection()
{
    return gCurrentViewProjection;
}

void VYRSetCurrentViewProjection(cVYRViewProjection* projection)
{
    gCurrentViewProjection = projection;
}

cIVYRLightingManager* VYRGetCurrentLighting()
{
    return gCurrentLighting;
}

void VYRSetCurrentLighting(cIVYRLightingManager* lighting)
{
    gCurrentLighting = lighting;
}
