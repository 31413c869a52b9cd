#pragma once

#include "framework/cKWSystemService.h"
#include "gfx/2d/cIKW2DGraphicsService.h"
#include "gfx/2d/cIKW2DRendererFactory.h"
#include "util/cPXCriticalSection.h"

#include <list>

// The 2D module's system service. Its per-frame run counts frames and, on every fifth, deletes
// the driver textures of bitmaps not drawn for more than four frames. Only the texture list is
// guarded by a lock; the factories and the frame count belong to the main thread.
class cKW2DGraphicsService final : public cKWSystemService, public cIKW2DGraphicsService
{
public:
    cKW2DGraphicsService();

    // A new service with a count of 0, in its service interface; null when it cannot be made.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    // Adds the software renderer factory and joins the framework's per-frame list.
    bool Init() override;
    bool Shutdown() override;
    bool OnIdle(Uint32 passCount) override;

    void AddRendererFactory(cIKW2DRendererFactory* factory) override;
    bool CreateRenderer(cIKWUnknown* target, cIKW2DRenderer** out) override;
    // Needs the graphics system, which makes the bitmap.
    bool CreateContextBitmap(cIKWBitmap** out, Uint32 width, Uint32 height,
                             Uint32 formatCode) override;
    void RegisterImage(cIKWTiledTexture* texture) override;
    void UnregisterImage(cIKWTiledTexture* texture) override;
    void ReleaseStaleTextures() override;
    void ReleaseAllTextures() override;
    Uint32 GetFrameCount() const override { return mFrameCount; }

private:
    ~cKW2DGraphicsService() override = default;

    std::list<cKWRefPtr<cIKW2DRendererFactory>> mFactories;
    std::list<cIKWTiledTexture*> mTextures;
    Uint32 mFrameCount = 0;
    cPXCriticalSection mTextureLock;
};
