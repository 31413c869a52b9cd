#include "render/view/VYRCurrentViewTransform.h"

namespace
{
cVYRViewTransform* gCurrentViewTransform = nullptr;
cVYRViewProjection* gCurrentViewProjection = nullptr;
cIVYRLighting* gCurrentLighting = nullptr;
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

cIVYRLighting* VYRGetCurrentLighting()
{
    return gCurrentLighting;
}

void VYRSetCurrentLighting(cIVYRLighting* lighting)
{
    gCurrentLighting = lighting;
}
