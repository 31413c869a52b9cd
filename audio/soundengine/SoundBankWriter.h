#pragma once

// Writes sample banks, for the data builder and the tests: the header, the table of sounds and
// their tag streams, with tables and sample data placed after the sounds and reached through the
// tags that name them.

#include "util/PXTypes.h"

#include <cstring>
#include <vector>

class cSoundBankWriter
{
public:
    explicit cSoundBankWriter(Uint16 soundCount)
    {
        mBytes.assign(20 + 4u * soundCount, 0);
        mBytes[6] = static_cast<Uint8>(soundCount);
        mBytes[7] = static_cast<Uint8>(soundCount >> 8);
    }

    // Starts sound index here: its table entry points at it, and its 4 skipped bytes follow.
    void BeginSound(Uint16 index)
    {
        const size_t entry = 20 + 4u * index;
        PutLittle32(entry, static_cast<Uint32>(mBytes.size() - entry));
        mBytes.insert(mBytes.end(), {0xEE, 0xEE, 0xEE, 0xEE});
    }

    // A tag with a big-endian value of width bytes.
    void Tag(Uint8 tag, Sint32 value, Uint8 width = 4)
    {
        mBytes.push_back(tag);
        mBytes.push_back(width);
        for (int i = width - 1; i >= 0; --i)
            mBytes.push_back(static_cast<Uint8>(static_cast<Uint32>(value) >> (8 * i)));
    }
    // A tag with data of its own; 255 bytes and more take the long length.
    void Raw(Uint8 tag, const std::vector<Uint8>& data)
    {
        mBytes.push_back(tag);
        if (data.size() >= 255)
        {
            mBytes.push_back(255);
            for (int i = 3; i >= 0; --i)
                mBytes.push_back(static_cast<Uint8>(data.size() >> (8 * i)));
        }
        else
        {
            mBytes.push_back(static_cast<Uint8>(data.size()));
        }
        mBytes.insert(mBytes.end(), data.begin(), data.end());
    }
    void Byte(Uint8 byte) { mBytes.push_back(byte); }
    void NextRegion() { Byte(254); }
    void End() { Byte(255); }

    // Data placed after the sounds.
    size_t Blob(const std::vector<Uint8>& data)
    {
        mBlobs.push_back(data);
        return mBlobs.size() - 1;
    }
    // A tag whose value leads from its own data to the blob.
    void TagTo(Uint8 tag, size_t blob) { TagFixup(tag, blob, false); }
    // A tag whose value is the blob's offset from the bank's start.
    void TagAt(Uint8 tag, size_t blob) { TagFixup(tag, blob, true); }

    size_t Size() const { return mBytes.size(); }

    // The bank, its first part the whole of it, unless told otherwise.
    std::vector<Uint8> Finish(Sint64 declaredSize = -1)
    {
        std::vector<size_t> starts;
        for (const std::vector<Uint8>& blob : mBlobs)
        {
            starts.push_back(mBytes.size());
            mBytes.insert(mBytes.end(), blob.begin(), blob.end());
        }
        for (const sFixup& fixup : mFixups)
        {
            const Sint64 target = static_cast<Sint64>(starts[fixup.blob]);
            const Sint64 value = fixup.absolute ? target : target - static_cast<Sint64>(fixup.at);
            for (int i = 0; i < 4; ++i)
                mBytes[fixup.at + i] =
                    static_cast<Uint8>(static_cast<Uint64>(value) >> (24 - 8 * i));
        }
        PutLittle32(8, static_cast<Uint32>(declaredSize < 0 ? mBytes.size() : declaredSize));
        PutLittle32(12, 0);
        return mBytes;
    }

private:
    struct sFixup
    {
        size_t at;
        size_t blob;
        bool absolute;
    };

    void TagFixup(Uint8 tag, size_t blob, bool absolute)
    {
        mBytes.insert(mBytes.end(), {tag, 4});
        mFixups.push_back({mBytes.size(), blob, absolute});
        mBytes.insert(mBytes.end(), 4, 0);
    }
    void PutLittle32(size_t at, Uint32 value)
    {
        std::memcpy(mBytes.data() + at, &value, sizeof(value));
    }

    std::vector<Uint8> mBytes;
    std::vector<std::vector<Uint8>> mBlobs;
    std::vector<sFixup> mFixups;
};

// An envelope as banks store it: {ticks, target} pairs of native 32-bit words.
inline std::vector<Uint8> SoundBankEnvelope(const std::vector<std::pair<Sint32, Sint32>>& points)
{
    std::vector<Uint8> bytes(points.size() * 8);
    for (size_t i = 0; i < points.size(); ++i)
    {
        std::memcpy(bytes.data() + i * 8, &points[i].first, 4);
        std::memcpy(bytes.data() + i * 8 + 4, &points[i].second, 4);
    }
    return bytes;
}
