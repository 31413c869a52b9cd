/*
 * Runs the raster effects on the CPU, pixel by pixel, over locked bitmaps. A clipped form first
 * cuts its rectangles, then calls the unclipped form, which opens a frame that locks the bitmaps,
 * picks a blend or scale function by the destination's format and walks the rectangle. Several
 * effects are thin fronts: darken and brighten go to the remap, plain light maps to the scaled
 * ones at full strength, and the three source blends share one template that differs only in the
 * weight. The shared state is the set of lookup tables, so Init has to come before the effects
 * that read them.
 */
#include "gfx/effects/cKW2DBlendService.h"

#include "gfx/2d/cIKWBitmap.h"
#include "gfx/effects/KW2DAlphaBitmaps.h"
#include "gfx/effects/KW2DBlendTables.h"
#include "resdb/cKWPixelFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

namespace
{

constexpr Sint32 kBlendServicePriority = -1000000;
// One more than the highest weight, 31, which still fits in five bits.
constexpr Uint32 kBlendAlphaLevels = 32;
// A pixel whose level comes out as this one is skipped without a write.
constexpr Uint32 kBlendNeutralLevel = 15;

// A locked bitmap's pixels; reads and writes outside it are skipped.
struct sEffectPlane
{
    // Borrowed from the bitmap and usable only while its lock is held. Null marks an empty plane,
    // for which At answers null and Is16 answers false.
    Uint8* bits = nullptr;
    Uint32 pitch = 0;
    // Bytes per pixel, which is 1 for an 8-bit mask and 2 for the bitmaps that the effects write
    // to.
    Uint32 bytes = 0;
    Sint32 width = 0;
    Sint32 height = 0;
    // The pixel format's code, from which the blend or scale function is chosen.
    Uint32 code = 0;

    sEffectPlane() = default;
    // The bitmap must already be locked, since its pixel address and pitch are taken here once and
    // not asked for again.
    explicit sEffectPlane(cIKWBitmap* bitmap)
    {
        if (!bitmap)
            return;
        cKWPixelFormat format;
        bitmap->GetPixelFormat(&format);
        code = format.code;
        bytes = format.bits / 8;
        bits = static_cast<Uint8*>(bitmap->GetBits());
        pitch = bitmap->GetPitch();
        width = static_cast<Sint32>(bitmap->GetWidth());
        height = static_cast<Sint32>(bitmap->GetHeight());
    }
    // The effects reach pixels through this check, which is why rectangles that stick out of a
    // bitmap lose pixels instead of touching other memory.
    Uint8* At(Sint32 x, Sint32 y) const
    {
        if (!bits || x < 0 || y < 0 || x >= width || y >= height)
            return nullptr;
        // The row offset is worked out in size_t, so a large bitmap doesn't overflow 32-bit signed
        // arithmetic on a 64-bit build.
        return bits + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * bytes;
    }
    bool Is16() const { return bits && bytes == 2; }
};

// Copies the bytes because a Uint8 pointer promises neither 16-bit alignment nor a Uint16 object
// behind it.
Uint16 _EffectRead16(const Uint8* p)
{
    Uint16 value;
    std::memcpy(&value, p, 2);
    return value;
}

// Keeps only the low 16 bits of the value.
void _EffectWrite16(Uint8* p, Uint32 value)
{
    const Uint16 half = static_cast<Uint16>(value);
    std::memcpy(p, &half, 2);
}

// Locks the effect's bitmaps in order with the render-target flags; a failed lock undoes the
// earlier ones.
class cEffectLocks
{
public:
    bool Lock(cIKWBitmap* bitmap)
    {
        if (!bitmap || !bitmap->Lock(kKWBitmapLockRenderTarget))
            return false;
        // Recorded only after the lock succeeded, so the destructor doesn't unlock a bitmap that
        // was refused. There is no bounds check: three locks are the limit.
        mpLocked[mCount++] = bitmap;
        return true;
    }
    // Unlocks in reverse order, with the same flags that the lock used.
    ~cEffectLocks()
    {
        while (mCount > 0)
            mpLocked[--mCount]->Unlock(kKWBitmapLockRenderTarget);
    }

private:
    cIKWBitmap* mpLocked[3] = {};
    Uint32 mCount = 0;
};

// The effect's bitmaps, locked in argument order, and their pixels.
struct sEffectFrame
{
    cEffectLocks locks;
    sEffectPlane planes[3];

    // Takes at most three bitmaps. A null bitmap or a failed lock answers false; those locked
    // before it stay locked until the frame is destroyed.
    bool Open(std::initializer_list<cIKWBitmap*> bitmaps)
    {
        Uint32 i = 0;
        for (cIKWBitmap* bitmap : bitmaps)
        {
            if (!locks.Lock(bitmap))
                return false;
            // The plane reads the pixel address, so it is built only after the lock. Its index is
            // the bitmap's place in the list, which callers rely on when they name planes.
            planes[i++] = sEffectPlane(bitmap);
        }
        return true;
    }
};

using tLerp = Uint16 (*)(Uint32, Uint32, Uint32);

// Chooses once per call, so the pixel loop doesn't test the format. The two 5-5-5 formats differ
// only in the top bit and share a function; null means the format isn't handled, and callers check
// for it before walking.
tLerp _EffectLerp(Uint32 code)
{
    if (code == kKWPixelFormat_X1R5G5B5 || code == kKWPixelFormat_A1R5G5B5)
        return KW2DLerp555;
    if (code == kKWPixelFormat_R5G6B5)
        return KW2DLerp565;
    return nullptr;
}

// Splits the pixel into three five-bit channels, looks each up in the gain table at the same level
// and packs them again. For 0x7c0a the channels are 31, 0 and 10. The top bit isn't carried into
// the result.
Uint16 _EffectScale555(Uint32 p, Uint32 level)
{
    // Keeps the table's second index within 0 to 31.
    level = std::min<Uint32>(level, 31);
    return static_cast<Uint16>(KW2DGainTable[(p >> 10) & 31][level] << 10 |
                               KW2DGainTable[(p >> 5) & 31][level] << 5 |
                               KW2DGainTable[p & 31][level]);
}

using tScale = Uint16 (*)(Uint32, Uint32);

// The light maps' counterpart of _EffectLerp, with the same rule that null means an unhandled
// format.
tScale _EffectScale(Uint32 code)
{
    if (code == kKWPixelFormat_R5G6B5)
        return KW2DScale565;
    if (code == kKWPixelFormat_X1R5G5B5 || code == kKWPixelFormat_A1R5G5B5)
        return _EffectScale555;
    return nullptr;
}

// Source pixel (rect.left + x, rect.top + y) with destination pixel (at.x + x, at.y + y).
template <typename tPixel>
void _EffectWalk(const KWRect& rect, const KWPoint& at, const sEffectPlane& destination,
                 tPixel pixel)
{
    // Goes row by row from the top. An empty or reversed rectangle runs no iterations. Only the
    // destination is checked here, so the callback gets source coordinates that may lie outside
    // and has to check them itself.
    for (Sint32 y = 0; y < rect.bottom - rect.top; ++y)
        for (Sint32 x = 0; x < rect.right - rect.left; ++x)
            if (Uint8* d = destination.At(at.x + x, at.y + y))
                pixel(rect.left + x, rect.top + y, d);
}

// The source's key in 16 bits, or -1 without one.
Sint32 _EffectKey(cIKWBitmap* source)
{
    Uint32 key = 0;
    if (!source->HasColorKey() || !source->GetColorKey(key))
        return -1;
    return static_cast<Sint32>(key & 0xffff);
}

// The strength in 31sts; anything outside 0 to 31 is taken as full strength.
Uint32 _EffectStrength(float strength)
{
    const float s = std::trunc(strength * 31.0f);
    if (!(s >= 0.0f && s <= 31.0f))
        return 31;
    return static_cast<Uint32>(s);
}

// Works in 32nds and rounds, unlike the truncated 31sts of the strength. 0.5 gives 16; 1 gives 32,
// which the clamp lowers to 31, the highest weight.
Uint32 _EffectWeight(float opacity)
{
    return static_cast<Uint32>(std::clamp(std::nearbyint(opacity * 32.0f), 0.0f, 31.0f));
}

// The destination rectangle of a form with a point, and both cut to the destination and clip.
bool _EffectClip(cIKWBitmap* destination, const KWRect* rect, const KWPoint* position,
                 const KWRect* clip, KWRect& source, KWPoint& at)
{
    if (!destination || !rect || !position)
        return false;
    source = *rect;
    KWRect target{position->x, position->y, position->x + (rect->right - rect->left),
                  position->y + (rect->bottom - rect->top)};
    const KWRect bounds{0, 0, static_cast<Sint32>(destination->GetWidth()),
                        static_cast<Sint32>(destination->GetHeight())};
    if (!PXClipBlitRect(bounds, source, target, clip))
        return false;
    // Read after the cut, because trimming the left or top edge moves the starting point.
    at = {target.left, target.top};
    return true;
}

// The target has its own size here, so the cut has to keep source and target in proportion.
bool _EffectClip2x(cIKWBitmap* destination, const KWRect* mapRect, const KWRect* destinationRect,
                   const KWRect* clip, KWRect& source, KWRect& target)
{
    if (!destination || !mapRect || !destinationRect)
        return false;
    source = *mapRect;
    target = *destinationRect;
    if (!PXClipScaledBlitRect(static_cast<Sint32>(destination->GetWidth()),
                              static_cast<Sint32>(destination->GetHeight()), source, target, clip))
        return false;
    // The doubled forms write blocks of two by two, so an odd width or height gives up its last
    // column or row: a target 7 wide becomes 6.
    if ((target.right - target.left) % 2 != 0)
        --target.right;
    if ((target.bottom - target.top) % 2 != 0)
        --target.bottom;
    return true;
}

// Blends the source's unkeyed pixels over the destination, each with the weight weightOf gives
// it (false: the pixel is left out); the mask, when given, is locked after the destination.
template <typename tWeight>
bool _EffectBlendSource(cIKWBitmap* source, cIKWBitmap* destination, cIKWBitmap* mask,
                        const KWRect* rect, const KWPoint* position, tWeight weightOf)
{
    sEffectFrame frame;
    if (!rect || !position ||
        !(mask ? frame.Open({source, destination, mask}) : frame.Open({source, destination})))
        return false;
    const sEffectPlane& s = frame.planes[0];
    const sEffectPlane& d = frame.planes[1];
    const sEffectPlane& m = frame.planes[2];
    // The destination's format picks the blend. The source only has to be 16-bit, and its pixels
    // go in unconverted, so both are taken to share one channel layout.
    const tLerp lerp = _EffectLerp(d.code);
    // An unhandled format answers true with nothing drawn; false is left for missing arguments and
    // failed locks.
    if (!d.Is16() || !s.Is16() || !lerp)
        return true;
    const Sint32 key = _EffectKey(source);
    _EffectWalk(*rect, *position, d, [&](Sint32 x, Sint32 y, Uint8* out) {
        const Uint8* from = s.At(x, y);
        Uint32 weight = 0;
        // The order matters: the null test comes before the reads, and weightOf runs only for
        // pixels inside the source that don't match the key.
        if (!from || _EffectRead16(from) == key || !weightOf(m, x, y, _EffectRead16(from), weight))
            return;
        _EffectWrite16(out, lerp(_EffectRead16(from), _EffectRead16(out), weight));
    });
    return true;
}

// The light-map level of a map byte at the strength.
bool _EffectLevel(const sEffectPlane& map, Sint32 x, Sint32 y, Uint32 s31, Uint32& level)
{
    const Uint8* byte = map.At(x, y);
    if (!byte)
        return false;
    // The first index is capped, so a map byte of 200 reads the row for 31; s31 is already within
    // 0 to 31 from _EffectStrength.
    level = KW2DStrengthTable[std::min<Uint32>(*byte, 31)][s31];
    return level != kBlendNeutralLevel;
}

} // namespace

cKW2DBlendService::cKW2DBlendService()
    : cKWSystemService(kKW2DBlend_SystemServiceID, kBlendServicePriority)
{
}

// Answers null when memory runs out. The cast names one base because the class reaches cIKWUnknown
// both through the system service and through cIKW2DBlend, and a direct conversion would be
// ambiguous.
cIKWUnknown* cKW2DBlendService::Create()
{
    return static_cast<cIKWSystemService*>(new (std::nothrow) cKW2DBlendService);
}

// Answers for the blend interface itself and leaves other ids to the base. The cast to cIKW2DBlend
// matters, as that base can sit at a different address from the object's start.
bool cKW2DBlendService::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKW2DBlendIID)
        return cKWSystemService::QueryInterface(iid, out);
    *out = static_cast<cIKW2DBlend*>(this);
    // The reference belongs to the caller, who has to release it.
    AddRef();
    return true;
}

bool cKW2DBlendService::ClipBlitRects(cIKWBitmap* destination, KWRect* source,
                                      KWRect* destinationRect, const KWRect* clip)
{
    if (!destination || !source || !destinationRect)
        return false;
    // Right and bottom are exclusive, so the width and height serve directly as the bounds.
    const KWRect bounds{0, 0, static_cast<Sint32>(destination->GetWidth()),
                        static_cast<Sint32>(destination->GetHeight())};
    return PXClipBlitRect(bounds, *source, *destinationRect, clip);
}

bool cKW2DBlendService::Init(const cKWPixelFormat* format)
{
    return KW2DBuildBlendTables(format);
}

Uint32 cKW2DBlendService::GetAlphaLevels()
{
    return kBlendAlphaLevels;
}

cIKWBitmap* cKW2DBlendService::LoadAlphaMap(const char* path, Uint32 levels)
{
    return KW2DLoadAlphaMap(path, levels);
}

cIKWBitmap* cKW2DBlendService::LoadAlphaBitmap(const char* path)
{
    return KW2DLoadAlphaBitmap(path);
}

bool cKW2DBlendService::BlendMasked(cIKWBitmap* source, cIKWBitmap* destination,
                                    cIKWBitmap* mask, const KWRect* sourceRect,
                                    const KWPoint* position)
{
    // The mask byte is passed on as the weight without a clamp here. A pixel outside the mask is
    // left out; with a null mask that is every pixel, and the call still answers true.
    return _EffectBlendSource(source, destination, mask, sourceRect, position,
                              [](const sEffectPlane& m, Sint32 x, Sint32 y, Uint32, Uint32& w) {
                                  const Uint8* weight = m.At(x, y);
                                  w = weight ? *weight : 0;
                                  return weight != nullptr;
                              });
}

bool cKW2DBlendService::BlendConstant(cIKWBitmap* source, cIKWBitmap* destination,
                                      float opacity, const KWRect* sourceRect,
                                      const KWPoint* position)
{
    // Worked out once before the loop, since it is the same for each pixel.
    const Uint32 fixed = _EffectWeight(opacity);
    return _EffectBlendSource(source, destination, nullptr, sourceRect, position,
                              [fixed](const sEffectPlane&, Sint32, Sint32, Uint32, Uint32& w) {
                                  w = fixed;
                                  return true;
                              });
}

// Unlike BlendMasked, this fails on a null mask, because the frame always tries to lock it. No
// colour key is involved: the mask alone decides how far each pixel moves towards the colour.
bool cKW2DBlendService::FillMasked(Uint32 color, cIKWBitmap* destination, cIKWBitmap* mask,
                                   const KWRect* maskRect, const KWPoint* position)
{
    sEffectFrame frame;
    if (!maskRect || !position || !frame.Open({destination, mask}))
        return false;
    const sEffectPlane& d = frame.planes[0];
    const tLerp lerp = _EffectLerp(d.code);
    if (!d.Is16() || !lerp)
        return true;
    _EffectWalk(*maskRect, *position, d, [&](Sint32 x, Sint32 y, Uint8* out) {
        if (const Uint8* weight = frame.planes[1].At(x, y))
            _EffectWrite16(out, lerp(color, _EffectRead16(out), *weight));
    });
    return true;
}

// The pixel's whole 16-bit value is the index, so the table needs 65536 entries laid out for the
// destination's format. The format code isn't checked, only the size of 16 bits.
bool cKW2DBlendService::RemapMasked(cIKWBitmap* destination, cIKWBitmap* mask,
                                    const KWRect* maskRect, const KWPoint* position,
                                    const Uint16* table)
{
    sEffectFrame frame;
    if (!maskRect || !position || !table || !frame.Open({destination, mask}))
        return false;
    const sEffectPlane& d = frame.planes[0];
    if (!d.Is16())
        return true;
    _EffectWalk(*maskRect, *position, d, [&](Sint32 x, Sint32 y, Uint8* out) {
        const Uint8* weight = frame.planes[1].At(x, y);
        if (weight && *weight != 0)
            _EffectWrite16(out, table[_EffectRead16(out)]);
    });
    return true;
}

bool cKW2DBlendService::DarkenMasked(cIKWBitmap* destination, cIKWBitmap* mask,
                                     const KWRect* maskRect, const KWPoint* position)
{
    // The table is one of the shared ones, so the result depends on it having been built for the
    // destination's format.
    return RemapMasked(destination, mask, maskRect, position, KW2DHalfTable);
}

bool cKW2DBlendService::BrightenMasked(cIKWBitmap* destination, cIKWBitmap* mask,
                                       const KWRect* maskRect, const KWPoint* position)
{
    return RemapMasked(destination, mask, maskRect, position, KW2DDoubleTable);
}

bool cKW2DBlendService::ApplyLightMap(cIKWBitmap* destination, cIKWBitmap* map,
                                      const KWRect* mapRect, const KWPoint* position)
{
    // Strength 1 becomes 31 of 31.
    return ApplyLightMapScaled(destination, map, 1.0f, mapRect, position);
}

bool cKW2DBlendService::ApplyLightMapScaled(cIKWBitmap* destination, cIKWBitmap* map,
                                            float strength, const KWRect* mapRect,
                                            const KWPoint* position)
{
    sEffectFrame frame;
    if (!mapRect || !position || !frame.Open({destination, map}))
        return false;
    const sEffectPlane& d = frame.planes[0];
    const tScale scale = _EffectScale(d.code);
    if (!d.Is16() || !scale)
        return true;
    // Converted once outside the loop; _EffectLevel then uses it as the table's second index.
    const Uint32 s31 = _EffectStrength(strength);
    _EffectWalk(*mapRect, *position, d, [&](Sint32 x, Sint32 y, Uint8* out) {
        Uint32 level = 0;
        if (_EffectLevel(frame.planes[1], x, y, s31, level))
            _EffectWrite16(out, scale(_EffectRead16(out), level));
    });
    return true;
}

bool cKW2DBlendService::ApplyLightMap2x(cIKWBitmap* destination, cIKWBitmap* map,
                                        const KWRect* mapRect, const KWRect* destinationRect)
{
    return ApplyLightMapScaled2x(destination, map, 1.0f, mapRect, destinationRect);
}

// Walks the map and not the destination, so each level is looked up once and used for four pixels.
bool cKW2DBlendService::ApplyLightMapScaled2x(cIKWBitmap* destination, cIKWBitmap* map,
                                              float strength, const KWRect* mapRect,
                                              const KWRect* destinationRect)
{
    sEffectFrame frame;
    if (!mapRect || !destinationRect || !frame.Open({destination, map}))
        return false;
    const sEffectPlane& d = frame.planes[0];
    const tScale scale = _EffectScale(d.code);
    const Sint32 width = destinationRect->right - destinationRect->left;
    // The width must match the map's exactly, or nothing is drawn and the answer is true. The
    // height isn't compared: the rows come from the destination, and those beyond the map are
    // skipped.
    if (!d.Is16() || !scale || width != 2 * (mapRect->right - mapRect->left))
        return true;
    const Uint32 s31 = _EffectStrength(strength);
    // Halving drops an odd last row.
    const Sint32 rows = (destinationRect->bottom - destinationRect->top) / 2;
    for (Sint32 j = 0; j < rows; ++j)
        for (Sint32 i = 0; i < width / 2; ++i)
        {
            Uint32 level = 0;
            if (!_EffectLevel(frame.planes[1], mapRect->left + i, mapRect->top + j, s31, level))
                continue;
            // With a destination starting at x = 10, map column i = 1 fills columns 12 and 13.
            // Each of the four pixels is checked separately, so a block may lie partly outside the
            // bitmap.
            for (Sint32 by = 0; by < 2; ++by)
                for (Sint32 bx = 0; bx < 2; ++bx)
                    if (Uint8* out = d.At(destinationRect->left + 2 * i + bx,
                                          destinationRect->top + 2 * j + by))
                        _EffectWrite16(out, scale(_EffectRead16(out), level));
        }
    return true;
}

bool cKW2DBlendService::BlendSelfWeighted(cIKWBitmap* source, cIKWBitmap* destination,
                                          const KWRect* sourceRect, const KWPoint* position)
{
    // The source's blue is its own weight.
    return _EffectBlendSource(source, destination, nullptr, sourceRect, position,
                              [](const sEffectPlane&, Sint32, Sint32, Uint32 pixel, Uint32& w) {
                                  // Blue is the low five bits in both 5-5-5 and 5-6-5, so one mask
                                  // serves both: 0x7c0a gives the weight 10.
                                  w = pixel & 0x1f;
                                  return true;
                              });
}

// The third parameter has no name because it isn't used. The source must still be lockable, even
// when it has no colour key and its pixels aren't looked at.
bool cKW2DBlendService::StampShadow(cIKWBitmap* source, cIKWBitmap* destination, Uint32,
                                    const KWRect* sourceRect, const KWPoint* position)
{
    sEffectFrame frame;
    if (!sourceRect || !position || !frame.Open({source, destination}))
        return false;
    const sEffectPlane& s = frame.planes[0];
    const sEffectPlane& d = frame.planes[1];
    // The blend function is looked up only to test that the format is handled; nothing is blended
    // here.
    if (!d.Is16() || !_EffectLerp(d.code))
        return true;
    const Sint32 key = _EffectKey(source);
    _EffectWalk(*sourceRect, *position, d, [&](Sint32 x, Sint32 y, Uint8* out) {
        const Uint8* from = s.At(x, y);
        // Without a key the whole rectangle is set to zero. With one, only pixels that differ from
        // it are stamped, and a source that isn't 16-bit stamps nothing.
        if (key < 0 || (from && s.Is16() && _EffectRead16(from) != key))
            _EffectWrite16(out, 0);
    });
    return true;
}

// The clipped forms cut the rectangles, then run the unclipped form on what is left.

bool cKW2DBlendService::BlendMaskedClipped(cIKWBitmap* source, cIKWBitmap* destination,
                                           cIKWBitmap* mask, const KWRect* sourceRect,
                                           const KWPoint* position, const KWRect* clip)
{
    KWRect s;
    KWPoint at;
    // The && keeps the unclipped form from running, and so from locking anything, when the cut
    // leaves nothing. Only the destination bounds the cut; source pixels outside their bitmap are
    // skipped later, one by one.
    return _EffectClip(destination, sourceRect, position, clip, s, at) &&
           BlendMasked(source, destination, mask, &s, &at);
}

bool cKW2DBlendService::BlendConstantClipped(cIKWBitmap* source, cIKWBitmap* destination,
                                             float opacity, const KWRect* sourceRect,
                                             const KWPoint* position, const KWRect* clip)
{
    KWRect s;
    KWPoint at;
    return _EffectClip(destination, sourceRect, position, clip, s, at) &&
           BlendConstant(source, destination, opacity, &s, &at);
}

bool cKW2DBlendService::FillMaskedClipped(Uint32 color, cIKWBitmap* destination,
                                          cIKWBitmap* mask, const KWRect* maskRect,
                                          const KWPoint* position, const KWRect* clip)
{
    KWRect s;
    KWPoint at;
    // The mask rectangle takes the source's place in the cut, so mask and destination stay aligned
    // when the left or top edge is trimmed.
    return _EffectClip(destination, maskRect, position, clip, s, at) &&
           FillMasked(color, destination, mask, &s, &at);
}

bool cKW2DBlendService::RemapMaskedClipped(cIKWBitmap* destination, cIKWBitmap* mask,
                                           const KWRect* maskRect, const KWPoint* position,
                                           const Uint16* table, const KWRect* clip)
{
    KWRect s;
    KWPoint at;
    return _EffectClip(destination, maskRect, position, clip, s, at) &&
           RemapMasked(destination, mask, &s, &at, table);
}

bool cKW2DBlendService::DarkenMaskedClipped(cIKWBitmap* destination, cIKWBitmap* mask,
                                            const KWRect* maskRect, const KWPoint* position,
                                            const KWRect* clip)
{
    // Goes straight to the clipped remap, so the rectangles are cut once and the table is the same
    // as in DarkenMasked.
    return RemapMaskedClipped(destination, mask, maskRect, position, KW2DHalfTable, clip);
}

bool cKW2DBlendService::BrightenMaskedClipped(cIKWBitmap* destination, cIKWBitmap* mask,
                                              const KWRect* maskRect, const KWPoint* position,
                                              const KWRect* clip)
{
    return RemapMaskedClipped(destination, mask, maskRect, position, KW2DDoubleTable, clip);
}

bool cKW2DBlendService::ApplyLightMapClipped(cIKWBitmap* destination, cIKWBitmap* map,
                                             const KWRect* mapRect, const KWPoint* position,
                                             const KWRect* clip)
{
    return ApplyLightMapScaledClipped(destination, map, 1.0f, mapRect, position, clip);
}

bool cKW2DBlendService::ApplyLightMapScaledClipped(cIKWBitmap* destination, cIKWBitmap* map,
                                                   float strength, const KWRect* mapRect,
                                                   const KWPoint* position, const KWRect* clip)
{
    KWRect s;
    KWPoint at;
    // The strength is passed on unchanged and converted only in the unclipped form.
    return _EffectClip(destination, mapRect, position, clip, s, at) &&
           ApplyLightMapScaled(destination, map, strength, &s, &at);
}

bool cKW2DBlendService::ApplyLightMap2xClipped(cIKWBitmap* destination, cIKWBitmap* map,
                                               const KWRect* mapRect,
                                               const KWRect* destinationRect, const KWRect* clip)
{
    return ApplyLightMapScaled2xClipped(destination, map, 1.0f, mapRect, destinationRect, clip);
}

bool cKW2DBlendService::ApplyLightMapScaled2xClipped(cIKWBitmap* destination, cIKWBitmap* map,
                                                     float strength, const KWRect* mapRect,
                                                     const KWRect* destinationRect,
                                                     const KWRect* clip)
{
    KWRect s;
    KWRect target;
    // Has its own cut because the target is a rectangle and not a point, and its sides must be
    // even before the doubled form sees them.
    return _EffectClip2x(destination, mapRect, destinationRect, clip, s, target) &&
           ApplyLightMapScaled2x(destination, map, strength, &s, &target);
}

bool cKW2DBlendService::BlendSelfWeightedClipped(cIKWBitmap* source, cIKWBitmap* destination,
                                                 const KWRect* sourceRect,
                                                 const KWPoint* position, const KWRect* clip)
{
    KWRect s;
    KWPoint at;
    return _EffectClip(destination, sourceRect, position, clip, s, at) &&
           BlendSelfWeighted(source, destination, &s, &at);
}

bool cKW2DBlendService::StampShadowClipped(cIKWBitmap* source, cIKWBitmap* destination,
                                           Uint32 reserved, const KWRect* sourceRect,
                                           const KWPoint* position, const KWRect* clip)
{
    KWRect s;
    KWPoint at;
    // The reserved value is only handed through to keep the two signatures alike.
    return _EffectClip(destination, sourceRect, position, clip, s, at) &&
           StampShadow(source, destination, reserved, &s, &at);
}
