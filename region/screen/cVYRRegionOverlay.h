#pragma once

// The region world's one overlay: a quad over the whole flat region terrain, drawn before
// anything else of the frame. Its blend keeps the colour underneath, so it only lays the ground's
// depth, against which the region's effects are tested.

#include "render/cIVYRRenderLayer.h"
#include "render/context/cVYRDrawStateBits.h"
#include "util/cKWRefCount.h"

class cVYRRegionOverlay final : public cKWRefCountOf<cIVYRRenderLayer>
{
public:
    cVYRRegionOverlay();

    bool QueryInterface(Uint32 iid, void** out) override;
    // Without the flat region terrain as the current terrain nothing is drawn.
    bool Draw(cVYRDrawContext& context) override;
    bool Pick(const Float32 (&origin)[3], const Float32 (&direction)[3], Uint32 reserved,
              Float32 (&outHit)[3]) override;

    const cVYRDrawStateBits& GetDrawState() const { return mDrawState; }

    struct sVertex
    {
        Float32 x, y, z;
        Uint32 colour;
    };

private:
    cVYRDrawStateBits mDrawState;
    sVertex mVertices[4] = {};
};
