/*
 * Implements the file interface over a byte vector, with one position that reads, writes and seeks
 * share. Reads and writes first check the open flag and the access bits, while seeking and sizing
 * also work on a closed stream. The bytes, flags and read counter are public, so a test can set up
 * or inspect a stream directly.
 */
#pragma once

// A file of bytes held in memory, for feeding the codecs pictures made in the tests and the
// fuzzers without touching the disk. Seeks past the end are clamped, as some stores do.

#include "util/cIKWString.h"
#include "util/cIPXFile.h"
#include "util/cKWRefCount.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

class cTestMemoryStream : public cKWRefCountOf<cIPXFile>
{
public:
    explicit cTestMemoryStream(std::vector<Uint8> bytes = {}, Uint32 access = kPXFileAccessRead)
        : mBytes(std::move(bytes)), mAccess(access)
    {
        // Made with new and held by reference: the last release deletes it.
        mbHeap = true;
    }

    std::vector<Uint8> mBytes;
    Uint32 mAccess;
    // Starts open, so a stream can be used without calling Open.
    bool mbOpen = true;
    std::string mPath;
    // Reads of the stream since it was made (a refusal must not read).
    int mReads = 0;

    bool QueryInterface(Uint32 iid, void** out) override
    {
        // Both accepted ids give the same pointer with a reference added, which the caller must
        // release. On refusal the out pointer is left untouched.
        if (iid != kPXFileIID && iid != 1)
            return false;
        *out = static_cast<cIPXFile*>(this);
        AddRef();
        return true;
    }
    bool Open(Uint32 access, Uint32, Uint32) override
    {
        // Opening again keeps the bytes and replaces the access rights; the other two arguments
        // are ignored.
        mAccess = access;
        mbOpen = true;
        mPosition = 0;
        return true;
    }
    bool IsOpen() const override { return mbOpen; }
    bool Close() override
    {
        mbOpen = false;
        return true;
    }
    Uint32 GetPosition() const override { return mPosition; }
    Uint32 GetSize() const override { return static_cast<Uint32>(mBytes.size()); }
    bool SetLength(Uint32 length) override
    {
        mBytes.resize(length);
        return true;
    }
    Uint32 SeekToStart() override { return SeekTo(0); }
    Uint32 SeekToEnd() override { return SeekTo(GetSize()); }
    Uint32 SeekRelative(Sint32 offset) override
    {
        // The sum is made in 64 bits so that a step back past the start becomes 0: position 3 with
        // offset -5 gives 0, not a huge unsigned value.
        return SeekTo(static_cast<Uint32>(std::max<Sint64>(0, Sint64{mPosition} + offset)));
    }
    Uint32 SeekTo(Uint32 position) override
    {
        mPosition = std::min(position, GetSize());
        return mPosition;
    }
    Uint32 Seek(Sint32 offset, Uint32 origin) override
    {
        if (origin == kPXSeekCurrent)
            return SeekRelative(offset);
        if (origin == kPXSeekEnd)
            return SeekTo(static_cast<Uint32>(std::max<Sint64>(0, Sint64{GetSize()} + offset)));
        // Any other origin counts as the start, and a negative offset there becomes 0.
        return SeekTo(static_cast<Uint32>(std::max(0, offset)));
    }
    bool ReadExact(void* buffer, Uint32 count) override
    {
        Uint32 n = count;
        return Read(buffer, n) && n == count;
    }
    bool Read(void* buffer, Uint32& count) override
    {
        // Counted before the checks, so refused and empty reads count too, as do those made
        // through ReadExact.
        ++mReads;
        if (!mbOpen || !(mAccess & kPXFileAccessRead))
        {
            count = 0;
            return false;
        }
        // A short read still delivers what is left: with 10 bytes, position 8 and a count of 4, it
        // copies 2, sets count to 2, moves to 10 and returns false. The subtraction needs the
        // position to be no greater than the size.
        const Uint32 n = std::min(count, GetSize() - mPosition);
        if (n)
            std::memcpy(buffer, mBytes.data() + mPosition, n);
        mPosition += n;
        const bool whole = n == count;
        count = n;
        return whole;
    }
    bool WriteExact(const void* data, Uint32 count) override
    {
        Uint32 n = count;
        return Write(data, n) && n == count;
    }
    bool Write(const void* data, Uint32& count) override
    {
        if (!mbOpen || !(mAccess & kPXFileAccessWrite))
        {
            count = 0;
            return false;
        }
        // Writing past the end grows the vector, and writing inside it overwrites: at position 6
        // of 8 bytes, a count of 4 makes the size 10.
        if (mPosition + Uint64{count} > mBytes.size())
            mBytes.resize(mPosition + count);
        if (count)
            std::memcpy(mBytes.data() + mPosition, data, count);
        mPosition += count;
        return true;
    }
    bool Flush() override { return true; }
    void SetPath(const cIKWString& path) override { mPath = path.ToChar(); }
    void GetPath(cIKWString& out) const override { out.FromChar(mPath.c_str()); }
    bool GetOpenFlags(Uint32& access, Uint32& creation, Uint32& share) const override
    {
        // Only the access rights are kept, so the other two flags are reported as 0.
        access = mAccess;
        creation = 0;
        share = 0;
        return mbOpen;
    }
    bool SetBufferSizes(Sint32, Sint32) override { return true; }
    bool CopyFrom(const cIKWString&, bool) override { return false; }
    bool Delete() override { return false; }

private:
    Uint32 mPosition = 0;
};
