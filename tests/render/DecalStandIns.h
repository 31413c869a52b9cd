/*
 * Gives the decal lists a flat ground to work on without a real terrain or terrain renderer. The
 * terrain answers with a cell size and a count, and the owner turns a rectangle of grid points
 * into one quad per cell through the draw context. Ground, batched, water and top surface drawing
 * all end in the same loop, so a test sees the same geometry whichever path a list takes.
 */
#pragma once

// Stand-ins under the decal lists: a flat terrain of 16-metre cells and a terrain renderer
// drawing it.

#include "tests/terrain/cTestTerrain.h"

#include "gfx/driver/cIKWGDriver.h"
#include "render/context/cVYRDrawContext.h"
#include "render/decals/cIVYRDecalListOwner.h"
#include "util/cKWRefCount.h"

// A square flat terrain of 16-metre cells.
class cDecalTerrain : public cTestTerrain
{
public:
    explicit cDecalTerrain(Uint32 cellsPerSide = 64) : cells(cellsPerSide) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    // Fixed answers with no counting behind them: Release never deletes, so a test can hold the
    // terrain by value.
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    Float32 GetCellSize() const override { return 16.0f; }
    Uint32 GetCellCountX() const override { return cells; }
    Uint32 GetCellCountZ() const override { return cells; }

    Uint32 cells;
};

// A terrain renderer that draws each cell of a point range as a flat quad.
class cFlatGroundDecalOwner : public cKWRefCountOf<cIVYRDecalListOwner>
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    void GetVisibleRows(Sint32& first, Sint32& end) const override
    {
        // Point indices with the end left out: 257 points bound 256 cells. The range is fixed and
        // does not follow the terrain's cell count.
        first = 0;
        end = 257;
    }
    void GetVisibleColumns(Sint32, Sint32& first, Sint32& end) const override
    {
        first = 0;
        end = 257;
    }
    Uint32 AcquireVertexBatch(cVYRDrawContext&) override { return 0; }
    void ReleaseVertexBatch(Uint32) override {}
    void RedrawCells(const cVYRDecalCellRect&, bool) override {}
    Uint32 CountWetPoints(const cVYRDecalCellRect&) const override { return 0; }
    void DrawGroundRect(cVYRDrawContext& context, const Sint32 (&p)[4], bool) override
    {
        // The rectangle is first x, first z, end x, end z in points. A cell needs the point after
        // it as well, so points 126 to 129 (end 130) give cells 126, 127 and 128, and a rectangle
        // one point wide draws nothing.
        for (Sint32 z = p[1]; z + 1 < p[3]; ++z)
            for (Sint32 x = p[0]; x + 1 < p[2]; ++x)
            {
                const Float32 x0 = 16.0f * x, x1 = x0 + 16.0f;
                const Float32 z0 = 16.0f * z, z1 = z0 + 16.0f;
                // Counter-clockwise seen from above, so the front faces up. The vertices hold
                // positions only; texture coordinates and colour have to come from the context's
                // state.
                const Float32 quad[4][3] = {{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}};
                context.DrawArrays(kKWGDriverPrimitive_Quads, 32, 4, quad);
            }
    }
    void DrawGroundRectBatched(cVYRDrawContext& context, const Sint32 (&p)[4], Uint32,
                               bool secondary) override
    {
        // The batch number is ignored, which fits AcquireVertexBatch handing out 0 with nothing
        // behind it.
        DrawGroundRect(context, p, secondary);
    }
    void DrawWaterRect(cVYRDrawContext& context, const Sint32 (&p)[4], bool secondary) override
    {
        DrawGroundRect(context, p, secondary);
    }
    void DrawTopSurfaceRect(cVYRDrawContext& context, const Sint32 (&p)[4], bool secondary) override
    {
        DrawGroundRect(context, p, secondary);
    }
};
