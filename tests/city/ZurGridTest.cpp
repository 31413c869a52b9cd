/*
 * Checks the templated cell grid: how the cell size fixes its dimensions, how its rows share
 * memory, how it maps and averages coordinates, and how it is stored. SetUp makes a city of 64
 * cells a side first, because Grid() takes its dimensions from the city. Two streams over byte
 * vectors give the plain stored form, which is compared with what a save file's record holds and
 * is damaged on purpose to test reading. A grid must be left as it was when a read into it fails.
 */
#include "city/cVYRZurGrid.h"
#include "framework/cKWReadStreamBase.h"
#include "framework/cKWWriteStreamBase.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWReadRecord.h"
#include "resdb/cIKWWriteRecord.h"
#include "resdb/cKWDBSegmentSaveFile.h"
#include "tests/city/CityFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

namespace
{

// A stream over a byte vector, for the grids' stored form.
class cGridBytesWriteStream : public cKWWriteStreamBase
{
public:
    bool WriteBytes(const void* data, Uint32 size) override
    {
        const auto* bytes = static_cast<const Uint8*>(data);
        // The local pointer hides the member of the same name, hence the this->.
        this->bytes.insert(this->bytes.end(), bytes, bytes + size);
        return true;
    }
    bool Flush() override { return true; }
    std::vector<Uint8> bytes;
};

class cGridBytesReadStream : public cKWReadStreamBase
{
public:
    explicit cGridBytesReadStream(std::vector<Uint8> bytes) : mBytes(std::move(bytes)) {}
    bool ReadBytes(void* data, Uint32 size) override
    {
        // mAt never passes the end, so the subtraction cannot wrap, while mAt + size might. Once a
        // read has failed, all later ones fail too, even if they would fit.
        if (mbFailed || size > mBytes.size() - mAt)
        {
            mbFailed = true;
            return false;
        }
        std::memcpy(data, mBytes.data() + mAt, size);
        mAt += size;
        return true;
    }
    bool Skip(Uint32 size) override
    {
        // Reading into a scratch buffer gives a skip the same bounds check and failure state as a
        // read.
        std::vector<Uint8> scratch(size);
        return ReadBytes(scratch.data(), size);
    }

private:
    std::vector<Uint8> mBytes;
    size_t mAt = 0;
};

// Makes a ready grid with n city cells to a side of each grid cell. Init comes first, and
// SetCellSize then gives the rows their final dimensions.
template <typename T>
cKWRefPtr<cVYRZurGrid<T>> Grid(Sint32 n)
{
    cKWRefPtr<cVYRZurGrid<T>> grid(new cVYRZurGrid<T>(kVYRZurGridFamilyID));
    grid->Init();
    grid->SetCellSize(n);
    return grid;
}

// The grid written into a record of a save file and read back from it.
template <typename T>
void CheckRecordForm(const std::string& path)
{
    cKWRefPtr<cVYRZurGrid<T>> grid = Grid<T>(4);
    // The values run -100, -63, -26, 11 and so on, cut to the cell type, so neighbours differ and
    // wide cells use more than one byte.
    Sint32 value = 0;
    for (Sint32 x = 0; x < grid->GetWidth(); ++x)
        for (Sint32 z = 0; z < grid->GetHeight(); ++z)
            grid->SetCellValue(x, z, static_cast<T>(value++ * 37 - 100));
    // The save file keeps integers least significant byte first.
    cGridBytesWriteStream plain;
    // The stream writes the most significant byte first unless told to swap.
    plain.SetSwapBytes(true);
    grid->Write(plain);

    cKWRefPtr<cKWDBSegmentSaveFile> segment(new cKWDBSegmentSaveFile());
    segment->InitDefault();
    segment->SetPath(cPXString(path));
    ASSERT_TRUE(segment->Open(false, true));
    const cKWPersistResourceKey key(0x7e5d0001, 0x7e5d0002, 1);
    cKWRefPtr<cIKWWriteRecord> written;
    ASSERT_TRUE(segment->OpenWriteRecord(&key, written.AsOutParam(), true));
    grid->Write(*written);
    EXPECT_FALSE(written->IsFailed());
    // The record has to be closed before it can be opened for reading.
    EXPECT_TRUE(segment->CloseWriteRecord(written));

    cKWRefPtr<cIKWReadRecord> read;
    ASSERT_TRUE(segment->OpenReadRecord(&key, read.AsOutParam()));
    // Taking the size from the record itself means that surplus bytes in it would show in the
    // comparison.
    std::vector<Uint8> stored(read->GetTypedRecord()->GetSize());
    ASSERT_TRUE(read->ReadBytes(stored.data(), static_cast<Uint32>(stored.size())));
    EXPECT_EQ(stored, plain.bytes);
    // The raw read used up the record, so the grid has to start again from its beginning.
    read->GetTypedRecord()->Seek(0);
    // Made without a family, Init or cell size: Read has to supply everything.
    cKWRefPtr<cVYRZurGrid<T>> back(new cVYRZurGrid<T>());
    EXPECT_TRUE(back->Read(*read));
    EXPECT_EQ(back->GetRows(), grid->GetRows());
    EXPECT_TRUE(segment->CloseReadRecord(read));
    EXPECT_TRUE(segment->Close());
}

} // namespace

class ZurGrid : public cCityTest
{
protected:
    void SetUp() override
    {
        cCityTest::SetUp();
        // The city must exist before a test makes its first grid.
        MakeCity(64);
    }
};

TEST_F(ZurGrid, CellSizeSetsShiftDimensionsAndWorldSizes)
{
    // The shift is the base 2 logarithm of n rounded down, the width is 64 >> shift, and the world
    // size is 16 * n. So n = 3 has shift 1 and 32 cells as n = 2 does, but 48 world units to a
    // cell instead of 32.
    struct sCase
    {
        Sint32 n;
        Sint32 shift;
        Sint32 cells;
        Float32 world;
    } cases[] = {{1, 0, 64, 16}, {2, 1, 32, 32}, {3, 1, 32, 48}, {4, 2, 16, 64}, {8, 3, 8, 128}};
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRZurGridUint8> grid = Grid<Uint8>(c.n);
        EXPECT_EQ(grid->GetCellSizeShift(), c.shift) << c.n;
        EXPECT_EQ(grid->GetWidth(), c.cells) << c.n;
        EXPECT_EQ(grid->GetHeight(), c.cells) << c.n;
        EXPECT_EQ(grid->GetRows().size(), size_t(c.cells));
        EXPECT_EQ(grid->GetRows()[0].size(), size_t(c.cells));
        EXPECT_FLOAT_EQ(grid->GetCellWorldSizeX(), c.world) << c.n;
        EXPECT_FLOAT_EQ(grid->GetInverseCellWorldSizeZ(), 1 / c.world) << c.n;
    }

    cKWRefPtr<cVYRZurGridSint16> grid = Grid<Sint16>(4);
    grid->Fill(-7);
    grid->SetCellValue(3, 5, 11);
    grid->SetCellSize(4);
    EXPECT_EQ(grid->GetCellValue(3, 5), 11) << "the same size keeps everything";
    // The grid grows from 16 to 32 cells a side. Values stay at their indices and are not
    // resampled, so (3, 5) now covers another part of the city.
    grid->SetCellSize(2);
    EXPECT_EQ(grid->GetWidth(), 32);
    EXPECT_EQ(grid->GetCellValue(3, 5), 11) << "kept indices keep their values";
    EXPECT_EQ(grid->GetCellValue(20, 20), 0) << "new elements are 0";
    // GetValue takes city cells: 7 >> 1 is 3 and 11 >> 1 is 5, the cell set above.
    EXPECT_EQ(grid->GetValue(7, 11), 11);

    // Refusing a size writes to the error stream, which is captured to keep the test's output
    // readable.
    testing::internal::CaptureStderr();
    for (Sint32 bad : {0, -4})
        grid->SetCellSize(bad);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(grid->GetCellSize(), 2) << "sizes below 1 are refused";
}

// Rows that share a block: each starts where the one before ends its room, aligned as that
// room is, and holds zeros.
template <typename T>
void CheckSharedRows(Sint32 width, Sint32 height, size_t stride)
{
    const auto rows = cVYRZurGrid<T>::MakeRows(width, height, PXBlockSource::kPooled);
    // There is one row for each x, and z runs along it.
    ASSERT_EQ(rows.size(), size_t(width));
    for (size_t x = 0; x < rows.size(); ++x)
    {
        ASSERT_EQ(rows[x].size(), size_t(height)) << x;
        EXPECT_TRUE(std::all_of(rows[x].begin(), rows[x].end(), [](T v) { return v == T{}; }));
        // Room beyond 64 bytes is still aligned to 64 only, hence the smaller of the two.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(rows[x].data()) % std::min<size_t>(stride, 64),
                  0u)
            << x;
        if (x > 0)
            EXPECT_EQ(reinterpret_cast<const Uint8*>(rows[x].data()) -
                          reinterpret_cast<const Uint8*>(rows[x - 1].data()),
                      std::ptrdiff_t(stride))
                << height << " " << x;
    }
}

TEST_F(ZurGrid, RowsOfAGridShareOneBlockInWholeLines)
{
    // The last number is the distance between rows in bytes. Three one-byte cells take 4, five
    // cells of 8 bytes are 40 and take 64, and nine of them are 72 and take 128.
    CheckSharedRows<Uint8>(4, 1, 1);
    CheckSharedRows<Uint8>(4, 3, 4);
    CheckSharedRows<Uint8>(4, 16, 16);
    CheckSharedRows<Uint8>(4, 64, 64);
    CheckSharedRows<Uint8>(4, 100, 128);
    CheckSharedRows<Sint16>(8, 128, 256);
    CheckSharedRows<Uint64>(3, 5, 64);
    CheckSharedRows<Float64>(3, 9, 128);
    // No width gives an empty list, while no height still gives a row for each x, each of them
    // empty.
    EXPECT_TRUE(cVYRZurGridUint8::MakeRows(0, 8, PXBlockSource::kPooled).empty());
    const auto flat = cVYRZurGridUint8::MakeRows(3, 0, PXBlockSource::kPooled);
    EXPECT_EQ(flat.size(), 3u);
    EXPECT_TRUE(flat[2].empty());
}

// Rows of a block keep their values through what callers may do with them, and the block lives
// while any row needs it (a sanitiser sees a row used after its block went).
TEST_F(ZurGrid, SharedRowsOutliveTheirListAndMoveOutWhenTheyGrow)
{
    using cRow = cVYRZurGridSint16::cRow;
    using cRows = cVYRZurGridSint16::cRows;
    // Every value tells its origin: cell z of row x holds base + 100 * x + z, so a row that ends
    // up in the wrong place can be recognised.
    const auto fill = [](cRows& rows, Sint16 base)
    {
        for (size_t x = 0; x < rows.size(); ++x)
            for (size_t z = 0; z < rows[x].size(); ++z)
                rows[x][z] = static_cast<Sint16>(base + x * 100 + z);
    };
    cRow kept;
    cRow copy;
    cRow grown;
    // A second block, so that the swap below exchanges rows between two of them.
    cRows other = cVYRZurGridSint16::MakeRows(2, 4, PXBlockSource::kPooled);
    fill(other, 5000);
    {
        // This list dies at the end of the inner scope, and the rows taken from it must not die
        // with it.
        cRows rows = cVYRZurGridSint16::MakeRows(3, 4, PXBlockSource::kPooled);
        fill(rows, 0);
        // A moved row keeps its memory in the shared block and so has to keep the block alive.
        kept = std::move(rows[0]);
        copy = rows[1];
        // Writes to the copy only. The original goes into other[0] below and must still begin with
        // 100.
        copy[0] = -1;
        // The row has no spare room inside the block, so growing moves it to memory of its own
        // with its four values.
        rows[2].push_back(77);
        grown = std::move(rows[2]);
        // After the swap each list holds a row of the other's block, and the one now in rows is
        // released with the inner scope.
        std::swap(rows[1], other[0]);
        // A row of the heap put in place of one of the block.
        other[1] = cRow{9, 8, 7, 6};
    }
    EXPECT_EQ(kept, (cRow{0, 1, 2, 3}));
    EXPECT_EQ(copy, (cRow{-1, 101, 102, 103}));
    EXPECT_EQ(grown, (cRow{200, 201, 202, 203, 77}));
    EXPECT_EQ(other[0], (cRow{100, 101, 102, 103})) << "a swapped row keeps its block";
    EXPECT_EQ(other[1], (cRow{9, 8, 7, 6}));
    // The row grows after its list has gone, which reads the old values from the block once more.
    kept.push_back(4);
    EXPECT_EQ(kept.size(), 5u);
    other.clear();
    // The row left the block when it grew, so clearing the other list cannot touch it.
    EXPECT_EQ(kept[4], 4);
}

TEST_F(ZurGrid, ANewCellSizeKeepsTheListOfRowsUnlessItGrows)
{
    cKWRefPtr<cVYRZurGridSint16> grid = Grid<Sint16>(2);
    grid->SetCellValue(3, 5, 11);
    const cVYRZurGridSint16::cRow* list = grid->GetRows().data();
    const Sint16* row = grid->GetRows()[3].data();
    // Sizes 2 and 3 share shift 1 and therefore 32 cells a side. Nothing needs reallocating, and
    // only the world size changes.
    grid->SetCellSize(3);
    EXPECT_EQ(grid->GetRows().data(), list) << "the same dimensions keep the storage";
    EXPECT_EQ(grid->GetRows()[3].data(), row);
    // Going from 32 rows to 8 shortens the list in place, so its address stays. Cell (3, 5) lies
    // inside the smaller grid and survives.
    grid->SetCellSize(8);
    EXPECT_EQ(grid->GetWidth(), 8);
    EXPECT_EQ(grid->GetRows().data(), list);
    EXPECT_EQ(grid->GetRows()[7].size(), 8u);
    EXPECT_EQ(grid->GetCellValue(3, 5), 11);
}

TEST_F(ZurGrid, WorldAndCellCoordinates)
{
    cKWRefPtr<cVYRZurGridFloat32> grid = Grid<Float32>(4);
    Sint32 x = 9, z = 9;
    // A cell is 4 * 16 = 64 units wide and the division truncates toward zero: -1 / 64 gives 0
    // where rounding down would give -1. Points less than one cell outside the edge therefore land
    // in cell 0.
    grid->WorldToCell(-1.0f, 5.0f, &x, &z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(0, 0));
    // -70 / 64 is about -1.09 and truncates to -1, not -2.
    grid->WorldToCell(-70.0f, 0.0f, &x, &z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(-1, 0));
    // WorldToCell does not clamp, so callers have to check the cell it gives. Valid indices run
    // from 0 to 15 here.
    EXPECT_FALSE(grid->IsValidCell(-1, 0));
    EXPECT_FALSE(grid->IsValidCell(16, 0));
    EXPECT_TRUE(grid->IsValidCell(15, 15));
    Float32 wx = 0, wz = 0;
    grid->CellToWorld(1, 2, &wx, &wz);
    EXPECT_EQ(std::make_pair(wx, wz), std::make_pair(64.0f, 128.0f));
    // The centre is half a cell, 32 units, further than the corner on both axes.
    grid->CellCenterToWorld(1, 2, &wx, &wz);
    EXPECT_EQ(std::make_pair(wx, wz), std::make_pair(96.0f, 160.0f));
}

TEST_F(ZurGrid, AveragesAddTheirSamplesByVariant)
{
    {
        cKWRefPtr<cVYRZurGridSint8> grid = Grid<Sint8>(1);
        grid->SetCellValue(0, 0, -3);
        // The samples are -3 and 0, and -3 / 2 is -1.5, which becomes -1.
        EXPECT_EQ(grid->GetAverageValue(0, 0, 2, 1), -1) << "truncated toward zero";
    }
    {
        cKWRefPtr<cVYRZurGridUint8> grid = Grid<Uint8>(2);
        grid->SetCellValue(0, 0, 10); // a
        grid->SetCellValue(1, 0, 40); // b
        // GetAverageValue counts in city cells: 0 and 1 fall into the first grid cell and 2 into
        // the second, so (10 + 10 + 40) / 3 = 20. GetAverageCellValue below counts grid cells, (10
        // + 40) / 2 = 25.
        EXPECT_EQ(grid->GetAverageValue(0, 0, 3, 1), 20) << "(a + a + b) / 3";
        EXPECT_EQ(grid->GetAverageCellValue(0, 0, 2, 1), 25);
    }
    {
        cKWRefPtr<cVYRZurGridUint64> grid = Grid<Uint64>(1);
        grid->SetCellValue(0, 0, 0x8000000000000000ull);
        // Even unsigned cells are summed as signed 64-bit numbers: -2^63 / 2 is -2^62, whose bits
        // are 0xC000000000000000.
        EXPECT_EQ(grid->GetAverageValue(0, 0, 2, 1), 0xC000000000000000ull);
    }
    {
        cKWRefPtr<cVYRZurGridFloat32> grid = Grid<Float32>(2);
        grid->SetCellValue(0, 0, 0.5f);
        grid->SetCellValue(1, 0, 1.5f);
        // Each sample is truncated to an integer before it is added, so 0.5 counts as 0 and 1.5 as
        // 1, and 2 / 4 gives 0.5.
        EXPECT_FLOAT_EQ(grid->GetAverageValue(0, 0, 4, 1), 0.5f) << "samples 0, 0, 1, 1";
        grid->SetCellValue(2, 2, 2.75f);
        // City cells 4 and 5 both lie in grid cell 2 on each axis, so the value is returned whole,
        // fraction included. Asked for by grid cell, the same value goes through the truncating
        // sum and gives 2.
        EXPECT_FLOAT_EQ(grid->GetAverageValue(4, 4, 2, 2), 2.75f) << "inside one grid cell";
        EXPECT_FLOAT_EQ(grid->GetAverageCellValue(2, 2, 1, 1), 2.0f) << "no shortcut";
        // Samples that are no number or beyond 64 bits have a defined truncation.
        grid->SetCellValue(0, 0, std::numeric_limits<Float32>::quiet_NaN());
        grid->SetCellValue(1, 0, 4.0f);
        // A NaN sample counts as 0, so (0 + 4) / 2 = 2.
        EXPECT_FLOAT_EQ(grid->GetAverageCellValue(0, 0, 2, 1), 2.0f);
        grid->SetCellValue(0, 0, 1e30f);
        grid->SetCellValue(1, 0, 0);
        // 1e30 is held at the largest signed 64-bit value before it is halved.
        EXPECT_FLOAT_EQ(grid->GetAverageCellValue(0, 0, 2, 1), 9223372036854775807.0f / 2);
        // Empty rectangles answer 0.
        EXPECT_EQ(grid->GetAverageValue(0, 0, 0, 3), 0);
        EXPECT_EQ(grid->GetAverageCellValue(0, 0, 2, -1), 0);
    }
    // Long runs of whole cells take the quick sum unless a sample needs its checks.
    const auto checkLongRuns = []<typename T>(cKWRefPtr<cVYRZurGrid<T>> grid)
    {
        for (Sint32 z = 0; z < 9; ++z)
            grid->SetCellValue(1, z, static_cast<T>(z + 0.75));
        // Truncation leaves 0 to 8, which add up to 36. Keeping the fractions would give 4.75
        // instead of 4.
        EXPECT_DOUBLE_EQ(grid->GetAverageCellValue(1, 0, 1, 9), T(36.0 / 9));
        grid->SetCellValue(1, 3, std::numeric_limits<T>::quiet_NaN());
        grid->SetCellValue(1, 6, T(-1e30));
        grid->SetCellValue(1, 7, std::numeric_limits<T>::infinity());
        // The sum wraps modulo 2^64: -2^63 + (2^63 - 1) + 0 + 1 + 2 + 4 + 5 + 8 = 19.
        EXPECT_DOUBLE_EQ(grid->GetAverageCellValue(1, 0, 1, 9), T(19.0 / 9));
        grid->SetCellValue(0, 5, T(-1e20));
        // -1e20 is held at -2^63, first as a lone sample and then in a run of eight whose other
        // cells are 0.
        EXPECT_DOUBLE_EQ(grid->GetAverageCellValue(0, 5, 1, 1), T(-9223372036854775808.0));
        EXPECT_DOUBLE_EQ(grid->GetAverageCellValue(0, 0, 1, 8), T(-9223372036854775808.0 / 8));
        // Beyond 32 bits but within 64, a sample keeps its whole value.
        for (Sint32 z = 0; z < 8; ++z)
            grid->SetCellValue(2, z, T(3e9));
        // 3e9 does not fit a signed 32-bit integer, so a quick sum that narrowed its samples would
        // fail here.
        EXPECT_DOUBLE_EQ(grid->GetAverageCellValue(2, 0, 1, 8), T(3e9));
    };
    checkLongRuns(Grid<Float32>(1));
    checkLongRuns(Grid<Float64>(1));
}

TEST_F(ZurGrid, WritesAndReadsItsStoredForm)
{
    cKWRefPtr<cVYRZurGridSint32> grid = Grid<Sint32>(8);
    grid->SetGridID(0x1234);
    // x * 100 - z differs in every cell and is negative in part, so swapped axes or a lost sign
    // would show.
    for (Sint32 x = 0; x < 8; ++x)
        for (Sint32 z = 0; z < 8; ++z)
            grid->SetCellValue(x, z, x * 100 - z);
    cGridBytesWriteStream out;
    EXPECT_TRUE(grid->Write(out));
    // Two bytes of version and one initialised flag, then ten fields of 4 bytes: class id, grid
    // id, cell size, shift, width, height and four world sizes. The 64 cells of 4 bytes follow,
    // 299 bytes in all.
    EXPECT_EQ(out.bytes.size(), 2u + 1 + 4 * 10 + 64 * 4);

    cKWRefPtr<cVYRZurGridSint32> back(new cVYRZurGridSint32());
    cGridBytesReadStream in(out.bytes);
    // The target has had no Init, so its dimensions and sizes come from the stream alone.
    ASSERT_TRUE(back->Read(in));
    EXPECT_EQ(back->GetGridID(), 0x1234u);
    EXPECT_EQ(back->GetClassID(), kVYRZurGridSint32CID);
    EXPECT_EQ(back->GetCellSizeShift(), 3);
    EXPECT_EQ(back->GetWidth(), 8);
    EXPECT_FLOAT_EQ(back->GetCellWorldSizeX(), 128);
    EXPECT_EQ(back->GetRows(), grid->GetRows());
}

// Rows of one-byte cells go into a record as runs of bytes, wider cells one by one: the record
// holds the plain stored form either way.
TEST_F(ZurGrid, ARecordOfASaveFileHoldsThePlainStoredForm)
{
    // mkdtemp writes the folder's name over the X characters, so this has to be an array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/vh_grid_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    CheckRecordForm<Uint8>(folder + "/unsigned.vyr");
    CheckRecordForm<Sint8>(folder + "/signed.vyr");
    CheckRecordForm<Sint16>(folder + "/wide.vyr");
    // A fatal assertion in the helper ends only the helper, so the folder is removed even after a
    // failed comparison.
    std::filesystem::remove_all(folder);
}

TEST_F(ZurGrid, ReadRefusesDamagedStoredForms)
{
    cKWRefPtr<cVYRZurGridUint16> grid = Grid<Uint16>(4);
    // A cell size of 4 gives 16 by 16 cells and a shift of 2, the values that the damaged fields
    // contradict.
    grid->Fill(3);
    cGridBytesWriteStream out;
    grid->Write(out);
    const std::vector<Uint8> good = out.bytes;
    // Offsets: version 0, initialised 2, class id 3, grid id 7, n 11, shift 15, width 19,
    // height 23, world sizes 27 to 42, elements from 43.
    const auto patched = [](std::vector<Uint8> bytes, size_t at, Sint32 value)
    {
        // Puts the most significant byte first, as the plain stream does.
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<Uint8>(static_cast<Uint32>(value) >> (24 - 8 * i));
        return bytes;
    };
    std::vector<Uint8> versionTwo = good;
    // The version takes two bytes, and the second is the low one.
    versionTwo[1] = 2;
    // Each case breaks one rule. Checking only the product of the sides would let 0x7fffffff rows
    // of no cells through, because the product is 0, so the sides need limits of their own.
    struct sCase
    {
        const char* name;
        std::vector<Uint8> bytes;
    } cases[] = {
        {"version 2", versionTwo},
        {"cell size 0", patched(good, 11, 0)},
        {"shift that does not match", patched(good, 15, 5)},
        {"negative width", patched(good, 19, -1)},
        {"more than a million cells", patched(good, 19, 1000001)},
        {"huge width and no height", patched(patched(good, 23, 0), 19, 0x7fffffff)},
        // Rows of no cells: nothing in the stream pays for them.
        {"a million rows of no cells", patched(patched(good, 23, 0), 19, 1000000)},
        {"no rows of many cells", patched(patched(good, 19, 0), 23, 1000)},
        {"cut short", std::vector<Uint8>(good.begin(), good.end() - 1)},
    };
    testing::internal::CaptureStderr();
    for (const sCase& c : cases)
    {
        // The target already has a size and a value of its own, which shows that a refused read
        // replaces nothing, even when the stream ends only at the last cell.
        cKWRefPtr<cVYRZurGridUint16> target = Grid<Uint16>(2);
        target->SetCellValue(1, 1, 9);
        cGridBytesReadStream in(c.bytes);
        EXPECT_FALSE(target->Read(in)) << c.name;
        EXPECT_EQ(target->GetCellSize(), 2) << c.name;
        EXPECT_EQ(target->GetCellValue(1, 1), 9) << c.name;
    }
    testing::internal::GetCapturedStderr();
}

TEST_F(ZurGrid, CreationFunctionsMakeGridsThatAnswerTheirInterfaces)
{
    cKWRefPtr<cIKWUnknown> made(cVYRZurGridUint8::Create());
    cKWRefPtr<cIVYRZurGrid> grid;
    // Create returns only the base interface, and the grid and its stored form are reached by
    // asking for them.
    ASSERT_TRUE(made->QueryInterface(kVYRZurGridIID, grid.AsPPVoid()));
    cKWRefPtr<cIKWSerializableObject> stored;
    ASSERT_TRUE(made->QueryInterface(kKWSerializableObjectIID, stored.AsPPVoid()));
    EXPECT_EQ(stored->GetClassID(), kVYRZurGridUint8CID);
    void* other = nullptr;
    // An unknown interface is refused, and the caller's pointer stays null.
    EXPECT_FALSE(made->QueryInterface(0x12345678, &other));
    EXPECT_EQ(other, nullptr);
}
