/*
 * Tests record coding from both sides: the compressor's output is held byte for byte against
 * ReferenceCompress, and the decoder is fed compressed records, hand-written code streams and
 * damaged ones. Compress and Expand wrap the two directions, while MakeRecord puts a header around
 * a stream and Stream takes a nine-byte header off again, so a test can work on the codes alone. A
 * code carries up to three literals ahead of its copy, or is a pure literal run or the end code,
 * and the limits of these forms set most of the sizes and distances used. Inputs come from seeded
 * generators, so a failing case can be repeated from the values it prints.
 */
#include "resdb/cKWRecordCompressor.h"
#include "tests/resdb/RecordSamples.h"
#include "util/PXMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>

namespace
{

// The buffer starts at the size GetMaxCompressedSize gives for the input and is cut to the size
// reported back, so comparing two results also compares their lengths.
cBytes Compress(const cBytes& input, bool fast)
{
    cKWRecordCompressor compressor;
    compressor.SetFastMode(fast);
    cBytes out(compressor.GetMaxCompressedSize(Uint32(input.size())));
    Uint32 size = 0;
    EXPECT_TRUE(compressor.Compress(input.data(), Uint32(input.size()), out.data(), size));
    out.resize(size);
    return out;
}

// Expands into a block of exactly the stated size, so that any overrun is caught.
bool Expand(const cBytes& record, cBytes& out)
{
    cKWRecordCompressor compressor;
    // The plain size ends at byte 8 of the short header, so a record under nine bytes is not asked
    // for it and counts as stating 0. The decoder still gets such a record and has to refuse it
    // itself.
    const Uint32 stated = record.size() >= 9 ? compressor.GetUncompressedSize(record.data()) : 0;
    // At least one byte, because data() of an empty vector may be null, and a null destination
    // asks KWDecompressRecord to allocate a block of its own.
    cBytes block(std::max<Uint32>(stated, 1));
    void* destination = block.data();
    Uint32 size = stated;
    if (!KWDecompressRecord(record.data(), Uint32(record.size()), destination, size))
        return false;
    out.assign(block.begin(), block.begin() + size);
    // A decoder that reports success but a size other than the stated one counts as a failure
    // here.
    return size == stated;
}

// A record around a hand-made code stream.
cBytes MakeRecord(Uint32 plainSize, const cBytes& stream, Uint16 signature = 0x10FB)
{
    // The first four bytes hold the size of the whole record, low byte first. They stay zero until
    // everything is appended and the loop at the end fills them in. The signature and the plain
    // size are stored high byte first.
    cBytes record = {0, 0, 0, 0, Uint8(signature >> 8), Uint8(signature)};
    // Bit 0x100 of the signature says that three more bytes stand between it and the plain size:
    // 0x11FB has the bit and makes a 12-byte header, 0x10FB lacks it and makes one of 9.
    if (signature & 0x100)
        record.insert(record.end(), {0xAA, 0xBB, 0xCC});
    record.insert(record.end(), {Uint8(plainSize >> 16), Uint8(plainSize >> 8), Uint8(plainSize)});
    record.insert(record.end(), stream.begin(), stream.end());
    const Uint32 size = Uint32(record.size());
    for (int i = 0; i < 4; ++i)
        record[i] = Uint8(size >> (8 * i));
    return record;
}

// Holds only for the 0x10FB signature, whose header is 4 + 2 + 3 = 9 bytes. With 0x11FB the first
// three bytes returned would still be header.
cBytes Stream(const cBytes& record)
{
    return cBytes(record.begin() + 9, record.end());
}

} // namespace

TEST(RecordCoding, WritesWhatTheDefinedSearchWrites)
{
    // 113 is one more than the longest literal run of 112, and 1029 one more than the longest copy
    // of 1028, so inputs of these sizes can need a second code.
    const size_t kSizes[] = {3, 4, 50, 113, 1029, 5000, 40000};
    for (const cSampleKind& kind : kSampleKinds)
        for (size_t size : kSizes)
            for (bool fast : {false, true})
            {
                const cBytes input = kind.make(size, Uint32(size));
                ASSERT_EQ(Compress(input, fast), ReferenceCompress(input, fast))
                    << kind.name << " " << size << (fast ? " fast" : "");
            }
}

TEST(RecordCoding, WritesWhatTheDefinedSearchWritesUpToTheLastBytes)
{
    // The last dozen positions of an input have no room for the words read ahead of them: every
    // short size, and matches that end at or just before the end, whether found by a search or
    // entered inside a match that reaches there.
    for (const cSampleKind& kind : kSampleKinds)
        for (size_t size = 0; size <= 40; ++size)
            for (bool fast : {false, true})
            {
                const cBytes input = kind.make(size, Uint32(size) + 5);
                ASSERT_EQ(Compress(input, fast), ReferenceCompress(input, fast))
                    << kind.name << " " << size << (fast ? " fast" : "");
            }
    for (Uint32 length = 3; length <= 24; ++length)
        for (Uint32 after = 0; after <= 14; ++after)
        {
            cBytes input = MakeNoise(200, length);
            input.insert(input.end() - after, input.begin() + 50, input.begin() + 50 + length);
            for (bool fast : {false, true})
                ASSERT_EQ(Compress(input, fast), ReferenceCompress(input, fast))
                    << length << " " << after << (fast ? " fast" : "");
        }
}

TEST(RecordCoding, WritesWhatTheDefinedSearchWritesAcrossTheWindow)
{
    // Inputs past 131,072 bytes, where candidates leave the window.
    const cSampleKind* kKinds[] = {&kSampleKinds[1], &kSampleKinds[2], &kSampleKinds[4],
                                   &kSampleKinds[6], &kSampleKinds[7], &kSampleKinds[8]};
    for (const cSampleKind* kind : kKinds)
        for (bool fast : {false, true})
        {
            // The window is 131,072 bytes, so the last 18,928 positions of this input have earlier
            // positions that no code can reach.
            const cBytes input = kind->make(150000, 9);
            ASSERT_EQ(Compress(input, fast), ReferenceCompress(input, fast))
                << kind->name << (fast ? " fast" : "");
        }
}

TEST(RecordCoding, WritesWhatTheDefinedSearchWritesOnRecordsOfOneLayout)
{
    // Objects of one class one after another: equal bytes around a counter, a random id and
    // coordinates on a grid, so that most candidates match a few bytes and fail a little later.
    struct sLayout
    {
        Uint32 padding;   // zero bytes after the coordinates
        Uint32 idBytes;   // random bytes of the id
        Uint32 rowLength; // objects per grid row
    };
    const sLayout kLayouts[] = {{20, 4, 256}, {0, 1, 16}, {3, 2, 1}, {40, 4, 64}};
    for (const sLayout& layout : kLayouts)
    {
        std::mt19937 rng(layout.padding + layout.idBytes);
        cBytes input;
        auto put = [&input](const void* bytes, size_t count)
        {
            const Uint8* from = static_cast<const Uint8*>(bytes);
            input.insert(input.end(), from, from + count);
        };
        // The size is looked at before each object, so the last one is written whole and the input
        // may end a little past 40,000 bytes.
        for (Uint32 i = 0; input.size() < 40000; ++i)
        {
            const Uint32 header[2] = {0x7e1c0001, 54};
            put(header, sizeof(header));
            const Uint32 id = Uint32(rng());
            put(&id, layout.idBytes);
            put(&i, 4);
            // The division is on integers, which puts objects on grid rows: with 256 to a row,
            // object 300 lies at column 44 of row 1, giving 704 and 16. With a row length of 1 the
            // first coordinate stays 0 and only the second grows.
            const float corner[2] = {float(i % layout.rowLength) * 16,
                                     float(i / layout.rowLength) * 16};
            put(corner, sizeof(corner));
            input.insert(input.end(), layout.padding, 0);
        }
        for (bool fast : {false, true})
            ASSERT_EQ(Compress(input, fast), ReferenceCompress(input, fast))
                << layout.padding << " " << layout.idBytes << (fast ? " fast" : "");
    }
}

TEST(RecordCoding, WritesWhatTheDefinedSearchWritesWhereShortMatchesCompete)
{
    // Noise with one position whose first bytes recur at chosen distances, each copy followed by
    // a differing byte: the winner depends on which match a code can carry most cheaply, and
    // on ties the nearest wins.
    struct cCopy
    {
        Uint32 distance;
        Uint32 length;
    };
    struct cCase
    {
        cCopy copies[3];
    };
    // The distances and lengths sit at the limits of the three copy codes: 2 bytes carry 3 to 10
    // bytes from up to 1024 back, 3 bytes carry 4 to 67 from up to 16,384, and 4 bytes carry 5 to
    // 1028 from up to 131,072. With {1024, 3} and {16384, 4} both matches save one byte, 3 - 2
    // against 4 - 3. With {16000, 67} and {16385, 68} both save 64.
    const cCase kCases[] = {
        {{{1023, 3}, {1025, 4}, {0, 0}}},     {{{1024, 3}, {1025, 4}, {0, 0}}},
        {{{1025, 3}, {1026, 4}, {0, 0}}},     {{{1024, 3}, {16384, 4}, {0, 0}}},
        {{{1020, 3}, {500, 3}, {0, 0}}},      {{{2048, 3}, {2049, 3}, {0, 0}}},
        {{{16384, 4}, {16385, 5}, {0, 0}}},   {{{16385, 4}, {70000, 5}, {0, 0}}},
        {{{900, 3}, {16383, 4}, {70000, 5}}}, {{{1000, 4}, {1024, 3}, {30000, 6}}},
        {{{10, 3}, {1024, 10}, {1025, 11}}},  {{{100, 10}, {16000, 67}, {16385, 68}}},
    };
    for (const cCase& test : kCases)
    {
        Uint32 farthest = 0;
        for (const cCopy& copy : test.copies)
            farthest = std::max(farthest, copy.distance);
        // The 100 spare bytes keep the farthest copy off the start of the input: its first byte
        // lands at index 100.
        const size_t at = farthest + 100;
        cBytes input = MakeNoise(at + 200, farthest);
        for (const cCopy& copy : test.copies)
            if (copy.distance)
            {
                const size_t from = at - copy.distance;
                std::copy(input.begin() + at, input.begin() + at + copy.length,
                          input.begin() + from);
                // XOR with a non-zero value cannot give the same byte back, so a match starting at
                // this copy ends after exactly copy.length bytes.
                input[from + copy.length] = Uint8(input[at + copy.length] ^ 0x55);
            }
        for (bool fast : {false, true})
            ASSERT_EQ(Compress(input, fast), ReferenceCompress(input, fast))
                << test.copies[0].distance << " " << test.copies[1].distance << " "
                << test.copies[2].distance << (fast ? " fast" : "");
    }
}

TEST(RecordCoding, WritesWhatTheDefinedSearchWritesPastEntriesOfOtherKeys)
{
    // Noise fills the long chains with positions whose first bytes only share a hash with
    // those searched, so that a repeat often lies past several of them; each repeat is followed
    // by a differing byte.
    struct cCase
    {
        Uint32 distance;
        Uint32 length;
    };
    // 131,072 is the farthest distance a code can state and 131,071 the one just inside it. Three
    // bytes at 40,000 can be found but not carried, since the only code for a length of 3 reaches
    // back 1024.
    const cCase kCases[] = {{700, 4},    {5000, 4},   {20000, 5},  {70000, 4},
                            {120000, 8}, {131071, 6}, {131072, 4}, {40000, 3}};
    for (const cCase& test : kCases)
    {
        cBytes input = MakeNoise(150000, test.distance);
        // The first repeat starts at test.distance, so its source is the start of the input. The
        // strict bound leaves room for the differing byte written after each repeat.
        for (size_t at = test.distance; at + test.length < input.size(); at += 997)
        {
            const size_t from = at - test.distance;
            std::copy(input.begin() + from, input.begin() + from + test.length, input.begin() + at);
            input[at + test.length] = Uint8(input[from + test.length] ^ 0x55);
        }
        for (bool fast : {false, true})
            ASSERT_EQ(Compress(input, fast), ReferenceCompress(input, fast))
                << test.distance << " " << test.length << (fast ? " fast" : "");
    }
}

TEST(RecordCoding, WritesWhatTheDefinedSearchWritesWhereWordsOfAVocabularyRecur)
{
    // Random 4-byte words from vocabularies of several sizes, a stray byte after some: the
    // long chains fill with words that share a hash, and those that straddle two words make
    // most of what a search looks for new to the input, while the rest recur past entries of
    // other words, near and across the window.
    for (Uint32 words : {40u, 3000u, 30000u})
    {
        std::mt19937 rng(words);
        std::vector<Uint32> vocabulary(words);
        for (Uint32& word : vocabulary)
            word = Uint32(rng());
        cBytes input;
        while (input.size() < 140000)
        {
            // Words are written low byte first by shifting, not by copying memory, so the input
            // does not depend on the byte order of the machine. The engine's sequence is fixed by
            // the C++ standard, which keeps the vocabulary the same everywhere too.
            const Uint32 word = vocabulary[rng() % words];
            for (int i = 0; i < 4; ++i)
                input.push_back(Uint8(word >> (8 * i)));
            // About one word in three is followed by a stray byte, which moves all later words off
            // their 4-byte alignment. A vocabulary word therefore recurs at any alignment, not
            // just at multiples of four.
            if (rng() % 3 == 0)
                input.push_back(Uint8(rng()));
        }
        for (bool fast : {false, true})
            ASSERT_EQ(Compress(input, fast), ReferenceCompress(input, fast))
                << words << (fast ? " fast" : "");
    }
}

TEST(RecordCoding, RoundTripsEveryKindAndSize)
{
    // The sizes surround the points where the coding changes: 3 to 5 for the shortest copies, 10,
    // 67 and 1028 for the longest copy of each code, 112 for literal runs, 16,384 and 131,072 for
    // distances, and 250,000 for the switch to fast mode.
    const size_t kSizes[] = {0,     1,     2,     3,      4,      5,      9,      10,    11,   49,
                             50,    51,    67,    68,     112,    115,    116,    1027,  1028, 1029,
                             16384, 16385, 65536, 131071, 131072, 131073, 250000, 250001};
    for (const cSampleKind& kind : kSampleKinds)
        for (size_t size : kSizes)
        {
            const cBytes input = kind.make(size, 7);
            // A null destination makes KWCompressRecord allocate the record. The bytes are copied
            // into a vector and the block is given back with PXFree before the checks that could
            // leave the test early.
            void* record = nullptr;
            Uint32 recordSize = 0;
            ASSERT_TRUE(KWCompressRecord(input.data(), Uint32(size), record, recordSize));
            const cBytes stored(static_cast<Uint8*>(record),
                                static_cast<Uint8*>(record) + recordSize);
            PXFree(record);
            cBytes output;
            ASSERT_TRUE(Expand(stored, output)) << kind.name << " " << size;
            ASSERT_EQ(output, input) << kind.name << " " << size;
        }
}

TEST(RecordCoding, FastModeStartsAboveTheThreshold)
{
    // 250,000 is the last size coded in normal mode and 250,001 the first in fast mode, so moving
    // the threshold by one byte either way changes what one of the two is compared with.
    for (size_t size : {250000u, 250001u})
    {
        const cBytes input = MakeText(size, 3);
        void* record = nullptr;
        Uint32 recordSize = 0;
        ASSERT_TRUE(KWCompressRecord(input.data(), Uint32(size), record, recordSize));
        const cBytes stored(static_cast<Uint8*>(record), static_cast<Uint8*>(record) + recordSize);
        PXFree(record);
        EXPECT_EQ(stored, ReferenceCompress(input, size > 250000)) << size;
    }
}

TEST(RecordCoding, RoundTripsTheLargestStatableSize)
{
    // The plain size has three bytes in the header, so the largest it can state is 0xFFFFFF. The
    // three 0xFF checks below prove that kMaxUncompressedSize is exactly that.
    const cBytes input = MakeImage(cKWRecordCompressor::kMaxUncompressedSize, 11);
    void* record = nullptr;
    Uint32 recordSize = 0;
    ASSERT_TRUE(KWCompressRecord(input.data(), Uint32(input.size()), record, recordSize));
    const cBytes stored(static_cast<Uint8*>(record), static_cast<Uint8*>(record) + recordSize);
    PXFree(record);
    EXPECT_EQ(stored[6], 0xFF);
    EXPECT_EQ(stored[7], 0xFF);
    EXPECT_EQ(stored[8], 0xFF);
    cBytes output;
    ASSERT_TRUE(Expand(stored, output));
    EXPECT_TRUE(output == input);
}

TEST(RecordCoding, EmptyInputIsTheTenByteRecord)
{
    EXPECT_EQ(Compress({}, false), (cBytes{10, 0, 0, 0, 0x10, 0xFB, 0, 0, 0, 0xFC}));
}

// The low two bits of the end code count the literals behind it, so two bytes become 0xFE, 'x',
// 'y'. A literal code could not hold them, as it carries multiples of four from 4 up.
TEST(RecordCoding, ShortInputsRideOnTheEndCode)
{
    const cBytes input = {'x', 'y', 'z'};
    for (Uint8 n = 1; n <= 3; ++n)
    {
        cBytes expected = {Uint8(0xFC + n)};
        expected.insert(expected.end(), input.begin(), input.begin() + n);
        EXPECT_EQ(Stream(Compress(cBytes(input.begin(), input.begin() + n), false)), expected);
    }
}

TEST(RecordCoding, RunBecomesOneLiteralAndDistanceOneCopies)
{
    // 1 literal, then 1028 + 1028 + 943 copied bytes at distance 1.
    const cBytes stream = Stream(Compress(cBytes(3000, 'a'), false));
    // The 4-byte code stores the length less 5 in ten bits, two of them in its first byte. 1028 -
    // 5 = 1023 is 3 * 256 + 255, which gives 0xCC with the last byte 0xFF, or 0xCD when one
    // literal comes along. 943 - 5 = 938 is 3 * 256 + 170, so the first byte is 0xCC again and the
    // last 170.
    const Uint8 longest = (1028 - 5) & 0xFF;
    const Uint8 rest = 943 - 5 - 256 * 3;
    EXPECT_EQ(stream,
              (cBytes{0xCD, 0, 0, longest, 'a', 0xCC, 0, 0, longest, 0xCC, 0, 0, rest, 0xFC}));
}

TEST(RecordCoding, PendingLiteralsSplitIntoRunsOfAtMost112)
{
    struct cCase
    {
        size_t literals;
        cBytes codes; // the control bytes in order, literal bytes left out
    };
    // 0xFB is the longest literal code: (27 + 1) * 4 = 112. The 3 bytes left over from 115 travel
    // in the copy code, where 0x0F means 3 literals and a copy of 3 + 3 = 6. The 4 left over from
    // 116 are too many for that and need 0xE0 of their own, which leaves 0x0C, the same copy
    // without literals.
    const cCase kCases[] = {
        {112, {0xFB, 0xFC}},
        {115, {0xFB, 0x0F, 0xFC}},
        {116, {0xFB, 0xE0, 0x0C, 0xFC}},
    };
    for (const cCase& test : kCases)
    {
        // Bytes that never repeat three in a row, then a repeat of the last six at distance 6
        // (except for 112, which ends there).
        cBytes input;
        for (size_t i = 0; i < test.literals; ++i)
            input.push_back(Uint8(i * 7 + i / 37));
        if (test.literals != 112)
            input.insert(input.end(), input.end() - 6, input.end());
        const cBytes stream = Stream(Compress(input, false));
        cBytes codes;
        size_t at = 0;
        while (at < stream.size())
        {
            const Uint8 b0 = stream[at];
            codes.push_back(b0);
            // The end code has to be tested first, because its values also pass the test for
            // literal runs. Each branch steps over the code and its literals: 0x0F, for one, moves
            // on by 2 + 3 = 5 bytes.
            if (b0 >= 0xFC)
                at += 1 + (b0 & 3);
            else if (b0 >= 0xE0)
                at += 1 + ((b0 & 0x1F) + 1) * 4;
            else
            {
                // Only 2-byte copy codes are expected in these streams. A longer one would be
                // stepped over by the wrong amount and turn the bytes after it into false codes,
                // so the test stops at once.
                ASSERT_LT(b0, 0x80);
                at += 2 + (b0 & 3);
            }
        }
        EXPECT_EQ(codes, test.codes) << test.literals;
        cBytes output;
        ASSERT_TRUE(Expand(Compress(input, false), output));
        EXPECT_EQ(output, input);
    }
}

TEST(RecordCoding, DecodesEachControlCode)
{
    struct cCase
    {
        const char* name;
        cBytes stream;
        std::string plain;
    };
    // The literals of a code are put out before its copy, which may therefore reach into them. In
    // the first case 0x06 has 2 literals, a length of 1 + 3 and a distance of 1 + 1: "bc" goes
    // out, then "bcbc", the last two bytes read from what the copy itself has just written.
    const cCase kCases[] = {
        // 2-byte code: 1 literal, copy 3 from distance 1 (a run); 2 literals, copy 4 from 2.
        {"short copy", {0x01, 0x00, 'a', 0x06, 0x01, 'b', 'c', 0xFC}, "aaaabcbcbc"},
        // 3-byte code: 2 literals in b1, copy 4 from distance 2.
        {"medium copy", {0x80, 0x80, 0x01, 'x', 'y', 0xFD, 'z'}, "xyxyxyz"},
        // 4-byte code: 3 literals, copy 5 from distance 3.
        {"long copy", {0xC3, 0x00, 0x02, 0x00, 'p', 'q', 'r', 0xFC}, "pqrpqrpq"},
        // Literal code: 8 literals, then the end code with 2.
        {"literal run",
         {0xE1, '0', '1', '2', '3', '4', '5', '6', '7', 0xFE, '8', '9'},
         "0123456789"},
        // Bytes after the end code are not part of the record's data.
        {"trailing bytes", {0xFD, 'k', 0xFF, 0xFF}, "k"},
    };
    for (const cCase& test : kCases)
    {
        cBytes output;
        ASSERT_TRUE(Expand(MakeRecord(Uint32(test.plain.size()), test.stream), output))
            << test.name;
        EXPECT_EQ(std::string(output.begin(), output.end()), test.plain) << test.name;
    }
}

TEST(RecordCoding, DecodesTheFarthestLongestReference)
{
    // 131,072 literals, then a 4-byte code copying 1028 bytes from 131,072 back.
    cBytes plain = MakeNoise(131072, 5);
    cBytes stream;
    size_t at = 0;
    for (; at + 112 <= plain.size(); at += 112)
    {
        stream.push_back(0xFB);
        stream.insert(stream.end(), plain.begin() + at, plain.begin() + at + 112);
    }
    // 1170 runs of 112 make 131,040 bytes, which leaves 32. The code 0xE7 below carries exactly (7
    // + 1) * 4 = 32, so a different plain size would need another code there.
    ASSERT_EQ(plain.size() - at, 32u);
    stream.push_back(0xE7);
    stream.insert(stream.end(), plain.begin() + at, plain.end());
    // All the offset and length bits are set: the offset is 0x1FFFF + 1 = 131,072 and the length
    // 0x3FF + 5 = 1028. The low two bits of 0xDC are 0, so no literals come with it. The source
    // starts at the very first byte of the output.
    stream.insert(stream.end(), {0xDC, 0xFF, 0xFF, 0xFF, 0xFC});
    plain.insert(plain.end(), plain.begin(), plain.begin() + 1028);
    cBytes output;
    ASSERT_TRUE(Expand(MakeRecord(Uint32(plain.size()), stream), output));
    EXPECT_TRUE(output == plain);
}

TEST(RecordCoding, ReadsTheSignatureWithThreeExtraBytes)
{
    const cBytes input = MakeText(5000, 1);
    const cBytes plain = Compress(input, false);
    // The code stream is the same under either signature, so only the header differs from the
    // record just compressed, and both must expand to the same input.
    const cBytes extra = MakeRecord(Uint32(input.size()), Stream(plain), 0x11FB);
    cKWRecordCompressor compressor;
    EXPECT_EQ(compressor.GetUncompressedSize(extra.data()), input.size());
    cBytes output;
    ASSERT_TRUE(Expand(extra, output));
    EXPECT_EQ(output, input);
}

TEST(RecordCoding, RejectsCorruptRecords)
{
    // This record is valid: "aaaa" from the first code, then "bc" and 4 bytes from distance 3,
    // which gives "aaaabcabca", 10 bytes. Each case made by with() is therefore refused for the
    // one byte it changes.
    const cBytes good = MakeRecord(10, {0x01, 0x00, 'a', 0x06, 0x02, 'b', 'c', 0xFC});
    auto with = [&](size_t at, Uint8 value)
    {
        cBytes record = good;
        record[at] = value;
        return record;
    };
    // The stream yields 112 + 3 = 115 bytes and ends, with 485 bytes still behind the end code. It
    // is 602 bytes long, which at up to 257 plain bytes for each could have reached the 100,000
    // stated, so its length alone does not give it away.
    auto endShortOfTheSize = []
    {
        const cBytes bytes = MakeNoise(600, 3);
        cBytes stream = {0xFB};
        stream.insert(stream.end(), bytes.begin(), bytes.begin() + 112);
        stream.push_back(0xFF);
        stream.insert(stream.end(), bytes.begin() + 112, bytes.end());
        return MakeRecord(100000, stream);
    };
    struct cCase
    {
        const char* name;
        cBytes record;
    };
    // Byte 8 is the low byte of the plain size, byte 4 the high byte of the signature and byte 3
    // the top byte of the record size, where 0x02 states 32 MiB or more. In "offset before the
    // start" the copy goes 2 back with a single byte put out. In "copy past the output" 1 literal
    // and 4 copied bytes exceed a plain size of 4.
    const cCase kCases[] = {
        {"plain size too large", with(8, 11)},
        {"end code short of the size, with bytes after it", endShortOfTheSize()},
        {"plain size too small", with(8, 9)},
        {"offset before the start", MakeRecord(4, {0x01, 0x01, 'a', 0xFC})},
        {"copy past the output", MakeRecord(4, {0x05, 0x00, 'a', 0xFC})},
        {"literals past the output", MakeRecord(3, {0xE0, 'a', 'b', 'c', 'd', 0xFC})},
        {"literals past the input", MakeRecord(4, {0xE0, 'a', 'b'})},
        {"end literals past the input", MakeRecord(3, {0xFF, 'a', 'b'})},
        {"no end code", MakeRecord(4, {0xE0, 'a', 'b', 'c', 'd'})},
        {"code cut short", MakeRecord(8, {0x80, 0x00})},
        {"unknown signature", with(4, 0x12)},
        {"far reference", MakeRecord(1030, {0xFD, 'a', 0xD0, 0x00, 0x00, 0x00, 0xFC})},
        {"stated record size over 16 MiB", with(3, 0x02)},
    };
    for (const cCase& test : kCases)
    {
        cBytes output;
        EXPECT_FALSE(Expand(test.record, output)) << test.name;
    }
}

// A record ends with the end code and its literals, so any shorter piece lacks part of them. The
// first nine sizes cut into the header instead and have to fail there.
TEST(RecordCoding, RejectsEveryTruncation)
{
    const cBytes record = Compress(MakeBinary(3000, 2), false);
    for (size_t size = 0; size < record.size(); ++size)
    {
        cBytes output;
        EXPECT_FALSE(Expand(cBytes(record.begin(), record.begin() + size), output)) << size;
    }
}

TEST(RecordCoding, StreamThatCannotReachItsSizeIsRefusedBeforeAllocating)
{
    // Claims 16 MiB from a ten-byte stream; 257 bytes a stream byte is the most a code yields.
    const cBytes record = MakeRecord(0xFFFFFF, cBytes(10, 0xC0 | 0x0C));
    // The stream could yield at most 2570 bytes. A null destination would normally be replaced by
    // a new block, so finding it still null shows that none was handed out.
    void* destination = nullptr;
    Uint32 size = 0;
    EXPECT_FALSE(KWDecompressRecord(record.data(), Uint32(record.size()), destination, size));
    EXPECT_EQ(destination, nullptr);
}

TEST(RecordCoding, ExpandsAsTheByteWiseDecoderOnEveryKind)
{
    const size_t kSizes[] = {0, 1, 5, 17, 100, 117, 250, 1029, 1100, 5000, 40000};
    for (const cSampleKind& kind : kSampleKinds)
        for (size_t size : kSizes)
        {
            const cBytes input = kind.make(size, Uint32(size) + 3);
            const cBytes record = Compress(input, false);
            cBytes expected;
            // The byte-wise decoder runs first, so a record that both refuse points to the
            // compressor, while one that only Expand refuses or expands differently points to the
            // decoder under test.
            ASSERT_TRUE(ReferenceExpand(record, expected)) << kind.name << " " << size;
            cBytes output;
            ASSERT_TRUE(Expand(record, output)) << kind.name << " " << size;
            ASSERT_EQ(output, expected) << kind.name << " " << size;
            ASSERT_EQ(output, input) << kind.name << " " << size;
        }
}

TEST(RecordCoding, CopiesEveryShortDistanceAndLengthInFull)
{
    // Literals, one copy in each code that can carry it, then enough literals that the copy is
    // not near the end of the input.
    for (Uint32 codeSize : {2u, 3u, 4u})
        for (Uint32 distance = 1; distance <= 40; ++distance)
            for (Uint32 length : {3u, 4u, 5u, 10u, 15u, 16u, 17u, 31u, 33u, 67u, 68u, 500u, 1028u})
            {
                // The shortest lengths are 3, 4 and 5 for codes of 2, 3 and 4 bytes, and the
                // longest 10, 67 and 1028. Lengths outside a code's range are skipped, as they
                // cannot be written in its bits.
                const Uint32 shortest = codeSize == 2 ? 3 : codeSize + 1;
                const Uint32 longest = codeSize == 2 ? 10 : codeSize == 3 ? 67 : 1028;
                if (length < shortest || length > longest)
                    continue;
                const cBytes lead = MakeNoise(112, distance);
                const cBytes tail = MakeNoise(224, length);
                cBytes stream = {0xFB};
                stream.insert(stream.end(), lead.begin(), lead.end());
                // Both values are stored less their smallest: a copy of 10 from distance 40 in the
                // 2-byte code has o = 39 and l = 7, so its bytes are 0x1C and 0x27. The literal
                // bits stay 0 in all three forms.
                const Uint32 o = distance - 1;
                const Uint32 l = length - shortest;
                if (codeSize == 2)
                    stream.insert(stream.end(), {Uint8(((o >> 8) << 5) | (l << 2)), Uint8(o)});
                else if (codeSize == 3)
                    stream.insert(stream.end(), {Uint8(0x80 | l), Uint8(o >> 8), Uint8(o)});
                else
                    stream.insert(stream.end(), {Uint8(0xC0 | ((o >> 16) << 4) | ((l >> 8) << 2)),
                                                 Uint8(o >> 8), Uint8(o), Uint8(l)});
                for (size_t at = 0; at < tail.size(); at += 112)
                {
                    stream.push_back(0xFB);
                    stream.insert(stream.end(), tail.begin() + at, tail.begin() + at + 112);
                }
                stream.push_back(0xFC);
                cBytes plain = lead;
                // The expected bytes are added one at a time, since a distance shorter than the
                // length reads bytes the copy has just made. From distance 2, five bytes after
                // "xy" are "xyxyx", which a block copy of the source would not give.
                for (Uint32 i = 0; i < length; ++i)
                    plain.push_back(plain[plain.size() - distance]);
                plain.insert(plain.end(), tail.begin(), tail.end());
                cBytes output;
                ASSERT_TRUE(Expand(MakeRecord(Uint32(plain.size()), stream), output))
                    << codeSize << " " << distance << " " << length;
                ASSERT_TRUE(output == plain) << codeSize << " " << distance << " " << length;
            }
}

TEST(RecordCoding, DecodesEveryLiteralRunFirstAndBetweenCopies)
{
    // Each literal code opens the stream, follows a copy and is followed by one of each size,
    // with enough literals after that the codes are not near the end of the input.
    const cBytes tail = MakeNoise(224, 9);
    for (Uint32 code = 0xE0; code < 0xFC; ++code)
    {
        // The codes 0xE0 to 0xFB give runs of 4, 8 and so on up to 112 bytes. Even the shortest is
        // long enough for the first copy, which goes 4 back.
        const Uint32 count = ((code & 0x1F) + 1) * 4;
        const cBytes literals = MakeNoise(count, code);
        auto putRun = [&](cBytes& stream)
        {
            stream.push_back(Uint8(code));
            stream.insert(stream.end(), literals.begin(), literals.end());
        };
        cBytes stream;
        putRun(stream);
        // Copy 5 from distance 4, 6 from distance count and 9 from distance count + 5.
        stream.insert(stream.end(), {0x08, 0x03});
        putRun(stream);
        stream.insert(stream.end(), {0x82, Uint8((count - 1) >> 8), Uint8(count - 1)});
        putRun(stream);
        // The distance of count + 5 goes back over the third run and the last five bytes of the
        // copy before it, so the nine bytes read cross from copied data into literals.
        stream.insert(stream.end(), {0xC0, Uint8((count + 4) >> 8), Uint8(count + 4), 0x04});
        for (size_t at = 0; at < tail.size(); at += 112)
        {
            stream.push_back(0xFB);
            stream.insert(stream.end(), tail.begin() + at, tail.begin() + at + 112);
        }
        stream.push_back(0xFC);
        const Uint32 plainSize = 3 * count + 5 + 6 + 9 + Uint32(tail.size());
        const cBytes record = MakeRecord(plainSize, stream);
        cBytes expected;
        ASSERT_TRUE(ReferenceExpand(record, expected)) << code;
        cBytes output;
        ASSERT_TRUE(Expand(record, output)) << code;
        ASSERT_TRUE(output == expected) << code;
    }
}

TEST(RecordCoding, DamagedRecordsExpandAsTheByteWiseDecoderDoes)
{
    // Every cut and, at every stream byte, a few other values: the result, success or failure,
    // must be the byte-wise decoder's.
    const cSampleKind* kKinds[] = {&kSampleKinds[0], &kSampleKinds[1], &kSampleKinds[2],
                                   &kSampleKinds[4], &kSampleKinds[5]};
    for (const cSampleKind* kind : kKinds)
    {
        const cBytes record = Compress(kind->make(2500, 12), false);
        std::vector<cBytes> damaged;
        // Cuts and changes start at byte 9, behind the header, so the stated plain size stays 2500
        // and only the handling of the stream is under test.
        for (size_t size = 9; size < record.size(); ++size)
            damaged.emplace_back(record.begin(), record.begin() + size);
        for (size_t at = 9; at < record.size(); ++at)
            for (Uint8 change : {0x01, 0x20, 0x80, 0xFF})
            {
                damaged.push_back(record);
                // XOR with these non-zero values changes the byte each time. On a control byte
                // they can alter the literal count or turn one kind of code into another, as 0x0F
                // with 0x80 becomes the 3-byte code 0x8F. On a literal the record still decodes,
                // but to other data.
                damaged.back()[at] ^= change;
            }
        for (const cBytes& bad : damaged)
        {
            cBytes expected;
            const bool decodes = ReferenceExpand(bad, expected);
            cBytes output;
            ASSERT_EQ(Expand(bad, output), decodes) << kind->name << " " << bad.size();
            // The output is compared only when decoding succeeds, since Expand leaves its result
            // unassigned when the decoder refuses a record.
            if (decodes)
            {
                ASSERT_TRUE(output == expected) << kind->name;
            }
        }
    }
}
