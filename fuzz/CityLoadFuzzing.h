#pragma once

// What the city-load target and its seeds share: the input is a flag byte, then every record of a
// city file, each as its key (type, group, instance), its length and its bytes, all numbers of
// four bytes, least significant first. The target writes them into a save file and loads it as
// the game loads a city.

#include "fuzz/SaveFileFuzzing.h"
#include "resdb/cKWResourceKeyList.h"

#include <algorithm>
#include <utility>
#include <vector>

// The checksums of the object entries are made right before the file is written, so that the
// fuzzer reaches the objects' data.
inline constexpr Uint8 kFuzzCityFixChecksums = 1;

struct cFuzzCityFile
{
    Uint8 flags = 0;
    std::vector<std::pair<cKWPersistResourceKey, cFuzzBytes>> records;
};

inline Uint32 FuzzCityWord(const Uint8* at)
{
    return Uint32(at[0]) | Uint32(at[1]) << 8 | Uint32(at[2]) << 16 | Uint32(at[3]) << 24;
}

inline void FuzzCityPutWord(cFuzzBytes& out, Uint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(Uint8(value >> (8 * i)));
}

// A record cut short by the input's end keeps what is there.
inline cFuzzCityFile FuzzCityParse(const Uint8* data, size_t size)
{
    cFuzzCityFile file;
    const Uint8* end = data + size;
    if (data < end)
        file.flags = *data++;
    while (end - data >= 16)
    {
        const cKWPersistResourceKey key(FuzzCityWord(data), FuzzCityWord(data + 4),
                                        FuzzCityWord(data + 8));
        const size_t length = std::min<size_t>(FuzzCityWord(data + 12), size_t(end - data - 16));
        data += 16;
        file.records.emplace_back(key, cFuzzBytes(data, data + length));
        data += length;
    }
    return file;
}

inline cFuzzBytes FuzzCityCompose(const cFuzzCityFile& file)
{
    cFuzzBytes out{file.flags};
    for (const auto& [key, bytes] : file.records)
    {
        FuzzCityPutWord(out, key.type);
        FuzzCityPutWord(out, key.group);
        FuzzCityPutWord(out, key.instance);
        FuzzCityPutWord(out, Uint32(bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// Every record of a packed file, in the order of its index.
inline cFuzzCityFile FuzzCityTakeApart(cKWDBSegmentPackedFile& packed)
{
    cFuzzCityFile file;
    cKWRefPtr<cKWResourceKeyList> keys(new cKWResourceKeyList());
    packed.GetResourceKeyList(keys);
    for (Uint32 i = 0; i < keys->GetCount(); ++i)
        file.records.emplace_back(*keys->GetKey(i), FuzzReadRecord(packed, *keys->GetKey(i)));
    return file;
}
