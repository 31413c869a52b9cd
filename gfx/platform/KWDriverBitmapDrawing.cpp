/*
 * Puts bitmap rectangles on the screen through a graphics driver and sets the flat,
 * pixel-addressed state for doing so. A draw first maps the bitmap's pixel format to the driver's
 * terms, then asks the current display mode which way to go. With direct copies allowed, the
 * pixels go straight from the bitmap's memory. Otherwise the bitmap's companion tiled texture is
 * brought up to date, and each of its tiles is drawn as a batch of quads clipped to the source
 * rectangle. The quad path relies on the projection from KWSet2DRenderState, or an equal one, for
 * its pixel coordinates, since it sets no matrices but the texture matrix.
 */
#include "gfx/platform/KWDriverBitmapDrawing.h"

#include "framework/KWSystemServices.h"
#include "gfx/2d/cIKW2DGraphicsService.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/2d/cIKWBitmapTint.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/cIKWTextureTileList.h"
#include "gfx/platform/cKWTiledTexture.h"
#include "resdb/cKWPixelFormat.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <vector>

namespace
{

struct sBitmapVertex
{
    float x, y, z;
    Uint32 color;
    float u, v;
};
// The driver is given the raw address of an array of these, so padding would shift every vertex
// after the first.
static_assert(sizeof(sBitmapVertex) == 24);

// Describes sBitmapVertex to the driver; the two have to change together.
constexpr Sint32 kBitmapVertexFormat = 10;

// Texturing on unit 0 only, with an identity texture matrix.
void _UseTextureUnitZero(cIKWGDriver* driver)
{
    // Unit 1 is dealt with first so that unit 0 is the active one on return, for the texture calls
    // that follow.
    driver->ActiveTexture(1);
    driver->Disable(kKWGDriverCap_Texture);
    driver->ActiveTexture(0);
    driver->Enable(kKWGDriverCap_Texture);
    driver->SetTextureMatrix(nullptr, 0, 0, 0);
}

bool _IsReady(cIKWGDriver* driver)
{
    return driver && driver->IsReady();
}

// Direct copies into the back buffer; the caller has checked that the mode allows them.
void _CopyDirect(cIKWGDriver* driver, cIKWBitmap* bitmap, const KWDriverPixelLayout& layout,
                 const KWRect& source, const KWRect& destination, bool stretchAllowed)
{
    const Uint32 pitch = bitmap->GetPitch();
    // Address of the rectangle's first pixel: with pitch 256 and 2 bytes per pixel, left 10 and
    // top 2 give offset 532. Nothing is clipped here, so the source must lie within the bitmap.
    const Uint8* pixels = static_cast<const Uint8*>(bitmap->GetBits()) +
                          static_cast<size_t>(source.top) * pitch +
                          static_cast<size_t>(source.left) * layout.bytesPerPixel;
    Uint32 key = 0;
    const bool keyed = bitmap->HasColorKey() && bitmap->GetColorKey(key);
    const Sint32 sourceW = source.right - source.left;
    const Sint32 sourceH = source.bottom - source.top;
    const Sint32 destinationW = destination.right - destination.left;
    const Sint32 destinationH = destination.bottom - destination.top;
    const bool sameSize = sourceW == destinationW && sourceH == destinationH;
    // Nothing is drawn then, though KWDrawBitmapThroughDriver still answers true.
    if (!sameSize && !stretchAllowed)
        return;
    // The row length counts pixels, not bytes: pitch 256 at 4 bytes per pixel is 64. It lets a
    // narrow rectangle step over whole bitmap rows.
    driver->PixelStorei(kKWGDriverUnpackRowLength, static_cast<Sint32>(pitch / layout.bytesPerPixel));
    if (sameSize && !layout.alpha)
        driver->DrawPixels(destination.left, destination.top, sourceW, sourceH, layout.layout,
                           layout.type, pixels, keyed, &key);
    else if (sameSize)
        driver->DrawPixelsWithColor2(destination.left, destination.top, sourceW, sourceH,
                                     layout.layout, layout.type, pixels, keyed, &key, 0xffffffff);
    else if (!layout.alpha)
        driver->DrawPixelsScaled(destination.left, destination.top, destinationW, destinationH,
                                 sourceW, sourceH, layout.layout, layout.type, pixels, keyed, &key);
    else
        driver->DrawPixelsScaledWithColor2(destination.left, destination.top, destinationW,
                                           destinationH, sourceW, sourceH, layout.layout,
                                           layout.type, pixels, keyed, &key, 0xffffffff);
    // The row length is driver state and would otherwise carry over to later pixel transfers.
    driver->PixelStorei(kKWGDriverUnpackRowLength, 0);
}

// The bitmap's tiled texture, made and given the bitmap when it has none.
cKWRefPtr<cIKWTiledTexture> _TiledTextureOf(cIKWBitmap* bitmap)
{
    cKWRefPtr<cIKWTiledTexture> tiled;
    cIKWTiledTexture* raw = nullptr;
    if (cIKWUnknown* companion = bitmap->GetCompanion();
        companion && KWQuery(companion, kKWTiledTextureIID, &raw))
    {
        // Attach takes over the reference that the query added.
        tiled.Attach(raw);
        return tiled;
    }
    // Reached also when the bitmap has a companion that does not answer as a tiled texture.
    tiled = new cKWTiledTexture;
    // The bitmap keeps it as its companion, which hands it the bitmap.
    if (!bitmap->SetCompanion(tiled.get()))
        tiled->SetSource(bitmap);
    return tiled;
}

} // namespace

bool KWGetDriverPixelLayout(Uint32 formatCode, KWDriverPixelLayout& out)
{
    switch (formatCode)
    {
        case kKWPixelFormat_A8:
            out = {kKWGDriverPixelFormat_Luminance, kKWGDriverType_UnsignedByte, 1, true};
            return true;
        // Shares the driver format of A1R5G5B5; only the alpha flag differs, and it keeps the top
        // bit from being used for testing or blending.
        case kKWPixelFormat_X1R5G5B5:
            out = {kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedShort1555Rev, 2, false};
            return true;
        case kKWPixelFormat_A1R5G5B5:
            out = {kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedShort1555Rev, 2, true};
            return true;
        case kKWPixelFormat_A4R4G4B4:
            out = {kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedShort4444Rev, 2, true};
            return true;
        // Held in 32 bits: read as blue, green, red and an ignored fourth byte.
        case kKWPixelFormat_X8R8G8B8:
            out = {kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedByte, 4, false};
            return true;
        case kKWPixelFormat_A8R8G8B8:
            out = {kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedByte, 4, true};
            return true;
        default:
            // out stays as it was, so callers must check the answer before reading it.
            return false;
    }
}

void KWSet2DRenderState(cIKWGDriver* driver)
{
    if (!_IsReady(driver))
        return;
    _UseTextureUnitZero(driver);
    driver->SetTexCoordIndex(0);
    driver->Disable(kKWGDriverCap_StencilTest);
    driver->Enable(kKWGDriverCap_DepthTest);
    driver->Disable(kKWGDriverCap_DepthTest);
    driver->Disable(kKWGDriverCap_AlphaTest);
    driver->Disable(kKWGDriverCap_Blend);
    driver->Disable(kKWGDriverCap_CullFace);
    driver->Disable(kKWGDriverCap_Fog);
    driver->SetMaterialAlpha(1.0f);
    driver->SetAmbientColor(1.0f, 1.0f, 1.0f);
    driver->DepthMask(false);
    driver->ColorMask(true);
    driver->ColorMaterial(true, true);
    driver->PolygonOffset(0);
    // Reset before it is read, so that the projection is built from the viewport that will be in
    // force.
    driver->ResetViewport();
    Sint32 viewport[4] = {};
    driver->GetViewport(viewport);
    // The four values are read as left, top, right and bottom, not as an origin and a size.
    const float width = static_cast<float>(viewport[2] - viewport[0]);
    const float height = static_cast<float>(viewport[3] - viewport[1]);
    // Column by column, this maps pixel (0, 0) to the top left corner (-1, 1) and (width, height)
    // to (1, -1). At 800 by 600, pixel (400, 300) lands on (0, 0). The z scale stays 0, so every
    // vertex gets depth 0.5. An empty viewport gives a scale of 0 instead of a division by zero.
    float projection[16] = {};
    projection[0] = width > 0 ? 2.0f / width : 0.0f;
    projection[5] = height > 0 ? -2.0f / height : 0.0f;
    projection[12] = -1.0f;
    projection[13] = 1.0f;
    projection[14] = 0.5f;
    projection[15] = 1.0f;
    driver->MatrixMode(kKWGDriverMatrix_Projection);
    driver->LoadMatrixf(projection);
    driver->MatrixMode(kKWGDriverMatrix_ModelView);
    driver->LoadIdentity();
}

bool KWDrawBitmapThroughDriver(cIKWGDriver* driver, cIKWBitmap* bitmap, const KWRect& source,
                               const KWRect& destination, bool alphaTestOnly, float alphaReference)
{
    if (!_IsReady(driver) || !bitmap)
        return false;
    // The display bitmap has no pixels: what was drawn onto it is on the screen already.
    if (!bitmap->GetBits())
        return true;
    // Opaque white, in the order red, green, blue, alpha; it stands when the bitmap has no tint
    // interface.
    Uint8 tint[4] = {255, 255, 255, 255};
    bool tinted = false;
    cIKWBitmapTint* tintFace = nullptr;
    if (KWQuery(bitmap, kKWBitmapTintIID, &tintFace))
    {
        tinted = tintFace->GetTint(tint[0], tint[1], tint[2], tint[3]);
        tintFace->Release();
    }
    cKWPixelFormat format;
    bitmap->GetPixelFormat(&format);
    KWDriverPixelLayout layout;
    // Decided before any driver state is touched, so a refused format leaves the driver as it was.
    if (!KWGetDriverPixelLayout(format.code, layout))
        return false;

    GDriverDisplayMode mode;
    driver->GetCurrentDisplayMode(&mode);
    // This path uses neither the tint nor the alpha arguments, and does not ask the driver for
    // errors.
    if (mode.directCopy)
    {
        _CopyDirect(driver, bitmap, layout, source, destination, mode.directStretch != 0);
        return true;
    }

    const cKWRefPtr<cIKWTiledTexture> tiled = _TiledTextureOf(bitmap);
    cIKWTextureTileList* tiles = nullptr;
    // Without a tile list nothing is drawn, and the answer depends on the driver's error state
    // alone.
    if (!tiled || !KWQuery(tiled.get(), kKWTextureTileListIID, &tiles))
        return driver->GetError() == 0;
    cKWRefPtr<cIKWTextureTileList> heldTiles;
    heldTiles.Attach(tiles);

    _UseTextureUnitZero(driver);
    const Sint32 sourceW = source.right - source.left;
    const Sint32 sourceH = source.bottom - source.top;
    const Sint32 destinationW = destination.right - destination.left;
    const Sint32 destinationH = destination.bottom - destination.top;
    const bool stretched = sourceW != destinationW || sourceH != destinationH;
    // An empty source side keeps scale 1 and avoids a division by zero; 64 pixels onto 128 give 2.
    const float scaleX = stretched && sourceW ? float(destinationW) / float(sourceW) : 1.0f;
    const float scaleY = stretched && sourceH ? float(destinationH) / float(sourceH) : 1.0f;
    // Modulate multiplies the texels by the vertex colour; Replace ignores that colour.
    driver->TexEnvi(kKWGDriverTextureEnv, kKWGDriverTextureEnvMode,
                    tinted ? kKWGDriverEnvMode_Modulate : kKWGDriverEnvMode_Replace);
    // The bitmap covers whatever the depth buffer holds and leaves its contents unchanged.
    driver->DepthMask(false);
    driver->DepthFunc(kKWGDriverCompare_Always);
    if (layout.alpha)
    {
        driver->Enable(kKWGDriverCap_AlphaTest);
        driver->AlphaFunc(kKWGDriverCompare_Greater, alphaReference);
        // With alphaTestOnly the blend switch is not touched, so it stays as the caller left it;
        // KWSet2DRenderState turns it off.
        if (!alphaTestOnly)
        {
            driver->Enable(kKWGDriverCap_Blend);
            driver->BlendFunc(kKWGDriverBlend_SrcAlpha, kKWGDriverBlend_OneMinusSrcAlpha);
        }
    }
    else
    {
        driver->Disable(kKWGDriverCap_AlphaTest);
        driver->Disable(kKWGDriverCap_Blend);
    }
    // An unscaled copy maps texels one to one onto pixels and needs no smoothing.
    const Uint32 filter = stretched ? kKWGDriverTextureValue_Linear : kKWGDriverTextureValue_Nearest;

    cIKW2DGraphicsService* service =
        KWGetCachedService<cIKW2DGraphicsService, kKW2DGraphics_SystemServiceID,
                           kKW2DGraphicsServiceIID>();
    // Runs before the tiles are read, so that the record counts, textures and records below are
    // fetched after the update.
    tiled->Update(service ? service->GetFrameCount() : 0);
    // Both buffers are sized once for the fullest tile and reused for each; the minimum of 1 keeps
    // them from being empty.
    const Uint32 quadsPerTile = std::max<Uint32>(tiles->GetMaxRecordsPerTile(), 1);
    std::vector<sBitmapVertex> vertices(quadsPerTile * 4);
    std::vector<Uint16> indices(quadsPerTile * 6);
    // The indices are the same for every tile: two triangles per quad sharing a diagonal, 0 1 2
    // and 0 2 3, then 4 5 6 and 4 6 7.
    for (Uint32 q = 0; q < quadsPerTile; ++q)
    {
        const Uint16 base = static_cast<Uint16>(q * 4);
        const Uint16 quad[6] = {base, Uint16(base + 1), Uint16(base + 2),
                                base, Uint16(base + 2), Uint16(base + 3)};
        std::copy(quad, quad + 6, indices.begin() + q * 6);
    }
    // Packed with alpha in the top byte, then red, green and blue: tint 255, 128, 0, 255 becomes
    // 0xffff8000.
    const Uint32 color = tinted ? (Uint32(tint[3]) << 24 | Uint32(tint[0]) << 16 |
                                   Uint32(tint[1]) << 8 | tint[2])
                                : 0xffffffff;
    // Set once for all tiles: the vector is never resized after this, so its address holds while
    // the loop refills it.
    driver->SetVertexArray(kBitmapVertexFormat, 0, vertices.data());

    // Half a texel in from each side keeps linear sampling inside the record's texels.
    const float inset = stretched ? 0.5f : 0.0f;
    for (Uint32 t = 0; t < tiles->GetTileCount(); ++t)
    {
        Uint32 texture = 0;
        Uint32 size[2] = {};
        const KWTileCopyRecord* records = nullptr;
        Uint32 count = 0;
        // A zero size is skipped because the texture coordinates are divided by it.
        if (!tiles->GetTile(t, &texture, size, &records, &count) || size[0] == 0 || size[1] == 0)
            continue;
        driver->BindTextureToUnit(texture, 0);
        // Filters and wrapping belong to the bound texture in some drivers: set them per tile.
        driver->TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_MinFilter, filter);
        driver->TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_MagFilter, filter);
        driver->TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_WrapS,
                              kKWGDriverTextureValue_Clamp);
        driver->TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_WrapT,
                              kKWGDriverTextureValue_Clamp);
        Uint32 quads = 0;
        for (Uint32 r = 0; r < count && quads < quadsPerTile; ++r)
        {
            const KWTileCopyRecord& record = records[r];
            // The part of this record inside the source rectangle, in bitmap pixels with right and
            // bottom exclusive.
            const KWRect area{std::max(record.sourceX, source.left),
                              std::max(record.sourceY, source.top),
                              std::min(record.sourceX + record.width, source.right),
                              std::min(record.sourceY + record.height, source.bottom)};
            if (area.left >= area.right || area.top >= area.bottom)
                continue;
            const float w = float(area.right - area.left);
            const float h = float(area.bottom - area.top);
            // Texel position in the tile: the record's place there plus the offset into the
            // record. A record from bitmap x 256 placed at 0, with the source starting at 300,
            // gives 44, or 44.5 when stretched.
            const float u0 = float(record.destinationX + area.left - record.sourceX) + inset;
            const float v0 = float(record.destinationY + area.top - record.sourceY) + inset;
            // u0 is already moved in by one inset, so the width loses two: 44.5 with w 64 ends at
            // 107.5.
            const float u1 = u0 + w - 2 * inset;
            const float v1 = v0 + h - 2 * inset;
            // Placed relative to the source corner, so that quads of neighbouring records meet:
            // the right edge of one is the left edge of the next.
            const float x0 = float(area.left - source.left) * scaleX + float(destination.left);
            const float y0 = float(area.top - source.top) * scaleY + float(destination.top);
            const float x1 = x0 + w * scaleX;
            const float y1 = y0 + h * scaleY;
            const float tw = float(size[0]);
            const float th = float(size[1]);
            sBitmapVertex* quad = &vertices[quads * 4];
            // Corners run top left, bottom left, bottom right, top right, the order the index
            // pattern expects.
            quad[0] = {x0, y0, 0, color, u0 / tw, v0 / th};
            quad[1] = {x0, y1, 0, color, u0 / tw, v1 / th};
            quad[2] = {x1, y1, 0, color, u1 / tw, v1 / th};
            quad[3] = {x1, y0, 0, color, u1 / tw, v0 / th};
            ++quads;
        }
        if (quads > 0)
            driver->DrawElements(kKWGDriverPrimitive_Triangles, static_cast<Sint32>(quads * 6),
                                 kKWGDriverType_UnsignedShort, indices.data());
    }
    // Only the alpha test and a tint's environment mode are put back; the depth settings, blending
    // and texture bindings stay as set above.
    driver->Disable(kKWGDriverCap_AlphaTest);
    if (tinted)
        driver->TexEnvi(kKWGDriverTextureEnv, kKWGDriverTextureEnvMode, kKWGDriverEnvMode_Replace);
    return driver->GetError() == 0;
}
