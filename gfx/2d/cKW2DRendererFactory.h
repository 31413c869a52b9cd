#pragma once

#include "gfx/2d/cIKW2DRendererFactory.h"

// The software renderer factory: every bitmap gets a span renderer. The 2D graphics service
// asks it last, after the factories of the graphics drivers.
class cKW2DRendererFactory final : public cIKW2DRendererFactory
{
public:
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // False for a target without a bitmap interface.
    bool CreateRenderer(cIKWUnknown* target, cIKW2DRenderer** out) override;

private:
    ~cKW2DRendererFactory() override = default;

    Uint32 mRefCount = 0;
};
