#pragma once

#include "util/cIKWUnknown.h"

class cIVYROccupantFilter;
class cIVYRRenderScene;
class cVYRViewProjection;

constexpr Uint32 kVYR3DRenderCID = 0xe9c622d8;

// The city renderer, as the city model reaches it.
class cIVYR3DRender : public cIKWUnknown
{
public:
    // Without a new reference.
    virtual cIVYRRenderScene* GetScene() = 0;
    // The filter of the occupants the view shows, without a new reference; null when absent.
    virtual cIVYROccupantFilter* GetViewOccupantFilter() = 0;
    // The projection of the attached view, without a new reference; null before one is attached.
    virtual cVYRViewProjection* GetViewProjection() { return nullptr; }
};

// The renderer of the city view, filled by the view that owns it; null without one.
cIVYR3DRender* VYRGetCurrent3DRender();
void VYRSetCurrent3DRender(cIVYR3DRender* render);
