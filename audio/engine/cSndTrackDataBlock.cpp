/*
 * Keeps the bytes of one track data file together with a map from track id to code offset. The
 * bytes must be in place before ReadEntryPoints scans them for the table; after that
 * FindEntryPoint answers from the map alone. Offsets are stored as read, without a comparison with
 * the block size.
 */
#include "audio/engine/cSndTrackDataBlock.h"

#include "framework/KWSystemServices.h"
#include "util/PXPath.h"

#include <cstring>

namespace
{
// The longest path a stored name keeps.
constexpr Uint32 kTrackDataNameMax = 260;

// Little-endian and read byte by byte, so the word may stand at any alignment: 10 02 00 00 gives
// 0x210.
Uint32 TrackDataWord(const Uint8* bytes)
{
    return static_cast<Uint32>(bytes[0]) | static_cast<Uint32>(bytes[1]) << 8 |
           static_cast<Uint32>(bytes[2]) << 16 | static_cast<Uint32>(bytes[3]) << 24;
}
} // namespace

bool cSndTrackDataBlock::QueryInterface(Uint32 iid, void** out)
{
    if (!out || (iid != kKWUnknownIID && iid != kSndTrackDataBlockIID))
        return false;
    *out = static_cast<cISndTrackDataBlock*>(this);
    AddRef();
    return true;
}

bool cSndTrackDataBlock::FindEntryPoint(Uint32 trackId, Uint32* offset)
{
    const auto found = mEntryPoints.find(trackId);
    if (found == mEntryPoints.end())
        return false;
    if (offset)
        *offset = found->second;
    return true;
}

bool cSndTrackDataBlock::SetData(Uint8* data, Uint32 size)
{
    // Null empties the block whatever the size says, and GetData then returns null.
    if (data)
        mData.assign(data, data + size);
    else
        mData.clear();
    return true;
}

bool cSndTrackDataBlock::SetEntryPoint(Uint32 trackId, Uint32 offset)
{
    mEntryPoints[trackId] = offset;
    return true;
}

cPXString cSndTrackDataBlock::NormaliseName(const cIKWString& path, const cIKWString& folder)
{
    cPXString name(path);
    cPXString pathFolder;
    PXGetPathDirectory(name, pathFolder);
    if (pathFolder.IsEmpty())
    {
        // The folder must end in its separator, as none is added here.
        cPXString joined(folder);
        joined.Append(path);
        if (joined.Strlen() > kTrackDataNameMax)
            joined.Resize(kTrackDataNameMax);
        name = joined;
    }
    name.MakeUpper();
    return name;
}

void cSndTrackDataBlock::SetName(const cIKWString& path)
{
    cPXString program;
    KWCopyFileSystemPath4(program);
    mName = NormaliseName(path, program);
}

void cSndTrackDataBlock::ReadEntryPoints()
{
    static constexpr char kStart[] = "ENTP";
    static constexpr char kEnd[] = "EENT";
    const Uint8* bytes = GetData();
    const size_t size = mData.size();
    if (size < 4)
        return;
    size_t at = 0;
    while (at + 4 <= size && std::memcmp(bytes + at, kStart, 4) != 0)
        ++at;
    if (at + 4 > size)
        return;
    // The end mark is looked for only where a full pair of 8 bytes is left; a shorter rest ends
    // the table too.
    for (at += 4; at + 8 <= size; at += 8)
    {
        if (std::memcmp(bytes + at, kEnd, 4) == 0)
            return;
        SetEntryPoint(TrackDataWord(bytes + at), TrackDataWord(bytes + at + 4));
    }
}
