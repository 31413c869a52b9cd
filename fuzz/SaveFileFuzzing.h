#pragma once

// What the save-file object table target and its seeds share: the input's layout, a flag byte,
// then the table record and the two class records of the test nodes, and the writing of such
// records into a save file.

#include "resdb/cIKWPersistObjectTable.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWPersistObjectTable.h"
#include "tests/resdb/SaveFileObjects.h"
#include "util/PXCRC.h"
#include "util/cPXString.h"

#include <algorithm>

#include <string>
#include <vector>

using cFuzzBytes = std::vector<Uint8>;

// Checksums of the entries are made right before the records are stored, so that the fuzzer
// reaches the objects' data.
inline constexpr Uint8 kFuzzFixChecksums = 1;
// The nodes load the objects they refer to as they read each reference.
inline constexpr Uint8 kFuzzLoadNow = 2;

inline const cKWPersistResourceKey kFuzzTableKey(kSaveObjectTableType, kSaveObjectGroup, 0);
inline const cKWPersistResourceKey kFuzzClassKeys[] = {
    {kTestNodeClass, kSaveObjectGroup, 0},
    {kTestOtherNodeClass, kSaveObjectGroup, 0},
};

struct cFuzzSaveFile
{
    Uint8 flags = 0;
    cFuzzBytes table;
    cFuzzBytes classes[2];
};

// A length-prefixed piece; what is missing is empty.
inline cFuzzBytes FuzzTake(const Uint8*& data, const Uint8* end, bool last)
{
    size_t length = static_cast<size_t>(end - data);
    if (!last)
    {
        length = end - data >= 2 ? size_t(data[0] | data[1] << 8) : 0;
        data += end - data >= 2 ? 2 : end - data;
        length = std::min(length, static_cast<size_t>(end - data));
    }
    cFuzzBytes piece(data, data + length);
    data += length;
    return piece;
}

inline cFuzzSaveFile FuzzParse(const Uint8* data, size_t size)
{
    const Uint8* end = data + size;
    cFuzzSaveFile file;
    if (data < end)
        file.flags = *data++;
    file.table = FuzzTake(data, end, false);
    file.classes[0] = FuzzTake(data, end, false);
    file.classes[1] = FuzzTake(data, end, true);
    return file;
}

inline void FuzzAppend(cFuzzBytes& out, const cFuzzBytes& piece, bool last)
{
    if (!last)
    {
        out.push_back(Uint8(piece.size()));
        out.push_back(Uint8(piece.size() >> 8));
    }
    out.insert(out.end(), piece.begin(), piece.end());
}

inline cFuzzBytes FuzzCompose(const cFuzzSaveFile& file)
{
    cFuzzBytes out{file.flags};
    FuzzAppend(out, file.table, false);
    FuzzAppend(out, file.classes[0], false);
    FuzzAppend(out, file.classes[1], true);
    return out;
}

inline cKWRefPtr<cKWDBSegmentPackedFile> FuzzPackedFile(const std::string& path, bool write)
{
    cKWRefPtr<cKWDBSegmentPackedFile> segment(new cKWDBSegmentPackedFile);
    segment->InitDefault();
    segment->SetPath(cPXString(path));
    if (!segment->Open(true, write))
        segment.Reset();
    // The target's records are stored as they come: compressing a city's grids took most of a
    // run, and the readers under test get the same bytes back either way.
    else if (write)
        segment->SetCompressAll(false);
    return segment;
}

// The plain bytes of a record, empty when it is missing.
inline cFuzzBytes FuzzReadRecord(cKWDBSegmentPackedFile& segment, const cKWPersistResourceKey& key)
{
    const Sint32 size = segment.GetRecordSize(key);
    cFuzzBytes bytes(size > 0 ? size_t(size) : 0);
    Uint32 length = Uint32(bytes.size());
    if (size > 0)
        segment.ReadRecord(key, bytes.data(), length);
    return bytes;
}

// Makes every entry's checksum of an object class record right, walking the entries by their
// stored sizes: a size, the checksum, then the bytes it covers.
inline void FuzzFixChecksums(cFuzzBytes& record)
{
    for (size_t at = 0; record.size() - at >= 12;)
    {
        const Uint32 size = Uint32(record[at]) | Uint32(record[at + 1]) << 8 |
                            Uint32(record[at + 2]) << 16 | Uint32(record[at + 3]) << 24;
        if (size < 12 || size > record.size() - at)
            return;
        const Uint32 crc =
            PXCRC32(record.data() + at + 8,
                    std::min<Uint32>(size - 8, cKWPersistObjectTable::kMaxChecksumBytes));
        for (int i = 0; i < 4; ++i)
            record[at + 4 + i] = Uint8(crc >> (8 * i));
        at += size;
    }
}
