/*
 * Keeps coloured paths sorted by key and draws each as a triangle strip with mitred corners.
 * BeginPath makes a path current; AddPoint and SetTexture then work on it and do nothing when
 * there is none. EnsureBuilt prepares the two draw states and has to run before Draw, which hands
 * the paths to _DrawPath in list order. _DrawArrow draws a head and pulls the ribbon's end back to
 * the base of that head.
 */
#include "render/overlays/cVYRCellOverlay.h"

#include "framework/KWSystemServices.h"
#include "gfx/driver/cIKWGDriver.h"
#include "render/VYRCurrentView.h"
#include "render/VYRRenderApp.h"
#include "render/cIVYRTextureManager.h"
#include "render/context/cVYRDrawContext.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/settings/cVYRRenderSettings.h"

#include <algorithm>
#include <cmath>

namespace
{

// Position, colour and one pair of texture coordinates.
constexpr Uint32 kRibbonVertexFormat = 10;

// A unit vector in the ground plane, at right angles to the way from p to q: a step of x 3, z 4
// gives (0.8, 0, -0.6). The points must differ in x or z or the scale is infinite; AddPoint
// ensures this for neighbours.
Vec3 RibbonNormal(const Vec3& p, const Vec3& q)
{
    const Float32 dx = q.x - p.x;
    const Float32 dz = q.z - p.z;
    const Float32 scale = 1.0f / std::sqrt(dx * dx + dz * dz);
    return {dz * scale, 0.0f, -dx * scale};
}

Vec3 RibbonOffset(const Vec3& p, const Vec3& n, Float32 amount)
{
    return {p.x + n.x * amount, p.y + n.y * amount, p.z + n.z * amount};
}

} // namespace

bool cVYRCellOverlay::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYRRenderLayerIID)
        return false;
    *out = static_cast<cIVYRRenderLayer*>(this);
    AddRef();
    return true;
}

void cVYRCellOverlay::BeginPath(Uint32 colour, Float32 key, Uint32 flags)
{
    // A new path goes before those of the same key, so it is drawn before them. The list never
    // moves its elements, which keeps mpCurrent valid through later insertions.
    const auto at = std::find_if(mPaths.begin(), mPaths.end(),
                                 [key](const sPath& path) { return path.key >= key; });
    sPath& path = *mPaths.insert(at, sPath{});
    path.colour = colour;
    path.key = key;
    path.flags = flags;
    mpCurrent = &path;
}

void cVYRCellOverlay::AddPoint(const Vec3& p)
{
    if (!mpCurrent)
        return;
    if (!mpCurrent->points.empty())
    {
        const Vec3& last = mpCurrent->points.back();
        const Float32 dx = p.x - last.x;
        const Float32 dz = p.z - last.z;
        // The limit is a distance of about 0.003. Height does not count, so a point straight above
        // the last one is dropped as well.
        if (dx * dx + dz * dz < 1e-5f)
            return;
    }
    mpCurrent->points.push_back(p);
}

void cVYRCellOverlay::SetTexture(Uint32 textureId, Float32 length)
{
    if (!mpCurrent)
        return;
    // The path owns one reference to its texture, given up here or in Clear. The pointer is nulled
    // first so that a failed lookup leaves the path untextured.
    if (mpCurrent->texture)
        mpCurrent->texture->Release();
    mpCurrent->texture = nullptr;
    cKWRefPtr<cIVYRTextureManager> textures;
    if (KWGetSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerIID, textures) &&
        textures)
        textures->GetTexture(textureId, &mpCurrent->texture);
    mpCurrent->textureLength = length;
}

void cVYRCellOverlay::Clear()
{
    for (sPath& path : mPaths)
        if (path.texture)
            path.texture->Release();
    mPaths.clear();
    // The current path went with the list, so points added before the next BeginPath are ignored.
    mpCurrent = nullptr;
}

bool cVYRCellOverlay::EnsureBuilt()
{
    if (mbBuilt)
        return true;
    if (VYRGetCurrent3DRender())
    {
        // The setting is read once, at the first build; without settings the ribbons are blended.
        cIVYRRenderSettings* settings =
            VYRRenderApp() ? VYRRenderApp()->GetRenderSettings() : nullptr;
        const bool blend = !(settings && settings->GetBool(cIVYRRenderSettings::kPreferOpaque));
        constexpr Uint32 kAny = cVYRDrawStateBits::kDontCare;
        // No face culling: the ribbons and their arrow heads lie flat and are only ever seen from
        // above, and the game's default driver takes their winding for the back.
        mUntextured = cVYRDrawStateBits(true, false, false, false, blend, 0, false, kAny, 4, 5,
                                        kAny, -1.0f, 1, kAny);
        mTextured = cVYRDrawStateBits(true, false, false, false, blend, 1, false, kAny, 4, 5, kAny,
                                      -1.0f, 1, kAny);
    }
    mbBuilt = true;
    return true;
}

bool cVYRCellOverlay::Draw(cVYRDrawContext& context)
{
    if (mPaths.empty())
        return true;
    const Sint32 textureScale = context.GetTextureScale();
    context.SetTextureScale(15);
    context.FetchViewTransform();
    context.SetModelTransform(cVYRModelTransform());
    for (const sPath& path : mPaths)
        _DrawPath(context, path);
    context.SetTextureScale(textureScale);
    return true;
}

bool cVYRCellOverlay::_DrawArrow(cVYRDrawContext& context, const sPath& path, Vec3& end,
                                 const Vec3& toward)
{
    const Vec3 d{toward.x - end.x, toward.y - end.y, toward.z - end.z};
    const Float32 length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The head is 4.5 half widths long but leaves at least one half width of the segment. With
    // mWidth 2, a segment of 20 gets a head of 9 and one of 5 a head of 3; one of 3 would leave 1,
    // less than mWidth, and gets none.
    const Float32 head = std::min(length - mWidth, 4.5f * mWidth);
    if (!(head >= mWidth))
        return false;
    // d has the segment's full length, so the factor head / length moves the base by exactly head
    // units.
    const Vec3 base = RibbonOffset(end, d, head / length);
    const Vec3 n = RibbonNormal(end, toward);
    const Vec3 left = RibbonOffset(base, n, -2.0f * mWidth);
    const Vec3 right = RibbonOffset(base, n, 2.0f * mWidth);
    const sRibbonVertex arrow[3] = {{end.x, end.y, end.z, path.colour, 0.0f, 0.0f},
                                    {left.x, left.y, left.z, path.colour, 0.0f, 0.0f},
                                    {right.x, right.y, right.z, path.colour, 0.0f, 0.0f}};
    context.DrawArrays(kKWGDriverPrimitive_Triangles, kRibbonVertexFormat, 3, arrow);
    // The ribbon now ends where the head begins, so the caller must draw the arrow before it
    // places this end.
    end = base;
    return true;
}

void cVYRCellOverlay::_DrawPath(cVYRDrawContext& context, const sPath& path)
{
    const size_t n = path.points.size();
    if (n < 2)
        return;
    // Arrow heads are drawn while the strip is still being filled, and they carry no texture.
    context.ApplyDrawState(mUntextured);
    // The arrows shorten a copy: the stored path keeps its ends for the next frame.
    mScratchPoints.assign(path.points.begin(), path.points.end());
    std::vector<Vec3>& p = mScratchPoints;
    mStrip.resize(2 * n);
    // Texture units per world unit: a length of 8 with mWidth 2 gives 2. An untextured path has
    // length 0 unless SetTexture gave one.
    const Float32 k = path.textureLength / (2.0f * mWidth);
    Float32 u0 = 0.0f;
    Float32 lastU0 = 0.0f;
    Vec3 lastD{};
    // Writes the two vertices of one point. Each gets its own u by projection on the segment's
    // direction, because a mitred corner lies ahead of or behind the point itself.
    const auto place =
        [&](size_t at, const Vec3& a, const Vec3& b, const Vec3& from, const Vec3& d, Float32 start)
    {
        const auto u = [&](const Vec3& v) {
            return start + ((v.x - from.x) * d.x + (v.y - from.y) * d.y + (v.z - from.z) * d.z) * k;
        };
        mStrip[2 * at] = {a.x, a.y, a.z, path.colour, u(a), 0.0f};
        mStrip[2 * at + 1] = {b.x, b.y, b.z, path.colour, u(b), 1.0f};
    };
    for (size_t i = 1; i < n; ++i)
    {
        Vec3 a;
        Vec3 b;
        if (i == 1)
        {
            if (path.flags & kArrowAtFirst)
                _DrawArrow(context, path, p[0], p[1]);
            const Vec3 normal = RibbonNormal(p[0], p[1]);
            a = RibbonOffset(p[0], normal, mWidth);
            b = RibbonOffset(p[0], normal, -mWidth);
        }
        else
        {
            const Vec3 in = RibbonNormal(p[i - 2], p[i - 1]);
            const Vec3 out = RibbonNormal(p[i - 1], p[i]);
            // The mean of the two unit normals points along the mitre and shortens as the turn
            // sharpens. Dividing by its squared length keeps the edges mWidth from the centre
            // line: for normals (1, 0) and (0, 1) with mWidth 2, m is (0.5, 0.5), squared is 0.5
            // and the offset is (2, 2).
            const Vec3 m{(in.x + out.x) * 0.5f, 0.0f, (in.z + out.z) * 0.5f};
            const Float32 squared = m.x * m.x + m.z * m.z;
            if (squared >= 0.0001f)
            {
                a = RibbonOffset(p[i - 1], m, mWidth / squared);
                b = RibbonOffset(p[i - 1], m, -mWidth / squared);
            }
            else
            {
                a = RibbonOffset(p[i - 1], out, mWidth);
                b = RibbonOffset(p[i - 1], out, -mWidth);
            }
        }
        const Vec3 delta{p[i].x - p[i - 1].x, p[i].y - p[i - 1].y, p[i].z - p[i - 1].z};
        const Float32 s = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
        const Vec3 d{delta.x / s, delta.y / s, delta.z / s};
        place(i - 1, a, b, p[i - 1], d, u0);
        lastU0 = u0;
        lastD = d;
        u0 += s * k;
    }
    if (path.flags & kArrowAtLast)
        _DrawArrow(context, path, p[n - 1], p[n - 2]);
    // The last point may have moved back along its segment, so its u is measured from that
    // segment's start with the saved direction and offset.
    const Vec3 normal = RibbonNormal(p[n - 2], p[n - 1]);
    place(n - 1, RibbonOffset(p[n - 1], normal, mWidth), RibbonOffset(p[n - 1], normal, -mWidth),
          p[n - 2], lastD, lastU0);
    if (path.texture)
    {
        context.ApplyDrawState(mTextured);
        context.BindTexture(path.texture->nameCount > 0 ? path.texture->names[0] : 0, 0);
        context.SetTextureAddressing(3, 3, 0);
    }
    context.DrawArrays(kKWGDriverPrimitive_TriangleStrip, kRibbonVertexFormat,
                       static_cast<Uint32>(2 * n), mStrip.data());
    if (path.texture)
        context.ApplyDrawState(mUntextured);
}
