#pragma once

#include "gfx/2d/cIKW2DRenderer.h"
#include "gfx/2d/cIKWBitmap.h"
#include "util/cKWRefPtr.h"

#include <vector>

// Rectangles, every two points the opposite corners of one, that the triangle renderer draws.
constexpr Uint32 kKWPrimitive_Rectangles = 3;

// One vertex as the back end receives it: target pixels, depth 0.5, ARGB, texture coordinates.
struct KWTriangleVertex
{
    float x = 0;
    float y = 0;
    float z = 0.5f;
    Uint32 color = 0;
    float u = 0;
    float v = 0;
};
// The driver's vertex format 10.
static_assert(sizeof(KWTriangleVertex) == 24);

// A driver texture holding part of the source: the next pairCount rectangle pairs say which.
struct KWSourceTile
{
    Uint32 texture = 0;
    Uint32 pairCount = 0;
    Uint32 width = 0;
    Uint32 height = 0;
};

// A piece of the source and where it lies in its tile's texture.
struct KWTileRectPair
{
    KWRect source;
    KWRect destination;
};

// The renderer state and geometry of 2D drawing done by a 3D back end: primitives become lists
// of coloured, textured vertices that a derived class hands to its device. State is applied
// lazily, at the next draw.
class cKWTriangleRenderer : public cIKW2DRenderer
{
public:
    cKWTriangleRenderer(const cKWTriangleRenderer&) = delete;
    cKWTriangleRenderer& operator=(const cKWTriangleRenderer&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool SetTarget(cIKWUnknown* bitmap) override;
    void ReleaseTarget() override;
    void GetTargetRect(KWRect& out) const override;
    void SetClipRect(const KWRect& clip) override;
    // A range past the fourth colour is refused whole.
    void SetColors(Uint32 first, Uint32 count, const Uint32* argb) override;
    void SetBlendMode(Sint32 mode) override;
    void SetModulate(bool modulate) override;
    void SetAntialias(bool antialias) override;
    void SetLineWidth(float) override {}
    void SetGradient(const float* gradient, float x0, float y0) override;
    bool SetSource(cIKWUnknown* bitmap, float x, float y, float scaleX, float scaleY,
                   KWRect& out) override;
    void ClearTileRect() override;
    void SetTileRect(const KWRect& tile) override;
    void Flush() override {}
    void UnlockTarget() override;
    void LockTarget() override {}
    // The back end's targets have no pixels to describe.
    bool GetTargetDesc(KWSurfaceDesc& out) const override;
    void ReleaseTargetDesc() override {}
    // Triangles and rectangles; any other type is left to the caller.
    Uint32 DrawPrimitive(Uint32 type, const KWPoint2f* vertices, Sint32 count) override;
    // Spans need pixel memory, which the back end's targets lack.
    void DrawSpans(const KWSpan*, Uint32) override {}

    // The packed colour of the gradient at a point.
    Uint32 GradientColorAt(float x, float y) const;

protected:
    cKWTriangleRenderer() = default;
    virtual ~cKWTriangleRenderer();

    // Takes the device; false when there is none.
    virtual bool Attach() = 0;
    virtual void Detach() = 0;
    virtual void ApplyState() = 0;
    virtual void SetViewport(const KWRect& clip) = 0;
    virtual void SetProjection(const float matrix[16]) = 0;
    // Prepares the source's textures; a null image drops them. False when the image cannot be
    // textured.
    virtual bool SetSourceImage(cIKWBitmap* image) = 0;
    // Brings the source's textures up to date and lists them.
    virtual void GetSourceTiles(std::vector<KWSourceTile>& tiles,
                                std::vector<KWTileRectPair>& pairs) = 0;
    virtual void BindTile(Uint32 texture, bool smooth) = 0;
    virtual void DrawTriangles(const KWTriangleVertex* vertices, Uint32 count) = 0;
    virtual void DrawQuads(const KWTriangleVertex* vertices, Uint32 count) = 0;

    cKWRefPtr<cIKWBitmap> mpTarget;
    Uint32 mTargetWidth = 0;
    Uint32 mTargetHeight = 0;
    KWRect mClip;
    cKWRefPtr<cIKWBitmap> mpSource;
    float mSourceX = 0;
    float mSourceY = 0;
    float mScaleX = 1;
    float mScaleY = 1;
    bool mbScaled = false;
    bool mbModulate = false;
    bool mbBlend = false;
    bool mbAdditive = false;
    bool mbAntialias = false;
    bool mbStateChanged = false;
    bool mbViewChanged = false;
    KWRect mTile;
    bool mbTiling = false;
    Uint32 mColors[4] = {};

private:
    void _PrepareDraw();
    void _RecomputeView();
    // A rectangle of the source, in its pixels, on the target at the source's placement.
    KWRect _PlaceOnTarget(const KWRect& source, float originX, float originY) const;
    Uint32 _VertexColor(float x, float y, Uint32 flat) const;
    void _DrawTriangles(const KWPoint2f* points, Sint32 count);
    // One placement of the source, its pixels limited to within the given rectangle.
    void _DrawTexturedTriangles(const KWRect& bounds, float originX, float originY,
                                const KWRect* within);
    void _DrawRectangles(const KWPoint2f* points, Sint32 count);
    void _DrawTexturedRectangles(const KWPoint2f* points, Sint32 count);
    void _AddPiece(float left, float top, float right, float bottom, float offsetX, float offsetY,
                   const KWTileRectPair& pair, const KWSourceTile& tile);

    Uint32 mRefCount = 0;
    Sint32 mGradientBase[4] = {};
    Sint32 mGradientDx[4] = {};
    Sint32 mGradientDy[4] = {};
    bool mbGradient = false;
    std::vector<KWTriangleVertex> mVertices;
    std::vector<KWSourceTile> mTiles;
    std::vector<KWTileRectPair> mPairs;
};
