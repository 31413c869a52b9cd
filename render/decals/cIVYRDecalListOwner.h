#pragma once

#include "util/cIKWUnknown.h"

class cVYRDrawContext;
struct cVYRDecalCellRect;

// What a decal and shadow list asks of the terrain renderer that owns it: the visible part of
// the terrain, the redraw of cells under a changed overlay, and drawing cells again with the
// overlay's texture bound. Point ranges are half-open: (x0, z0) to (x1, z1) draws the cells
// between those points. The secondary forms are the twins used by immediate lists.
class cIVYRDecalListOwner : public cIKWUnknown
{
public:
    // The visible terrain points: rows [first, end), and each row's columns [first, end).
    virtual void GetVisibleRows(Sint32& first, Sint32& end) const = 0;
    virtual void GetVisibleColumns(Sint32 row, Sint32& first, Sint32& end) const = 0;
    // The frame's vertex-buffer token, 0 without one; a non-zero token is handed back.
    virtual Uint32 AcquireVertexBatch(cVYRDrawContext& context) = 0;
    virtual void ReleaseVertexBatch(Uint32 token) = 0;
    // The cells changed under an overlay: of the water surface for a surface-variant list.
    virtual void RedrawCells(const cVYRDecalCellRect& cells, bool water) = 0;
    // Points of the inclusive rectangle whose first per-point value is positive.
    virtual Uint32 CountWetPoints(const cVYRDecalCellRect& points) const = 0;
    virtual void DrawGroundRect(cVYRDrawContext& context, const Sint32 (&points)[4],
                                bool secondary) = 0;
    virtual void DrawGroundRectBatched(cVYRDrawContext& context, const Sint32 (&points)[4],
                                       Uint32 token, bool secondary) = 0;
    virtual void DrawWaterRect(cVYRDrawContext& context, const Sint32 (&points)[4],
                               bool secondary) = 0;
    // Cell by cell, over ground and water.
    virtual void DrawTopSurfaceRect(cVYRDrawContext& context, const Sint32 (&points)[4],
                                    bool secondary) = 0;
};
