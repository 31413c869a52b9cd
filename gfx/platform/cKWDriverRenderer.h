#pragma once

#include "gfx/platform/cKWTriangleRenderer.h"

class cIKW2DGraphicsService;
class cIKWGDriver;
class cIKWTextureTileList;
class cIKWTiledTexture;

// The triangle renderer bound to the graphics system's current driver, drawing with the driver
// textures that mirror each source bitmap. Between a lock and an unlock it owns the driver's
// 2D state; the unlock hands that state back and asks for the screen to be presented.
class cKWDriverRenderer final : public cKWTriangleRenderer
{
public:
    explicit cKWDriverRenderer(cIKW2DGraphicsService* service);

    void UnlockTarget() override;
    void LockTarget() override;

private:
    ~cKWDriverRenderer() override;

    bool Attach() override;
    void Detach() override;
    void ApplyState() override;
    void SetViewport(const KWRect& clip) override;
    void SetProjection(const float matrix[16]) override;
    bool SetSourceImage(cIKWBitmap* image) override;
    void GetSourceTiles(std::vector<KWSourceTile>& tiles,
                        std::vector<KWTileRectPair>& pairs) override;
    void BindTile(Uint32 texture, bool smooth) override;
    void DrawTriangles(const KWTriangleVertex* vertices, Uint32 count) override;
    void DrawQuads(const KWTriangleVertex* vertices, Uint32 count) override;

    void _HandBack();
    // The 2D drawing state the renderer starts from: opaque, untextured, without depth test.
    void _SetBaseState();
    void _Draw(const KWTriangleVertex* vertices, Uint32 count, Uint32 chunk, Uint32 primitive);

    cKWRefPtr<cIKWTiledTexture> mpSourceTexture;
    cKWRefPtr<cIKWTextureTileList> mpSourceTiles;
    cKWRefPtr<cIKWGDriver> mpDriver;
    cKWRefPtr<cIKW2DGraphicsService> mpService;
    float mAlphaReference = 0.5f;
    bool mbFirstApply = false;
    bool mbStateTouched = false;
    bool mbHostBlending = true;
    bool mbDrawn = false;
    bool mbDirectPixels = false;
};
