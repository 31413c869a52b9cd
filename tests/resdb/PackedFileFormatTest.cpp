#include "resdb/KWPackedFileFormat.h"

#include "PackedImage.h"
#include "tests/util/TestFolder.h"
#include "util/cPXFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace
{

class PackedFileFormat : public cTestFolder
{
protected:
    // Writes the bytes and opens them for reading.
    cPXFile& Open(const std::vector<std::uint8_t>& bytes)
    {
        mFile.Close();
        const std::string path = PathOf("db.dat");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(mFile.Open(cPXString(path), kPXFileAccessRead));
        return mFile;
    }
    const char* ReadHeader(const sPackedImage& image, sKWDBPFHeader& header)
    {
        cPXFile& file = Open(image.bytes);
        return KWDBPFReadHeader(file, 0, file.GetSize(), header);
    }

    cPXFile mFile;
};

std::string _Marker()
{
    Uint8 marker[kKWDBPFMarkerSize];
    KWDBPFGetEmbeddedMarker(marker);
    return std::string(reinterpret_cast<const char*>(marker), kKWDBPFMarkerSize);
}

} // namespace

TEST_F(PackedFileFormat, EmptyFileOf96BytesOpensAsEmptyDatabase)
{
    const sPackedImage image = MakePackedImage({});
    ASSERT_EQ(image.bytes.size(), 96u);
    sKWDBPFHeader header;
    EXPECT_EQ(ReadHeader(image, header), nullptr);
    std::vector<sKWDBPFIndexEntry> index{{1, 2, 3, 4, 5}};
    std::vector<sKWDBPFHole> holes{{1, 2}};
    EXPECT_EQ(KWDBPFReadIndex(mFile, 0, 96, header, index), nullptr);
    EXPECT_EQ(KWDBPFReadHoles(mFile, 0, 96, header, holes), nullptr);
    EXPECT_TRUE(index.empty());
    EXPECT_TRUE(holes.empty());
}

TEST_F(PackedFileFormat, HeaderFieldsSitAtTheirOffsetsLittleEndian)
{
    sKWDBPFHeader header = KWDBPFMakeHeader(0x11223344, 0x55667788, 0x01020304);
    header.indexEntryCount = 0x0A0B0C0D;
    header.indexOffset = 0x100;
    header.indexSize = 0x200;
    header.holeEntryCount = 3;
    header.holeOffset = 0x300;
    header.holeSize = 24;
    Uint8 bytes[kKWDBPFHeaderSize];
    std::memset(bytes, 0xEE, sizeof bytes);
    KWDBPFEncodeHeader(header, bytes);

    const Uint8 expected[60] = {
        'D', 'B', 'P', 'F', 1, 0, 0, 0, 0, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55,
        0,   0,   0,   0,   4, 3, 2, 1, 4, 3, 2, 1, 7,    0,    0,    0,    0x0D, 0x0C, 0x0B, 0x0A,
        0,   1,   0,   0,   0, 2, 0, 0, 3, 0, 0, 0, 0,    3,    0,    0,    24,   0,    0,    0};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
    for (size_t i = 60; i < kKWDBPFHeaderSize; ++i)
        EXPECT_EQ(bytes[i], 0) << "reserved byte " << i;

    sKWDBPFHeader back;
    KWDBPFDecodeHeader(bytes, back);
    EXPECT_EQ(back.ownerValue1, 0x11223344u);
    EXPECT_EQ(back.ownerValue2, 0x55667788u);
    EXPECT_EQ(back.creationTime, 0x01020304u);
    EXPECT_EQ(back.modificationTime, 0x01020304u);
    EXPECT_EQ(back.indexEntryCount, 0x0A0B0C0Du);
    EXPECT_EQ(back.holeSize, 24u);
}

TEST_F(PackedFileFormat, HeaderChecks)
{
    struct sCase
    {
        const char* name;
        size_t field;
        std::uint32_t value;
        bool accepted;
    };
    // The image below is 96 + 40 (records) + 40 (index) + 24 (holes) = 200 bytes long.
    const sCase cases[] = {
        {"as built", kImgMinor, 0, true},
        {"major version 2", kImgMajor, 2, false},
        {"major version 0", kImgMajor, 0, true},
        {"minor version 5", kImgMinor, 5, true},
        {"other index version", kImgIndexVersion, 3, true},
        {"magic", 0, 0x46504245, false},
        {"index count at the limit", kImgIndexCount, 0x7FFFFFF, false},
        {"index offset at the end", kImgIndexOffset, 200, false},
        {"index size past the end", kImgIndexSize, 65, false},
        {"index size to the end", kImgIndexSize, 64, true},
        {"hole count at the limit", kImgHoleCount, 0x7FFFFFF, false},
        {"hole offset inside the header", kImgHoleOffset, 95, false},
        {"hole offset at the end", kImgHoleOffset, 200, false},
        {"hole size past the end", kImgHoleSize, 32, false},
        {"hole size 20 for count 3", kImgHoleSize, 20, false},
        {"hole size 23 for count 3", kImgHoleSize, 23, false},
        {"hole size 16 for count 3", kImgHoleSize, 16, false},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        sPackedImage image =
            MakePackedImage({{1, 2, 3, std::string(20, 'a')}, {1, 2, 4, std::string(20, 'b')}},
                            {{150, 8}, {160, 9}, {170, 10}});
        ASSERT_EQ(image.bytes.size(), 200u);
        image.Set32(c.field, c.value);
        sKWDBPFHeader header;
        const char* failure = ReadHeader(image, header);
        EXPECT_EQ(failure == nullptr, c.accepted) << (failure ? failure : "accepted");
    }
}

TEST_F(PackedFileFormat, RejectsTruncatedHeader)
{
    sPackedImage image = MakePackedImage({});
    image.bytes.resize(95);
    sKWDBPFHeader header;
    EXPECT_NE(ReadHeader(image, header), nullptr);
    image.bytes.clear();
    EXPECT_NE(ReadHeader(image, header), nullptr);
}

TEST_F(PackedFileFormat, HoleTableOfThreeEntriesIsRead)
{
    const sPackedImage image =
        MakePackedImage({{1, 2, 3, std::string(60, 'x')}}, {{100, 10}, {120, 20}, {140, 16}});
    sKWDBPFHeader header;
    ASSERT_EQ(ReadHeader(image, header), nullptr);
    std::vector<sKWDBPFHole> holes;
    ASSERT_EQ(KWDBPFReadHoles(mFile, 0, image.bytes.size(), header, holes), nullptr);
    ASSERT_EQ(holes.size(), 3u);
    EXPECT_EQ(holes[1].offset, 120u);
    EXPECT_EQ(holes[1].size, 20u);
}

TEST_F(PackedFileFormat, IndexEntryChecks)
{
    struct sCase
    {
        const char* name;
        std::uint32_t offset;
        std::uint32_t size;
        bool accepted;
    };
    // One 10-byte record at 96, its index at 106: the file is 126 bytes long.
    const sCase cases[] = {
        {"as built", 96, 10, true},
        {"below the header", 95, 1, false},
        {"below the header with size 0", 0, 0, false},
        {"inside the header with size 0", 50, 0, false},
        {"at the end of the file", 126, 0, false},
        {"up to the end of the file", 100, 26, true},
        {"past the end of the file", 100, 27, false},
        {"size wrapping around", 100, 0xFFFFFFF0, false},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        sPackedImage image = MakePackedImage({{1, 2, 3, std::string(10, 'r')}});
        ASSERT_EQ(image.bytes.size(), 126u);
        image.Set32(106 + 12, c.offset);
        image.Set32(106 + 16, c.size);
        sKWDBPFHeader header;
        ASSERT_EQ(ReadHeader(image, header), nullptr);
        std::vector<sKWDBPFIndexEntry> index;
        const char* failure = KWDBPFReadIndex(mFile, 0, 126, header, index);
        EXPECT_EQ(failure == nullptr, c.accepted) << (failure ? failure : "accepted");
        EXPECT_EQ(index.size(), c.accepted ? 1u : 0u);
        if (c.accepted)
        {
            EXPECT_EQ(index[0].type, 1u);
            EXPECT_EQ(index[0].group, 2u);
            EXPECT_EQ(index[0].instance, 3u);
            EXPECT_EQ(index[0].offset, c.offset);
            EXPECT_EQ(index[0].size, c.size);
        }
    }
}

// The index is read a block of entries at a time: an index of several blocks comes back whole
// and in order, and a bad entry in its last block refuses all of it.
TEST_F(PackedFileFormat, IndexOfSeveralBlocksIsReadWholeAndCheckedThroughout)
{
    constexpr std::uint32_t kCount = 1100;
    std::vector<sPackedRecord> records;
    for (std::uint32_t i = 0; i < kCount; ++i)
        records.push_back({7, i % 3, i, std::string(1 + i % 5, 'r')});
    sPackedImage image = MakePackedImage(records);
    sKWDBPFHeader header;
    ASSERT_EQ(ReadHeader(image, header), nullptr);
    std::vector<sKWDBPFIndexEntry> index;
    ASSERT_EQ(KWDBPFReadIndex(mFile, 0, image.bytes.size(), header, index), nullptr);
    ASSERT_EQ(index.size(), kCount);
    std::uint32_t offset = 96;
    for (std::uint32_t i = 0; i < kCount; ++i)
    {
        EXPECT_EQ(index[i].group, i % 3) << i;
        EXPECT_EQ(index[i].instance, i) << i;
        EXPECT_EQ(index[i].offset, offset) << i;
        EXPECT_EQ(index[i].size, 1 + i % 5) << i;
        offset += 1 + i % 5;
    }

    const std::uint32_t last = header.indexOffset + (kCount - 1) * 20;
    image.Set32(last + 16, 0xFFFFFFF0);
    ASSERT_EQ(ReadHeader(image, header), nullptr);
    EXPECT_NE(KWDBPFReadIndex(mFile, 0, image.bytes.size(), header, index), nullptr);
    EXPECT_TRUE(index.empty());
}

TEST_F(PackedFileFormat, IndexCountBeyondTheFileIsRejectedBeforeReading)
{
    // The index size field is small and fits, but the reader goes by the count.
    sPackedImage image = MakePackedImage({{1, 2, 3, "abc"}});
    image.Set32(kImgIndexCount, 0x7FFFFFE);
    sKWDBPFHeader header;
    ASSERT_EQ(ReadHeader(image, header), nullptr);
    std::vector<sKWDBPFIndexEntry> index;
    EXPECT_NE(KWDBPFReadIndex(mFile, 0, image.bytes.size(), header, index), nullptr);
    EXPECT_TRUE(index.empty());

    image.Set32(kImgIndexCount, 2);
    ASSERT_EQ(ReadHeader(image, header), nullptr);
    EXPECT_NE(KWDBPFReadIndex(mFile, 0, image.bytes.size(), header, index), nullptr);
}

TEST_F(PackedFileFormat, FindsEmbeddedDatabaseAfterItsMarker)
{
    struct sCase
    {
        const char* name;
        size_t prefix;
        bool decoyFirst;
    };
    // The search reads 64 KiB blocks overlapping by the marker's size.
    const sCase cases[] = {
        {"small prefix", 100, false},
        {"marker across a block boundary", 65536 - 8, false},
        {"marker at the end of a block", 65536 - 16, false},
        {"marker after a decoy", 3000, true},
        {"no prefix", 0, false},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string prefix(c.prefix, 'p');
        if (c.decoyFirst)
            prefix.replace(1000, 20, _Marker() + "DBPX");
        const sPackedImage db = MakePackedImage({{7, 8, 9, "payload"}});
        sPackedImage image;
        image.Append(prefix + _Marker());
        image.bytes.insert(image.bytes.end(), db.bytes.begin(), db.bytes.end());
        cPXFile& file = Open(image.bytes);
        const Sint64 base = KWDBPFFindEmbeddedBase(file, image.bytes.size());
        ASSERT_EQ(base, static_cast<Sint64>(c.prefix + kKWDBPFMarkerSize));

        sKWDBPFHeader header;
        const Uint32 at = static_cast<Uint32>(base);
        ASSERT_EQ(KWDBPFReadHeader(file, at, image.bytes.size(), header), nullptr);
        std::vector<sKWDBPFIndexEntry> index;
        ASSERT_EQ(KWDBPFReadIndex(file, at, image.bytes.size(), header, index), nullptr);
        ASSERT_EQ(index.size(), 1u);
        EXPECT_EQ(index[0].offset, 96u);
        EXPECT_EQ(image.Text().substr(at + index[0].offset, index[0].size), "payload");
    }
}

TEST_F(PackedFileFormat, NoEmbeddedDatabaseWithoutMarkerAndMagic)
{
    const std::string marker = _Marker();
    const std::string cases[] = {"",
                                 std::string(16, 'm'),
                                 marker,
                                 marker + "DBP",
                                 std::string(200000, 'z'),
                                 marker + "XXXX" + std::string(900, 'q')};
    for (const std::string& text : cases)
    {
        sPackedImage image;
        image.Append(text);
        cPXFile& file = Open(image.bytes);
        EXPECT_EQ(KWDBPFFindEmbeddedBase(file, image.bytes.size()), -1) << text.size();
    }
}

TEST_F(PackedFileFormat, DirectoryKeepsWholeEntriesOnly)
{
    sPackedImage image;
    for (std::uint32_t v : {1u, 2u, 3u, 1000u, 4u, 5u, 6u, 2000u})
        image.Put32(v);
    image.Append("tail-of-7");
    std::vector<sKWDBPFDirectoryEntry> entries;
    KWDBPFDecodeDirectory(image.bytes.data(), static_cast<Uint32>(image.bytes.size()), entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].instance, 6u);
    EXPECT_EQ(entries[1].uncompressedSize, 2000u);

    std::vector<Uint8> encoded;
    KWDBPFEncodeDirectory(entries, encoded);
    EXPECT_EQ(encoded, std::vector<Uint8>(image.bytes.begin(), image.bytes.begin() + 32));
}

TEST_F(PackedFileFormat, CompressionThresholds)
{
    EXPECT_FALSE(KWDBPFIsCompressible(49, 1));
    EXPECT_TRUE(KWDBPFIsCompressible(50, 1));
    EXPECT_TRUE(KWDBPFIsCompressible(16000000, 1));
    EXPECT_FALSE(KWDBPFIsCompressible(16000001, 1));
    EXPECT_FALSE(KWDBPFIsCompressible(1000, kKWDBPFDirectoryType));

    EXPECT_TRUE(KWDBPFKeepsCompressed(40, 50));
    EXPECT_FALSE(KWDBPFKeepsCompressed(41, 50));
    // 0.8f is 0.800000011920929: a ratio just above 0.8 in double is still kept.
    EXPECT_TRUE(KWDBPFKeepsCompressed(800000001, 1000000000));
    EXPECT_FALSE(KWDBPFKeepsCompressed(800000012, 1000000000));
    EXPECT_FALSE(KWDBPFKeepsCompressed(0, 0));
}
