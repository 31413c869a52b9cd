/*
 * Renders whole fonts with the toolkit's scaler and with FreeType and compares the results glyph
 * by glyph. For each size, both libraries load the same glyph unhinted; first the scaled points
 * are compared, then the scaler's points are handed to FreeType too, so that image differences
 * stem from the scan conversion alone. Differences are gathered by kind and the tests expect none
 * beyond stated tolerances. A separate test compares the exact pixels of a few hinted monochrome
 * glyphs. Coordinates are in 26.6 fixed point, 64 units to a pixel, with rows counted upwards.
 */
#include "tests/ui/ScalerTestSupport.h"
#include "ui/fonts/scaler/GlyphOutline.h"
#include "ui/fonts/scaler/ScalerContext.h"
#include "ui/fonts/scaler/ScanConverter.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_DRIVER_H
#include FT_MODULE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

using namespace FontSamples;

// Every glyph of DejaVu Sans and of a Type 1 Nimbus Sans, unhinted at four sizes, against
// FreeType: the scaled points, and the images the scan converter makes of those points against
// FreeType's images of the same points.

namespace
{

// In pixels per em. The tests write their minimum counts as 4 times a number of glyphs, so a
// change to this list changes those counts as well.
constexpr Sint32 kReferenceSizes[] = {9, 12, 16, 32};

// A pixel rectangle, right and top exclusive.
struct sBox
{
    Sint32 left = 0, bottom = 0, right = 0, top = 0;

    // A box with its edges crossed counts as empty too, not only one of zero width or height.
    bool Empty() const { return left >= right || bottom >= top; }
    bool Holds(Sint32 column, Sint32 row) const
    {
        return column >= left && column < right && row >= bottom && row < top;
    }
};

// A glyph image in a frame: one byte per pixel, rows bottom first.
class cImage
{
public:
    // Cleared, keeping the memory for the next glyph.
    void Reset(const sBox& frame)
    {
        mBox = frame;
        // The frame must not have crossed edges, as a negative product would turn into a huge
        // size. A frame from -2 to 12 across and -2 to 10 up takes 14 * 12 = 168 bytes.
        mPixels.assign(size_t((frame.right - frame.left) * (frame.top - frame.bottom)), 0);
    }

    Uint8* Row(Sint32 row)
    {
        // Rows are numbered as in the frame, which may start below zero: with a bottom of -2, row
        // -2 is at offset 0. The row is not checked against the frame.
        return mPixels.data() + size_t((row - mBox.bottom) * (mBox.right - mBox.left));
    }
    Uint8 At(Sint32 column, Sint32 row) { return Row(row)[column - mBox.left]; }

    // Monochrome or gray rows of the box, top row first.
    void Place(const Uint8* bits, Sint32 rowBytes, const sBox& box, bool gray)
    {
        // The box must lie within the frame, because pixels are written without clipping. Pixels
        // outside the box keep their value, which is 0 after a reset.
        for (Sint32 row = box.bottom; row < box.top; ++row)
        {
            const Uint8* line = bits + size_t(box.top - 1 - row) * size_t(rowBytes);
            Uint8* to = Row(row) + (box.left - mBox.left);
            // Monochrome bits are packed with the leftmost pixel in the highest bit: pixel 10 is
            // bit 5 of byte 1. They are widened to 0 or 255, so that both kinds of image use the
            // same values for outside and inside.
            for (Sint32 i = 0; i < box.right - box.left; ++i)
                to[i] = gray ? line[i] : (line[i >> 3] >> (7 - (i & 7)) & 1) * 255;
        }
    }

private:
    sBox mBox;
    std::vector<Uint8> mPixels;
};

// Failures of one kind: the first few are reported, all are counted.
class cFaults
{
public:
    explicit cFaults(const char* kind) : mKind(kind) {}

    void Add(const std::string& what)
    {
        // A systematic difference can touch thousands of pixels. Past the fourth, only the count
        // grows, and the caller checks it at the end.
        if (++mCount <= 4)
            ADD_FAILURE() << mKind << ": " << what;
    }
    int Count() const { return mCount; }

private:
    const char* mKind;
    int mCount = 0;
};

// Whether a point lies near the outline's curves and lines, in 26.6 units.
class cCurveDistance
{
public:
    // The pieces of the outline, in place of those of the last one.
    void Set(const GlyphOutline* outline)
    {
        mPieces.clear();
        // The end points are inclusive indices into the outline's point arrays.
        for (Sint32 contour = 0; contour < outline->contourCount; ++contour)
            _AddContour(outline, outline->startPoints[contour], outline->endPoints[contour]);
    }

    bool Near(double x, double y, double tolerance) const
    {
        for (const sPiece& piece : mPieces)
        {
            // A curve of this kind never leaves the bounds of its control points, so a point
            // farther than the tolerance from those bounds can be passed over without cutting up
            // the curve.
            double left = 1e30, right = -1e30, bottom = 1e30, top = -1e30;
            for (int i = 0; i < piece.count; ++i)
            {
                left = std::min(left, piece.p[i].x);
                right = std::max(right, piece.p[i].x);
                bottom = std::min(bottom, piece.p[i].y);
                top = std::max(top, piece.p[i].y);
            }
            if (x < left - tolerance || x > right + tolerance || y < bottom - tolerance ||
                y > top + tolerance)
                continue;
            // A curve cut into many lines.
            const int steps = piece.count == 2 ? 1 : 64;
            // Walks the chords from the first point on; each step's end is the next step's start,
            // so the chords leave no gaps.
            sPointF last = piece.p[0];
            for (int step = 1; step <= steps; ++step)
            {
                const sPointF next = _At(piece, double(step) / steps);
                if (_ToLine(x, y, last, next) <= tolerance)
                    return true;
                last = next;
            }
        }
        return false;
    }

private:
    struct sPointF
    {
        double x, y;
    };
    // A line (2 points), a quadratic (3) or a cubic (4) curve.
    struct sPiece
    {
        int count;
        sPointF p[4];
    };

    static sPointF _At(const sPiece& piece, double t)
    {
        const double u = 1 - t;
        // The Bernstein weights for the piece's degree, starting with those of a line. They sum to
        // 1; halfway along a quadratic they are 0.25, 0.5 and 0.25.
        double w[4] = {u, t, 0, 0};
        if (piece.count == 3)
        {
            w[0] = u * u;
            w[1] = 2 * u * t;
            w[2] = t * t;
        }
        else if (piece.count == 4)
        {
            w[0] = u * u * u;
            w[1] = 3 * u * u * t;
            w[2] = 3 * u * t * t;
            w[3] = t * t * t;
        }
        sPointF at{0, 0};
        for (int i = 0; i < piece.count; ++i)
        {
            at.x += w[i] * piece.p[i].x;
            at.y += w[i] * piece.p[i].y;
        }
        return at;
    }

    static double _ToLine(double x, double y, sPointF a, sPointF b)
    {
        const double dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
        // The nearest spot on the segment, with t held between its ends. From (0, 0) to (64, 0),
        // the point (80, 12) projects to t = 1.25, which becomes 1, and the distance is hypot(16,
        // 12) = 20. A segment of no length counts as its first point, which avoids the division by
        // zero.
        const double t =
            length > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length, 0.0, 1.0) : 0.0;
        return std::hypot(a.x + t * dx - x, a.y + t * dy - y);
    }

    void _AddContour(const GlyphOutline* outline, Sint32 first, Sint32 last)
    {
        const Sint32 n = last - first + 1;
        if (n <= 0)
            return;
        // Wraps an index around the contour. The remainder of a negative number is negative or
        // zero in C++, hence the added n: with 5 points, -1 becomes 4.
        const auto at = [&](Sint32 i) { return first + (i % n + n) % n; };
        const auto point = [&](Sint32 i) {
            return sPointF{double(outline->x[at(i)]), double(outline->y[at(i)])};
        };
        const auto on = [&](Sint32 i) { return outline->onCurve[at(i)] != 0; };
        const auto mid = [](sPointF a, sPointF b) {
            return sPointF{(a.x + b.x) / 2, (a.y + b.y) / 2};
        };
        // A contour may begin with a control point, but the walks below have to start at a point
        // on the curve. If there is none, start ends up equal to n.
        Sint32 start = 0;
        while (start < n && !on(start))
            ++start;
        if (outline->curveOrder == kGlyphCubic)
        {
            // Each piece starts at a point on the curve. If the next point is on the curve too,
            // they form a line and the walk moves by 1; otherwise two control points and an end
            // point follow, and it moves by 3. The indices wrap, so the last piece closes the
            // contour.
            for (Sint32 i = start; i < start + n;)
            {
                if (on(i + 1))
                    mPieces.push_back({2, {point(i), point(i + 1)}});
                else
                    mPieces.push_back({4, {point(i), point(i + 1), point(i + 2), point(i + 3)}});
                i += on(i + 1) ? 1 : 3;
            }
            return;
        }
        if (start == n)
        {
            // Off-curve points only: the midpoints lie on the curve.
            for (Sint32 i = 0; i < n; ++i)
                mPieces.push_back(
                    {3, {mid(point(i - 1), point(i)), point(i), mid(point(i), point(i + 1))}});
            return;
        }
        // Runs up to start + n, which wraps to the starting point again, so that the closing line
        // or curve is included.
        sPointF from = point(start);
        for (Sint32 i = start + 1; i <= start + n; ++i)
        {
            if (on(i))
            {
                mPieces.push_back({2, {from, point(i)}});
                from = point(i);
                continue;
            }
            // Two control points in a row imply a curve point halfway between them: controls at
            // (0, 64) and (64, 64) end this curve at (32, 64), where the next one begins.
            const sPointF to = on(i + 1) ? point(i + 1) : mid(point(i), point(i + 1));
            mPieces.push_back({3, {from, point(i), to}});
            from = to;
            // The end point has been used up by this curve and is skipped. After an implied
            // midpoint nothing is skipped, since the next point is the next curve's control.
            if (on(i + 1))
                ++i;
        }
    }

    std::vector<sPiece> mPieces;
};

// An outline of the scaler as FreeType's outline record, over arrays of its own.
class cSameOutline
{
public:
    // The arrays of the last outline are reused.
    void Set(const GlyphOutline* own)
    {
        const Sint32 n = own->pointCount;
        mPoints.clear();
        mTags.clear();
        mEnds.clear();
        // FreeType tells the two kinds of control points apart by tag, while the scaler has one
        // curve order for the whole outline, so the tag of an off-curve point follows from that
        // order.
        for (Sint32 i = 0; i < n; ++i)
        {
            mPoints.push_back({own->x[i], own->y[i]});
            mTags.push_back(own->onCurve[i]                  ? FT_CURVE_TAG_ON
                            : own->curveOrder == kGlyphCubic ? FT_CURVE_TAG_CUBIC
                                                             : FT_CURVE_TAG_CONIC);
        }
        for (Sint32 i = 0; i < own->contourCount; ++i)
            mEnds.push_back(own->endPoints[i]);
        // The record borrows the arrays, so it is filled only after they have stopped growing: an
        // earlier pointer could be left behind by a reallocation. It holds good until the next
        // call.
        outline.n_contours = short(mEnds.size());
        outline.n_points = short(n);
        outline.points = mPoints.data();
        outline.tags = mTags.data();
        outline.contours = mEnds.data();
        // FreeType's own monochrome precision is coarser without the flag.
        outline.flags = FT_OUTLINE_IGNORE_DROPOUTS | FT_OUTLINE_HIGH_PRECISION;
    }

    FT_Outline outline{};

private:
    std::vector<FT_Vector> mPoints;
    std::vector<char> mTags;
    std::vector<short> mEnds;
};

// FreeType's image of the outline in the frame.
void _RenderReference(FT_Library library, FT_Outline* outline, const sBox& frame, bool gray,
                      std::vector<Uint8>& buffer, cImage& image)
{
    // The gray pitch is one byte per pixel; the monochrome pitch rounds up to whole bytes, so 14
    // pixels take 2. A positive pitch makes FreeType store the top row first, the order in which
    // the image is then placed.
    const Sint32 width = frame.right - frame.left, height = frame.top - frame.bottom;
    const Sint32 pitch = gray ? width : (width + 7) / 8;
    buffer.assign(size_t(pitch * height), 0);
    FT_Bitmap bitmap{};
    bitmap.rows = unsigned(height);
    bitmap.width = unsigned(width);
    bitmap.pitch = pitch;
    bitmap.buffer = buffer.data();
    bitmap.num_grays = gray ? 256 : 2;
    bitmap.pixel_mode = gray ? FT_PIXEL_MODE_GRAY : FT_PIXEL_MODE_MONO;
    // Moves the frame's lower left corner to the bitmap's origin, 64 units per pixel: a left edge
    // of -2 shifts the outline right by 128.
    FT_Outline_Translate(outline, -64 * frame.left, -64 * frame.bottom);
    const FT_Error error = FT_Outline_Get_Bitmap(library, outline, &bitmap);
    // The caller renders the same outline twice, so the move is undone, and before the error is
    // checked, so that a failed rendering leaves the outline in place as well.
    FT_Outline_Translate(outline, 64 * frame.left, 64 * frame.bottom);
    ASSERT_EQ(error, 0);
    image.Place(buffer.data(), pitch, frame, gray);
}

// The pixel and its eight neighbours are all inside or all outside: no outline comes within a
// pixel of the centre.
bool _Surrounded(cImage& image, const sBox& frame, Sint32 column, Sint32 row)
{
    // Neighbours beyond the frame are not looked at, so a pixel on the frame's rim is judged by
    // those that exist.
    const Uint8 value = image.At(column, row);
    for (Sint32 j = row - 1; j <= row + 1; ++j)
    {
        for (Sint32 i = column - 1; i <= column + 1; ++i)
        {
            if (frame.Holds(i, j) && image.At(i, j) != value)
                return false;
        }
    }
    return true;
}

// The start of every failure message. The glyph number is FreeType's, which for a Type 1 font can
// differ from the scaler's.
std::string _Where(Sint32 size, Sint32 glyph)
{
    std::ostringstream text;
    text << "glyph " << glyph << " at " << size << " pixels";
    return text.str();
}

// The checks of one font, over all its glyphs and sizes.
class cReferenceFont
{
public:
    // Both libraries read the same bytes. FreeType does not copy a memory face's data, so the
    // bytes are a member and stay until the face is closed. A constructor cannot use the fatal
    // assertions; the comparison therefore checks again that both sides opened.
    cReferenceFont(const char* path, Uint16 format) : mFormat(format)
    {
        mBytes = ReadFile(path);
        EXPECT_EQ(FT_Init_FreeType(&mLibrary), 0);
        EXPECT_EQ(FT_New_Memory_Face(mLibrary, mBytes.data(), FT_Long(mBytes.size()), 0, &mFace),
                  0);
        EXPECT_EQ(mOpened.Open(mBytes, false, format), 0);
    }
    ~cReferenceFont()
    {
        // The face goes before the library that owns it. Either may be null if its opening failed.
        if (mFace)
            FT_Done_Face(mFace);
        if (mLibrary)
            FT_Done_FreeType(mLibrary);
    }

    void CompareAll()
    {
        ASSERT_NE(mOpened.context, nullptr);
        ASSERT_NE(mFace, nullptr);
        mOpened.context->expandTo255 = 1;
        // Has to come before the loop, which looks up every glyph in the table made here. The
        // mapping does not depend on the size, so once is enough.
        _FindOwnGlyphs();
        for (const Sint32 size : kReferenceSizes)
        {
            // The size goes on the diagonal in 16.16 fixed point, with no skew: 12 pixels are 12 *
            // 65536 = 786432. FreeType is set to the same size below, and each glyph is then
            // loaded at that size.
            Sint32 matrix[4] = {size << 16, 0, 0, size << 16};
            ScalerSetTransform(mOpened.context, 0, 72, 72, matrix, 0, &mOpened.error);
            ASSERT_EQ(mOpened.Settle(), 0);
            ASSERT_EQ(FT_Set_Pixel_Sizes(mFace, 0, FT_UInt(size)), 0);
            for (FT_Long glyph = 0; glyph < mFace->num_glyphs; ++glyph)
            {
                if (mOwnGlyph[size_t(glyph)] < 0)
                    continue;
                // Without hinting the points are merely scaled, and without embedded bitmaps there
                // is an outline to compare at every size.
                ASSERT_EQ(
                    FT_Load_Glyph(mFace, FT_UInt(glyph), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP),
                    0);
                // The outline is kept beside the bitmap because both comparisons read it
                // afterwards. The table holds glyph indices rather than character codes, hence the
                // index flag.
                ScalerRenderGlyph(mOpened.context, Uint32(mOwnGlyph[size_t(glyph)]), 0, 0, 2,
                                  kScalerRenderBitmap | kScalerRenderKeepOutline |
                                      kScalerRenderGlyphIndex,
                                  &mOpened.error);
                ASSERT_EQ(mOpened.Settle(), 0);
                // Counted once per glyph and size, so a font of 1000 mapped glyphs gives 4000 with
                // four sizes.
                ++compared;
                const std::string where = _Where(size, Sint32(glyph));
                _ComparePoints(mFace->glyph->outline, glyph, size, where);
                _CompareImages(where);
            }
        }
    }

    int compared = 0;
    // Glyphs of a Type 1 font whose name the scaler does not find, counted once each and not per
    // size. Other formats add nothing here.
    int skipped = 0;
    cFaults points{"points"};
    cFaults box{"bitmap box"};
    cFaults mono{"monochrome"};
    cFaults gray{"gray"};

private:
    // Which of the scaler's glyphs each of FreeType's glyphs is: by name for Type 1, whose
    // .notdef FreeType moves to the front; -1 skips a glyph.
    void _FindOwnGlyphs()
    {
        // Starts with every glyph skipped, so an entry that is never filled in leaves its glyph
        // out of the comparison.
        mOwnGlyph.assign(size_t(mFace->num_glyphs), -1);
        mComposite.assign(size_t(mFace->num_glyphs), false);
        for (FT_Long glyph = 0; glyph < mFace->num_glyphs; ++glyph)
        {
            if (mFormat == kScalerFormatType1)
            {
                char name[64] = {};
                FT_Get_Glyph_Name(mFace, FT_UInt(glyph), name, sizeof name);
                // Left out without being counted as skipped.
                if (std::string(name) == ".notdef")
                    continue;
                int error = 0;
                // Goes from the name to a code and from the code to the glyph index. The index
                // alone cannot say whether the name was found, since 0 is a valid result, so that
                // is asked separately.
                const Uint32 code = ScalerGlyphNameToCode(mOpened.context, name, &error);
                const Uint16 own = ScalerCharToGlyph(mOpened.context, code, &error);
                ASSERT_EQ(error, 0);
                // Glyph 0 is a glyph like any other here.
                if (ScalerHasGlyph(mOpened.context, code, 0, &error))
                    mOwnGlyph[size_t(glyph)] = own;
                else
                    ++skipped;
                continue;
            }
            // Without recursion FreeType leaves a composite as its list of components instead of
            // merging them into one outline, and only then does the format reveal it. The
            // comparison loop later loads the glyph again, scaled and merged.
            ASSERT_EQ(FT_Load_Glyph(mFace, FT_UInt(glyph),
                                    FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_RECURSE),
                      0);
            mComposite[size_t(glyph)] = mFace->glyph->format == FT_GLYPH_FORMAT_COMPOSITE;
            mOwnGlyph[size_t(glyph)] = Sint32(glyph);
        }
    }

    void _ComparePoints(const FT_Outline& reference, FT_Long glyph, Sint32 size,
                        const std::string& where)
    {
        const GlyphOutline* own = mOpened.context->outline;
        if (mFormat == kScalerFormatType1)
            _CompareType1Points(own, reference, where);
        else
            _CompareTrueTypePoints(own, reference, mComposite[size_t(glyph)], size, where);
    }

    // Equal, but for exact halves below zero, which the scaler rounds up and FreeType away from
    // zero; a composite's components may each be moved by up to half a pixel per level of
    // nesting, their offsets being rounded to the grid.
    void _CompareTrueTypePoints(const GlyphOutline* own, const FT_Outline& reference,
                                bool composite, Sint32 size, const std::string& where)
    {
        // With different counts the indices no longer name the same points, so comparing further
        // would only add noise.
        if (own->pointCount != reference.n_points || own->contourCount != reference.n_contours)
        {
            points.Add(where + ": " + std::to_string(own->pointCount) + " points against " +
                       std::to_string(reference.n_points));
            return;
        }
        const Sint64 unitsPerEm = mFace->units_per_EM;
        // Tests for an exact half without fractions, by doubling the scaled value. At 2048 units
        // per em and 16 pixels, -1 unit gives twice = -2048, and the quotient -1 is odd: the value
        // is -0.5, which one side rounds to 0 and the other to -1. The remainder of a negative odd
        // number is -1, so it is compared with 0 and not with 1.
        const auto negativeHalf = [&](Sint16 units)
        {
            const Sint64 twice = 2 * Sint64(units) * size * 64;
            return units < 0 && twice % unitsPerEm == 0 && (twice / unitsPerEm) % 2 != 0;
        };
        // The point, or the origin it is measured from.
        const Sint32 n = own->pointCount;
        // One unit of difference is forgiven only where such a half is involved, in the point or
        // in the origin at index n, just past the outline's own points. All other coordinates must
        // be equal.
        const auto same = [&](Sint32 ours, FT_Pos theirs, Sint16 units, Sint16 origin)
        {
            return ours == theirs ||
                   ((negativeHalf(units) || negativeHalf(origin)) && std::abs(ours - theirs) == 1);
        };
        for (Sint32 contour = 0; contour < own->contourCount; ++contour)
        {
            const Sint32 first = own->startPoints[contour], last = own->endPoints[contour];
            // A moved component shifts all points of a contour alike. The shift is taken from the
            // contour's first point and may be up to 99 units, about one and a half pixels; the
            // other points must then agree within 1 unit after it is subtracted.
            Sint32 dx = 0, dy = 0;
            if (composite)
            {
                dx = own->x[first] - Sint32(reference.points[first].x);
                dy = own->y[first] - Sint32(reference.points[first].y);
            }
            for (Sint32 i = first; i <= last; ++i)
            {
                const Sint32 x = own->x[i], y = own->y[i];
                const bool near =
                    composite ? std::abs(dx) <= 3 * 33 && std::abs(dy) <= 3 * 33 &&
                                    std::abs(x - dx - reference.points[i].x) <= 1 &&
                                    std::abs(y - dy - reference.points[i].y) <= 1
                              : same(x, reference.points[i].x, own->xUnits[i], own->xUnits[n]) &&
                                    same(y, reference.points[i].y, own->yUnits[i], own->yUnits[n]);
                // The lowest bit of a FreeType tag says whether the point is on the curve, so a
                // point in the right place but of the wrong kind is a difference as well.
                if (near && own->onCurve[i] == (reference.tags[i] & 1))
                    continue;
                points.Add(where + ": point " + std::to_string(i) + " at " + std::to_string(x) +
                           ", " + std::to_string(y) + " against " +
                           std::to_string(reference.points[i].x) + ", " +
                           std::to_string(reference.points[i].y));
                // One report per contour: a displaced contour would otherwise report each of its
                // points.
                break;
            }
        }
    }

    // Within one unit, contour by contour; the scaler runs the contours the other way round,
    // and either side may close a contour with a repeated point.
    void _CompareType1Points(const GlyphOutline* own, const FT_Outline& reference,
                             const std::string& where)
    {
        struct sPoint
        {
            Sint32 x, y;
            bool on;
        };
        using cContourPoints = std::vector<sPoint>;
        // Cuts the points into contours and drops repeats, so that both sides can be compared
        // point for point. The accessors hide the different layouts of the two outlines. On-curve
        // points (0, 0), (64, 0), (64, 0), (0, 0) come out as two: the second (64, 0) repeats its
        // predecessor and the last point repeats the first.
        const auto contours = [](Sint32 count, const auto& end, const auto& point)
        {
            std::vector<cContourPoints> all;
            Sint32 first = 0;
            for (Sint32 c = 0; c < count; ++c)
            {
                cContourPoints contour;
                for (Sint32 i = first; i <= end(c); ++i)
                {
                    const sPoint p = point(i);
                    if (contour.empty() || p.x != contour.back().x || p.y != contour.back().y ||
                        p.on != contour.back().on)
                        contour.push_back(p);
                }
                // The closing point is recognised by position alone, whatever its kind. The size
                // check keeps a contour that has shrunk to one point from vanishing.
                while (contour.size() > 1 && contour.back().x == contour.front().x &&
                       contour.back().y == contour.front().y)
                    contour.pop_back();
                first = end(c) + 1;
                all.push_back(contour);
            }
            return all;
        };
        const std::vector<cContourPoints> ours = contours(
            own->contourCount, [&](Sint32 c) { return Sint32(own->endPoints[c]); },
            [&](Sint32 i) {
                return sPoint{own->x[i], own->y[i], own->onCurve[i] != 0};
            });
        const std::vector<cContourPoints> theirs = contours(
            reference.n_contours, [&](Sint32 c) { return Sint32(reference.contours[c]); },
            [&](Sint32 i)
            {
                return sPoint{Sint32(reference.points[i].x), Sint32(reference.points[i].y),
                              (reference.tags[i] & 1) != 0};
            });
        if (ours.size() != theirs.size())
        {
            points.Add(where + ": " + std::to_string(ours.size()) + " contours against " +
                       std::to_string(theirs.size()));
            return;
        }
        const auto near = [](const sPoint& a, const sPoint& b)
        { return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && a.on == b.on; };
        // Contours are paired by their index, so both sides must list them in the same order; only
        // the starting point and the direction within a contour are free.
        for (size_t c = 0; c < ours.size(); ++c)
        {
            const cContourPoints& a = ours[c];
            const cContourPoints& b = theirs[c];
            const size_t n = a.size();
            // Two empty contours match here, because the search below makes no attempt when n is
            // 0. Contours of unequal length make none either and stay unmatched.
            bool matched = n == b.size() && n == 0;
            for (size_t shift = 0; shift < n && n == b.size() && !matched; ++shift)
            {
                // Tries each starting point in both directions. With 4 points, shift 1 and step
                // -1, our points are read in the order 1, 0, 3, 2; adding n before subtracting i
                // keeps the index from going below zero.
                for (const int step : {1, -1})
                {
                    bool all = true;
                    for (size_t i = 0; i < n && all; ++i)
                        all = near(a[step > 0 ? (shift + i) % n : (shift + n - i) % n], b[i]);
                    matched |= all;
                }
            }
            if (!matched)
                points.Add(where + ": contour " + std::to_string(c) + " of " +
                           std::to_string(a.size()) + " points against " +
                           std::to_string(b.size()));
        }
    }

    void _CompareImages(const std::string& where)
    {
        const ScalerContext* context = mOpened.context;
        const GlyphOutline* own = context->outline;
        cSameOutline& same = mSame;
        same.Set(own);
        FT_BBox cbox;
        FT_Outline_Get_CBox(&same.outline, &cbox);
        // Rounds outwards to whole pixels: a minimum of -10 units gives pixel -1, and a maximum of
        // 130 gives the exclusive edge 3. The control box includes the off-curve points, so it can
        // be larger than the shape itself but not smaller.
        const sBox control{Sint32(cbox.xMin >> 6), Sint32(cbox.yMin >> 6),
                           Sint32((cbox.xMax + 63) >> 6), Sint32((cbox.yMax + 63) >> 6)};
        // The bitmap's position is its upper left corner in 26.6 units, so the bottom follows from
        // the height: a top of 640 with 12 rows covers rows -2 to 9.
        const sBox ownBox{
            context->bitmapLeft >> 6, (context->bitmapTop >> 6) - context->bitmapHeight,
            (context->bitmapLeft >> 6) + context->bitmapWidth, context->bitmapTop >> 6};
        // A glyph without ink, such as a space, has nothing to compare. If only the scaler's box
        // is empty the check goes on, and its blank image shows up as a difference.
        if (control.Empty() && ownBox.Empty())
            return;
        if (!ownBox.Empty() &&
            (ownBox.left < control.left - 1 || ownBox.right > control.right + 1 ||
             ownBox.bottom < control.bottom - 1 || ownBox.top > control.top + 1))
            box.Add(where + ": beyond the outline's box");
        // Two pixels of margin on each side: one for the overhang that the box check tolerates,
        // and one more that stays blank around it.
        const sBox frame{control.left - 2, control.bottom - 2, control.right + 2, control.top + 2};
        cImage& ownGray = mImages[0];
        cImage& referenceGray = mImages[1];
        cImage& ownMono = mImages[2];
        cImage& referenceMono = mImages[3];
        for (cImage& image : mImages)
            image.Reset(frame);
        if (!ownBox.Empty())
            ownGray.Place(context->bitmap, context->rowBytes, ownBox, true);
        // The two renderings can share the buffer, since each is copied into its own image before
        // the call returns.
        _RenderReference(mLibrary, &same.outline, frame, true, mBuffer, referenceGray);
        _RenderReference(mLibrary, &same.outline, frame, false, mBuffer, referenceMono);
        // Monochrome from the same points, without dropout control as FreeType's.
        const int scanned = RunScalerGuarded(
            mOpened.memory,
            [&]
            {
                // A second conversion of the same points, as the bitmap in the context is gray.
                // The resulting glyph belongs to this block, so its bits are copied into the image
                // before it is freed.
                GlyphBitmap* glyph = ScanNewGlyph(
                    mOpened.memory, own->contourCount, own->startPoints, own->endPoints, own->x,
                    own->y, own->onCurve, 0, own->curveOrder, 0, 0, 1, 0, context->halfUnit);
                ScanRenderGlyph(glyph, 0, nullptr, nullptr, 0, nullptr, 0);
                const sBox monoBox{glyph->left, glyph->bottom, glyph->right, glyph->top};
                if (!monoBox.Empty())
                    ownMono.Place(glyph->bits, glyph->rowBytes, monoBox, false);
                ScanFreeGlyph(glyph);
            });
        ASSERT_EQ(scanned, 0);

        // Cutting the outline into pieces is only worth its cost if some monochrome pixel differs,
        // so it waits for the first one and is done at most once per glyph.
        bool distanceSet = false;
        // Summed over the frame for the check after the loop, which covers the edge pixels that
        // are not judged one by one. With a reference sum of 51000 and 20 points the sums may
        // differ by 510 + 1280 = 1790, about seven full pixels.
        Sint64 ownSum = 0, referenceSum = 0;
        for (Sint32 row = frame.bottom; row < frame.top; ++row)
        {
            // The row pointers are shifted by the frame's left edge, so that they can be indexed
            // with the column number itself.
            const Uint8* ownGrayRow = ownGray.Row(row) - frame.left;
            const Uint8* referenceGrayRow = referenceGray.Row(row) - frame.left;
            const Uint8* ownMonoRow = ownMono.Row(row) - frame.left;
            const Uint8* referenceMonoRow = referenceMono.Row(row) - frame.left;
            for (Sint32 column = frame.left; column < frame.right; ++column)
            {
                const Sint32 a = ownGrayRow[column], b = referenceGrayRow[column];
                ownSum += a;
                referenceSum += b;
                const Uint8 ownInk = ownMonoRow[column], referenceInk = referenceMonoRow[column];
                if (a == b && ownInk == referenceInk && (a == 0 || ownBox.Holds(column, row)))
                    continue;
                const auto pixel = [&] {
                    return where + ", pixel " + std::to_string(column) + ", " + std::to_string(row);
                };
                // A pixel whose centre lines the outline does not cross holds it in one
                // quarter.
                if (!ownBox.Holds(column, row) && b > 64)
                    box.Add(pixel() + " lies outside the box");
                // Gray values along an edge may differ, because the two sides measure coverage
                // differently. A pixel is held to the exact value only where the reference is
                // uniformly blank or full around it.
                if ((b == 0 || b == 255) && a != b &&
                    _Surrounded(referenceGray, frame, column, row))
                    gray.Add(pixel() + ": " + std::to_string(a) + " against " + std::to_string(b));
                // Equal ink is accepted only inside the scaler's box. Where the ink differs, the
                // pixel's centre, 32 units in from its lower left corner, decides: close to the
                // outline either answer is allowed.
                if (ownInk == referenceInk && (!referenceInk || ownBox.Holds(column, row)))
                    continue;
                if (!distanceSet)
                    mDistance.Set(own);
                distanceSet = true;
                // The flatness bounds each axis's second difference by 2, and crossings are
                // truncated: a flattened edge strays up to 5 units from the curve.
                if (!mDistance.Near(64 * column + 32, 64 * row + 32, 5))
                    mono.Add(pixel() + (ownBox.Holds(column, row) ? " differs away from the outline"
                                                                  : " lies outside the box"));
            }
        }
        // Coverage is sampled along the pixel's centre lines, not by area: at a corner, or a
        // curve turning within the pixel, that is off by up to a quarter pixel (both lines half
        // covered blend to a half, the area is a quarter). Allow that for each point.
        if (std::abs(ownSum - referenceSum) > referenceSum / 100 + 64 * own->pointCount)
            gray.Add(where + ": summed coverage " + std::to_string(ownSum) + " against " +
                     std::to_string(referenceSum));
    }

    Uint16 mFormat;
    // Has to stay unchanged while the face is open, as the face reads from it.
    cBytes mBytes;
    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
    cOpenedFont mOpened;
    // Indexed by FreeType's glyph number and giving the scaler's, or -1 for a glyph to leave out.
    std::vector<Sint32> mOwnGlyph;
    std::vector<bool> mComposite;
    // The scaler's gray, the reference's gray, then the same two in monochrome. Like the members
    // after them, they are kept between glyphs so that their memory is reused.
    cImage mImages[4];
    cSameOutline mSame;
    cCurveDistance mDistance;
    std::vector<Uint8> mBuffer;
};

} // namespace

namespace
{

// The minimum guards against passing because hardly anything was compared. A fatal failure inside
// the comparison ends only that call, so these checks still run and show how far it got.
void _ExpectTheSameAsTheReference(const char* path, Uint16 format, int atLeast, int skippedAtMost)
{
    ASSERT_TRUE(HaveSystemFont(path));
    cReferenceFont reference(path, format);
    reference.CompareAll();
    EXPECT_GT(reference.compared, atLeast);
    EXPECT_LE(reference.skipped, skippedAtMost);
    EXPECT_EQ(reference.points.Count(), 0);
    EXPECT_EQ(reference.box.Count(), 0);
    EXPECT_EQ(reference.mono.Count(), 0);
    EXPECT_EQ(reference.gray.Count(), 0);
}

} // namespace

// More than 24000 comparisons are required, so at four sizes more than 6000 glyphs must take part.
TEST(RenderReference, DejaVuSansAtFourSizes)
{
    _ExpectTheSameAsTheReference(kDejaVuSans, kScalerFormatTrueType, 4 * 6000, 100);
}

namespace
{

// The pixels a hinted monochrome glyph sets, as (column, row) from the origin, rows upwards.
using cInk = std::vector<std::pair<Sint32, Sint32>>;

// The pixels come out row by row from the top, so the caller has to sort them before comparing
// them with the reference.
cInk _OwnHintedInk(const char* path, Uint32 glyph, Sint32 size)
{
    cOpenedFont opened;
    EXPECT_EQ(opened.Open(ReadFile(path), false), 0);
    // The empty result then fails the caller's comparison, as the reference is expected to have
    // ink.
    if (!opened.context)
        return {};
    // As the font face renders for text: hinted, embedded bitmaps allowed, monochrome.
    Sint32 matrix[4] = {size << 16, 0, 0, size << 16};
    ScalerSetTransform(opened.context, 1, 72, 72, matrix, 1, &opened.error);
    ScalerRenderGlyph(opened.context, glyph, 0, 0, 0,
                      kScalerRenderBitmap | kScalerRenderGlyphIndex | kScalerRenderHint,
                      &opened.error);
    EXPECT_EQ(opened.Settle(), 0);
    const ScalerContext* context = opened.context;
    const auto* bits = static_cast<const Uint8*>(context->bitmap);
    cInk ink;
    // A glyph may leave no bitmap, which gives no ink. Rows are stored top first and turned to
    // count upwards: with a top of 640 units, row 0 becomes row 9.
    for (Sint32 row = 0; bits && row < context->bitmapHeight; ++row)
        for (Sint32 column = 0; column < context->bitmapWidth; ++column)
            if (bits[row * context->rowBytes + (column >> 3)] >> (7 - (column & 7)) & 1)
                ink.emplace_back((context->bitmapLeft >> 6) + column,
                                 (context->bitmapTop >> 6) - 1 - row);
    return ink;
}

cInk _ReferenceHintedInk(const char* path, Uint32 glyph, Sint32 size)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    cInk ink;
    // Interpreter version 35 carries out the font's instructions as for plain monochrome output,
    // without the changes that come with subpixel hinting. It is set before the face is opened.
    // The chain stops at the first call that fails and leaves the ink empty, which the test
    // reports.
    FT_UInt version = TT_INTERPRETER_VERSION_35;
    if (FT_Init_FreeType(&library) == 0 &&
        FT_Property_Set(library, "truetype", "interpreter-version", &version) == 0 &&
        FT_New_Face(library, path, 0, &face) == 0 &&
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)) == 0 &&
        FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) == 0 &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) == 0)
    {
        // FreeType gives the bitmap's offsets in whole pixels, so they are not shifted as the
        // scaler's are. The top offset is the edge above the first row, hence the 1 subtracted.
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        for (Sint32 row = 0; row < Sint32(bitmap.rows); ++row)
            for (Sint32 column = 0; column < Sint32(bitmap.width); ++column)
                if (bitmap.buffer[row * bitmap.pitch + (column >> 3)] >> (7 - (column & 7)) & 1)
                    ink.emplace_back(face->glyph->bitmap_left + column,
                                     face->glyph->bitmap_top - 1 - row);
    }
    if (face)
        FT_Done_Face(face);
    if (library)
        FT_Done_FreeType(library);
    // Sorted by column and then by row, so that the order in which the pixels were found plays no
    // part in the comparison.
    std::sort(ink.begin(), ink.end());
    return ink;
}

} // namespace

// Glyphs that came out as solid blocks, hinted as text draws them, set the pixels the reference
// sets: a double bar made of one bar turned upright twice by 2 x 2 matrices, and the three bars of
// an equivalence sign (below 9 pixels the face's own instructions put them on adjacent rows, for
// the reference too).
TEST(RenderReference, BarsAndTurnedComponentsSetTheReferencePixels)
{
    ASSERT_TRUE(HaveSystemFont(kFreeMonoBold));
    ASSERT_TRUE(HaveSystemFont(kLiberationMonoBold));
    // The glyphs are given by their index in the font file, so each number has a meaning only
    // together with its path.
    const struct
    {
        const char* path;
        Uint32 glyph;
        Sint32 size;
    } cases[] = {
        {kFreeMonoBold, 1435, 48},     {kFreeMonoBold, 1435, 16},      {kFreeMonoBold, 1433, 16},
        {kLiberationMonoBold, 578, 9}, {kLiberationMonoBold, 578, 12},
    };
    for (const auto& c : cases)
    {
        cInk own = _OwnHintedInk(c.path, c.glyph, c.size);
        // The reference is already sorted; after this the two lists are equal only if they hold
        // exactly the same pixels, with no tolerance at the edges.
        std::sort(own.begin(), own.end());
        const cInk reference = _ReferenceHintedInk(c.path, c.glyph, c.size);
        EXPECT_FALSE(reference.empty());
        EXPECT_EQ(own, reference) << c.path << " glyph " << c.glyph << " at " << c.size;
    }
}

// Monospaced faces whose bars and composites of turned components came out as blocks.
TEST(RenderReference, FreeMonoBoldAtFourSizes)
{
    _ExpectTheSameAsTheReference(kFreeMonoBold, kScalerFormatTrueType, 4 * 2000, 0);
}

TEST(RenderReference, LiberationMonoBoldAtFourSizes)
{
    _ExpectTheSameAsTheReference(kLiberationMonoBold, kScalerFormatTrueType, 4 * 600, 0);
}

// Exercises the matching by name and the cubic contours. No skips are allowed, so the scaler must
// find every glyph name that FreeType lists apart from .notdef.
TEST(RenderReference, NimbusSansType1AtFourSizes)
{
    _ExpectTheSameAsTheReference(kNimbusSansType1, kScalerFormatType1, 4 * 800, 0);
}
