#pragma once

class cIVYR3DRender;

// The renderer of the city view, filled by the view that owns it; null without one.
cIVYR3DRender* VYRGetCurrent3DRender();
void VYRSetCurrent3DRender(cIVYR3DRender* render);
