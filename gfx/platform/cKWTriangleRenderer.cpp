/*
 * Turns 2D primitives into coloured, textured vertex lists and hands them to virtual calls that a
 * derived class implements. Several setters only store state and raise mbStateChanged or
 * mbViewChanged, which DrawPrimitive settles through _PrepareDraw before it builds geometry. With
 * a source, GetSourceTiles fills a list of textures and one flat list of rectangle pairs, and the
 * drawing loops walk both in step. Rectangles are cut to each pair in source pixels, whereas
 * triangles are sent whole once per visible pair, with the clip narrowed to it. mVertices, mTiles
 * and mPairs are scratch storage reused from draw to draw.
 */
#include "gfx/platform/cKWTriangleRenderer.h"

#include "util/cIKWUnknown.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Gradient channels are 8.24 fixed point: 255 x 65536 is full intensity, so a channel's value
// lands on a whole step of 1/255 in the top byte.
constexpr double kTriangleGradientScale = 16711680.0;

// Rounds to the nearest integer held in 32 bits; out-of-range values saturate.
Sint32 _TriangleRound(double value)
{
    // NaN is the one value unequal to itself; it becomes 0 here because converting it to an
    // integer is undefined.
    if (!(value == value))
        return 0;
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    value = std::nearbyint(value);
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<Sint32>(value);
}

// Narrows rect in place and tells whether anything is left. Rectangles that merely touch count as
// apart: 0..10 against 10..20 leaves 10..10 and returns false. On false, rect keeps its empty or
// crossed edges, so a caller that ignores the result must test them later, as _RecomputeView does
// for mClip.
bool _TriangleIntersect(KWRect& rect, const KWRect& other)
{
    rect.left = std::max(rect.left, other.left);
    rect.top = std::max(rect.top, other.top);
    rect.right = std::min(rect.right, other.right);
    rect.bottom = std::min(rect.bottom, other.bottom);
    return rect.left < rect.right && rect.top < rect.bottom;
}

// Index of the tile copy that holds value. Rounding down, not toward zero, gives positions before
// the origin their own copies: -1 with a step of 16 is in copy -1. Callers pass a step already
// known to be positive.
Sint32 _TriangleFloorDiv(double value, Sint32 step)
{
    return _TriangleRound(std::floor(value / step));
}

// The end, exclusive, of a range of tile copies. With a step of 16, 33 gives 3 and so copies up to
// 2, while 32 gives 2, so an edge exactly on a boundary adds no empty copy.
Sint32 _TriangleCeilDiv(double value, Sint32 step)
{
    return _TriangleRound(std::ceil(value / step));
}

} // namespace

cKWTriangleRenderer::~cKWTriangleRenderer() = default;

bool cKWTriangleRenderer::QueryInterface(Uint32 iid, void** out)
{
    // Both identifiers yield the same cIKW2DRenderer pointer; for any other one *out is left
    // untouched.
    if (iid != kKWUnknownIID && iid != kKW2DRendererIID)
        return false;
    *out = static_cast<cIKW2DRenderer*>(this);
    AddRef();
    return true;
}

Uint32 cKWTriangleRenderer::AddRef()
{
    return ++mRefCount;
}

Uint32 cKWTriangleRenderer::Release()
{
    // The count is kept in a local because the member is gone once the object deletes itself.
    const Uint32 left = --mRefCount;
    if (left == 0)
        delete this;
    return left;
}

// The old target is dropped first, so a failed query or a refused Attach leaves the renderer
// without one. Attach runs with the new target and its size already stored, so an implementation
// can read them.
bool cKWTriangleRenderer::SetTarget(cIKWUnknown* bitmap)
{
    mpTarget.Reset();
    cKWRefPtr<cIKWBitmap> target;
    if (!bitmap || !KWQuery(bitmap, kKWBitmapIID, target.AsOutParam()))
        return false;
    mpTarget = target;
    mTargetWidth = target->GetWidth();
    mTargetHeight = target->GetHeight();
    if (!Attach())
    {
        mpTarget.Reset();
        return false;
    }
    mbStateChanged = true;
    return true;
}

void cKWTriangleRenderer::ReleaseTarget()
{
    Detach();
}

void cKWTriangleRenderer::GetTargetRect(KWRect& out) const
{
    out = {};
    if (mpTarget)
        mpTarget->GetBounds(out);
}

// The bounds are read at this call, so the clip is limited by the target in place now. A clip
// wholly outside it ends up with crossed or equal edges, which _RecomputeView treats as empty.
void cKWTriangleRenderer::SetClipRect(const KWRect& clip)
{
    mClip = clip;
    KWRect bounds;
    GetTargetRect(bounds);
    _TriangleIntersect(mClip, bounds);
    mbViewChanged = true;
}

void cKWTriangleRenderer::SetColors(Uint32 first, Uint32 count, const Uint32* argb)
{
    // Comparing count with 4 - first avoids a sum that could wrap: first 2 with count 0xffffffff
    // would add up to 1 and pass.
    if (first > 4 || count > 4 - first)
        return;
    std::copy(argb, argb + count, mColors + first);
}

void cKWTriangleRenderer::SetBlendMode(Sint32 mode)
{
    // Modes of 0 and below do not blend, 1 blends, and 2 and above set the additive flag as well
    // as the blend flag.
    mbBlend = mode > 0;
    mbAdditive = mode > 1;
    mbStateChanged = true;
}

void cKWTriangleRenderer::SetModulate(bool modulate)
{
    mbModulate = modulate;
    mbStateChanged = true;
}

void cKWTriangleRenderer::SetAntialias(bool antialias)
{
    mbAntialias = antialias;
}

// The array holds twelve floats: four channel values at (x0, y0), then their four changes per
// pixel in x, then four in y. Channel k ends up in bits 8k to 8k + 7 of the colour. Null turns the
// gradient off and leaves the old coefficients unused.
void cKWTriangleRenderer::SetGradient(const float* gradient, float x0, float y0)
{
    mbGradient = gradient != nullptr;
    if (!gradient)
        return;
    for (Uint32 k = 0; k < 4; ++k)
    {
        // The slopes are rounded first and the base is worked out from the rounded slopes, so
        // their rounding error is zero at (x0, y0) and grows only with distance from it.
        const Sint32 dx = _TriangleRound(gradient[4 + k] * kTriangleGradientScale);
        const Sint32 dy = _TriangleRound(gradient[8 + k] * kTriangleGradientScale);
        const Sint32 base = _TriangleRound(gradient[k] * kTriangleGradientScale -
                                           (static_cast<double>(dx) * x0 +
                                            static_cast<double>(dy) * y0));
        // The 0x8000 rounds the channel to its nearest step; the value wraps like the colour's.
        mGradientBase[k] =
            static_cast<Sint32>((static_cast<Uint32>(base) + 0x8000u) * 256u);
        mGradientDx[k] = dx;
        mGradientDy[k] = dy;
    }
}

// Coordinates are cut to 1/256 pixel; times a slope with 16 fraction bits that gives 24, which
// leaves the channel in the top byte. A slope of 1/255 per pixel is stored as 65536, so at x =
// 10.5 it adds 0x0a800000, and with the base of a zero channel, 0x00800000, the byte is 11. The
// sums are unsigned so that overflow wraps in a defined way; a channel outside 0 to 255 wraps too
// and is not clamped.
Uint32 cKWTriangleRenderer::GradientColorAt(float x, float y) const
{
    const Uint32 px = static_cast<Uint32>(_TriangleRound(std::trunc(x * 256.0)));
    const Uint32 py = static_cast<Uint32>(_TriangleRound(std::trunc(y * 256.0)));
    Uint32 color = 0;
    for (Uint32 k = 0; k < 4; ++k)
    {
        const Uint32 value = static_cast<Uint32>(mGradientDx[k]) * px +
                             static_cast<Uint32>(mGradientDy[k]) * py +
                             static_cast<Uint32>(mGradientBase[k]);
        color |= (value >> 24) << (8 * k);
    }
    return color;
}

// The bitmap becomes the source only after SetSourceImage accepts it. A null bitmap, a failed
// query and a refusal share the exit below, which drops the textures and leaves out unwritten.
bool cKWTriangleRenderer::SetSource(cIKWUnknown* bitmap, float x, float y, float scaleX,
                                    float scaleY, KWRect& out)
{
    mbStateChanged = true;
    if (bitmap)
    {
        mpSource.Reset();
        cKWRefPtr<cIKWBitmap> source;
        if (KWQuery(bitmap, kKWBitmapIID, source.AsOutParam()) && SetSourceImage(source.get()))
        {
            mpSource = source;
            mSourceX = x;
            mSourceY = y;
            mScaleX = scaleX;
            mScaleY = scaleY;
            // Scales within 0.00001 of 1 in total count as unscaled, which skips the edge rounding
            // in _PlaceOnTarget and asks BindTile for no smoothing. This flag and the scales must
            // be set before _PlaceOnTarget is called below.
            mbScaled = std::fabs(scaleX - 1.0f) + std::fabs(scaleY - 1.0f) > 0.00001f;
            KWRect bounds;
            mpSource->GetBounds(bounds);
            out = _PlaceOnTarget(bounds, x, y);
            return true;
        }
    }
    SetSourceImage(nullptr);
    mpSource.Reset();
    return false;
}

void cKWTriangleRenderer::ClearTileRect()
{
    mbTiling = false;
}

void cKWTriangleRenderer::SetTileRect(const KWRect& tile)
{
    mTile = tile;
    mbTiling = true;
}

void cKWTriangleRenderer::UnlockTarget()
{
    // With both flags up, the next draw sends the full state and the projection again.
    mbStateChanged = true;
    mbViewChanged = true;
}

bool cKWTriangleRenderer::GetTargetDesc(KWSurfaceDesc& out) const
{
    out = {};
    return false;
}

// Points that do not complete a primitive are dropped: 8 points give two triangles, 5 points give
// two rectangles. An unknown type returns before _PrepareDraw, so pending changes stay pending.
Uint32 cKWTriangleRenderer::DrawPrimitive(Uint32 type, const KWPoint2f* vertices, Sint32 count)
{
    if (type != kKWPrimitive_Triangles && type != kKWPrimitive_Rectangles)
        return kKW2DRendererUnknownType;
    _PrepareDraw();
    if (type == kKWPrimitive_Triangles)
        _DrawTriangles(vertices, count - count % 3);
    else
        _DrawRectangles(vertices, count - count % 2);
    return kKW2DRendererDrawn;
}

void cKWTriangleRenderer::_PrepareDraw()
{
    if (mbStateChanged)
    {
        ApplyState();
        mbStateChanged = false;
    }
    // Tested after ApplyState, so a view change raised there takes effect in the same draw.
    if (mbViewChanged)
        _RecomputeView();
}

// Maps the clip rectangle onto the -1 to 1 range in both axes, with y flipped because target rows
// run downwards. Called from _PrepareDraw, and directly by _DrawTexturedTriangles each time it
// narrows mClip.
void cKWTriangleRenderer::_RecomputeView()
{
    mbViewChanged = false;
    float matrix[16] = {};
    // No term scales z, so the projected depth is 0.5 whatever the vertex holds.
    matrix[14] = 0.5f;
    matrix[15] = 1.0f;
    // An empty clip would divide by zero below. It keeps the zero terms instead, which collapse
    // all vertices to one point, so nothing has any area, and the viewport is left alone.
    if (mClip.left < mClip.right && mClip.top < mClip.bottom)
    {
        SetViewport(mClip);
        const float w = static_cast<float>(mClip.right - mClip.left);
        const float h = static_cast<float>(mClip.bottom - mClip.top);
        // For a clip from x = 100 to 300 the scale is 0.01 and the offset -2, which takes 100 to
        // -1 and 300 to 1.
        matrix[0] = 2.0f / w;
        matrix[5] = -2.0f / h;
        matrix[12] = -1.0f - static_cast<float>(mClip.left) * 2.0f / w;
        matrix[13] = 1.0f + static_cast<float>(mClip.top) * 2.0f / h;
    }
    SetProjection(matrix);
}

KWRect cKWTriangleRenderer::_PlaceOnTarget(const KWRect& source, float originX,
                                           float originY) const
{
    KWRect placed = source;
    if (mbScaled)
    {
        // An edge goes to the first pixel whose centre is at or past it. Neighbouring pieces round
        // their common edge alike, so they leave no gap and no overlap: at scale 1.5, pieces 0..3
        // and 3..6 become 0..4 and 4..9.
        placed.left = _TriangleRound(std::ceil(source.left * static_cast<double>(mScaleX) - 0.5));
        placed.right =
            _TriangleRound(std::ceil(source.right * static_cast<double>(mScaleX) - 0.5));
        placed.top = _TriangleRound(std::ceil(source.top * static_cast<double>(mScaleY) - 0.5));
        placed.bottom =
            _TriangleRound(std::ceil(source.bottom * static_cast<double>(mScaleY) - 0.5));
    }
    // The origin is cut to whole pixels toward zero and added after the edges are rounded, so it
    // cannot change a piece's size.
    const Sint32 dx = _TriangleRound(std::trunc(originX));
    const Sint32 dy = _TriangleRound(std::trunc(originY));
    placed.left += dx;
    placed.right += dx;
    placed.top += dy;
    placed.bottom += dy;
    return placed;
}

Uint32 cKWTriangleRenderer::_VertexColor(float x, float y, Uint32 flat) const
{
    return mbGradient ? GradientColorAt(x, y) : flat;
}

void cKWTriangleRenderer::_DrawTriangles(const KWPoint2f* points, Sint32 count)
{
    if (count <= 0)
        return;
    mVertices.resize(static_cast<size_t>(count));
    // Textured triangles without a gradient carry opaque white, the colour that leaves a texel as
    // it is when the two are multiplied.
    const Uint32 flat = mpSource ? 0xffffffffu : mColors[0];
    for (Sint32 i = 0; i < count; ++i)
    {
        KWTriangleVertex& vertex = mVertices[static_cast<size_t>(i)];
        vertex = {};
        vertex.x = points[i].x;
        vertex.y = points[i].y;
        vertex.color = _VertexColor(points[i].x, points[i].y, flat);
    }
    if (!mpSource)
    {
        DrawTriangles(mVertices.data(), static_cast<Uint32>(count));
        return;
    }
    float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (Sint32 i = 1; i < count; ++i)
    {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    // The pixels whose centres the triangles could cover, taken generously. This box only discards
    // pieces and bounds the range of tile copies; it never shapes the triangles themselves.
    KWRect bounds{_TriangleRound(std::floor(minX - 0.5f)), _TriangleRound(std::floor(minY - 0.5f)),
                  _TriangleRound(std::ceil(maxX - 0.5f)), _TriangleRound(std::ceil(maxY - 0.5f))};
    const KWRect clip = mClip;
    if (!_TriangleIntersect(bounds, clip))
        return;
    if (!mbTiling)
        _DrawTexturedTriangles(bounds, mSourceX, mSourceY, nullptr);
    else if (mTile.left < mTile.right && mTile.top < mTile.bottom)
    {
        // Copy (i, j) shows the tile with its top-left at the source's position moved by whole
        // tiles.
        const Sint32 tw = mTile.right - mTile.left;
        const Sint32 th = mTile.bottom - mTile.top;
        // The box is taken back to source pixels to find the copies it meets. With scale 2, the
        // source at 0 and a tile 16 wide, target pixels 40 to 100 are 20 to 50, so i runs from 1
        // to 3.
        const double localLeft = (bounds.left - mSourceX) / mScaleX;
        const double localRight = (bounds.right - mSourceX) / mScaleX;
        const double localTop = (bounds.top - mSourceY) / mScaleY;
        const double localBottom = (bounds.bottom - mSourceY) / mScaleY;
        for (Sint32 j = _TriangleFloorDiv(localTop, th); j < _TriangleCeilDiv(localBottom, th); ++j)
            for (Sint32 i = _TriangleFloorDiv(localLeft, tw); i < _TriangleCeilDiv(localRight, tw);
                 ++i)
                _DrawTexturedTriangles(
                    bounds, mSourceX + static_cast<float>((i * static_cast<double>(tw) - mTile.left) * mScaleX),
                    mSourceY + static_cast<float>((j * static_cast<double>(th) - mTile.top) * mScaleY),
                    &mTile);
    }
    // The device still has the viewport and projection of the last piece; raising the flag makes
    // the next draw set those of the whole clip again.
    mClip = clip;
    mbViewChanged = true;
}

// Draws the vertices already in mVertices once per visible piece, rewriting only their texture
// coordinates. mClip is borrowed for each piece and put back at the end, but the device's view is
// not, so the caller must raise mbViewChanged.
void cKWTriangleRenderer::_DrawTexturedTriangles(const KWRect& bounds, float originX,
                                                 float originY, const KWRect* within)
{
    GetSourceTiles(mTiles, mPairs);
    const KWRect clip = mClip;
    size_t next = 0;
    for (const KWSourceTile& tile : mTiles)
    {
        // next runs on across textures: if the first has 2 pairs and the second 3, they take
        // entries 0 to 1 and 2 to 4. The limit keeps a pairCount that is too large inside the
        // list.
        const size_t end = std::min(mPairs.size(), next + tile.pairCount);
        BindTile(tile.texture, mbScaled);
        for (; next < end; ++next)
        {
            const KWTileRectPair& pair = mPairs[next];
            KWRect piece = pair.source;
            if (within && !_TriangleIntersect(piece, *within))
                continue;
            const KWRect onTarget = _PlaceOnTarget(piece, originX, originY);
            KWRect covered = onTarget;
            if (!_TriangleIntersect(covered, bounds))
                continue;
            // Texture coordinates go through source pixels, so that a scaled source keeps
            // each copy record's offset in texels.
            for (KWTriangleVertex& vertex : mVertices)
            {
                // For a piece whose source starts at 64, stored at 0 in a texture 64 wide, source
                // pixel 80 gets u = 0.25. Vertices beyond the piece get coordinates outside 0 to
                // 1, and the narrowed clip keeps those parts from being drawn.
                vertex.u = static_cast<float>(((vertex.x - originX) / mScaleX - pair.source.left +
                                               pair.destination.left) /
                                              tile.width);
                vertex.v = static_cast<float>(((vertex.y - originY) / mScaleY - pair.source.top +
                                               pair.destination.top) /
                                              tile.height);
            }
            // The piece is drawn inside the caller's clip only.
            mClip = onTarget;
            // This cannot come out empty, as bounds already lies inside clip and the piece was
            // found to overlap bounds.
            _TriangleIntersect(mClip, clip);
            _RecomputeView();
            DrawTriangles(mVertices.data(), static_cast<Uint32>(mVertices.size()));
        }
    }
    mClip = clip;
}

void cKWTriangleRenderer::_DrawRectangles(const KWPoint2f* points, Sint32 count)
{
    if (count <= 0)
        return;
    if (mpSource)
    {
        _DrawTexturedRectangles(points, count);
        return;
    }
    mVertices.clear();
    for (Sint32 i = 0; i + 1 < count; i += 2)
    {
        const float x0 = points[i].x, y0 = points[i].y;
        const float x1 = points[i + 1].x, y1 = points[i + 1].y;
        // The corners go round the edge, so four vertices in a row form one quad.
        const float corners[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
        for (const auto& corner : corners)
        {
            KWTriangleVertex vertex;
            vertex.x = corner[0];
            vertex.y = corner[1];
            vertex.color = _VertexColor(corner[0], corner[1], mColors[0]);
            mVertices.push_back(vertex);
        }
    }
    DrawQuads(mVertices.data(), static_cast<Uint32>(mVertices.size()));
}

// Appends one quad, given in source pixels. The offset moves only its place on the target and not
// its texture coordinates, which is how one piece of texture serves many tile copies.
void cKWTriangleRenderer::_AddPiece(float left, float top, float right, float bottom,
                                    float offsetX, float offsetY, const KWTileRectPair& pair,
                                    const KWSourceTile& tile)
{
    const float corners[4][2] = {{left, top}, {left, bottom}, {right, bottom}, {right, top}};
    for (const auto& corner : corners)
    {
        KWTriangleVertex vertex;
        vertex.x = (corner[0] + offsetX) * mScaleX + mSourceX;
        vertex.y = (corner[1] + offsetY) * mScaleY + mSourceY;
        // The gradient is taken at the target position, so cuts between pieces do not restart it.
        vertex.color = _VertexColor(vertex.x, vertex.y, mColors[0]);
        vertex.u = (corner[0] - pair.source.left + pair.destination.left) / tile.width;
        vertex.v = (corner[1] - pair.source.top + pair.destination.top) / tile.height;
        mVertices.push_back(vertex);
    }
}

void cKWTriangleRenderer::_DrawTexturedRectangles(const KWPoint2f* points, Sint32 count)
{
    GetSourceTiles(mTiles, mPairs);
    // An empty tile rectangle counts as no tiling here, and the source is drawn once.
    const bool tiling = mbTiling && mTile.left < mTile.right && mTile.top < mTile.bottom;
    const Sint32 tw = mTile.right - mTile.left;
    const Sint32 th = mTile.bottom - mTile.top;
    size_t next = 0;
    for (const KWSourceTile& tile : mTiles)
    {
        const size_t end = std::min(mPairs.size(), next + tile.pairCount);
        BindTile(tile.texture, mbScaled);
        // Vertices are gathered per texture, because one DrawQuads call draws with the texture
        // bound for it.
        mVertices.clear();
        for (; next < end; ++next)
        {
            const KWTileRectPair& pair = mPairs[next];
            const KWRect& p = pair.source;
            // Repeat wrapping makes the copies only when the tile fills its texture.
            const bool wraps = tiling && KWRectEquals(p, mTile) && pair.destination.left == 0 &&
                               pair.destination.top == 0 && static_cast<Uint32>(tw) == tile.width &&
                               static_cast<Uint32>(th) == tile.height;
            if (wraps)
                BindTile(tile.texture, mbScaled);
            for (Sint32 r = 0; r + 1 < count; r += 2)
            {
                // The cutting below is done in source pixels. With positive scales the first point
                // must be the top left one, since a cut with left not below right, or top not
                // below bottom, is dropped.
                const float sl = (points[r].x - mSourceX) / mScaleX;
                const float st = (points[r].y - mSourceY) / mScaleY;
                const float sr = (points[r + 1].x - mSourceX) / mScaleX;
                const float sb = (points[r + 1].y - mSourceY) / mScaleY;
                // Adding p.left and p.top cancels their subtraction in _AddPiece, and the negative
                // offset cancels them in the position. For a tile 16 wide, a rectangle from 8 to
                // 40 gets u from 0.5 to 2.5.
                if (wraps)
                {
                    // The whole rectangle, its coordinates running past the texture's edges.
                    _AddPiece(sl + p.left, st + p.top, sr + p.left, sb + p.top, -p.left, -p.top,
                              pair, tile);
                    continue;
                }
                if (!tiling)
                {
                    const float left = std::max(sl, static_cast<float>(p.left));
                    const float top = std::max(st, static_cast<float>(p.top));
                    const float right = std::min(sr, static_cast<float>(p.right));
                    const float bottom = std::min(sb, static_cast<float>(p.bottom));
                    if (left < right && top < bottom)
                        _AddPiece(left, top, right, bottom, 0, 0, pair, tile);
                    continue;
                }
                for (Sint32 j = _TriangleFloorDiv(st, th); j < _TriangleCeilDiv(sb, th); ++j)
                    for (Sint32 i = _TriangleFloorDiv(sl, tw); i < _TriangleCeilDiv(sr, tw); ++i)
                    {
                        // The rectangle in the source pixels of copy (i, j).
                        const float moveX = static_cast<float>(mTile.left - i * static_cast<double>(tw));
                        const float moveY = static_cast<float>(mTile.top - j * static_cast<double>(th));
                        // Cut three ways: to the rectangle, the tile and this piece. For a tile
                        // 0..16 and a rectangle 30..50, copy 2 moves it by -32 to -2..18, the cut
                        // leaves 0..16, and the opposite offset places that at 32..48.
                        const float left = std::max({sl + moveX, static_cast<float>(mTile.left),
                                                     static_cast<float>(p.left)});
                        const float top = std::max({st + moveY, static_cast<float>(mTile.top),
                                                    static_cast<float>(p.top)});
                        const float right = std::min({sr + moveX, static_cast<float>(mTile.right),
                                                      static_cast<float>(p.right)});
                        const float bottom = std::min({sb + moveY, static_cast<float>(mTile.bottom),
                                                       static_cast<float>(p.bottom)});
                        if (left < right && top < bottom)
                            _AddPiece(left, top, right, bottom, -moveX, -moveY, pair, tile);
                    }
            }
        }
        if (!mVertices.empty())
            DrawQuads(mVertices.data(), static_cast<Uint32>(mVertices.size()));
    }
}
