/*
 * Makes a span renderer for each target that has a bitmap interface and refuses others, so that
 * the service can tell success from failure.
 */
#include "gfx/2d/cKW2DRendererFactory.h"

#include "gfx/2d/cIKWBitmap.h"
#include "gfx/blit/cKWSpanRenderer.h"
#include "util/cKWRefPtr.h"

#include <new>

bool cKW2DRendererFactory::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKW2DRendererFactoryIID)
        return false;
    *out = static_cast<cIKW2DRendererFactory*>(this);
    AddRef();
    return true;
}

bool cKW2DRendererFactory::CreateRenderer(cIKWUnknown* target, cIKW2DRenderer** out)
{
    cKWRefPtr<cIKWBitmap> bitmap;
    // The bitmap is queried only as a test and is not passed to the renderer.
    if (!out || !KWQuery(target, kKWBitmapIID, bitmap.AsOutParam()))
        return false;
    cIKW2DRenderer* renderer = new (std::nothrow) cKWSpanRenderer;
    if (!renderer)
        return false;
    renderer->AddRef();
    *out = renderer;
    return true;
}
