/*
 * Turns the points of a drag into path cells, solves network pieces and heights for them and
 * realizes the result. Init loads the type's rules and fetches the city's services first.
 * BuildPath then fills mPathCells and mSegments, where each segment is a run of cells at one step
 * along the longer axis, and SolvePath plans a record for each cell in mCellRecords for the
 * solving steps to work on. Those steps share mSolvedCount, the runs still counted as solved,
 * which drops to 0 on failure with the cause in mFailureReason. An attempt that returns false puts
 * back the records saved at its start.
 */
#include "networks/placement/cVYRNetworkPlacementTool.h"

#include "city/VYRCityGlobals.h"
#include "city/VYRViewMessages.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupantFilter.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYRNetworkOccupantFilter.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "networks/cVYRRoadConstructionJob.h"
#include "networks/occupants/cVYRNetworkCellOverlay.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "networks/placement/cVYRNetworkPlacementFilter.h"
#include "networks/placement/cVYRNetworkView.h"
#include "networks/rules/VYREdgeWords.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/cVYRLocalizedString.h"
#include "terrain/cITRNTerrain.h"
#include "util/cIKWString.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace
{
// Sides 0 to 3 are -x, -z, +x and +z. Odd sides lie on the z axis, and the side opposite to s is
// (s + 2) % 4; the edge code below relies on both.
constexpr Sint32 kPlacementToolSideDX[4] = {-1, 0, 1, 0};
constexpr Sint32 kPlacementToolSideDZ[4] = {0, -1, 0, 1};

Sint32 PlacementToolSign(Sint32 a, Sint32 b)
{
    return a < b ? -1 : 1;
}

// The one-way code of a side for traffic moving along the 8-way direction: 1 towards the
// positive end of the side's axis, 2 towards the negative end, 0 across it.
Uint8 PlacementToolOneWayCode(Uint32 direction, Uint32 side)
{
    // Direction 0 points to -x, 2 to -z, 4 to +x and 6 to +z, with the diagonals between them at
    // the odd codes. Direction 3 is +x with -z, so it gives 1 on sides 0 and 2 and gives 2 on
    // sides 1 and 3.
    static constexpr Sint8 kX[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    static constexpr Sint8 kZ[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    const Sint8 step = (side & 1) ? kZ[direction & 7] : kX[direction & 7];
    return step > 0 ? 1 : step < 0 ? 2 : 0;
}
} // namespace

cVYRNetworkPlacementTool::cVYRNetworkPlacementTool(Uint32 networkType)
    : mCellsTouched(true), mOtherNetworkMask(kSurfaceNetworkMask & ~(1u << networkType)),
      mNetworkType(networkType)
{
    mCellsToSolve.reserve(100);
    mCellsTouched.Reserve(100);
    mPinnedVertices.Reserve(100);
}

cVYRNetworkPlacementTool::~cVYRNetworkPlacementTool()
{
    // A virtual call in a destructor reaches this class's version anyway; the qualified name says
    // so. Shutdown returns at once when Init never ran or when it was already called.
    cVYRNetworkPlacementTool::Shutdown();
}

bool cVYRNetworkPlacementTool::QueryInterface(Uint32 iid, void** out)
{
    // The two bases can lie at different addresses in the object, so each interface id needs its
    // own cast. An unknown id leaves out untouched and adds no reference.
    if (iid == 1 || iid == kVYRNetworkPlacementToolIID)
        *out = static_cast<cIVYRNetworkPlacementTool*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRNetworkPlacementTool::AddRef()
{
    return ++mRefCount;
}

Uint32 cVYRNetworkPlacementTool::Release()
{
    // The last reference deletes the object without first counting down to 0, and nothing may
    // touch a member after that. An object that was never referenced is deleted by its first
    // Release as well.
    if (mRefCount <= 1)
    {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVYRNetworkPlacementTool::Init()
{
    if (mbInitialized)
        return true;
    // A type outside the table falls back to the rules of type 0, here and for the tuning read
    // below.
    mpTypeRules = &gNetworkTypeRules[mNetworkType < kVYRNetworkTypeCount ? mNetworkType : 0];
    EnsureNetworkRulesLoaded();
    ReadTuning(kNetworkTuningExemplars[mNetworkType < kVYRNetworkTypeCount ? mNetworkType : 0]);
    mpFeedbackDrawable = new cVYRNetworkCellOverlay();
    mpFeedbackDrawable->Init();
    if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
        renderer->AddRenderHook(mpFeedbackDrawable, kVYRRenderHookAfterDynamic, 1000);
    // A surface network's lookups find pieces of all surface networks, so that it can meet them;
    // any other network looks for pieces of its own type alone.
    mNetworkMask =
        (kSurfaceNetworkMask & (1u << mNetworkType)) ? kSurfaceNetworkMask : 1u << mNetworkType;
    mpOccupantFilter = new cVYRNetworkOccupantFilter(mNetworkMask);
    mpPlacementFilter = new cVYRNetworkPlacementFilter(mpOccupantFilter);
    // This is a copy: a later change to the type's table does not reach mRules until the next
    // Init.
    mRules = mpTypeRules->tuning;
    mWaterBridges.clear();
    mLandBridges.clear();
    // The lists hold positions in bridgeEntries, not entries. One usable both over water and on
    // land goes into both lists, and one usable on neither goes into none.
    for (Uint32 i = 0; i < mpTypeRules->bridgeEntries.size(); ++i)
    {
        if (mpTypeRules->bridgeEntries[i].usableOverWater)
            mWaterBridges.push_back(i);
        if (mpTypeRules->bridgeEntries[i].usableOnLand)
            mLandBridges.push_back(i);
    }
    mbHasBridges = !mpTypeRules->bridgeEntries.empty();
    cIVYRCity* city = VYRGetCity();
    mCellsX = city ? static_cast<Uint32>(city->GetCellCountX()) : 0;
    mCellsZ = city ? static_cast<Uint32>(city->GetCellCountZ()) : 0;
    mVerticesX = mCellsX + 1;
    mVerticesZ = mCellsZ + 1;
    const Sint32 w = static_cast<Sint32>(mVerticesX);
    // Steps to a cell's corners in a grid with mVerticesX vertices to a row: 0 is the cell's own
    // vertex, 1 the next along x, w the next along z and w + 1 the opposite corner. With 64 cells
    // along x, w is 65 and the opposite corner is 66 on.
    const Sint32 offsets[16] = {w + 1, w, w, 0, 0, 1, 1, w + 1, 1, 1, w + 1, w + 1, w, w, 0, 0};
    std::copy(std::begin(offsets), std::end(offsets), mVertexStepOffsets);
    mpTerrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    if (mpTerrain)
        mCellSize = mpTerrain->GetCellSize();
    mpOccupantManager =
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    mpCityMember = city ? static_cast<cIKWUnknown*>(city->GetLotManager()) : nullptr;
    // The angle is in radians, as std::tan takes it. The cell size has to be read from the terrain
    // before this line; an angle of 45 degrees with cells of 16 allows a rise of 16 per cell.
    mMaxRisePerCell = std::tan(mRules.tuningAngle1) * mCellSize;
    const cVYRViewTransform* view = VYRGetCurrentViewTransform();
    mViewZoom = view ? static_cast<Uint32>(std::clamp(view->zoomIndex, 0, 4)) : 0;
    {
        cKWRefPtr<cVYRNetworkOccupant> plain(new cVYRNetworkOccupant());
        plain->Init();
        plain->Shutdown();
    }
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        server->AddTarget(static_cast<cIKWMessageTarget*>(this), kVYRMessageViewZRChange3);
    mbInitialized = true;
    return true;
}

bool cVYRNetworkPlacementTool::Shutdown()
{
    if (!mbInitialized)
        return true;
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        server->RemoveTarget(static_cast<cIKWMessageTarget*>(this), kVYRMessageViewZRChange3);
    // Highlights and preview pieces are cleared while the drawable, the occupant manager and the
    // terrain are still set; the pointers are dropped only after that.
    mResultIds.clear();
    ClearHighlights();
    mDragPoints.clear();
    mPathCells.clear();
    RemovePreviewOccupants();
    mpCityMember = nullptr;
    mpOccupantManager = nullptr;
    mpTerrain = nullptr;
    mpOccupantFilter = nullptr;
    mpPlacementFilter = nullptr;
    if (mpFeedbackDrawable)
    {
        // The hook comes off before the drawable is cleared and shut down, so that the renderer is
        // no longer registered to draw it while it is taken apart.
        if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
            renderer->RemoveRenderHook(mpFeedbackDrawable);
        mpFeedbackDrawable->Clear();
        mpFeedbackDrawable->Shutdown();
        mpFeedbackDrawable = nullptr;
    }
    mbInitialized = false;
    return true;
}

// Clears what one drag gathered and keeps what Init fetched, so the tool can go on with the next
// drag without another Init. Extra cells go too and have to be given again after each Reset.
void cVYRNetworkPlacementTool::Reset()
{
    mCellRecords.Clear();
    ClearHighlights();
    // The next move of a drag shows again the bridges that stay.
    _RemovePreviewOccupants(true);
    mDragPoints.clear();
    mPathCells.clear();
    mPieceOverride = -1;
    mHeightOverride = -1.0f;
    mResultIds.clear();
    ClearFailureReason();
    mExtraCells.clear();
}

bool cVYRNetworkPlacementTool::CreateNetworkView(cIVYRNetworkView** out)
{
    cVYRNetworkView* view = new cVYRNetworkView();
    // The reference is taken before Init, so that a passing AddRef and Release of the view in
    // there cannot delete it. It is the caller's to release.
    view->AddRef();
    view->Init(this, mNetworkType);
    *out = view;
    return true;
}

void cVYRNetworkPlacementTool::GetFailureReasonText(cIKWString& out)
{
    GetFailureReasonString(mFailureReason, out);
}

// Changes the caller's ends: end moves to where the path really stops, and a wide path may shift
// both. On false the path is empty and mSegmentCount is 0, which SolvePath takes as nothing to do;
// that is why SolveAndBuild can ignore the result.
bool cVYRNetworkPlacementTool::BuildPath(VYRNetworkCell& start, VYRNetworkCell& end,
                                         bool allowDiagonal, Uint32 type)
{
    _ClearPath();
    _SnapEnd(start, end, allowDiagonal);
    if (mRules.streetFlag && mSegmentCount != mStraightCount)
    {
        _ClearPath();
        return false;
    }
    const bool line = _TracePath(start, end);
    // A cell key cannot hold a cell outside the city, so such a path is refused for every type.
    // A line lies inside where both its ends do.
    auto outside = [this](const VYRNetworkCell& cell) { return !IsInCity(cell.x, cell.z); };
    if (line ? outside(mPathCells.front()) || outside(mPathCells.back())
             : std::any_of(mPathCells.begin(), mPathCells.end(), outside))
    {
        _ClearPath();
        return false;
    }
    // A wide path is shifted sideways onto a network it half covers, while a narrow one is
    // lengthened at its ends to meet a network there. The second call works on the counts the
    // first one may have raised.
    if (GetCrossWidth() >= 2)
        _AlignWidePath(start, end, type);
    else if (mSegmentCount > 2 || (mSegmentCount == mStraightCount && mSegmentCount > 1))
    {
        _ExtendDiagonalEnd(true);
        _ExtendDiagonalEnd(false);
    }
    return true;
}

void cVYRNetworkPlacementTool::_ClearPath()
{
    mSegments.clear();
    mPathCells.clear();
    mSegmentCount = 0;
}

void cVYRNetworkPlacementTool::_SnapEnd(VYRNetworkCell& start, VYRNetworkCell& end,
                                        bool allowDiagonal)
{
    const Sint32 x1 = start.x, z1 = start.z;
    Sint32 x2 = end.x, z2 = end.z;
    Sint32 dx = std::abs(x2 - x1), dz = std::abs(z2 - z1);
    // Small slips of the mouse are taken out first. One cell aside over three or more becomes
    // straight, and a lead of exactly two shrinks to one: a drag from (10, 10) to (15, 13) ends at
    // (14, 13).
    if (dx == 1 && dz >= 3)
        x2 = x1;
    else if (dz == 1 && dx > 2)
        z2 = z1;
    else if (dx == dz + 2 && dz != 0)
        x2 += x2 > x1 ? -1 : 1;
    else if (dz == dx + 2 && dx != 0)
        z2 += z2 > z1 ? -1 : 1;
    dx = std::abs(x2 - x1);
    dz = std::abs(z2 - z1);
    if (mRules.streetFlag)
    {
        // A tie goes along z, since only a strictly longer x wins.
        if (dx > dz)
            z2 = z1;
        else
            x2 = x1;
    }
    else if (allowDiagonal)
    {
        // More than two to one snaps to a straight line, anything closer to a diagonal. From (0,
        // 0) to (7, 4), a path one cell wide ends at (5, 4), as its sides may differ by one, and a
        // wider one ends at (4, 4).
        if (dx > 2 * dz)
            z2 = z1;
        else if (dz > 2 * dx)
            x2 = x1;
        else
        {
            if (GetCrossWidth() == 1)
            {
                if (dx > dz)
                    dx = dz + 1;
                else if (dz > dx)
                    dz = dx + 1;
            }
            else
                dx = dz = std::min(dx, dz);
            x2 = x1 + PlacementToolSign(x2, x1) * dx;
            z2 = z1 + PlacementToolSign(z2, z1) * dz;
        }
    }
    end = {x2, z2};
    dx = std::abs(x2 - x1);
    dz = std::abs(z2 - z1);
    // A path has one run for each step along the longer axis, so (0, 0) to (6, 2) has 7 runs. The
    // straight ones come first, |6 - 2| = 4 of them, and the other three are diagonal; direction 4
    // and diagonal code 5 name the two headings. Equal sides count as z-major.
    mbMajorAxis = dx > dz;
    mSegmentCount = static_cast<Uint32>(mbMajorAxis ? dx + 1 : dz + 1);
    mDirectionCode = mbMajorAxis ? (x2 > x1 ? 4 : 0) : (z2 > z1 ? 6 : 2);
    mDiagonalCode = x2 > x1 ? (z2 > z1 ? 5 : 3) : (z2 > z1 ? 7 : 1);
    mStraightCount = static_cast<Uint32>(dx == 0 ? dz + 1 : dz == 0 ? dx + 1 : std::abs(dx - dz));
    // When one side is longer by one, the difference leaves a single straight run. It is only the
    // first cell of the staircase, so a path with a one-cell diagonal counts as diagonal
    // throughout.
    if (GetDiagonalWidth() == 1 && mStraightCount == 1 && mSegmentCount > 1)
        mStraightCount = 0;
}

// Returns true only for a straight line of single cells, where BuildPath needs to check no more
// than both ends. For any other path it returns false and each cell is checked. Either way
// mSegmentCount ends as the number of runs really made.
bool cVYRNetworkPlacementTool::_TracePath(const VYRNetworkCell& start, const VYRNetworkCell& end)
{
    // With mbMajorAxis the runs lie along z: a step along x starts the next run.
    std::vector<sTraceRun>& runs = mTraceRuns;
    runs.assign(1, sTraceRun());
    Sint32 x = start.x, z = start.z;
    runs.back().Add(mbMajorAxis ? z : x);
    // A single cell comes this way too: no steps, a count of 1, and a step direction that never
    // gets used.
    if (mbMajorAxis ? start.z == end.z : start.x == end.x)
    {
        // A straight line along the runs' axis starts a run, of the one cell across it, with
        // every step, until the runs are counted out.
        const Uint32 steps = static_cast<Uint32>(std::abs(end.x - x) + std::abs(end.z - z));
        const Uint32 count = 1 + std::min(steps, mSegmentCount > 0 ? mSegmentCount - 1 : 0);
        if (GetCrossWidth() < 2)
        {
            // No run widens, so each is the one cell the line steps to.
            _AppendLine(start,
                        mbMajorAxis ? VYRNetworkCell{end.x >= start.x ? 1 : -1, 0}
                                    : VYRNetworkCell{0, end.z >= start.z ? 1 : -1},
                        count);
            mSegmentCount = count;
            return true;
        }
        runs.resize(count, runs.back());
    }
    else
    {
        // The longer remaining distance is walked first, and a tie switches axis, which makes the
        // staircase. From (0, 0) to (6, 2), runs 0 to 3 hold z 0, run 4 holds z 0 and 1, run 5
        // holds z 1 and 2, and run 6 holds z 2. Starting with lastAlongX set makes the first tie
        // step along z.
        bool lastAlongX = true;
        while (x != end.x || z != end.z)
        {
            const Sint32 rx = std::abs(end.x - x), rz = std::abs(end.z - z);
            const bool stepX = rx > rz || (rx == rz && !lastAlongX);
            lastAlongX = stepX;
            if (stepX == mbMajorAxis)
            {
                // The walk ends rather than start more runs than _SnapEnd counted.
                if (runs.size() >= mSegmentCount)
                    break;
                runs.emplace_back();
            }
            if (stepX)
                x += end.x > x ? 1 : -1;
            else
                z += end.z > z ? 1 : -1;
            runs.back().Add(mbMajorAxis ? z : x);
        }
    }
    mSegmentCount = static_cast<Uint32>(runs.size());
    // Growing towards the minus side lowers the minimum, towards the plus side raises the maximum.
    const bool towardsMinus = mbMajorAxis ? (mDiagonalCode == 1 || mDiagonalCode == 3)
                                          : (mDiagonalCode == 1 || mDiagonalCode == 7);
    // A straight line has no heading across its axis, and its diagonal code then falls on the
    // minus side. So a line along x at z 5 with a cross width of 2 covers z 4 and 5. A width of 1
    // would change nothing.
    auto grow = [towardsMinus](sTraceRun& run, Uint32 width)
    {
        if (towardsMinus)
            run.min -= static_cast<Sint32>(width - 1);
        else
            run.max += static_cast<Sint32>(width - 1);
    };
    const Uint32 cross = GetCrossWidth();
    if (cross >= 2)
        for (Uint32 r = 0; r < mStraightCount && r < runs.size(); ++r)
            grow(runs[r], cross);
    const Uint32 diagonal = GetDiagonalWidth();
    if (diagonal >= 2 && mSegmentCount > mStraightCount)
    {
        // Diagonal runs in the middle always widen. The first one widens after a straight part or
        // when it holds one cell, and the last only when it holds one cell; a run that is both
        // follows the rule for the first. With a width of 2, a middle run of z 1 and 2 grows to z
        // 1 to 3.
        const Uint32 last = mSegmentCount - 1;
        for (Uint32 r = mStraightCount; r <= last; ++r)
        {
            const bool single = runs[r].min == runs[r].max;
            const bool grows = r == mStraightCount ? (mStraightCount > 0 || single)
                               : r == last         ? single
                                                   : true;
            if (grows)
                grow(runs[r], diagonal);
        }
    }
    const Sint32 across = mbMajorAxis ? (end.x >= start.x ? 1 : -1) : (end.z >= start.z ? 1 : -1);
    // Room for every run's cells first, so that each goes in without a check of the room left.
    size_t cells = mPathCells.size();
    for (const sTraceRun& run : runs)
        cells += static_cast<size_t>(std::max(run.max - run.min + 1, 0));
    Uint32 next = static_cast<Uint32>(mPathCells.size());
    mPathCells.resize(cells);
    mSegments.resize(mSegments.size() + runs.size());
    VYRNetworkCell* const path = mPathCells.data();
    VYRSegmentRecord* const segments = mSegments.data() + (mSegments.size() - runs.size());
    // Cells go in by rising coordinate within a run, whichever way the drag went. So a run's
    // firstCell is at the low end and its lastCell at the high end, and SetWideSeams depends on
    // that order.
    auto fill = [&](Sint32 base, auto cellAt)
    {
        for (Uint32 r = 0; r < runs.size(); ++r)
        {
            const Sint32 at = base + static_cast<Sint32>(r) * across;
            const sTraceRun run = runs[r];
            segments[r].firstCell = next;
            // Most runs hold one cell.
            if (run.min == run.max)
                path[next++] = cellAt(at, run.min);
            else
                for (Sint32 v = run.min; v <= run.max; ++v)
                    path[next++] = cellAt(at, v);
            segments[r].lastCell = next - 1;
        }
    };
    if (mbMajorAxis)
        fill(start.x, [](Sint32 at, Sint32 v) { return VYRNetworkCell{at, v}; });
    else
        fill(start.z, [](Sint32 at, Sint32 v) { return VYRNetworkCell{v, at}; });
    return false;
}

void cVYRNetworkPlacementTool::_AppendLine(VYRNetworkCell start, VYRNetworkCell step, Uint32 count)
{
    // Cells and segments are appended after those already there, so the indexes stored in the new
    // segments start at the old size and not at 0.
    const Uint32 first = static_cast<Uint32>(mPathCells.size());
    mPathCells.resize(first + count);
    mSegments.resize(mSegments.size() + count);
    VYRNetworkCell* const cells = mPathCells.data() + first;
    VYRSegmentRecord* const segments = mSegments.data() + (mSegments.size() - count);
    VYRNetworkCell cell = start;
    for (Uint32 r = 0; r < count; ++r)
    {
        cells[r] = cell;
        cell = {cell.x + step.x, cell.z + step.z};
        segments[r].firstCell = segments[r].lastCell = first + r;
    }
}

void cVYRNetworkPlacementTool::_AlignWidePath(VYRNetworkCell& start, VYRNetworkCell& end,
                                              Uint32 type)
{
    if (mSegments.empty())
        return;
    // The two outer cells of the first run are compared. With pieces under both or under neither
    // there is nothing to line up with, and the path stays where it is.
    VYRNetworkCell a = mPathCells[mSegments[0].firstCell];
    VYRNetworkCell b = mPathCells[mSegments[0].lastCell];
    cKWRefPtr<cIVYRNetworkOccupant> atA = _FindNetworkAt(a.x, a.z);
    cKWRefPtr<cIVYRNetworkOccupant> atB = _FindNetworkAt(b.x, b.z);
    Uint32 word = 0;
    if (atA)
        word |= atA->GetEdgeWord(static_cast<Uint8>(type));
    if (atB)
        word |= atB->GetEdgeWord(static_cast<Uint8>(type));
    const bool inner = (word & 0x04000400) != 0;
    const bool side = (word & 0x00020000) != 0;
    // Tests bit 4 in each of the word's four bytes, the bit SetWideSeams sets between cells of one
    // run. The word joins the edges of both pieces, so one of them having it is enough.
    const bool wide = (word & 0x04040404) != 0;
    const bool hasDiagonal = mSegmentCount > mStraightCount;
    if ((!wide && hasDiagonal) || bool(atA) == bool(atB))
        return;
    if (hasDiagonal && inner)
    {
        if (mSegments.size() < 2)
            return;
        if (side)
        {
            a = mPathCells[mSegments[0].lastCell];
            b = mPathCells[mSegments[1].lastCell];
        }
        else
            b = mPathCells[mSegments[1].firstCell];
        atA = _FindNetworkAt(a.x, a.z);
        atB = _FindNetworkAt(b.x, b.z);
        if (bool(atA) == bool(atB))
            return;
    }
    // The shift points from the free cell to the occupied one. With a run over z 4 and 5 and a
    // piece only at z 5, the offset is +1; a piece at z 6 as well shows a wide network lying
    // there, and the run moves to z 5 and 6. Without that second piece nothing moves.
    const VYRNetworkCell offset =
        atA ? VYRNetworkCell{a.x - b.x, a.z - b.z} : VYRNetworkCell{b.x - a.x, b.z - a.z};
    const VYRNetworkCell base = atA ? a : b;
    if ((offset.x == 0 && offset.z == 0) || !_FindNetworkAt(base.x + offset.x, base.z + offset.z))
        return;
    const VYRNetworkCell& last = mPathCells.back();
    if (IsInCity(last.x + offset.x, last.z + offset.z))
        for (VYRNetworkCell& cell : mPathCells)
            cell = {cell.x + offset.x, cell.z + offset.z};
    start = {start.x + offset.x, start.z + offset.z};
    end = {end.x + offset.x, end.z + offset.z};
}

// Adds one run beyond an end when the next cell outward already holds a network, so that the path
// meets it. A straight path needs two runs to give a direction and a diagonal one needs three.
void cVYRNetworkPlacementTool::_ExtendDiagonalEnd(bool atStart)
{
    const Uint32 n = mSegmentCount;
    const bool straight = mSegmentCount == mStraightCount;
    if (n < (straight ? 2u : 3u))
        return;
    auto firstOf = [this](Uint32 run) { return mPathCells[mSegments[run].firstCell]; };
    // On a diagonal the end run may hold one cell where the others hold two, so the step is
    // measured between the runs next to it. It points outward: first cells (4, 3) and (5, 4) at
    // the start give (-1, -1).
    const Uint32 inner = straight ? 0 : 1;
    const VYRNetworkCell from = firstOf(atStart ? inner : n - 1 - inner);
    const VYRNetworkCell to = firstOf(atStart ? inner + 1 : n - 2 - inner);
    const VYRNetworkCell d = {from.x - to.x, from.z - to.z};
    const Uint32 endRun = atStart ? 0 : n - 1;
    const VYRNetworkCell endCell = firstOf(endRun);
    const VYRNetworkCell candidate = {endCell.x + d.x, endCell.z + d.z};
    // The city test has to come first, since the coordinates become unsigned for the lookup and a
    // negative one would turn into a huge number.
    if (!IsInCity(candidate.x, candidate.z) || !ExtendsDiagonalEnds() ||
        !HasNetworkAt(static_cast<Uint32>(candidate.x), static_cast<Uint32>(candidate.z)))
        return;
    Uint32 copied = endRun;
    const VYRSegmentRecord& end = mSegments[endRun];
    if (mStraightCount == 0 && end.firstCell == end.lastCell)
    {
        mPathCells[end.firstCell] = candidate;
        copied = atStart ? 1 : n - 2;
    }
    // The segment is copied and its moved cells are gathered in a list of their own, because the
    // inserts below may move both vectors' memory and would leave references into them dangling.
    const VYRSegmentRecord source = mSegments[copied];
    std::vector<VYRNetworkCell> cells;
    for (Uint32 i = source.firstCell; i <= source.lastCell; ++i)
        cells.push_back({mPathCells[i].x + d.x, mPathCells[i].z + d.z});
    const Uint32 length = static_cast<Uint32>(cells.size());
    if (atStart)
    {
        mPathCells.insert(mPathCells.begin(), cells.begin(), cells.end());
        // The new cells go in front of all others, so every stored index moves up by their number
        // before the new run takes 0 to length - 1.
        for (VYRSegmentRecord& segment : mSegments)
        {
            segment.firstCell += length;
            segment.lastCell += length;
        }
        mSegments.insert(mSegments.begin(), {0, length - 1, source.kind});
    }
    else
    {
        const Uint32 first = static_cast<Uint32>(mPathCells.size());
        mPathCells.insert(mPathCells.end(), cells.begin(), cells.end());
        mSegments.push_back({first, first + length - 1, source.kind});
    }
    ++mSegmentCount;
    // A count of 0 stands for a path without straight runs and has to stay 0. On a straight line
    // both counts rise together, since their being equal is what marks it as straight.
    if (mStraightCount != 0)
        ++mStraightCount;
}

// Each pair of neighbouring points is a leg of its own, so three points give two legs and a single
// point gives none. The legs share one construction job, which starts only after the last of them
// has been solved.
void cVYRNetworkPlacementTool::SolveAndBuild(bool commit, bool allowDiagonal, bool allowExtension,
                                             Uint32 type)
{
    const bool allowRules = mbAllowRules;
    // With this off, SolvePath returns without realizing a leg that failed to solve. The caller's
    // setting comes back at the end.
    mbAllowRules = false;
    cKWRefPtr<cVYRRoadConstructionJob> job = commit ? StartConstructionJob(type) : nullptr;
    // A copy, so that the loop does not depend on mDragPoints staying as it is during the solves.
    const std::vector<VYRNetworkCell> points = mDragPoints;
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        VYRNetworkCell start = points[i];
        VYRNetworkCell end = points[i + 1];
        BuildPath(start, end, allowDiagonal, type);
        _RemovePreviewOccupants(true);
        SolvePath(commit, job, allowDiagonal, allowExtension, type);
    }
    if (job)
        job->Start();
    mbAllowRules = allowRules;
}

bool cVYRNetworkPlacementTool::IsPlainSegment(Uint32 index) const
{
    return index < mSegments.size() && mSegments[index].kind == kSegmentPlain;
}

bool cVYRNetworkPlacementTool::GetLastSolvedCell(VYRNetworkCell& out) const
{
    if (mSolvedCount == 0 || mSolvedCount > mSegments.size())
        return false;
    // This is the high end of the last solved run; in a run of several cells that need not be the
    // one the drag ended on.
    const Uint32 last = mSegments[mSolvedCount - 1].lastCell;
    if (last >= mPathCells.size())
        return false;
    out = mPathCells[last];
    return true;
}

bool cVYRNetworkPlacementTool::GetResultIds(std::vector<Uint32>& out) const
{
    out = mResultIds;
    return !out.empty();
}

bool cVYRNetworkPlacementTool::VisitBridgeEntry(cIKWString& name, Uint32 entryIndex) const
{
    if (!mpTypeRules || entryIndex >= mpTypeRules->bridgeEntries.size())
        return false;
    name.FromChar(mpTypeRules->bridgeEntries[entryIndex].name.c_str());
    return true;
}

Sint32 cVYRNetworkPlacementTool::GetLastBridgeCandidateEntry() const
{
    return mBridgeCandidates.empty() ? -1
                                     : static_cast<Sint32>(mBridgeCandidates.back().entryIndex);
}

bool cVYRNetworkPlacementTool::GetLastBridgeCandidateDeck(Float32& out) const
{
    if (mBridgeCandidates.empty())
        return false;
    out = mBridgeCandidates.back().deckHeight;
    return true;
}

bool cVYRNetworkPlacementTool::GetLastBridgeCandidateBaseHeight(Float32& out) const
{
    if (mBridgeCandidates.empty())
        return false;
    out = mBridgeCandidates.back().baseHeight;
    return true;
}

Uint8 cVYRNetworkPlacementTool::GetLastBridgeCandidateFlag() const
{
    // 0 stands both for a candidate that is no valley bridge and for no candidate at all;
    // GetLastBridgeCandidateEntry tells them apart with its -1.
    return mBridgeCandidates.empty() ? 0 : mBridgeCandidates.back().valley;
}

bool cVYRNetworkPlacementTool::GetBridgeEntryPair(Uint32 entryIndex, Uint32& first,
                                                  Uint32& second) const
{
    if (!mpTypeRules || entryIndex >= mpTypeRules->bridgeEntries.size())
        return false;
    const BridgeEntry& entry = mpTypeRules->bridgeEntries[entryIndex];
    // One zero half makes the whole pair count as absent, and neither output is written.
    if (entry.pairFirst == 0 || entry.pairSecond == 0)
        return false;
    first = entry.pairFirst;
    second = entry.pairSecond;
    return true;
}

bool cVYRNetworkPlacementTool::GetFirstEdgeConnection(VYREdgeConnectionInfo& out) const
{
    if (mEdgeConnections.empty())
        return false;
    const VYREdgeConnection& first = mEdgeConnections.front();
    out = {first.x, first.z, first.kind, first.flag};
    return true;
}

Uint32 cVYRNetworkPlacementTool::GetRuleWord2() const
{
    // Without type rules this getter and those like it give 0. Shutdown keeps the rules pointer,
    // so they still answer after it.
    return mpTypeRules ? mpTypeRules->ruleWord2 : 0;
}

Uint32 cVYRNetworkPlacementTool::GetRuleWord5() const
{
    return mpTypeRules ? mpTypeRules->ruleWord5 : 0;
}

Uint32 cVYRNetworkPlacementTool::GetRuleWord6() const
{
    return mpTypeRules ? mpTypeRules->ruleWord6 : 0;
}

void cVYRNetworkPlacementTool::GetExtents(Uint32& a, Uint32& b) const
{
    a = mpTypeRules ? mpTypeRules->extentA : 0;
    b = mpTypeRules ? mpTypeRules->extentB : 0;
}

Uint32 cVYRNetworkPlacementTool::GetRuleWord4() const
{
    return mpTypeRules ? mpTypeRules->ruleWord4 : 0;
}

void cVYRNetworkPlacementTool::GetTuning(NetworkTuning& out) const
{
    out = mRules;
}

void cVYRNetworkPlacementTool::GetFailureReasonString(Uint32 reason, cIKWString& out)
{
    // Emptied first, so that reason 0 leaves no text from an earlier failure; a text that cannot
    // be loaded is replaced by the fixed fallback.
    out.FromChar("", 0);
    if (reason == 0)
        return;
    if (!cVYRLocalizedString::Load(out, kVYRNetworkFailureTextGroup, reason, nullptr))
        out.FromChar(kMissingFailureText);
}

bool cVYRNetworkPlacementTool::HasNetworkAt(Uint32 x, Uint32 z)
{
    return bool(_FindNetworkAt(static_cast<Sint32>(x), static_cast<Sint32>(z)));
}

cKWRefPtr<cIVYRNetworkOccupant> cVYRNetworkPlacementTool::_FindNetworkAt(Sint32 x, Sint32 z)
{
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    if (!mpOccupantManager || !mpPlacementFilter)
        return piece;
    cIVYROccupant* found = nullptr;
    // Two references are in play: the one the manager hands out is released here, and the one from
    // QueryInterface passes to piece, which the caller then holds.
    if (mpOccupantManager->GetOccupantInCell(&found, x, z, mpPlacementFilter) && found)
    {
        cIVYRNetworkOccupant* network = nullptr;
        if (found->QueryInterface(kVYRNetworkOccupantIID, reinterpret_cast<void**>(&network)))
            piece.Attach(network);
        found->Release();
    }
    return piece;
}

inline VYRNetworkCellRecord&
cVYRNetworkPlacementTool::_MakeCellRecord(Uint32 x, Uint32 z, Uint32 type, Float32 tolerance)
{
    // The caller has to know that the key has no record yet, as InsertAbsent takes that for
    // granted. GetCellRecord or Find answers it beforehand.
    VYRNetworkCellRecord& record = mCellRecords.InsertAbsent(VYRPackCellKey(x, z));
    _FillMadeRecord(record, x, z, _RecordMaking(type, tolerance));
    return record;
}

inline void cVYRNetworkPlacementTool::_FillMadeRecord(VYRNetworkCellRecord& record, Uint32 x,
                                                      Uint32 z, sRecordMaking making)
{
    // The new record holds the defaults already: no limits, corners at 0.
    record.x = x;
    record.z = z;
    record.typeMask = making.typeMask;
    record.planned = 1;
    // The vertex indexes come first, because the altitude reads below and _KeepAboveWater go
    // through them.
    _FillVertexIndexes(record, making.verticesX);
    if (!making.terrain)
    {
        // Every corner lies at 0.
        const VYRHeightRange range = {0.0f - making.tolerance, 0.0f + making.tolerance};
        for (VYRHeightRange& corner : record.heightRange)
            corner = range;
        return;
    }
    for (Uint32 c = 0; c < 4; ++c)
    {
        const Float32 h = making.terrain->GetVertexAltitudeByIndex(record.vertexIndex[c]);
        record.cornerHeight[c] = h;
        // A corner at 250 with a tolerance of 2 may end up anywhere from 248 to 252.
        record.heightRange[c] = {h - making.tolerance, h + making.tolerance};
    }
}

inline void cVYRNetworkPlacementTool::_KeepAboveWater(VYRNetworkCellRecord& record)
{
    if (!mpTerrain)
        return;
    // A corner is never planned below the water surface.
    for (Uint32 c = 0; c < 4; ++c)
    {
        // Only the lower ends rise. A corner allowed 247 to 257 beside water at 250 is left with
        // 250 to 257, while one already above the water keeps its range.
        const Float32 water = mpTerrain->GetWaterSurfaceAltitudeByIndex(record.vertexIndex[c]);
        record.heightRange[c].min = std::max(record.heightRange[c].min, water);
        record.heightLimit[c].min = std::max(record.heightLimit[c].min, water);
    }
}

inline VYRNetworkCellRecord& cVYRNetworkPlacementTool::_PlanPathCell(Uint32 r,
                                                                     const VYRSegmentRecord& run,
                                                                     Uint32 i, Uint32 type,
                                                                     bool& fresh)
{
    const Uint32 x = static_cast<Uint32>(mPathCells[i].x);
    const Uint32 z = static_cast<Uint32>(mPathCells[i].z);
    // GetCellRecord also reads a piece standing in the city, so fresh means that neither a record
    // nor a piece was there. Set uses it to leave out the work that only older edges need.
    VYRNetworkCellRecord* record = GetCellRecord(VYRPackCellKey(x, z));
    fresh = !record;
    if (record)
    {
        record->typeMask |= 1u << type;
        record->planned = 1;
        record->runIndex = static_cast<Sint32>(r);
        if (run.kind != kSegmentPlain)
            record->prebuilt = 1;
        for (Uint32 c = 0; c < 4; ++c)
        {
            // A cell that already had a record is held to its present corners: the limit closes on
            // the height itself and the range allows tuningFloat3 either way. A new cell gets the
            // tolerance tuningFloat5 instead and keeps its open limits.
            const Float32 h = record->cornerHeight[c];
            record->heightRange[c] = {h - mRules.tuningFloat3, h + mRules.tuningFloat3};
            record->heightLimit[c] = {h, h};
        }
    }
    else
    {
        // GetCellRecord found no stored record.
        record = &_MakeCellRecord(x, z, type, mRules.tuningFloat5);
        record->runIndex = static_cast<Sint32>(r);
        if (run.kind != kSegmentPlain)
        {
            record->prebuilt = 1;
            record->inTunnel = run.kind == kSegmentTunnel;
        }
    }
    // The run marks share typeMask with the type bits, so a reader that wants only types has to
    // mask them out.
    if (run.kind == kSegmentBridge)
        record->typeMask |= kVYRCellOnBridgeRun;
    else if (run.kind == kSegmentTunnelPortal)
        record->typeMask |= kVYRCellOnTunnelPortalRun;
    _KeepAboveWater(*record);
    return *record;
}

// SetPathEdges' work one cell at a time. A straight run's sides depend only on whether runs come
// before and after it and whether the next is straight, so each such kind is worked out once;
// the last merge of a cell's edges with its sides is kept, as the next cell mostly repeats it.
class cVYRNetworkPlacementTool::cPathEdges
{
public:
    // The edge word to merge into a cell, and the one-way codes with two bits for each side. The
    // mask covers the sides that were connected, so the codes of the others survive the merge.
    struct sSides
    {
        Uint32 word = 0;
        Uint8 oneWay = 0;
        Uint8 oneWayMask = 0;
    };

    cPathEdges(const cVYRNetworkPlacementTool& tool, Uint32 type) : mTool(tool), mType(type) {}

    const sSides& StraightSides(Uint32 r)
    {
        const Uint32 solved = mTool.mSolvedCount, straight = mTool.mStraightCount;
        // Three yes or no answers make eight kinds. With 10 runs, all straight and solved, run 0
        // is kind 3, runs 1 to 8 are kind 7 and run 9 is kind 4, so the sides are worked out three
        // times instead of ten.
        const Uint32 kind =
            (r + 1 < solved ? 1u : 0u) | (r + 1 < straight ? 2u : 0u) | (r > 0 ? 4u : 0u);
        if (!(mKnownKinds & (1u << kind)))
        {
            mKnownKinds |= 1u << kind;
            sSides& sides = mStraightSides[kind];
            // Halving a straight direction gives the side it leaves by: 4, towards +x, becomes
            // side 2. Where the next run is diagonal, that side takes the diagonal code and so
            // forms the bend.
            const Uint32 d = mTool.mDirectionCode / 2;
            if (r + 1 < solved)
                _Connect(sides, d, r + 1 < straight ? mTool.mDirectionCode : mTool.mDiagonalCode,
                         true);
            if (r > 0)
                _Connect(sides, (d + 2) % 4, mTool.mDirectionCode, true);
        }
        return mStraightSides[kind];
    }
    // A diagonal run's cell connects to each planned neighbour.
    sSides DiagonalSides(VYRNetworkCell cell) const
    {
        sSides sides;
        for (Uint32 side = 0; side < 4; ++side)
        {
            // Find sees stored records only, so a piece in the city that no step has read does not
            // connect here. The whole path has to be planned first, or a cell would miss the
            // neighbours that come after it.
            const VYRNetworkCellRecord* next = mTool.mCellRecords.Find(
                VYRPackCellKey(static_cast<Uint32>(cell.x + kPlacementToolSideDX[side]),
                               static_cast<Uint32>(cell.z + kPlacementToolSideDZ[side])));
            if (next && next->planned)
                _Connect(sides, side, mTool.mDiagonalCode, false);
        }
        return sides;
    }
    // A fresh record holds no edges of any type yet.
    void Set(VYRNetworkCellRecord& record, const sSides& sides, bool fresh)
    {
        // A cell in the middle of a line towards +x has codes 0x11 and mask 0x33: sides 0 and 2
        // are rewritten and the other two kept, so an old 0xFF becomes 0xDD.
        if (mType == kVYRNetworkOneWayRoad)
            record.oneWayCode =
                static_cast<Uint8>((record.oneWayCode & ~sides.oneWayMask) | sides.oneWay);
        Uint32& edges = record.edges[mType];
        if (!fresh)
            StripEdgeSubcodes(edges);
        // The kept result is good only for the same two input words, compared after the old
        // subcodes are stripped. mbMerged covers the first call, when zero words would otherwise
        // match a result that was never computed.
        if (!mbMerged || edges != mMergedEdges || sides.word != mMergedWord)
        {
            mbMerged = true;
            mMergedEdges = edges;
            mMergedWord = sides.word;
            MergeEdgeWords(edges, sides.word);
            mMerged = edges;
        }
        edges = mMerged;
        // A fresh record has edges of this type alone, so its combined word is that one; an older
        // record has to gather all its types again.
        if (fresh)
            record.combinedEdges = edges;
        else
            record.UpdateCombinedEdges();
    }

private:
    void _Connect(sSides& sides, Uint32 side, Uint32 direction, bool straight) const
    {
        SetSideFromDirection(sides.word, side, direction);
        // Traffic on a straight run keeps the main direction even on the side that leads into a
        // diagonal.
        const Uint32 flow = straight ? mTool.mDirectionCode : direction;
        sides.oneWay |= static_cast<Uint8>(PlacementToolOneWayCode(flow, side) << (2 * side));
        sides.oneWayMask |= static_cast<Uint8>(3u << (2 * side));
    }

    const cVYRNetworkPlacementTool& mTool;
    const Uint32 mType;
    sSides mStraightSides[8];
    Uint32 mKnownKinds = 0;
    Uint32 mMergedEdges = 0, mMergedWord = 0, mMerged = 0;
    bool mbMerged = false;
};

// Plans the leading straight runs in bulk and returns how many it took; PlanPathCells walks the
// rest one cell at a time. Taking none is always a valid answer. The limit of 0x10000 cells a side
// comes from the key, which has 16 bits for each coordinate.
Uint32 cVYRNetworkPlacementTool::_PlanFreshRuns(cPathEdges& edges, Uint32 type)
{
    // Each such cell is distinct from the others, as the path steps one way, and has no record
    // for GetCellRecord to find or read: it gets a made record, as the walk would give it. A
    // cell known empty lies in the city, so its key gives back its place.
    if (mCellRecords.Size() != 0 || !mbNoteEmptyCells || mPathCells.empty() || mCellsX > 0x10000 ||
        mCellsZ > 0x10000)
        return 0;
    const Uint32 inner = std::min(mSolvedCount, mStraightCount);
    const size_t runs = std::min<size_t>({inner, mSegments.size(), mPathCells.size()});
    if (mFreshKeys.size() < runs)
    {
        mFreshKeys.resize(runs);
        mFreshRecords.resize(runs);
    }
    // The runs taken are the path's cells one by one, each a step on from the one before; wide
    // enough not to overflow before the first cell off the line ends the walk.
    const VYRSegmentRecord* const segments = mSegments.data();
    const VYRNetworkCell* const cells = mPathCells.data();
    Sint64 stepX = 0, stepZ = 0;
    if (runs > 1)
    {
        stepX = Sint64(cells[1].x) - cells[0].x;
        stepZ = Sint64(cells[1].z) - cells[0].z;
    }
    // Two equal first cells give no direction, and then only the first can count as distinct.
    const size_t distinct = stepX == 0 && stepZ == 0 ? std::min<size_t>(runs, 1) : runs;
    Sint64 lineX = cells[0].x, lineZ = cells[0].z;
    Uint32 count = 0;
    // Stops at the first run that is not plain, holds more than one cell or leaves the line, so a
    // tunnel portal at run 4 leaves 4 runs to take.
    for (; count < distinct; ++count, lineX += stepX, lineZ += stepZ)
    {
        const VYRSegmentRecord& run = segments[count];
        const VYRNetworkCell cell = cells[count];
        if (run.kind != kSegmentPlain || run.firstCell != count || run.lastCell != count ||
            cell.x != lineX || cell.z != lineZ)
            break;
    }
    // A line along x whose ends lie in the city is one row's run of cells.
    const VYRNetworkCell first = cells[0], last = cells[count > 0 ? count - 1 : 0];
    // One question about the whole row replaces one for each cell. HasRun wants the lower index
    // first, hence the min and max for a line towards -x.
    const bool row =
        count > 0 && stepZ == 0 && (stepX == 1 || stepX == -1) && IsInCity(first.x, first.z) &&
        IsInCity(last.x, last.z) &&
        mEmptyCells.HasRun(size_t(first.z) * mCellsX + Uint32(std::min(first.x, last.x)),
                           size_t(first.z) * mCellsX + Uint32(std::max(first.x, last.x)));
    // The keys are needed in either case. Without a known row, the first cell not known to be
    // empty cuts the count, and the walk looks at that cell itself.
    for (Uint32 k = 0; k < count; ++k)
    {
        const Uint32 x = static_cast<Uint32>(cells[k].x), z = static_cast<Uint32>(cells[k].z);
        if (!row && !_IsCellKnownEmpty(x, z))
        {
            count = k;
            break;
        }
        mFreshKeys[k] = VYRPackCellKey(x, z);
    }
    mCellRecords.InsertAbsent(mFreshKeys.data(), count, mFreshRecords.data());
    // Past the first two runs, those before the last of the straight solved ones share sides.
    // A new record's edges are those of the one before it that got the same sides.
    const cPathEdges::sSides* sides = nullptr;
    const VYRNetworkCellRecord* alike = nullptr;
    const sRecordMaking making = _RecordMaking(type, mRules.tuningFloat5);
    for (Uint32 r = 0; r < count; ++r)
    {
        VYRNetworkCellRecord& record = *mFreshRecords[r];
        const Uint32 key = mFreshKeys[r];
        _FillMadeRecord(record, key & 0xffff, key >> 16, making);
        record.runIndex = static_cast<Sint32>(r);
        if (making.terrain)
            _KeepAboveWater(record);
        // With 10 straight solved runs, runs 0, 1 and 9 ask for their sides, and runs 2 to 8 copy
        // the edges of run 1. The last is asked for again because it ends the path or leads into
        // the diagonal.
        if (r <= 1 || r + 1 >= inner)
        {
            sides = &edges.StraightSides(r);
            alike = nullptr;
        }
        if (alike)
        {
            record.edges[type] = alike->edges[type];
            record.combinedEdges = alike->combinedEdges;
            record.oneWayCode = alike->oneWayCode;
            continue;
        }
        edges.Set(record, *sides, true);
        alike = &record;
    }
    return count;
}

void cVYRNetworkPlacementTool::PlanPathCells(Uint32 type)
{
    bool fresh = false;
    // Takes the request and clears it in one step, which is how PlanPathCellsAndEdges sees that
    // the edges were done here. Without a request only the cells are planned.
    if (!std::exchange(mbEdgesWithPlan, false))
    {
        _ForEachRunCell(mSolvedCount, [&](Uint32 r, const VYRSegmentRecord& run, Uint32 i)
                        { _PlanPathCell(r, run, i, type, fresh); });
        return;
    }
    // A straight run's edges read no other record and nothing that planning a cell writes, so
    // each is set as its cell is planned; a diagonal run's cells look for planned neighbours,
    // so theirs wait for the whole path.
    cPathEdges edges(*this, type);
    _ForEachRunCell(_PlanFreshRuns(edges, type), mSolvedCount,
                    [&](Uint32 r, const VYRSegmentRecord& run, Uint32 i)
                    {
                        VYRNetworkCellRecord& record = _PlanPathCell(r, run, i, type, fresh);
                        if (r < mStraightCount)
                            edges.Set(record, edges.StraightSides(r), fresh);
                    });
    _ForEachRunCell(mStraightCount, mSolvedCount,
                    [&](Uint32, const VYRSegmentRecord&, Uint32 i)
                    {
                        const VYRNetworkCell cell = mPathCells[i];
                        // Find is used without a null test, as the walk just above gave each of
                        // these cells a record.
                        edges.Set(*mCellRecords.Find(VYRPackCellKey(static_cast<Uint32>(cell.x),
                                                                    static_cast<Uint32>(cell.z))),
                                  edges.DiagonalSides(cell), false);
                    });
}

void cVYRNetworkPlacementTool::PlanPathCellsAndEdges(Uint32 type)
{
    // An override of PlanPathCells leaves the request standing, and the edges follow it.
    mbEdgesWithPlan = true;
    PlanPathCells(type);
    if (std::exchange(mbEdgesWithPlan, false))
        SetPathEdges(type);
}

bool cVYRNetworkPlacementTool::DoMessage(cIKWMessage* message)
{
    // A message without the zoom value changes nothing. Every message is reported as handled,
    // whatever its type.
    if (message && message->GetType() == kVYRMessageViewZRChange3)
        if (const auto* zoom = static_cast<const Uint32*>(message->GetDataPointer(2)))
            mViewZoom = *zoom;
    return true;
}

Uint32 cVYRNetworkPlacementTool::GetCrossWidth() const
{
    // Never less than 1, so the code that grows runs can take width - 1 without wrapping below
    // zero.
    return mpTypeRules && mpTypeRules->extentA > 1 ? mpTypeRules->extentA : 1;
}

Uint32 cVYRNetworkPlacementTool::GetDiagonalWidth() const
{
    // The second extent counts only when the first is wide as well; a network one cell across has
    // diagonals one cell wide.
    return mpTypeRules && mpTypeRules->extentA > 1 && mpTypeRules->extentB > 1
               ? mpTypeRules->extentB
               : 1;
}

// Returns true for an empty path and also when a check cut the path to zero solved runs, so true
// does not mean that something was placed. With mbAllowRules set, even an attempt that failed goes
// on to be realized.
bool cVYRNetworkPlacementTool::SolvePath(bool commit, cIVYRRoadConstructionJob* job,
                                         bool allowDiagonal, bool allowExtension, Uint32 type)
{
    if (mSegmentCount == 0)
        return true;
    // The mode stays as this solve set it: every other operation that builds sets its own.
    mbCommitMode = commit;
    mPendingEdges.clear();
    mEdgeConnections.clear();
    if (SolveOwnPath(allowDiagonal, allowExtension))
        return true;
    bool solved = _SolveAttempt(type);
    if (!solved && !mbAllowRules)
        return false;
    // Edge connections are looked for only once the whole path has solved. They change what has to
    // be solved, so a second attempt follows, and on a commit they are kept only if that one
    // solves every run too.
    if (solved && allowExtension && mSolvedCount == mSegmentCount && mDragPoints.size() >= 2 &&
        AddEdgeConnections(allowDiagonal, type))
    {
        SetSolvedRuleLayouts(0);
        solved = _SolveAttempt(type);
        if (!solved && !mbAllowRules)
            return false;
        if (solved && commit && mSolvedCount == mSegmentCount)
            CommitEdgeConnections();
    }
    _RealizeSolvedPath(commit, job);
    return true;
}

bool cVYRNetworkPlacementTool::_SolveAttempt(Uint32 type)
{
    // Notes of empty cells hold for one attempt only, as pieces may be placed after it. They are
    // dropped whether the attempt succeeded or not.
    mbNoteEmptyCells = true;
    const bool solved = _SolveAttemptOnce(type);
    _ForgetEmptyCells();
    return solved;
}

void cVYRNetworkPlacementTool::_NoteEmptyCell(Uint32 x, Uint32 z)
{
    mEmptyCells.Add(static_cast<size_t>(z) * mCellsX + x);
}

// The rectangle is first x, first z, last x and last z, ends included: {3, 5, 6, 6} covers 8
// cells. One look at the area replaces single looks and is made only if it spans no more than
// looks cells. False means not shown to be empty, which is less than occupied.
bool cVYRNetworkPlacementTool::_IsAreaEmpty(const Uint32 (&rect)[4], size_t looks,
                                            cIVYROccupantFilter* filter)
{
    if (!mpOccupantManager || rect[2] < rect[0] || rect[3] < rect[1])
        return false;
    const size_t width = rect[2] - rect[0] + 1, height = rect[3] - rect[1] + 1;
    if (width * height > looks)
        return false;
    // An occupant a cell's own look would find overlaps the rectangle too.
    cVYROccupantRefList found;
    const Sint32 minimum[2] = {static_cast<Sint32>(rect[0]), static_cast<Sint32>(rect[1])};
    const Sint32 maximum[2] = {static_cast<Sint32>(rect[2]), static_cast<Sint32>(rect[3])};
    mpOccupantManager->GetOccupantsInCellRect(found, minimum, maximum, filter, 1);
    // Read before the release, which may empty the list.
    const bool empty = found.empty();
    mpOccupantManager->ReleaseOccupantList(found);
    return empty;
}

bool cVYRNetworkPlacementTool::_NoteEmptyArea(const Uint32 (&rect)[4], size_t looks)
{
    if (!mbNoteEmptyCells || !mpPlacementFilter)
        return false;
    if (_IsAreaKnownEmpty(rect, looks))
        return true;
    // The look uses the same filter as _FindNetworkAt. Noted cells make _ReadCellRecord return
    // null without looking, so another filter here could hide a standing piece.
    if (!_IsAreaEmpty(rect, looks, mpPlacementFilter))
        return false;
    _NoteEmptyCells(rect);
    return true;
}

bool cVYRNetworkPlacementTool::_IsAreaKnownEmpty(const Uint32 (&rect)[4], size_t looks) const
{
    // The answer a look would give, where it would be asked at all.
    if (!mpOccupantManager || rect[2] < rect[0] || rect[3] < rect[1] || rect[2] >= mCellsX ||
        rect[3] >= mCellsZ)
        return false;
    if (static_cast<size_t>(rect[2] - rect[0] + 1) * (rect[3] - rect[1] + 1) > looks)
        return false;
    for (size_t z = rect[1]; z <= rect[3]; ++z)
        if (!mEmptyCells.HasRun(z * mCellsX + rect[0], z * mCellsX + rect[2]))
            return false;
    return true;
}

void cVYRNetworkPlacementTool::_NoteEmptyCells(const Uint32 (&rect)[4])
{
    // A rectangle reaching past the far edges is cut to the city. The tests for zero counts keep
    // the - 1 below from wrapping.
    if (!mbNoteEmptyCells || mCellsX == 0 || mCellsZ == 0 || rect[0] >= mCellsX ||
        rect[1] >= mCellsZ)
        return;
    const size_t x0 = rect[0], x1 = std::min<size_t>(rect[2], mCellsX - 1);
    const size_t z1 = std::min<size_t>(rect[3], mCellsZ - 1);
    // Each row's cells lie side by side.
    for (size_t z = rect[1]; z <= z1; ++z)
        mEmptyCells.AddRun(z * mCellsX + x0, z * mCellsX + x1);
}

void cVYRNetworkPlacementTool::_ForgetEmptyCells()
{
    mEmptyCells.Clear();
    mKnownEmptyRect = {};
    mPathRunsNotedEmpty = 0;
    mbNoteEmptyCells = false;
}

// Checks the path, plans its cells, then solves layouts, pieces and heights in that order. False
// means a later stage failed and the records are back as saved. A failed check returns true with
// mSolvedCount at 0, so callers have to look at that count as well.
bool cVYRNetworkPlacementTool::_SolveAttemptOnce(Uint32 type)
{
    mCellRecords.Save();
    mBridgeCandidates.clear();
    mTunnels.clear();
    mDraftRuns.clear();
    Uint32 count = mSegmentCount;
    mSolvedCount = mSegmentCount;
    // A step that gets less far than the path fails it as a whole. If a check reaches only 5 of 10
    // runs, mSolvedCount becomes 0, and since no later count can be below 0, the first failure's
    // code stays.
    auto after = [&](Uint32 code)
    {
        if (count < mSolvedCount)
        {
            mFailureReason = code;
            mSolvedCount = 0;
        }
    };
    count = CheckStartCell(count);
    after(kVYRNetworkFailStartInWater);
    count = FindTunnels(count);
    after(kVYRNetworkFailTunnel);
    count = CheckBlockedCells(count, type, false);
    after(kVYRNetworkFailBlocked);
    count = UpdateHighlights(mSolvedCount);
    after(kVYRNetworkFailBlocked);
    count = FindWaterBridges(count, type);
    after(kVYRNetworkFailWaterBridge);
    count = CheckWaterCells(count);
    after(kVYRNetworkFailStartInWater);
    if (mbHasBridges)
        FindValleyBridges(mSolvedCount, type);
    if (mSolvedCount == 0)
        return true;

    mCellsToSolve.clear();
    mPlacedCells.clear();
    mCellRecords.ResetPlaced();
    mPendingQueries.clear();
    PlanPathCellsAndEdges(type);
    if (mpTypeRules && mpTypeRules->extentA > 1)
        SetWideSeams(type);
    ApplyExtraCells();
    bool failed = false;
    if (FindRuleLayouts(mSolvedCount, type) < mSolvedCount)
    {
        mFailureReason = kVYRNetworkFailRuleLayout;
        failed = true;
    }
    else
    {
        const bool stored = CollectCellsToSolve();
        // Only a one-way drag lays or turns lanes: any other type leaves the one-way edge words
        // and lanes as they were, so its drag does not walk them, and a lane that an old city
        // left clashing is kept until a one-way drag reaches it.
        if (type == kVYRNetworkOneWayRoad)
            PropagateOneWay(type, stored);
        ApplyPendingEdges();
        if (SolvePieces(type, 0) < mSolvedCount)
        {
            mFailureReason = kVYRNetworkFailPieces;
            failed = true;
        }
    }
    if (!failed)
    {
        failed = true;
        Uint32 code = 0;
        // Each margin is tried with both height steps before the next, so the smallest one that
        // works wins. With bridge candidates the tries start at 1, giving three instead of four.
        // If all fail, the reason is that of the last try.
        for (Uint32 margin = mBridgeCandidates.empty() ? 0 : 1; margin <= 3 && failed; ++margin)
        {
            if (!SolveVertexHeights(margin))
                code = kVYRNetworkFailVertexHeights;
            else if (SolveCornerHeights(type))
                failed = false;
            else
                code = kVYRNetworkFailCornerHeights;
        }
        if (failed)
            mFailureReason = code;
    }
    if (!failed)
        return true;
    mSolvedCount = 0;
    mCellRecords.Restore();
    return false;
}

// Builds a record from the piece standing in the cell, or returns null without one. The key holds
// x in its low 16 bits and z above them, so 0x00050003 is x 3, z 5. An empty cell inside the city
// is noted, and the next read of it in this attempt needs no lookup.
VYRNetworkCellRecord* cVYRNetworkPlacementTool::_ReadCellRecord(Uint32 key)
{
    const Uint32 x = key & 0xffff, z = key >> 16;
    const bool noted = mbNoteEmptyCells && IsInCity(static_cast<Sint32>(x), static_cast<Sint32>(z));
    if (noted && _IsCellKnownEmpty(x, z))
        return nullptr;
    cKWRefPtr<cIVYRNetworkOccupant> piece =
        _FindNetworkAt(static_cast<Sint32>(x), static_cast<Sint32>(z));
    if (!piece)
    {
        if (noted)
            _NoteEmptyCell(x, z);
        return nullptr;
    }
    VYRNetworkCellRecord& record = mCellRecords.FindOrInsert(key);
    record.x = x;
    record.z = z;
    record.occupant = piece;
    record.typeMask = piece->GetFlags() & kVYRNetworkFlagTypes;
    for (Uint32 t = 0; t < kVYRNetworkTypeCount; ++t)
        if (record.typeMask & (1u << t))
            record.edges[t] = piece->GetEdgeWord(static_cast<Uint8>(t));
    record.oneWayCode = piece->GetOneWayCode();
    // Being read does not put a cell on the path: it has no run and open limits until
    // _PlanPathCell takes it up.
    record.planned = 0;
    record.runIndex = -1;
    record.fromOccupant = 1;
    record.inLayout = piece->HasAnyFlag(kVYRNetworkFlagIntersectionLayout);
    record.prebuilt = piece->HasAnyFlag(kVYRNetworkFlagPreBuiltModel);
    record.joinable = piece->HasAnyFlag(kVYRNetworkFlagKeepTriangles);
    piece->GetCornerHeights(record.cornerHeight);
    for (Uint32 c = 0; c < 4; ++c)
    {
        record.heightRange[c] = {-FLT_MAX, FLT_MAX};
        record.heightLimit[c] = {-FLT_MAX, FLT_MAX};
    }
    _FillVertexIndexes(record);
    record.UpdateCombinedEdges();
    return &record;
}

VYRNetworkCellRecord& cVYRNetworkPlacementTool::GetOrMakeCellRecord(Uint32 x, Uint32 z, Uint32 type)
{
    // Looks only among stored records. A caller that wants a standing piece taken into account
    // calls GetCellRecord first, as ApplyExtraCells does.
    if (VYRNetworkCellRecord* found = mCellRecords.Find(VYRPackCellKey(x, z)))
        return *found;
    // The tolerance comes from the given type's own rules, since an extra cell may belong to
    // another network than the tool's.
    return _MakeCellRecord(x, z, type,
                           type < kVYRNetworkTypeCount ? gNetworkTypeRules[type].tuning.tuningFloat5
                                                       : 0.0f);
}

// Sets edges for a path whose cells are all planned already; a cell without a record is passed
// over. PlanPathCellsAndEdges comes here when the planning left the edges undone.
void cVYRNetworkPlacementTool::SetPathEdges(Uint32 type)
{
    cPathEdges edges(*this, type);
    _ForEachRunCell(mSolvedCount,
                    [&](Uint32 r, const VYRSegmentRecord&, Uint32 i)
                    {
                        const VYRNetworkCell cell = mPathCells[i];
                        const cPathEdges::sSides sides =
                            r < mStraightCount ? edges.StraightSides(r) : edges.DiagonalSides(cell);
                        if (VYRNetworkCellRecord* record = mCellRecords.Find(VYRPackCellKey(
                                static_cast<Uint32>(cell.x), static_cast<Uint32>(cell.z))))
                            edges.Set(*record, sides, false);
                    });
}

void cVYRNetworkPlacementTool::SetWideSeams(Uint32 type)
{
    if (GetCrossWidth() < 2)
        return;
    // Cells in a run rise along z for an x-major path and along x otherwise, so the next cell lies
    // on side 3 or 2. In a run over z 4 and 5, cell 4 gets its seam on side 3 and cell 5 on side
    // 1.
    const Uint32 towardsNext = mbMajorAxis ? 3 : 2;
    const Uint32 towardsPrevious = mbMajorAxis ? 1 : 0;
    // Clears the two low bits of the side and sets bit 4, keeping the rest: 0x02 becomes 0x04 and
    // 0x13 becomes 0x14.
    auto seam = [](Uint32& word, Uint32 side)
    { SetSideByte(word, side, static_cast<Uint8>((SideByte(word, side) & ~3u) | 4u)); };
    const Uint32 runs = std::min(mSolvedCount, mStraightCount);
    for (Uint32 r = 0; r < runs && r < mSegments.size(); ++r)
    {
        const VYRSegmentRecord& run = mSegments[r];
        for (Uint32 i = run.firstCell; i <= run.lastCell && i < mPathCells.size(); ++i)
        {
            VYRNetworkCellRecord* record = mCellRecords.Find(VYRPackCellKey(
                static_cast<Uint32>(mPathCells[i].x), static_cast<Uint32>(mPathCells[i].z)));
            if (!record)
                continue;
            if (i != run.lastCell)
                seam(record->edges[type], towardsNext);
            if (i != run.firstCell)
                seam(record->edges[type], towardsPrevious);
            record->UpdateCombinedEdges();
        }
    }
}

void cVYRNetworkPlacementTool::ApplyExtraCells()
{
    for (const VYRExtraCell& entry : mExtraCells)
    {
        if (entry.x >= mCellsX || entry.z >= mCellsZ || entry.networkType >= kVYRNetworkTypeCount)
            continue;
        VYRNetworkCellRecord* record = GetCellRecord(VYRPackCellKey(entry.x, entry.z));
        if (!record)
            record = &GetOrMakeCellRecord(entry.x, entry.z, entry.networkType);
        record->typeMask |= 1u << entry.networkType;
        Uint32& word = record->edges[entry.networkType];
        StripEdgeSubcodes(word);
        MergeEdgeWords(word, entry.edgeWord);
        // A seam in the extra cell's word overrides whatever the merge made of that side, so the
        // side ends as exactly 4.
        for (Uint32 side = 0; side < 4; ++side)
            if (SideByte(entry.edgeWord, side) & 4)
                SetSideByte(word, side, 0x04);
        record->UpdateCombinedEdges();
        // The masked bits are cleared first, so adding works like an or as long as oneWayBits
        // stays inside the mask: 0x1B with mask 0x0C and bits 0x04 gives 0x13 + 0x04 = 0x17.
        if (entry.oneWayMask)
            record->oneWayCode =
                static_cast<Uint8>((record->oneWayCode & ~entry.oneWayMask) + entry.oneWayBits);
    }
}

bool cVYRNetworkPlacementTool::IsCellTouched(Uint32 x, Uint32 z) const
{
    return mCellsTouched.Contains(VYRPackCellKey(x, z));
}
