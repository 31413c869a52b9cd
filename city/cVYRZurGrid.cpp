/*
 * Implements a grid over the city's cells, held as one row per x with the z elements side by side
 * in it, for ten element types. SetCellSize takes the dimensions from the current city, while Read
 * takes them from a stream; both build their rows with MakeRows, which can lay a whole grid into
 * one reference-counted block. City coordinates reach an element through the shift, and grid
 * coordinates index the rows directly without a bounds check. Averages add samples as 64-bit
 * integers modulo 2^64 and divide only at the end.
 */
#include "city/cVYRZurGrid.h"

#include "city/VYRCityGlobals.h"
#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/VYRStreamHelpers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>

namespace
{

// An element type without a specialisation below gets class id 0, so a new type needs its own
// entry here.
template <typename T>
constexpr Uint32 kClassID = 0;
template <>
constexpr Uint32 kClassID<Uint8> = kVYRZurGridUint8CID;
template <>
constexpr Uint32 kClassID<Sint8> = kVYRZurGridSint8CID;
template <>
constexpr Uint32 kClassID<Uint16> = kVYRZurGridUint16CID;
template <>
constexpr Uint32 kClassID<Sint16> = kVYRZurGridSint16CID;
template <>
constexpr Uint32 kClassID<Uint32> = kVYRZurGridUint32CID;
template <>
constexpr Uint32 kClassID<Sint32> = kVYRZurGridSint32CID;
template <>
constexpr Uint32 kClassID<Uint64> = kVYRZurGridUint64CID;
template <>
constexpr Uint32 kClassID<Sint64> = kVYRZurGridSint64CID;
template <>
constexpr Uint32 kClassID<Float32> = kVYRZurGridFloat32CID;
template <>
constexpr Uint32 kClassID<Float64> = kVYRZurGridFloat64CID;

// The stream operation of each element type wider than a byte.
bool _WriteElement(cIKWWriteStream& s, Uint16 v)
{
    return s.WriteUint16(v);
}
bool _WriteElement(cIKWWriteStream& s, Sint16 v)
{
    return s.WriteSint16(v);
}
bool _WriteElement(cIKWWriteStream& s, Uint32 v)
{
    return s.WriteUint32(v);
}
bool _WriteElement(cIKWWriteStream& s, Sint32 v)
{
    return s.WriteSint32(v);
}
bool _WriteElement(cIKWWriteStream& s, Uint64 v)
{
    return s.WriteUint64(v);
}
bool _WriteElement(cIKWWriteStream& s, Sint64 v)
{
    return s.WriteSint64(v);
}
bool _WriteElement(cIKWWriteStream& s, Float32 v)
{
    return s.WriteFloat32(v);
}
bool _WriteElement(cIKWWriteStream& s, Float64 v)
{
    return s.WriteFloat64(v);
}
bool _ReadElement(cIKWReadStream& s, Uint16* v)
{
    return s.ReadUint16(v);
}
bool _ReadElement(cIKWReadStream& s, Sint16* v)
{
    return s.ReadSint16(v);
}
bool _ReadElement(cIKWReadStream& s, Uint32* v)
{
    return s.ReadUint32(v);
}
bool _ReadElement(cIKWReadStream& s, Sint32* v)
{
    return s.ReadSint32(v);
}
bool _ReadElement(cIKWReadStream& s, Uint64* v)
{
    return s.ReadUint64(v);
}
bool _ReadElement(cIKWReadStream& s, Sint64* v)
{
    return s.ReadSint64(v);
}
bool _ReadElement(cIKWReadStream& s, Float32* v)
{
    return s.ReadFloat32(v);
}
bool _ReadElement(cIKWReadStream& s, Float64* v)
{
    return s.ReadFloat64(v);
}

// A row of one-byte elements goes as one run where the stream allows.
template <typename T>
void _WriteRow(cIKWWriteStream& s, const T* values, Uint32 count)
{
    if constexpr (sizeof(T) == 1)
        VYRWriteByteRun(s, values, count);
    else
        for (Uint32 i = 0; i < count; ++i)
            _WriteElement(s, values[i]);
}

// The results of the single reads are dropped here; Read asks the stream whether it failed after
// each row instead.
template <typename T>
void _ReadRow(cIKWReadStream& s, T* values, Uint32 count)
{
    if constexpr (sizeof(T) == 1)
        VYRReadByteRun(s, values, count);
    else
        for (Uint32 i = 0; i < count; ++i)
            _ReadElement(s, values + i);
}

// Toward zero; a value beyond the 64-bit range takes the nearest end and NaN gives 0, so that
// no sample is undefined.
template <typename tFloat>
Sint64 _TruncateToSint64(tFloat value)
{
    // 2^63 is exact in both float types, whereas the largest Sint64 is not and would round up to
    // it. The comparison is strict, so -2^63 itself falls through to the minimum below, which is
    // the same value.
    constexpr tFloat kLimit = static_cast<tFloat>(9223372036854775808.0);
    if (std::fabs(value) < kLimit)
        return static_cast<Sint64>(value);
    // NaN fails every comparison and so ends at 0, while 1e19 gives the maximum.
    return value > 0   ? std::numeric_limits<Sint64>::max()
           : value < 0 ? std::numeric_limits<Sint64>::min()
                       : 0;
}

// A sample as the averages add it; the sum is kept modulo 2^64.
template <typename T>
Uint64 _Sample(T value)
{
    // The step through Sint64 extends the sign: a Sint8 of -1 becomes 2^64 - 1, which adds as -1
    // modulo 2^64.
    if constexpr (std::is_floating_point_v<T>)
        return static_cast<Uint64>(_TruncateToSint64(value));
    else
        return static_cast<Uint64>(static_cast<Sint64>(value));
}

// The samples of a run added one by one modulo 2^64, each truncated with its checks; kept out of
// line so that the usual runs' loop stays small.
template <typename T>
[[gnu::noinline]] Uint64 _SumSamples(const T* at, Sint32 count)
{
    Uint64 sum = 0;
    for (Sint32 k = 0; k < count; ++k)
        sum += _Sample(at[k]);
    return sum;
}

// The bits of a float type's samples, whose top bit is the sign.
template <typename T>
using tSampleBits = std::conditional_t<sizeof(T) == 4, Uint32, Uint64>;
template <typename T>
constexpr tSampleBits<T> _kSignBit = tSampleBits<T>(1) << (sizeof(T) * 8 - 1);

// The whole cells of a rectangle added modulo 2^64. A float rectangle whose samples are all
// numbers below 2^31 in magnitude, the usual one, truncates by the 32-bit conversion, which
// vectorises; any other is added again with every sample's checks.
template <typename T, typename tRows>
Uint64 _SumCells(const tRows& rows, Sint32 x, Sint32 z, Sint32 countX, Sint32 countZ)
{
    if constexpr (std::is_floating_point_v<T>)
    {
        using tBits = tSampleBits<T>;
        // The magnitudes' bit patterns order as the magnitudes do: adding the distance from the
        // limit's pattern to the sign bit sets that bit exactly for the samples beyond.
        constexpr tBits kToSign = _kSignBit<T> - std::bit_cast<tBits>(static_cast<T>(2147483648.0));
        tBits seen = 0;
        // Each addend stays within 2^31 in magnitude, so this signed sum would need about 2^32
        // samples to overflow.
        Sint64 sum = 0;
        for (Sint32 i = x; i < x + countX; ++i)
        {
            const T* at = rows[i].data() + z;
            for (Sint32 k = 0; k < countZ; ++k)
            {
                const tBits bits = std::bit_cast<tBits>(at[k]);
                // For Float32 the limit 2^31 has the pattern 0x4F000000, which makes kToSign
                // 0x31000000. A sample of 1.0, 0x3F800000, gives 0x70800000 with the top bit
                // clear; 2^31 gives exactly 0x80000000. Masking the sign first makes negative
                // samples count by magnitude. Infinities and NaN have larger patterns than the
                // limit, so they are caught too.
                const tBits beyond = (bits & (_kSignBit<T> - 1)) + kToSign;
                seen |= beyond;
                // A sample beyond converts as 0 here, so that no conversion is undefined.
                const tBits keep = ~static_cast<tBits>(
                    static_cast<std::make_signed_t<tBits>>(beyond) >> (sizeof(tBits) * 8 - 1));
                // The signed shift spreads the top bit of beyond over the whole word, so keep is
                // all ones for a usual sample and 0 for one beyond. The conversion drops the
                // fraction as _TruncateToSint64 does, so both passes agree on usual samples.
                sum += static_cast<Sint32>(std::bit_cast<T>(bits & keep));
            }
        }
        // One sample beyond the limit anywhere makes the whole sum useless, as that sample was
        // added as 0.
        if (!(seen & _kSignBit<T>)) [[likely]]
            return static_cast<Uint64>(sum);
        Uint64 checked = 0;
        for (Sint32 i = x; i < x + countX; ++i)
            checked += _SumSamples(rows[i].data() + z, countZ);
        return checked;
    }
    Uint64 sum = 0;
    for (Sint32 i = x; i < x + countX; ++i)
    {
        // Four sums side by side keep the additions from waiting on each other.
        const T* at = rows[i].data() + z;
        // With countZ 10 the lanes take eight elements in two steps and the last two go to
        // part[0]. The order of the additions cannot change the result, since they wrap modulo
        // 2^64.
        Uint64 part[4] = {};
        Sint32 k = 0;
        for (; countZ - k >= 4; k += 4)
            for (Sint32 lane = 0; lane < 4; ++lane)
                part[lane] += static_cast<Uint64>(static_cast<Sint64>(at[k + lane]));
        for (; k < countZ; ++k)
            part[0] += static_cast<Uint64>(static_cast<Sint64>(at[k]));
        sum += part[0] + part[1] + part[2] + part[3];
    }
    return sum;
}

// The base-2 logarithm rounded down: 16 gives 4, 5 gives 2, and 1 or less gives 0. Read compares a
// stored shift with this result, so a change here would make it refuse grids stored earlier.
Sint32 _ShiftOf(Sint32 n)
{
    Sint32 shift = 0;
    for (Sint32 copy = n; copy > 1; copy /= 2)
        ++shift;
    return shift;
}

// The block's header keeps a line of its own, so that the rows start on lines.
constexpr std::size_t kRowBlockLine = 64;

} // namespace

// The distance between the starts of two rows. From 64 bytes on it rounds up to whole lines, so
// 100 gives 128. Shorter rows take the next power of two, so 20 gives 32; such strides divide 64,
// which keeps a short row from crossing a line. Zero bytes still give 1. MakeRows sizes the block
// with this and VYRTakeGridRow advances by it, so the two must keep sharing it.
std::size_t VYRGridRowStride(std::size_t bytes)
{
    if (bytes >= kRowBlockLine)
        return (bytes + kRowBlockLine - 1) & ~(kRowBlockLine - 1);
    return std::bit_ceil(bytes);
}

// Returns a block with one reference, which belongs to the caller, or null when the size would
// overflow or no memory is available.
sVYRGridRowBlock* VYRMakeGridRowBlock(std::size_t bytes)
{
    if (bytes > std::numeric_limits<std::size_t>::max() - kRowBlockLine)
        return nullptr;
    auto* start = static_cast<unsigned char*>(
        ::operator new (kRowBlockLine + bytes, std::align_val_t{kRowBlockLine}, std::nothrow));
    if (!start)
        return nullptr;
    return new (start) sVYRGridRowBlock{1, start + kRowBlockLine, start + kRowBlockLine + bytes};
}

void VYRRetainGridRowBlock(sVYRGridRowBlock* block)
{
    if (block)
        PXAtomicAdd(&block->refs, 1);
}

// The alignment given here must equal the one the block was allocated with, as aligned operator
// new requires.
void VYRReleaseGridRowBlock(sVYRGridRowBlock* block)
{
    if (block && PXAtomicAdd(&block->refs, -1) == 0)
        ::operator delete (static_cast<void*>(block), std::align_val_t{kRowBlockLine});
}

// Hands out the next row by moving next forward, or returns null when the rest is too short. Space
// taken is not given back singly; it goes with the whole block. The pointer moves by a plain
// write, so two takes from one block must not overlap.
void* VYRTakeGridRow(sVYRGridRowBlock& block, std::size_t bytes)
{
    const std::size_t stride = VYRGridRowStride(bytes);
    // Aligned as the rows made with the block are, which the block's size allows for.
    const std::size_t align = std::max<std::size_t>(std::min(stride, kRowBlockLine), 1);
    // Rounds up to the alignment: a 20-byte row has a stride and alignment of 32, a 100-byte row a
    // stride of 128 but an alignment of 64. Rows of one size follow each other without gaps.
    const auto at = (reinterpret_cast<std::uintptr_t>(block.next) + align - 1) & ~(align - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(block.end);
    // Testing at against end first keeps the unsigned difference from wrapping.
    if (at > end || stride > end - at)
        return nullptr;
    block.next = reinterpret_cast<unsigned char*>(at + stride);
    return reinterpret_cast<void*>(at);
}

// Tells whether an address belongs to the row space, leaving out the header and the end itself.
// Integers are compared because ordering pointers into unrelated objects is unspecified. A null
// block contains nothing.
bool VYRIsInGridRowBlock(const sVYRGridRowBlock* block, const void* at)
{
    const auto address = reinterpret_cast<std::uintptr_t>(at);
    return block && address >= reinterpret_cast<std::uintptr_t>(block) + kRowBlockLine &&
           address < reinterpret_cast<std::uintptr_t>(block->end);
}

// The cell size starts at 0, so the first valid SetCellSize gets past its test for an unchanged
// size and sizes the grid.
template <typename T>
cVYRZurGrid<T>::cVYRZurGrid(Uint32) : mClassID(kClassID<T>)
{
}

// Returns null when memory runs out.
template <typename T>
cIKWUnknown* cVYRZurGrid<T>::Create()
{
    return static_cast<cIVYRZurGrid*>(new (std::nothrow) cVYRZurGrid<T>());
}

// Each pointer is cast to the interface asked for before it is stored, since a base can lie at its
// own offset in the object and the void pointer loses its type. Success adds a reference the
// caller must release; an unknown id leaves out untouched.
template <typename T>
bool cVYRZurGrid<T>::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kVYRZurGridIID)
        *out = static_cast<cIVYRZurGrid*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

template <typename T>
Uint32 cVYRZurGrid<T>::Release()
{
    // A count of 0 also leads to destruction, so a grid fresh from Create can be dropped with a
    // single Release.
    if (mRefCount > 1)
        return --mRefCount;
    Shutdown();
    delete this;
    return 0;
}

// Only sets the flag; the rows come from SetCellSize or Read, and Shutdown leaves them in place.
template <typename T>
bool cVYRZurGrid<T>::Init()
{
    mbInitialized = true;
    return true;
}

template <typename T>
bool cVYRZurGrid<T>::Shutdown()
{
    mbInitialized = false;
    return true;
}

// Sizes the grid for elements of n city cells a side, keeping what overlaps. In a city of 256 by
// 256 cells of 16 units, n = 4 gives shift 2, 64 by 64 elements and a cell world size of 64. A
// refused or unchanged n leaves everything as it is, and the city is then not consulted.
template <typename T>
void cVYRZurGrid<T>::SetCellSize(Sint32 n)
{
    if (n < 1)
    {
        KWLogError("Error: cVYRZurGrid::SetCellSize : Refused cell size (%08x)\n",
                   static_cast<Uint32>(n));
        return;
    }
    if (n == mCellSize)
        return;
    mCellSize = n;
    mShift = _ShiftOf(n);
    // Without a city the grid is empty, with the cells of the standard size.
    const cIVYRCity* city = VYRGetCity();
    mWidth = (city ? city->GetCellCountX() : 0) >> mShift;
    mHeight = (city ? city->GetCellCountZ() : 0) >> mShift;
    mCellWorldSize[0] = (city ? city->GetCellSizeX() : 16.0f) * n;
    mCellWorldSize[1] = (city ? city->GetCellSizeZ() : 16.0f) * n;
    mInverseCellWorldSize[0] = 1.0f / mCellWorldSize[0];
    mInverseCellWorldSize[1] = 1.0f / mCellWorldSize[1];
    const size_t width = static_cast<size_t>(std::max(mWidth, 0));
    const size_t height = static_cast<size_t>(std::max(mHeight, 0));
    // Rows that already have the right shape keep their storage and values.
    if (mRows.size() == width &&
        std::all_of(mRows.begin(), mRows.end(),
                    [height](const cRow& row) { return row.size() == height; }))
        return;
    // Values are carried over by grid index, not by world position; elements outside the old shape
    // start at zero.
    cRows rows = MakeRows(mWidth, mHeight);
    for (size_t x = 0; x < std::min(width, mRows.size()); ++x)
        std::copy_n(mRows[x].begin(), std::min(height, mRows[x].size()), rows[x].begin());
    // The list of rows stays where it is unless it grows, as callers may hold it.
    mRows.resize(width);
    std::move(rows.begin(), rows.end(), mRows.begin());
}

template <typename T>
typename cVYRZurGrid<T>::cRows cVYRZurGrid<T>::MakeRows(Sint32 width, Sint32 height,
                                                        PXBlockSource source)
{
    const size_t count = static_cast<size_t>(std::max(width, 0));
    const size_t depth = static_cast<size_t>(std::max(height, 0));
    // Uses the stride VYRTakeGridRow advances by, so the block fits all rows exactly: 100 rows of
    // 100 Sint16 need 200 bytes each, take 256, and make 25600 in all.
    const size_t bytes = count * VYRGridRowStride(depth * sizeof(T));
    sVYRGridRowBlock* block =
        source == PXBlockSource::kPooled && bytes > 0 ? VYRMakeGridRowBlock(bytes) : nullptr;
    const cVYRGridAllocator<T> allocator(block);
    // Drops the creator's reference, so the allocator must hold its own by now for the block to
    // outlive this line. A null block, from the heap source, an empty grid or a failed allocation,
    // passes through harmlessly.
    VYRReleaseGridRowBlock(block);
    cRows rows;
    rows.reserve(count);
    for (size_t x = 0; x < count; ++x)
        rows.emplace_back(depth, T{}, allocator);
    return rows;
}

template <typename T>
bool cVYRZurGrid<T>::IsValidCell(Sint32 gridX, Sint32 gridZ) const
{
    // The unsigned casts fold both bounds into one test: -1 becomes 0xffffffff, which is not below
    // any width.
    return static_cast<Uint32>(gridX) < static_cast<Uint32>(mWidth) &&
           static_cast<Uint32>(gridZ) < static_cast<Uint32>(mHeight);
}

// The conversion truncates toward zero and checks no bounds: with 16-unit cells 40 gives 2, and -5
// gives 0 rather than -1.
template <typename T>
void cVYRZurGrid<T>::WorldToCell(Float32 wx, Float32 wz, Sint32* gridX, Sint32* gridZ) const
{
    *gridX = static_cast<Sint32>(wx * mInverseCellWorldSize[0]);
    *gridZ = static_cast<Sint32>(wz * mInverseCellWorldSize[1]);
}

template <typename T>
void cVYRZurGrid<T>::CellToWorld(Sint32 gridX, Sint32 gridZ, Float32* wx, Float32* wz) const
{
    *wx = gridX * mCellWorldSize[0];
    *wz = gridZ * mCellWorldSize[1];
}

// For cell 3 of 16 units this gives 56, where CellToWorld gives the corner, 48.
template <typename T>
void cVYRZurGrid<T>::CellCenterToWorld(Sint32 gridX, Sint32 gridZ, Float32* wx, Float32* wz) const
{
    *wx = (gridX + 0.5f) * mCellWorldSize[0];
    *wz = (gridZ + 0.5f) * mCellWorldSize[1];
}

// Takes city cells, which must lie inside the grid; an empty rectangle gives 0.
template <typename T>
T cVYRZurGrid<T>::GetAverageValue(Sint32 x, Sint32 z, Sint32 countX, Sint32 countZ) const
{
    if (countX <= 0 || countZ <= 0)
        return 0;
    // A rectangle within one element needs no sum: at shift 2, x = 4 with countX = 4 covers cells
    // 4 to 7, all element 1. The element is returned as stored, so a float keeps its fraction
    // here, which the sampling in _Average drops.
    if (x >> mShift == (x + countX - 1) >> mShift && z >> mShift == (z + countZ - 1) >> mShift)
        return mRows[x >> mShift][z >> mShift];
    return _Average(x, z, countX, countZ, mShift);
}

// Takes grid cells, hence the shift of 0.
template <typename T>
T cVYRZurGrid<T>::GetAverageCellValue(Sint32 gridX, Sint32 gridZ, Sint32 countX,
                                      Sint32 countZ) const
{
    return _Average(gridX, gridZ, countX, countZ, 0);
}

template <typename T>
T cVYRZurGrid<T>::_Average(Sint32 x, Sint32 z, Sint32 countX, Sint32 countZ, Sint32 shift) const
{
    if (countX <= 0 || countZ <= 0)
        return 0;
    Uint64 sum = 0;
    // At shift 0 the elements of a row are adjacent and can be added as runs. Otherwise each city
    // cell looks up its element, so an element weighs by the cells it covers.
    if (shift == 0)
        sum = _SumCells<T>(mRows, x, z, countX, countZ);
    else
        for (Sint32 i = x; i < x + countX; ++i)
        {
            const T* row = mRows[i >> shift].data();
            for (Sint32 j = z; j < z + countZ; ++j)
                sum += _Sample(row[j >> shift]);
        }
    // Reading the sum as signed restores a negative total, and widening countX first keeps the
    // product from overflowing 32 bits.
    const Float64 quotient = static_cast<Float64>(static_cast<Sint64>(sum)) /
                             static_cast<Float64>(static_cast<Sint64>(countX) * countZ);
    // Samples 1, 2, 2 and 2 average to 1.75, which a float grid returns and an integer grid cuts
    // to 1.
    if constexpr (std::is_floating_point_v<T>)
        return static_cast<T>(quotient);
    else
        return static_cast<T>(_TruncateToSint64(quotient));
}

template <typename T>
void cVYRZurGrid<T>::Fill(T value)
{
    for (cRow& row : mRows)
        std::fill(row.begin(), row.end(), value);
}

// The order of the fields is the stored format and must match Read. Row lengths are not stored:
// Read expects mHeight elements in each of mWidth rows.
template <typename T>
bool cVYRZurGrid<T>::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    VYRWriteBool(stream, mbInitialized);
    stream.WriteUint32(mClassID);
    stream.WriteUint32(mGridID);
    for (Sint32 value : {mCellSize, mShift, mWidth, mHeight})
        stream.WriteSint32(value);
    for (Float32 value :
         {mCellWorldSize[0], mCellWorldSize[1], mInverseCellWorldSize[0], mInverseCellWorldSize[1]})
        stream.WriteFloat32(value);
    for (const cRow& row : mRows)
        _WriteRow(stream, row.data(), static_cast<Uint32>(row.size()));
    return true;
}

// Gathers everything in locals and assigns the members only after the last row has arrived, which
// is what keeps the grid unchanged on a refusal.
template <typename T>
bool cVYRZurGrid<T>::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kVersion)
        return false;
    bool initialized = false;
    Uint32 ids[2] = {};
    Sint32 sizes[4] = {};
    Float32 world[4] = {};
    VYRReadBool(stream, initialized);
    // Single results are not tested; the locals start at zero and the IsFailed test below covers
    // all these reads.
    for (Uint32& value : ids)
        stream.ReadUint32(&value);
    for (Sint32& value : sizes)
        stream.ReadSint32(&value);
    for (Float32& value : world)
        stream.ReadFloat32(&value);
    const auto [n, shift, width, height] = sizes;
    // The stored dimensions size the storage, so they must agree with each other and with
    // what the stream still holds. A grid without cells has neither rows nor columns: rows of
    // no cells would cost a row each while the stream holds nothing for them.
    Uint64 left = 0;
    // Both factors are below 2^31, so the product fits 64 bits, and negative ones never reach the
    // unsigned cast.
    const Uint64 cells = width >= 0 && height >= 0 ? static_cast<Uint64>(width) * height : 0;
    // Element lookup relies on the shift matching the cell size: n = 4 passes with shift 2 and is
    // refused with 3. The cell limit comes before the byte comparison, so cells * sizeof(T) cannot
    // overflow. Where the stream cannot tell its remaining bytes, the limit alone bounds the
    // allocation.
    const bool sound = !stream.IsFailed() && n >= 1 && shift == _ShiftOf(n) && width >= 0 &&
                       height >= 0 && (width == 0) == (height == 0) &&
                       static_cast<Uint64>(width) <= kMaxCells &&
                       static_cast<Uint64>(height) <= kMaxCells && cells <= kMaxCells &&
                       (!VYRGetBytesLeft(stream, left) || cells * sizeof(T) <= left);
    if (!sound)
    {
        KWLogError("Error: cVYRZurGrid::Read : Refused stored dimensions (%08x)\n",
                   static_cast<Uint32>(cells));
        return false;
    }
    cRows rows = MakeRows(width, height);
    for (cRow& row : rows)
    {
        _ReadRow(stream, row.data(), static_cast<Uint32>(height));
        // Stops at the first short row; the rows read so far are released with the local list.
        if (stream.IsFailed())
            return false;
    }
    // The reference count is left out, as it belongs to the live object and not to the stored
    // state.
    mbInitialized = initialized;
    mClassID = ids[0];
    mGridID = ids[1];
    mCellSize = n;
    mShift = shift;
    mWidth = width;
    mHeight = height;
    mCellWorldSize[0] = world[0];
    mCellWorldSize[1] = world[1];
    mInverseCellWorldSize[0] = world[2];
    mInverseCellWorldSize[1] = world[3];
    mRows = std::move(rows);
    return true;
}

// The member definitions exist only in this source, so a grid of a type not listed here would not
// link. A new type also needs a kClassID and, if wider than a byte, its own _WriteElement and
// _ReadElement.
template class cVYRZurGrid<Uint8>;
template class cVYRZurGrid<Sint8>;
template class cVYRZurGrid<Uint16>;
template class cVYRZurGrid<Sint16>;
template class cVYRZurGrid<Uint32>;
template class cVYRZurGrid<Sint32>;
template class cVYRZurGrid<Uint64>;
template class cVYRZurGrid<Sint64>;
template class cVYRZurGrid<Float32>;
template class cVYRZurGrid<Float64>;
