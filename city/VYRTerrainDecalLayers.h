#pragma once

#include "util/cKWRefPtr.h"

class cIVYRDecalShadowList;

// A decal layer of the city terrain's view (0 to 3), referenced; null without one.
cKWRefPtr<cIVYRDecalShadowList> VYRGetTerrainDecalLayer(Uint32 index);
