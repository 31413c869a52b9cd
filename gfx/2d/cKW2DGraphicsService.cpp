/*
 * Hands out renderers and context bitmaps for 2D drawing and frees the driver textures of bitmaps
 * that have gone unused. Init puts the software factory in the list and joins the framework's
 * per-frame list, from which OnIdle drives the purge and the frame counter. CreateRenderer walks
 * the factories from the newest to the oldest. Textures are held as bare pointers without a
 * reference, so each must be unregistered before it is destroyed.
 */
#include "gfx/2d/cKW2DGraphicsService.h"

#include "framework/KWSystemServices.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/2d/cIKWContextBitmap.h"
#include "gfx/2d/cKW2DDrawContext.h"
#include "gfx/2d/cKW2DRendererFactory.h"
#include "gfx/2d/cKWContextBitmap.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "gfx/platform/cIKWTiledTexture.h"

#include <algorithm>
#include <new>

namespace
{

constexpr Sint32 k2DGraphicsServicePriority = 1500000;
// A texture not updated during this many frames is deleted.
constexpr Uint32 k2DGraphicsStaleFrames = 4;
constexpr Uint32 k2DGraphicsPurgePeriod = 5;

} // namespace

bool Get2DGraphicsService(cKWRefPtr<cIKW2DGraphicsService>& out)
{
    return KWGetSystemService(kKW2DGraphics_SystemServiceID, kKW2DGraphicsServiceIID, out);
}

cKW2DGraphicsService::cKW2DGraphicsService()
    : cKWSystemService(kKW2DGraphics_SystemServiceID, k2DGraphicsServicePriority)
{
}

cIKWUnknown* cKW2DGraphicsService::Create()
{
    return static_cast<cIKWSystemService*>(new (std::nothrow) cKW2DGraphicsService);
}

bool cKW2DGraphicsService::QueryInterface(Uint32 iid, void** out)
{
    // Only the service's own interface is answered here; the base class answers for the rest.
    if (iid != kKW2DGraphicsServiceIID)
        return cKWSystemService::QueryInterface(iid, out);
    *out = static_cast<cIKW2DGraphicsService*>(this);
    AddRef();
    return true;
}

bool cKW2DGraphicsService::Init()
{
    // A failed allocation leaves a null pointer, which AddRendererFactory ignores, so Init still
    // succeeds.
    cKWRefPtr<cIKW2DRendererFactory> factory(new (std::nothrow) cKW2DRendererFactory);
    AddRendererFactory(factory);
    if (cKWFrameWork* frameWork = KWFrameWork())
        frameWork->AddFrameService(this);
    return true;
}

bool cKW2DGraphicsService::Shutdown()
{
    if (cKWFrameWork* frameWork = KWFrameWork())
        frameWork->RemoveFrameService(this);
    return true;
}

bool cKW2DGraphicsService::OnIdle(Uint32)
{
    // The test runs before the increment, so the purge falls on frames 0, 5, 10 and so on.
    if (mFrameCount % k2DGraphicsPurgePeriod == 0)
        ReleaseStaleTextures();
    ++mFrameCount;
    return true;
}

void cKW2DGraphicsService::AddRendererFactory(cIKW2DRendererFactory* factory)
{
    // Newer factories go to the front, so those added after Init are asked before the software
    // one.
    if (factory)
        mFactories.emplace_front(factory);
}

bool cKW2DGraphicsService::CreateRenderer(cIKWUnknown* target, cIKW2DRenderer** out)
{
    // The first factory that accepts the target ends the search.
    for (const cKWRefPtr<cIKW2DRendererFactory>& factory : mFactories)
        if (factory->CreateRenderer(target, out))
            return true;
    return false;
}

bool cKW2DGraphicsService::CreateContextBitmap(cIKWBitmap** out, Uint32 width, Uint32 height,
                                               Uint32 formatCode)
{
    cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
    cKWRefPtr<cIKWBitmap> bitmap;
    // The order matters: the system makes an empty bitmap object, and only then can Create give it
    // a size and pixels. On any failure *out stays unwritten.
    if (!out || !system || !system->CreateBitmap(bitmap.AsOutParam()) ||
        !bitmap->Create(width, height, cKWPixelFormat(formatCode)))
        return false;
    cKWRefPtr<cKWContextBitmap> contextBitmap(new (std::nothrow) cKWContextBitmap);
    cKWRefPtr<cKW2DDrawContext> context(new (std::nothrow) cKW2DDrawContext);
    if (!contextBitmap || !context)
        return false;
    context->SetTarget(bitmap);
    // The caller gets a reference of its own, as the local pointers drop theirs on return.
    contextBitmap->Attach(context, bitmap);
    *out = contextBitmap->GetBitmap();
    (*out)->AddRef();
    return true;
}

void cKW2DGraphicsService::RegisterImage(cIKWTiledTexture* texture)
{
    cPXCriticalSectionLock lock(mTextureLock);
    mTextures.push_front(texture);
}

void cKW2DGraphicsService::UnregisterImage(cIKWTiledTexture* texture)
{
    cPXCriticalSectionLock lock(mTextureLock);
    // A texture that is not in the list is ignored.
    const auto it = std::find(mTextures.begin(), mTextures.end(), texture);
    if (it != mTextures.end())
        mTextures.erase(it);
}

void cKW2DGraphicsService::ReleaseStaleTextures()
{
    cPXCriticalSectionLock lock(mTextureLock);
    // With a stamp of 3 the age is 2 at frame 5, so the texture stays; at frame 10 it is 7, above
    // 4, and its textures are deleted. The entry itself remains in the list.
    for (cIKWTiledTexture* texture : mTextures)
        if (texture->HasTextures() &&
            mFrameCount - texture->GetUpdateStamp() > k2DGraphicsStaleFrames)
            texture->DeleteTextures();
}

void cKW2DGraphicsService::ReleaseAllTextures()
{
    cPXCriticalSectionLock lock(mTextureLock);
    for (cIKWTiledTexture* texture : mTextures)
        texture->DeleteTextures();
}
