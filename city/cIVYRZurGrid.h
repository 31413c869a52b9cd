#pragma once

#include "util/PXMemory.h"
#include "util/cIKWUnknown.h"

#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

constexpr Uint32 kVYRZurGridIID = 0xc9bd939a;
// The family's own id, which names no creatable class; direct constructors are given it.
constexpr Uint32 kVYRZurGridFamilyID = 0x49b9e600;
// The Bool8 id makes an unsigned 8-bit grid, which reports the Uint8 id.
constexpr Uint32 kVYRZurGridBool8CID = 0x49b9e601;
constexpr Uint32 kVYRZurGridUint8CID = 0x49b9e602;
constexpr Uint32 kVYRZurGridSint8CID = 0x49b9e603;
constexpr Uint32 kVYRZurGridUint16CID = 0x49b9e604;
constexpr Uint32 kVYRZurGridSint16CID = 0x49b9e605;
constexpr Uint32 kVYRZurGridUint32CID = 0x49b9e606;
constexpr Uint32 kVYRZurGridSint32CID = 0x49b9e607;
constexpr Uint32 kVYRZurGridUint64CID = 0x49b9e608;
constexpr Uint32 kVYRZurGridSint64CID = 0x49b9e609;
constexpr Uint32 kVYRZurGridFloat32CID = 0x49b9e60a;
constexpr Uint32 kVYRZurGridFloat64CID = 0x49b9e60b;

// The rows a grid makes together share one block, each starting a cache line or a power-of-two
// part of one: a walk over scattered cells then loads no more lines than the cells need, where
// a size class's header would push a row of whole lines into the next class and one more line.
// The block lives while an allocator refers to it; its rows' room is not reused, and a row that
// outgrows it moves to the container allocator.
struct sVYRGridRowBlock
{
    Uint32 refs;
    unsigned char* next;
    unsigned char* end;
};

// The room a row of that many bytes takes in a block.
std::size_t VYRGridRowStride(std::size_t bytes);
// A block with room for rows of the given strides' total, with one reference; null when memory
// runs out.
sVYRGridRowBlock* VYRMakeGridRowBlock(std::size_t bytes);
// Both accept null; the last release gives the block back.
void VYRRetainGridRowBlock(sVYRGridRowBlock* block);
void VYRReleaseGridRowBlock(sVYRGridRowBlock* block);
// A row's room from the block, or null when it has no more.
void* VYRTakeGridRow(sVYRGridRowBlock& block, std::size_t bytes);
bool VYRIsInGridRowBlock(const sVYRGridRowBlock* block, const void* at);

// Rows come from their grid's block where it has one, and otherwise from the program's container
// allocator. A copy of a row is a row of its own; moves and swaps take the block along.
template <typename T>
class cVYRGridAllocator
{
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    cVYRGridAllocator() noexcept = default;
    explicit cVYRGridAllocator(sVYRGridRowBlock* block) noexcept : mpBlock(block)
    {
        VYRRetainGridRowBlock(mpBlock);
    }
    cVYRGridAllocator(const cVYRGridAllocator& other) noexcept : cVYRGridAllocator(other.mpBlock) {}
    template <typename U>
    cVYRGridAllocator(const cVYRGridAllocator<U>& other) noexcept
        : cVYRGridAllocator(other.GetBlock())
    {
    }
    cVYRGridAllocator& operator=(const cVYRGridAllocator& other) noexcept
    {
        VYRRetainGridRowBlock(other.mpBlock);
        VYRReleaseGridRowBlock(mpBlock);
        mpBlock = other.mpBlock;
        return *this;
    }
    ~cVYRGridAllocator() { VYRReleaseGridRowBlock(mpBlock); }

    cVYRGridAllocator select_on_container_copy_construction() const noexcept { return {}; }
    sVYRGridRowBlock* GetBlock() const noexcept { return mpBlock; }

    T* allocate(std::size_t count)
    {
        if (void* row = mpBlock ? VYRTakeGridRow(*mpBlock, count * sizeof(T)) : nullptr)
            return static_cast<T*>(row);
        if (void* block = PXAllocate(count * sizeof(T)))
            return static_cast<T*>(block);
        throw std::bad_alloc();
    }
    void deallocate(T* block, std::size_t) noexcept
    {
        if (!VYRIsInGridRowBlock(mpBlock, block))
            PXDeallocate(block);
    }
    template <typename U>
    bool operator==(const cVYRGridAllocator<U>& other) const noexcept
    {
        return mpBlock == other.GetBlock();
    }

private:
    sVYRGridRowBlock* mpBlock = nullptr;
};

// A typed map over the city's cells: one value per grid cell of n × n city cells. City cell
// (x, z) lies in grid cell (x >> shift, z >> shift). Coordinates are not checked: callers keep
// them inside, with IsValidCell where they are not sure.
class cIVYRZurGrid : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual Uint32 GetGridID() const = 0;
    virtual void SetGridID(Uint32 id) = 0;
    // Sizes the grid from the current city; elements whose indices remain keep their values.
    // A size below 1 is refused.
    virtual void SetCellSize(Sint32 n) = 0;
    virtual Sint32 GetCellSize() const = 0;
    virtual Sint32 GetCellSizeShift() const = 0;
    virtual Sint32 GetWidth() const = 0;
    virtual Sint32 GetHeight() const = 0;
    virtual Float32 GetCellWorldSizeX() const = 0;
    virtual Float32 GetCellWorldSizeZ() const = 0;
    virtual Float32 GetInverseCellWorldSizeX() const = 0;
    virtual Float32 GetInverseCellWorldSizeZ() const = 0;
    virtual bool IsValidCell(Sint32 gridX, Sint32 gridZ) const = 0;
    // Truncated toward zero, neither clamped nor checked.
    virtual void WorldToCell(Float32 wx, Float32 wz, Sint32* gridX, Sint32* gridZ) const = 0;
    // The cell's lower corner, and its centre.
    virtual void CellToWorld(Sint32 gridX, Sint32 gridZ, Float32* wx, Float32* wz) const = 0;
    virtual void CellCenterToWorld(Sint32 gridX, Sint32 gridZ, Float32* wx, Float32* wz) const = 0;
};

// The operations on the elements of one element type.
template <typename T>
class cIVYRZurGridT : public cIVYRZurGrid
{
public:
    using cRow = std::vector<T, cVYRGridAllocator<T>>;
    using cRows = std::vector<cRow, cVYRGridAllocator<cRow>>;

    // The element holding city cell (x, z).
    virtual T GetValue(Sint32 x, Sint32 z) const = 0;
    // The average over city cells x .. x + countX - 1, z .. z + countZ - 1, each grid cell
    // weighing as many city cells as it covers; every sample is truncated to a whole number
    // first. A rectangle inside one grid cell answers that element; an empty one answers 0.
    virtual T GetAverageValue(Sint32 x, Sint32 z, Sint32 countX, Sint32 countZ) const = 0;
    virtual T GetCellValue(Sint32 gridX, Sint32 gridZ) const = 0;
    // The same over grid cells, each counted once and without the one-cell shortcut.
    virtual T GetAverageCellValue(Sint32 gridX, Sint32 gridZ, Sint32 countX,
                                  Sint32 countZ) const = 0;
    // width rows of height elements, [gridX][gridZ]; callers never resize them.
    virtual cRows& GetRows() = 0;
    virtual const cRows& GetRows() const = 0;
    virtual void SetCellValue(Sint32 gridX, Sint32 gridZ, T value) = 0;
    virtual void Fill(T value) = 0;
};

using cIVYRZurGridUint8 = cIVYRZurGridT<Uint8>;
using cIVYRZurGridSint8 = cIVYRZurGridT<Sint8>;
using cIVYRZurGridUint16 = cIVYRZurGridT<Uint16>;
using cIVYRZurGridSint16 = cIVYRZurGridT<Sint16>;
using cIVYRZurGridUint32 = cIVYRZurGridT<Uint32>;
using cIVYRZurGridSint32 = cIVYRZurGridT<Sint32>;
using cIVYRZurGridUint64 = cIVYRZurGridT<Uint64>;
using cIVYRZurGridSint64 = cIVYRZurGridT<Sint64>;
using cIVYRZurGridFloat32 = cIVYRZurGridT<Float32>;
using cIVYRZurGridFloat64 = cIVYRZurGridT<Float64>;
