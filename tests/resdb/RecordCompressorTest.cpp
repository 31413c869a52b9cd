/*
 * Tests the compressor as an object, with its reference count, interface query, size queries and
 * header check, and then the two free functions KWCompressRecord and KWDecompressRecord. Those
 * functions take the destination and its size by reference: a null destination asks for a block
 * that the caller frees with PXFree, while any other is the caller's own block with its capacity
 * in size. On return size holds the bytes written, or 0 in the failures that check it. Record
 * supplies the expected bytes by compressing through the object.
 */
#include "resdb/cKWRecordCompressor.h"
#include "tests/resdb/RecordSamples.h"
#include "util/PXMemory.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

// A compressed record of the given plain bytes, through the interface.
cBytes Record(const cBytes& plain)
{
    cKWRecordCompressor compressor;
    cBytes record(compressor.GetMaxCompressedSize(Uint32(plain.size())));
    Uint32 size = 0;
    EXPECT_TRUE(compressor.Compress(plain.data(), Uint32(plain.size()), record.data(), size));
    record.resize(size);
    return record;
}

} // namespace

TEST(RecordCompressor, AnswersItsInterfaceAndTheBase)
{
    // A new object starts with a count of 0 and the smart pointer takes the first reference. A
    // successful query adds one, hence the 2, and the Release in the loop gives it back so that
    // each round starts from 1.
    cKWRefPtr<cKWRecordCompressor> compressor(new cKWRecordCompressor);
    for (Uint32 iid : {kKWRecordCompressorIID, kKWUnknownIID})
    {
        void* out = nullptr;
        ASSERT_TRUE(compressor->QueryInterface(iid, &out));
        // Both ids must give the address of the cIKWRecordCompressor part. The cast matters
        // because a void pointer keeps no type, and a base part need not share the address of the
        // whole object.
        EXPECT_EQ(out, static_cast<cIKWRecordCompressor*>(compressor.get()));
        EXPECT_EQ(compressor->GetRefCount(), 2u);
        compressor->Release();
    }
    // A pointer to itself serves as a non-null marker, so the check below can tell that a refused
    // query left the output as it was.
    void* out = &out;
    EXPECT_FALSE(compressor->QueryInterface(0x12345678, &out));
    EXPECT_EQ(out, &out);
}

TEST(RecordCompressor, LastReleaseDestroys)
{
    auto* compressor = new cKWRecordCompressor;
    EXPECT_EQ(compressor->AddRef(), 1u);
    EXPECT_EQ(compressor->AddRef(), 2u);
    EXPECT_EQ(compressor->Release(), 1u);
    EXPECT_EQ(compressor->Release(), 0u);
}

TEST(RecordCompressor, ReportsVersionAndSizes)
{
    const cKWRecordCompressor compressor;
    cPXString version;
    compressor.GetVersion(version);
    EXPECT_STREQ(version.c_str(), "0.90");
    // The three values agree with n + n / 2 + 1024 in whole numbers: 7 + 3 + 1024 = 1034 and 1000
    // + 500 + 1024 = 2524.
    EXPECT_EQ(compressor.GetMaxCompressedSize(0), 1024u);
    EXPECT_EQ(compressor.GetMaxCompressedSize(7), 1034u);
    EXPECT_EQ(compressor.GetMaxCompressedSize(1000), 2524u);

    const cBytes record = Record(MakeText(70000, 4));
    EXPECT_EQ(compressor.GetCompressedSize(record.data()), record.size());
    EXPECT_EQ(compressor.GetUncompressedSize(record.data()), 70000u);
    // With signature 0x11FB the plain size stands at bytes 9 to 11. Reading it at the usual place
    // would give 0x010203 instead of 0x010002.
    const Uint8 extra[12] = {12, 0, 0, 0, 0x11, 0xFB, 0x01, 0x02, 0x03, 0x01, 0x00, 0x02};
    EXPECT_EQ(compressor.GetUncompressedSize(extra), 0x10002u);
    EXPECT_EQ(compressor.GetUncompressedSize(nullptr), 0u);
}

TEST(RecordCompressor, ValidRecordsHaveASignatureAWholeHeaderAndABoundedSize)
{
    struct cCase
    {
        const char* name;
        cBytes record;
        bool valid;
    };
    // Only the header counts: nine bytes without any stream are valid, and so is a stated record
    // size of 16 MiB in a nine-byte block. The sizes 0x01000000 and 0x01000001 mark both sides of
    // the limit.
    const cCase kCases[] = {
        {"short header", {9, 0, 0, 0, 0x10, 0xFB, 0, 0}, false},
        {"whole header", {9, 0, 0, 0, 0x10, 0xFB, 0, 0, 0}, true},
        {"extra bytes missing", {9, 0, 0, 0, 0x11, 0xFB, 0, 0, 0, 0, 0}, false},
        {"extra bytes present", {12, 0, 0, 0, 0x11, 0xFB, 0, 0, 0, 0, 0, 0}, true},
        {"other signature", {9, 0, 0, 0, 0x10, 0xFA, 0, 0, 0}, false},
        {"record of 16 MiB", {0, 0, 0, 1, 0x10, 0xFB, 0, 0, 0}, true},
        {"record over 16 MiB", {1, 0, 0, 1, 0x10, 0xFB, 0, 0, 0}, false},
    };
    const cKWRecordCompressor compressor;
    for (const cCase& test : kCases)
        EXPECT_EQ(compressor.IsValidRecord(test.record.data(), Uint32(test.record.size())),
                  test.valid)
            << test.name;
    EXPECT_FALSE(compressor.IsValidRecord(nullptr, 100));
}

TEST(RecordCompressor, FiftyEqualBytesTakeFourteen)
{
    // One literal and a copy of 49 from distance 1 make the 50 bytes. 49 is stored as 45 + 4, and
    // the top two bits of 0x40 hold the literal count. The stream takes 3 + 1 + 1 bytes behind the
    // 9 of the header.
    EXPECT_EQ(Record(cBytes(50, 'a')),
              (cBytes{14, 0, 0, 0, 0x10, 0xFB, 0, 0, 50, 0x80 | 45, 0x40, 0x00, 'a', 0xFC}));
}

TEST(RecordCompressor, DecompressFailsWithSizeZeroOnABadStream)
{
    const cKWRecordCompressor compressor;
    cBytes record = Record(MakeText(1000, 2));
    // The failure rests on this sample ending in the bare end code: 0xFC becomes 0x03, a copy code
    // without its other bytes. Had the end code carried literals, the change would hit plain data
    // and the record would still decode.
    record.back() ^= 0xFF;
    cBytes out(1000);
    Uint32 size = 77;
    EXPECT_FALSE(compressor.Decompress(record.data(), Uint32(record.size()), out.data(), size));
    EXPECT_EQ(size, 0u);
}

TEST(RecordCompressor, RefusesSourcesItsSizeFieldCannotState)
{
    // This size is 0x1000000, one more than three bytes can state. It is refused outright, unlike
    // the 40,000,000 bytes further down, which are copied without a header.
    const cBytes source(cKWRecordCompressor::kMaxUncompressedSize + 1, 'x');
    void* destination = nullptr;
    Uint32 size = 0;
    EXPECT_FALSE(KWCompressRecord(source.data(), Uint32(source.size()), destination, size));
    EXPECT_EQ(destination, nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(KWCompressRecord, AllocatesWhenGivenNoBlock)
{
    const cBytes plain = MakeBinary(30000, 8);
    void* destination = nullptr;
    Uint32 size = 0;
    ASSERT_TRUE(KWCompressRecord(plain.data(), Uint32(plain.size()), destination, size));
    const cBytes record(static_cast<Uint8*>(destination), static_cast<Uint8*>(destination) + size);
    PXFree(destination);
    EXPECT_EQ(record, Record(plain));
}

TEST(KWCompressRecord, StopsAtTheEndOfTheCallersBlock)
{
    const cBytes plain = MakeText(20000, 8);
    const cBytes expected = Record(plain);
    // Both capacities lie far below what GetMaxCompressedSize gives for 20,000 bytes, so the
    // function has to go by what the record really takes and not ask for the worst case.
    for (size_t capacity : {expected.size() - 1, expected.size()})
    {
        // A block of exactly this size, so that writing past it is caught.
        cBytes block(capacity);
        void* destination = block.data();
        Uint32 size = Uint32(capacity);
        const bool fits = capacity == expected.size();
        EXPECT_EQ(KWCompressRecord(plain.data(), Uint32(plain.size()), destination, size), fits);
        EXPECT_EQ(destination, block.data());
        EXPECT_EQ(size, fits ? expected.size() : 0u);
        if (fits)
        {
            EXPECT_EQ(block, expected);
        }
    }
}

TEST(KWCompressRecord, CopiesHugeSourcesPlain)
{
    const Uint32 kSize = 40000000;
    cBytes plain(kSize);
    // One byte in each 4096 is set to its block number modulo 256 and the rest stay zero, so a
    // block that is skipped or put in a neighbour's place shows up in the comparison.
    for (Uint32 i = 0; i < kSize; i += 4096)
        plain[i] = Uint8(i >> 12);

    void* destination = nullptr;
    Uint32 size = 0;
    ASSERT_TRUE(KWCompressRecord(plain.data(), kSize, destination, size));
    EXPECT_EQ(size, kSize);
    EXPECT_EQ(std::memcmp(destination, plain.data(), kSize), 0);
    PXFree(destination);

    cBytes block(kSize - 1);
    destination = block.data();
    size = kSize - 1;
    EXPECT_FALSE(KWCompressRecord(plain.data(), kSize, destination, size));
    EXPECT_EQ(size, 0u);
}

TEST(KWDecompressRecord, NeedsABlockOfThePlainSize)
{
    const cBytes plain = MakeImage(9000, 3);
    const cBytes record = Record(plain);
    // A larger block is accepted and size comes back as the plain size, not the capacity. One byte
    // too few is refused before anything is written, which the 0xEE filling proves.
    for (size_t capacity : {plain.size() - 1, plain.size(), plain.size() + 5})
    {
        cBytes block(capacity, 0xEE);
        void* destination = block.data();
        Uint32 size = Uint32(capacity);
        const bool fits = capacity >= plain.size();
        EXPECT_EQ(KWDecompressRecord(record.data(), Uint32(record.size()), destination, size),
                  fits);
        if (fits)
        {
            EXPECT_EQ(size, plain.size());
            EXPECT_TRUE(std::equal(plain.begin(), plain.end(), block.begin()));
        }
        else
            EXPECT_EQ(block, cBytes(capacity, 0xEE));
    }
}

TEST(KWDecompressRecord, AllocatesWhenGivenNoBlockAndFreesItOnFailure)
{
    const cBytes plain = MakeText(5000, 6);
    cBytes record = Record(plain);
    void* destination = nullptr;
    Uint32 size = 0;
    ASSERT_TRUE(KWDecompressRecord(record.data(), Uint32(record.size()), destination, size));
    ASSERT_EQ(size, plain.size());
    EXPECT_EQ(std::memcmp(destination, plain.data(), size), 0);
    PXFree(destination);

    // The low byte of 5000 is 0x88 and becomes 0x89, so the header states 5001 while the stream
    // still yields 5000.
    record[8] ^= 1; // one byte more or less than the stream yields
    // The pointer has to be null again, or it would count as a block of the caller's.
    destination = nullptr;
    EXPECT_FALSE(KWDecompressRecord(record.data(), Uint32(record.size()), destination, size));
    EXPECT_EQ(destination, nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(KWDecompressRecord, EmptyRecordNeedsNoBlock)
{
    const cBytes record = Record({});
    // One byte gives a non-null pointer while size says 0, so the call sees a caller's block
    // without room. The 0xEE in it shows that nothing is written.
    cBytes block(1, 0xEE);
    void* destination = block.data();
    Uint32 size = 0;
    EXPECT_TRUE(KWDecompressRecord(record.data(), Uint32(record.size()), destination, size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(block[0], 0xEE);
}

TEST(KWDecompressRecord, RefusesInvalidRecords)
{
    const cBytes bad = {9, 0, 0, 0, 0x10, 0xFA, 0, 0, 0};
    void* destination = nullptr;
    Uint32 size = 0;
    EXPECT_FALSE(KWDecompressRecord(bad.data(), Uint32(bad.size()), destination, size));
    EXPECT_EQ(destination, nullptr);
}
