/*
 * Declares the object that serves the 2D blending calls as one of the framework's services, so a
 * caller can reach the same instance through its service side or through the cIKW2DBlend
 * interface. Most operations come as a pair: the form ending in Clipped takes one more rectangle,
 * and the plain form takes the same arguments without it. Pixels, masks and rectangles come in
 * with the call, so a call depends on its arguments and on process-wide tables rather than on the
 * instance. Lifetime goes through the reference count of cKWSystemService, whichever interface the
 * caller holds.
 */
#pragma once

#include "framework/cKWSystemService.h"
#include "gfx/effects/cIKW2DBlend.h"

// The 2D effects as a system service. It holds nothing: the tables it builds serve the whole
// process, and its Init, Shutdown, idle and tick are the base's.
class cKW2DBlendService final : public cKWSystemService, public cIKW2DBlend
{
public:
    // Takes no arguments, and the pixel format is not among the things it asks for: that comes
    // later through Init(format).
    cKW2DBlendService();

    // A new service with a count of 0, in its service interface; null when it cannot be made.
    static cIKWUnknown* Create();

    // Overridden here because this class adds cIKW2DBlend to what the service base offers, and
    // each of the two needs its own pointer into the object.
    bool QueryInterface(Uint32 iid, void** out) override;
    // The qualified name is needed: a plain AddRef() here would call this same function again
    // without end. The same holds for Release below.
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    using cKWSystemService::Init;
    // Both rectangles are passed as non-const pointers, so they can be cut in place, while the
    // clip is read-only. A caller that needs its original rectangles must keep copies.
    bool ClipBlitRects(cIKWBitmap* destination, KWRect* source, KWRect* destinationRect,
                       const KWRect* clip) override;
    // Declaring this overload would by itself hide the base's Init inside this class. The
    // using-declaration above keeps both callable, and they are told apart by the argument.
    bool Init(const cKWPixelFormat* format) override;
    Uint32 GetAlphaLevels() override;
    cIKWBitmap* LoadAlphaMap(const char* path, Uint32 levels) override;
    cIKWBitmap* LoadAlphaBitmap(const char* path) override;
    bool BlendMaskedClipped(cIKWBitmap* source, cIKWBitmap* destination, cIKWBitmap* mask,
                            const KWRect* sourceRect, const KWPoint* position,
                            const KWRect* clip) override;
    bool BlendMasked(cIKWBitmap* source, cIKWBitmap* destination, cIKWBitmap* mask,
                     const KWRect* sourceRect, const KWPoint* position) override;
    bool BlendConstantClipped(cIKWBitmap* source, cIKWBitmap* destination, float opacity,
                              const KWRect* sourceRect, const KWPoint* position,
                              const KWRect* clip) override;
    bool BlendConstant(cIKWBitmap* source, cIKWBitmap* destination, float opacity,
                       const KWRect* sourceRect, const KWPoint* position) override;
    // A plain colour takes the place of the source bitmap, so the rectangle here is measured in
    // the mask, not in a source.
    bool FillMaskedClipped(Uint32 color, cIKWBitmap* destination, cIKWBitmap* mask,
                           const KWRect* maskRect, const KWPoint* position,
                           const KWRect* clip) override;
    bool FillMasked(Uint32 color, cIKWBitmap* destination, cIKWBitmap* mask,
                    const KWRect* maskRect, const KWPoint* position) override;
    // The table comes from the caller as a bare pointer to 16-bit entries with no length beside
    // it, so its size is a matter of agreement between the two sides.
    bool RemapMaskedClipped(cIKWBitmap* destination, cIKWBitmap* mask,
                            const KWRect* maskRect, const KWPoint* position,
                            const Uint16* table, const KWRect* clip) override;
    bool RemapMasked(cIKWBitmap* destination, cIKWBitmap* mask, const KWRect* maskRect,
                     const KWPoint* position, const Uint16* table) override;
    bool DarkenMaskedClipped(cIKWBitmap* destination, cIKWBitmap* mask,
                             const KWRect* maskRect, const KWPoint* position,
                             const KWRect* clip) override;
    bool DarkenMasked(cIKWBitmap* destination, cIKWBitmap* mask, const KWRect* maskRect,
                      const KWPoint* position) override;
    bool BrightenMaskedClipped(cIKWBitmap* destination, cIKWBitmap* mask,
                               const KWRect* maskRect, const KWPoint* position,
                               const KWRect* clip) override;
    bool BrightenMasked(cIKWBitmap* destination, cIKWBitmap* mask, const KWRect* maskRect,
                        const KWPoint* position) override;
    bool ApplyLightMapClipped(cIKWBitmap* destination, cIKWBitmap* map,
                              const KWRect* mapRect, const KWPoint* position,
                              const KWRect* clip) override;
    bool ApplyLightMap(cIKWBitmap* destination, cIKWBitmap* map, const KWRect* mapRect,
                       const KWPoint* position) override;
    // The 2x forms take a whole destination rectangle where the others take a point, because
    // source and destination no longer share one size.
    bool ApplyLightMap2xClipped(cIKWBitmap* destination, cIKWBitmap* map,
                                const KWRect* mapRect, const KWRect* destinationRect,
                                const KWRect* clip) override;
    bool ApplyLightMap2x(cIKWBitmap* destination, cIKWBitmap* map, const KWRect* mapRect,
                         const KWRect* destinationRect) override;
    bool ApplyLightMapScaledClipped(cIKWBitmap* destination, cIKWBitmap* map,
                                    float strength, const KWRect* mapRect,
                                    const KWPoint* position, const KWRect* clip) override;
    bool ApplyLightMapScaled(cIKWBitmap* destination, cIKWBitmap* map, float strength,
                             const KWRect* mapRect, const KWPoint* position) override;
    bool ApplyLightMapScaled2xClipped(cIKWBitmap* destination, cIKWBitmap* map,
                                      float strength, const KWRect* mapRect,
                                      const KWRect* destinationRect,
                                      const KWRect* clip) override;
    bool ApplyLightMapScaled2x(cIKWBitmap* destination, cIKWBitmap* map, float strength,
                               const KWRect* mapRect, const KWRect* destinationRect) override;
    // No mask is passed, unlike BlendMasked: the source bitmap is the one image the call has to
    // take weights from.
    bool BlendSelfWeightedClipped(cIKWBitmap* source, cIKWBitmap* destination,
                                  const KWRect* sourceRect, const KWPoint* position,
                                  const KWRect* clip) override;
    bool BlendSelfWeighted(cIKWBitmap* source, cIKWBitmap* destination,
                           const KWRect* sourceRect, const KWPoint* position) override;
    bool StampShadowClipped(cIKWBitmap* source, cIKWBitmap* destination, Uint32 reserved,
                            const KWRect* sourceRect, const KWPoint* position,
                            const KWRect* clip) override;
    bool StampShadow(cIKWBitmap* source, cIKWBitmap* destination, Uint32 reserved,
                     const KWRect* sourceRect, const KWPoint* position) override;
};
