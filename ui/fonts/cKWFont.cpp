/*
 * Turns text in a byte encoding or UTF-16 into shaped UTF-16 units, and from those measures,
 * wraps, shortens and draws lines. Glyphs are rendered on first use into one of two caches,
 * monochrome or gray, whose atlas cells hold one byte per pixel with gamma, contrast and line
 * decoration already applied. Settings that change those pixels or the stored advances therefore
 * have to empty the caches, while spacing and colour are applied later. Drawing collects quads
 * that point into the atlas and hands them to the attached glyph renderer between a begin and an
 * end call. A font needs a path and a successful Open before it draws or measures anything, and
 * the scratch buffers, position map and encoding are shared by nested calls, so their order
 * matters.
 */
#include "ui/fonts/cKWFont.h"

#include "gfx/platform/cIKWGraphicSystem.h"
#include "ui/cIKWGlyphRenderer.h"
#include "ui/fonts/KWThaiShaping.h"
#include "ui/fonts/cKWGlyphRenderer.h"
#include "util/PXFileSystem.h"
#include "util/PXLineBreak.h"
#include "util/PXText.h"
#include "util/PXThai.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// Out-of-range values are clamped; a NaN takes the default, since it compares with nothing.
float FontClamp(float value, float low, float high, float fallback)
{
    return std::isnan(value) ? fallback : std::clamp(value, low, high);
}

// A scale times 65536 times the size, truncated, held within the matrix's 32 bits.
Sint32 FontMatrixEntry(float scale, Uint32 size)
{
    // The product is formed in double because it can pass 32 bits: scale 1.0 at size 12 gives
    // 786432, but scale 1000 at size 40 gives 2621440000, which is held at 2147483647.
    const double entry = std::trunc(double(scale) * 65536.0 * size);
    return static_cast<Sint32>(std::clamp(entry, double(std::numeric_limits<Sint32>::min()),
                                          double(std::numeric_limits<Sint32>::max())));
}

} // namespace

cKWFont::~cKWFont()
{
    Close();
}

cIKWUnknown* cKWFont::Create()
{
    return static_cast<cIKWFont*>(new cKWFont);
}

bool cKWFont::QueryInterface(Uint32 iid, void** out)
{
    // An unknown identifier leaves *out untouched and takes no reference.
    if (iid != kKWUnknownIID && iid != kKWIIDFont)
        return false;
    *out = static_cast<cIKWFont*>(this);
    AddRef();
    return true;
}

Uint32 cKWFont::AddRef()
{
    return ++mRefCount;
}

Uint32 cKWFont::Release()
{
    // The count is never stored as zero: the last reference, or a release of an object with a
    // count of 0, deletes the font, and no member may be touched after that.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

// Opening an open font succeeds without doing anything, and an empty path fails without touching
// the face. Every later failure goes through the one cleanup branch below.
bool cKWFont::Open()
{
    if (mbOpened || mFilePath.IsEmpty())
        return mbOpened;
    if (PXFileExists(mFilePath) && mFace.Open(mFilePath))
    {
        // A size chosen while the font was closed was merely recorded, so it is applied now that
        // there is a face to take the transform. Size 0 means none was chosen yet, and the face
        // then opens without line metrics.
        if (mSize == 0 || SetSize(mSize))
        {
            mFace.GetName(mFamily, cKWFontFace::kNameFamily);
            // Bits inside 0x3c belong to the caller, through SetStyle, and survive reopening; the
            // bits outside it are taken afresh from the face.
            mStyle = mFace.GetStyle() | (mStyle & 0x3c);
            mPitch = mFace.IsFixedPitch() ? 2 : 1;
            // Looked up once per opening, as RenderGlyph falls back on this index for a character
            // the face does not map.
            mDefaultGlyph = mFace.CharToGlyph(mDefaultCharacter);
            mbOpened = mFace.IsOpen() && !mFamily.IsEmpty();
        }
    }
    if (!mbOpened)
    {
        // Left closed, so that the next Open after a fix starts afresh.
        mFace.Close();
        return false;
    }
    // A renderer set before Open is kept. The temporary pointer holds the default one until the
    // end of the statement, by which time SetGlyphRenderer has taken the font's own reference.
    if (!mpGlyphRenderer)
        SetGlyphRenderer(cKWRefPtr<cIKWGlyphRenderer>(new cKWGlyphRenderer).get());
    _RebuildCoverageTable();
    return true;
}

// Closing a closed font succeeds. The renderer is given up as well, so the next Open installs a
// default one unless another has been set in between.
bool cKWFont::Close()
{
    if (!mbOpened)
        return true;
    SetGlyphRenderer(nullptr);
    _ClearCaches();
    // This points into mRamps, so it is reset before the list is emptied.
    mpCurrentRamp = nullptr;
    mRamps.clear();
    mFace.Close();
    mbOpened = false;
    return true;
}

void cKWFont::GetFamilyName(cIKWString& out)
{
    out.FromChar(mFamily.c_str(), mFamily.size());
}

// Bits outside 0x3c are ignored, which keeps callers from changing what the face reported. Within
// the mask, 4 draws an underline and 8 a strike-out in StoreGlyphBitmap.
void cKWFont::SetStyle(Uint32 bits, bool on)
{
    if (on)
        mStyle |= bits & 0x3c;
    else
        mStyle &= ~(bits & 0x3c);
}

// Refused for 0 and while either cache holds a glyph, since the cells and the line metrics must
// belong to the same size. A size above kMaxSize is lowered to it, not rejected.
bool cKWFont::SetSize(Uint32 size)
{
    if (size == 0 || !mMonochromeCache.IsEmpty() || !mGrayCache.IsEmpty())
        return false;
    mSize = std::min(size, kMaxSize);
    // Without a face the size is just remembered; Open calls back here to apply it.
    if (!mFace.IsOpen())
        return true;
    if (!_SetTransform())
        return false;
    _TakeLineMetrics();
    return true;
}

bool cKWFont::_SetTransform()
{
    Sint32 matrix[4] = {FontMatrixEntry(mScaleX, mSize), 0, 0, FontMatrixEntry(mScaleY, mSize)};
    return mFace.SetTransform(matrix);
}

// Converts the face's 16.16 metrics to whole pixels, truncating the sums and not the single terms.
// An ascender of 10, a descender of -3 and a line gap of 1 give an ascent of 11 and a height of
// 14; the gap thus lies above the text.
void cKWFont::_TakeLineMetrics()
{
    const ScalerContext* context = mFace.GetContext();
    // Wide sums: the metrics are outside input.
    const Sint64 ascender = context->ascender.y;
    const Sint64 descender = context->descender.y;
    const Sint64 lineGap = context->lineGap.y;
    mAscent = static_cast<Uint32>((lineGap + ascender) / 65536);
    Sint64 height = std::max<Sint64>((ascender - descender + lineGap) / 65536, 1);
    const Uint32 type = mFace.GetFaceType();
    // Faces of these two types get one more row, and a second one when that takes the height past
    // 28: 27 becomes 28, but 28 becomes 30.
    if (type == 2 || type == 3)
    {
        ++height;
        if (height > 28)
            ++height;
    }
    // Held to the signed range because GetLineHeight casts it to Sint32 before adding the spacing.
    mLineHeight = static_cast<Uint32>(std::min<Sint64>(height, std::numeric_limits<Sint32>::max()));
}

void cKWFont::SetColor(Uint32 color, Uint32 backColor)
{
    mColor = color;
    mBackColor = backColor;
}

// Mode 0 is ignored. Switching modes clears nothing, because mode 1 and the other modes keep their
// glyphs in separate caches.
void cKWFont::SetRenderMode(Uint32 mode)
{
    if (mode != 0)
        mRenderMode = mode;
}

void cKWFont::SetGamma(float gamma)
{
    const float clamped = FontClamp(gamma, 0.0f, 10.0f, 1.0f);
    // Returning early on an unchanged value matters: the rebuild throws away every gray glyph.
    if (clamped == mGamma)
        return;
    mGamma = clamped;
    _RebuildCoverageTable();
}

void cKWFont::SetContrast(float contrast)
{
    const float clamped = FontClamp(contrast, -1.0f, 1.0f, 0.0f);
    if (clamped == mContrast)
        return;
    mContrast = clamped;
    _RebuildCoverageTable();
}

// Fills the map from rendered coverage to stored coverage. StoreGlyphBitmap writes mapped values
// into the cells, so gray glyphs made with the old table are dropped first; monochrome cells
// bypass the map and stay.
void cKWFont::_RebuildCoverageTable()
{
    mGrayCache.Clear();
    if (mGamma == 1.0f && mContrast == 0.0f)
    {
        // An empty table stands for "no change", which spares the lookup for each pixel.
        mCoverageTable.clear();
        return;
    }
    mCoverageTable.resize(256);
    // The exponent of the contrast curve: contrast 0 gives 1, a straight line; contrast 1 gives
    // about 2.718; contrast -1 gives 0, which sends every level to 127.
    const float k = static_cast<float>(std::pow(double(mContrast) + 1.0, 1.0 / std::log(2.0)));
    const float step = 1.0f / 255.0f;
    for (Uint32 i = 0; i < 256; ++i)
    {
        float v = float(i) * step;
        if (mGamma != 1.0f)
            v = std::pow(v, mGamma);
        if (mContrast != 0.0f)
        {
            // Rounding may leave v a little above 1, and 1 - v would then be negative, for which a
            // fractional power is NaN.
            v = std::min(v, 1.0f);
            // The curve is mirrored around the middle, so dark levels fall and bright ones rise.
            // With gamma 1 and contrast 1, level 64 becomes 19 and level 191 becomes 235.
            if (i <= 127)
                v = std::pow(2.0f * v, k) * 0.5f;
            else
                v = 1.0f - std::pow(2.0f * (1.0f - v), k) * 0.5f;
        }
        // A gamma below 1 can lift a lower-half value past 0.5, and the curve then leaves the
        // range of a byte, so the clamp is needed before the cast.
        mCoverageTable[i] = static_cast<Uint8>(std::clamp(std::trunc(v * 255.0f), 0.0f, 255.0f));
    }
}

void cKWFont::GetFilePath(cIKWString& out)
{
    out.FromChar(mFilePath.c_str(), mFilePath.size());
}

// Takes effect at the next Open; a face already open stays as it is.
void cKWFont::SetFilePath(const cIKWString& path)
{
    mFilePath = path;
}

bool cKWFont::GetEncoding(Uint32* out)
{
    *out = mEncoding;
    return true;
}

// The value is not checked. It also decides what the lengths passed to the text methods count:
// 16-bit units for UTF-16, bytes for everything else.
bool cKWFont::SetEncoding(Uint32 encoding)
{
    mEncoding = encoding;
    return true;
}

void cKWFont::GetScale(float* x, float* y)
{
    *x = mScaleX;
    *y = mScaleY;
}

void cKWFont::SetScale(float x, float y)
{
    // Zero and negative scales become 0.01, so the glyphs never collapse or flip; NaN becomes 1.
    const float clampedX = FontClamp(x, 0.01f, 1000.0f, 1.0f);
    const float clampedY = FontClamp(y, 0.01f, 1000.0f, 1.0f);
    if (clampedX == mScaleX && clampedY == mScaleY)
        return;
    mScaleX = clampedX;
    mScaleY = clampedY;
    // Both caches hold cells rendered at the old scale.
    _ClearCaches();
    // The line metrics stay those of the size.
    if (mFace.IsOpen())
        _SetTransform();
}

void cKWFont::GetAdvanceScale(float* horizontal, float* vertical)
{
    *horizontal = mAdvanceScale;
    *vertical = 1.0f;
}

// The scaled advance is stored in each glyph record, so a change has to empty the caches, unlike a
// change of spacing.
void cKWFont::SetAdvanceScale(float scale)
{
    const float clamped = FontClamp(scale, 0.1f, 10.0f, 1.0f);
    if (clamped == mAdvanceScale)
        return;
    mAdvanceScale = clamped;
    _ClearCaches();
}

void cKWFont::GetSpacing(Sint32* character, Sint32* line)
{
    *character = mCharacterSpacing;
    *line = mLineSpacing;
}

// Spacing is added while measuring and drawing and is not part of a glyph record, so cached glyphs
// stay valid.
void cKWFont::SetSpacing(Sint32 character, Sint32 line)
{
    mCharacterSpacing = character;
    mLineSpacing = line;
}

Sint32 cKWFont::GetLineHeight()
{
    // A negative line spacing can bring this to zero or below, so callers that divide by it or
    // step by it test it first.
    return mLineSpacing + static_cast<Sint32>(mLineHeight);
}

Sint32 cKWFont::GetBaseline()
{
    return mLineSpacing + static_cast<Sint32>(mAscent);
}

// The new renderer is referenced and attached before the old one is detached and released, and the
// member changes last. Null just detaches; setting the current renderer again does nothing, so it
// is not attached twice.
void cKWFont::SetGlyphRenderer(cIKWGlyphRenderer* renderer)
{
    if (renderer == mpGlyphRenderer)
        return;
    if (renderer)
    {
        renderer->AddRef();
        renderer->Attach(this);
    }
    if (mpGlyphRenderer)
    {
        mpGlyphRenderer->Detach(this);
        mpGlyphRenderer->Release();
    }
    mpGlyphRenderer = renderer;
}

// Reads the first character as one UTF-16 unit and reports how many units of the text's own
// encoding it took. For a non-empty text that count is at least 1, which the loop in FindChar
// relies on to end.
Uint16 cKWFont::DecodeChar(const void* text, Uint32 length, Uint32* consumed) const
{
    *consumed = 0;
    if (length == 0)
        return 0;
    if (mEncoding == kPXEncodingUTF16)
    {
        *consumed = 1;
        return *static_cast<const Uint16*>(text);
    }
    const Uint8* bytes = static_cast<const Uint8*>(text);
    // Bytes up to 0x7f are taken as they are in every byte encoding, without calling the
    // converter.
    if (bytes[0] <= 0x7f)
    {
        *consumed = 1;
        return bytes[0];
    }
    const Uint32 available =
        mEncoding == kPXEncodingSingleByte ? 1 : PXCharByteLength(bytes, length, Sint32(mEncoding));
    Uint16 unit = kPXReplacementChar;
    // Goes in as the room in the output, one unit, and is read afterwards as the number of units
    // written.
    Uint32 written = 1;
    *consumed =
        PXConvertTextCore(bytes, available, Sint32(mEncoding), &unit, written, kPXEncodingUTF16);
    // A character the converter cannot take whole still moves the walk on.
    if (*consumed == 0 || written == 0)
    {
        *consumed = std::max<Uint32>(available, 1);
        return kPXReplacementChar;
    }
    return unit;
}

// For a byte encoding the current size of out is the room available, so the caller must size it
// first, as PrepareText does. For UTF-16 the vector is resized to fit the copy.
Uint32 cKWFont::ToUTF16(const void* text, Uint32 length, std::vector<Uint16>& out) const
{
    if (mEncoding == kPXEncodingUTF16)
    {
        const Uint16* units = static_cast<const Uint16*>(text);
        out.assign(units, units + length);
        return length;
    }
    Uint32 written = Uint32(std::min<std::size_t>(out.size(), 0xffffffffu));
    PXConvertTextCore(text, length, Sint32(mEncoding), out.data(), written, kPXEncodingUTF16);
    return written;
}

// Yields UTF-16 units with Thai marks shaped. The pointer may be the caller's own text or a buffer
// of the font, so it must not outlive either. Nested callers pass different slots: DrawTextInRect
// 0, DrawText 1, FitLine 2, GetTrimmedTextWidth 3 and GetTextWidth 4, so that an inner call
// converts into another buffer than the one an outer call still reads. Slot 5 is handed to the
// shaper.
void cKWFont::PrepareText(const void* text, Uint32 length, const Uint16** outText, Uint32* outCount,
                          Uint32 scratchIndex, bool recordPositions)
{
    // The map stays empty when no Thai mark is found, and FitLine takes an empty map to mean that
    // positions need no translation.
    if (recordPositions)
        mPositionMap.clear();
    std::vector<Uint16>& scratch = mScratch[scratchIndex];
    Uint32 count = 0;
    if (mEncoding == kPXEncodingUTF16)
    {
        const Uint16* units = static_cast<const Uint16*>(text);
        // Text without Thai marks needs no shaping, so UTF-16 input is passed through without a
        // copy.
        if (std::none_of(units, units + length, [](Uint16 c) { return ThaiMarkKind(c) != 0; }))
        {
            *outText = units;
            *outCount = length;
            return;
        }
        count = ToUTF16(text, length, scratch);
    }
    else
    {
        // No character of a byte encoding takes more UTF-16 units than it has bytes.
        if (scratch.size() < length)
            scratch.resize(length);
        count = ToUTF16(text, length, scratch);
        if (std::none_of(scratch.begin(), scratch.begin() + count,
                         [](Uint16 c) { return ThaiMarkKind(c) != 0; }))
        {
            *outText = scratch.data();
            *outCount = count;
            return;
        }
    }
    Uint16* shaped = scratch.data();
    *outCount = ThaiShape(shaped, count, mScratch[5], recordPositions ? &mPositionMap : nullptr);
    *outText = shaped;
}

// Returns the offset in units of the encoding, not a character index, or -1. Walking whole
// characters keeps the second byte of a two-byte character from being mistaken for c.
Sint32 cKWFont::FindChar(const void* text, Uint32 length, Uint16 c) const
{
    const Uint8* bytes = static_cast<const Uint8*>(text);
    const Uint32 unitBytes = mEncoding == kPXEncodingUTF16 ? 2 : 1;
    // The bound on the offset keeps the result within Sint32.
    for (Uint32 at = 0; at < length && at <= 0x7fffffffu;)
    {
        Uint32 consumed = 0;
        if (DecodeChar(bytes + std::size_t(at) * unitBytes, length - at, &consumed) == c)
            return Sint32(at);
        at += consumed;
    }
    return -1;
}

void cKWFont::_ClearCaches()
{
    mMonochromeCache.Clear();
    mGrayCache.Clear();
}

GlyphCache* cKWFont::GetGlyphCache()
{
    return mRenderMode == 1 ? &mMonochromeCache : &mGrayCache;
}

// Grows the atlas and copies the cells over row by row, because the pitch changes with the width.
// The storage is replaced, so any pointer to rows taken earlier is dead afterwards.
bool cKWFont::ResizeGlyphAtlas(GlyphCache* cache, Uint32 width, Uint32 height)
{
    if (width <= cache->width && height <= cache->height)
        return true;
    // The new rows start blank, with kSpareRows extra ones above and as many below the rows that
    // hold glyphs.
    std::vector<Uint8> storage((std::size_t(height) + 2 * GlyphCache::kSpareRows) * width, 0);
    const Uint8* rows = cache->Rows();
    Uint8* target = storage.data() + GlyphCache::kSpareRows * width;
    for (Uint32 row = 0; rows && row < std::min(cache->height, height); ++row)
        std::copy_n(rows + std::size_t(row) * cache->pitch, std::min(cache->width, width),
                    target + std::size_t(row) * width);
    cache->storage = std::move(storage);
    cache->width = width;
    cache->height = height;
    cache->pitch = width;
    return true;
}

namespace
{

constexpr Uint16 kFontZeroWidthSpace = 0x200B;
constexpr Uint16 kFontByteOrderMark = 0xFEFF;
// With this format a source byte holds eight pixels, the highest bit leftmost; with
// kFontFormatBytes it holds the coverage of one pixel.
constexpr Uint32 kFontFormatBits = 2;
// The widest or tallest glyph cell the atlas takes, in pixels.
constexpr Uint32 kFontMostGlyphExtent = 1024;
constexpr Uint32 kFontFormatBytes = 0x100;

bool FontIsZeroWidth(Uint32 c)
{
    return c == kFontZeroWidthSpace || c == kFontByteOrderMark;
}

Uint32 FontUnderlineThickness(Uint32 size)
{
    // Sizes 15, 16, 26 and 36 give 1, 2, 3 and 4 rows.
    return size < 16 ? 1 : size < 26 ? 2 : size < 36 ? 3 : 4;
}

Uint32 FontStrikeOutThickness(Uint32 size)
{
    return size < 24 ? 1 : size < 48 ? 2 : size < 72 ? 3 : 4;
}

// A code page with a few characters that stand for it: the face supports the page when it has a
// glyph for every one of them.
struct sFontCodePageSample
{
    Uint32 codePage;
    std::vector<Uint16> characters;
};

const sFontCodePageSample kFontCodePageSamples[] = {
    {0, {0x0061}},
    {1252, {0x0061}},
    {874, {0x0E01, 0x0E2C}},
    {932, {0x3061, 0x30A4}},
    {936, {0x70A7, 0x7535}},
    {949, {0xC2B9, 0xC9D1}},
    {950, {0x6F54, 0x70B5}},
    {1250, {0x0142}},
    {1251, {0x0401}},
    {1253, {0x0370, 0x0393}},
    {1254, {0x011E}},
    {1255, {0x05D0, 0x05E2}},
    {1256, {0x0621, 0x0641}},
    {1257, {0x0160}},
};

} // namespace

bool cKWFont::SupportsCodePage(Uint32 codePage)
{
    for (const sFontCodePageSample& sample : kFontCodePageSamples)
        if (sample.codePage == codePage)
        {
            for (Uint16 c : sample.characters)
                if (!mFace.HasGlyph(c))
                    return false;
            return true;
        }
    // A code page that is not in the table counts as supported.
    return true;
}

// Asks the face itself, after shaping, so neither the default glyph nor the box for a missing one
// counts as a hit. Empty text has all its glyphs.
bool cKWFont::HasGlyphs(const void* text, Uint32 length)
{
    if (length == 0)
        return true;
    const Uint16* units = nullptr;
    Uint32 count = 0;
    PrepareText(text, length, &units, &count, 0, false);
    for (Uint32 i = 0; i < count; ++i)
        if (!mFace.HasGlyph(units[i]))
            return false;
    return true;
}

// Fills the cache of the current render mode. The result tells whether the font is open, not
// whether the characters were found.
bool cKWFont::PreloadGlyphs(const void* text, Uint32 length)
{
    if (mbOpened && length != 0)
    {
        const Uint16* units = nullptr;
        Uint32 count = 0;
        PrepareText(text, length, &units, &count, 0, false);
        for (Uint32 i = 0; i < count; ++i)
            GetGlyph(units[i]);
    }
    return mbOpened;
}

// Never returns null: a character that cannot be rendered gets a box or an empty record, and that
// is cached too, so the face is not asked again.
GlyphRecord* cKWFont::GetGlyph(Uint32 character)
{
    GlyphCache* cache = GetGlyphCache();
    const auto found = cache->records.find(character);
    if (found != cache->records.end())
        return &found->second;
    return RenderGlyph(character, cache);
}

// Converts a 16.16 advance to whole pixels, truncated after scaling: 10.5 pixels at scale 1.5 give
// 15. The result is held to 16 bits, the width of the record's field.
Sint16 cKWFont::_ScaledAdvance(Sint64 advance, Uint32 character) const
{
    if (FontIsZeroWidth(character))
        return 0;
    const Sint64 plain = advance / 65536;
    Sint64 scaled = plain;
    // In this narrow band other characters keep their plain advance. A space of 4.5 pixels at 0.99
    // comes to 4.455, which truncates to the same 4 pixels as before, so one more is taken off and
    // it becomes 3.
    if (mAdvanceScale > 0.98f && mAdvanceScale < 1.0f)
    {
        // Only the space narrows, by at least a pixel.
        if (character == 0x20)
        {
            scaled = Sint64(std::trunc(double(advance) * mAdvanceScale / 65536.0));
            if (scaled >= plain)
                --scaled;
        }
    }
    else if (mAdvanceScale != 1.0f)
        scaled = Sint64(std::trunc(double(advance) * mAdvanceScale / 65536.0));
    return Sint16(std::clamp<Sint64>(scaled, -32768, 32767));
}

// Stands in for a glyph that could not be rendered: a hollow square with sides of half the line
// height, so a line of 20 pixels shows a 10 by 10 box.
GlyphRecord* cKWFont::_MissingGlyphBox(Uint32 character, GlyphCache* cache)
{
    const Uint32 h = mLineHeight / 2;
    GlyphRecord record;
    record.left = Sint32(cache->nextX);
    record.right = Sint32(cache->nextX + h);
    record.bottom = Sint32(h);
    // A glyph of no width, and any of a line taller than any screen shows, is an empty image:
    // its columns are the next glyph's.
    if (FontIsZeroWidth(character) || mLineHeight > kFontMostGlyphExtent)
    {
        record.right = record.left;
        record.bottom = 0;
        record.advance = 0;
        StoreGlyphBitmap(cache, &record, cache->nextX, 0, nullptr, 0, 0, 0, kFontFormatBits);
    }
    else
    {
        record.advance =
            Sint16(std::clamp<double>(std::trunc(h * double(mAdvanceScale)), 0, 32767));
        std::vector<Uint8> box(std::size_t(h) * h, 0);
        for (Uint32 i = 0; i < h; ++i)
        {
            box[i] = box[std::size_t(h - 1) * h + i] = 255;
            box[std::size_t(i) * h] = box[std::size_t(i) * h + h - 1] = 255;
        }
        StoreGlyphBitmap(cache, &record, cache->nextX, 0, box.data(), h, h, h, kFontFormatBytes);
    }
    // The record is copied in last because StoreGlyphBitmap may still change its edges.
    return &(cache->records[character] = record);
}

// Tries the face's character map, the glyph names, the default glyph and at last the box, in that
// order, then stores the picture and metrics under the character.
GlyphRecord* cKWFont::RenderGlyph(Uint32 character, GlyphCache* cache)
{
    if (!mFace.IsOpen())
        return _MissingGlyphBox(character, cache);
    const Uint32 type = mFace.GetFaceType();
    const bool typeOne = type == 2 || type == 3;
    Uint16 glyph = 0;
    if (character < 0x80 || !typeOne)
        glyph = mFace.CharToGlyph(character);
    // On faces of type 2 or 3, characters from 0x80 go by name straight away, and those from 0x20
    // to 0x7f when the map has nothing; control characters are not looked up by name. For U+00E9
    // such a face is asked by name alone, any other face through its map alone.
    if ((glyph == 0 || character >= 0x80) && typeOne && character >= 0x20)
        glyph = mFace.GlyphByName(Uint16(character));
    if (glyph == 0)
        glyph = mDefaultGlyph;
    const bool monochrome = mRenderMode == 1;
    // A line taller than any screen shows keeps every cell empty (see StoreGlyphBitmap): the
    // glyph is not rendered only to be dropped.
    if (glyph == 0 || mLineHeight > kFontMostGlyphExtent ||
        !mFace.RenderGlyph(glyph, monochrome ? 0 : 3))
        return _MissingGlyphBox(character, cache);

    const ScalerContext* context = mFace.GetContext();
    const bool hasBitmap = context->bitmap && context->bitmapWidth > 0 && context->bitmapHeight > 0;
    GlyphRecord record;
    record.left = Sint32(cache->nextX);
    record.right = record.left + (hasBitmap ? context->bitmapWidth : 0);
    record.bottom = hasBitmap ? context->bitmapHeight : 0;
    record.xOffset = Sint16(context->bitmapLeft / 64);
    // Rows from the top of the line down to the top of the image. With ascender and gap making 12
    // pixels and a bitmapTop of 576, which is 9 pixels in 64ths, the offset is 3.
    record.yOffset = Sint16((Sint64(context->ascender.y) + context->lineGap.y) / 65536 -
                            context->bitmapTop / 64);
    // A fixed-pitch face gives every glyph its widest advance, so columns line up.
    record.advance = _ScaledAdvance(
        context->isFixedPitch ? context->advanceMax.x : context->advance.x, character);
    if (hasBitmap)
        StoreGlyphBitmap(cache, &record, cache->nextX, 0, context->bitmap,
                         Uint32(context->bitmapWidth), Uint32(context->bitmapHeight),
                         Uint32(context->rowBytes),
                         monochrome ? kFontFormatBits : kFontFormatBytes);
    else
        StoreGlyphBitmap(cache, &record, cache->nextX, 0, nullptr, 0, 0, 0, kFontFormatBits);
    GlyphRecord* stored = &(cache->records[character] = record);
    // Released last: the bitmap copied above belongs to the face's context.
    mFace.ReleaseGlyph();
    return stored;
}

// Copies a glyph into the atlas at column x and adds the decoration. Cells stand side by side in a
// single row that never wraps, and nextX marks the first free column. Both source formats end up
// as one byte per pixel.
bool cKWFont::StoreGlyphBitmap(GlyphCache* cache, GlyphRecord* record, Uint32 x, Uint32 y,
                               const Uint8* bits, Uint32 width, Uint32 height, Uint32 pitch,
                               Uint32 format)
{
    Uint32 cell = width;
    const bool decorated = (mStyle & 0x0c) != 0;
    if (decorated)
    {
        // A decorated cell spans the whole advance so that the lines of neighbouring characters
        // join. Width 6, advance 9 and xOffset 2 give a cell of 11 columns with the image moved 2
        // to the right.
        if (record->advance > 0)
            cell = std::max<Uint32>(width, Uint32(record->advance));
        // The line starts at the pen position, so the image moves into the cell.
        if (record->xOffset > 0)
        {
            cell += Uint32(record->xOffset);
            record->left += record->xOffset;
            record->right += record->xOffset;
            record->xOffset = 0;
        }
    }
    // A glyph larger than any screen shows (a crafted font's advance, offset or bitmap) is kept
    // as an empty cell: the atlas would grow past what memory holds.
    if (cell > kFontMostGlyphExtent || height > kFontMostGlyphExtent ||
        mLineHeight > kFontMostGlyphExtent)
    {
        // The advance is left alone, so the text after it keeps its place, and nextX does not move
        // because the cell takes no columns.
        record->right = record->left;
        record->bottom = 0;
        return false;
    }
    cache->nextX = x + cell;
    // Leaves room for about 32 cells of this width, so that not every new glyph reallocates: x 100
    // with a cell of 10 asks for 420 columns. The height is at least a full line, as the
    // decoration may lie below the image.
    if (cache->width <= cache->nextX)
        ResizeGlyphAtlas(cache, 32 * cell + x, std::max(cache->height, mLineHeight));
    if (cache->height < y + height)
        ResizeGlyphAtlas(cache, cache->width, y + height);
    // Fetched after both possible resizes, since each of them replaces the storage.
    Uint8* rows = cache->Rows();
    const auto atlasRow = [cache, rows](Uint32 row)
    { return rows + std::size_t(row) * cache->pitch; };
    const bool mapped = mRenderMode != 1 && !mCoverageTable.empty();

    if (width != 0 && bits && rows)
    {
        const Uint32 left = Uint32(std::max(record->left, 0));
        const Uint32 copied = left < cache->width ? std::min(width, cache->width - left) : 0;
        for (Uint32 r = 0; r < height && y + r < cache->height; ++r)
        {
            const Uint8* source = bits + std::size_t(r) * pitch;
            Uint8* target = atlasRow(y + r) + left;
            for (Uint32 i = 0; i < copied; ++i)
            {
                // Bits become 0 or 255. Pixel 10, for instance, is bit 5 of byte 1.
                Uint8 value = format == kFontFormatBits
                                  ? ((source[i / 8] >> (7 - i % 8)) & 1 ? 255 : 0)
                                  : source[i];
                target[i] = mapped ? mCoverageTable[value] : value;
            }
        }
    }

    // Rows count from the top of the cell. The band is cut to the line height and the atlas, and
    // the record's bottom is moved down when the band reaches below the image, or the quad would
    // leave it out.
    const auto fillRows = [&](Sint64 first, Uint32 thickness)
    {
        const Sint64 last =
            std::min<Sint64>({first + thickness, Sint64(mLineHeight), Sint64(cache->height)});
        first = std::max<Sint64>(first, 0);
        const Uint32 span = x < cache->width ? std::min(cell, cache->width - x) : 0;
        for (Sint64 row = first; row < last && rows; ++row)
            std::fill_n(atlasRow(Uint32(row)) + x, span, Uint8(255));
        if (last > record->bottom)
            record->bottom = Sint32(last);
    };
    if (mStyle & 4)
    {
        const Uint32 t = FontUnderlineThickness(mSize);
        // The cell is drawn yOffset rows below the line's top, so the baseline is row mAscent -
        // yOffset of the cell. At size 20, with ascent 12 and offset 3, the underline fills rows
        // 11 and 12.
        fillRows(Sint64(mAscent) - record->yOffset + t, t);
    }
    if (mStyle & 8)
        fillRows(Sint64(mAscent) - mLineHeight / 4 - record->yOffset,
                 FontStrikeOutThickness(mSize));
    if (decorated)
    {
        // The quad must cover the whole cell, not just the image, for the lines to show in full.
        record->left = Sint32(x);
        record->right = Sint32(x + cell);
    }
    return true;
}

namespace
{

bool FontIsBreakSpace(Uint16 c)
{
    // The no-break space U+00A0 is not in this set, so it is not trimmed from the end of a line.
    return c == 0x20 || (c >= 0x2002 && c <= 0x200B);
}

bool FontIsLineEnd(Uint16 c)
{
    return c == 0x0A || c == 0x0D;
}

} // namespace

// Measures UTF-16 text for the time of one operation.
class cKWFont::cUtf16Scope
{
public:
    // PrepareText yields UTF-16 whatever the font's encoding, yet the measuring methods read text
    // by mEncoding, so it is switched while they work on prepared units. The destructor restores
    // it on every way out, and scopes may nest.
    explicit cUtf16Scope(cKWFont& font) : mFont(font), mSaved(font.mEncoding)
    {
        font.mEncoding = kPXEncodingUTF16;
    }
    ~cUtf16Scope() { mFont.mEncoding = mSaved; }
    // A copy would restore the encoding a second time, at the wrong moment.
    cUtf16Scope(const cUtf16Scope&) = delete;
    cUtf16Scope& operator=(const cUtf16Scope&) = delete;

private:
    cKWFont& mFont;
    Uint32 mSaved;
};

const void* cKWFont::_UnitsAt(const void* text, Uint32 offset) const
{
    const std::size_t unitBytes = mEncoding == kPXEncodingUTF16 ? 2 : 1;
    return static_cast<const Uint8*>(text) + offset * unitBytes;
}

// Gives 0 for empty text and otherwise at least 1, so a loop that steps by it moves on.
Uint32 cKWFont::_CharLength(const void* text, Uint32 length) const
{
    if (mEncoding == kPXEncodingUTF16 || length == 0)
        return std::min<Uint32>(length, 1);
    return std::max<Uint32>(
        PXCharByteLength(static_cast<const Uint8*>(text), length, Sint32(mEncoding)), 1);
}

Uint32 cKWFont::_UnitsOfCharacters(const void* text, Uint32 length, Uint32 characters) const
{
    if (mEncoding == kPXEncodingUTF16 || mEncoding == kPXEncodingSingleByte)
        return std::min(characters, length);
    return PXTextUnitLength(static_cast<const Uint8*>(text), characters, Sint32(mEncoding), length);
}

// Null for a closed font or empty text, which the three callers below report as 0.
const GlyphRecord* cKWFont::_FirstGlyph(const void* text, Uint32 length)
{
    if (!mbOpened || length == 0)
        return nullptr;
    Uint32 consumed = 0;
    return GetGlyph(DecodeChar(text, length, &consumed));
}

Sint32 cKWFont::GetCharWidth(const void* text, Uint32 length)
{
    const GlyphRecord* record = _FirstGlyph(text, length);
    return record ? record->right - record->left : 0;
}

Sint32 cKWFont::GetCharAdvance(const void* text, Uint32 length)
{
    const GlyphRecord* record = _FirstGlyph(text, length);
    return record ? record->advance + mCharacterSpacing : 0;
}

Sint32 cKWFont::GetCharBearing(const void* text, Uint32 length)
{
    const GlyphRecord* record = _FirstGlyph(text, length);
    return record ? record->xOffset : 0;
}

// Adds one advance per Thai cluster, that of its first character, so marks above or below a
// consonant add no width. A negative sum, possible with negative spacing, comes back as the
// unsigned form of that Sint32.
Uint32 cKWFont::GetTextWidth(const void* text, Uint32 length)
{
    if (length == 0)
        return 0;
    const Uint16* units = nullptr;
    Uint32 count = 0;
    PrepareText(text, length, &units, &count, 4, false);
    // Entered after PrepareText, which still needs the caller's encoding to read the text.
    const cUtf16Scope utf16(*this);
    Sint64 width = 0;
    for (Uint32 i = 0; i < count;)
    {
        width += GetCharAdvance(units + i, count - i);
        i += std::max<Uint32>(PXThaiClusterLength(units + i, count - i), 1);
    }
    return Uint32(std::clamp<Sint64>(width, std::numeric_limits<Sint32>::min(),
                                     std::numeric_limits<Sint32>::max()));
}

// Measures without the spaces at the end and reports the length kept in the caller's own units.
// Text of nothing but spaces gives 0 for both.
Uint32 cKWFont::GetTrimmedTextWidth(const void* text, Uint32 length, Uint32* outLength)
{
    Uint32 kept = 0;
    Uint32 width = 0;
    if (length != 0)
    {
        const Uint16* units = nullptr;
        Uint32 count = 0;
        PrepareText(text, length, &units, &count, 3, false);
        while (count > 0 && FontIsBreakSpace(units[count - 1]))
            --count;
        if (count > 0)
        {
            {
                // Ends before the length is worked out, because _UnitsOfCharacters has to count in
                // the caller's encoding.
                const cUtf16Scope utf16(*this);
                width = GetTextWidth(units, count);
            }
            kept = _UnitsOfCharacters(text, length, count);
        }
    }
    if (outLength)
        *outLength = kept;
    return width;
}

// Takes whole characters while the text up to them fits: three of 10 pixels in a width of 25 give
// two, and outWidth 20. The prefix is measured anew each time, as shaping and clusters make a
// character's share depend on its neighbours; the cost grows with the square of the length.
Uint32 cKWFont::FitChars(const void* text, Uint32 length, Uint32 width, Uint32* outWidth)
{
    Uint32 fitted = 0;
    Uint32 fittedWidth = 0;
    for (Uint32 at = 0; at < length;)
    {
        const Uint32 next = at + _CharLength(_UnitsAt(text, at), length - at);
        const Uint32 measured = GetTextWidth(text, next);
        if (measured > width)
            break;
        fitted = next;
        fittedWidth = measured;
        if (measured == width)
            break;
        at = next;
    }
    if (outWidth)
        *outWidth = fittedWidth;
    return fitted;
}

// Returns how many units of the caller's text go on the next line, counting the line end and the
// spaces that close it. When not even the first segment fits, breakMode 1 takes the whole word, 2
// splits it between clusters, and any other value takes nothing.
Uint32 cKWFont::FitLine(const void* text, Uint32 length, Uint32 width, Uint32* outWidth,
                        Uint32 breakMode)
{
    if (outWidth)
        *outWidth = 0;
    if (width == 0 || length == 0)
        return 0;
    const Uint16* units = nullptr;
    Uint32 n = 0;
    // Positions are recorded here alone; the measuring calls below pass false and so leave the map
    // intact.
    PrepareText(text, length, &units, &n, 2, true);
    Uint32 pos = 0;
    {
        const cUtf16Scope utf16(*this);
        Uint32 used = 0;
        while (pos < n)
        {
            if (FontIsLineEnd(units[pos]))
            {
                ++pos;
                break;
            }
            const Uint32 segment = PXNextBreakLength(units + pos, n - pos);
            // Spaces at the end of a segment may hang over the edge, though they count for what
            // follows. With width 50 and 30 used, a word of 20 plus a space of 5 is accepted and
            // used becomes 55, so the next word does not fit.
            if (Uint64(used) + GetTrimmedTextWidth(units + pos, segment, nullptr) > width)
                break;
            used += GetTextWidth(units + pos, segment);
            pos += segment;
        }
        if (pos == 0 && breakMode == 1)
            while (pos < n && units[pos] != 0 && !FontIsLineEnd(units[pos]) &&
                   !FontIsBreakSpace(units[pos]))
                ++pos;
        else if (pos == 0 && breakMode == 2)
        {
            Uint32 last = 0;
            while (pos < n)
            {
                last = std::max<Uint32>(PXThaiClusterLength(units + pos, n - pos), 1);
                pos += last;
                if (GetTextWidth(units, pos) >= width)
                    break;
            }
            // Steps back over the cluster that reached the limit: clusters of 10 in a width of 25
            // stop at 30 and leave two. A lone cluster stays even if it is too wide, so the line
            // is not empty.
            if (pos > last)
                pos -= last;
            // A split SARA AM stays whole.
            while (!mPositionMap.empty() && pos < n && mPositionMap[pos] == mPositionMap[pos - 1])
                ++pos;
        }
        // Takes in the one space that follows, so that the next line does not begin with it.
        if (pos > 1 && pos < n && !FontIsBreakSpace(units[pos - 1]) && FontIsBreakSpace(units[pos]))
            ++pos;
    }
    // Leads from shaped positions back to characters of the source, which must happen before they
    // are turned into units of the encoding.
    if (!mPositionMap.empty())
        pos = mPositionMap[std::min<std::size_t>(pos, mPositionMap.size() - 1)];
    const Uint32 taken = _UnitsOfCharacters(text, length, pos);
    if (outWidth)
        *outWidth = GetTextWidth(text, taken);
    return taken;
}

Uint32 cKWFont::CountLines(const void* text, Uint32 length, Uint32 width)
{
    // FitLine takes nothing at width 0. Empty text has 0 lines.
    width = std::max<Uint32>(width, 1);
    Uint32 lines = 0;
    for (Uint32 at = 0; at < length; ++lines)
        // Never stuck: every line takes at least one unit.
        at += std::max<Uint32>(FitLine(_UnitsAt(text, at), length - at, width, nullptr, 2), 1);
    return lines;
}

// Searches the widths from 20 to 4000 in steps of 10 for the smallest at which the text needs no
// more lines than the height holds; a height of 45 with lines of 20 holds 2. The halving relies on
// a wider line never needing more lines. The result is 0 when even 4000 is too narrow.
Uint32 cKWFont::GetWidthForHeight(const void* text, Uint32 length, Uint32 height)
{
    const Sint32 lineHeight = GetLineHeight();
    if (lineHeight <= 0)
        return 0;
    const Uint32 lines = height / Uint32(lineHeight);
    Uint32 low = 2;
    Uint32 high = 400;
    while (low <= high)
    {
        const Uint32 middle = (low + high) / 2;
        if (CountLines(text, length, 10 * middle) > lines)
            low = middle + 1;
        else if (low == high)
            return 10 * low;
        else
            high = middle;
    }
    return 0;
}

// Picks a box of pleasing shape for a text and sets its right and bottom edges. Text without a
// newline is first tried on one line or two, then the number of lines is raised until the width
// drops below the maximum.
bool cKWFont::ComputeTextBox(const void* text, Uint32 length, KWRect& r, Sint32 minWidth,
                             Sint32 maxWidth, Sint32 maxHeight)
{
    const Sint32 lh = GetLineHeight();
    maxHeight = std::max(maxHeight, lh);
    if (minWidth == -1 || maxWidth == -1)
    {
        const Sint32 a = _CharWidthOfA();
        // With -1 the limits follow the font: an 'a' of 6 pixels gives 72 and 192.
        if (minWidth == -1)
            minWidth = 12 * a;
        if (maxWidth == -1)
            maxWidth = 32 * a;
        if (maxWidth <= minWidth)
            maxWidth = 2 * minWidth;
    }
    const auto box = [&r](Sint64 width, Sint64 height)
    {
        r.right = Sint32(r.left + width);
        r.bottom = Sint32(r.top + height);
        return true;
    };
    // Text with a newline is not measured as a whole, so this small value lets the search below
    // begin with few lines.
    Uint32 w = 1;
    if (FindChar(text, length, '\n') < 0)
    {
        w = GetTextWidth(text, length);
        if (Sint64(w) < minWidth)
            return box(w, lh);
        if (Sint64(w) < 2 * Sint64(minWidth))
        {
            const Uint32 w2 = GetWidthForHeight(text, length, Uint32(std::max(2 * lh, 0)));
            if (w2 < Uint32(maxWidth) && 2 * lh <= maxHeight)
                return box(w2, 2 * lh);
        }
        if (Sint64(w) < maxWidth)
            return box(w, lh);
    }
    // No width or line height to divide by: nothing fits.
    if (maxWidth > 0 && lh > 0)
    {
        const Sint32 lines = maxHeight / lh;
        // Starts at the fewest lines that could hold the measured width: 500 pixels with a maximum
        // of 200 begins at 3.
        for (Sint64 k = w / Uint32(maxWidth) + 1; k < lines; ++k)
        {
            const Uint32 w2 = GetWidthForHeight(text, length, Uint32(k * lh));
            if (w2 != 0 && w2 < Uint32(maxWidth) && k * lh <= maxHeight)
                return box(w2, k * lh);
        }
    }
    // On failure the box is empty, not left at its old size.
    r.right = r.left;
    r.bottom = r.top;
    return false;
}

Sint32 cKWFont::_CharWidthOfA()
{
    // The letter below is one UTF-16 unit, which another encoding would read as bytes.
    const cUtf16Scope utf16(*this);
    const Uint16 a = 'a';
    return GetCharWidth(&a, 1);
}

// The left and top edges stay. Wrapped text gets its width from the given height, or with
// keepWidth its height from the given width; unwrapped text is one line and ignores the old right
// and bottom.
void cKWFont::GetTextRect(const void* text, Uint32 length, KWRect& r, bool wrap, bool keepWidth)
{
    if (length == 0)
    {
        r.right = r.left;
        r.bottom = r.top + GetLineHeight();
    }
    else if (wrap && !keepWidth)
        r.right =
            r.left + Sint32(GetWidthForHeight(text, length, Uint32(std::max(r.bottom - r.top, 0))));
    else if (wrap)
        r.bottom = r.top + Sint32(CountLines(text, length, Uint32(std::max(r.right - r.left, 0)))) *
                               GetLineHeight();
    else
    {
        r.right = r.left + Sint32(GetTextWidth(text, length));
        r.bottom = r.top + GetLineHeight();
    }
}

void cKWFont::GetTextExtent(const void* text, Uint32 length, KWRect& out)
{
    // This height leaves out the line spacing, unlike that of GetTextRect.
    out = KWRect{0, 0, Sint32(GetTextWidth(text, length)), Sint32(mLineHeight)};
}

// Shortens the text in place and returns its length from before the cut in every case. With keep
// set the text is not touched.
Uint32 cKWFont::EllipsizeText(cIKWString& text, const cIKWString& ellipsis, const KWRect& r,
                              bool keep)
{
    const Uint32 n = text.Strlen();
    if (keep)
        return n;
    const Uint32 width = Uint32(std::max(r.right - r.left, 0));
    if (FitChars(text.ToChar(), n, width, nullptr) >= n)
        return n;
    const Uint32 e = GetTextWidth(ellipsis.ToChar(), ellipsis.Strlen());
    // No room for anything beside the ellipsis, so the text becomes empty.
    if (e >= width)
    {
        text.FromChar("", 0);
        return n;
    }
    cPXString cut(text.ToChar(), Sint32(FitChars(text.ToChar(), n, width - e, nullptr)));
    // Spaces before the cut go, so the ellipsis stands right against the last word.
    while (!cut.IsEmpty() && cut[cut.size() - 1] == ' ')
        cut.Truncate(cut.size() - 1);
    cut.Append(ellipsis);
    text.Copy(cut);
    return n;
}

Uint32 cKWFont::_RendererMode() const
{
    // SetRenderMode stores any mode but 0, while the renderer is handed just 1, 2 or 3, with 1 for
    // the rest.
    return mRenderMode >= 1 && mRenderMode <= 3 ? mRenderMode : 1;
}

// Calls may nest: the outermost pair alone reaches the renderer, so many strings can share one
// pass. Each call needs its EndDraw, or the pass stays open.
bool cKWFont::BeginDraw(cIKWBitmap* surface)
{
    if (mDrawingDepth == 0 && mpGlyphRenderer)
        mpGlyphRenderer->BeginDraw(this, surface, _RendererMode());
    ++mDrawingDepth;
    return true;
}

bool cKWFont::EndDraw(cIKWBitmap* surface)
{
    if (mDrawingDepth == 1 && mpGlyphRenderer)
        mpGlyphRenderer->EndDraw(this, surface, _RendererMode());
    if (mDrawingDepth > 0)
        --mDrawingDepth;
    return true;
}

// Opens a pass for a single string unless the caller has one open or there is no surface. began
// tells _EndRun whether this call has to close it; on failure the depth is unchanged and there is
// nothing to close.
bool cKWFont::_BeginRun(cIKWBitmap* surface, bool& began)
{
    began = false;
    if (!surface || mDrawingDepth != 0)
        return true;
    if (mpGlyphRenderer && !mpGlyphRenderer->BeginDraw(this, surface, _RendererMode()))
        return false;
    began = true;
    ++mDrawingDepth;
    return true;
}

void cKWFont::_EndRun(cIKWBitmap* surface, bool began)
{
    if (!began)
        return;
    if (mpGlyphRenderer)
        mpGlyphRenderer->EndDraw(this, surface, _RendererMode());
    --mDrawingDepth;
}

// Makes a 16-step blend from back to text colour current. Recent ramps are kept in a list, latest
// first, and the last one is dropped when it is full.
void cKWFont::_SelectRamp(Uint32 color, Uint32 back)
{
    // The first and last entries are the two plain colours, so they serve as the ramp's key.
    const auto matches = [color, back](const tRamp& ramp)
    { return ramp[kRampEntries - 1] == color && ramp[0] == back; };
    if (mpCurrentRamp && matches(*mpCurrentRamp))
        return;
    for (auto it = mRamps.begin(); it != mRamps.end(); ++it)
        if (matches(*it))
        {
            // Splicing moves the node without copying it to a new address, so pointers to ramps
            // stay good.
            mRamps.splice(mRamps.begin(), mRamps, it);
            mpCurrentRamp = &mRamps.front();
            return;
        }
    if (mRamps.size() == kMaxRamps)
        mRamps.pop_back();
    tRamp ramp;
    Uint8 textRGB[3] = {};
    Uint8 backRGB[3] = {};
    cIKWGraphicSystem* graphics = KWGetCachedGraphicSystem();
    const bool split =
        graphics &&
        graphics->SplitDisplayColor(color & 0xffff, textRGB[0], textRGB[1], textRGB[2]) &&
        graphics->SplitDisplayColor(back & 0xffff, backRGB[0], backRGB[1], backRGB[2]);
    for (Uint32 level = 0; level < 16; ++level)
    {
        // Level 0 is the back colour and level 15 the text colour, exactly as passed. If the
        // colours cannot be split, the levels between stay at the back colour.
        Uint32 entry = level == 15 ? color : back;
        if (level >= 1 && level <= 14 && split)
        {
            Uint8 mixed[3];
            for (int i = 0; i < 3; ++i)
                mixed[i] =
                    Uint8(backRGB[i] + (Sint32(textRGB[i]) - backRGB[i]) * Sint32(level - 1) / 16);
            entry = graphics->MakeDisplayColor(mixed[0], mixed[1], mixed[2]);
        }
        std::fill_n(ramp.begin() + 8 * level, 8, entry);
    }
    mRamps.push_front(ramp);
    mpCurrentRamp = &mRamps.front();
}

// Builds one quad per visible glyph and passes them to the renderer in a single call. Without a
// surface nothing is drawn, but the pen still moves, which lets a caller find where the text would
// end.
bool cKWFont::DrawText(cIKWBitmap* surface, Sint32 x, Sint32 y, const void* text, Uint32 length,
                       Uint32 color, Uint32 backColor, const KWRect* clip, KWPoint* pen)
{
    if (!mbOpened || length == 0)
        return mbOpened;
    const Uint16* units = nullptr;
    Uint32 n = 0;
    PrepareText(text, length, &units, &n, 1, false);
    // The ramp runs towards the colour drawn, so an unset one is resolved first.
    if (color == kKWFontColorUnset)
        color = mColor;
    if (mRenderMode == 2)
    {
        // With no back colour given, the ramp starts from 0, or from all ones when the text colour
        // itself is 0, so that the two differ.
        if (backColor == kKWFontColorUnset)
            backColor = color != 0 ? 0 : 0xffffffffu;
        _SelectRamp(color, backColor);
    }
    bool began = false;
    if (!_BeginRun(surface, began))
        return false;
    // A pen overrides x and y on entry and receives the end position on return.
    if (pen)
    {
        x = pen->x;
        y = pen->y;
    }
    // Every glyph first: rendering one may move the atlas the quads point into.
    for (Uint32 i = 0; i < n; ++i)
        GetGlyph(units[i]);
    GlyphCache* cache = GetGlyphCache();
    Uint8* rows = cache->Rows();
    mQuads.clear();
    mQuads.reserve(n);
    for (Uint32 i = 0; i < n; ++i)
    {
        const GlyphRecord* record = GetGlyph(units[i]);
        GlyphQuad quad;
        quad.width = Uint32(std::max(record->right - record->left, 0));
        quad.height = Uint32(std::max(record->bottom - record->top, 0));
        quad.rect.left = x + record->xOffset;
        // y is the top of the line, and the line spacing goes above the glyphs, as in GetBaseline.
        quad.rect.top = y + mLineSpacing + record->yOffset;
        quad.rect.right = quad.rect.left + Sint32(quad.width);
        quad.rect.bottom = quad.rect.top + Sint32(quad.height);
        quad.character = units[i];
        // Edges that merely touch do not overlap: a quad ending at 10 is outside a clip that
        // starts at 10.
        const bool visible =
            !clip || (quad.rect.left < clip->right && quad.rect.top < clip->bottom &&
                      clip->left < quad.rect.right && clip->top < quad.rect.bottom);
        // Spaces and clipped glyphs make no quad, yet their advance is still added below.
        if (quad.width && quad.height && visible && rows)
        {
            quad.bits = rows + std::size_t(record->top) * cache->pitch + record->left;
            quad.pitch = cache->pitch;
            mQuads.push_back(quad);
        }
        x += record->advance + mCharacterSpacing;
    }
    if (surface && mpGlyphRenderer && !mQuads.empty())
    {
        // Mode 2 passes the whole ramp, the other modes a pointer to a single colour.
        const Uint32* colors = mRenderMode == 2 && mpCurrentRamp ? mpCurrentRamp->data() : &color;
        mpGlyphRenderer->DrawGlyphs(this, surface, mQuads.data(), Uint32(mQuads.size()),
                                    _RendererMode(), colors, clip);
    }
    if (pen)
        *pen = KWPoint{x, y};
    _EndRun(surface, began);
    return mbOpened;
}

// Wraps the text to the width of the area and draws line by line until the text or the height runs
// out. A line is drawn if its top lies above the area's bottom, so the last one can reach below it
// unless clip prevents that.
bool cKWFont::DrawTextInRect(cIKWBitmap* surface, const KWRect* area, const void* text,
                             Uint32 length, Uint32 align, Uint32 color, Uint32 backColor,
                             const KWRect* clip, KWPoint* pen)
{
    if (!mbOpened || length == 0 || !area)
        return mbOpened;
    const Uint16* units = nullptr;
    Uint32 n = 0;
    PrepareText(text, length, &units, &n, 0, false);
    const cUtf16Scope utf16(*this);
    bool began = false;
    // One pass spans all the lines; the DrawText calls inside find the depth raised and open none
    // of their own.
    if (!_BeginRun(surface, began))
        return false;
    const Sint32 width = area->right - area->left;
    Sint32 x = pen && pen->x != area->left ? pen->x : area->left;
    Sint32 y = area->top;
    KWPoint local{x, y};
    const Sint32 lineHeight = GetLineHeight();
    Uint32 at = 0;
    while (width > 0 && y < area->bottom && at < n)
    {
        const Uint32 taken =
            std::max<Uint32>(FitLine(units + at, n - at, Uint32(width), nullptr, 2), 1);
        // 0, 1 and 2 align left, centre and right: a text of 40 in an area of 100 starting at 10
        // is centred at 10 + 50 - 20 = 40. Any other value keeps the starting x, from the pen if
        // there is one, for every line.
        if (align == 0)
            x = area->left;
        else if (align == 1)
            x = area->left + width / 2 - Sint32(GetTextWidth(units + at, taken)) / 2;
        else if (align == 2)
            x = area->right - Sint32(GetTextWidth(units + at, taken));
        local = KWPoint{x, y};
        Uint32 drawn = taken;
        // Line ends are part of what was taken but have no glyph to draw; a line of nothing else
        // just moves y down.
        while (drawn > 0 && FontIsLineEnd(units[at + drawn - 1]))
            --drawn;
        if (drawn > 0)
            DrawText(surface, x, y, units + at, drawn, color, backColor, clip,
                     pen ? &local : nullptr);
        at += taken;
        // Without a positive line height y would not advance, so a single line is drawn.
        if (lineHeight <= 0)
            break;
        y += lineHeight;
    }
    if (pen)
        *pen = local;
    _EndRun(surface, began);
    return mbOpened;
}
