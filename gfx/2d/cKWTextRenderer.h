#pragma once

#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/cIKWGlyphRenderer.h"
#include "util/cKWRefPtr.h"

#include <unordered_map>
#include <utility>
#include <vector>

// The glyph renderer that the application gives the font engine. Runs on a bitmap whose pixels
// can be reached go to the font engine's own renderer, moved by the context's origin where the
// bitmap is a context bitmap. On a context bitmap whose renderer shows no pixels, such as a
// driver surface, the glyphs are kept in one shared atlas bitmap, packed in rows, and drawn from
// it through the draw context, 64 at a time; a full atlas is emptied and filled again.
class cKWTextRenderer final : public cIKWGlyphRenderer
{
public:
    cKWTextRenderer();
    cKWTextRenderer(const cKWTextRenderer&) = delete;
    cKWTextRenderer& operator=(const cKWTextRenderer&) = delete;

    // A new renderer with a count of 0; null when it cannot be made.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool Attach(cIKWFont*) override { return true; }
    // Forgets the font's glyphs; their atlas space is only reused after the next emptying.
    bool Detach(cIKWFont* font) override;
    bool BeginDraw(cIKWFont* font, cIKWBitmap* surface, Uint32 mode) override;
    bool EndDraw(cIKWFont* font, cIKWBitmap* surface, Uint32 mode) override;
    // A glyph larger than the whole atlas is not drawn.
    bool DrawGlyphs(cIKWFont* font, cIKWBitmap* surface, const GlyphQuad* quads, Uint32 count,
                    Uint32 mode, const Uint32* colors, const KWRect* clip) override;

    // Makes a new, empty atlas of that size.
    void SetAtlasSize(Uint32 width, Uint32 height);

private:
    using tGlyphTable = std::unordered_map<Uint32, KWPoint>;
    enum class eUpload
    {
        kPlaced,
        // The atlas is full for now.
        kNoRoom,
        // The glyph never fits, or there is no atlas.
        kNever,
    };

    ~cKWTextRenderer() override = default;

    void _CreateAtlas();
    void _DropGlyphTables();
    tGlyphTable& _GlyphTable(const cIKWFont* font);
    eUpload _UploadGlyph(const cIKWFont* font, const GlyphQuad& quad, bool allowFlush,
                         KWPoint& at);
    void _WriteGlyph(const GlyphQuad& quad, const KWPoint& at);
    Uint32 _DrawColor(cIKWBitmap* surface, const Uint32* colors) const;
    void _DrawFromAtlas(const cIKWFont* font, const GlyphQuad* quads, Uint32 count);

    Uint32 mRefCount = 0;
    Uint32 mAtlasWidth = 256;
    Uint32 mAtlasHeight = 256;
    cKWRefPtr<cIKWBitmap> mpAtlas;
    // The shelf being filled: the next free column, its top row and its height.
    Sint32 mPackX = 0;
    Sint32 mPackY = 0;
    Sint32 mRowHeight = 0;
    std::unordered_map<const cIKWFont*, tGlyphTable> mFonts;
    tGlyphTable* mpCurrentGlyphs = nullptr;
    // Atlas pixels, white with the coverage as alpha.
    Uint32 mCoverageRamp[256] = {};
    cKWRefPtr<cIKWGlyphRenderer> mpNative;
    cKWRefPtr<cIKW2DDrawContext> mpContext;
    bool mbPassThrough = true;
    KWPoint mPassThroughOffset;
    std::vector<GlyphQuad> mMoved;
    std::vector<const GlyphQuad*> mPending;
    std::vector<std::pair<const GlyphQuad*, KWPoint>> mBatch;
};
