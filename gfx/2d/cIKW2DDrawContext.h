#pragma once

#include "gfx/2d/cIKW2DRenderer.h"
#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKWBitmap;

constexpr Uint32 kKW2DDrawContextIID = 0x2ae63219;
constexpr Uint32 kKW2DDrawContextCID = 0x0ae6320e;

// Primitive types of DrawPrimitives, each a number of points per item: points (1), line segments
// (2), cubic curves (4: start, two control points, end), filled rectangles and ellipse outlines
// and filled ellipses (2 corners each), and what renderers draw themselves: triangles, quads and
// one polygon (cIKW2DRenderer.h).
constexpr Uint32 kKWPrimitive_Points = 0;
constexpr Uint32 kKWPrimitive_Lines = 1;
constexpr Uint32 kKWPrimitive_Curves = 2;
constexpr Uint32 kKWPrimitive_Rects = 3;
constexpr Uint32 kKWPrimitive_Ellipses = 4;
constexpr Uint32 kKWPrimitive_FilledEllipses = 5;

// The drawing API of the 2D module: bound to one target bitmap, it keeps the drawing state in
// front of the target's renderer and turns shapes into what the renderer draws. Coordinates are
// moved by the origin unless a name says Absolute; rectangles have exclusive right and bottom;
// colours are ARGB. Without a target or a renderer nothing is drawn.
class cIKW2DDrawContext : public cIKWUnknown
{
public:
    // Saves the origin and the clip rectangle.
    virtual void PushState() = 0;
    // The clip becomes the target's bounds.
    virtual void ResetClip() = 0;
    // Narrows the clip to the rectangle moved by the origin in whole pixels.
    virtual void ClipToRect(const KWRect& rect) = 0;
    virtual void ClipToRectAbsolute(const KWRect& rect) = 0;
    virtual void MoveOrigin(const KWPoint2f& delta) = 0;
    virtual void SetOrigin(const KWPoint2f& origin) = 0;
    // Pops on an empty stack do nothing.
    virtual void PopState() = 0;
    // Saves antialiasing, modulation, blend mode and line width.
    virtual void PushRenderState() = 0;
    virtual void PopRenderState() = 0;
    virtual void GetBounds(KWRect& out) const = 0;
    virtual void GetClipRect(KWRect& out) const = 0;
    // Truncated towards zero.
    virtual void GetOrigin(KWPoint& out) const = 0;
    virtual Sint32 GetStateDepth() const = 0;
    virtual bool HasTarget() const = 0;
    // A new target gets a renderer of its own, the clip of its bounds and the origin (0, 0);
    // null only lets the old one go.
    virtual void SetTarget(cIKWBitmap* target) = 0;
    // No reference added.
    virtual cIKW2DRenderer* GetRenderer() const = 0;
    // No blending, modulation, antialiasing, source, tile or gradient, and a line width of 1.
    virtual void ResetRenderState() = 0;
    // Colour index 0 to 3; 0 is the drawing colour.
    virtual void SetColor(Uint32 index, Uint32 argb) = 0;
    virtual void SetColor(Uint32 argb) = 0;
    // Above 0 blends.
    virtual void SetBlendMode(Sint32 mode) = 0;
    virtual void SetModulate(bool modulate) = 0;
    virtual void SetAntialias(bool antialias) = 0;
    // Below 0 counts as 0; lines drawn without antialiasing are a whole number of pixels wide,
    // at least 1.
    virtual void SetLineWidth(float width) = 0;
    virtual void ClearGradient() = 0;
    // The renderer's gradient (cIKW2DRenderer::SetGradient), its point in target pixels.
    virtual void SetGradient(const float* gradient, float x0, float y0) = 0;
    virtual void ClearSource() = 0;
    // Fills copy the bitmap placed with its top-left at (x, y), scaled; a source the renderer
    // refuses leaves none.
    virtual void SetSource(cIKWBitmap* bitmap, float x, float y, float scaleX, float scaleY) = 0;
    virtual void ClearTileRect() = 0;
    // The part of the source, in its pixels, that copies repeat.
    virtual void SetTileRect(const KWRect& tile) = 0;
    // Fills the clip rectangle.
    virtual void FillClipRect() = 0;
    virtual void DrawPoint(Sint32 x, Sint32 y) = 0;
    // Between pixel centres; the last pixel is left to the next line.
    virtual void DrawLine(Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1) = 0;
    virtual void FillRect(const KWRect& rect) = 0;
    // Within the bounding box of the two corners.
    virtual void FillEllipse(Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1) = 0;
    // The source area stretched over the destination; nothing when either is empty.
    virtual void DrawBitmap(cIKWBitmap* bitmap, const KWRect& source,
                            const KWRect& destination) = 0;
    // The tile of the bitmap repeated over the destination, anchored at its top-left moved by
    // the offsets.
    virtual void DrawBitmapTiled(cIKWBitmap* bitmap, const KWRect& tile, const KWRect& destination,
                                 Sint32 offsetX, Sint32 offsetY) = 0;
    virtual void Flush() = 0;
    // While external, the renderer lets go of the target so that its pixels can be used
    // directly; calls nest.
    virtual bool IsExternal() const = 0;
    virtual void BeginExternal() = 0;
    virtual void EndExternal() = 0;
    // count points of items of the type (kKWPrimitive_...).
    virtual void DrawPrimitives(Uint32 type, const KWPoint2f* points, Sint32 count) = 0;
    // The points already in target pixels.
    virtual void DrawPrimitivesAbsolute(Uint32 type, const KWPoint2f* points, Sint32 count) = 0;
    // The target's pixels when the renderer can show them; a descriptor without pixels is
    // ended with ReleaseTargetDesc.
    virtual bool GetTargetDesc(KWSurfaceDesc& out, bool readOnly) = 0;
    virtual void ReleaseTargetDesc() = 0;
};
