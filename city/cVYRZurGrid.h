#pragma once

#include "city/cIVYRZurGrid.h"
#include "framework/cIKWSerializableObject.h"
#include "util/cPXHeapAllocated.h"

// The simulation grid of one element type. Grids are made by class id, or constructed directly
// by their owners, and owned by reference; the last release destroys one.
template <typename T>
class cVYRZurGrid : public cIVYRZurGridT<T>, public cIKWSerializableObject, public cPXHeapAllocated
{
public:
    using typename cIVYRZurGridT<T>::cRow;
    using typename cIVYRZurGridT<T>::cRows;

    static constexpr Uint16 kVersion = 1;
    // Stored grids larger than this many cells are damage.
    static constexpr Uint64 kMaxCells = 1000000;

    // The argument is ignored: owners pass the family id.
    explicit cVYRZurGrid(Uint32 = kVYRZurGridFamilyID);
    ~cVYRZurGrid() override = default;
    cVYRZurGrid(const cVYRZurGrid&) = delete;
    cVYRZurGrid& operator=(const cVYRZurGrid&) = delete;

    // The creation function of the class directors: a new grid with a count of 0.
    static cIKWUnknown* Create();
    // width rows of height zeros. From the pooled source they share one block; from the heap
    // source each row is a block of its own, so that a sanitiser sees an overrun of a row.
    static cRows MakeRows(Sint32 width, Sint32 height,
                          PXBlockSource source = PXDefaultBlockSource());

    // Ids 1 and kVYRZurGridIID give the grid, kKWSerializableObjectIID its stored form.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    Uint32 GetGridID() const override { return mGridID; }
    void SetGridID(Uint32 id) override { mGridID = id; }
    void SetCellSize(Sint32 n) override;
    Sint32 GetCellSize() const override { return mCellSize; }
    Sint32 GetCellSizeShift() const override { return mShift; }
    Sint32 GetWidth() const override { return mWidth; }
    Sint32 GetHeight() const override { return mHeight; }
    Float32 GetCellWorldSizeX() const override { return mCellWorldSize[0]; }
    Float32 GetCellWorldSizeZ() const override { return mCellWorldSize[1]; }
    Float32 GetInverseCellWorldSizeX() const override { return mInverseCellWorldSize[0]; }
    Float32 GetInverseCellWorldSizeZ() const override { return mInverseCellWorldSize[1]; }
    bool IsValidCell(Sint32 gridX, Sint32 gridZ) const override;
    void WorldToCell(Float32 wx, Float32 wz, Sint32* gridX, Sint32* gridZ) const override;
    void CellToWorld(Sint32 gridX, Sint32 gridZ, Float32* wx, Float32* wz) const override;
    void CellCenterToWorld(Sint32 gridX, Sint32 gridZ, Float32* wx, Float32* wz) const override;

    T GetValue(Sint32 x, Sint32 z) const override { return mRows[x >> mShift][z >> mShift]; }
    T GetAverageValue(Sint32 x, Sint32 z, Sint32 countX, Sint32 countZ) const override;
    T GetCellValue(Sint32 gridX, Sint32 gridZ) const override { return mRows[gridX][gridZ]; }
    T GetAverageCellValue(Sint32 gridX, Sint32 gridZ, Sint32 countX, Sint32 countZ) const override;
    cRows& GetRows() override { return mRows; }
    const cRows& GetRows() const override { return mRows; }
    void SetCellValue(Sint32 gridX, Sint32 gridZ, T value) override { mRows[gridX][gridZ] = value; }
    void Fill(T value) override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses another version, dimensions that disagree with the cell size, more cells than the
    // stream holds and a stream that fails on the way; the grid then stays as it was.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return mClassID; }

private:
    // The average of a rectangle of cells whose element is found by the shift.
    T _Average(Sint32 x, Sint32 z, Sint32 countX, Sint32 countZ, Sint32 shift) const;

    bool mbInitialized = false;
    Uint32 mRefCount = 0;
    Uint32 mClassID;
    Uint32 mGridID = 0;
    Sint32 mCellSize = 0;
    Sint32 mShift = 0;
    Sint32 mWidth = 0;
    Sint32 mHeight = 0;
    Float32 mCellWorldSize[2] = {};
    Float32 mInverseCellWorldSize[2] = {};
    cRows mRows;
};

using cVYRZurGridUint8 = cVYRZurGrid<Uint8>;
using cVYRZurGridSint8 = cVYRZurGrid<Sint8>;
using cVYRZurGridUint16 = cVYRZurGrid<Uint16>;
using cVYRZurGridSint16 = cVYRZurGrid<Sint16>;
using cVYRZurGridUint32 = cVYRZurGrid<Uint32>;
using cVYRZurGridSint32 = cVYRZurGrid<Sint32>;
using cVYRZurGridUint64 = cVYRZurGrid<Uint64>;
using cVYRZurGridSint64 = cVYRZurGrid<Sint64>;
using cVYRZurGridFloat32 = cVYRZurGrid<Float32>;
using cVYRZurGridFloat64 = cVYRZurGrid<Float64>;
