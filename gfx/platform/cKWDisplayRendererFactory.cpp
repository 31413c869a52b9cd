/*
 * Gives targets that answer the display surface interface a renderer that draws through the
 * driver, and returns false for null or any other target.
 */
#include "gfx/platform/cKWDisplayRendererFactory.h"

#include "gfx/platform/KWGraphicDriverHostAccess.h"
#include "gfx/platform/cIKWDisplaySurface.h"
#include "gfx/platform/cKWDriverRenderer.h"

bool cKWDisplayRendererFactory::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKW2DRendererFactoryIID)
        return false;
    *out = static_cast<cIKW2DRendererFactory*>(this);
    AddRef();
    return true;
}

Uint32 cKWDisplayRendererFactory::AddRef()
{
    return ++mRefCount;
}

Uint32 cKWDisplayRendererFactory::Release()
{
    const Uint32 left = --mRefCount;
    if (left == 0)
        delete this;
    return left;
}

bool cKWDisplayRendererFactory::CreateRenderer(cIKWUnknown* target, cIKW2DRenderer** out)
{
    cIKWDisplaySurface* surface = nullptr;
    if (!target || !KWQuery(target, kKWDisplaySurfaceIID, &surface))
        return false;
    // The query serves only as a type test, so its reference goes back at once; the new renderer
    // is handed out with a reference taken for the caller.
    surface->Release();
    *out = new cKWDriverRenderer(KWGet2DGraphicsServiceForDrivers());
    (*out)->AddRef();
    return true;
}
