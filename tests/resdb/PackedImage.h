/*
 * Builds the bytes of a packed database in memory: a 96-byte header, the record data, the index
 * and then the hole table. MakePackedImage appends the parts in that order and goes back to fill
 * in header fields once a part's position is known. Set32 can alter a field by offset, and Text
 * gives the finished bytes.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Packed database files built byte by byte, independently of the code under test, so that
// the tests check the layout rather than restate the writer.
struct sPackedImage
{
    std::vector<std::uint8_t> bytes;

    // Appends the low byte first: 0x01020304 becomes 04 03 02 01.
    void Put32(std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    // Overwrites in place; an image that is too short first grows with zeros.
    void Set32(size_t at, std::uint32_t value)
    {
        if (bytes.size() < at + 4)
            bytes.resize(at + 4);
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    // The caller keeps at + 4 within the size. The cast comes before the shift because a byte of
    // 0x80 or more, shifted by 24 as an int, would reach the sign bit.
    std::uint32_t Get32(size_t at) const
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
        return value;
    }
    void Append(const std::string& text) { bytes.insert(bytes.end(), text.begin(), text.end()); }
    std::string Text() const { return std::string(bytes.begin(), bytes.end()); }
};

struct sPackedRecord
{
    std::uint32_t type, group, instance;
    std::string data;
};

struct sPackedHole
{
    // Written to the table as given, without a check against the records.
    std::uint32_t offset, size;
};

// Header field offsets.
constexpr size_t kImgMajor = 4, kImgMinor = 8, kImgOwner1 = 12, kImgOwner2 = 16, kImgCreated = 24,
                 kImgModified = 28, kImgIndexVersion = 32, kImgIndexCount = 36,
                 kImgIndexOffset = 40, kImgIndexSize = 44, kImgHoleCount = 48, kImgHoleOffset = 52,
                 kImgHoleSize = 56;

// A database of the records (laid out after the header in order), then their index, then the
// hole table when holes are given.
inline sPackedImage MakePackedImage(const std::vector<sPackedRecord>& records,
                                    const std::vector<sPackedHole>& holes = {})
{
    sPackedImage image;
    image.Append("DBPF");
    // Keeps the signature and zeroes the rest, so fields not set later read as 0.
    image.bytes.resize(96, 0);
    image.Set32(kImgMajor, 1);
    image.Set32(kImgIndexVersion, 7);
    std::vector<std::uint32_t> offsets;
    for (const sPackedRecord& record : records)
    {
        // Taken before the data is appended: records of 3 and 5 bytes start at 96 and 99, and the
        // index at 104.
        offsets.push_back(static_cast<std::uint32_t>(image.bytes.size()));
        image.Append(record.data);
    }
    if (!records.empty())
    {
        image.Set32(kImgIndexCount, static_cast<std::uint32_t>(records.size()));
        image.Set32(kImgIndexOffset, static_cast<std::uint32_t>(image.bytes.size()));
        // An entry is five 32-bit values, hence 20 bytes.
        image.Set32(kImgIndexSize, static_cast<std::uint32_t>(records.size() * 20));
        for (size_t i = 0; i < records.size(); ++i)
        {
            image.Put32(records[i].type);
            image.Put32(records[i].group);
            image.Put32(records[i].instance);
            image.Put32(offsets[i]);
            image.Put32(static_cast<std::uint32_t>(records[i].data.size()));
        }
    }
    if (!holes.empty())
    {
        image.Set32(kImgHoleCount, static_cast<std::uint32_t>(holes.size()));
        image.Set32(kImgHoleOffset, static_cast<std::uint32_t>(image.bytes.size()));
        image.Set32(kImgHoleSize, static_cast<std::uint32_t>(holes.size() * 8));
        for (const sPackedHole& hole : holes)
        {
            image.Put32(hole.offset);
            image.Put32(hole.size);
        }
    }
    return image;
}
