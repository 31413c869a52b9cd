/*
 * Keeps one plain global pointer; storing it takes no reference on the renderer.
 */
#include "render/VYRCurrentView.h"

namespace
{
cIVYR3DRender* gCurrentView3DRender = nullptr;
} // namespace

cIVYR3DRender* VYRGetCurrent3DRender()
{
    return gCurrentView3DRender;
}

void VYRSetCurrent3DRender(cIVYR3DRender* render)
{
    gCurrentView3DRender = render;
}
