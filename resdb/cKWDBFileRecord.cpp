/*
 * Presents one file on disk as a database record. Open picks read, rewrite or create, and that
 * mode decides whether the reading or the writing calls work until CloseFile or AbortFile ends the
 * use. A rewrite is guarded by a backup made before the file is truncated: a good close deletes
 * it, while an abort or a failed close copies it back. mbOpen, mFileMode and mBackupPath carry
 * this state and have to change together.
 */
#include "resdb/cKWDBFileRecord.h"

#include "resdb/cIKWDBSegmentDirectoryFiles.h"
#include "util/PXFileSystem.h"
#include "util/PXPath.h"

namespace
{

constexpr Uint32 kFileBufferSize = 4096;

} // namespace

cKWDBFileRecord::cKWDBFileRecord(cIKWDBSegment* segment) : cKWDBTypedRecord(segment, true) {}

cKWDBFileRecord::~cKWDBFileRecord()
{
    if (mbOpen || mFile.IsOpen())
    {
        // AbortFile does nothing unless mbOpen is set, so it is set here for a file that is open
        // on its own. A record destroyed without CloseFile therefore loses its rewrite and the old
        // content returns.
        mbOpen = true;
        AbortFile();
    }
}

bool cKWDBFileRecord::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWDBFileRecordIID)
        return cKWDBTypedRecord::QueryInterface(iid, out);
    *out = static_cast<cIKWDBFileRecord*>(this);
    AddRef();
    return true;
}

Uint32 cKWDBFileRecord::AddRef()
{
    return cKWDBTypedRecord::AddRef();
}

Uint32 cKWDBFileRecord::Release()
{
    return cKWDBTypedRecord::Release();
}

Uint32 cKWDBFileRecord::GetSize()
{
    // A closed record reports the invalid position value, not 0, so that it can be told from an
    // empty file.
    return mbOpen ? mFile.GetSize() : kPXFileInvalidPosition;
}

Uint32 cKWDBFileRecord::ReadSome(void* buffer, Uint32 size)
{
    if (!_CanRead())
        return 0;
    // The count goes in as the wanted size and comes back as the number of bytes moved, so a read
    // near the end may return less than asked.
    Uint32 count = size;
    return mFile.Read(buffer, count) ? count : 0;
}

Uint32 cKWDBFileRecord::WriteSome(const void* data, Uint32 size)
{
    if (!_CanWrite())
        return 0;
    Uint32 count = size;
    return mFile.Write(data, count) ? count : 0;
}

bool cKWDBFileRecord::GetPosition(Uint32& out)
{
    out = mbOpen ? mFile.GetPosition() : 0;
    return mbOpen;
}

bool cKWDBFileRecord::SeekTo(Uint32 position, Uint32 origin)
{
    // Unlike Seek and SeekRelative, this works in the writing modes too.
    if (!mbOpen || origin > kPXSeekEnd)
        return false;
    const Sint64 size = mFile.GetSize();
    // The sum is made in 64 bits so that it cannot wrap. From position 10, a step of 0xFFFFFFFF
    // gives 4294967305 and is refused, where 32 bits would give 9. As the step is unsigned, it
    // only moves forward, and from the end only 0 is accepted.
    Sint64 target = position;
    if (origin == kPXSeekCurrent)
        target += mFile.GetPosition();
    else if (origin == kPXSeekEnd)
        target += size;
    return target <= size && mFile.SeekTo(static_cast<Uint32>(target)) != kPXFileInvalidPosition;
}

void cKWDBFileRecord::Flush()
{
    if (_CanWrite())
        mFile.Flush();
}

bool cKWDBFileRecord::GetPath(cIKWString& out)
{
    if (!mbOpen)
        return false;
    out.Copy(mPath);
    return true;
}

bool cKWDBFileRecord::GetFileName(cIKWString& out)
{
    if (!mbOpen)
        return false;
    PXGetPathFileName(mPath, out, true);
    return true;
}

bool cKWDBFileRecord::GetExtension(cIKWString& out)
{
    if (!mbOpen)
        return false;
    cPXString extension;
    PXGetPathExtension(mPath, extension);
    // The path helper's extension starts with the dot, which Mid(1) removes: ".cur" becomes "cur".
    out.Copy(extension.IsEmpty() ? extension : extension.Mid(1));
    return true;
}

bool cKWDBFileRecord::Open(const cKWPersistResourceKey& key, const cIKWString& path, Uint32 mode)
{
    // The range check also protects the two tables below, which are indexed by the mode.
    if (mbOpen || mode < kKWDBFileModeRead || mode > kKWDBFileModeCreate)
        return false;
    mFileMode = mode;
    SetOpenMode(mode == kKWDBFileModeRead ? kKWDBRecordModeRead : kKWDBRecordModeWrite);
    mPath = path;
    mFile.SetPath(mPath);
    mFile.SetBufferSizes(kFileBufferSize, kFileBufferSize);

    // The backup has to be complete before the file is opened, because opening for a rewrite
    // truncates it and the old bytes are gone.
    if (mode == kKWDBFileModeRewrite)
    {
        cPXString backup;
        if (!PXMakeTempFileName(cPXString(), backup))
        {
            mFileMode = 0;
            return false;
        }
        // Stored before the copy is tried, so that _DropBackup can delete whatever a failed copy
        // leaves behind.
        mBackupPath = backup;
        if (!PXCopyFile(mPath, mBackupPath, true))
        {
            _DropBackup();
            mFileMode = 0;
            return false;
        }
    }

    // Both tables are indexed by mode; entry 0 only fills the place of the closed state. Rewrite
    // needs an existing file, create makes a new one.
    static constexpr Uint32 kAccess[] = {0, kPXFileAccessRead, kPXFileAccessWrite,
                                         kPXFileAccessWrite};
    static constexpr Uint32 kCreation[] = {0, kPXFileOpenExisting, kPXFileTruncateExisting,
                                           kPXFileCreateNew};
    if (!mFile.Open(kAccess[mode], kCreation[mode], kPXFileShareRead))
    {
        // The open changed nothing, so the backup is not needed.
        _DropBackup();
        mFileMode = 0;
        return false;
    }
    // The key is set and the record marked open only after the file has opened, so a refused Open
    // leaves the record closed and ready for another try.
    SetKey(key);
    mbOpen = true;
    return true;
}

// Ends the use and keeps what was written. The result is false when the final write failed, even
// if the old content was then restored.
bool cKWDBFileRecord::CloseFile()
{
    if (!mbOpen)
        return false;
    mbOpen = false;
    bool kept = mFile.Close();
    if (mFileMode == kKWDBFileModeRewrite)
    {
        // A file whose last bytes could not be written gets its old content back.
        if (kept)
            _DropBackup();
        else
            _RestoreBackup();
    }
    mFileMode = 0;
    return kept;
}

bool cKWDBFileRecord::AbortFile()
{
    if (!mbOpen)
        return false;
    mbOpen = false;
    // The file is closed before the restore, since the backup is copied over that same path.
    mFile.Close();
    // Only a rewrite has old bytes to put back; in the other modes the file is just closed and the
    // result is false.
    const bool restored = mFileMode == kKWDBFileModeRewrite && _RestoreBackup();
    mFileMode = 0;
    return restored;
}

bool cKWDBFileRecord::_RestoreBackup()
{
    // A backup that cannot be copied back stays on disk: it holds the only copy of the old bytes.
    if (mBackupPath.IsEmpty() || !PXCopyFile(mBackupPath, mPath, true))
        return false;
    _DropBackup();
    return true;
}

// Does nothing without a backup, so Open can call it after a failure in any mode. Clearing the
// path keeps a later call from deleting the file twice.
void cKWDBFileRecord::_DropBackup()
{
    if (!mBackupPath.IsEmpty())
        PXDeleteFile(mBackupPath);
    mBackupPath.Clear();
}

bool cKWDBFileRecord::ReadBytes(void* buffer, Uint32 size)
{
    // All or nothing, in contrast to ReadSome: fewer bytes than asked for count as a failure.
    return _CanRead() && mFile.ReadExact(buffer, size);
}

bool cKWDBFileRecord::WriteBytes(const void* data, Uint32 size)
{
    return _CanWrite() && mFile.WriteExact(data, size);
}

bool cKWDBFileRecord::SetSize(Uint32)
{
    return false;
}

Uint32 cKWDBFileRecord::GetPosition()
{
    return mbOpen ? mFile.GetPosition() : kPXFileInvalidPosition;
}

// A record read from a file is the file's bytes: a position past their end is refused, as the
// file-face seek and the packed records refuse it, rather than left for the next read to find.
bool cKWDBFileRecord::Seek(Uint32 position)
{
    return _CanRead() && position <= mFile.GetSize() &&
           mFile.SeekTo(position) != kPXFileInvalidPosition;
}

bool cKWDBFileRecord::SeekRelative(Sint32 offset)
{
    if (!_CanRead())
        return false;
    // Signed 64-bit arithmetic lets a step before the start show as a negative number: position 4
    // with offset -5 gives -1 and is refused.
    const Sint64 target = static_cast<Sint64>(mFile.GetPosition()) + offset;
    return target >= 0 && target <= static_cast<Sint64>(mFile.GetSize()) &&
           mFile.SeekTo(static_cast<Uint32>(target)) != kPXFileInvalidPosition;
}
