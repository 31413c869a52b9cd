/*
 * Levels a dragged rectangle of cells to the height of the corner where the drag began. The press
 * stores the start cell and turns the overlay highlight off, moves update the current cell and the
 * coloured rectangle, and the release flattens the vertices and restores the overlay. Start and
 * current cell are kept unordered; _ShowRectangle derives the ordered rectangle that
 * _LevelRectangle then reads, so it has to run first.
 */
#include "gameui/tools/cVYRTerrainLevelTool.h"

#include "city/VYRCityGlobals.h"
#include "gameui/cIVYRView3DWin.h"
#include "terrain/cITRNCellOverlay.h"
#include "terrain/cITRNTerrain.h"
#include "util/KWRect.h"

#include <algorithm>
#include <cmath>

namespace
{

// The fraction is cut off: 40 at a cell size of 16 is 2.5 and gives cell 2. The clamp keeps the
// conversion within 32 bits, and a quotient that is not finite gives 0.
Sint32 LevelCellOf(Float32 world, Float32 cellSize)
{
    const Float32 cell = world / cellSize;
    return std::isfinite(cell) ? static_cast<Sint32>(std::clamp(cell, -1.0e9f, 1.0e9f)) : 0;
}

} // namespace

cVYRTerrainLevelTool::cVYRTerrainLevelTool()
{
    mControlId = kVYRTerrainLevelToolID;
    mCursorId = kCursorId;
}

cVYRTerrainLevelTool::~cVYRTerrainLevelTool() = default;

bool cVYRTerrainLevelTool::Init()
{
    if (IsInitialized())
        return true;
    cVYRViewInputControl::Init();
    mpTerrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    if (!mpTerrain)
        return true;
    const Float32 size = mpTerrain->GetCellSize();
    // The size is a divisor in LevelCellOf, so an unusable one is not taken over.
    if (size > 0.0f && std::isfinite(size))
        mCellSize = size;
    mpOverlay = mpTerrain->GetCellOverlay();
    return true;
}

bool cVYRTerrainLevelTool::Shutdown()
{
    if (!IsInitialized())
        return true;
    if (mbDragging)
    {
        mbDragging = false;
        ReleaseMouse();
        // A drag that ends without a release leaves the overlay as the press found it.
        _RestoreOverlay();
    }
    if (mpOverlay)
        mpOverlay->RefreshOverlayStates();
    mpOverlay.Reset();
    mpTerrain.Reset();
    return cVYRViewInputControl::Shutdown();
}

// On failure the cell arguments are left untouched.
bool cVYRTerrainLevelTool::_PickCell(Sint32 x, Sint32 y, Sint32& cellX, Sint32& cellZ) const
{
    cIVYRView3DWin* view = GetView();
    Float32 point[3] = {};
    if (!view || !view->PickWorldPoint(x, y, point, 0))
        return false;
    cellX = LevelCellOf(point[0], mCellSize);
    cellZ = LevelCellOf(point[2], mCellSize);
    return true;
}

void cVYRTerrainLevelTool::_RestoreOverlay()
{
    if (mpOverlay)
        mpOverlay->SetHighlightFlag(mbSavedOverlayFlag);
}

void cVYRTerrainLevelTool::_ShowRectangle()
{
    // A drag may run in any direction: from (5, 2) to (3, 7) gives 3, 2, 5, 7, with both end cells
    // included.
    mRect[0] = std::min(mStart[0], mCurrent[0]);
    mRect[1] = std::min(mStart[1], mCurrent[1]);
    mRect[2] = std::max(mStart[0], mCurrent[0]);
    mRect[3] = std::max(mStart[1], mCurrent[1]);
    if (mpOverlay)
        mpOverlay->SetRectColour({mRect[0], mRect[1], mRect[2], mRect[3]}, kHighlightKind, true);
}

void cVYRTerrainLevelTool::_LevelRectangle()
{
    if (!mpTerrain)
        return;
    const Sint32 width = static_cast<Sint32>(mpTerrain->GetCellCountX());
    const Sint32 depth = static_cast<Sint32>(mpTerrain->GetCellCountZ());
    // A start off the terrain names no corner to take the height from.
    if (mStart[0] < 0 || mStart[1] < 0 || mStart[0] > width || mStart[1] > depth)
        return;
    // A row has one more vertex than cells: 64 cells across and a start of (3, 2) give 65 x 2 + 3
    // = 133. That is also why a start equal to width or depth is accepted above.
    const Uint32 corner = static_cast<Uint32>((width + 1) * mStart[1] + mStart[0]);
    const Float32 height = mpTerrain->GetVertexAltitudeByIndex(corner);
    // The far edge of the last cell belongs to the rectangle, so cells 3 to 5 cover vertices 3 to
    // 6, limited to the terrain's last vertex.
    const KWRect vertices{mRect[0], mRect[1], std::min(mRect[2] + 1, width),
                          std::min(mRect[3] + 1, depth)};
    mpTerrain->SetVertexHeights(vertices, height, true, true);
}

bool cVYRTerrainLevelTool::OnMouseDown(Sint32 x, Sint32 y, Uint32)
{
    if (!GetView())
        return false;
    Sint32 cellX = 0, cellZ = 0;
    if (_PickCell(x, y, cellX, cellZ))
    {
        mbDragging = true;
        CaptureMouse();
        mStart[0] = mCurrent[0] = cellX;
        mStart[1] = mCurrent[1] = cellZ;
        if (mpOverlay)
            mbSavedOverlayFlag = mpOverlay->SetHighlightFlag(false);
    }
    return true;
}

bool cVYRTerrainLevelTool::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    if (!mbDragging)
        return false;
    Sint32 cellX = 0, cellZ = 0;
    // Redraws only when the pointer enters another cell.
    if (_PickCell(x, y, cellX, cellZ) && (cellX != mCurrent[0] || cellZ != mCurrent[1]))
    {
        mCurrent[0] = cellX;
        mCurrent[1] = cellZ;
        _ShowRectangle();
    }
    return true;
}

bool cVYRTerrainLevelTool::OnMouseUp(Sint32 x, Sint32 y, Uint32)
{
    if (!mbDragging)
        return false;
    Sint32 cellX = 0, cellZ = 0;
    // A release off the ground keeps the last cell reached, so the drag still levels its
    // rectangle.
    if (_PickCell(x, y, cellX, cellZ))
    {
        mCurrent[0] = cellX;
        mCurrent[1] = cellZ;
    }
    _ShowRectangle();
    _LevelRectangle();
    if (mpOverlay)
        mpOverlay->RefreshOverlayStates();
    _RestoreOverlay();
    ReleaseMouse();
    mbDragging = false;
    return true;
}
