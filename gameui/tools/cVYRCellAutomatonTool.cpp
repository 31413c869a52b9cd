/*
 * Runs a grid of live and dead cells over the city and draws the live ones as an overlay. Init
 * sizes the grid from the terrain, fills it at random and gives it a callback; from then on each
 * message to DoControlMessage empties the overlay and steps the grid, which reports its live cells
 * back to the overlay one by one. Mouse and key edits change the grid without such reports, so
 * those paths refresh the overlay themselves, by RebuildOverlay or by emptying it. Shutdown takes
 * the render hook, the callbacks and the tick target away again.
 */
#include "gameui/tools/cVYRCellAutomatonTool.h"

#include "city/VYRAnimationTicks.h"
#include "city/VYRCityGlobals.h"
#include "gameui/cIVYRView3DWin.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "terrain/cITRNCellOverlay.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Uint32 kAutomatonDefaultSide = 16;
constexpr Uint32 kAutomatonRenderOrder = 1000;
constexpr Float32 kAutomatonColour[4] = {0.0f, 0.8f, 0.2f, 0.7f};

} // namespace

// With both sides at 0, Contains refuses every cell and Step returns at once, so a freed grid can
// still be called.
void cVYRCellAutomatonGrid::Free()
{
    mCurrent.clear();
    mCurrent.shrink_to_fit();
    mNext.clear();
    mNext.shrink_to_fit();
    mWidth = mDepth = 0;
}

void cVYRCellAutomatonGrid::Resize(Uint32 width, Uint32 depth, bool randomise)
{
    Free();
    mWidth = width ? width : kAutomatonDefaultSide;
    mDepth = depth ? depth : kAutomatonDefaultSide;
    // Each side falls back on its own, so Resize(0, 40) gives 16 by 40, or 640 cells. The cast
    // keeps the product out of 32-bit arithmetic where size_t is wider.
    const size_t cells = size_t(mWidth) * mDepth;
    mCurrent.assign(cells, 0);
    mNext.assign(cells, 0);
    if (randomise)
        Randomise();
}

// No callback runs here, nor in Clear or SetCell, so whoever draws the grid has to refresh the
// drawing afterwards.
void cVYRCellAutomatonGrid::Randomise()
{
    cPXRandom random(cPXRandom::kSeedFromClock);
    for (size_t i = 0; i < mCurrent.size(); ++i)
        mCurrent[i] = mNext[i] = static_cast<Uint8>(random.Uniform(2));
}

void cVYRCellAutomatonGrid::Clear()
{
    std::fill(mCurrent.begin(), mCurrent.end(), Uint8(0));
    std::fill(mNext.begin(), mNext.end(), Uint8(0));
}

bool cVYRCellAutomatonGrid::Contains(Sint32 x, Sint32 z) const
{
    return x >= 0 && z >= 0 && Uint32(x) < mWidth && Uint32(z) < mDepth;
}

bool cVYRCellAutomatonGrid::IsLive(Sint32 x, Sint32 z) const
{
    // Rows of x lie one after another: at width 16, cell (3, 2) is index 2 * 16 + 3 = 35. Contains
    // goes first, so the index stays in range and a cell outside counts as dead.
    return Contains(x, z) && mCurrent[size_t(z) * mWidth + Uint32(x)] != 0;
}

// Writing mCurrent alone is enough, because the next Step swaps it into the source before it
// counts neighbours.
void cVYRCellAutomatonGrid::SetCell(Sint32 x, Sint32 z)
{
    if (Contains(x, z))
        mCurrent[size_t(z) * mWidth + Uint32(x)] = mPaintMode == kPaintDraw ? 1 : 0;
}

void cVYRCellAutomatonGrid::Step()
{
    if (mCurrent.empty())
        return;
    // Swapping saves a copy. From here on the loop reads only mNext and writes only mCurrent; with
    // a single array, cells already renewed would falsify the counts of their neighbours.
    mCurrent.swap(mNext);
    // mNext now holds the generation just shown: the source.
    const Uint32 w = mWidth, d = mDepth;
    for (Uint32 z = 0; z < d; ++z)
    {
        // The edges are tested first because the indices are unsigned and z - 1 at row 0 would be
        // huge. With 16 rows, row 0 has row 15 above it and row 15 has row 0 below it.
        const Uint32 up = z == 0 ? d - 1 : z - 1;
        const Uint32 down = z + 1 == d ? 0 : z + 1;
        for (Uint32 x = 0; x < w; ++x)
        {
            const Uint32 left = x == 0 ? w - 1 : x - 1;
            const Uint32 right = x + 1 == w ? 0 : x + 1;
            const auto at = [&](Uint32 cx, Uint32 cz) { return mNext[size_t(cz) * w + cx] != 0; };
            // The sum runs from 0 to 8 and leaves out the cell itself, except that on a side of 1
            // or 2 cells the wrap counts the same cell more than once.
            const int n = at(left, up) + at(x, up) + at(right, up) + at(left, z) + at(right, z) +
                          at(left, down) + at(x, down) + at(right, down);
            // Three live cells in a row become a column: the middle one has 2 neighbours and
            // stays, the ends have 1 and die, and the cells above and below the middle have 3 and
            // are born.
            const bool live = at(x, z) ? (n == 2 || n == 3) : n == 3;
            mCurrent[size_t(z) * w + x] = live ? 1 : 0;
            // The callbacks run inside the loop, so one that resized or freed the grid would take
            // the arrays away under it.
            if (live && mLive)
                mLive(Sint32(x), Sint32(z), mpData);
            else if (!live && mDead)
                mDead(Sint32(x), Sint32(z), mpData);
        }
    }
}

cVYRCellAutomatonTool::cVYRCellAutomatonTool()
{
    mControlId = kVYRCellAutomatonToolID;
}

cVYRCellAutomatonTool::~cVYRCellAutomatonTool() = default;

// Static because the grid stores a plain function pointer; the tool comes back through the data
// pointer given to SetCallbacks.
void cVYRCellAutomatonTool::_AddLiveCell(Sint32 x, Sint32 z, void* tool)
{
    if (auto* self = static_cast<cVYRCellAutomatonTool*>(tool); self && self->mpOverlay)
        self->mpOverlay->AddCell(Uint32(x), Uint32(z));
}

void cVYRCellAutomatonTool::RebuildOverlay()
{
    mLiveCells.clear();
    for (Uint32 z = 0; z < mGrid.GetDepth(); ++z)
        for (Uint32 x = 0; x < mGrid.GetWidth(); ++x)
            if (mGrid.IsLive(Sint32(x), Sint32(z)))
                mLiveCells.push_back({x, z});
    if (mpOverlay)
        mpOverlay->SetCells(mLiveCells);
}

bool cVYRCellAutomatonTool::Init()
{
    if (IsInitialized())
        return true;
    cVYRViewInputControl::Init();
    VYRAddAnimationTickTarget(GetMessageTarget(), kTickPriority);
    if (!mpTerrain)
    {
        mpTerrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
        // The test keeps the reciprocal from dividing by zero; without a usable size both factors
        // stay at 1.
        if (mpTerrain && mpTerrain->GetCellSize() > 0.0f)
        {
            mCellSize = mpTerrain->GetCellSize();
            mCellReciprocal = 1.0f / mCellSize;
        }
    }
    if (!mpOverlay)
    {
        mpOverlay = new cVYRGridOverlay();
        mpOverlay->EnsureBuilt();
        mpOverlay->SetDrawFlag(true);
        mpOverlay->GetCellScale().Set(mCellSize, mCellSize);
        mpOverlay->SetColour(kAutomatonColour);
        if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
            renderer->AddRenderHook(mpOverlay.get(), kVYRRenderHookAfterDynamic,
                                    kAutomatonRenderOrder);
        if (cITRNCellOverlay* cells = mpTerrain ? mpTerrain->GetCellOverlay() : nullptr)
            cells->SetHighlightFlag(false);
    }
    mGrid.SetPaintMode(cVYRCellAutomatonGrid::kPaintDraw);
    mGrid.Resize(mpTerrain ? mpTerrain->GetCellCountX() : 0,
                 mpTerrain ? mpTerrain->GetCellCountZ() : 0, true);
    mGrid.SetCallbacks(&cVYRCellAutomatonTool::_AddLiveCell, nullptr, this);
    RebuildOverlay();
    return true;
}

bool cVYRCellAutomatonTool::Shutdown()
{
    if (!IsInitialized())
        return true;
    if (mpOverlay)
    {
        if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
            renderer->RemoveRenderHook(mpOverlay.get());
        mpOverlay->ReleaseCachedInterface();
        mpOverlay.Reset();
    }
    mGrid.SetCallbacks(nullptr, nullptr, nullptr);
    mGrid.Free();
    mLiveCells.clear();
    mpTerrain.Reset();
    VYRRemoveAnimationTickTarget(GetMessageTarget(), kTickPriority);
    return cVYRViewInputControl::Shutdown();
}

bool cVYRCellAutomatonTool::DoControlMessage(cIKWMessage*)
{
    // Step only adds live cells, so without this the cells of the last generation would stay in
    // the overlay among the new ones.
    if (mpOverlay)
        mpOverlay->ClearCells();
    mGrid.Step();
    return true;
}

bool cVYRCellAutomatonTool::_PickCell(Sint32 x, Sint32 y, Uint32 flags, Sint32 (&cell)[2]) const
{
    cIVYRView3DWin* view = GetView();
    Float32 point[3] = {};
    if (!view || !view->PickWorldPoint(x, y, point, flags))
        return false;
    // Truncated, as the cells left of and above the map come out negative and are refused.
    cell[0] = static_cast<Sint32>(std::trunc(point[0] * mCellReciprocal));
    cell[1] = static_cast<Sint32>(std::trunc(point[2] * mCellReciprocal));
    // Truncation takes the strip just outside the map to cell 0. With cells of 16, a point at -8
    // gives -0.5 and then 0, which is turned into -1 here; a point at -24 gives -1.5 and is
    // already -1.
    if (point[0] < 0.0f && cell[0] == 0)
        cell[0] = -1;
    if (point[2] < 0.0f && cell[1] == 0)
        cell[1] = -1;
    return true;
}

bool cVYRCellAutomatonTool::OnMouseDown(Sint32 x, Sint32 y, Uint32)
{
    Sint32 cell[2] = {};
    if (!_PickCell(x, y, 0, cell))
        return true;
    // Capturing only after a successful pick means a press that hits no ground starts no stroke,
    // since OnMouseMove ignores moves without capture.
    CaptureMouse();
    mLastCell[0] = cell[0];
    mLastCell[1] = cell[1];
    // The stroke goes on with the state opposite to that of its first cell.
    mGrid.SetPaintMode(mGrid.IsLive(cell[0], cell[1]) ? cVYRCellAutomatonGrid::kPaintErase
                                                      : cVYRCellAutomatonGrid::kPaintDraw);
    mGrid.SetCell(cell[0], cell[1]);
    RebuildOverlay();
    return true;
}

bool cVYRCellAutomatonTool::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    Sint32 cell[2] = {};
    if (!HasMouseCapture() || !_PickCell(x, y, 1, cell))
        return true;
    // A cell is painted once while the pointer stays in it, which saves a rebuild of the overlay
    // on each small move.
    if (cell[0] == mLastCell[0] && cell[1] == mLastCell[1])
        return true;
    mLastCell[0] = cell[0];
    mLastCell[1] = cell[1];
    mGrid.SetCell(cell[0], cell[1]);
    RebuildOverlay();
    return true;
}

bool cVYRCellAutomatonTool::OnMouseUp(Sint32, Sint32, Uint32)
{
    if (HasMouseCapture())
        ReleaseMouse();
    return true;
}

bool cVYRCellAutomatonTool::OnKeyDown(Uint32 key, Uint32)
{
    if (key == kKeyC || key == kKeyDelete || key == kKeyBackspace)
    {
        mGrid.Clear();
        if (mpOverlay)
            mpOverlay->ClearCells();
        return true;
    }
    if (key == kKeyR)
    {
        mGrid.Randomise();
        RebuildOverlay();
        return true;
    }
    return false;
}
