#pragma once

#include "util/cIKWUnknown.h"

class cIKW2DRenderer;

constexpr Uint32 kKW2DRendererFactoryIID = 0x6b2ea76c;

// Makes the renderer for the targets it knows; the 2D graphics service asks its factories in
// turn.
class cIKW2DRendererFactory : public cIKWUnknown
{
public:
    // On success out holds a renderer with one reference, not yet attached to the target.
    virtual bool CreateRenderer(cIKWUnknown* target, cIKW2DRenderer** out) = 0;
};
