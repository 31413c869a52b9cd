#pragma once

#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

#include <vector>

// The draw context of the 2D module. It asks the 2D graphics service for the renderer of its
// target and offers every shape to it first; what the renderer does not draw is converted into
// quads and polygons, or, without antialiasing, into spans (KW2DPrimitives.h). Spans are cut to
// the clip, and to the source's cover while an untiled source is set, as renderers write them
// unchecked.
class cKW2DDrawContext final : public cKWRefCountOf<cIKW2DDrawContext>
{
public:
    cKW2DDrawContext() { mbHeap = true; }
    cKW2DDrawContext(const cKW2DDrawContext&) = delete;
    cKW2DDrawContext& operator=(const cKW2DDrawContext&) = delete;

    // A new context with a count of 0; null when it cannot be made.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;

    void PushState() override;
    void ResetClip() override;
    void ClipToRect(const KWRect& rect) override;
    void ClipToRectAbsolute(const KWRect& rect) override;
    void MoveOrigin(const KWPoint2f& delta) override;
    void SetOrigin(const KWPoint2f& origin) override;
    void PopState() override;
    void PushRenderState() override;
    void PopRenderState() override;
    void GetBounds(KWRect& out) const override { out = mBounds; }
    void GetClipRect(KWRect& out) const override { out = mClip; }
    void GetOrigin(KWPoint& out) const override;
    Sint32 GetStateDepth() const override { return static_cast<Sint32>(mStates.size()); }
    bool HasTarget() const override { return mpTarget != nullptr; }
    void SetTarget(cIKWBitmap* target) override;
    cIKW2DRenderer* GetRenderer() const override { return mpRenderer.get(); }
    void ResetRenderState() override;
    // An index above 3 changes nothing.
    void SetColor(Uint32 index, Uint32 argb) override;
    void SetColor(Uint32 argb) override { SetColor(0, argb); }
    void SetBlendMode(Sint32 mode) override;
    void SetModulate(bool modulate) override;
    void SetAntialias(bool antialias) override;
    void SetLineWidth(float width) override;
    void ClearGradient() override;
    void SetGradient(const float* gradient, float x0, float y0) override;
    void ClearSource() override;
    void SetSource(cIKWBitmap* bitmap, float x, float y, float scaleX, float scaleY) override;
    void ClearTileRect() override;
    void SetTileRect(const KWRect& tile) override;
    void FillClipRect() override;
    void DrawPoint(Sint32 x, Sint32 y) override;
    void DrawLine(Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1) override;
    void FillRect(const KWRect& rect) override;
    void FillEllipse(Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1) override;
    // The source's left and top land on the destination's at the scale of the two sizes.
    void DrawBitmap(cIKWBitmap* bitmap, const KWRect& source, const KWRect& destination) override;
    void DrawBitmapTiled(cIKWBitmap* bitmap, const KWRect& tile, const KWRect& destination,
                         Sint32 offsetX, Sint32 offsetY) override;
    void Flush() override;
    bool IsExternal() const override { return mExternalDepth > 0; }
    void BeginExternal() override;
    void EndExternal() override;
    void DrawPrimitives(Uint32 type, const KWPoint2f* points, Sint32 count) override;
    void DrawPrimitivesAbsolute(Uint32 type, const KWPoint2f* points, Sint32 count) override;
    bool GetTargetDesc(KWSurfaceDesc& out, bool readOnly) override;
    void ReleaseTargetDesc() override;

private:
    struct sState
    {
        float originX;
        float originY;
        KWRect clip;
    };
    struct sRenderState
    {
        bool antialias;
        bool modulate;
        Sint32 blendMode;
        float lineWidth;
    };

    ~cKW2DDrawContext() override;

    // The clip the renderer draws in: cut to the source's cover while an untiled source is set.
    KWRect _DrawingClip() const;
    void _GiveRendererClip(const KWRect& clip);
    // What the renderer did not draw, converted by the type's rules.
    void _Convert(Uint32 type, Uint32 answer, const KWPoint2f* points, Sint32 count,
                  std::vector<KWPoint2f>& converted);

    Uint32 mColors[4] = {};
    cKWRefPtr<cIKWBitmap> mpTarget;
    cKWRefPtr<cIKW2DRenderer> mpRenderer;
    float mOriginX = 0;
    float mOriginY = 0;
    KWRect mClip;
    bool mbAntialias = false;
    bool mbModulate = false;
    Sint32 mBlendMode = 0;
    float mLineWidth = 1.0f;
    Sint32 mWholeLineWidth = 1;
    KWRect mBounds;
    KWRect mSourceRect;
    bool mbSourceSet = false;
    bool mbTiled = false;
    Sint32 mExternalDepth = 0;
    std::vector<sState> mStates;
    std::vector<sRenderState> mRenderStates;
    std::vector<KWPoint2f> mPoints;
    // Each nesting level of DrawPrimitivesAbsolute converts into the other array than the level
    // that called it, whose output it reads.
    std::vector<KWPoint2f> mConverted[2];
    Uint32 mDepth = 0;
    std::vector<KWSpan> mSpans;
};
