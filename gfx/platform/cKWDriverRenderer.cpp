/*
 * Carries out the triangle renderer's state changes, texture binding and vertex submission on the
 * current graphics driver. Attach fetches the driver and Detach drops it; in between, LockTarget
 * and ApplyState prepare blending and alpha testing, and GetSourceTiles lists the textures of the
 * image given to SetSourceImage. mbStateTouched and mbDrawn record what was done, and _HandBack
 * reads them on unlock or detach to reset the host's 2D state and mark the screen dirty.
 */
#include "gfx/platform/cKWDriverRenderer.h"

#include "gfx/2d/cIKW2DGraphicsService.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/KWGraphicDriverHostAccess.h"
#include "gfx/platform/cIKWGraphicDriverHost.h"
#include "gfx/platform/cIKWTextureTileList.h"
#include "gfx/platform/cKWTiledTexture.h"

#include <algorithm>

namespace
{

constexpr Sint32 kDriverRendererVertexFormat = 10;
// Chunks stay whole primitives.
constexpr Uint32 kDriverRendererTriangleChunk = 2046;
// 2046 vertices make 682 triangles and 2048 make 512 quads, so no primitive is split between two
// draw calls.
constexpr Uint32 kDriverRendererQuadChunk = 2048;

} // namespace

cKWDriverRenderer::cKWDriverRenderer(cIKW2DGraphicsService* service) : mpService(service) {}

cKWDriverRenderer::~cKWDriverRenderer() = default;

void cKWDriverRenderer::UnlockTarget()
{
    // The base class unlocks first, so any drawing or state change it still makes is covered by
    // the hand-back.
    cKWTriangleRenderer::UnlockTarget();
    _HandBack();
}

void cKWDriverRenderer::LockTarget()
{
    // Without a host, real blending is assumed.
    mbHostBlending = true;
    if (const cKWRefPtr<cIKWGraphicDriverHost> host = KWGetGraphicDriverHost())
    {
        host->Set2DRenderState();
        mbHostBlending = host->IsBlendingEnabled();
        // The reference is fetched only when the host has blending off, the one case in which
        // ApplyState reads it.
        if (!mbHostBlending)
            mAlphaReference = host->GetAlphaReference();
    }
    if (!mpDriver)
        return;
    _SetBaseState();
    // _SetBaseState sets the alpha function but not the alpha test switch, so the test is turned
    // on separately.
    mpDriver->Enable(kKWGDriverCap_AlphaTest);
}

bool cKWDriverRenderer::Attach()
{
    mpDriver = KWGetCurrentGraphicDriver();
    if (!mpDriver)
        return false;
    GDriverDisplayMode mode;
    mpDriver->GetCurrentDisplayMode(&mode);
    mbDirectPixels = mode.directStretch != 0;
    // Makes the next ApplyState lay down the full base state, since nothing is known yet about
    // what this driver was last set to.
    mbFirstApply = true;
    return true;
}

void cKWDriverRenderer::Detach()
{
    mpDriver.Reset();
    // Works after the driver is dropped because the hand-back goes through the host alone.
    _HandBack();
}

void cKWDriverRenderer::_HandBack()
{
    if (mbStateTouched || mbDrawn)
    {
        if (const cKWRefPtr<cIKWGraphicDriverHost> host = KWGetGraphicDriverHost())
        {
            if (mbStateTouched)
                host->Set2DRenderState();
            if (mbDrawn)
                host->MarkScreenDirty();
        }
    }
    // Cleared even when there is no host, and it makes an unlock followed by a detach hand back
    // only once.
    mbStateTouched = false;
    mbDrawn = false;
}

// Needs a non-null mpDriver, which both callers check. It leaves the model-view matrix selected
// and set to identity.
void cKWDriverRenderer::_SetBaseState()
{
    mpDriver->Disable(kKWGDriverCap_Blend);
    mpDriver->AlphaFunc(kKWGDriverCompare_Greater, 0.5f);
    mpDriver->Disable(kKWGDriverCap_Texture);
    mpDriver->Disable(kKWGDriverCap_DepthTest);
    mpDriver->BlendFunc(kKWGDriverBlend_SrcAlpha, kKWGDriverBlend_OneMinusSrcAlpha);
    mpDriver->MatrixMode(kKWGDriverMatrix_ModelView);
    mpDriver->LoadIdentity();
}

void cKWDriverRenderer::ApplyState()
{
    if (!mpDriver)
        return;
    mbStateTouched = true;
    if (mbFirstApply)
    {
        mbFirstApply = false;
        if (const cKWRefPtr<cIKWGraphicDriverHost> host = KWGetGraphicDriverHost())
            host->Set2DRenderState();
        // Comes after the host's own 2D setup so that these settings win where the two overlap.
        _SetBaseState();
    }
    if (mpSource)
        mpDriver->Enable(kKWGDriverCap_Texture);
    else
        mpDriver->Disable(kKWGDriverCap_Texture);
    if (!mbBlend)
    {
        mpDriver->Disable(kKWGDriverCap_Blend);
        mpDriver->AlphaFunc(kKWGDriverCompare_Greater, 0.5f);
        // Keyed pixels were written with alpha 0, so the alpha test drops them.
        if (mpSource && mpSource->HasColorKey())
            mpDriver->Enable(kKWGDriverCap_AlphaTest);
        else
            mpDriver->Disable(kKWGDriverCap_AlphaTest);
    }
    else
    {
        // With blending off in the host, translucency becomes a cutout: at a reference of 0.5, a
        // pixel of alpha 0.6 is drawn solid and one of 0.4 is dropped. Additive drawing has no
        // such substitute and still blends.
        if (!mbHostBlending && !mbAdditive)
        {
            mpDriver->Disable(kKWGDriverCap_Blend);
            mpDriver->AlphaFunc(kKWGDriverCompare_Greater, mAlphaReference);
        }
        else
        {
            mpDriver->Enable(kKWGDriverCap_Blend);
            // Drops only pixels of alpha 0, which the blend function set in _SetBaseState would
            // leave invisible anyway.
            mpDriver->AlphaFunc(kKWGDriverCompare_Greater, 0.0f);
        }
        mpDriver->Enable(kKWGDriverCap_AlphaTest);
    }
    mpDriver->TexEnvi(kKWGDriverTextureEnv, kKWGDriverTextureEnvMode,
                      mbModulate ? kKWGDriverEnvMode_Modulate : kKWGDriverEnvMode_Replace);
}

void cKWDriverRenderer::SetViewport(const KWRect& clip)
{
    if (!mpDriver)
        return;
    // For a target 480 high, a clip of {0, 100, 200, 300} gives x 0, y 180, width 200, height 200.
    mbStateTouched = true;
    // The driver counts rows from the bottom.
    mpDriver->SetViewport(clip.left, static_cast<Sint32>(mTargetHeight) - clip.bottom,
                          clip.right - clip.left, clip.bottom - clip.top);
}

void cKWDriverRenderer::SetProjection(const float matrix[16])
{
    if (!mpDriver)
        return;
    mbStateTouched = true;
    // LoadMatrixf acts on the selected matrix, so the mode has to be set first; projection stays
    // selected afterwards.
    mpDriver->MatrixMode(kKWGDriverMatrix_Projection);
    mpDriver->LoadMatrixf(matrix);
}

bool cKWDriverRenderer::SetSourceImage(cIKWBitmap* image)
{
    // The old image is let go first, so after a null image or a failure GetSourceTiles returns
    // empty lists.
    mpSourceTexture.Reset();
    mpSourceTiles.Reset();
    if (!image)
        return false;
    // One tiled texture per bitmap, shared by every renderer that draws it.
    cIKWTiledTexture* shared = nullptr;
    if (cIKWUnknown* companion = image->GetCompanion();
        companion && KWQuery(companion, kKWTiledTextureIID, &shared))
        mpSourceTexture.Attach(shared);
    else
    {
        // The image is offered the new texture as its companion so that later renderers find it.
        // If it declines, the texture is tied to the image directly and serves this renderer.
        mpSourceTexture = new cKWTiledTexture;
        if (!image->SetCompanion(mpSourceTexture.get()))
            mpSourceTexture->SetSource(image);
    }
    if (!KWQuery(mpSourceTexture.get(), kKWTextureTileListIID, mpSourceTiles.AsOutParam()))
    {
        mpSourceTexture.Reset();
        return false;
    }
    return true;
}

void cKWDriverRenderer::GetSourceTiles(std::vector<KWSourceTile>& tiles,
                                       std::vector<KWTileRectPair>& pairs)
{
    tiles.clear();
    pairs.clear();
    if (!mpSourceTexture || !mpSourceTiles)
        return;
    // The texture is brought up to date before its tiles are read; the frame count passed is 0
    // when there is no service.
    mpSourceTexture->Update(mpService ? mpService->GetFrameCount() : 0);
    Uint32 texture = 0;
    Uint32 size[2] = {};
    const KWTileCopyRecord* records = nullptr;
    Uint32 count = 0;
    for (Uint32 i = 0; mpSourceTiles->GetTile(i, &texture, size, &records, &count); ++i)
    {
        // Pairs form one flat list in tile order, and each tile stores how many are its own. With
        // counts 2 and 3, the second tile's pairs start at index 2.
        tiles.push_back({texture, count, size[0], size[1]});
        for (Uint32 r = 0; r < count; ++r)
        {
            const KWTileCopyRecord& c = records[r];
            // A record holds two origins and one size, so nothing is scaled here: source 0, 0 and
            // destination 64, 0 at 32 by 16 give {0, 0, 32, 16} and {64, 0, 96, 16}.
            pairs.push_back({{c.sourceX, c.sourceY, c.sourceX + c.width, c.sourceY + c.height},
                             {c.destinationX, c.destinationY, c.destinationX + c.width,
                              c.destinationY + c.height}});
        }
    }
}

void cKWDriverRenderer::BindTile(Uint32 texture, bool smooth)
{
    if (!mpDriver)
        return;
    mpDriver->BindTextureToUnit(texture, 0);
    // Set on each bind because the texture may be shared with renderers that want the other
    // filter.
    const Uint32 filter = smooth ? kKWGDriverTextureValue_Linear : kKWGDriverTextureValue_Nearest;
    mpDriver->TexParameteri(0, kKWGDriverTextureParam_MagFilter, filter);
    mpDriver->TexParameteri(0, kKWGDriverTextureParam_MinFilter, filter);
    // Tiled copies come from repeat wrapping.
    mpDriver->TexParameteri(0, kKWGDriverTextureParam_WrapS, kKWGDriverTextureValue_Repeat);
    mpDriver->TexParameteri(0, kKWGDriverTextureParam_WrapT, kKWGDriverTextureValue_Repeat);
}

void cKWDriverRenderer::_Draw(const KWTriangleVertex* vertices, Uint32 count, Uint32 chunk,
                              Uint32 primitive)
{
    if (!mpDriver || count == 0)
        return;
    for (Uint32 first = 0; first < count; first += chunk)
    {
        const Uint32 size = std::min(chunk, count - first);
        // The array pointer moves with each chunk, so DrawArrays starts at 0 each time. 4500
        // triangle vertices go out as 2046, 2046 and 408.
        mpDriver->SetVertexArray(kDriverRendererVertexFormat, sizeof(KWTriangleVertex),
                                 vertices + first);
        mpDriver->DrawArrays(primitive, 0, static_cast<Sint32>(size));
    }
    // Reached only after something was submitted, so an empty call does not mark the screen dirty.
    mbDrawn = true;
}

void cKWDriverRenderer::DrawTriangles(const KWTriangleVertex* vertices, Uint32 count)
{
    _Draw(vertices, count, kDriverRendererTriangleChunk, kKWGDriverPrimitive_Triangles);
}

void cKWDriverRenderer::DrawQuads(const KWTriangleVertex* vertices, Uint32 count)
{
    _Draw(vertices, count, kDriverRendererQuadChunk, kKWGDriverPrimitive_Quads);
}
