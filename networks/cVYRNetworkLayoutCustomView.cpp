/*
 * Turns a city's network pieces and zones into a list of coloured triangles and hooks them into
 * the 3D view while the view is shown. BuildLayout works in three steps: _FillSides stamps the
 * sides of a piece's cell with packed entries, _Spread widens the broad classes into neighbour
 * cells, and _AddCellVertices reads the finished grid to emit triangles. The steps share mSides
 * and mHasPiece, so a step run out of order would read half-filled sides. Init builds the layout
 * and Shutdown drops it.
 */
#include "networks/cVYRNetworkLayoutCustomView.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRZoneManager.h"
#include "city/cVYRNetworkOccupantFilter.h"
#include "gfx/driver/cIKWGDriver.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/context/cVYRDrawContext.h"
#include "render/models/cIVYRModelDrawable.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "terrain/cITRNTerrain.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <iterator>

namespace
{

// Entries 0 to 8 colour the network classes 1 to 9, so class k uses index k - 1; entries 9 to 13
// tint zoned cells that hold no network. The order must match kLayoutViewClassTypes and the tint
// numbers in _AddCellVertices. The top byte is opacity: 0x1A in the last entry is 26 of 255, about
// a tenth.
constexpr Uint32 kLayoutViewDefaultColours[cVYRNetworkLayoutCustomView::kColourCount] = {
    0x40C8C8C8, 0xFF232323, 0xFF969696, 0xFF969696, 0xFF969696, 0xFF780094, 0xFF780094,
    0xFFAF1E1E, 0xFFAF1E1E, 0xFF30305F, 0xFF30305F, 0xFF507D50, 0xFF30305F, 0x1AFFFFC8,
};

// Class k + 1 for the k-th type: a later class wins a shared side.
constexpr Uint32 kLayoutViewClassTypes[] = {
    kVYRNetworkStreet,    kVYRNetworkRail,          kVYRNetworkOneWayRoad,
    kVYRNetworkRoad,      kVYRNetworkAvenue,        kVYRNetworkMonorail,
    kVYRNetworkLightRail, kVYRNetworkGroundHighway, kVYRNetworkHighway,
};

constexpr Uint32 kLayoutViewSurfaceMask = 0x1f4f;
constexpr Uint32 kLayoutViewRoadStreet = 0x9;
// Set on a piece, this flag makes a type with an edge word of zero leave no mark; without it such
// a type fills all four sides of its cell.
constexpr Uint32 kLayoutViewEmptyEdgesDrawNothing = 0x00100000;
constexpr Float32 kLayoutViewCellSize = 16.0f;
constexpr Uint32 kLayoutViewSides = 4;
// Position and colour, as VYRLayoutVertex lays them out.
constexpr Uint32 kLayoutViewVertexFormat = 1;
constexpr Uint32 kLayoutViewHookOrder = 1000;

// Zone types and the lot groups that pick their tint.
constexpr Sint32 kLayoutViewZoneLandfill = 11;
constexpr Sint32 kLayoutViewZoneSpecial = 12;
constexpr Sint32 kLayoutViewZoneOther = 15;
constexpr Uint32 kLayoutViewSpecialGroup = 0x1509;
constexpr Uint32 kLayoutViewParkGroup = 0x1006;
constexpr Uint32 kLayoutViewCivicGroup = 0x1300;
constexpr Uint32 kLayoutViewPlainTint = 13;

// (source cell, source side) -> (target cell, target side); cell 0 is A, 1 is B.
struct sLayoutViewSpread
{
    // Sides 0 to 3 are -x, -z, +x and +z, the order kSideCorners uses as well.
    Uint8 fromCell, fromSide, toCell, toSide;
};

// Used with A at (x, z) and B at (x, z - 1). The sources run 0, 1, 3, 2, and a side of A is
// written only after it has been read as a source. Reordering the pairs would let one entry hop
// over several sides in a single visit.
constexpr sLayoutViewSpread kLayoutViewRowSpread[] = {
    {0, 0, 1, 0}, {0, 0, 1, 1}, {0, 0, 1, 2}, {0, 0, 1, 3}, {0, 1, 0, 0},
    {0, 1, 1, 1}, {0, 1, 1, 2}, {0, 3, 0, 0}, {0, 3, 1, 2}, {0, 3, 1, 3},
    {0, 2, 0, 1}, {0, 2, 0, 3}, {0, 2, 0, 0}, {0, 2, 1, 2},
};

// Used with A at (x, z) and B at (x - 1, z). The sources run 1, 0, 2, 3, for the same reason.
constexpr sLayoutViewSpread kLayoutViewColumnSpread[] = {
    {0, 1, 1, 0}, {0, 1, 1, 1}, {0, 1, 1, 2}, {0, 1, 1, 3}, {0, 0, 0, 1},
    {0, 0, 1, 0}, {0, 0, 1, 3}, {0, 2, 0, 1}, {0, 2, 1, 2}, {0, 2, 1, 3},
    {0, 3, 0, 0}, {0, 3, 0, 1}, {0, 3, 0, 2}, {0, 3, 1, 3},
};

bool _LayoutViewSpreads(Uint32 entry)
{
    // Avenue, ground highway and highway, counted from one in kLayoutViewClassTypes. Only these
    // reach past their own cell. A type inserted into that table shifts these numbers.
    const Uint32 layoutClass = entry & 0xFF;
    return layoutClass == 5 || layoutClass == 8 || layoutClass == 9;
}

Uint8 _LayoutViewSideCode(Uint32 word, Uint32 side)
{
    // An edge word holds one byte per side, side 0 lowest: in 0x00020002 sides 0 and 2 have code 2
    // and the others none.
    return static_cast<Uint8>(word >> (8 * side));
}

Uint32 _LayoutViewSidesWithCode(Uint32 word)
{
    Uint32 count = 0;
    for (Uint32 side = 0; side < kLayoutViewSides; ++side)
        count += _LayoutViewSideCode(word, side) != 0 ? 1 : 0;
    return count;
}

// Only curves, T pieces and crossings without a code of bit 2 mark just their own sides.
bool _LayoutViewMarksOwnSides(Uint32 word)
{
    // A result of false makes _FillSides mark all four sides. 0x00020002 joins two opposite sides,
    // a straight, and gives false; 0x00000202 joins sides 0 and 1, a curve, and gives true. A word
    // with a single side set gives false too.
    bool set[kLayoutViewSides];
    for (Uint32 side = 0; side < kLayoutViewSides; ++side)
    {
        const Uint8 code = _LayoutViewSideCode(word, side);
        if (code & 4)
            return false;
        set[side] = code != 0;
    }
    const bool throughX = set[0] && set[2] && !set[1] && !set[3];
    const bool throughZ = set[1] && set[3] && !set[0] && !set[2];
    return !throughX && !throughZ && _LayoutViewSidesWithCode(word) > 1;
}

// Water counts as well as ground, so the layout does not sink below a lake. cornersX is one more
// than the cells across, because a row of cells has a corner at both ends: with 64 cells, corner
// (3, 2) has the water index 2 * 65 + 3 = 133.
struct sLayoutViewHeights
{
    const cITRNTerrain* terrain = nullptr;
    Uint32 cornersX = 0;

    // The higher of ground and water at a corner.
    Float32 At(Sint32 x, Sint32 z) const
    {
        if (!terrain)
            return 0.0f;
        const Uint32 cx = static_cast<Uint32>(x);
        const Uint32 cz = static_cast<Uint32>(z);
        return std::max(terrain->GetVertexAltitude(cx, cz),
                        terrain->GetWaterSurfaceAltitudeByIndex(cz * cornersX + cx));
    }
};

} // namespace

// Held by references only, so the last Release deletes it. The colours carry their own
// opacity; the layout lies on the ground, so it is depth-tested but writes no depth.
cVYRNetworkLayoutDrawable::cVYRNetworkLayoutDrawable()
    : drawState(true, false, true, false, true, 0, false, kKWGDriverCompare_LessOrEqual,
                kKWGDriverBlend_SrcAlpha, kKWGDriverBlend_OneMinusSrcAlpha,
                cVYRDrawStateBits::kDontCare, cVYRDrawStateBits::kDontCareReference,
                cVYRDrawStateBits::kDontCare, cVYRDrawStateBits::kDontCare)
{
    mbHeap = true;
}

bool cVYRNetworkLayoutDrawable::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYRRenderLayerIID)
        return false;
    *out = static_cast<cIVYRRenderLayer*>(this);
    AddRef();
    return true;
}

bool cVYRNetworkLayoutDrawable::Draw(cVYRDrawContext& context)
{
    if (!context.GetDriver() || vertices.empty())
        return true;
    context.ApplyDrawState(drawState);
    context.FetchViewTransform();
    context.SetModelTransform(cVYRModelTransform());
    // The batch size is a multiple of three, so no triangle is cut between two batches; 900
    // vertices go out as 384, 384 and 132.
    for (size_t first = 0; first < vertices.size(); first += kBatchVertices)
    {
        const size_t count = std::min<size_t>(kBatchVertices, vertices.size() - first);
        context.DrawArrays(kKWGDriverPrimitive_Triangles, kLayoutViewVertexFormat,
                           static_cast<Uint32>(count), &vertices[first]);
    }
    return true;
}

cVYRNetworkLayoutCustomView::cVYRNetworkLayoutCustomView()
{
    std::copy(std::begin(kLayoutViewDefaultColours), std::end(kLayoutViewDefaultColours), mColours);
}

cIKWUnknown* cVYRNetworkLayoutCustomView::Create()
{
    // The count starts at zero, so the holder must take the first reference.
    return static_cast<cIVYRCustomView*>(new cVYRNetworkLayoutCustomView());
}

bool cVYRNetworkLayoutCustomView::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYRCustomViewIID)
        return false;
    *out = static_cast<cIVYRCustomView*>(this);
    AddRef();
    return true;
}

Uint32 cVYRNetworkLayoutCustomView::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

bool cVYRNetworkLayoutCustomView::Init()
{
    // A second Init while shown does nothing, which keeps the drawable from being hooked twice.
    if (!mbShown)
    {
        mbShown = true;
        // Colours come before the layout because BuildLayout copies them into the vertices.
        if (!mbColoursLoaded)
            LoadColours();
        BuildLayout();
        if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
            renderer->AddRenderHook(mpLayoutDrawable, kVYRRenderHookAfterDynamic,
                                    kLayoutViewHookOrder);
    }
    // The traffic simulator lists no current routes, so no route strip is drawn.
    return true;
}

bool cVYRNetworkLayoutCustomView::Shutdown()
{
    if (mpLayoutDrawable)
    {
        // Unhooked while the pointer is still held; after the reset there would be nothing left to
        // name the hook by.
        if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
            renderer->RemoveRenderHook(mpLayoutDrawable);
        mpLayoutDrawable.Reset();
    }
    mbColoursLoaded = false;
    mbShown = false;
    mSides.clear();
    mHasPiece.clear();
    return true;
}

void cVYRNetworkLayoutCustomView::LoadColours()
{
    mbColoursLoaded = true;
    std::copy(std::begin(kLayoutViewDefaultColours), std::end(kLayoutViewDefaultColours), mColours);
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!resources ||
        !resources->GetResource({kKWExemplarType, kColourGroup, kColourInstance}, kKWExemplarIID,
                                exemplar.AsPPVoid(), 0, 0) ||
        !exemplar)
        return;
    std::vector<Uint32> values;
    if (!GetPropertyUint32Array(exemplar->GetPropertySet(), kColourProperty, values))
        return;
    // A short list replaces just the front of the table: nine values recolour the networks and
    // leave the zone tints at their defaults. Values past the fourteenth are ignored.
    std::copy_n(values.begin(), std::min<size_t>(values.size(), kColourCount), mColours);
}

Uint32 cVYRNetworkLayoutCustomView::GetSideEntry(Sint32 x, Sint32 z, Uint32 side) const
{
    if (x < 0 || z < 0 || x >= kSideGridCells || z >= kSideGridCells || side >= kLayoutViewSides ||
        mSides.empty())
        return 0;
    // Cells lie row by row with four entries each: side 2 of cell (3, 2) is at (2 * 256 + 3) * 4 +
    // 2 = 2062.
    return mSides[(static_cast<size_t>(z) * kSideGridCells + static_cast<size_t>(x)) *
                      kLayoutViewSides +
                  side];
}

const std::vector<VYRLayoutVertex>& cVYRNetworkLayoutCustomView::GetVertices() const
{
    static const std::vector<VYRLayoutVertex> none;
    return mpLayoutDrawable ? mpLayoutDrawable->vertices : none;
}

void cVYRNetworkLayoutCustomView::BuildLayout()
{
    const size_t cells = static_cast<size_t>(kSideGridCells) * kSideGridCells;
    mSides.assign(cells * kLayoutViewSides, 0);
    mHasPiece.assign(cells, 0);
    if (!mpLayoutDrawable)
        mpLayoutDrawable = new cVYRNetworkLayoutDrawable();
    // The drawable exists from here on even if there is no city, so Init has one to hook and Draw
    // finds an empty list.
    mpLayoutDrawable->vertices.clear();
    const cIVYRCity* city = VYRGetCity();
    auto* occupants =
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    if (!city || !occupants)
        return;
    const Sint32 minimum[2] = {0, 0};
    const Sint32 maximum[2] = {city->GetCellCountX() - 1, city->GetCellCountZ() - 1};
    cKWRefPtr<cVYROccupantFilter> filter(new cVYRNetworkOccupantFilter(kLayoutViewSurfaceMask));
    cVYROccupantRefList list;
    occupants->GetOccupantsInCellRect(list, minimum, maximum, filter, 0xFFFFFFFF);
    for (const cKWRefPtr<cIVYROccupant>& occupant : list)
    {
        cKWRefPtr<cIVYRNetworkOccupant> piece;
        if (occupant && occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()) && piece)
            _FillSides(*piece);
    }
    _Spread();
    // Cells past the side grid have no entries to draw from.
    const Sint32 rows = std::min(city->GetCellCountZ(), kSideGridCells);
    const Sint32 columns = std::min(city->GetCellCountX(), kSideGridCells);
    for (Sint32 z = 0; z < rows; ++z)
        for (Sint32 x = 0; x < columns; ++x)
            _AddCellVertices(x, z);
}

void cVYRNetworkLayoutCustomView::_FillSides(cIVYRNetworkOccupant& piece)
{
    Sint32 x = 0;
    Sint32 z = 0;
    piece.GetCell(x, z);
    // An entry keeps one byte for each coordinate, so only cells 0 to 255 can be marked.
    if (x < 0 || z < 0 || x >= kSideGridCells || z >= kSideGridCells)
        return;
    const size_t cell = static_cast<size_t>(z) * kSideGridCells + static_cast<size_t>(x);
    mHasPiece[cell] = 1;
    const Uint32 flags = piece.GetFlags();
    const Uint32 types = flags & kLayoutViewSurfaceMask;
    // A road and street that each run to one side at most reads as street.
    const bool streetOnly = types == kLayoutViewRoadStreet &&
                            _LayoutViewSidesWithCode(piece.GetEdgeWord(kVYRNetworkRoad)) <= 1 &&
                            _LayoutViewSidesWithCode(piece.GetEdgeWord(kVYRNetworkStreet)) <= 1;
    // A later piece on the same cell writes over the sides it marks, whatever class stood there.
    Uint32* sides = &mSides[cell * kLayoutViewSides];
    for (Uint32 k = 0; k < std::size(kLayoutViewClassTypes); ++k)
    {
        const Uint32 type = kLayoutViewClassTypes[k];
        if ((types & VYRNetworkTypeBit(type)) == 0 || (streetOnly && type == kVYRNetworkRoad))
            continue;
        // Class in the low byte, then x, then z: a road, class 4, at cell (3, 2) gives 0x00020304.
        const Uint32 entry = (static_cast<Uint32>(z) * 256 + static_cast<Uint32>(x)) * 256 + k + 1;
        const Uint32 word = piece.GetEdgeWord(static_cast<Uint8>(type));
        if (word == 0 && (flags & kLayoutViewEmptyEdgesDrawNothing))
            continue;
        const bool own = word != 0 && _LayoutViewMarksOwnSides(word);
        for (Uint32 side = 0; side < kLayoutViewSides; ++side)
            if (!own || _LayoutViewSideCode(word, side) != 0)
                sides[side] = entry;
    }
}

void cVYRNetworkLayoutCustomView::_Spread()
{
    // Takes the writes meant for a neighbour before the first row or column, so the pair loop
    // needs no border test.
    Uint32 none[kLayoutViewSides] = {};
    const auto pass = [this, &none](const auto& pairs, Sint32 dx, Sint32 dz)
    {
        for (Sint32 z = 0; z < kSideGridCells; ++z)
            for (Sint32 x = 0; x < kSideGridCells; ++x)
            {
                // The walk goes upward while B is the cell before, already visited, so an entry
                // moves at most one cell in a pass.
                Uint32* cells[2] = {
                    &mSides[(static_cast<size_t>(z) * kSideGridCells + static_cast<size_t>(x)) *
                            kLayoutViewSides],
                    none};
                if (x - dx >= 0 && z - dz >= 0)
                    cells[1] = &mSides[(static_cast<size_t>(z - dz) * kSideGridCells +
                                        static_cast<size_t>(x - dx)) *
                                       kLayoutViewSides];
                for (const sLayoutViewSpread& pair : pairs)
                {
                    const Uint32 source = cells[pair.fromCell][pair.fromSide];
                    Uint32& target = cells[pair.toCell][pair.toSide];
                    // The whole entry is copied, source cell included, so the drawing step can
                    // trace it back to a cell with a piece. The strict compare lets a higher class
                    // win and leaves equal ones alone: a highway, 9, replaces an avenue, 5, but
                    // not another highway.
                    if (_LayoutViewSpreads(source) && (target & 0xFF) < (source & 0xFF))
                        target = source;
                }
                std::fill(std::begin(none), std::end(none), 0u);
            }
    };
    // The second pass works on the result of the first, so an entry at (x, z) can also reach the
    // diagonal cell (x - 1, z - 1).
    pass(kLayoutViewRowSpread, 0, 1);
    pass(kLayoutViewColumnSpread, 1, 0);
}

void cVYRNetworkLayoutCustomView::_AddCellVertices(Sint32 x, Sint32 z)
{
    // Needs a city; BuildLayout has checked for one before it calls this.
    const cIVYRCity* city = VYRGetCity();
    const sLayoutViewHeights heights{
        VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain),
        static_cast<Uint32>(city->GetCellCountX()) + 1};
    const Float32 x0 = kLayoutViewCellSize * static_cast<Float32>(x);
    const Float32 z0 = kLayoutViewCellSize * static_cast<Float32>(z);
    const Float32 x1 = x0 + kLayoutViewCellSize;
    const Float32 z1 = z0 + kLayoutViewCellSize;
    const VYRLayoutVertex corners[4] = {
        {x0, heights.At(x, z), z0, 0},
        {x0, heights.At(x, z + 1), z1, 0},
        {x1, heights.At(x + 1, z + 1), z1, 0},
        {x1, heights.At(x + 1, z), z0, 0},
    };
    const auto triangle =
        [this](VYRLayoutVertex a, VYRLayoutVertex b, VYRLayoutVertex c, Uint32 colour)
    {
        for (VYRLayoutVertex* v : {&a, &b, &c})
        {
            v->colour = colour;
            mpLayoutDrawable->vertices.push_back(*v);
        }
    };
    const Uint32* sides =
        &mSides[(static_cast<size_t>(z) * kSideGridCells + static_cast<size_t>(x)) *
                kLayoutViewSides];
    // One marked side is enough to leave the zone tint out of a cell.
    if (std::all_of(sides, sides + kLayoutViewSides, [](Uint32 entry) { return entry == 0; }))
    {
        auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager);
        const Sint32 zone = zones ? zones->GetZoneType(x, z) : 0;
        if (zone == 0)
            return;
        Uint32 tint = kLayoutViewPlainTint;
        if (zone == kLayoutViewZoneLandfill)
            tint = 9;
        else if (zone == kLayoutViewZoneSpecial || zone == kLayoutViewZoneOther)
        {
            // In zone 15 the park group is tested before the civic one, so a lot in both gets tint
            // 11.
            auto* occupants =
                VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
            cKWRefPtr<cIVYROccupant> lot;
            if (occupants && occupants->GetOccupantInCell(lot.AsOutParam(), x, z, nullptr) && lot)
            {
                if (zone == kLayoutViewZoneSpecial && lot->IsInGroup(kLayoutViewSpecialGroup))
                    tint = 10;
                else if (zone == kLayoutViewZoneOther && lot->IsInGroup(kLayoutViewParkGroup))
                    tint = 11;
                else if (zone == kLayoutViewZoneOther && lot->IsInGroup(kLayoutViewCivicGroup))
                    tint = 12;
            }
        }
        triangle(corners[0], corners[1], corners[2], mColours[tint]);
        triangle(corners[0], corners[2], corners[3], mColours[tint]);
        return;
    }
    const cITRNTerrain* terrain = heights.terrain;
    // The split picks the diagonal that gives the centre its height. Corner heights of 0, 10, 0,
    // 10 put the centre at 10 when the cell is split and at 0 when it is not.
    const bool split =
        terrain && terrain->IsCellSplit(static_cast<Uint32>(x), static_cast<Uint32>(z));
    const Float32 centreY =
        split ? 0.5f * (corners[1].y + corners[3].y) : 0.5f * (corners[0].y + corners[2].y);
    const VYRLayoutVertex centre{x0 + 8.0f, centreY, z0 + 8.0f, 0};
    // The corners of side s: -x, -z, +x, +z.
    constexpr Uint8 kSideCorners[kLayoutViewSides][2] = {{0, 1}, {3, 0}, {2, 3}, {1, 2}};
    for (Uint32 side = 0; side < kLayoutViewSides; ++side)
    {
        const Uint32 entry = sides[side];
        const Uint32 layoutClass = entry & 0xFF;
        // Rebuilds the grid index of the cell the entry came from: 0x00020304 gives 2 * 256 + 3 =
        // 515.
        const size_t source =
            ((entry >> 16) & 0xFF) * static_cast<size_t>(kSideGridCells) + ((entry >> 8) & 0xFF);
        if (layoutClass == 0 || layoutClass > std::size(kLayoutViewClassTypes) ||
            !mHasPiece[source])
            continue;
        triangle(centre, corners[kSideCorners[side][0]], corners[kSideCorners[side][1]],
                 mColours[layoutClass - 1]);
    }
}

std::vector<VYRRoutePoint>
cVYRNetworkLayoutCustomView::SmoothRoute(const std::vector<VYRRoutePoint>& points)
{
    std::vector<VYRRoutePoint> out;
    if (points.empty())
        return out;
    out.push_back(points.front());
    // The added point is the cubic Bezier curve at its half-way mark: x values of 0, 8, 16 and 24
    // give (0 + 24 + 48 + 24) / 8 = 12. The step of two makes neighbouring runs share two points,
    // so six points give the runs 0 to 3 and 2 to 5, and four points out.
    for (size_t k = 0; k + 3 <= points.size() - 1; k += 2)
    {
        const VYRRoutePoint& a = points[k];
        const VYRRoutePoint& b = points[k + 1];
        const VYRRoutePoint& c = points[k + 2];
        const VYRRoutePoint& d = points[k + 3];
        out.push_back({(a.x + 3 * b.x + 3 * c.x + d.x) / 8, (a.y + 3 * b.y + 3 * c.y + d.y) / 8,
                       (a.z + 3 * b.z + 3 * c.z + d.z) / 8});
    }
    // The test keeps a single point from coming back twice. Two or three points come back as just
    // their ends.
    if (points.size() > 1)
        out.push_back(points.back());
    return out;
}
