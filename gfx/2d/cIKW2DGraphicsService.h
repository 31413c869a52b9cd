#pragma once

#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"

class cIKW2DRenderer;
class cIKW2DRendererFactory;
class cIKWBitmap;
class cIKWTiledTexture;

constexpr Uint32 kKW2DGraphics_SystemServiceID = 0xeb2ea3cb;
constexpr Uint32 kKW2DGraphicsServiceIID = 0x4b2ea3b3;
constexpr Uint32 kKW2DGraphicsServiceCID = 0xab2ea3aa;
// The 2D module's glyph renderer (ui/cIKWGlyphRenderer.h), which draws glyph runs on bitmaps that
// only a renderer can reach through a glyph atlas.
constexpr Uint32 kKWTextRendererCID = 0x8b3255f9;

// The 2D module's service: it chooses the renderer of a bitmap among the renderer factories,
// makes context bitmaps, and gives back the driver textures of bitmaps not drawn for a while.
class cIKW2DGraphicsService : public cIKWUnknown
{
public:
    // The factory added last is asked first.
    virtual void AddRendererFactory(cIKW2DRendererFactory* factory) = 0;
    // The first factory that makes a renderer for the target ends the search.
    virtual bool CreateRenderer(cIKWUnknown* target, cIKW2DRenderer** out) = 0;
    // A bitmap of the graphics system drawn through a draw context of its own, in out with one
    // reference; out is untouched on failure.
    virtual bool CreateContextBitmap(cIKWBitmap** out, Uint32 width, Uint32 height,
                                     Uint32 formatCode) = 0;
    // The list holds no references; a texture leaves it before it goes.
    virtual void RegisterImage(cIKWTiledTexture* texture) = 0;
    virtual void UnregisterImage(cIKWTiledTexture* texture) = 0;
    // Deletes the textures not updated during the last four frames.
    virtual void ReleaseStaleTextures() = 0;
    // Deletes every texture, as after a lost display device.
    virtual void ReleaseAllTextures() = 0;
    virtual Uint32 GetFrameCount() const = 0;
};

// The registered service, or null; the answer says which.
bool Get2DGraphicsService(cKWRefPtr<cIKW2DGraphicsService>& out);
