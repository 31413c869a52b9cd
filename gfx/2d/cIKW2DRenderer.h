#pragma once

#include "gfx/blit/KWSpanRecords.h"
#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

constexpr Uint32 kKW2DRendererIID = 0x2ae78a07;

// A polygon vertex in target pixels.
struct KWPoint2f
{
    float x = 0;
    float y = 0;
};

// Primitive types that renderers draw themselves; the count of a primitive is its vertices'.
constexpr Uint32 kKWPrimitive_Triangles = 6;
constexpr Uint32 kKWPrimitive_Quads = 7;
constexpr Uint32 kKWPrimitive_Polygon = 8;

// DrawPrimitive's answers: the draw context converts what a renderer did not draw.
constexpr Uint32 kKW2DRendererDrawn = 0;
constexpr Uint32 kKW2DRendererUnknownType = 1;
constexpr Uint32 kKW2DRendererAntialiasOff = 2;

// Draws onto one target bitmap, in software or through a graphics driver: span lists filled with
// a colour or a gradient, blended or copied from a source bitmap, and primitives. The renderer
// holds the drawing state; colour 0 is the drawing colour. ARGB colours, rectangles with
// exclusive right and bottom.
class cIKW2DRenderer : public cIKWUnknown
{
public:
    // Ends work on the current target first. False, with no target, for an object without a
    // bitmap interface or one the renderer cannot draw onto.
    virtual bool SetTarget(cIKWUnknown* bitmap) = 0;
    virtual void ReleaseTarget() = 0;
    virtual void GetTargetRect(KWRect& out) const = 0;
    // Limits primitives.
    virtual void SetClipRect(const KWRect& clip) = 0;
    // Colours first to first + count - 1 of the four.
    virtual void SetColors(Uint32 first, Uint32 count, const Uint32* argb) = 0;
    // Above 0 blends.
    virtual void SetBlendMode(Sint32 mode) = 0;
    virtual void SetModulate(bool modulate) = 0;
    virtual void SetAntialias(bool antialias) = 0;
    // The width of the lines that follow, for renderers that draw lines themselves.
    virtual void SetLineWidth(float width) = 0;
    // Per channel blue, green, red, alpha: four values at (x0, y0), four changes per pixel along
    // x and four along y, 1.0 being full intensity. Null turns the gradient off.
    virtual void SetGradient(const float* gradient, float x0, float y0) = 0;
    // Places the source's top-left at (x, y), scaled; out becomes the part of the target the
    // source covers. A null bitmap clears the source and answers false.
    virtual bool SetSource(cIKWUnknown* bitmap, float x, float y, float scaleX, float scaleY,
                           KWRect& out) = 0;
    virtual void ClearTileRect() = 0;
    // The part of the source, in its pixels, that copies repeat.
    virtual void SetTileRect(const KWRect& tile) = 0;
    // Draws what the renderer holds back, before the target's pixels are used directly.
    virtual void Flush() = 0;
    virtual void UnlockTarget() = 0;
    virtual void LockTarget() = 0;
    virtual bool GetTargetDesc(KWSurfaceDesc& out) const = 0;
    // Ends a GetTargetDesc whose descriptor showed no pixels.
    virtual void ReleaseTargetDesc() = 0;
    // kKW2DRendererDrawn, kKW2DRendererUnknownType or kKW2DRendererAntialiasOff.
    virtual Uint32 DrawPrimitive(Uint32 type, const KWPoint2f* vertices, Sint32 count) = 0;
    // Spans lie inside the target.
    virtual void DrawSpans(const KWSpan* spans, Uint32 count) = 0;
};
