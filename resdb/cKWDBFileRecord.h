#pragma once

#include "resdb/cIKWDBFileRecord.h"
#include "resdb/cKWDBTypedRecord.h"
#include "util/cPXFile.h"
#include "util/cPXString.h"

// Both record interfaces name a Close: the record's hands it back to its segment, the file
// record's ends the file's use. This face gives the file record's its own name.
class cKWDBFileRecordFace : public cIKWDBFileRecord
{
public:
    bool Close() final { return CloseFile(); }
    bool Abort() final { return AbortFile(); }

    virtual bool CloseFile() = 0;
    virtual bool AbortFile() = 0;

protected:
    ~cKWDBFileRecordFace() = default;
};

// A record whose bytes are one whole file, integers least significant byte first. Rewriting an
// existing file first copies it to a temporary backup, which aborting copies back.
class cKWDBFileRecord final : public cKWDBTypedRecord, public cKWDBFileRecordFace
{
public:
    explicit cKWDBFileRecord(cIKWDBSegment* segment);

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool IsOpen() const { return mbOpen; }
    Uint32 GetFileMode() const { return mFileMode; }

    // cIKWDBFileRecord
    Uint32 GetSize() override;
    bool Read(void* buffer, Uint32 size) override { return ReadBytes(buffer, size); }
    bool Write(const void* data, Uint32 size) override { return WriteBytes(data, size); }
    Uint32 ReadSome(void* buffer, Uint32 size) override;
    Uint32 WriteSome(const void* data, Uint32 size) override;
    bool GetPosition(Uint32& out) override;
    bool SeekTo(Uint32 position, Uint32 origin) override;
    void Flush() override;
    bool GetPath(cIKWString& out) override;
    bool GetFileName(cIKWString& out) override;
    bool GetExtension(cIKWString& out) override;
    bool Open(const cKWPersistResourceKey& key, const cIKWString& path, Uint32 mode) override;
    bool CloseFile() override;
    bool AbortFile() override;

    // cIKWDBTypedRecord
    bool ReadBytes(void* buffer, Uint32 size) override;
    bool WriteBytes(const void* data, Uint32 size) override;
    bool SetSize(Uint32 size) override;
    Uint32 GetPosition() override;
    bool Seek(Uint32 position) override;
    bool SeekRelative(Sint32 offset) override;

private:
    ~cKWDBFileRecord() override;

    bool _CanRead() const { return mbOpen && mFileMode == 1; }
    bool _CanWrite() const { return mbOpen && mFileMode != 1; }
    bool _RestoreBackup();
    void _DropBackup();

    bool mbOpen = false;
    Uint32 mFileMode = 0;
    cPXFile mFile;
    cPXString mPath;
    // Only while a rewrite is open: the copy of the file as it was.
    cPXString mBackupPath;
};
