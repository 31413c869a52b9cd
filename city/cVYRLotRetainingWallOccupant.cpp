#include "city/cVYRLotRetainingWallOccupant.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupantManager.h"
// Seen here so that the compiler can inline the lot's small accessors when the lot is one.
#include "city/cVYRLot.h"
#include "city/cVYRLotRetainingWallModel.h"
#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "util/KWRect.h"
#include "util/cPXRandom.h"
#include "util/cPXTime.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace
{

constexpr Uint8 kRetainingWallLotLevelled = 1;
constexpr Uint8 kRetainingWallLotHasWall = 4;
constexpr Float32 kRetainingWallLotCell = 16.0f;
constexpr Float32 kRetainingWallHighestStart = 0.1f;
constexpr Uint32 kRetainingWallFirstCellBit = 0x80000000u;
constexpr Sint16 kRetainingWallMaxItems = 16;
const cKWPersistResourceKey kRetainingWallDefaultExemplar(0x6534284a, 0x88cd66e9, 1);

// Lots of the city's own class are asked without a virtual call through these templates, any
// other lot through its interface by the same steps.
template <typename tLot>
bool RetainingWallIsLevelled(const tLot* lot)
{
    return lot && (lot->GetFlags() & kRetainingWallLotLevelled) != 0;
}

// The wall the lot keeps while it is filed, which holds it; else null.
cIVYRLotRetainingWallOccupant* RetainingWallKept(const cIVYRLot* lot)
{
    cIVYRLotRetainingWallOccupant* wall = lot->GetRetainingWall();
    return wall && wall->GetOccupant()->TestFlags(kVYROccupantFlagFiled) ? wall : nullptr;
}

// The lot's filed wall, with a reference added: the one the lot keeps, else the one filed in its
// anchor cell, which the lot keeps from then on.
cKWRefPtr<cIVYRLotRetainingWallOccupant> RetainingWallOfLot(cIVYRLot* lot)
{
    cKWRefPtr<cIVYRLotRetainingWallOccupant> wall(RetainingWallKept(lot));
    if (wall)
        return wall;
    cKWRefPtr<cIVYROccupant> occupant;
    auto* manager = VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    Sint32 x = 0;
    Sint32 z = 0;
    lot->GetAnchor(x, z);
    if (manager)
        manager->GetOccupantInCellOfType(occupant.AsOutParam(), x, z,
                                         kVYROccupantTypeLotRetainingWall);
    if (occupant && occupant->QueryInterface(kVYRLotRetainingWallOccupantIID, wall.AsPPVoid()) &&
        wall->GetLot() == lot)
        lot->SetRetainingWall(wall);
    return wall;
}

// Nearest, ties to even, as std::lrint in the default rounding mode, whose low 32 bits it keeps
// for any input; without the library call, which costs more than the rest of a vertex.
Uint32 RetainingWallRounded(Float32 height)
{
#if defined(__x86_64__) || defined(_M_X64)
    return static_cast<Uint32>(_mm_cvtss_si64(_mm_set_ss(height)));
#else
    return static_cast<Uint32>(std::lrint(height));
#endif
}

// What a side's strip of cells tells: set when some cell holds no levelled lot; below it, the
// neighbour word.
constexpr Uint64 kRetainingWallExposed = Uint64(1) << 32;

// The strip's cell at the index: whether it exposes the side, and its bit of the neighbour word
// when it holds a lot not being torn down (the first cell 0x80000000, the 33rd again).
template <typename tLot>
Uint64 RetainingWallStripLot(const tLot* other, Uint32 index)
{
    Uint64 cell = RetainingWallIsLevelled(other) ? 0 : kRetainingWallExposed;
    if (other->GetState() != kVYRLotStateDestroyed)
        cell |= kRetainingWallFirstCellBit >> (index & 31);
    return cell;
}

[[gnu::always_inline]] inline Uint64 RetainingWallStripCell(const cIVYRLot* other, Uint32 index)
{
    if (!other)
        return kRetainingWallExposed;
    if (typeid(*other) == typeid(cVYRLot))
        return RetainingWallStripLot(static_cast<const cVYRLot*>(other), index);
    return RetainingWallStripLot(other, index);
}

// The cells of a side's strip, x outer and z inner.
[[gnu::noinline]] Uint64 RetainingWallWalkStrip(const cIVYRZoneDeveloper& lotMap,
                                                const KWRect& strip)
{
    Uint64 walked = 0;
    Uint32 index = 0;
    for (Sint32 x = strip.left; x <= strip.right; ++x)
        for (Sint32 z = strip.top; z <= strip.bottom; ++z)
            walked |= RetainingWallStripCell(lotMap.GetLot(x, z, false), index++);
    return walked;
}

// The ground along a cell rectangle's sides, summed into side signatures.
class cRetainingWallGround
{
public:
    // A vertex's height and its term of the signature.
    struct sVertex
    {
        Float32 height = 0;
        Uint32 term = 0;
    };

    explicit cRetainingWallGround(const cITRNTerrain* terrain) : mpTerrain(terrain) {}

    Float32 Height(Sint32 x, Sint32 z) const
    {
        return mpTerrain
                   ? mpTerrain->GetVertexAltitude(static_cast<Uint32>(x), static_cast<Uint32>(z))
                   : 0.0f;
    }
    static sVertex Vertex(Float32 height, Sint32 x, Sint32 z)
    {
        // Wrapping 32-bit sums, so that any ground gives a defined signature.
        return {height,
                RetainingWallRounded(height) * static_cast<Uint32>(x) * static_cast<Uint32>(z) + 1};
    }
    sVertex Read(Sint32 x, Sint32 z) const { return Vertex(Height(x, z), x, z); }

    // The sum over a side's line of vertices, from the first corner at (x, z) across the given
    // number of cells along x or z to the last, raising top to the highest ground in order.
    Uint32 Sum(const sVertex& first, const sVertex& last, Sint32 x, Sint32 z, bool alongX,
               Sint64 cells, Float32& top) const
    {
        if (cells < 0)
            return 0;
        Float32 highest = std::max(top, first.height);
        Uint32 sum = first.term;
        for (Sint64 step = 1; step < cells; ++step)
        {
            const sVertex inside = alongX ? Read(static_cast<Sint32>(x + step), z)
                                          : Read(x, static_cast<Sint32>(z + step));
            highest = std::max(highest, inside.height);
            sum += inside.term;
        }
        if (cells > 0)
        {
            highest = std::max(highest, last.height);
            sum += last.term;
        }
        top = highest;
        return sum;
    }

private:
    const cITRNTerrain* mpTerrain;
};

// What a side's strip tells, or nothing when the strip would lie outside the city; the one
// cell beside a side one cell long is asked for without the loops.
[[gnu::always_inline]] inline Uint64 RetainingWallSide(const cIVYRZoneDeveloper& lotMap,
                                                       const KWRect& cells, Uint32 side)
{
    KWRect strip;
    if (!lotMap.GetRectNeighbourStrip(cells, 1u << side, strip))
        return 0;
    if (strip.left == strip.right && strip.top == strip.bottom)
        return RetainingWallStripCell(lotMap.GetLot(strip.left, strip.top, false), 0);
    return RetainingWallWalkStrip(lotMap, strip);
}

template <typename tLot>
KWRect RetainingWallCells(const tLot* lot)
{
    KWRect cells;
    lot->GetCellRect(cells.left, cells.top, cells.right, cells.bottom);
    return cells;
}

// The wall texture ids and repeat length: the occupant's own set first, else the default wall
// exemplar's.
void RetainingWallTextures(cIVYROccupant* occupant, Uint32 (&ids)[5], Float32& repeatLength)
{
    std::fill_n(ids, 5, 0u);
    const cIKWPropertyHolder* set = occupant->GetPropertyHolder();
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!set->HasProperty(cVYRLotRetainingWallOccupant::kTextureIdsProperty))
    {
        cKWPersistResourceManagerPtr resources;
        set = resources && resources->GetResource(kRetainingWallDefaultExemplar, kKWExemplarIID,
                                                  exemplar.AsPPVoid(), 0, 0)
                  ? exemplar->GetPropertySet()
                  : nullptr;
    }
    if (!set)
        return;
    std::vector<Uint32> found;
    if (GetPropertyUint32Array(set, cVYRLotRetainingWallOccupant::kTextureIdsProperty, found))
        std::copy_n(found.begin(), std::min<size_t>(found.size(), 5), ids);
    GetPropertyFloat32(set, cVYRLotRetainingWallOccupant::kRepeatLengthProperty, repeatLength);
}

// The side signatures of ComputeWallSides; inlined into the refresh, which computes them for
// every lot and mostly finds them as they were.
[[gnu::always_inline]] inline bool RetainingWallSides(Float32 elevation, const KWRect& cells,
                                                      Sint32 (&values)[4], Float32& highest)
{
    std::fill_n(values, 4, 0);
    // The strips first, so that the edges read only the corners of exposed sides.
    Uint32 exposed = 0;
    Uint32 neighbours[4] = {};
    if (const auto* lotMap =
            VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager))
    {
        // Unrolled, so that each side's bit and slot are constants and no counter lives across
        // the calls out.
#pragma GCC unroll 4
        for (Uint32 side = 0; side < 4; ++side)
        {
            const Uint64 walked = RetainingWallSide(*lotMap, cells, side);
            neighbours[side] = static_cast<Uint32>(walked);
            exposed |= static_cast<Uint32>(walked >> 32) << side;
        }
    }
    if (!exposed)
    {
        highest = elevation + kRetainingWallHighestStart;
        return false;
    }
    // Each side's line runs from one corner to the next in rising x or z; two sides share each
    // corner, so the corners of the exposed sides are read once, before any line, and their
    // terms worked out after the reads. The corners are taken from the rectangle at each read:
    // it is in memory already, which is cheaper than keeping them across the calls.
    const cRetainingWallGround ground(
        VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain));
    Float32 h11 = 0, h21 = 0, h12 = 0, h22 = 0;
    if (exposed & (1 | 8))
        h11 = ground.Height(cells.left, cells.top);
    if (exposed & (1 | 2))
        h21 = ground.Height(cells.right + 1, cells.top);
    if (exposed & (4 | 8))
        h12 = ground.Height(cells.left, cells.bottom + 1);
    if (exposed & (2 | 4))
        h22 = ground.Height(cells.right + 1, cells.bottom + 1);
    const Sint32 x1 = cells.left;
    const Sint32 z1 = cells.top;
    const Sint32 x2 = cells.right + 1;
    const Sint32 z2 = cells.bottom + 1;
    const cRetainingWallGround::sVertex c11 = cRetainingWallGround::Vertex(h11, x1, z1);
    const cRetainingWallGround::sVertex c21 = cRetainingWallGround::Vertex(h21, x2, z1);
    const cRetainingWallGround::sVertex c12 = cRetainingWallGround::Vertex(h12, x1, z2);
    const cRetainingWallGround::sVertex c22 = cRetainingWallGround::Vertex(h22, x2, z2);
    const Sint64 width = Sint64(x2) - x1;
    const Sint64 depth = Sint64(z2) - z1;
    Float32 top = elevation + kRetainingWallHighestStart;
    if (exposed & 1)
        values[0] =
            static_cast<Sint32>(neighbours[0] + ground.Sum(c11, c21, x1, z1, true, width, top));
    if (exposed & 2)
        values[1] =
            static_cast<Sint32>(neighbours[1] + ground.Sum(c21, c22, x2, z1, false, depth, top));
    if (exposed & 4)
        values[2] =
            static_cast<Sint32>(neighbours[2] + ground.Sum(c12, c22, x1, z2, true, width, top));
    if (exposed & 8)
        values[3] =
            static_cast<Sint32>(neighbours[3] + ground.Sum(c11, c12, x1, z1, false, depth, top));
    highest = top;
    return true;
}

// Brings the models and the side values of the lot's wall in line with the sides now; out of
// line, as the ground and the neighbours seldom change.
[[gnu::noinline]] void RetainingWallChangeSides(cIVYRLotRetainingWallOccupant* kept,
                                                const Sint32 (&previous)[4], const Sint32 (&now)[4])
{
    // The kept wall was only read until now; its models change under a reference.
    const cKWRefPtr<cIVYRLotRetainingWallOccupant> wall(kept);
    for (Sint32 side = 0; side < 4; ++side)
    {
        if (previous[side] == now[side])
            continue;
        if (previous[side] != 0)
            SetSideModel(wall->GetOccupant(), wall, side, false, true);
        if (now[side] != 0)
            SetSideModel(wall->GetOccupant(), wall, side, true, true);
    }
    wall->SetSideValues(now);
}

template <typename tLot, typename tWall>
void RetainingWallRefreshSides(const tLot* lot, tWall* wall)
{
    Sint32 previous[4];
    wall->GetSideValues(previous);
    Sint32 now[4];
    Float32 highest = 0;
    RetainingWallSides(lot->GetElevation(), RetainingWallCells(lot), now, highest);
    if (!std::equal(std::begin(previous), std::end(previous), std::begin(now)))
        RetainingWallChangeSides(wall, previous, now);
}

template <typename tLot>
void RetainingWallRefresh(tLot* lot)
{
    if (!RetainingWallIsLevelled(lot))
        return;
    // A wall of the city's own class is asked without a virtual call, any other through its
    // interface by the same steps.
    cIVYRLotRetainingWallOccupant* kept = lot->GetRetainingWall();
    if (kept && typeid(*kept) == typeid(cVYRLotRetainingWallOccupant))
    {
        auto* own = static_cast<cVYRLotRetainingWallOccupant*>(kept);
        if (own->TestFlags(kVYROccupantFlagFiled))
            return RetainingWallRefreshSides(lot, own);
    }
    else if (cIVYRLotRetainingWallOccupant* filed = RetainingWallKept(lot))
        return RetainingWallRefreshSides(lot, filed);
    // Found in the anchor cell, the wall is held while it is refreshed.
    const cKWRefPtr<cIVYRLotRetainingWallOccupant> wall = RetainingWallOfLot(lot);
    if (wall)
        RetainingWallRefreshSides(lot, wall.get());
    else
        UpdateLotRetainingWall(lot, true);
}

} // namespace

cVYRLotRetainingWallOccupant::cVYRLotRetainingWallOccupant()
{
    mType = kVYROccupantTypeLotRetainingWall;
}

cVYRLotRetainingWallOccupant::~cVYRLotRetainingWallOccupant()
{
    _ForgetLot();
}

void cVYRLotRetainingWallOccupant::_ForgetLot()
{
    if (mpLot && mpLot->GetRetainingWall() == this)
        mpLot->SetRetainingWall(nullptr);
}

cIKWUnknown* cVYRLotRetainingWallOccupant::Create()
{
    return static_cast<cIVYRLotRetainingWallOccupant*>(new cVYRLotRetainingWallOccupant());
}

cPXRandom& cVYRLotRetainingWallOccupant::GetRandom()
{
    static cPXRandom random(PXGetCurrentTime() ^ kRandomSeedMask);
    return random;
}

bool cVYRLotRetainingWallOccupant::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRLotRetainingWallOccupantIID)
        return cVYROccupant::QueryInterface(iid, out);
    *out = static_cast<cIVYRLotRetainingWallOccupant*>(this);
    AddRef();
    return true;
}

bool cVYRLotRetainingWallOccupant::SetSize(Float32 width, Float32 height, Float32 depth)
{
    mSize[0] = width;
    mSize[1] = height;
    mSize[2] = depth;
    return true;
}

void cVYRLotRetainingWallOccupant::SetLot(cIVYRLot* lot)
{
    _ForgetLot();
    mpLot = lot;
}

void cVYRLotRetainingWallOccupant::SetSideValues(const Sint32 (&values)[4])
{
    std::copy_n(values, 4, mSideValues);
}

bool cVYRLotRetainingWallOccupant::Shutdown()
{
    _ForgetLot();
    // The side models point back at the wall: dropping them lets both go.
    if (cIVYROccupantAttachment* attachment = GetAttachment())
        attachment->Clear();
    if (IsInitialized())
    {
        mpLot.Reset();
        cVYROccupant::Shutdown();
    }
    return true;
}

void cVYRLotRetainingWallOccupant::GetPosition(Float32 (&position)[3]) const
{
    std::copy_n(mPosition, 3, position);
}

void cVYRLotRetainingWallOccupant::SetPosition(Float32 x, Float32 y, Float32 z)
{
    mPosition[0] = x;
    mPosition[1] = y;
    mPosition[2] = z;
}

void cVYRLotRetainingWallOccupant::GetBoundingBox(Float32 (&minimum)[3],
                                                  Float32 (&maximum)[3]) const
{
    minimum[0] = mPosition[0] - mSize[0] / 2;
    minimum[1] = mPosition[1] - mSize[1];
    minimum[2] = mPosition[2] - mSize[2] / 2;
    maximum[0] = mPosition[0] + mSize[0] / 2;
    maximum[1] = mPosition[1];
    maximum[2] = mPosition[2] + mSize[2] / 2;
}

bool cVYRLotRetainingWallOccupant::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    if (!cVYROccupant::Write(stream))
        return !stream.IsFailed();
    stream.WriteUint32(mExemplarID);
    stream.WriteSint32(static_cast<Sint32>(mSideMask));
    VYRWriteSint32x4(stream, mSideValues);
    VYRWriteTriple(stream, mPosition);
    VYRWriteTriple(stream, mSize);
    VYRWriteObjectRef(stream, mpLot);
    return !stream.IsFailed();
}

bool cVYRLotRetainingWallOccupant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    if (version != kVersion)
    {
        KWLogError("Error: cVYRLotRetainingWallOccupant::Read : Unknown record version (%08x)\n",
                   version);
        return false;
    }
    if (!cVYROccupant::Read(stream))
        return !stream.IsFailed();
    stream.ReadUint32(&mExemplarID);
    Sint32 mask = 0;
    stream.ReadSint32(&mask);
    mSideMask = static_cast<Uint32>(mask);
    VYRReadSint32x4(stream, mSideValues);
    for (Uint32 side = 0; side < 4; ++side)
        if (mSideValues[side] != 0)
            mSideMask |= 1u << side;
    VYRReadTriple(stream, mPosition);
    VYRReadTriple(stream, mSize);
    _ForgetLot();
    mpLot.Reset();
    VYRReadObjectRef(stream, kVYRLotIID, mpLot.AsPPVoid(), false);
    return !stream.IsFailed();
}

bool ComputeWallSides(cIVYRLot*, Float32 elevation, const KWRect& cells, Sint32 (&values)[4],
                      Float32& highest)
{
    return RetainingWallSides(elevation, cells, values, highest);
}

Uint32 PickWallExemplar(cIVYRLot* lot)
{
    cIVYRLotConfiguration* configuration = lot->GetLotConfiguration();
    if (!configuration)
        return 0;
    const std::vector<Uint32>& walls = configuration->GetRetainingWalls();
    if (walls.empty())
        return 0;
    return walls[cVYRLotRetainingWallOccupant::GetRandom().Uniform(
        static_cast<Uint32>(walls.size()))];
}

bool UpdateLotRetainingWall(cIVYRLot* lot, bool create)
{
    if (!create)
    {
        bool removed = false;
        if (cKWRefPtr<cIVYRLotRetainingWallOccupant> wall = RetainingWallOfLot(lot))
            if (auto* manager =
                    VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager))
            {
                manager->RemoveOccupant(wall->GetOccupant(), true, 0);
                removed = true;
            }
        lot->SetFlags(lot->GetFlags() & ~kRetainingWallLotHasWall);
        return removed;
    }
    if (!RetainingWallIsLevelled(lot))
        return false;
    const KWRect cells = RetainingWallCells(lot);
    const Float32 elevation = lot->GetElevation();
    Sint32 values[4];
    Float32 highest = 0;
    if (!ComputeWallSides(lot, elevation, cells, values, highest))
        return false;
    cKWRefPtr<cVYRLotRetainingWallOccupant> wall(new cVYRLotRetainingWallOccupant());
    const Uint32 id = PickWallExemplar(lot);
    if (id != 0)
    {
        auto* buildings = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
            kVYRSubsystemBuildingDevelopmentSimulator);
        if (!buildings || !buildings->SetUpFromType21Exemplar(
                              static_cast<cIVYRLotRetainingWallOccupant*>(wall), id))
            return false;
    }
    Uint32 mask = 0;
    for (Uint32 side = 0; side < 4; ++side)
        if (values[side] != 0)
            mask |= 1u << side;
    wall->SetSideMask(mask);
    const Float32 x1 = kRetainingWallLotCell * static_cast<Float32>(cells.left);
    const Float32 x2 = kRetainingWallLotCell * static_cast<Float32>(cells.right + 1);
    const Float32 z1 = kRetainingWallLotCell * static_cast<Float32>(cells.top);
    const Float32 z2 = kRetainingWallLotCell * static_cast<Float32>(cells.bottom + 1);
    wall->SetPosition((x1 + x2) / 2, elevation, (z1 + z2) / 2);
    wall->SetSize(x2 - x1, highest - elevation, z2 - z1);
    wall->SetLot(lot);
    lot->SetRetainingWall(wall);
    wall->SetSideValues(values);
    wall->SetExemplarID(id);
    wall->Init();
    if (auto* manager =
            VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager))
        manager->InsertOccupant(wall, 0);
    lot->SetFlags(lot->GetFlags() | kRetainingWallLotHasWall);
    return false;
}

void RefreshLotRetainingWall(cIVYRLot* lot)
{
    if (lot && typeid(*lot) == typeid(cVYRLot))
        RetainingWallRefresh(static_cast<cVYRLot*>(lot));
    else
        RetainingWallRefresh(lot);
}

void RefreshNeighbourRetainingWalls(cIVYRLot* lot)
{
    const auto* lotMap = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (!lotMap)
        return;
    cVYRLotRefList neighbours;
    lotMap->GetNeighbourLots(lot, 0xf, neighbours);
    for (const cKWRefPtr<cIVYRLot>& neighbour : neighbours)
        RefreshLotRetainingWall(neighbour);
}

bool SetSideModel(cIVYROccupant* occupant, cIVYRLotRetainingWallOccupant* wall, Sint32 side,
                  bool add, bool registerModel)
{
    if (!occupant->GetPropertyHolder())
        return true;
    cIVYROccupantAttachment* attachment =
        add ? occupant->GetOrCreateAttachment() : occupant->GetAttachment();
    if (!attachment)
        return true;
    if (!add)
    {
        cKWRefPtr<cVYRLotRetainingWallModel> model;
        if (FindSideModel(attachment, side, model.AsOutParam()))
        {
            if (cIVYR3DRender* render = VYRGetCurrent3DRender())
                render->RemoveRenderObject(model.get());
            model->SetAssociatedObject(nullptr);
            attachment->RemoveItem(static_cast<cIVYRLotRetainingWallModel*>(model.get()));
        }
        return true;
    }
    cKWRefPtr<cVYRLotRetainingWallModel> model(new cVYRLotRetainingWallModel());
    Uint32 ids[5];
    Float32 repeatLength = 16.0f;
    RetainingWallTextures(occupant, ids, repeatLength);
    model->SetTextures(ids, repeatLength);
    Float32 minimum[3];
    Float32 maximum[3];
    occupant->GetBoundingBox(minimum, maximum);
    bool wallsExist = false;
    model->BuildForSide(minimum, maximum, side, wallsExist);
    Uint32 mask = wall->GetSideMask();
    if (wallsExist)
    {
        // A pick on the wall finds its occupant.
        model->SetAssociatedObject(occupant);
        attachment->AddItem(static_cast<cIVYRLotRetainingWallModel*>(model.get()));
        // A model the renderer holds already is refused there and stays as it is.
        if (cIVYR3DRender* render = VYRGetCurrent3DRender(); render && registerModel)
            render->AddRenderObject(model.get());
        mask |= 1u << side;
    }
    else
        mask &= ~(1u << side);
    wall->SetSideMask(mask);
    return true;
}

bool FindSideModel(cIVYROccupantAttachment* attachment, Sint32 side,
                   cVYRLotRetainingWallModel** model)
{
    cIKWUnknown* items[kRetainingWallMaxItems] = {};
    Sint16 count = kRetainingWallMaxItems;
    attachment->GetItems(items, count);
    for (Sint16 i = 0; i < count; ++i)
    {
        cKWRefPtr<cIVYRLotRetainingWallModel> found;
        if (!items[i]->QueryInterface(kVYRLotRetainingWallModelIID, found.AsPPVoid()))
            continue;
        if (found->GetModel()->GetSide() == side)
        {
            *model = found->GetModel();
            (*model)->AddRef();
            return true;
        }
    }
    return false;
}

bool RebuildSideModels(cIVYROccupant* occupant, bool add, bool registerModel)
{
    if (!add)
    {
        if (cIVYROccupantAttachment* attachment = occupant->GetAttachment())
            attachment->Clear();
        return true;
    }
    cKWRefPtr<cIVYRLotRetainingWallOccupant> wall;
    if (occupant->QueryInterface(kVYRLotRetainingWallOccupantIID, wall.AsPPVoid()))
        for (Sint32 side = 0; side < 4; ++side)
            if (wall->GetSideMask() & (1u << side))
                SetSideModel(occupant, wall, side, true, registerModel);
    return true;
}
