/*
 * Checks reading through scaler streams over plain memory, over a read function and over a
 * sub-range of another stream. The fixture opens the same bytes in each of these ways, so one set
 * of expectations covers all three; the plain tests look at chunked fetching, range clipping,
 * whole mapping and read errors. Reads run inside RunScalerGuarded, which turns a failure into a
 * return code. A sub-range closes before its parent, and after an error nothing is closed.
 */
#include "tests/ui/ScalerTestSupport.h"

#include <cstring>
#include <numeric>

namespace
{

// Byte i holds i modulo 256, as the Uint8 counter wraps, so expected values follow from offsets:
// byte 300 is 44, or 0x2C.
FontSamples::cBytes _Counting(size_t size)
{
    FontSamples::cBytes bytes(size);
    std::iota(bytes.begin(), bytes.end(), Uint8(0));
    return bytes;
}

enum class eKind
{
    Memory,
    Callback,
    CallbackSub,
};

// A stream of each kind over the bytes, the sub-range one over a callback parent with a byte
// before and after it.
class ScalerStreamKinds : public testing::TestWithParam<eKind>
{
protected:
    void SetUp() override { memory = ScalerMemoryCreate(nullptr); }
    void TearDown() override
    {
        // A failed guarded call has ended the memory record and cleared this pointer, so the
        // streams must not be touched either.
        if (!memory)
            return;
        // Memory and Callback keep one stream under both names, which must not be closed twice.
        if (stream != parent)
            StreamClose(stream, nullptr);
        StreamClose(parent, nullptr);
        ScalerMemoryDestroy(memory);
    }

    void Open(const FontSamples::cBytes& bytes)
    {
        file.bytes = bytes;
        if (GetParam() == eKind::Memory)
            stream = parent =
                StreamOpenMemory(memory, file.bytes.data(), Uint32(bytes.size()), nullptr);
        else if (GetParam() == eKind::Callback)
            stream = parent =
                StreamOpenCallback(memory, &file, &cTestFile::Read, Uint32(bytes.size()), nullptr);
        else
        {
            // A window that starts too early or runs too long would yield 0xEE where the tests
            // expect the first byte or a zero.
            file.bytes.insert(file.bytes.begin(), 0xEE);
            file.bytes.push_back(0xEE);
            parent = StreamOpenCallback(memory, &file, &cTestFile::Read, Uint32(file.bytes.size()),
                                        nullptr);
            stream = StreamOpenSub(memory, parent, 1, Uint32(bytes.size()), 1, nullptr);
        }
    }

    ScalerMemory* memory = nullptr;
    ScalerStream* parent = nullptr;
    ScalerStream* stream = nullptr;
    cTestFile file;
};

} // namespace

TEST_P(ScalerStreamKinds, ReadsBigEndianValues)
{
    // The variable-length numbers take seven bits from each byte, the high bit meaning that more
    // follow: 0x81 0x01 is 1 * 128 + 1 = 129. The last five bytes carry 35 one bits, cut to 32.
    Open(
        {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x81, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
    const auto body = [&]
    {
        EXPECT_EQ(StreamReadU32(stream), 0x12345678u);
        EXPECT_EQ(StreamReadU16(stream), 0x9ABC);
        EXPECT_EQ(StreamReadU8(stream), 0xDE);
        EXPECT_EQ(StreamReadU8(stream), 0xF0);
        EXPECT_EQ(StreamTell(stream), 8u);
        EXPECT_EQ(StreamReadVarUInt(stream), 129u);
        // Groups after the fifth add nothing.
        EXPECT_EQ(StreamReadVarUInt(stream), 0xFFFFFFFFu);
        StreamSeek(stream, 2);
        EXPECT_EQ(StreamReadU16(stream), 0x5678);
        EXPECT_EQ(StreamLength(stream), 15u);
    };
    EXPECT_EQ(RunScalerGuarded(memory, body), 0);
}

TEST_P(ScalerStreamKinds, ReadsPastTheEndAsZerosUntilABlockReadStartsBeyondIt)
{
    Open(_Counting(12));
    const auto body = [&]
    {
        StreamSeek(stream, 10);
        EXPECT_EQ(StreamReadU32(stream), 0x0A0B0000u);
        StreamSeek(stream, 8);
        Uint8 bytes[10];
        std::memset(bytes, 0x55, sizeof(bytes));
        // Four of the ten bytes exist. The other six must be zeroed over the 0x55 fill, and the
        // position stops at 12, not 18.
        StreamReadBytes(stream, bytes, 10);
        const Uint8 expected[10] = {8, 9, 10, 11};
        EXPECT_EQ(std::memcmp(bytes, expected, 10), 0);
        EXPECT_EQ(StreamTell(stream), 12u);
        bytes[0] = 0x55;
        // A block read starting exactly at the end is allowed and leaves the position at 12. The
        // U16 then moves it to 14, from where the next block read raises the error and leaves the
        // body.
        StreamReadBytes(stream, bytes, 1);
        EXPECT_EQ(bytes[0], 0);
        EXPECT_EQ(StreamReadU16(stream), 0);
        EXPECT_EQ(StreamTell(stream), 14u);
        StreamReadBytes(stream, bytes, 1);
        ADD_FAILURE() << "a read beyond the end went on";
    };
    EXPECT_EQ(RunScalerGuarded(memory, body), kScalerErrorBadData);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ScalerStreamKinds,
                         testing::Values(eKind::Memory, eKind::Callback, eKind::CallbackSub));

TEST(ScalerStream, CallbackSubRangeFetchesItsBytesInChunks)
{
    ScalerMemory* memory = ScalerMemoryCreate(nullptr);
    cTestFile file;
    file.bytes = _Counting(3000);
    const auto body = [&]
    {
        ScalerStream* parent = StreamOpenCallback(memory, &file, &cTestFile::Read, 3000, nullptr);
        // The final 1 puts the stream in the scratch buffer, which closing gives back. Opening it
        // fetches 512 bytes at once, while opening the parent reads nothing.
        ScalerStream* table = StreamOpenSub(memory, parent, 100, 1500, 1, nullptr);
        EXPECT_EQ(table, memory->scratchBuffer[kScalerScratchStream]);
        using cReads = std::vector<std::pair<Uint32, Sint32>>;
        EXPECT_EQ(file.reads, (cReads{{100, 512}}));
        Uint32 sum = 0;
        // These reads use up all 1500 bytes. The third chunk is 476 long because the range ends
        // there, though the parent goes on.
        for (int i = 0; i < 750; ++i)
            sum += StreamReadU16(table);
        EXPECT_EQ(file.reads, (cReads{{100, 512}, {612, 512}, {1124, 476}}));
        EXPECT_NE(sum, 0u);
        // Before the window: fetched anew.
        StreamSeek(table, 4);
        EXPECT_EQ(StreamReadU16(table), 0x6869);
        EXPECT_EQ(file.reads.back(), (std::pair<Uint32, Sint32>(104, 8)));
        // Blocks bypass the cache.
        Uint8 bytes[3];
        // Bytes 106 to 108 were among the 8 just fetched from 104, yet the read function is asked
        // for them again.
        StreamReadBytes(table, bytes, 3);
        EXPECT_EQ(file.reads.back(), (std::pair<Uint32, Sint32>(106, 3)));
        StreamClose(table, nullptr);
        EXPECT_EQ(memory->scratchAvailable[kScalerScratchStream], 1);
        StreamClose(parent, nullptr);
    };
    EXPECT_EQ(RunScalerGuarded(memory, body), 0);
    ScalerMemoryDestroy(memory);
}

// A directory entry is outside input: its range is cut at the parent's end, and one starting
// beyond it fails without the offset wrapping around.
TEST(ScalerStream, SubRangeStaysInsideItsParent)
{
    struct sCase
    {
        Uint32 offset, length;
        Uint32 expectedLength;
        int error;
    };
    // The parent has 100 bytes, so 90 + 50 leaves 10, and starting at exactly 100 gives an empty
    // stream. In 32 bits 50 + 0xFFFFFFF0 wraps to 34 and 0xFFFFFFF0 + 0x20 to 16, so a check of
    // the plain sum would misjudge both.
    const sCase cases[] = {
        {90, 50, 10, 0},
        {100, 5, 0, 0},
        {50, 0xFFFFFFF0, 50, 0},
        {101, 1, 0, kScalerErrorBadData},
        {0xFFFFFFF0, 0x20, 0, kScalerErrorBadData},
    };
    FontSamples::cBytes bytes = _Counting(120);
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.offset);
        ScalerMemory* memory = ScalerMemoryCreate(nullptr);
        // Non-zero bytes follow the parent in the vector, so a read running past its end would not
        // give the expected zeros.
        ScalerStream* parent = StreamOpenMemory(memory, bytes.data() + 10, 100, nullptr);
        int error = -1;
        ScalerStream* table = StreamOpenSub(memory, parent, test.offset, test.length, 0, &error);
        EXPECT_EQ(error, test.error);
        if (error)
            continue;
        EXPECT_EQ(StreamLength(table), test.expectedLength);
        const auto body = [&]
        {
            StreamSeek(table, test.expectedLength);
            EXPECT_EQ(StreamReadU32(table), 0u);
        };
        EXPECT_EQ(RunScalerGuarded(memory, body), 0);
        StreamClose(table, &error);
        StreamClose(parent, &error);
        ScalerMemoryDestroy(memory);
    }
}

TEST(ScalerStream, MapWholeLoadsACallbackStreamOnce)
{
    ScalerMemory* memory = ScalerMemoryCreate(nullptr);
    cTestFile file;
    file.bytes = _Counting(700);
    int error = -1;
    ScalerStream* stream = StreamOpenCallback(memory, &file, &cTestFile::Read, 700, &error);
    ScalerStream* table = StreamOpenSub(memory, stream, 600, 100, 0, &error);
    const auto body = [&]
    {
        const Uint8* whole = StreamMapWhole(stream);
        // The stream itself changes kind, so later reads come from the loaded bytes. Clearing the
        // log below makes any further call of Read show up.
        EXPECT_EQ(stream->kind, kScalerStreamWhole);
        EXPECT_EQ(whole[699], Uint8(699));
        file.reads.clear();
        EXPECT_EQ(StreamMapWhole(stream), whole);
        StreamSeek(stream, 300);
        EXPECT_EQ(StreamReadU16(stream), 0x2C2D);
        EXPECT_TRUE(file.reads.empty());
        EXPECT_EQ(StreamMapWhole(table)[0], Uint8(600));
    };
    EXPECT_EQ(RunScalerGuarded(memory, body), 0);
    StreamClose(table, &error);
    StreamClose(stream, &error);
    ScalerMemoryDestroy(memory);

    memory = ScalerMemoryCreate(nullptr);
    stream = StreamOpenMemory(memory, file.bytes.data(), 700, nullptr);
    ScalerStream* sub = StreamOpenSub(memory, stream, 5, 10, 0, nullptr);
    // Over a memory stream the mapping points into the caller's bytes instead of a copy.
    EXPECT_EQ(StreamMapWhole(sub), file.bytes.data() + 5);
    StreamClose(sub, &error);
    StreamClose(stream, &error);
    EXPECT_EQ(error, 0);
    ScalerMemoryDestroy(memory);
}

TEST(ScalerStream, AFailingReadFunctionEndsTheEntryPoint)
{
    cTestFile file;
    file.bytes = _Counting(100);
    file.fail = true;
    for (int step = 0; step < 3; ++step)
    {
        // Each step needs a new memory record, because the error ends the previous one. The
        // failure appears in a value read, in a sub-range's first fetch and in the whole load.
        ScalerMemory* memory = ScalerMemoryCreate(nullptr);
        ScalerStream* stream = StreamOpenCallback(memory, &file, &cTestFile::Read, 100, nullptr);
        const auto body = [&]
        {
            if (step == 0)
                StreamReadU8(stream);
            else if (step == 1)
                StreamOpenSub(memory, stream, 0, 10, 0, nullptr);
            else
                StreamMapWhole(stream);
        };
        EXPECT_EQ(RunScalerGuarded(memory, body), kScalerErrorRead);
    }
}
