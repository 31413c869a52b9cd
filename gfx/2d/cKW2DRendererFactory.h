#pragma once

#include "gfx/2d/cIKW2DRendererFactory.h"
#include "util/cKWRefCount.h"

// The software renderer factory: every bitmap gets a span renderer. The 2D graphics service
// asks it last, after the factories of the graphics drivers.
class cKW2DRendererFactory final : public cKWRefCountOf<cIKW2DRendererFactory>
{
public:
    cKW2DRendererFactory() { mbHeap = true; }
    bool QueryInterface(Uint32 iid, void** out) override;

    // False for a target without a bitmap interface.
    bool CreateRenderer(cIKWUnknown* target, cIKW2DRenderer** out) override;

private:
    ~cKW2DRendererFactory() override = default;
};
