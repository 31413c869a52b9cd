/*
 * Streams the samples of a PCM WAVE file. Open checks the RIFF header, copies the format fields
 * and lets _FindData place the file at the first data byte and set mDataRemaining. Read and Lock
 * both draw on that one file position and count, so bytes taken by one are gone for the other
 * until Rewind repeats the data search.
 */
#include "audio/engine/cSndWaveFileDataSource.h"

#include "util/PXMemory.h"
#include "util/cIPXFile.h"
#include "util/cPXFile.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr Uint32 kWaveRiffID = 0x46464952;
constexpr Uint32 kWaveFormID = 0x45564157;
constexpr Uint32 kWaveFormatID = 0x20746d66;
constexpr Uint32 kWaveDataID = 0x61746164;
constexpr Uint32 kWavePCMFormatBytes = 16;

Uint32 WaveWord(const Uint8* bytes)
{
    return Uint32{bytes[0]} | Uint32{bytes[1]} << 8 | Uint32{bytes[2]} << 16 |
           Uint32{bytes[3]} << 24;
}

Uint16 WaveHalf(const Uint8* bytes)
{
    return static_cast<Uint16>(bytes[0] | bytes[1] << 8);
}
} // namespace

cSndWaveFileDataSource::cSndWaveFileDataSource()
{
    mFormat = cSndFormat{};
    mFormat.formatTag = 0;
}

cSndWaveFileDataSource::~cSndWaveFileDataSource()
{
    Close();
}

cIKWUnknown* cSndWaveFileDataSource::Create()
{
    return static_cast<cISndDataSource*>(new cSndWaveFileDataSource());
}

bool cSndWaveFileDataSource::IsOpen()
{
    return mpFile != nullptr;
}

bool cSndWaveFileDataSource::_Fail(eError error)
{
    mLastError = error;
    return false;
}

// The walk starts at the current file position, which must be a chunk header, and on success
// leaves the file at the chunk's first data byte. On failure the two outputs may hold values of a
// skipped chunk.
bool cSndWaveFileDataSource::_FindChunk(Uint32 id, Uint32 end, Uint32& dataOffset, Uint32& size)
{
    for (;;)
    {
        const Uint64 at = mpFile->Tell();
        Uint8 header[8];
        if (at + sizeof header > end || !mpFile->ReadExact(header, sizeof header))
            return false;
        size = WaveWord(header + 4);
        dataOffset = static_cast<Uint32>(at + sizeof header);
        if (WaveWord(header) == id)
            return true;
        // Chunks are padded to an even size. Computed in 64 bits, so a size near 2^32 cannot
        // wrap round to an earlier offset.
        const Uint64 next = at + sizeof header + size + (size & 1);
        // For a header at 12 with size 5, the data starts at 20 and the next header is at 26.
        if (next > end || mpFile->SeekTo(static_cast<Uint32>(next)) != next)
            return false;
    }
}

bool cSndWaveFileDataSource::_FindData()
{
    Uint32 dataOffset = 0;
    Uint32 size = 0;
    // The form id takes 4 bytes after the RIFF header, so the first chunk is at 12. Starting there
    // each time lets Rewind work from any position.
    const Uint32 formOffset = mRiffDataOffset + 4;
    if (mpFile->SeekTo(formOffset) != formOffset ||
        !_FindChunk(kWaveDataID, mRiffEnd, dataOffset, size))
        return _Fail(kErrorNavigation);
    // What the file holds behind the header, whatever the header claims.
    mDataRemaining = std::min(size, mpFile->GetSize() - dataOffset);
    // A claim of 1000 bytes at offset 44 in a 544-byte file leaves 500. The subtraction cannot
    // wrap, as a chunk header must end by mRiffEnd, itself capped at the file size.
    return true;
}

bool cSndWaveFileDataSource::Open()
{
    if (mpFile)
        return true;
    auto file = std::make_unique<cPXFile>();
    file->SetPath(mFileName);
    if (!file->Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead))
        return _Fail(kErrorCannotRead);
    // A failed open below leaves the file open until Close.
    mpFile = std::move(file);
    const Uint32 fileSize = mpFile->GetSize();

    Uint8 riff[12];
    if (fileSize < sizeof riff || !mpFile->ReadExact(riff, sizeof riff))
        return _Fail(kErrorNavigation);
    if (WaveWord(riff) != kWaveRiffID || WaveWord(riff + 8) != kWaveFormID)
        return _Fail(kErrorNotPCMWave);
    mRiffDataOffset = 8;
    // The RIFF size excludes the 8 bytes before it is counted. The sum is made in 64 bits so that
    // a size near 2^32 cannot wrap to a small end.
    mRiffEnd = static_cast<Uint32>(std::min<Uint64>(Uint64{8} + WaveWord(riff + 4), fileSize));

    Uint32 formatOffset = 0;
    Uint32 formatSize = 0;
    if (!_FindChunk(kWaveFormatID, mRiffEnd, formatOffset, formatSize))
        return _Fail(kErrorNavigation);
    if (formatSize < kWavePCMFormatBytes)
        return _Fail(kErrorNotPCMWave);
    Uint8 format[kWavePCMFormatBytes];
    if (!mpFile->ReadExact(format, sizeof format))
        return _Fail(kErrorCannotRead);
    if (WaveHalf(format) != 1)
        return _Fail(kErrorNotPCMWave);
    mFormat.formatTag = 1;
    mFormat.channels = WaveHalf(format + 2);
    mFormat.samplesPerSecond = WaveWord(format + 4);
    mFormat.averageBytesPerSecond = WaveWord(format + 8);
    mFormat.blockAlign = WaveHalf(format + 12);
    mFormat.bitsPerSample = WaveHalf(format + 14);
    mFormat.extraSize = 0;

    // Out of the format chunk: its end must lie inside the file.
    const Uint64 formatEnd = Uint64{formatOffset} + formatSize + (formatSize & 1);
    if (formatEnd > mRiffEnd || mpFile->SeekTo(static_cast<Uint32>(formatEnd)) != formatEnd)
        return _Fail(kErrorNavigation);
    if (!_FindData())
        return false;
    return mLastError == kErrorNone;
}

Uint32 cSndWaveFileDataSource::Read(void* dest, Uint32 count)
{
    if (!mpFile || mDataRemaining == 0 || !dest)
        return 0;
    const Uint32 asked = std::min(count, mDataRemaining);
    // The count drops before the read, and a failed or short read then zeroes it: with 1000 left,
    // a request for 100 that yields 60 returns 60 and ends the data.
    mDataRemaining -= asked;
    Uint32 got = asked;
    if (!mpFile->Read(dest, got))
        got = 0;
    // A file that ends early ends the data with it.
    if (got < asked)
        mDataRemaining = 0;
    return got;
}

bool cSndWaveFileDataSource::Rewind()
{
    return mpFile && _FindData();
}

bool cSndWaveFileDataSource::Lock(void** data, Uint32* size)
{
    const Uint32 wanted = mDataRemaining;
    // Allocated before the old block is freed, so a failed allocation leaves an earlier lock
    // intact. With no data left one byte is requested, and the result is a block of size 0.
    void* block = PXAlloc(wanted ? wanted : 1);
    if (!block)
        return false;
    PXFree(mpLockBlock);
    mpLockBlock = block;
    const Uint32 got = Read(block, wanted);
    if (got < wanted)
    {
        PXFree(mpLockBlock);
        mpLockBlock = nullptr;
    }
    if (data)
        *data = mpLockBlock;
    if (size)
        *size = got;
    return true;
}

bool cSndWaveFileDataSource::Close()
{
    Unlock();
    if (!mpFile)
        return false;
    mLastError = kErrorNone;
    mpFile->Close();
    mpFile.reset();
    mDataRemaining = 0;
    return true;
}
