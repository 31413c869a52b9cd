/*
 * Draws glyph quads either through the font engine's own renderer or from an atlas bitmap through
 * a draw context. BeginDraw chooses the path by whether the surface's pixels can be reached, and
 * DrawGlyphs and EndDraw follow that choice. On the atlas path a table per font maps characters to
 * atlas positions, glyphs are uploaded when first needed, and quads are drawn in batches. The
 * tables are dropped whenever the atlas is replaced or started over, since their positions would
 * then point at other pixels.
 */
#include "gfx/2d/cKWTextRenderer.h"

#include "framework/cIKWCOM.h"
#include "gfx/2d/KWPixelFormats.h"
#include "gfx/2d/cIKWContextBitmap.h"
#include "gfx/platform/cIKWGraphicSystem.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{

constexpr std::size_t kTextBatchSize = 64;
constexpr std::size_t kTextBuckets = 100;
constexpr Uint32 kTextAtlasFormat = kKWPixelFormat_A4R4G4B4;
// The atlas is drawn blended by its alpha and modulated by the text colour.
constexpr Sint32 kTextBlendMode = 2;

} // namespace

cKWTextRenderer::cKWTextRenderer() : mFonts(kTextBuckets)
{
    // The font engine's own renderer draws into bitmaps whose pixels the context can reach.
    if (cIKWCOM* com = KWGetCOM())
        com->GetClassObject(kKWCLSIDGlyphRenderer, kKWIIDGlyphRenderer, mpNative.AsPPVoid());
}

cIKWUnknown* cKWTextRenderer::Create()
{
    return static_cast<cIKWGlyphRenderer*>(new (std::nothrow) cKWTextRenderer);
}

bool cKWTextRenderer::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKWIIDGlyphRenderer)
        return false;
    *out = static_cast<cIKWGlyphRenderer*>(this);
    AddRef();
    return true;
}

Uint32 cKWTextRenderer::AddRef()
{
    return ++mRefCount;
}

Uint32 cKWTextRenderer::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

bool cKWTextRenderer::Detach(cIKWFont* font)
{
    const auto it = mFonts.find(font);
    if (it == mFonts.end())
        return true;
    // mpCurrentGlyphs points into the map's own value and would dangle after the erase. The font's
    // glyphs keep their room in the atlas until it is next started over.
    if (&it->second == mpCurrentGlyphs)
        mpCurrentGlyphs = nullptr;
    mFonts.erase(it);
    return true;
}

bool cKWTextRenderer::BeginDraw(cIKWFont* font, cIKWBitmap* surface, Uint32 mode)
{
    // Pass-through is the default, so a surface without the context-bitmap interface falls through
    // to the font engine at the end.
    mbPassThrough = true;
    mPassThroughOffset = {};
    mpContext.Reset();
    cKWRefPtr<cIKWContextBitmap> contextBitmap;
    if (KWQuery(surface, kKWContextBitmapIID, contextBitmap.AsOutParam()))
    {
        cIKW2DDrawContext* context = contextBitmap->BeginDraw();
        KWSurfaceDesc desc;
        if (!context || (context->GetTargetDesc(desc, false) && desc.pixels))
        {
            // The renderer shows the pixels: the font engine writes them itself, in the wrapped
            // bitmap's coordinates.
            if (context)
                context->GetOrigin(mPassThroughOffset);
            // Balances the lock taken by BeginDraw before the font engine starts on the surface.
            contextBitmap->EndDraw();
        }
        else
        {
            // The context bitmap stays locked until EndDraw.
            context->ReleaseTargetDesc();
            mpContext = context;
            mbPassThrough = false;
            // Made on first use. If that failed, the next BeginDraw on this path tries again.
            if (!mpAtlas)
                _CreateAtlas();
            mpCurrentGlyphs = &_GlyphTable(font);
            return true;
        }
    }
    return mpNative && mpNative->BeginDraw(font, surface, mode);
}

bool cKWTextRenderer::EndDraw(cIKWFont* font, cIKWBitmap* surface, Uint32 mode)
{
    if (mbPassThrough)
        return mpNative && mpNative->EndDraw(font, surface, mode);
    mpCurrentGlyphs = nullptr;
    mpContext.Reset();
    // The context bitmap was not kept, so the caller must pass the same surface again for the lock
    // left open by BeginDraw to be released.
    cKWRefPtr<cIKWContextBitmap> contextBitmap;
    if (KWQuery(surface, kKWContextBitmapIID, contextBitmap.AsOutParam()))
        contextBitmap->EndDraw();
    return true;
}

bool cKWTextRenderer::DrawGlyphs(cIKWFont* font, cIKWBitmap* surface, const GlyphQuad* quads,
                                 Uint32 count, Uint32 mode, const Uint32* colors,
                                 const KWRect* clip)
{
    if (!quads && count != 0)
        return false;
    if (mbPassThrough)
    {
        if (!mpNative)
            return false;
        const KWPoint offset = mPassThroughOffset;
        if (offset.x == 0 && offset.y == 0)
            return mpNative->DrawGlyphs(font, surface, quads, count, mode, colors, clip);
        const auto move = [offset](KWRect& rect)
        {
            rect.left += offset.x;
            rect.right += offset.x;
            rect.top += offset.y;
            rect.bottom += offset.y;
        };
        // The caller's quads are const, so a copy is moved. With an offset of (10, 20), a quad
        // whose left and top are 5 and 5 goes to 15 and 25; the clip moves along, or it would cut
        // at the wrong place.
        mMoved.assign(quads, quads + count);
        for (GlyphQuad& quad : mMoved)
            move(quad.rect);
        KWRect movedClip;
        if (clip)
        {
            movedClip = *clip;
            move(movedClip);
        }
        return mpNative->DrawGlyphs(font, surface, mMoved.data(), count, mode, colors,
                                    clip ? &movedClip : nullptr);
    }
    if (!mpContext)
        return false;
    mpContext->SetColor(_DrawColor(surface, colors));
    mpContext->PushState();
    if (clip)
        mpContext->ClipToRect(*clip);
    // The blend mode and modulation are put back to 0 and false before the pops below, so they do
    // not stay on for later bitmaps.
    mpContext->PushRenderState();
    mpContext->SetBlendMode(kTextBlendMode);
    mpContext->SetModulate(true);
    _DrawFromAtlas(font, quads, count);
    mpContext->SetBlendMode(0);
    mpContext->SetModulate(false);
    mpContext->PopRenderState();
    mpContext->PopState();
    return true;
}

void cKWTextRenderer::SetAtlasSize(Uint32 width, Uint32 height)
{
    mAtlasWidth = width;
    mAtlasHeight = height;
    _CreateAtlas();
}

void cKWTextRenderer::_CreateAtlas()
{
    mpAtlas.Reset();
    cKWRefPtr<cIKWBitmap> atlas;
    cIKWCOM* com = KWGetCOM();
    if (com && com->GetClassObject(kKWBitmapCID, kKWBitmapIID, atlas.AsPPVoid()) &&
        atlas->Create(mAtlasWidth, mAtlasHeight, cKWPixelFormat(kTextAtlasFormat)))
    {
        mpAtlas = atlas;
        cKWPixelFormat format;
        atlas->GetPixelFormat(format);
        // One white pixel value for each coverage, which becomes its alpha: in A4R4G4B4, 0 gives
        // 0x0fff and 255 gives 0xffff. White lets the modulation supply the text colour, so one
        // atlas serves every colour. The format is read back from the atlas because its pixels are
        // what the ramp is copied into.
        for (Uint32 coverage = 0; coverage < 256; ++coverage)
            mCoverageRamp[coverage] =
                KWMakeColorA(format.code, 255, 255, 255, static_cast<Uint8>(coverage));
    }
    // Done even when no atlas could be made: packing starts at the top left, and positions in the
    // old atlas are forgotten.
    mPackX = mPackY = mRowHeight = 0;
    _DropGlyphTables();
}

void cKWTextRenderer::_DropGlyphTables()
{
    mFonts.clear();
    mpCurrentGlyphs = nullptr;
}

cKWTextRenderer::tGlyphTable& cKWTextRenderer::_GlyphTable(const cIKWFont* font)
{
    // The table is built only when the font has none yet; otherwise the existing one is returned
    // with its glyphs.
    return mFonts.try_emplace(font, kTextBuckets).first->second;
}

cKWTextRenderer::eUpload cKWTextRenderer::_UploadGlyph(const cIKWFont* font,
                                                       const GlyphQuad& quad, bool allowFlush,
                                                       KWPoint& at)
{
    // A glyph larger than the whole atlas would not fit even after emptying it, so it is reported
    // apart from kNoRoom, and the caller drops it instead of trying again.
    if (!mpAtlas || quad.width > mAtlasWidth || quad.height > mAtlasHeight)
        return eUpload::kNever;
    const Sint64 width = quad.width, height = quad.height;
    const Sint64 atlasWidth = mAtlasWidth, atlasHeight = mAtlasHeight;
    // Worked on in locals, so a return with kNoRoom leaves the packing position as it was. The
    // 64-bit sums cannot overflow.
    Sint64 x = mPackX, y = mPackY, rowHeight = mRowHeight;
    // Glyphs fill rows from left to right, each row as high as its tallest glyph. In an atlas 256
    // wide, at x 250 and y 0 with a row height of 12, a glyph 10 wide goes to (0, 12) and the next
    // one starts at x 10.
    if (x + width > atlasWidth || y + height > atlasHeight)
    {
        x = 0;
        y += rowHeight;
        rowHeight = 0;
        if (y + height > atlasHeight)
        {
            if (!allowFlush)
                return eUpload::kNoRoom;
            y = 0;
            // The new glyphs will overwrite the old pixels from the top, so every font's positions
            // have to go, not just this font's.
            _DropGlyphTables();
        }
    }
    mPackX = static_cast<Sint32>(x + width);
    mPackY = static_cast<Sint32>(y);
    mRowHeight = static_cast<Sint32>(std::max(rowHeight, height));
    at = {static_cast<Sint32>(x), static_cast<Sint32>(y)};
    // Fetched again because dropping the tables has cleared the pointer. The entry is keyed by
    // character alone within the font, so later quads with that character reuse these pixels
    // without looking at their own bits.
    mpCurrentGlyphs = &_GlyphTable(font);
    (*mpCurrentGlyphs)[quad.character] = at;
    _WriteGlyph(quad, at);
    return eUpload::kPlaced;
}

void cKWTextRenderer::_WriteGlyph(const GlyphQuad& quad, const KWPoint& at)
{
    if (!quad.bits || !mpAtlas->Lock(kKWBitmapLockRenderTarget))
        return;
    auto* pixels = static_cast<Uint8*>(mpAtlas->GetBits());
    const std::size_t pitch = mpAtlas->GetPitch();
    const Uint32 bytes = mpAtlas->GetBytesPerPixel();
    if (pixels && bytes >= 1 && bytes <= 4)
        for (Uint32 row = 0; row < quad.height; ++row)
        {
            const Uint8* coverage = quad.bits + static_cast<std::size_t>(row) * quad.pitch;
            // With 2 bytes per pixel, a pitch of 512 and a glyph at (10, 12), row 1 starts at 13 *
            // 512 + 20 = 6676.
            Uint8* out = pixels + (static_cast<std::size_t>(at.y) + row) * pitch +
                         static_cast<std::size_t>(at.x) * bytes;
            for (Uint32 column = 0; column < quad.width; ++column, out += bytes)
                std::memcpy(out, &mCoverageRamp[coverage[column]], bytes);
        }
    mpAtlas->Unlock(kKWBitmapLockRenderTarget);
}

Uint32 cKWTextRenderer::_DrawColor(cIKWBitmap* surface, const Uint32* colors) const
{
    // The colour is a pixel of the display; without a display the surface's own format reads it.
    Uint8 red = 0, green = 0, blue = 0;
    // Only the first colour is read, and it applies to the whole call. Without colours, or when
    // neither the display nor the surface can split the value, the text is opaque black.
    if (colors)
    {
        cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
        if (!(system && system->SplitDisplayColor(*colors, red, green, blue)) && surface)
            surface->SplitColor(*colors, red, green, blue);
    }
    return 0xff000000 | (red << 16) | (green << 8) | blue;
}

void cKWTextRenderer::_DrawFromAtlas(const cIKWFont* font, const GlyphQuad* quads, Uint32 count)
{
    mPending.clear();
    for (Uint32 i = 0; i < count; ++i)
        mPending.push_back(quads + i);
    // A pass draws what the atlas holds; an empty pass allows uploads, and a second one lets an
    // upload empty a full atlas.
    bool upload = false, flush = false;
    // For a cached B and a missing A, the first pass draws B, the second finds nothing and turns
    // uploads on, and the third uploads and draws A. Quads can therefore be drawn in another order
    // than given.
    while (!mPending.empty())
    {
        mBatch.clear();
        std::size_t kept = 0;
        for (const GlyphQuad* quad : mPending)
        {
            // Once the batch is full, the remaining quads are kept for the next pass: 100 cached
            // glyphs are drawn as 64 and then 36.
            if (mBatch.size() < kTextBatchSize)
            {
                if (!mpCurrentGlyphs)
                    mpCurrentGlyphs = &_GlyphTable(font);
                KWPoint at;
                eUpload result = eUpload::kNoRoom;
                const auto found = mpCurrentGlyphs->find(quad->character);
                if (found != mpCurrentGlyphs->end())
                {
                    at = found->second;
                    result = eUpload::kPlaced;
                }
                else if (upload)
                    result = _UploadGlyph(font, *quad, flush, at);
                if (result == eUpload::kPlaced)
                {
                    mBatch.emplace_back(quad, at);
                    // Only the first glyph placed in a pass may empty the atlas. A later one doing
                    // so would overwrite pixels that quads already in the batch still refer to.
                    flush = false;
                    continue;
                }
                // Dropped from the pending list without being drawn, since keeping it would make
                // the loop run forever.
                if (result == eUpload::kNever)
                    continue;
            }
            // Compacts the list in place: kept never passes the quad being read, so no unread
            // entry is overwritten.
            mPending[kept++] = quad;
        }
        mPending.resize(kept);
        if (mBatch.empty())
        {
            // Reached when even uploading placed nothing, so the atlas is full. With flush set,
            // the next pass is sure to place a glyph, and the loop moves on.
            if (upload)
                flush = true;
            upload = true;
            continue;
        }
        upload = flush = false;
        for (const auto& [quad, at] : mBatch)
        {
            const KWRect& to = quad->rect;
            // The size comes from the quad's rectangle, so nothing is scaled: a glyph at (10, 12)
            // with a target 8 wide and 10 high is read from (10, 12) to (18, 22).
            const KWRect from{at.x, at.y, at.x + (to.right - to.left),
                              at.y + (to.bottom - to.top)};
            mpContext->DrawBitmap(mpAtlas, from, to);
        }
    }
}
