/*
 * Implements the water pipe piece: its tube shape, its tint by water state and its stored record.
 * The point tables and their descriptor are built on first use and shared by the pipes, and
 * _InitPipeGeometry derives the shared blend ratios from them once. Init and InitWithCorners both
 * run that step before the base class set-up. The state each pipe adds here is mWatered, which
 * picks the tint row and must stay 0 or 1.
 */
#include "networks/underground/cVYRPipeOccupant.h"

#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"

#include <cmath>
#include <numbers>

namespace
{

// The pipe is a round tube of radius 3; its visible upper half is a ring of six points, 36
// degrees apart. Every table holds each ring point twice, the even entry on one end and the odd
// one on the other. The curve turns a quarter about the cell's high corner.
constexpr Uint32 kPipeRingPoints = 6;
constexpr Uint32 kPipeTablePoints = 2 * kPipeRingPoints;
constexpr Float32 kPipeRadius = 3.0f;
constexpr Float32 kPipeHalfCell = 8.0f;
constexpr Uint32 kPipeTextureWall = 0x095a8d70;
constexpr Uint32 kPipeTextureCap = 0xe95a8d8d;
constexpr Uint32 kPipeTextureTube = 0x0a08b06e;

struct sPipeTube
{
    VYRNetworkVertex straight[kPipeTablePoints];
    VYRNetworkVertex half[kPipeTablePoints];
    VYRNetworkVertex halfCap[kPipeTablePoints];
    VYRNetworkVertex curve[kPipeTablePoints];
    Uint32 odd[kPipeRingPoints];
    Uint32 even[kPipeRingPoints];
    Float32 straightRatios[kPipeRingPoints];
    Float32 ratiosA[kPipeRingPoints];
    Float32 ratiosB[kPipeRingPoints];
    cVYRTubeDescriptor descriptor;
};

VYRNetworkVertex _PipePoint(Float32 x, Float32 y, Float32 z)
{
    VYRNetworkVertex vertex;
    vertex.x = x;
    vertex.y = y;
    vertex.z = z;
    return vertex;
}

sPipeTube& _PipeTube()
{
    static sPipeTube tube = []
    {
        sPipeTube t{};
        for (Uint32 k = 0; k < kPipeRingPoints; ++k)
        {
            // Dividing by 5, not 6, puts the last of the six points at 180 degrees: the angles are
            // 0, 36, 72, 108, 144 and 180. At 36 degrees across is 2.427 and up is 1.763.
            const Float32 angle = std::numbers::pi_v<Float32> * k / (kPipeRingPoints - 1);
            const Float32 across = kPipeRadius * std::cos(angle);
            const Float32 up = kPipeRadius * std::sin(angle);
            t.straight[2 * k] = _PipePoint(across, up, -kPipeHalfCell);
            t.straight[2 * k + 1] = _PipePoint(across, up, kPipeHalfCell);
            t.half[2 * k] = _PipePoint(across, up, 0);
            t.half[2 * k + 1] = _PipePoint(across, up, kPipeHalfCell);
            t.halfCap[2 * k] = _PipePoint(across, up, 0);
            // Every odd entry is the centre of the ring, so the pairs run from the rim inwards and
            // close the tube's end at z 0.
            t.halfCap[2 * k + 1] = _PipePoint(0, 0, 0);
            // Seen from the corner the curve turns about, the ring point lies this far out.
            const Float32 reach = kPipeHalfCell + across;
            // The corner is at x 8, z 8. For k = 0, across is 3 and reach 11, which gives (8, 0,
            // -3) on one edge and (-3, 0, 8) on the other; for k = 5, reach is 5 and the points
            // are at z 3 and x 3. Both ends of a pair thus lie equally far from the corner.
            t.curve[2 * k] = _PipePoint(kPipeHalfCell, up, kPipeHalfCell - reach);
            t.curve[2 * k + 1] = _PipePoint(kPipeHalfCell - reach, up, kPipeHalfCell);
            t.odd[k] = 2 * k + 1;
            t.even[k] = 2 * k;
            t.straightRatios[k] = 1.0f;
        }
        cVYRTubeDescriptor& d = t.descriptor;
        // A pipe has one profile, so the wide straight variants use the plain table, and the
        // diagonal ones further down use the half tables.
        d.straightPoints = d.straightWideEdgeBPoints = d.straightWidePoints = t.straight;
        d.straightEndA = t.odd;
        d.straightEndB = t.even;
        d.straightRatios = t.straightRatios;
        d.halfPoints = t.half;
        d.halfCapPoints = t.halfCap;
        d.straightCount = d.halfCount = d.halfCapCount = kPipeTablePoints;
        d.straightEndCount = kPipeRingPoints;
        d.curvePoints = t.curve;
        d.curveEndA = t.odd;
        d.curveEndB = t.even;
        d.curvePartners = t.even;
        d.endBlendRatiosA = t.ratiosA;
        d.diagonalPoints = t.half;
        d.diagonalCapPoints = t.halfCap;
        d.diagonalEnd = t.odd;
        d.endBlendRatiosB = t.ratiosB;
        d.curveCount = d.diagonalCount = d.diagonalCapCount = kPipeTablePoints;
        d.endBlendCount = d.diagonalEndCount = kPipeRingPoints;
        d.textures[cVYRTubeDescriptor::kTextureWall][0] = kPipeTextureWall;
        d.textures[cVYRTubeDescriptor::kTextureCap][0] = kPipeTextureCap;
        for (Uint32 i = cVYRTubeDescriptor::kTextureStraight; i < cVYRTubeDescriptor::kTextureCount;
             ++i)
            d.textures[i][0] = kPipeTextureTube;
        return t;
    }();
    return tube;
}

cVYRPipeOccupant::sPipeGeometry& _PipeGeometry()
{
    static cVYRPipeOccupant::sPipeGeometry geometry;
    return geometry;
}

} // namespace

cIKWUnknown* cVYRPipeOccupant::Create()
{
    return static_cast<cIVYRNetworkOccupant*>(new cVYRPipeOccupant());
}

const cVYRPipeOccupant::sPipeGeometry& cVYRPipeOccupant::GetPipeGeometry()
{
    return _PipeGeometry();
}

void cVYRPipeOccupant::_InitPipeGeometry()
{
    sPipeGeometry& geometry = _PipeGeometry();
    // The geometry belongs to the class, not to a piece, so later pipes leave here.
    if (geometry.ready)
        return;
    geometry.ready = true;
    // The spans across the first five point pairs of the first table.
    const cVYRTubeDescriptor& d = _PipeTube().descriptor;
    Float32 ratios[5];
    VYRComputeTubeBlendRatios(d.curvePoints, d.curveEndA, d.curveEndB, 5, ratios);
    // Five ratios are computed but only the last four are kept: geometry.ratios[0] holds
    // ratios[1].
    std::copy(ratios + 1, ratios + 5, geometry.ratios);
    std::copy(ratios + 1, ratios + 5, geometry.defaultRatios);
    geometry.scale[0] = geometry.scale[1] = 1.0f;
    InitNetworkOccupantStatics();
}

bool cVYRPipeOccupant::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRPipeOccupantCID)
        return cVYRUndergroundOccupant::QueryInterface(iid, out);
    *out = static_cast<cIVYRNetworkOccupant*>(this);
    AddRef();
    return true;
}

bool cVYRPipeOccupant::InitWithCorners(const Float32 (&corners)[4][3])
{
    _InitPipeGeometry();
    // On a piece that is already initialised the new corners are ignored and its water state
    // stays, yet the call returns true.
    if (!IsInitialized())
    {
        InitUnderground(corners, kVYRPipeOccupantCID, &_PipeTube().descriptor);
        mWatered = 0;
    }
    return true;
}

bool cVYRPipeOccupant::Init()
{
    _InitPipeGeometry();
    return cVYRUndergroundOccupant::Init();
}

const cVYRTubeDescriptor* cVYRPipeOccupant::GetTubeDescriptor() const
{
    return &_PipeTube().descriptor;
}

void cVYRPipeOccupant::GetTint(Float32 (&tint)[3]) const
{
    // mWatered is the row index, so a further state would need its own row in kColours and a
    // change in Read, which folds values to 0 or 1.
    std::copy(std::begin(kColours[mWatered]), std::end(kColours[mWatered]), tint);
}

Uint32 cVYRPipeOccupant::GetDrawKey() const
{
    // Pieces with a triangle flag are keyed by their texture; the others share the class id as one
    // key.
    return HasAnyFlag(kVYRNetworkFlagFirstTriangle | kVYRNetworkFlagSecondTriangle)
               ? GetTextureId()
               : kVYRPipeOccupantCID;
}

void cVYRPipeOccupant::SetWatered(bool watered)
{
    const Uint32 value = watered ? 1 : 0;
    // An unchanged state asks for no redraw.
    if (value == mWatered)
        return;
    mWatered = value;
    MarkForRedraw(false);
}

bool cVYRPipeOccupant::Write(cIKWWriteStream& stream)
{
    // The version goes before the base record and the water state after it; Read depends on this
    // order.
    stream.WriteUint16(kVersion);
    cVYRUndergroundOccupant::Write(stream);
    stream.WriteUint32(mWatered);
    return !stream.IsFailed();
}

bool cVYRPipeOccupant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    // Only the current version is accepted, and the check comes before anything in the piece is
    // changed.
    if (version != kVersion)
    {
        KWLogError("Error: cVYRPipeOccupant::Read : Unknown record version (%08x)\n", version);
        return false;
    }
    if (!cVYRUndergroundOccupant::Read(stream))
        return false;
    // A failure to read this value is reported by the final check, after the base part has already
    // been replaced.
    Uint32 watered = 0;
    stream.ReadUint32(&watered);
    // Only the two rows of the colour table are states.
    mWatered = watered != 0 ? 1 : 0;
    mbRedraw = true;
    return !stream.IsFailed();
}
