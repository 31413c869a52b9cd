/*
 * Supplies the subway's tube shape and lays train paths on its track bed. The constant tables are
 * gathered in one descriptor, which the underground base class receives at initialisation and
 * through GetTubeDescriptor. Both init methods first fill the shared blend ratios that the
 * descriptor points to. For paths, GetPathInfo makes sure the mesh exists, refreshes the surface
 * quad from it, and then sets path points to the heights GetHeightAt reads off that quad. Saving
 * puts a version number ahead of the base record.
 */
#include "networks/underground/cVYRSubwayOccupant.h"

#include "automata/paths/cIVYRPathInfo.h"
#include "automata/paths/cVYRNetworkPathOwner.h"
#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <iterator>

namespace
{

constexpr VYRNetworkVertex _SubwayPoint(Float32 x, Float32 y, Float32 z)
{
    VYRNetworkVertex vertex;
    vertex.x = x;
    vertex.y = y;
    vertex.z = z;
    return vertex;
}

// Points come in pairs along the tube, even indexes at z = -8 and odd ones at z = 8, while the
// pairs step across from x = -8 to 8. UpdateSurfaceQuad relies on this numbering: 4 to 7 are the
// raised inner points, and 0, 1, 10 and 11 the outer ones.
constexpr VYRNetworkVertex kSubwayStraight[] = {
    _SubwayPoint(-8, 0, -8),
    _SubwayPoint(-8, 0, 8),
    _SubwayPoint(-4.197f, 0, -8),
    _SubwayPoint(-4.197f, 0, 8),
    _SubwayPoint(-1.741f, 2.971f, -8),
    _SubwayPoint(-1.741f, 2.971f, 8),
    _SubwayPoint(1.741f, 2.971f, -8),
    _SubwayPoint(1.741f, 2.971f, 8),
    _SubwayPoint(4.197f, 0, -8),
    _SubwayPoint(4.197f, 0, 8),
    _SubwayPoint(8, 0, -8),
    _SubwayPoint(8, 0, 8),
};
// The bed's inner points end half a cell short on the high-z side.
constexpr VYRNetworkVertex kSubwayStraightEdgeB[] = {
    _SubwayPoint(-8, 0, -8),
    _SubwayPoint(-8, 0, 8),
    _SubwayPoint(-4.197f, 0, -8),
    _SubwayPoint(-4.197f, 0, 8),
    _SubwayPoint(-1.741f, 2.971f, -8),
    _SubwayPoint(-1.741f, 2.971f, 4),
    _SubwayPoint(1.741f, 2.971f, -8),
    _SubwayPoint(1.741f, 2.971f, 4),
    _SubwayPoint(4.197f, 0, -8),
    _SubwayPoint(4.197f, 0, 8),
    _SubwayPoint(8, 0, -8),
    _SubwayPoint(8, 0, 8),
};
// Same numbering as the plain straight, but the inner points 4 to 7 are further apart and lie
// below the outer ones, at -3.555.
constexpr VYRNetworkVertex kSubwayStraightWide[] = {
    _SubwayPoint(-8, 0, -8),
    _SubwayPoint(-8, 0, 8),
    _SubwayPoint(-4.197f, 0, -8),
    _SubwayPoint(-4.197f, 0, 8),
    _SubwayPoint(-3.483f, -3.555f, -8),
    _SubwayPoint(-3.483f, -3.555f, 8),
    _SubwayPoint(3.483f, -3.555f, -8),
    _SubwayPoint(3.483f, -3.555f, 8),
    _SubwayPoint(4.197f, 0, -8),
    _SubwayPoint(4.197f, 0, 8),
    _SubwayPoint(8, 0, -8),
    _SubwayPoint(8, 0, 8),
};
// Entry i of both tables lies on the same line along the tube, so the two must keep the same
// order.
constexpr Uint32 kSubwayStraightEndA[] = {1, 3, 5, 7, 9, 11};
constexpr Uint32 kSubwayStraightEndB[] = {0, 2, 4, 6, 8, 10};
constexpr Float32 kSubwayStraightRatios[] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
constexpr VYRNetworkVertex kSubwayHalf[] = {
    _SubwayPoint(-8, 0, 0),
    _SubwayPoint(-8, 0, 8),
    _SubwayPoint(-4.197f, 0, 0),
    _SubwayPoint(-4.197f, 0, 8),
    _SubwayPoint(-1.741f, 2.971f, 0),
    _SubwayPoint(-1.741f, 2.971f, 8),
    _SubwayPoint(1.741f, 2.971f, 0),
    _SubwayPoint(1.741f, 2.971f, 8),
    _SubwayPoint(4.197f, 0, 0),
    _SubwayPoint(4.197f, 0, 8),
    _SubwayPoint(8, 0, 0),
    _SubwayPoint(8, 0, 8),
};
// Closes the half tube in its z = 0 plane. Points 0, 2, 4 and 5 coincide with the half tube's own
// points there, and 1 and 3 reach down to -4.528.
constexpr VYRNetworkVertex kSubwayHalfCap[] = {
    _SubwayPoint(-4.197f, 0, 0),      _SubwayPoint(-2.612f, -4.528f, 0),
    _SubwayPoint(-1.741f, 2.971f, 0), _SubwayPoint(2.612f, -4.528f, 0),
    _SubwayPoint(1.741f, 2.971f, 0),  _SubwayPoint(4.197f, 0, 0),
};
// Two arms meet on the line x = z. Points 0 to 10 run between that line and the edge z = 8, points
// 11 to 20 between it and the edge x = 8. The seam points are repeated for the second arm, so 11
// equals 8 and 19 equals 0.
constexpr VYRNetworkVertex kSubwayCurve[] = {
    _SubwayPoint(0, 0, 0),
    _SubwayPoint(-8, 0, 8),
    _SubwayPoint(1.033f, 0, 1.033f),
    _SubwayPoint(-5.935f, 0, 8),
    _SubwayPoint(2.769f, 2.971f, 2.769f),
    _SubwayPoint(-2.463f, 2.971f, 8),
    _SubwayPoint(5.231f, 2.971f, 5.231f),
    _SubwayPoint(2.463f, 2.971f, 8),
    _SubwayPoint(6.967f, 0, 6.967f),
    _SubwayPoint(5.935f, 0, 8),
    _SubwayPoint(8, 0, 8),
    _SubwayPoint(6.967f, 0, 6.967f),
    _SubwayPoint(8, 0, 5.935f),
    _SubwayPoint(5.231f, 2.971f, 5.231f),
    _SubwayPoint(8, 2.971f, 2.463f),
    _SubwayPoint(2.769f, 2.971f, 2.769f),
    _SubwayPoint(8, 2.971f, -2.463f),
    _SubwayPoint(1.033f, 0, 1.033f),
    _SubwayPoint(8, 0, -5.935f),
    _SubwayPoint(0, 0, 0),
    _SubwayPoint(8, 0, -8),
};
// Entry i of end B is the mirror image of entry i of end A across x = z: point 3 at (-5.935, 8)
// answers to point 18 at (8, -5.935).
constexpr Uint32 kSubwayCurveEndA[] = {1, 3, 5, 7, 9};
constexpr Uint32 kSubwayCurveEndB[] = {20, 18, 16, 14, 12};
constexpr Uint32 kSubwayCurvePartners[] = {0, 2, 4, 6, 8, 10};
// Even indexes lie on the edge z = 8 and odd ones on the line x = -z, where the cap also stands.
// Cap points 0, 2, 4 and 5 coincide with points 1, 3, 5 and 7 here.
constexpr VYRNetworkVertex kSubwayDiagonal[] = {
    _SubwayPoint(-8, 0, 8),
    _SubwayPoint(-6.967f, 0, 6.967f),
    _SubwayPoint(-5.935f, 0, 8),
    _SubwayPoint(-5.231f, 2.971f, 5.231f),
    _SubwayPoint(-2.463f, 2.971f, 8),
    _SubwayPoint(-2.769f, 2.971f, 2.769f),
    _SubwayPoint(2.463f, 2.971f, 8),
    _SubwayPoint(-1.033f, 0, 1.033f),
    _SubwayPoint(5.935f, 0, 8),
    _SubwayPoint(0, 0, 0),
    _SubwayPoint(8, 0, 8),
};
constexpr VYRNetworkVertex kSubwayDiagonalCap[] = {
    _SubwayPoint(-6.967f, 0, 6.967f),      _SubwayPoint(-5.749f, -3.449f, 5.749f),
    _SubwayPoint(-5.231f, 2.971f, 5.231f), _SubwayPoint(-2.251f, -3.449f, 2.251f),
    _SubwayPoint(-2.769f, 2.971f, 2.769f), _SubwayPoint(-1.033f, 0, 1.033f),
};
constexpr Uint32 kSubwayDiagonalEnd[] = {2, 4, 6, 8, 10};
constexpr Uint32 kSubwayDiagonalSpare[] = {1, 3, 5, 7, 9, 0};

// Filled by the first initialisation.
Float32 gSubwayBlendRatiosA[std::size(kSubwayCurveEndA)];
Float32 gSubwayBlendRatiosB[std::size(kSubwayCurveEndA)];
bool gbSubwayStaticsReady = false;

// Fields not assigned here stay null or zero. The ratio pointers lead to writable arrays, so the
// weights can be filled in later although the finished record is const.
cVYRTubeDescriptor _SubwayDescriptor()
{
    cVYRTubeDescriptor d{};
    d.straightPoints = kSubwayStraight;
    d.straightWideEdgeBPoints = kSubwayStraightEdgeB;
    d.straightWidePoints = kSubwayStraightWide;
    d.straightEndA = kSubwayStraightEndA;
    d.straightEndB = kSubwayStraightEndB;
    d.straightRatios = kSubwayStraightRatios;
    d.halfPoints = kSubwayHalf;
    d.halfCapPoints = kSubwayHalfCap;
    d.straightCount = std::size(kSubwayStraight);
    d.straightEndCount = std::size(kSubwayStraightEndA);
    d.halfCount = std::size(kSubwayHalf);
    d.halfCapCount = std::size(kSubwayHalfCap);
    d.spareCount = 6;
    d.curvePoints = kSubwayCurve;
    d.curveEndA = kSubwayCurveEndA;
    d.curveEndB = kSubwayCurveEndB;
    d.curvePartners = kSubwayCurvePartners;
    d.endBlendRatiosA = gSubwayBlendRatiosA;
    d.diagonalPoints = kSubwayDiagonal;
    d.diagonalCapPoints = kSubwayDiagonalCap;
    d.diagonalEnd = kSubwayDiagonalEnd;
    d.diagonalSpare = kSubwayDiagonalSpare;
    d.endBlendRatiosB = gSubwayBlendRatiosB;
    d.curveCount = std::size(kSubwayCurve);
    d.endBlendCount = std::size(kSubwayCurveEndA);
    d.diagonalCount = std::size(kSubwayDiagonal);
    d.diagonalCapCount = std::size(kSubwayDiagonalCap);
    d.diagonalEndCount = std::size(kSubwayDiagonalEnd);
    d.diagonalSpareCount = std::size(kSubwayDiagonalSpare);
    using eTexture = cVYRTubeDescriptor::eTexture;
    d.textures[eTexture::kTextureWall][0] = 0x095a8d70;
    d.textures[eTexture::kTextureCap][0] = 0xe95a8d8d;
    const Uint32 tubes[][2] = {{eTexture::kTextureStraight, 0xe953f219},
                               {eTexture::kTextureWideMiddle, 0x8a11ce6f},
                               {eTexture::kTextureWideEdgeB, 0xaa1b0446},
                               {eTexture::kTextureWideEdgeA, 0x6a1b0358},
                               {eTexture::kTextureCurved, 0xa961018a}};
    // Each name is the first of three consecutive texture slots, and the three states share one
    // id: kTextureWideMiddle is 5, so slots 5, 6 and 7 are filled.
    for (const auto& [first, instance] : tubes)
        for (Uint32 state = 0; state < 3; ++state)
            d.textures[first + state][0] = instance;
    return d;
}

const cVYRTubeDescriptor kSubwayTube = _SubwayDescriptor();

} // namespace

cIKWUnknown* cVYRSubwayOccupant::Create()
{
    return static_cast<cIVYRNetworkOccupant*>(new cVYRSubwayOccupant());
}

const cVYRTubeDescriptor& cVYRSubwayOccupant::GetDescriptor()
{
    return kSubwayTube;
}

// Reached from both init methods, but the work is done once per run.
void cVYRSubwayOccupant::_InitSubwayStatics()
{
    if (gbSubwayStaticsReady)
        return;
    gbSubwayStaticsReady = true;
    const cVYRTubeDescriptor& d = kSubwayTube;
    // Pair 1 (points 3 and 2) spans about 9.85 and its mirror, pair 4 (points 9 and 8), about
    // 1.46. Their two weights sum to 1.
    VYRComputeTubeBlendRatios(d.curvePoints, d.curveEndA, d.curvePartners, d.endBlendCount,
                              d.endBlendRatiosA);
    // End B reads the weights backwards, so B[0] is A[4] and B[4] is A[0]. This must follow the
    // computation of A.
    for (Uint32 i = 0; i < d.endBlendCount; ++i)
        d.endBlendRatiosB[i] = d.endBlendRatiosA[d.endBlendCount - 1 - i];
    InitNetworkOccupantStatics();
}

// For its own class id the piece hands out its cIVYRNetworkOccupant base, so a caller must not
// read the result as a cVYRSubwayOccupant pointer.
bool cVYRSubwayOccupant::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRSubwayOccupantCID)
        return cVYRUndergroundOccupant::QueryInterface(iid, out);
    *out = static_cast<cIVYRNetworkOccupant*>(this);
    AddRef();
    return true;
}

// On a piece that is already initialised the corners are ignored, and the result is still true.
bool cVYRSubwayOccupant::InitWithCorners(const Float32 (&corners)[4][3])
{
    _InitSubwayStatics();
    if (!IsInitialized())
        InitUnderground(corners, kVYRSubwayOccupantCID, &kSubwayTube);
    return true;
}

bool cVYRSubwayOccupant::Init()
{
    _InitSubwayStatics();
    if (!IsInitialized())
        cVYRUndergroundOccupant::Init();
    return true;
}

const cVYRTubeDescriptor* cVYRSubwayOccupant::GetTubeDescriptor() const
{
    return &kSubwayTube;
}

// Pieces without a triangle flag share one key, the class id. The others are keyed by their
// texture id.
Uint32 cVYRSubwayOccupant::GetDrawKey() const
{
    return HasAnyFlag(kVYRNetworkFlagFirstTriangle | kVYRNetworkFlagSecondTriangle)
               ? GetTextureId()
               : kVYRSubwayOccupantCID;
}

// Splits the quad along the diagonal from corner 0 to corner 2 and follows the slope of the
// triangle the point is in. With corner heights 10, 12, 14 and 10, a point a quarter cell along x
// and half a cell along z gets 10 + 1 + 0.5 = 11.5, less the drop = 11. Both formulas agree where
// dx equals dz, so there is no step. Nothing is clamped, so points beyond the cell are
// extrapolated.
Float32 cVYRSubwayOccupant::GetHeightAt(Float32 x, Float32 z) const
{
    const VYRNetworkVertex(&c)[4] = mSurfaceQuad;
    const Float32 dx = x - c[0].x;
    const Float32 dz = z - c[0].z;
    const Float32 h =
        dx <= dz ? c[0].y + (c[1].y - c[0].y) * dz / kCellSize + (c[2].y - c[1].y) * dx / kCellSize
                 : c[0].y + (c[3].y - c[0].y) * dx / kCellSize + (c[2].y - c[3].y) * dz / kCellSize;
    return h - kSurfaceDrop;
}

void cVYRSubwayOccupant::UpdateSurfaceQuad()
{
    const Uint32 shape = GetTextureId();
    if (shape != kVYRUndergroundShapeEnd && shape != kVYRUndergroundShapeStraight)
    {
        // A cap of fewer than four points leaves the quad unchanged.
        const VYRUndergroundVertexList& cap = GetCap();
        if (cap.size() >= std::size(mSurfaceQuad))
            std::copy_n(cap.begin(), std::size(mSurfaceQuad), mSurfaceQuad);
        return;
    }
    // The bed reads tube points up to 11: a shorter tube (from a plug-in's or a save's shape)
    // leaves the quad as it was.
    const VYRUndergroundVertexList& tube = GetTubeA();
    constexpr Uint32 kBedPoints = 12;
    if (tube.size() < kBedPoints)
        return;
    // Per quad corner from k on: the tube point of the bed and the point below it at the wall.
    constexpr Uint32 kBed[4][2] = {{4, 0}, {5, 1}, {7, 11}, {6, 10}};
    // Undoes the piece's rotation, so that corner 0 stays the low-x, low-z one that GetHeightAt
    // measures from. With rotation 1, k is 3: tube point 4 goes to corner 3 and point 5 to corner
    // 0. The outer modulo turns 4 into 0 for an unrotated piece.
    const Uint32 k = (4 - GetRotation()) % 4;
    Uint8 edge = 0;
    const bool lower = GetParallelKind(&edge) == 0;
    for (Uint32 i = 0; i < 4; ++i)
    {
        VYRNetworkVertex& corner = mSurfaceQuad[(k + i) % 4];
        corner = tube[kBed[i][0]];
        // Mirrors the bed point to the other side of its wall point: a bed at 2.971 over a wall at
        // 0 ends at -2.971. Pieces of another parallel kind keep the tube's own height.
        if (lower)
            corner.y -= 2 * (tube[kBed[i][0]].y - tube[kBed[i][1]].y);
    }
}

// A custom id is used as it stands. Otherwise the base is merged into the texture id, so 0x1200
// would give 0x06001200.
Uint32 cVYRSubwayOccupant::GetPathInstance() const
{
    const Uint32 custom = GetCustomPathId();
    return custom != 0 ? custom : GetTextureId() | kPathInstanceBase;
}

// The placed paths are kept after the first success and returned from then on. A failure keeps
// nothing, so the next call tries again.
cIVYRPathInfo* cVYRSubwayOccupant::GetPathInfo()
{
    if (cIVYRPathInfo* held = _HeldPathInfo())
        return held;
    // The quad is taken from the tube or the cap, so the mesh has to be there before the update,
    // and the quad has to be current before heights are read below.
    if (!IsMeshBuilt())
        RebuildGeometry(false);
    UpdateSurfaceQuad();
    cIKWPersistResourceManager* resources = KWGetCachedResourceManager();
    void* found = nullptr;
    if (!resources ||
        !resources->GetResource({kPathType, kPathGroup, GetPathInstance()}, kVYRPathInfoIID,
                                &found, 0, 0) ||
        !found)
        return nullptr;
    cKWRefPtr<cIVYRPathInfo> shared;
    shared.Attach(static_cast<cIVYRPathInfo*>(found));
    // The trains' heights are the track bed's, whatever the set says.
    shared->Set3D(false);
    cVYRNetworkPathOwner owner(*this);
    cKWRefPtr<cIVYRPathInfo> placed;
    placed.Attach(shared->CreatePlaced(owner));
    if (!placed)
        return nullptr;
    // Heights are written into the placed paths, not through the shared resource. The length is
    // computed afterwards, so that it matches the new heights.
    for (auto& entry : placed->GetPathMap())
    {
        for (cVYRPathPoint& point : entry.second.points)
            point.y = GetHeightAt(point.x, point.z);
        VYRComputePathLength(entry.second);
    }
    return _KeepPathInfo(placed.get());
}

// The version comes before the base record, and Read expects the same order. Success is judged by
// the state of the stream after both.
bool cVYRSubwayOccupant::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    cVYRUndergroundOccupant::Write(stream);
    return !stream.IsFailed();
}

bool cVYRSubwayOccupant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    // Just the current version is accepted, so raising kVersion makes older records unreadable
    // unless a branch for them is added here.
    if (version != kVersion)
    {
        KWLogError("Error: cVYRSubwayOccupant::Read : Unknown record version (%08x)\n", version);
        return false;
    }
    if (!cVYRUndergroundOccupant::Read(stream))
        return false;
    mbRedraw = true;
    return !stream.IsFailed();
}
