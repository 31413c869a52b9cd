#pragma once

// A square flat terrain of 16-metre cells under the decal lists.

#include "tests/terrain/cTestTerrain.h"

class cDecalTerrain : public cTestTerrain
{
public:
    explicit cDecalTerrain(Uint32 cellsPerSide = 64) : cells(cellsPerSide) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    Float32 GetCellSize() const override { return 16.0f; }
    Uint32 GetCellCountX() const override { return cells; }
    Uint32 GetCellCountZ() const override { return cells; }

    Uint32 cells;
};
