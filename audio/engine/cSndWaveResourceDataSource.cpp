/*
 * Reads a WAVE resource out of its database record, either as a stream or from a locked block
 * holding all the data. Open locates the format and data chunks and sets mFormat, mDataSize and
 * mPosition. These outlive Close, so the record can be shut while the locked block serves Read.
 * Both ways of reading advance the same mPosition.
 */
#include "audio/engine/cSndWaveResourceDataSource.h"

#include "resdb/cIKWDBRecord.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/PXMemory.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr Uint32 kWaveResourceFormatID = 0x20746d66;
constexpr Uint32 kWaveResourceDataID = 0x61746164;

bool WaveResourceWord(cIKWDBRecord* record, Uint32& out)
{
    Uint8 bytes[4];
    if (!record->Read(bytes, sizeof bytes))
        return false;
    out =
        Uint32{bytes[0]} | Uint32{bytes[1]} << 8 | Uint32{bytes[2]} << 16 | Uint32{bytes[3]} << 24;
    return true;
}

Uint16 WaveResourceHalf(const Uint8* bytes)
{
    return static_cast<Uint16>(bytes[0] | bytes[1] << 8);
}

Uint32 WaveResourceWordAt(const Uint8* bytes)
{
    return Uint32{bytes[0]} | Uint32{bytes[1]} << 8 | Uint32{bytes[2]} << 16 |
           Uint32{bytes[3]} << 24;
}
} // namespace

cSndWaveResourceDataSource::~cSndWaveResourceDataSource()
{
    // A source dropped while locked would otherwise lose its block.
    CloseAndDiscard();
}

// This steps through the record one 32-bit word at a time, not chunk by chunk, so an id is found
// only at a multiple of 4 bytes from where the scan begins. A failed record read is what ends a
// search without a match.
bool cSndWaveResourceDataSource::_FindChunk(Uint32 id, Uint32& size)
{
    Uint32 word = 0;
    do
    {
        if (!WaveResourceWord(mpRecord.get(), word))
            return false;
    } while (word != id);
    return WaveResourceWord(mpRecord.get(), size);
}

bool cSndWaveResourceDataSource::Open()
{
    if (mbOpen)
    {
        // Position 0 is taken to mean that the record still stands at the first data byte;
        // otherwise it is reopened to get back there.
        if (mPosition == 0)
            return true;
        Close();
    }
    if (!_OpenKeyRecord(mpRecord))
        return false;
    // Set before parsing, because Close releases the record only while this is true and the
    // failure paths below rely on it.
    mbOpen = true;

    Uint32 formatSize = 0;
    if (!_FindChunk(kWaveResourceFormatID, formatSize))
    {
        Close();
        return false;
    }
    const Uint32 recordSize = mpRecord->GetSize();
    const Uint32 formatAt = mpRecord->GetPosition();
    // A format chunk longer than the record is a broken header, not a short one.
    if (formatSize > recordSize - std::min(formatAt, recordSize))
    {
        Close();
        return false;
    }
    // Zeroed so that a short chunk leaves the missing fields at 0: one of 14 bytes gives a
    // bitsPerSample of 0.
    Uint8 format[sizeof(cSndFormat)] = {};
    const Uint32 taken = std::min<Uint32>(formatSize, sizeof format);
    if (!mpRecord->Read(format, taken))
    {
        Close();
        return false;
    }
    mFormat.formatTag = WaveResourceHalf(format);
    mFormat.channels = WaveResourceHalf(format + 2);
    mFormat.samplesPerSecond = WaveResourceWordAt(format + 4);
    mFormat.averageBytesPerSecond = WaveResourceWordAt(format + 8);
    mFormat.blockAlign = WaveResourceHalf(format + 12);
    mFormat.bitsPerSample = WaveResourceHalf(format + 14);
    mFormat.extraSize = 0;
    mFormat.reserved = 0;
    // The rest of a longer chunk is skipped; a chunk that ends the record leaves no room for
    // the data.
    if (formatSize > taken && !mpRecord->Seek(formatAt + formatSize))
    {
        Close();
        return false;
    }

    Uint32 dataSize = 0;
    if (!_FindChunk(kWaveResourceDataID, dataSize))
    {
        Close();
        return false;
    }
    const Uint32 dataAt = mpRecord->GetPosition();
    // The inner min keeps the subtraction from wrapping. A claim of 5000 bytes at 44 in a
    // 1000-byte record becomes 956.
    mDataSize = std::min(dataSize, recordSize - std::min(dataAt, recordSize));
    mPosition = 0;
    return true;
}

bool cSndWaveResourceDataSource::Close()
{
    if (mbOpen)
    {
        if (mpRecord)
            mpRecord->Close();
        mpRecord.Reset();
        mbOpen = false;
    }
    return true;
}

void cSndWaveResourceDataSource::CloseAndDiscard()
{
    Close();
    _DiscardLock();
}

Uint32 cSndWaveResourceDataSource::Read(void* dest, Uint32 count)
{
    if (!dest)
        return 0;
    // The locked block holds the whole data: no record is needed.
    if (mLockCount == 0 && !mbOpen && !Open())
        return 0;
    // A position set past the data delivers nothing.
    const Uint32 left = mPosition < mDataSize ? mDataSize - mPosition : 0;
    const Uint32 n = std::min(count, left);
    if (n == 0)
        return 0;
    // When the record read fails the caller gets n zero bytes, still counted as read, so mPosition
    // keeps moving.
    if (mLockCount != 0)
        std::memcpy(dest, static_cast<const Uint8*>(mpLockBlock) + mPosition, n);
    else if (!mpRecord->Read(dest, n))
        std::memset(dest, 0, n);
    mPosition += n;
    return n;
}

bool cSndWaveResourceDataSource::_LockWhole(void*& block, Uint32& size)
{
    bool locked = Open();
    block = locked ? PXAlloc(mDataSize ? mDataSize : 1) : nullptr;
    locked = block && mpRecord->Read(block, mDataSize);
    Close();
    if (!locked)
    {
        PXFree(block);
        block = nullptr;
        return false;
    }
    size = mDataSize;
    return true;
}

bool cSndWaveResourceDataSource::Rewind()
{
    mPosition = 0;
    // Without this, Open on an open record would see position 0 and return at once, leaving the
    // record where the last read stopped.
    Close();
    return Open();
}

bool cSndWaveResourceDataSource::_Probe()
{
    // A successful probe leaves mFormat and mDataSize filled in; the source ends closed even if it
    // was open before.
    const bool opened = Open();
    Close();
    return opened;
}

