/*
 * Builds and draws one buried piece of a tube network: a tube mesh chosen by shape, a
 * four-cornered cap at the piece's corner heights, and walls from those corners up to the ground.
 * Geometry depends on a fixed order: base height, then model matrix, then tube, then walls and
 * cap, which is the order RebuildGeometry keeps. MarkForRedraw flags a stale piece and its joined
 * neighbours, and DrawPass rebuilds the tube the next time it runs. Drawing takes two passes, cap
 * and walls first and tubes second, and happens only in the underground view. Tube ends sink or
 * rise to meet the neighbouring piece, so a change in one piece affects the meshes beside it.
 */
#include "networks/underground/cVYRUndergroundOccupant.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "gfx/driver/cIKWGDriver.h"
#include "networks/underground/VYRUndergroundCellQueries.h"
#include "networks/underground/VYRUndergroundResources.h"
#include "networks/underground/cVYRUndergroundConnectionOccupant.h"
#include "render/VYRCurrentView.h"
#include "render/VYRDrawableTransform.h"
#include "render/cIVYR3DRender.h"
#include "render/cIVYRTextureManager.h"
#include "render/context/cVYRDrawContext.h"
#include "render/models/cIVYRModelDrawable.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace
{

// The corners of each side's edge, in the order a wall is laid.
constexpr Uint32 kUndergroundSideCorners[4][2] = {{1, 0}, {0, 3}, {3, 2}, {2, 1}};
constexpr Float32 kUndergroundCornerUV[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

// One tuning record serves every piece. Changing it does not touch heights already worked out: a
// piece keeps its mBaseHeight until _ComputeBaseHeight runs on it again.
cVYRUndergroundOccupant::sTubeTuning& _UndergroundTuning()
{
    static cVYRUndergroundOccupant::sTubeTuning tuning;
    return tuning;
}

// CurveC and CurveE are absent, so BuildTubeMesh makes no tube for them and attaches a model
// instead, although UpdateEndFlags does treat them as curves.
bool _UndergroundIsCurve(Uint32 shape)
{
    return shape == kVYRUndergroundShapeCurve || shape == kVYRUndergroundShapeCurveB ||
           shape == kVYRUndergroundShapeCurveD || shape == kVYRUndergroundShapeDoubleCurve;
}

// The shapes whose base follows three corners.
bool _UndergroundIsBend(Uint32 shape)
{
    // The double curve is left out: its base height comes from corner 0 alone, yet GetEdgeHeight
    // still reports its edges as sloped.
    return shape == kVYRUndergroundShapeDiagonal || shape == kVYRUndergroundShapeCurve ||
           shape == kVYRUndergroundShapeCurveB || shape == kVYRUndergroundShapeCurveD;
}

// These shapes have straight edges whose height can be read from two corners, which GetEdgeHeight
// relies on.
bool _UndergroundIsRun(Uint32 shape)
{
    return shape == kVYRUndergroundShapeEnd || shape == kVYRUndergroundShapeStraight;
}

// The side turned from the rotation; a mirrored piece of an odd or even rotation (as asked)
// looks the other way.
Uint32 _UndergroundSide(Uint8 rotation, bool flipped, Uint32 turn, bool flipOnOdd)
{
    // Sides run 0 to 3, and two steps lead to the opposite one. Rotation 1 with turn 3 gives side
    // 0; if the piece is mirrored and flipOnOdd is true, the odd rotation moves that to side 2.
    // Rotation 0 with the same arguments stays on side 3.
    Uint32 side = (rotation + turn) % 4;
    if (flipped && ((rotation & 1) != 0) == flipOnOdd)
        side = (side + 2) % 4;
    return side;
}

} // namespace

// Gives each listed end point the share of a height drop it takes when the neighbour's edge is
// sloped. The arrays first, second and ratios must hold count entries, and both index lists must
// point into points.
void VYRComputeTubeBlendRatios(const VYRNetworkVertex* points, const Uint32* first,
                               const Uint32* second, Uint32 count, Float32* ratios)
{
    if (count == 0)
        return;
    // Spans are measured in the ground plane; y plays no part.
    std::vector<Float32> spans(count);
    for (Uint32 i = 0; i < count; ++i)
        spans[i] = std::hypot(points[first[i]].x - points[second[i]].x,
                              points[first[i]].z - points[second[i]].z);
    // Entry 0 has no partner and takes the whole drop. The others pair up as i and count - i, and
    // the two ratios of a pair add up to one: spans 4, 1, 3 give ratios 1, 1/(1+3) = 0.25 and
    // 3/(3+1) = 0.75.
    ratios[0] = 1.0f;
    for (Uint32 i = 1; i < count; ++i)
        ratios[i] = spans[i] / (spans[i] + spans[count - i]);
}

const cVYRUndergroundOccupant::sTubeTuning& cVYRUndergroundOccupant::GetTubeTuningValues()
{
    return _UndergroundTuning();
}

// Order matters here: both base classes can be asked for interfaces, and for the drawable the
// model owner must answer before the network occupant gets a chance to. Other unknown ids try the
// network occupant first, then the model owner.
bool cVYRUndergroundOccupant::QueryInterface(Uint32 iid, void** out)
{
    // The tube is its own drawable, not the surface piece's render part.
    if (iid == kVYRModelDrawableIID)
        return cVYRModelOwner::QueryInterface(iid, out);
    if (iid != kVYRUndergroundOccupantIID)
        return cVYRNetworkOccupant::QueryInterface(iid, out) ||
               cVYRModelOwner::QueryInterface(iid, out);
    *out = static_cast<cIVYRNetworkOccupant*>(this);
    // The caller receives a counted reference and has to release it.
    AddRef();
    return true;
}

// A second call changes nothing, and the result is true either way. Pieces set up through
// InitUnderground already have their descriptor, so this is the path for a piece that was created
// without corners.
bool cVYRUndergroundOccupant::Init()
{
    if (!IsInitialized())
    {
        cVYRNetworkOccupant::Init();
        mpDescriptor = GetTubeDescriptor();
    }
    return true;
}

void cVYRUndergroundOccupant::_ReleaseTextures()
{
    VYRReleaseUndergroundTexture(mpWallTexture);
    VYRReleaseUndergroundTexture(mpCapTexture);
    for (cVYRTexture*& texture : mpStateTextures)
        VYRReleaseUndergroundTexture(texture);
}

// The piece leaves the renderer before its textures and vertex lists go, so that it is no longer
// registered as a drawable while they are being torn down. The base class shuts down last.
bool cVYRUndergroundOccupant::Shutdown()
{
    _JoinRenderer(false);
    _ReleaseTextures();
    for (VYRUndergroundVertexList& wall : mWalls)
        wall.clear();
    mWallCount = 0;
    mCap.clear();
    mExtra.clear();
    mTubeA.clear();
    mTubeB.clear();
    VYRDropUndergroundModel(mpAttachedModel);
    return cVYRNetworkOccupant::Shutdown();
}

// Flags outside kVYRUndergroundFlagsState never cause a redraw here, and setting a state bit that
// is already set does not either. The mesh is not marked dirty, since the state selects a texture
// pair in GetStateTextures and leaves the vertices alone.
void cVYRUndergroundOccupant::SetFlags(Uint32 mask)
{
    const Uint32 before = mNetworkFlags & kVYRUndergroundFlagsState;
    cVYRNetworkOccupant::SetFlags(mask);
    if ((mNetworkFlags & kVYRUndergroundFlagsState) != before)
        mbRedraw = true;
}

void cVYRUndergroundOccupant::ClearFlags(Uint32 mask)
{
    const Uint32 before = mNetworkFlags & kVYRUndergroundFlagsState;
    cVYRNetworkOccupant::ClearFlags(mask);
    if ((mNetworkFlags & kVYRUndergroundFlagsState) != before)
        mbRedraw = true;
}

void cVYRUndergroundOccupant::SetPieceShape(Uint32 shape, Uint8 rotation)
{
    // The network piece's texture set-up turns its corners' coordinates and makes them opaque;
    // a buried piece keeps its own.
    VYRNetworkVertex kept[4];
    std::copy(std::begin(mCorners), std::end(mCorners), kept);
    SetTexture(shape, rotation);
    for (Uint32 k = 0; k < 4; ++k)
    {
        mCorners[k].u = kept[k].u;
        mCorners[k].v = kept[k].v;
        mCorners[k].alpha = kept[k].alpha;
    }
    // The shape decides which corners the base height is taken from, so it has to be worked out
    // again after SetTexture.
    _ComputeBaseHeight();
}

// Walls and cap are rebuilt at once because both copy the corner heights into their vertices. The
// tube follows later: the redraw mark makes DrawPass rebuild it.
void cVYRUndergroundOccupant::SetCornerHeights(const Float32 (&heights)[4])
{
    cVYRNetworkOccupant::SetCornerHeights(heights);
    _ComputeBaseHeight();
    BuildWalls(true);
    BuildCap(true);
}

// The x and z are the centre of the four corners, while y is the lowest ground height, not a
// corner height. Ground heights 10, 12, 11 and 14 give y = 10.
void cVYRUndergroundOccupant::GetPosition(Float32 (&position)[3]) const
{
    position[0] = position[2] = 0;
    position[1] = std::numeric_limits<Float32>::max();
    for (Uint32 k = 0; k < 4; ++k)
    {
        position[0] += mCorners[k].x / 4;
        position[2] += mCorners[k].z / 4;
        position[1] = std::min(position[1], mGroundHeights[k]);
    }
}

void cVYRUndergroundOccupant::_Bounds(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    // Both limits start from a point inside the piece and grow outwards. That point's y is already
    // the lowest ground height, so the ground needs folding only into the maximum below.
    GetPosition(minimum);
    GetPosition(maximum);
    for (Uint32 k = 0; k < 4; ++k)
    {
        const Float32 point[3] = {mCorners[k].x, mCorners[k].y, mCorners[k].z};
        for (Uint32 i = 0; i < 3; ++i)
        {
            minimum[i] = std::min(minimum[i], point[i]);
            maximum[i] = std::max(maximum[i], point[i]);
        }
        maximum[1] = std::max(maximum[1], mGroundHeights[k]);
    }
}

void cVYRUndergroundOccupant::GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    _Bounds(minimum, maximum);
}

void cVYRUndergroundOccupant::GetWorldBounds(Float32 (&box)[6]) const
{
    Float32 minimum[3], maximum[3];
    GetBoundingBox(minimum, maximum);
    JoinBounds(minimum, maximum, box);
}

void cVYRUndergroundOccupant::ComputeBounds(Float32 (&minimum)[3], Float32 (&maximum)[3])
{
    // The result is kept in the members as well as handed out. Calls from within this class pass
    // those same members, in which case the copies change nothing.
    _Bounds(mCapBoundsMin, mCapBoundsMax);
    std::copy_n(mCapBoundsMin, 3, minimum);
    std::copy_n(mCapBoundsMax, 3, maximum);
}

void cVYRUndergroundOccupant::PostOccupantMessage(Uint32 type, Uint32 data)
{
    // The base class handles the message before the piece joins or leaves the renderer, and the
    // twin hears of it last.
    cVYRNetworkOccupant::PostOccupantMessage(type, data);
    // The tube stays with the renderer while the piece is in the city; it draws itself only in
    // the underground view, which no view filter of the surface lets through.
    if (type == kVYRMessageInsertOccupant)
        _JoinRenderer(true);
    else if (type == kVYRMessageRemoveOccupant)
        _JoinRenderer(false);
    VYRPostUndergroundTwin(this, type, data);
}

void cVYRUndergroundOccupant::_JoinRenderer(bool join)
{
    VYRJoinUndergroundRenderer(static_cast<cIVYRModelDrawable*>(this), join, mbInRenderer);
}

// Offers at most one object, the piece itself, and ignores the list's capacity, so a non-null list
// must have room for one entry. Without a list the count is zero.
void cVYRUndergroundOccupant::GetRenderObjects(Uint32, Uint32, cIVYRRenderObject** list, Uint32,
                                               Uint32& count)
{
    count = 0;
    if (!list)
        return;
    auto* drawable = static_cast<cIVYRModelDrawable*>(this);
    // The list entry carries its own reference, which the receiver has to release.
    drawable->AddRef();
    list[0] = drawable;
    count = 1;
}

// Sets up a piece from its four world-space corners. It does nothing if the piece is already
// initialized, so new corners passed to a live piece are ignored; ground and corner heights then
// change through SetGroundHeights and SetCornerHeights.
bool cVYRUndergroundOccupant::InitUnderground(const Float32 (&corners)[4][3], Uint32 classId,
                                              const cVYRTubeDescriptor* descriptor)
{
    InitNetworkOccupantStatics();
    if (IsInitialized())
        return true;
    mClassId = classId;
    mpDescriptor = descriptor;
    // The incoming heights are the ground's. They are kept apart from the corners' own y, because
    // the walls later span the gap between the two.
    for (Uint32 k = 0; k < 4; ++k)
        mGroundHeights[k] = corners[k][1];
    cVYRNetworkOccupant::InitWithCorners(corners);
    for (Uint32 k = 0; k < 4; ++k)
    {
        mCorners[k].u = kUndergroundCornerUV[k][0];
        mCorners[k].v = kUndergroundCornerUV[k][1];
    }
    Float32 position[3];
    // The cell comes from the centre rather than a corner, since a corner lies on the border
    // between cells. Neighbour searches and the city test in MarkForRedraw depend on this cell.
    GetPosition(position);
    if (cIVYRCity* city = VYRGetCity())
        city->WorldToCell(position[0], position[2], mCellX, mCellZ);
    else
        GetCell(mCellX, mCellZ);
    // The matrix stays an identity until UpdateModelTransform runs, so a tube built before that
    // would lie around the world origin.
    for (Uint32 row = 0; row < 4; ++row)
        for (Uint32 column = 0; column < 4; ++column)
            mModelMatrix[row][column] = row == column ? 1.0f : 0.0f;
    std::fill(std::begin(mEndFlags), std::end(mEndFlags), 0);
    mpDescriptor = GetTubeDescriptor();
    _ReleaseTextures();
    _LoadSurfaceTextures(VYRGetUndergroundTextures());
    for (VYRUndergroundVertexList& wall : mWalls)
        wall.clear();
    mWallCount = 0;
    mCap.clear();
    mExtra.clear();
    mTubeA.clear();
    mTubeB.clear();
    mbRedraw = mbMeshDirty = false;
    ComputeBounds(mCapBoundsMin, mCapBoundsMax);
    if (const cVYRTubeDescriptor* tube = mpDescriptor)
    {
        // The ratios are written into arrays the descriptor points to, so pieces sharing a
        // descriptor share them too. They have to be filled before BuildTubeMesh lays a curve or a
        // diagonal.
        VYRComputeTubeBlendRatios(tube->curvePoints, tube->curveEndA, tube->curvePartners,
                                  tube->endBlendCount, tube->endBlendRatiosA);
        // The B ratios are the A ratios read backwards: 1, 0.25, 0.75 becomes 0.75, 0.25, 1. The
        // diagonal uses B, while the curves use A for both of their ends.
        for (Uint32 i = 0; i < tube->endBlendCount; ++i)
            tube->endBlendRatiosB[i] = tube->endBlendRatiosA[tube->endBlendCount - 1 - i];
    }
    return true;
}

// Runs at set-up and again at the end of each BuildTubeMesh, so the old textures are released
// before the new ones are stored. Without a descriptor the present textures stay.
void cVYRUndergroundOccupant::_LoadSurfaceTextures(cIVYRTextureManager* textures)
{
    if (!mpDescriptor)
        return;
    VYRReleaseUndergroundTexture(mpCapTexture);
    VYRReleaseUndergroundTexture(mpWallTexture);
    mpCapTexture = VYRLoadUndergroundTexture(
        kVYRUndergroundSurfaceTextureGroup,
        mpDescriptor->textures[cVYRTubeDescriptor::kTextureCap][0], textures);
    mpWallTexture = VYRLoadUndergroundTexture(
        kVYRUndergroundSurfaceTextureGroup,
        mpDescriptor->textures[cVYRTubeDescriptor::kTextureWall][0], textures);
}

// Works out the height at which the tube's local origin lies. Results depend on shape,
// orientation, corner or ground heights and the shared tuning, so a change to one of them calls
// for another run before UpdateModelTransform.
void cVYRUndergroundOccupant::_ComputeBaseHeight()
{
    const sTubeTuning& tuning = _UndergroundTuning();
    const Uint32 shape = GetTextureId();
    const Float32* g = mGroundHeights;
    Float32 y[4];
    GetCornerHeights(y);
    if (_UndergroundIsBend(shape))
    {
        // Corner a is the one the bend is measured from, and b and c are its two neighbours around
        // the cell; the fourth corner is ignored. Codes 0 and 0x81 use the starting values. The
        // bit 0x80 marks a mirrored piece, which shares its corners with an unmirrored one of
        // another rotation, such as 0x83 with 2.
        Uint32 a = 2, b = 1, c = 3;
        switch (GetOrientation())
        {
            case 1:
            case 0x80:
                a = 1, b = 0, c = 2;
                break;
            case 2:
            case 0x83:
                a = 0, b = 1, c = 3;
                break;
            case 3:
            case 0x82:
                a = 3, b = 0, c = 2;
                break;
            default:
                break;
        }
        // The lower of corner a and the midpoint of b and c wins. With g[a] = 10, g[b] = 8 and
        // g[c] = 14 the midpoint is 11, so the base is 10 less the depth offset.
        mBaseHeight = tuning.useGround ? std::min(g[a], (g[b] + g[c]) / 2) - tuning.depthOffset
                                       : std::min(y[a], (y[b] + y[c]) / 2) + tuning.surfaceOffset;
    }
    else if (_UndergroundIsRun(shape))
    {
        Float32 position[3];
        GetPosition(position);
        // With useGround the lowest ground height counts, which keeps the whole run below the
        // ground. Otherwise it is the mean of the corners: 4, 4, 8 and 8 give 6 plus the surface
        // offset.
        mBaseHeight = tuning.useGround ? position[1] - tuning.depthOffset
                                       : (y[0] + y[1] + y[2] + y[3]) * 0.25f + tuning.surfaceOffset;
    }
    else
        mBaseHeight = y[0] + tuning.surfaceOffset;
}

// Tells a neighbour how high this piece is at one side, so that _AppendProfile can bring the two
// tube ends together. A run answers with the mean of that edge's two corners; other shapes, or a
// side of 4 and above, answer with the base height.
void cVYRUndergroundOccupant::GetEdgeHeight(Float32* height, Uint8* sloped, Uint32 side) const
{
    const Uint32 shape = GetTextureId();
    *height = mBaseHeight;
    *sloped = _UndergroundIsBend(shape) || shape == kVYRUndergroundShapeDoubleCurve ? 1 : 0;
    if (_UndergroundIsRun(shape) && side < 4)
        *height = (mCorners[kUndergroundSideCorners[side][0]].y +
                   mCorners[kUndergroundSideCorners[side][1]].y) /
                      2 +
                  _UndergroundTuning().surfaceOffset;
}

// Describes how a bend divides its cell. The first flag picks the diagonal, corners 0 and 2 when
// zero or corners 1 and 3 when one; the other two tell which half is cut off. BuildWalls reads the
// result and must call this first.
void cVYRUndergroundOccupant::UpdateEndFlags()
{
    const Uint32 shape = GetTextureId();
    const Uint8 code = GetOrientation();
    // The second and third flags being equal means no dividing wall. Runs, double curves and a
    // diagonal with an unlisted code keep these values.
    Uint8 flags[3] = {0, 1, 1};
    if (shape == kVYRUndergroundShapeDiagonal)
    {
        switch (code)
        {
            case 0:
            case 0x83:
                flags[0] = 0, flags[1] = 1, flags[2] = 0;
                break;
            case 1:
            case 0x82:
                flags[0] = 1, flags[1] = 1, flags[2] = 0;
                break;
            case 2:
            case 0x81:
                flags[0] = 0, flags[1] = 0, flags[2] = 1;
                break;
            case 3:
            case 0x80:
                flags[0] = 1, flags[1] = 0, flags[2] = 1;
                break;
            default:
                break;
        }
    }
    else if (shape == kVYRUndergroundShapeCurve || shape == kVYRUndergroundShapeCurveB ||
             shape == kVYRUndergroundShapeCurveC || shape == kVYRUndergroundShapeCurveD ||
             shape == kVYRUndergroundShapeCurveE)
    {
        // For an unmirrored curve the second and third flags always differ: rotation 0 gives 1, 0,
        // 1 and rotation 1 gives 0, 1, 0. Mirroring inverts all three, so they still differ.
        const Uint8 r = GetRotation();
        flags[0] = r == 0 || r == 2;
        flags[1] = r == 1 || r == 2;
        flags[2] = r == 0 || r == 3;
        if (IsMirrored())
            for (Uint8& flag : flags)
                flag = !flag;
    }
    std::copy(std::begin(flags), std::end(flags), mEndFlags);
    if (mEndFlags[0])
        SetFlags(kVYRUndergroundFlagEnd0);
    else
        ClearFlags(kVYRUndergroundFlagEnd0);
    // The network flags for the second and third ends are stored the other way round: the bit is
    // set when the end flag is zero.
    if (mEndFlags[1])
        ClearFlags(kVYRUndergroundFlagEnd1Clear);
    else
        SetFlags(kVYRUndergroundFlagEnd1Clear);
    if (mEndFlags[2])
        ClearFlags(kVYRUndergroundFlagEnd2Clear);
    else
        SetFlags(kVYRUndergroundFlagEnd2Clear);
}

void cVYRUndergroundOccupant::GetEndFlags(Uint8* end0, Uint8* end1, Uint8* end2) const
{
    *end0 = mEndFlags[0];
    *end1 = mEndFlags[1];
    *end2 = mEndFlags[2];
}

// Finds the piece across a side, limited to the same class id so that different kinds of tube
// never join. The result is null for a side of 4 and above, for an empty cell, or for an occupant
// that is not a buried piece.
cKWRefPtr<cVYRUndergroundOccupant> cVYRUndergroundOccupant::_Neighbour(Uint32 side) const
{
    cKWRefPtr<cIVYROccupant> found;
    cKWRefPtr<cVYRUndergroundOccupant> neighbour;
    if (side < 4 && FindUndergroundOccupantAtCell(mCellX + kVYRNetworkSideDX[side],
                                                  mCellZ + kVYRNetworkSideDZ[side],
                                                  found.AsOutParam(), mClassId))
        KWQuery(found.get(), kVYRUndergroundOccupantIID, neighbour.AsOutParam());
    return neighbour;
}

// Counts straight pieces lying side by side, starting with neighbour and walking on in the
// direction of side. A different shape or a connection in the cell ends the run, and counts zero
// if it comes first. The limit bounds the recursion: 4 allows a count of 5 at most.
Uint32 cVYRUndergroundOccupant::CountParallelRun(cVYRUndergroundOccupant* neighbour, Uint32 side,
                                                 Uint32 limit)
{
    if (!neighbour || neighbour->GetTextureId() != kVYRUndergroundShapeStraight)
        return 0;
    cKWRefPtr<cVYRUndergroundConnectionOccupant> connection;
    if (FindUndergroundConnectionAtCell(neighbour->mCellX, neighbour->mCellZ,
                                        connection.AsOutParam(), mClassId))
        return 0;
    if (limit == 0)
        return 1;
    cKWRefPtr<cVYRUndergroundOccupant> next = neighbour->_Neighbour(side);
    return next ? 1 + CountParallelRun(next.get(), side, limit - 1) : 1;
}

// Decides whether a straight subway piece belongs to a wide group: 2 for its middle, 1 for its
// edge, 0 for an ordinary tube. The edgeSide argument is written only for result 1, so the caller
// has to give it a starting value.
Uint32 cVYRUndergroundOccupant::GetParallelKind(Uint8* edgeSide)
{
    cKWRefPtr<cVYRUndergroundConnectionOccupant> connection;
    if (mClassId != kVYRSubwayOccupantCID || GetTextureId() != kVYRUndergroundShapeStraight ||
        FindUndergroundConnectionAtCell(mCellX, mCellZ, connection.AsOutParam(), mClassId))
        return 0;
    const Uint8 r = GetRotation();
    const Uint32 leftSide = _UndergroundSide(r, IsMirrored(), 3, true);
    const Uint32 rightSide = _UndergroundSide(r, IsMirrored(), 1, true);
    const cKWRefPtr<cVYRUndergroundOccupant> leftPiece = _Neighbour(leftSide);
    const cKWRefPtr<cVYRUndergroundOccupant> rightPiece = _Neighbour(rightSide);
    const Uint32 left = leftPiece ? CountParallelRun(leftPiece.get(), leftSide, 4) : 0;
    const Uint32 right = rightPiece ? CountParallelRun(rightPiece.get(), rightSide, 4) : 0;
    // Both results need at least five pieces abreast. In a row of five the third has 2 and 2
    // beside it and is a middle; the second has 1 and 3 and is an edge; the first has none on one
    // side and stays ordinary. In a row of four nobody qualifies.
    if (left >= 2 && right >= 2)
        return 2;
    if (left == 1 && right >= 3)
    {
        *edgeSide = 1;
        return 1;
    }
    if (right == 1 && left >= 3)
    {
        *edgeSide = 0;
        return 1;
    }
    return 0;
}

// Places the tube by rotation, mirroring and base height. The vertices are stored in world space,
// so this has to run before BuildTubeMesh, and again whenever the orientation changes in the
// middle of a build.
void cVYRUndergroundOccupant::UpdateModelTransform()
{
    // A step of rotation is a quarter turn about the y axis. At rotation 1 the cosine is 0 and the
    // sine -1, which carries local +x to world +z.
    const Float32 angle = -static_cast<Float32>(GetRotation()) * std::numbers::pi_v<Float32> / 2;
    const Float32 c = std::cos(angle), s = std::sin(angle);
    const Float32 rotation[4][4] = {{c, 0, s, 0}, {0, 1, 0, 0}, {-s, 0, c, 0}, {0, 0, 0, 1}};
    std::copy(&rotation[0][0], &rotation[0][0] + 16, &mModelMatrix[0][0]);
    // Negating the first row mirrors the piece along world x. It has to come before the
    // translation is stored in that row, or the position would change sign as well.
    if (IsMirrored())
        for (Float32& value : mModelMatrix[0])
            value = -value;
    Float32 position[3];
    GetPosition(position);
    mModelMatrix[0][3] = position[0];
    mModelMatrix[1][3] = mBaseHeight;
    mModelMatrix[2][3] = position[2];
    cVYROccupantTransform& record = _TransformRecord();
    if (record.flags != 0)
        record.Reset();
    // The occupant's record takes the plain rotation; the mirroring is held in mModelMatrix alone.
    for (int row = 0; row < 3; ++row)
        std::copy(rotation[row], rotation[row] + 3, record.rotation[row]);
    record.flags |= cVYROccupantTransform::kRotated;
    ++record.changeCounter;
    record.translation[0] = position[0];
    record.translation[1] = mBaseHeight;
    record.translation[2] = position[2];
    record.flags |= cVYROccupantTransform::kTranslated;
    ++record.changeCounter;
}

void cVYRUndergroundOccupant::GetTransform(cVYRModelTransform& out) const
{
    VYRCopyTransformToDrawable(GetTransform(), out);
}

void cVYRUndergroundOccupant::SetTransform(const cVYRModelTransform& transform)
{
    VYRCopyTransformFromDrawable(transform, _TransformRecord());
}

// Turns a local profile into world-space vertices and replaces whatever the list held. Then it
// shifts the ends to meet the neighbours. It reads mModelMatrix and mBaseHeight, so both must be
// current.
void cVYRUndergroundOccupant::_AppendProfile(bool flipU, bool flipV, VYRUndergroundVertexList& list,
                                             const VYRNetworkVertex* points, Uint32 count,
                                             const sEnd& endA, const sEnd& endB,
                                             const Float32* ratios)
{
    struct sDrop
    {
        bool present = false;
        Float32 drop = 0;
        bool sloped = false;
    } drops[2];
    const sEnd* ends[2] = {&endA, &endB};
    for (Uint32 e = 0; e < 2; ++e)
    {
        // An end without a point list is closed or joins nothing, and an absent neighbour leaves
        // the end at its own height.
        if (!ends[e]->list)
            continue;
        const cKWRefPtr<cVYRUndergroundOccupant> neighbour = _Neighbour(ends[e]->side);
        if (!neighbour)
            continue;
        Float32 height = 0;
        Uint8 sloped = 0;
        // The neighbour is asked about the edge facing this piece, which from its side is the
        // opposite one: our side 3 is its side 1.
        neighbour->GetEdgeHeight(&height, &sloped, (ends[e]->side + 2) % 4);
        // A positive drop means that the neighbour lies lower. A higher neighbour gives a negative
        // one, which raises the end.
        drops[e] = {true, mBaseHeight - height, sloped != 0};
    }
    // The limits start at zero, so the local origin always counts as part of the extent.
    Float32 lowX = 0, highX = 0, lowY = 0, highY = 0;
    for (Uint32 i = 0; i < count; ++i)
    {
        lowX = std::min(lowX, points[i].x);
        highX = std::max(highX, points[i].x);
        lowY = std::min(lowY, points[i].y);
        highY = std::max(highY, points[i].y);
    }
    const Float32 rangeY = highY - lowY;
    // A profile wider than it is high takes v from its position along z; otherwise v runs from
    // bottom to top over its height.
    const bool followZ = highX - lowX > rangeY;
    // A local copy: the vertices written below could otherwise alias the matrix, which would
    // then be read again for every vertex.
    Float32 m[3][4];
    for (Uint32 row = 0; row < 3; ++row)
        for (Uint32 column = 0; column < 4; ++column)
            m[row][column] = mModelMatrix[row][column];
    // Every vertex is written below: a list that kept its size is not filled with zeros first.
    list.resize(count);
    VYRNetworkVertex* out = list.data();
    for (Uint32 i = 0; i < count; ++i)
    {
        const VYRNetworkVertex& p = points[i];
        // Profile points are centred on the cell, so x = -kCellSize / 2 gives u = 0 and x = 0
        // gives u = 0.5.
        Float32 u = (p.x + kCellSize / 2) / kCellSize;
        // A tube of no height has nothing to spread v over.
        Float32 v = followZ      ? (p.z + kCellSize / 2) / kCellSize
                    : rangeY > 0 ? (p.y - lowY) / rangeY
                                 : 0.0f;
        if (flipU)
            u = 1 - u;
        if (flipV)
            v = 1 - v;
        out[i] = VYRMakeUndergroundVertex(m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                                          m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                                          m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3],
                                          u, v, 0xff);
    }
    // Most pieces have no lower neighbour: the ends sink in a pass of their own.
    for (Uint32 e = 0; e < 2; ++e)
    {
        if (!drops[e].present)
            continue;
        for (Uint32 k = 0; k < ends[e]->count; ++k)
        {
            const Uint32 i = ends[e]->list[k];
            // The first listing of a point is the one that counts.
            if (i >= count || std::find(ends[e]->list, ends[e]->list + k, i) != ends[e]->list + k)
                continue;
            // Against a sloped neighbour the shift is shared out by ratio, otherwise the end moves
            // as a whole. With a base of 10 and a neighbour's edge at 7 the drop is 3, and a ratio
            // of 0.25 lowers that point by 0.75. The ratio is looked up by place in the end list,
            // not by vertex index.
            const Float32 weight = drops[e].sloped && ratios ? ratios[k] : 1.0f;
            out[i].y -= drops[e].drop * weight;
        }
    }
}

// Loads three successive texture records, one for each state. With a step of 2, first slot 0 fills
// slots 0, 2 and 4 for tube A, and first slot 1 fills 1, 3 and 5 for tube B, the layout
// GetStateTextures expects.
void cVYRUndergroundOccupant::_LoadTubeTextures(cIVYRTextureManager* textures, Uint32 record,
                                                Uint32 firstSlot, Uint32 step)
{
    // Without a texture manager every slot stays as empty as the build left it.
    if (!textures)
        return;
    for (Uint32 state = 0; state < 3; ++state)
    {
        cVYRTexture*& slot = mpStateTextures[firstSlot + step * state];
        VYRReleaseUndergroundTexture(slot);
        slot = VYRLoadUndergroundTexture(kVYRUndergroundTubeTextureGroup,
                                         mpDescriptor->textures[record + state][0], textures);
    }
}

// Chooses profiles, textures and joining sides by shape and fills up to two tubes. The matrix must
// already match the rotation passed in.
void cVYRUndergroundOccupant::BuildTubeMesh(Uint8 rotation, bool flipped, bool redraw)
{
    // The lists keep their size until the build knows which of them it fills, so that a rebuild
    // of the same shape writes over the vertices it had.
    bool builtA = false, builtB = false;
    auto profile = [&](bool flipU, VYRUndergroundVertexList& list, const VYRNetworkVertex* points,
                       Uint32 count, const sEnd& endA, const sEnd& endB, const Float32* ratios)
    {
        _AppendProfile(flipU, false, list, points, count, endA, endB, ratios);
        (&list == &mTubeA ? builtA : builtB) = true;
    };
    // Emptying the slots first matters at the end: an empty slot 0 is the sign that no tube can be
    // shown and a model has to stand in.
    for (cVYRTexture*& texture : mpStateTextures)
        VYRReleaseUndergroundTexture(texture);
    VYRDropUndergroundModel(mpAttachedModel);
    cIVYRTextureManager* textures = VYRGetUndergroundTextures();
    rotation &= 3;
    const Uint8 flipBit = flipped ? 0x80 : 0;
    SetOrientation(rotation | flipBit);
    Uint32 sideA = _UndergroundSide(rotation, flipped, 3, true);
    const Uint32 shape = GetTextureId();
    const cVYRTubeDescriptor* d = mpDescriptor;
    const sEnd none;
    if (d && _UndergroundIsCurve(shape))
    {
        _LoadTubeTextures(textures, cVYRTubeDescriptor::kTextureCurved, 0, 2);
        const Uint32 sideB = _UndergroundSide(rotation, flipped, 2, false);
        profile(false, mTubeA, d->curvePoints, d->curveCount,
                {d->curveEndA, d->endBlendCount, sideA}, {d->curveEndB, d->endBlendCount, sideB},
                d->endBlendRatiosA);
        if (shape == kVYRUndergroundShapeDoubleCurve)
        {
            // The second curve is the first turned by two steps, for example rotation 1 to 3.
            // Orientation and matrix change only while it is built and are then put back, because
            // _AppendProfile places vertices by the current matrix.
            const Uint8 turned = (rotation + 2) % 4;
            SetOrientation(turned | flipBit);
            UpdateModelTransform();
            _LoadTubeTextures(textures, cVYRTubeDescriptor::kTextureCurved, 1, 2);
            profile(false, mTubeB, d->curvePoints, d->curveCount,
                    {d->curveEndA, d->endBlendCount, _UndergroundSide(turned, flipped, 3, true)},
                    {d->curveEndB, d->endBlendCount, _UndergroundSide(turned, flipped, 2, false)},
                    d->endBlendRatiosA);
            SetOrientation(rotation | flipBit);
            UpdateModelTransform();
        }
    }
    else if (d && shape == kVYRUndergroundShapeEnd)
    {
        _LoadTubeTextures(textures, cVYRTubeDescriptor::kTextureStraight, 0, 2);
        _LoadTubeTextures(textures, cVYRTubeDescriptor::kTextureStraight, 1, 2);
        // A half tube joins its neighbour at one side; the separate cap profile closes it and
        // takes no part in the joining.
        profile(false, mTubeA, d->halfPoints, d->halfCount,
                {d->straightEndA, d->straightEndCount, sideA}, none, d->straightRatios);
        profile(false, mTubeB, d->halfCapPoints, d->halfCapCount, none, none, nullptr);
    }
    else if (d && shape == kVYRUndergroundShapeDiagonal)
    {
        _LoadTubeTextures(textures, cVYRTubeDescriptor::kTextureCurved, 0, 2);
        _LoadTubeTextures(textures, cVYRTubeDescriptor::kTextureCurved, 1, 2);
        profile(true, mTubeA, d->diagonalPoints, d->diagonalCount,
                {d->diagonalEnd, d->diagonalEndCount, sideA}, none, d->endBlendRatiosB);
        profile(true, mTubeB, d->diagonalCapPoints, d->diagonalCapCount, none, none, nullptr);
    }
    else if (d && shape == kVYRUndergroundShapeStraight)
    {
        Uint8 edge = 0;
        const Uint32 kind = GetParallelKind(&edge);
        Uint32 sideB = _UndergroundSide(rotation, flipped, 1, true);
        const VYRNetworkVertex* pointsA = d->straightPoints;
        const VYRNetworkVertex* pointsB = nullptr;
        if (kind == 2)
        {
            _LoadTubeTextures(textures, cVYRTubeDescriptor::kTextureWideMiddle, 0, 2);
            pointsA = d->straightWidePoints;
        }
        else if (kind == 1)
        {
            _LoadTubeTextures(textures, cVYRTubeDescriptor::kTextureWideEdgeA, 0, 2);
            _LoadTubeTextures(textures, cVYRTubeDescriptor::kTextureWideEdgeB, 1, 2);
            pointsA = d->straightWidePoints;
            pointsB = d->straightWideEdgeBPoints;
            // The edge piece is turned to face the other way, so 0 becomes 2 and 3 becomes 1, and
            // the sides swap to match. The turn is kept. A later rebuild sees left and right
            // exchanged, finds edge 0 and does not turn the piece back.
            if (edge && (rotation == 0 || rotation == 3))
            {
                SetOrientation(((rotation + 2) % 4) | flipBit);
                UpdateModelTransform();
                std::swap(sideA, sideB);
            }
        }
        else
            _LoadTubeTextures(textures, cVYRTubeDescriptor::kTextureStraight, 0, 2);
        // If a wide texture could not be loaded, the ordinary straight one takes its slot. Only
        // tube A's even slots are filled this way.
        for (Uint32 state = 0; state < 3 && textures; ++state)
            if (!mpStateTextures[2 * state])
                mpStateTextures[2 * state] = VYRLoadUndergroundTexture(
                    kVYRUndergroundTubeTextureGroup,
                    d->textures[cVYRTubeDescriptor::kTextureStraight + state][0], textures);
        const sEnd endA = {d->straightEndA, d->straightEndCount, sideA};
        const sEnd endB = {d->straightEndB, d->straightEndCount, sideB};
        profile(false, mTubeA, pointsA, d->straightCount, endA, endB, d->straightRatios);
        if (pointsB)
            profile(false, mTubeB, pointsB, d->straightCount, endA, endB, d->straightRatios);
    }
    // A list this shape did not fill still holds vertices from an earlier shape and would be drawn
    // with them.
    if (!builtA)
        mTubeA.clear();
    if (!builtB)
        mTubeB.clear();
    // The model covers shapes without a tube, a missing descriptor and a tube whose first texture
    // is absent.
    if (!mpStateTextures[0] || mTubeA.empty())
        mpAttachedModel = VYRCreateUndergroundModel(GetModelInstanceBase() | shape, AsOccupant());
    _LoadSurfaceTextures(textures);
    if (redraw)
        MarkForRedraw(true);
    mbMeshBuilt = true;
}

// Lays one upright quad, from the ground at corner a down to the tube corner, across to b and up
// again, in the order a triangle fan needs. The texture repeats once for each cell size of depth:
// half a cell deep gives v = 0.5. The depth at a sets v for both lower corners.
void cVYRUndergroundOccupant::_AppendWall(Uint32 a, Uint32 b, Uint32 wall)
{
    const VYRNetworkVertex& first = mCorners[a];
    const VYRNetworkVertex& second = mCorners[b];
    const Float32 v = (mGroundHeights[a] - first.y) / kCellSize;
    mWalls[wall] = {
        VYRMakeUndergroundVertex(first.x, mGroundHeights[a], first.z, 0, 0, first.alpha),
        VYRMakeUndergroundVertex(first.x, first.y, first.z, 0, v, first.alpha),
        VYRMakeUndergroundVertex(second.x, second.y, second.z, 1, v, second.alpha),
        VYRMakeUndergroundVertex(second.x, mGroundHeights[b], second.z, 1, 0, second.alpha),
    };
}

void cVYRUndergroundOccupant::BuildWalls(bool redraw)
{
    for (VYRUndergroundVertexList& wall : mWalls)
        wall.clear();
    UpdateEndFlags();
    mWallCount = 0;
    bool enabled[4] = {true, true, true, true};
    cKWRefPtr<cVYRUndergroundConnectionOccupant> connection;
    // A bend gets a wall across the cell along its diagonal, unless a connection occupies the
    // cell.
    if (!FindUndergroundConnectionAtCell(mCellX, mCellZ, connection.AsOutParam(), mClassId) &&
        mEndFlags[1] != mEndFlags[2])
    {
        const bool across13 = mEndFlags[0] != 0;
        _AppendWall(across13 ? 1 : 0, across13 ? 3 : 2, mWallCount++);
        // The two sides that meet at the corner cut off by that wall are dropped. A diagonal with
        // code 0 has flags 0, 1, 0: the wall joins corners 0 and 2, and sides 1 and 2, which meet
        // at corner 3, get none.
        static constexpr Uint32 kDisabled[2][2][2] = {{{0, 3}, {1, 2}}, {{0, 1}, {2, 3}}};
        for (const Uint32 side : kDisabled[across13][mEndFlags[1] != 0])
            enabled[side] = false;
    }
    const Uint32 type = GetNetworkType();
    for (Uint32 side = 0; side < 4 && mWallCount < 4; ++side)
    {
        if (!enabled[side])
            continue;
        // A connected side stays open so that the tube can pass through.
        if (HasConnectionOnSide(side, static_cast<Uint8>(type)))
        {
            // Only a preview piece shows its side against a built one.
            const cKWRefPtr<cVYRUndergroundOccupant> across = _Neighbour(side);
            if (!HasAllFlags(kVYRNetworkFlagPreview) || !across ||
                across->HasAllFlags(kVYRNetworkFlagPreview))
                continue;
        }
        _AppendWall(kUndergroundSideCorners[side][0], kUndergroundSideCorners[side][1],
                    mWallCount++);
    }
    if (redraw)
        MarkForRedraw(true);
}

void cVYRUndergroundOccupant::BuildCap(bool redraw)
{
    mCap.clear();
    for (const VYRNetworkVertex& corner : mCorners)
        mCap.push_back(VYRMakeUndergroundVertex(corner.x, corner.y, corner.z, corner.u, corner.v,
                                                corner.alpha));
    if (redraw)
        MarkForRedraw(true);
}

// The order is binding: the matrix takes its height from the base height, and the tube takes its
// vertices from the matrix. The walls come after the tube because BuildTubeMesh may change the
// orientation from which the end flags are derived.
void cVYRUndergroundOccupant::RebuildGeometry(bool redraw)
{
    const Uint8 rotation = GetRotation();
    const bool flipped = IsMirrored();
    _ComputeBaseHeight();
    UpdateModelTransform();
    BuildTubeMesh(rotation, flipped, redraw);
    BuildWalls(redraw);
    BuildCap(redraw);
}

void cVYRUndergroundOccupant::GetGroundHeights(Float32 (&heights)[4]) const
{
    std::copy(std::begin(mGroundHeights), std::end(mGroundHeights), heights);
}

// Updates the bounds and base height but not the vertices. Walls and tube show the new ground only
// after RebuildGeometry.
void cVYRUndergroundOccupant::SetGroundHeights(const Float32 (&heights)[4])
{
    std::copy(std::begin(heights), std::end(heights), mGroundHeights);
    ComputeBounds(mCapBoundsMin, mCapBoundsMax);
    _ComputeBaseHeight();
}

void cVYRUndergroundOccupant::GetTubeState(Uint32* shape, Uint32* reservedId, Float32 (&corners)[4],
                                           Float32* baseHeight) const
{
    *shape = GetTextureId();
    *reservedId = mReservedId;
    GetCornerHeights(corners);
    *baseHeight = mBaseHeight;
}

// Applies to all pieces, and existing ones take it up when their base height is next computed.
void cVYRUndergroundOccupant::SetTubeTuning(Float32 depthOffset, Uint8 useGround,
                                            Float32 surfaceOffset)
{
    _UndergroundTuning() = {depthOffset, useGround != 0, surfaceOffset};
}

// Marks the mesh stale and tells the renderer. A piece outside the city drops both marks and
// leaves its neighbours alone.
void cVYRUndergroundOccupant::MarkForRedraw(bool propagate)
{
    cIVYRCity* city = VYRGetCity();
    if (!city || !city->IsCellInCity(mCellX, mCellZ))
    {
        mbRedraw = mbMeshDirty = false;
        return;
    }
    // Repeated marks before the next draw cost nothing: RebuildGeometry may call this three times,
    // yet the renderer hears of it once.
    if (!mbRedraw)
    {
        mbRedraw = mbMeshDirty = true;
        ComputeBounds(mCapBoundsMin, mCapBoundsMax);
        if (TestFlags(kVYROccupantFlagShown) || mbInRenderer)
            if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
                renderer->ChangeRenderObject(this, kVYRRenderChangeRedrawRegion);
    }
    if (!propagate)
        return;
    // The neighbours' ends follow this piece; they need not pass it on, or two joined pieces
    // would mark each other for ever.
    const Uint32 type = GetNetworkType();
    // This runs even when the piece was already marked, since a neighbour may have been drawn and
    // cleared in the meantime.
    for (Uint32 side = 0; side < 4; ++side)
        if (HasConnectionOnSide(side, static_cast<Uint8>(type)))
            if (const cKWRefPtr<cVYRUndergroundOccupant> across = _Neighbour(side))
                across->MarkForRedraw(false);
}

void cVYRUndergroundOccupant::GetTint(Float32 (&tint)[3]) const
{
    tint[0] = tint[1] = tint[2] = 1.0f;
}

// State 2 takes precedence when both state flags are set and selects slots 4 and 5. The pointers
// are lent without an added reference, and the next BuildTubeMesh releases them.
void cVYRUndergroundOccupant::GetStateTextures(cVYRTexture** first, cVYRTexture** second) const
{
    const Uint32 pair = HasAllFlags(kVYRUndergroundFlagState2)   ? 2
                        : HasAllFlags(kVYRUndergroundFlagState1) ? 1
                                                                 : 0;
    *first = mpStateTextures[2 * pair];
    *second = mpStateTextures[2 * pair + 1];
}

Uint32 cVYRUndergroundOccupant::GetDrawKey() const
{
    return HasAnyFlag(kVYRNetworkFlagFirstTriangle | kVYRNetworkFlagSecondTriangle)
               ? GetTextureId()
               : kVYRUndergroundOccupantIID;
}

bool cVYRUndergroundOccupant::Draw(cVYRDrawContext& context, Uint32 highlight)
{
    // Only the underground view shows what lies below the ground, and it shows it through the
    // ground.
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    if (!terrain || !terrain->IsUndergroundView())
        return true;
    // Pass 0 draws just the cap and walls, so the request for another draw gives the tubes of pass
    // 1 their turn. An overlay finishes in one go and asks for nothing more.
    if (DrawPass(context.subPass, highlight != 0, &context, true) == kDrawCapDone)
        context.RequestDrawAgain();
    return true;
}

// The context may be null: nothing is drawn then, but a stale mesh is still rebuilt and pass 1
// still clears the redraw mark.
Uint32 cVYRUndergroundOccupant::DrawPass(Uint32 pass, bool overlay, cVYRDrawContext* context,
                                         bool throughGround)
{
    cIVYRCity* city = VYRGetCity();
    // Rebuilding here lets many changes share one build. Passing false for redraw keeps the build
    // from marking the joined neighbours stale in the middle of a draw.
    if (mbMeshDirty && city && city->IsCellInCity(mCellX, mCellZ))
    {
        BuildTubeMesh(GetRotation(), IsMirrored(), false);
        mbMeshDirty = false;
    }
    if (overlay)
    {
        if (context && !mExtra.empty())
            VYRDrawUndergroundList(*context, 3, nullptr, kKWGDriverPrimitive_TriangleStrip, mExtra,
                                   throughGround);
        return kDrawDone;
    }
    if (pass == 0)
    {
        if (context && mpCapTexture && !mCap.empty())
        {
            VYRDrawUndergroundList(*context, 1, mpCapTexture, kKWGDriverPrimitive_TriangleFan, mCap,
                                   throughGround);
            // Walls depend on the cap: without a cap texture or cap vertices they are not drawn
            // either.
            if (mpWallTexture)
                for (Uint32 i = 0; i < mWallCount && i < 4; ++i)
                    if (!mWalls[i].empty())
                        VYRDrawUndergroundList(*context, 1, mpWallTexture,
                                               kKWGDriverPrimitive_TriangleFan, mWalls[i],
                                               throughGround);
        }
        return kDrawCapDone;
    }
    if (pass == 1 && !HasAllFlags(kVYRNetworkFlagKeepTriangles))
    {
        if (context)
        {
            cVYRTexture* first = nullptr;
            cVYRTexture* second = nullptr;
            GetStateTextures(&first, &second);
            Float32 tint[3];
            // The tubes are lit in the piece's colour, which the closing restore takes away.
            GetTint(tint);
            context->ModulateAmbientColour(tint);
            if (first && !mTubeA.empty())
            {
                VYRDrawUndergroundList(*context, 2, first, kKWGDriverPrimitive_TriangleStrip,
                                       mTubeA, throughGround);
                if (!mTubeB.empty())
                    VYRDrawUndergroundList(*context, 2, second, kKWGDriverPrimitive_TriangleStrip,
                                           mTubeB, throughGround);
            }
            if (mpAttachedModel)
                VYRDrawUndergroundModel(*context, *mpAttachedModel, mModelMatrix, throughGround);
            context->RestoreAmbientColour();
        }
        // Clearing the mark lets the next MarkForRedraw reach the renderer again. With
        // kVYRNetworkFlagKeepTriangles set, this pass is skipped and the mark stays.
        mbRedraw = false;
    }
    return kDrawDone;
}
