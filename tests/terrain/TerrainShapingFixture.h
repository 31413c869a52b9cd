/*
 * Helpers for tests that reshape the ground: they fill the brush table, aim a brush at a vertex
 * and drive the terrain by animation ticks. A derived class that overrides TearDown must still
 * call this one, or its brushes and tunables reach the next test.
 */
#pragma once

// The terrain fixture with the program-wide tunables, brush table and texture splats that the
// shaping tests change, released after each test.

#include "app/cIVYRAnimationTickManager.h"
#include "framework/cKWMessage.h"
#include "terrain/TRNBrushOperation.h"
#include "terrain/engine/TRNBrushTable.h"
#include "terrain/engine/TRNTerrainTunables.h"
#include "terrain/engine/TRNTextureSplats.h"
#include "tests/terrain/TerrainFixture.h"

#include <utility>
#include <vector>

class cTerrainShapingTest : public cTerrainTest
{
protected:
    void TearDown() override
    {
        // The base class goes first, so anything its teardown still runs finds the tables in
        // place.
        cTerrainTest::TearDown();
        TRNReleaseBrushTable();
        TRNReleaseTextureSplats();
        TRNReleaseTerrainTunables();
    }
    sTRNTerrainTunables& Tunables() { return TRNEditTerrainTunables(); }
    // A brush of one operation that never rotates, put into the table.
    sTRNBrushEntry& AddBrush(Uint32 id, Uint32 kind, Float32 size, Float32 strength,
                             Uint32 shapeId = 0, Uint8 neutral = 0)
    {
        sTRNBrush brush;
        brush.rotates = false;
        brush.rotationStep = 0.0f;
        sTRNBrushEntry entry;
        entry.kind = kind;
        // The same size and strength at every zoom level keep a test's result independent of zoom.
        for (Uint32 level = 0; level < kTRNBrushZoomLevels; ++level)
        {
            entry.size[level] = size;
            entry.strength[level] = strength;
            brush.maxSize[level] = size;
        }
        entry.shapeId = shapeId;
        entry.neutral = neutral;
        brush.operations.push_back(entry);
        // The returned entry is the one in the table, not the local copy, so a test can go on
        // adjusting it. Adding a brush under the same id again replaces it and ends that
        // reference.
        sTRNBrush& stored = TRNGetBrushTable()[id] = std::move(brush);
        return stored.operations.back();
    }
    void Shape(Uint32 id, Uint32 width, Uint32 height, std::vector<Uint8> pixels)
    {
        sTRNGreyImage shape;
        shape.width = width;
        shape.height = height;
        shape.pixels = std::move(pixels);
        TRNSetBrushShape(id, std::move(shape));
    }
    // An application centred on the vertex.
    static sTRNBrushOperation At(Uint32 ix, Uint32 iz)
    {
        sTRNBrushOperation record;
        record.point[0] = record.previousPoint[0] = 16.0f * static_cast<Float32>(ix) + 0.5f;
        record.point[1] = record.previousPoint[1] = 16.0f * static_cast<Float32>(iz) + 0.5f;
        return record;
    }
    // Hands the message straight to the terrain instead of queueing it, so the tick has been
    // handled when this returns.
    void Tick(Uint32 milliseconds)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageAnimationTick);
        message->SetData(2, milliseconds);
        terrain->DoMessage(message.get());
    }
    Float32 Altitude(Uint32 ix, Uint32 iz) const { return terrain->GetVertexAltitude(ix, iz); }
};
