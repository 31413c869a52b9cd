#pragma once

#include "util/cIKWUnknown.h"

class cVYRDrawContext;

constexpr Uint32 kVYRRenderLayerIID = 0xc989f960;

// What the renderer calls of each layer it draws, in priority order within a pass.
class cIVYRRenderLayer : public cIKWUnknown
{
public:
    // The context carries the pass being drawn.
    virtual bool Draw(cVYRDrawContext& context) = 0;
    // A ray from origin along direction; the hit point goes to outHit.
    virtual bool Pick(const Float32 (&origin)[3], const Float32 (&direction)[3], Uint32 reserved,
                      Float32 (&outHit)[3]) = 0;
};
