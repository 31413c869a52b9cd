#pragma once

#include "gfx/2d/cIKW2DRendererFactory.h"

// Answers for the display bitmap, which has no pixel memory, with a renderer that draws through
// the graphics driver.
class cKWDisplayRendererFactory final : public cIKW2DRendererFactory
{
public:
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool CreateRenderer(cIKWUnknown* target, cIKW2DRenderer** out) override;

private:
    ~cKWDisplayRendererFactory() = default;

    Uint32 mRefCount = 0;
};
