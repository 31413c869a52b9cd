/*
 * Reads and writes a platform file through two buffers that share one position. Platform transfers
 * take an explicit offset, so each buffer remembers where in the file it starts. The two never
 * hold data at once: a read flushes pending writes first, and a write discards what was read
 * ahead. Pending bytes are also flushed before the position moves, the length changes or the file
 * closes, so callers see one consistent file.
 */
#include "util/cPXFile.h"

#include "platform/PlatformFile.h"
#include "util/PXFileSystem.h"
#include "util/PXPath.h"

#include <algorithm>
#include <cstring>

namespace
{

// A negative size selects the default, 1 to 3 become 4, and the rest are rounded down to even and
// capped; 4097 becomes 4096 before the cap. Zero stays zero and turns buffering off, since every
// transfer then counts as too large for the buffer.
Uint32 _NormalBufferSize(Sint32 size)
{
    if (size < 0)
        return cPXFile::kDefaultBufferSize;
    if (size >= 1 && size <= 3)
        return 4;
    return std::min(static_cast<Uint32>(size) & ~1u, cPXFile::kMaxBufferSize);
}

Uint32 _ErrorOfOpen()
{
    switch (PlatformFileLastError())
    {
        case ePlatformFileError::AccessDenied:
        case ePlatformFileError::IsAFolder:
            return kPXFileErrorAccessDenied;
        case ePlatformFileError::AlreadyExists:
            return kPXFileErrorAlreadyExists;
        default:
            return kPXFileErrorFailed;
    }
}

} // namespace

cPXFile::cPXFile(const cPXString& path) : mPath(path) {}

cPXFile::~cPXFile()
{
    // A failed final flush goes unreported here; a caller that needs to know calls Close itself.
    Close();
}

cPXFile* cPXFile::Create()
{
    auto* file = new cPXFile();
    file->mbHeap = true;
    return file;
}

bool cPXFile::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kPXFileIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIPXFile*>(this);
    // The caller receives a reference of its own; for an unknown id, out is left untouched.
    AddRef();
    return true;
}

bool cPXFile::Open(Uint32 access, Uint32 creation, Uint32 share)
{
    const Uint32 wanted = access & (kPXFileAccessRead | kPXFileAccessWrite);
    // An open file is not reopened, and creation and share are ignored. The call succeeds if the
    // rights are already held: a file open for reading and writing accepts a request to read, but
    // one open for reading refuses a request to write.
    if (IsOpen())
        return (wanted & ~mAccess) == 0;
    const bool write = (wanted & kPXFileAccessWrite) != 0;
    unsigned flags = 0;
    switch (creation)
    {
        case kPXFileCreateNew:
            flags = kPlatformOpenCreate | kPlatformOpenExclusive;
            break;
        case kPXFileCreateAlways:
            flags = kPlatformOpenCreate | kPlatformOpenTruncate;
            break;
        case kPXFileOpenExisting:
            break;
        case kPXFileOpenAlways:
            flags = kPlatformOpenCreate;
            break;
        case kPXFileTruncateExisting:
            // Emptying a file takes write access.
            if (!write)
            {
                mLastError = kPXFileErrorAccessDenied;
                return false;
            }
            flags = kPlatformOpenTruncate;
            break;
        default:
            mLastError = kPXFileErrorFailed;
            return false;
    }
    if ((wanted & kPXFileAccessRead) != 0)
        flags |= kPlatformOpenRead;
    if (write)
        flags |= kPlatformOpenWrite;
    const int file = PlatformOpenFile(PXToSystemPath(mPath).c_str(), flags);
    if (file < 0)
    {
        mLastError = _ErrorOfOpen();
        return false;
    }
    // A folder opens on this system but is no file to read or write.
    PlatformFileStatus status;
    if (!PlatformGetOpenFileStatus(file, status) || status.kind == ePlatformEntryKind::Folder)
    {
        PlatformCloseFile(file);
        mLastError = kPXFileErrorAccessDenied;
        return false;
    }
    // Members are set only after every check has passed, so a failed open leaves the object
    // closed.
    mFile = file;
    mAccess = wanted;
    mCreation = creation;
    // Recorded for GetOpenFlags; the platform open above does not receive it.
    mShare = share;
    mLastError = kPXFileErrorNone;
    _ResetBuffers();
    return true;
}

bool cPXFile::Open(const cPXString& path, Uint32 access)
{
    // An open file is not moved to another path.
    if (IsOpen() && mPath != path)
        return false;
    SetPath(path);
    const bool write = (access & kPXFileAccessWrite) != 0;
    // Writing creates a missing file and keeps the content of an existing one; reading requires
    // the file to exist.
    return Open(access, write ? kPXFileOpenAlways : kPXFileOpenExisting, kPXFileShareRead);
}

bool cPXFile::Close()
{
    if (!IsOpen())
        return true;
    bool ok = Flush();
    // The close stands first in the expression so that it runs even when the flush failed.
    ok = PlatformCloseFile(mFile) && ok;
    mFile = -1;
    mAccess = 0;
    // Bytes the flush could not write are dropped here, and the false result is the only sign of
    // it.
    _ResetBuffers();
    mReadBuffer = {};
    mWriteBuffer = {};
    return ok;
}

Uint32 cPXFile::GetPosition() const
{
    return IsOpen() ? static_cast<Uint32>(mPosition) : kPXFileInvalidPosition;
}

Uint32 cPXFile::GetSize() const
{
    return IsOpen() ? static_cast<Uint32>(_CurrentSize()) : kPXFileInvalidPosition;
}

bool cPXFile::SetLength(Uint32 length)
{
    // Pending bytes must go out before the cut, or a later flush could lengthen the file again.
    if (!IsOpen() || !Flush())
        return false;
    // The buffer may hold bytes from beyond the new end.
    mReadLength = 0;
    return PlatformSetFileLength(mFile, length);
}

Uint32 cPXFile::SeekToStart()
{
    return _SeekToOffset(0);
}

Uint32 cPXFile::SeekToEnd()
{
    // The size includes pending writes, so the end lies behind them.
    return IsOpen() ? _SeekToOffset(static_cast<Sint64>(_CurrentSize())) : kPXFileInvalidPosition;
}

Uint32 cPXFile::SeekRelative(Sint32 offset)
{
    // The sum is signed and 64 bits wide, so moving -20 from position 10 gives -10, which is
    // refused without moving.
    return _SeekToOffset(static_cast<Sint64>(mPosition) + offset);
}

Uint32 cPXFile::SeekTo(Uint32 position)
{
    return _SeekToOffset(position);
}

Uint32 cPXFile::Seek(Sint32 offset, Uint32 origin)
{
    switch (origin)
    {
        case kPXSeekStart:
            return _SeekToOffset(offset);
        case kPXSeekCurrent:
            return SeekRelative(offset);
        case kPXSeekEnd:
            return IsOpen() ? _SeekToOffset(static_cast<Sint64>(_CurrentSize()) + offset)
                            : kPXFileInvalidPosition;
        default:
            return GetPosition();
    }
}

bool cPXFile::ReadExact(void* buffer, Uint32 count)
{
    Uint32 done = count;
    // A short read fails, yet the bytes that were read are in the buffer and the position has
    // moved past them.
    return Read(buffer, done) && done == count;
}

// Takes the wanted size in count and returns the size read. Reaching the end is no failure: with a
// larger buffer, asking for 100 bytes when 30 remain gives true and a count of 30.
bool cPXFile::Read(void* buffer, Uint32& count)
{
    const Uint32 wanted = count;
    count = 0;
    // Pending writes must reach the file first, because the platform read cannot see them.
    if (!IsOpen() || (mAccess & kPXFileAccessRead) == 0 || !Flush())
        return false;
    auto* out = static_cast<Uint8*>(buffer);
    while (count < wanted)
    {
        if (mPosition >= mReadStart && mPosition < mReadStart + mReadLength)
        {
            const Uint32 offset = static_cast<Uint32>(mPosition - mReadStart);
            const Uint32 n = std::min(wanted - count, mReadLength - offset);
            std::memcpy(out + count, mReadBuffer.data() + offset, n);
            count += n;
            mPosition += n;
            continue;
        }
        size_t got = 0;
        if (wanted - count >= mReadSize)
        {
            // Too large to gain from the buffer: straight into the caller's memory.
            const bool ok = PlatformReadFileAt(mFile, out + count, wanted - count, mPosition, got);
            count += static_cast<Uint32>(got);
            mPosition += got;
            return ok;
        }
        mReadBuffer.resize(mReadSize);
        mReadLength = 0;
        const bool ok = PlatformReadFileAt(mFile, mReadBuffer.data(), mReadSize, mPosition, got);
        mReadStart = mPosition;
        mReadLength = static_cast<Uint32>(got);
        if (!ok)
            return false;
        // Nothing more to read means the end of the file, and count keeps what was copied so far.
        if (got == 0)
            break;
    }
    return true;
}

bool cPXFile::WriteExact(const void* data, Uint32 count)
{
    Uint32 done = count;
    return Write(data, done) && done == count;
}

bool cPXFile::Write(const void* data, Uint32& count)
{
    const Uint32 wanted = count;
    count = 0;
    if (!IsOpen() || (mAccess & kPXFileAccessWrite) == 0)
        return false;
    if (wanted == 0)
        return true;
    // What is written makes the read buffer stale.
    mReadLength = 0;
    // Makes room before adding: with a 4096-byte buffer and 4000 bytes pending, 200 more cause a
    // flush. The sum is 64 bits wide so that it cannot wrap.
    if (mWriteLength > 0 && static_cast<Uint64>(mWriteLength) + wanted > mWriteSize && !Flush())
        return false;
    // Nothing is pending at this point, as any pending bytes plus this many would have exceeded
    // the buffer and been flushed. Writing directly therefore keeps the order.
    if (wanted >= mWriteSize)
    {
        size_t done = 0;
        const bool ok = PlatformWriteFileAt(mFile, data, wanted, mPosition, done);
        count = static_cast<Uint32>(done);
        mPosition += done;
        return ok;
    }
    if (mWriteBuffer.size() < mWriteSize)
        mWriteBuffer.resize(mWriteSize);
    // Later writes are appended without an offset of their own. That works because a seek
    // elsewhere flushes first, so pending bytes form one unbroken run.
    if (mWriteLength == 0)
        mWriteStart = mPosition;
    std::memcpy(mWriteBuffer.data() + mWriteLength, data, wanted);
    mWriteLength += wanted;
    mPosition += wanted;
    count = wanted;
    return true;
}

bool cPXFile::Flush()
{
    if (!IsOpen())
        return false;
    if (mWriteLength == 0)
        return true;
    size_t done = 0;
    const bool ok =
        PlatformWriteFileAt(mFile, mWriteBuffer.data(), mWriteLength, mWriteStart, done);
    // What did not reach the file stays pending, so a later flush can try again.
    std::memmove(mWriteBuffer.data(), mWriteBuffer.data() + done, mWriteLength - done);
    // If 60 of 100 bytes pending at offset 500 were written, 40 remain pending at 560.
    mWriteStart += done;
    mWriteLength -= static_cast<Uint32>(done);
    return ok && mWriteLength == 0;
}

bool cPXFile::Sync()
{
    return Flush() && PlatformSyncFile(mFile);
}

void cPXFile::SetPath(const cIKWString& path)
{
    // A file that is already open stays open on its old path; CopyFrom and Delete use the new one.
    mPath.Copy(path);
}

void cPXFile::SetPath(const char* path)
{
    mPath = path;
}

void cPXFile::GetPath(cIKWString& out) const
{
    out.Copy(mPath);
}

bool cPXFile::GetOpenFlags(Uint32& access, Uint32& creation, Uint32& share) const
{
    if (!IsOpen())
        return false;
    access = mAccess;
    creation = mCreation;
    share = mShare;
    return true;
}

bool cPXFile::SetBufferSizes(Sint32 readSize, Sint32 writeSize)
{
    if (IsOpen())
        Flush();
    mReadLength = 0;
    mReadSize = _NormalBufferSize(readSize);
    mWriteSize = _NormalBufferSize(writeSize);
    mReadBuffer = {};
    // After a failed flush the buffer still holds unwritten bytes and must be kept.
    if (mWriteLength == 0)
        mWriteBuffer = {};
    return true;
}

bool cPXFile::CopyFrom(const cIKWString& source, bool overwrite)
{
    // Bytes left pending would be written over the copied content by a later flush.
    if (IsOpen() && !Flush())
        return false;
    mReadLength = 0;
    return PXCopyFile(cPXString(source), mPath, overwrite);
}

bool cPXFile::Delete()
{
    // The result of closing is ignored; only the deletion decides the answer.
    Close();
    return PXDeleteFile(mPath);
}

Uint32 cPXFile::_SeekToOffset(Sint64 position)
{
    if (!IsOpen() || position < 0)
        return kPXFileInvalidPosition;
    // Only a real move flushes, and if that fails the position stays. The read buffer is kept, so
    // a seek inside it needs no new platform read. Positions beyond the end are accepted.
    if (static_cast<Uint64>(position) != mPosition && !Flush())
        return kPXFileInvalidPosition;
    mPosition = static_cast<Uint64>(position);
    return static_cast<Uint32>(mPosition);
}

Uint64 cPXFile::_CurrentSize() const
{
    PlatformFileStatus status;
    if (!PlatformGetOpenFileStatus(mFile, status))
        return kPXFileInvalidPosition;
    // Pending bytes count only where they reach past the end: 200 bytes at offset 900 of a
    // 1000-byte file give 1100, at offset 100 still 1000.
    return mWriteLength > 0 ? std::max<Uint64>(status.size, mWriteStart + mWriteLength)
                            : status.size;
}

// Forgets pending writes without saving them, so Close flushes beforehand.
void cPXFile::_ResetBuffers()
{
    mPosition = 0;
    mReadStart = 0;
    mReadLength = 0;
    mWriteStart = 0;
    mWriteLength = 0;
}
